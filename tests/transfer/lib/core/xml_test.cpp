#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/kt_xml.h"
#include "log_capture.h"

namespace xml_test {

const KT_XmlModule& xml() {
    std::string error;
    const KT_XmlModule* m = kt_xml_module(error);
    if (!m) ADD_FAILURE() << error;
    static const KT_XmlModule none{};
    return m ? *m : none;
}

// The parsed document; `ok` false when it does not parse.
struct Parsed {
    bool ok = false;
    KT_XmlTree tree;
    explicit operator bool() const { return ok; }
};

Parsed parse_xml(const std::string& text, const char16_t* encoding = nullptr) {
    Parsed p;
    p.ok = xml().parse(text.data(), text.size(), encoding, p.tree);
    return p;
}

KT_XmlElem elem(const char16_t* name, const char16_t* text = nullptr) {
    KT_XmlElem e;
    e.name = name;
    if (text) {
        e.text = text;
        e.has_text = true;
    }
    return e;
}

TEST(KtXml, WritesPrettyAndPlain) {
    KT_XmlElem root = elem(u"urlset");
    KT_XmlElem url = elem(u"url");
    url.children.push_back(elem(u"loc", u"http://example.com/?a=1&b=<2>"));
    url.children.push_back(elem(u"empty"));
    root.children.push_back(url);
    const char16_t* ns = u"http://www.sitemaps.org/schemas/sitemap/0.9";

    std::string plain;
    ASSERT_TRUE(xml().write(root, ns, u"LS", false, plain));
    EXPECT_EQ(plain,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url><loc>"
              "http://example.com/?a=1&amp;b=&lt;2&gt;</loc><empty/></url></urlset>");

    std::string pretty;
    ASSERT_TRUE(xml().write(root, ns, u"LS", true, pretty));
    EXPECT_EQ(pretty,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n"
              "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n\r\n"
              "  <url>\r\n"
              "    <loc>http://example.com/?a=1&amp;b=&lt;2&gt;</loc>\r\n"
              "    <empty/>\r\n"
              "  </url>\r\n\r\n"
              "</urlset>\r\n");

    std::string range;
    ASSERT_TRUE(xml().write(root, ns, u"range", false, range));
    EXPECT_EQ(range, plain) << "any DOM implementation writes the same text";
}

TEST(KtXml, WriteFailures) {
    std::string out = "old";
    EXPECT_FALSE(xml().write(elem(u"r"), nullptr, u"NoSuchFeature 99", false, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(xml().write(elem(u"bad name"), nullptr, u"Core", false, out));
    EXPECT_TRUE(out.empty());
    // An element that cannot be made: what was made is still written, and the write fails.
    KT_XmlElem root = elem(u"r");
    root.children.push_back(elem(u"good"));
    root.children.push_back(elem(u"bad name"));
    root.children.push_back(elem(u"never"));
    EXPECT_FALSE(xml().write(root, u"urn:x", u"LS", false, out));
    EXPECT_NE(out.find("<r xmlns=\"urn:x\"><good/></r>"), std::string::npos) << out;
}

TEST(KtXml, ParseAndNamespaceTest) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:multistatus "
        "xmlns:D=\"DAV:\"><!-- c --><D:response><D:HREF>/f%20\xC3\xA9.txt</D:HREF>"
        "<x>a<y>b</y></x></D:response></D:multistatus>";
    const Parsed doc = parse_xml(text);
    ASSERT_TRUE(doc);
    EXPECT_FALSE(doc.tree.doctype);
    ASSERT_TRUE(doc.tree.has_root);
    const KT_XmlElem& root = doc.tree.root;
    EXPECT_TRUE(xml_is_elem(&root, u"DAV:", u"multistatus"));
    ASSERT_EQ(root.children.size(), 1u) << "elements only";
    ASSERT_EQ(root.children[0].children.size(), 2u);
    const KT_XmlElem& href = root.children[0].children[0];
    EXPECT_TRUE(xml_is_elem(&href, u"dav:", u"href"));
    EXPECT_FALSE(xml_is_elem(&href, u"DAV:", u"response"));
    EXPECT_FALSE(xml_is_elem(nullptr, u"DAV:", u"href"));
    EXPECT_EQ(href.text, u"/f%20\u00e9.txt");
    EXPECT_EQ(href.name, u"D:HREF");
    EXPECT_TRUE(href.has_local);
    EXPECT_EQ(href.local, u"HREF");
    EXPECT_EQ(xml_str(href.name.c_str(), true), u"HREF");
    const KT_XmlElem& x = root.children[0].children[1];
    EXPECT_TRUE(x.uri.empty());
    EXPECT_EQ(x.text, u"ab") << "all the text below the element";
    EXPECT_EQ(xml_str(u"D:href", true), u"href");
    EXPECT_EQ(xml_str(u"href", true), u"href");
    EXPECT_EQ(xml_str(u"a:b:c", true), u"b:c");
    EXPECT_TRUE(xml_str(nullptr, true).empty());
    EXPECT_TRUE(parse_xml("<!DOCTYPE a><a/>").tree.doctype);
}

// The elements and text a streaming parse reports, as "<uri|local" ">" and the text.
class Events : public KT_XmlSaxSink {
public:
    void start(const char16_t* uri, const char16_t* local) override {
        log += u"<" + std::u16string(uri ? uri : u"") + u"|" + (local ? local : u"");
    }
    void end() override { log += u">"; }
    void chars(const char16_t* text, std::size_t count) override { log.append(text, count); }
    std::u16string log;
};

TEST(KtXml, StreamsElementsAndText) {
    const std::string text =
        "<d:a xmlns:d='DAV:'><d:b>x&amp;y</d:b><c><![CDATA[<z>]]></c></d:a>";
    Events events;
    ASSERT_TRUE(xml().stream(text.data(), text.size(), nullptr, u"t", events));
    EXPECT_EQ(events.log, u"<DAV:|a<DAV:|bx&y><|c<z>>>");
    for (const std::string bad : {"<a><b></a>", "", "not xml"}) {
        Events e;
        EXPECT_FALSE(xml().stream(bad.data(), bad.size(), nullptr, u"t", e)) << bad;
    }
    const std::string latin1 = "<a>\xE9</a>";
    Events e;
    ASSERT_TRUE(xml().stream(latin1.data(), latin1.size(), u"ISO-8859-1", u"t", e));
    EXPECT_EQ(e.log, u"<|a\u00e9>");
}

// A process that copies a local file maps neither Xerces-C nor the module; its first site map
// in XML loads both.
TEST(KtXml, LoadedOnFirstUseOnly) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rktstd-xml-lazy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "src.txt") << "local bytes";
    const std::string command = std::string(TVX_XML_LAZY_CHILD) + " '" +
                                (dir / "src.txt").string() + "' '" + (dir / "dst.txt").string() +
                                "'";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buf[256];
    while (std::fgets(buf, sizeof buf, child)) output += buf;
    const int status = ::pclose(child);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(dir / "dst.txt"));
    std::filesystem::remove_all(dir);
    EXPECT_NE(output.find("before: none\n"), std::string::npos) << output;
    EXPECT_NE(output.find("after: libxerces librktstd_xml.so"), std::string::npos) << output;
}

