#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/kt_xml.h"
#include "log_capture.h"

namespace xml_test {

std::string text_of(const KT_Stream& s) {
    return s.empty() ? std::string()
                     : std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

KT_XmlDoc parse_xml(const std::string& xml) {
    return xml_parse(xml.data(), xml.size(), KT_String());
}

TEST(KtXml, SerialisePrettyAndPlain) {
    KT_XmlDoc doc = xml_create_doc(u"D", u"propfind", u"DAV:", u"Core");
    ASSERT_TRUE(doc);
    xercesc::DOMElement* prop = xml_create_elem(doc.get(), u"prop", u"D");
    xercesc::DOMElement* a = xml_create_elem(doc.get(), u"getlastmodified", u"D");
    xercesc::DOMElement* b = xml_create_elem(doc.get(), u"href", nullptr);
    b->appendChild(xml_create_text(u"/x", doc.get(), nullptr));
    prop->appendChild(a);
    prop->appendChild(b);
    doc->getDocumentElement()->appendChild(prop);

    KT_Stream pretty;
    ASSERT_TRUE(xml_serialize(prop, pretty, true));
    const std::string p = text_of(pretty);
    EXPECT_NE(p.find("<D:prop xmlns:D=\"DAV:\">\r\n"), std::string::npos)
        << "a sub-tree declares its prefix: " << p;
    EXPECT_NE(p.find("\r\n  <D:getlastmodified/>"), std::string::npos) << p;
    EXPECT_NE(p.find("<href>/x</href>"), std::string::npos) << p;

    KT_Stream plain;
    ASSERT_TRUE(xml_serialize(prop, plain, false));
    EXPECT_EQ(text_of(plain),
              "<D:prop xmlns:D=\"DAV:\"><D:getlastmodified/><href>/x</href></D:prop>");

    KT_Stream whole;
    ASSERT_TRUE(xml_serialize(doc.get(), whole, false));
    const std::string w = text_of(whole);
    EXPECT_NE(w.find("standalone=\"yes\""), std::string::npos) << w;
    EXPECT_NE(
        w.find(
            "<D:propfind "
            "xmlns:D=\"DAV:\"><D:prop><D:getlastmodified/><href>/x</href></D:prop></D:propfind>"),
        std::string::npos)
        << w;
}

TEST(KtXml, SiteMapDocumentWithRangeFeature) {
    KT_XmlDoc doc = xml_create_doc(nullptr, u"urlset",
                                   u"http://www.sitemaps.org/schemas/sitemap/0.9", u"range");
    ASSERT_TRUE(doc);
    xercesc::DOMElement* url = xml_create_elem(doc.get(), u"url", nullptr);
    url->appendChild(xml_create_text(u"http://example.com/?a=1&b=<2>", doc.get(), nullptr));
    doc->getDocumentElement()->appendChild(url);
    KT_Stream out;
    ASSERT_TRUE(xml_serialize(doc.get(), out, false));
    EXPECT_NE(
        text_of(out).find(
            "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\"><url>http://example.com/"
            "?a=1&amp;b=&lt;2&gt;</url></urlset>"),
        std::string::npos)
        << text_of(out);
    LogCapture log;
    EXPECT_FALSE(xml_create_doc(nullptr, u"r", nullptr, u"NoSuchFeature 99"));
    EXPECT_FALSE(xml_create_doc(nullptr, u"bad name", nullptr, u"Core"));
    EXPECT_EQ(xml_create_elem(nullptr, u"x", nullptr), nullptr);
}

TEST(KtXml, ParseAndNamespaceTest) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:multistatus "
        "xmlns:D=\"DAV:\"><D:response><D:HREF>/f%20\xC3\xA9.txt</D:HREF></D:response></"
        "D:multistatus>";
    KT_XmlDoc doc = parse_xml(xml);
    ASSERT_TRUE(doc);
    const auto* list = doc->getElementsByTagNameNS(u"DAV:", u"HREF");
    ASSERT_EQ(list->getLength(), 1u);
    const xercesc::DOMNode* href = list->item(0);
    EXPECT_TRUE(xml_is_elem(href, u"dav:", u"href"));
    EXPECT_FALSE(xml_is_elem(href, u"DAV:", u"response"));
    EXPECT_FALSE(xml_is_elem(nullptr, u"DAV:", u"href"));
    EXPECT_EQ(xml_str(href->getTextContent(), false), u"/f%20\u00e9.txt");
    EXPECT_EQ(xml_str(href->getNodeName(), true), u"HREF");
    EXPECT_EQ(xml_str(u"D:href", true), u"href");
    EXPECT_EQ(xml_str(u"href", true), u"href");
    EXPECT_EQ(xml_str(u"a:b:c", true), u"b:c");
    EXPECT_TRUE(xml_str(nullptr, true).empty());
}

TEST(KtXml, EncodingOverride) {
    const std::string latin1 = "<a>\xE9</a>";
    EXPECT_FALSE(parse_xml(latin1)) << "not UTF-8 without a declaration";
    KT_XmlDoc doc = xml_parse(latin1.data(), latin1.size(), u"ISO-8859-1");
    ASSERT_TRUE(doc);
    EXPECT_EQ(xml_str(doc->getDocumentElement()->getTextContent(), false), u"\u00e9");
}

TEST(KtXml, MalformedInputGivesNull) {
    LogCapture log;
    for (const char* bad :
         {"<a><b></a>", "", "<a>", "not xml", "<a x='1' x='2'/>", "<?xml version=\"1.0\"?>"}) {
        EXPECT_FALSE(parse_xml(bad)) << bad;
    }
    EXPECT_FALSE(xml_parse(nullptr, 5, KT_String()));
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
        KT_XmlDoc doc = parse_xml(xml);
        if (!doc) continue;
        KT_Stream out;
        ASSERT_TRUE(xml_serialize(doc.get(), out, false));
        EXPECT_EQ(text_of(out).find("TOP-SECRET"), std::string::npos) << xml;
        EXPECT_EQ(text_of(out).find("FROM-DTD"), std::string::npos) << xml;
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
    EXPECT_TRUE(parse_xml("<!DOCTYPE a [<!ENTITY n \"name\">]><a>&n; &amp; &lt;</a>"));
}

TEST(KtXml, ParsesOnTwoThreads) {
    const std::string xml = "<r xmlns='urn:x'><i>1</i><i>2</i></r>";
    KT_XmlDoc d1, d2;
    std::thread t1([&] { d1 = parse_xml(xml); });
    std::thread t2([&] { d2 = parse_xml(xml); });
    t1.join();
    t2.join();
    ASSERT_TRUE(d1);
    ASSERT_TRUE(d2);
    EXPECT_NE(d1.get(), d2.get());
    d1.reset();
    EXPECT_EQ(d2->getElementsByTagNameNS(u"urn:x", u"i")->getLength(), 2u);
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