TEST(KtXml, MissingModuleIsAClearError) {
    kt_xml_module_path_for_test("/nonexistent/librktstd_xml.so");
    std::string error;
    EXPECT_EQ(kt_xml_module(error), nullptr);
    kt_xml_module_path_for_test(nullptr);
    EXPECT_EQ(error.rfind("The XML module could not be loaded: ", 0), 0u) << error;
    EXPECT_NE(error.find("/nonexistent/librktstd_xml.so"), std::string::npos) << error;
    // Not a module of this library: loads, but has no entry.
    kt_xml_module_path_for_test("libc.so.6");
    error.clear();
    EXPECT_EQ(kt_xml_module(error), nullptr);
    kt_xml_module_path_for_test(nullptr);
    EXPECT_NE(error.find("not a module of this library"), std::string::npos) << error;
    error.clear();
    EXPECT_NE(kt_xml_module(error), nullptr) << error;
}

TEST(KtXml, EncodingOverride) {
    const std::string latin1 = "<a>\xE9</a>";
    EXPECT_FALSE(parse_xml(latin1)) << "not UTF-8 without a declaration";
    const Parsed doc = parse_xml(latin1, u"ISO-8859-1");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc.tree.root.text, u"\u00e9");
}

TEST(KtXml, MalformedInputGivesNull) {
    LogCapture log;
    for (const char* bad :
         {"<a><b></a>", "", "<a>", "not xml", "<a x='1' x='2'/>", "<?xml version=\"1.0\"?>"}) {
        EXPECT_FALSE(parse_xml(bad)) << bad;
    }
    KT_XmlTree tree;
    EXPECT_FALSE(xml_test::xml().parse(nullptr, 5, nullptr, tree));
}

TEST(KtXml, NoExternalEntitiesOrDtds) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rktstd-xxe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto secret = dir / "secret.txt";
    std::ofstream(secret) << "TOP-SECRET";
    const auto dtd = dir / "evil.dtd";
    std::ofstream(dtd) << "<!ENTITY leak 'FROM-DTD'>";
    const std::string file_url = "file://" + secret.string();
    const std::string dtd_url = "file://" + dtd.string();
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + file_url + "\">]><a>&x;</a>",
        "<!DOCTYPE a SYSTEM \"" + dtd_url + "\"><a>&leak;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtd_url + "\"> %p;]><a>&leak;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><a>&x;</a>",
    };
    for (const auto& xml : cases) {
        const Parsed doc = parse_xml(xml);
        if (doc) {
            std::string out;
            ASSERT_TRUE(xml_test::xml().write(doc.tree.root, nullptr, u"LS", false, out));
            EXPECT_EQ(doc.tree.root.text.find(u"TOP-SECRET"), std::u16string::npos) << xml;
            EXPECT_EQ(doc.tree.root.text.find(u"FROM-DTD"), std::u16string::npos) << xml;
        }
        Events events;
        (void)xml_test::xml().stream(xml.data(), xml.size(), nullptr, u"t", events);
        EXPECT_EQ(events.log.find(u"TOP-SECRET"), std::u16string::npos) << xml;
        EXPECT_EQ(events.log.find(u"FROM-DTD"), std::u16string::npos) << xml;
    }
    std::filesystem::remove_all(dir);
}

TEST(KtXml, EntityExpansionIsLimited) {
    std::string xml = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i < 10; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    xml += "]><a>&e9;</a>";
    EXPECT_FALSE(parse_xml(xml));
    Events events;
    EXPECT_FALSE(xml_test::xml().stream(xml.data(), xml.size(), nullptr, u"t", events));
    const Parsed small = parse_xml("<!DOCTYPE a [<!ENTITY n \"name\">]><a>&n; &amp; &lt;</a>");
    ASSERT_TRUE(small);
    EXPECT_EQ(small.tree.root.text, u"name & <");
}

TEST(KtXml, ParsesOnTwoThreads) {
    const std::string xml = "<r xmlns='urn:x'><i>1</i><i>2</i></r>";
    Parsed d1, d2;
    std::thread t1([&] { d1 = parse_xml(xml); });
    std::thread t2([&] { d2 = parse_xml(xml); });
    t1.join();
    t2.join();
    ASSERT_TRUE(d1);
    ASSERT_TRUE(d2);
    EXPECT_EQ(d1.tree.root.children.size(), 2u);
    EXPECT_EQ(d2.tree.root.children.size(), 2u);
}

TEST(KtXml, Utf8Transcoding) {
    KT_String out(u"x");
    const unsigned char e_acute[] = {0xC3, 0xA9};
    ASSERT_TRUE(xml_from_utf8(2, e_acute, out));
    EXPECT_EQ(out, u"x\u00e9");
    LogCapture log;
    const unsigned char truncated[] = {'a', 0xC3};
    EXPECT_FALSE(xml_from_utf8(2, truncated, out));
    EXPECT_EQ(out, u"x\u00e9");
    EXPECT_TRUE(xml_from_utf8(0, nullptr, out));
    KT_String bytes;
    ASSERT_TRUE(xml_to_utf8(u"\u00e9", bytes));
    EXPECT_EQ(kt_low_bytes(bytes), "\xC3\xA9");
    EXPECT_TRUE(xml_to_utf8(KT_String(), bytes));
    EXPECT_FALSE(xml_to_utf8(KT_String(u"\xDC00"), bytes));
}

}  // namespace xml_test
