// XMLUtils readers and builders, the load/save contract and the guard for unreadable files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analyser/common/opaque_xml_file.h"
#include "analyser/common/services.h"
#include "analyser/common/xml_persist.h"
#include "analyser/common/xml_utils.h"
#include "platform/atomic_file.h"
#include "platform/report.h"
#include "tests/analyser/common/test_env.h"

namespace {
namespace fs = std::filesystem;

XMLUtils::XmlDocPtr Parse(const std::string& xml) {
    auto doc = XMLUtils::ParseXml(xml);
    EXPECT_TRUE(doc) << xml;
    return doc;
}

TEST(XMLUtils, NodeReadersFallBack) {
    auto doc = Parse(
        "<R a='YES' b=' yes' c='-1' d='0'><N>  7 "
        "</N><Bad>12abc</Bad><B>true</B><T>x<![CDATA[y]]></T>"
        "<D>2006-02-01</D><DR>2/1/2006</DR></R>");
    xmlNode* root = xmlDocGetRootElement(doc.get());
    EXPECT_EQ(XMLUtils::GetNodeLong(root, "N", -1), 7);
    EXPECT_EQ(XMLUtils::GetNodeLong(root, "Bad", -1), -1);
    EXPECT_EQ(XMLUtils::GetNodeLong(root, "Missing", -1), -1);
    EXPECT_EQ(XMLUtils::GetNodeLong(root, "[[bad xpath", -1), -1);
    EXPECT_TRUE(XMLUtils::GetNodeBool(root, "B", false));
    EXPECT_TRUE(XMLUtils::GetNodeBool(root, "N", false));
    EXPECT_EQ(XMLUtils::GetNodeText(root, "T"), "xy");
    EXPECT_EQ(XMLUtils::GetNodeText(nullptr, "T"), "");
    const auto fallback = LvDate::AtMidnight(LvDate::MakeDate(1999, 1, 1));
    const auto feb1 = LvDate::AtMidnight(LvDate::MakeDate(2006, 2, 1));
    EXPECT_EQ(XMLUtils::GetNodeDate(root, "D", fallback), feb1);
    EXPECT_EQ(XMLUtils::GetNodeDate(root, "DR", fallback), feb1);
    EXPECT_EQ(XMLUtils::GetNodeDate(root, "N", fallback), fallback);
    EXPECT_TRUE(XMLUtils::GetAttributeBool(root, "a", false));
    EXPECT_FALSE(XMLUtils::GetAttributeBool(root, "b", false));  // not trimmed: the default
    EXPECT_TRUE(XMLUtils::GetAttributeBool(root, "c", false));
    EXPECT_FALSE(XMLUtils::GetAttributeBool(root, "d", true));
    EXPECT_TRUE(XMLUtils::GetAttributeBool(root, " ", true));
    EXPECT_EQ(XMLUtils::GetAttribute(root, "b", true), "yes");
}

TEST(XMLUtils, WrapUrl) {
    EXPECT_EQ(XMLUtils::WrapUrl("/dir/sub/page.htm?x=1&y=2", 10), "/dir/sub/ page.htm? x=1&y=2");
    EXPECT_EQ(XMLUtils::WrapUrl("abcdefghijklmnopqrstuvwxy", 10), "abcdefghij klmnopqrst uvwxy");
    EXPECT_EQ(XMLUtils::WrapUrl("short", 10), "short");
    EXPECT_EQ(XMLUtils::WrapUrl("abcdefghijklmnop", 0), "abcdefghijklmnop");
}

TEST(XMLUtils, BuildersKeepDocumentsWellFormed) {
    EXPECT_EQ(XMLUtils::CDataEscape("a]]>b]]>"), "a] ]>b] ]>");
    auto doc = XMLUtils::NewDocument();
    xmlNode* root = XMLUtils::NewElement(doc.get(), "R");
    xmlDocSetRootElement(doc.get(), root);
    XMLUtils::AppendChild(root, XMLUtils::NewTextElement(doc.get(), "T",
                                                         "a<b&\x01"
                                                         "c\xE9"));
    XMLUtils::AppendChild(root, XMLUtils::NewCDataElement(doc.get(), "x]]>y", "C"));
    XMLUtils::AppendChild(root, XMLUtils::NewTextElement(doc.get(), "Empty", ""));
    XMLUtils::AppendChild(root, XMLUtils::NewUrlElement(doc.get(), "/a/b/c/d.htm", "4", "Url"));
    auto again = Parse(XMLUtils::SerializeXml(doc.get()));
    xmlNode* back = xmlDocGetRootElement(again.get());
    EXPECT_EQ(XMLUtils::GetNodeText(back, "T"), "a<b&c\xC3\xA9");
    EXPECT_EQ(XMLUtils::GetNodeText(back, "C"), "x]]>y");
    EXPECT_EQ(XMLUtils::SelectSingleNode(back, "Empty")->children, nullptr);
    EXPECT_EQ(XMLUtils::GetNodeText(back, "Url/Raw"), "/a/b/c/d.htm");
    EXPECT_EQ(XMLUtils::GetNodeText(back, "Url/Split"), "/a/ b/c/ d.ht m");
}

TEST(XMLUtils, DocumentsAreWrittenWithOrWithoutADeclaration) {
    auto doc = Parse("<!--note--><R a='\xC3\xA9'><C/></R>");
    const std::string with = XMLUtils::SerializeXml(doc.get());
    const std::string without = XMLUtils::SerializeXml(doc.get(), XMLUtils::Declaration::Omitted);
    EXPECT_EQ(with.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << with;
    EXPECT_EQ(without, "<!--note-->\n<R a=\"\xC3\xA9\">\n  <C/>\n</R>\n");
    EXPECT_EQ(with.substr(with.find('\n') + 1), without);
}

TEST(XMLUtils, ParsingLoadsNoExternalEntities) {
    common_test::TempDir dir;
    std::ofstream(dir.path() / "secret.txt") << "SECRET";
    const std::string xml = "<?xml version='1.0'?><!DOCTYPE r [<!ENTITY x SYSTEM 'file://" +
                            dir.str("secret.txt") + "'>]><r>&x;</r>";
    auto doc = XMLUtils::ParseXml(xml);
    if (doc) {
        EXPECT_EQ(XMLUtils::SerializeXml(doc.get()).find("SECRET"), std::string::npos);
        EXPECT_EQ(XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()), "."), "");
    }
}

TEST(XMLUtils, BytesFollowTheTextRule) {
    struct Case {
        std::string bytes;
        const char* text;
    };
    const Case cases[] = {
        {.bytes = "<r>caf\xC3\xA9</r>", .text = "caf\xC3\xA9"},
        {.bytes = "<r>caf\xE9</r>", .text = "caf\xC3\xA9"},
        {.bytes = "<?xml version='1.0'?><r>caf\xE9</r>", .text = "caf\xC3\xA9"},
        {.bytes = "<?xml version='1.0' encoding='ISO-8859-1'?><r>caf\xE9</r>",
         .text = "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        auto doc = XMLUtils::ParseXml(c.bytes);
        ASSERT_TRUE(doc) << c.bytes;
        EXPECT_EQ(XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()), "."), c.text);
    }
    std::string error;
    EXPECT_FALSE(XMLUtils::ParseXml("<?xml version='1.0' encoding='UTF-8'?><r>\xE9</r>", &error));
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST(XMLUtils, ReportHasResults) {
    auto doc =
        Parse("<ReportInfo><Totals><ResultsCount>12 rows</ResultsCount></Totals></ReportInfo>");
    auto empty = Parse("<ReportInfo/>");
    EXPECT_EQ(XMLUtils::ReportHasResults("TopPages", nullptr), 0);
    EXPECT_EQ(XMLUtils::ReportHasResults("TopPages", doc.get()), 12);
    EXPECT_EQ(XMLUtils::ReportHasResults("TopPages", empty.get()), 0);
    EXPECT_EQ(XMLUtils::ReportHasResults("VisitsSummary", empty.get()), 1);
}

TEST(XMLUtils, TransformFileToFile) {
    common_test::TempDir dir;
    std::ofstream(dir.path() / "in.xml") << "<r><v>abc</v></r>";
    std::ofstream(dir.path() / "t.xsl")
        << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='text'/><xsl:param name='P'/>"
           "<xsl:template match='/'><xsl:value-of select='r/v'/>-<xsl:value-of select='$P'/>"
           "</xsl:template></xsl:stylesheet>";
    ASSERT_TRUE(XMLUtils::TransformFileToFile(dir.str("in.xml"), dir.str("t.xsl"),
                                              dir.str("out.txt"), {"P", "it's \"quoted\""}));
    EXPECT_EQ(platform::read_file(dir.path() / "out.txt"), "abc-it's \"quoted\"\r\n");
    EXPECT_FALSE(XMLUtils::TransformFileToFile(dir.str("in.xml"), dir.str("none.xsl"),
                                               dir.str("out2.txt"), {}));
    EXPECT_FALSE(fs::exists(dir.path() / "out2.txt"));
}

TEST(XMLUtils, TransformFileToFileReadsNoOtherFile) {
    common_test::TempDir dir;
    std::ofstream(dir.path() / "in.xml") << "<r/>";
    std::ofstream(dir.path() / "secret.xml") << "<s>secret</s>";
    std::ofstream(dir.path() / "peek.xsl")
        << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:output method='text'/><xsl:template match='/'>"
           "<xsl:value-of select=\"document('secret.xml')/s\"/></xsl:template></xsl:stylesheet>";
    std::ofstream(dir.path() / "incl.xsl")
        << "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:include href='peek.xsl'/></xsl:stylesheet>";
    for (const char* sheet : {"peek.xsl", "incl.xsl"}) {
        const bool ok = XMLUtils::TransformFileToFile(dir.str("in.xml"), dir.str(sheet),
                                                      dir.str("out.txt"), {});
        const auto out = platform::read_file(dir.path() / "out.txt");
        EXPECT_FALSE(ok && out && out->find("secret") != std::string::npos) << sheet;
    }
}

// A tiny persisted object for the load/save contract.
class Sample : public IXmlObject, public IXmlPersist {
public:
    std::string value = "default";
    xmlNode* ObjectToXml(xmlDoc* doc) const override {
        return XMLUtils::NewTextElement(doc, "Sample", value);
    }
    bool XmlToObject(xmlNode* element) override {
        if (element == nullptr) return false;
        value = XMLUtils::GetNodeText(element, ".");
        return true;
    }
    bool LoadFrom(const std::string& path) override { return store.Load(path, *this); }
    bool SaveTo(const std::string& path) override { return store.Save(path, *this); }
    XmlFileStore store;
};

TEST(XmlPersist, MissingFileLoadsAndSavedFileStartsWithTheComment) {
    common_test::TempDir dir;
    Sample s;
    EXPECT_TRUE(s.LoadFrom(dir.str("none.xml")));
    EXPECT_EQ(s.value, "default");
    EXPECT_EQ(s.store.LastLoadStatus(), XmlPersist::LoadStatus::Missing);
    s.value = "v";
    ASSERT_TRUE(s.SaveTo(dir.str("s.xml")));
    auto doc = XMLUtils::ParseXml(platform::read_file(dir.path() / "s.xml").value_or(""));
    ASSERT_TRUE(doc);
    xmlNode* first = doc->children;
    ASSERT_EQ(first->type, XML_COMMENT_NODE);
    EXPECT_STREQ(reinterpret_cast<const char*>(first->content),
                 "Generated by Logvane 2006, do not edit by hand!");
    EXPECT_EQ(first->next, xmlDocGetRootElement(doc.get()));
    Sample t;
    EXPECT_TRUE(t.LoadFrom(dir.str("s.xml")));
    EXPECT_EQ(t.value, "v");
}

struct HandlerScope {
    explicit HandlerScope(XmlPersist::UnreadableHandler h) {
        Services::Replace(&Services::unreadable_file, std::move(h));
    }
    ~HandlerScope() { Services::Replace(&Services::unreadable_file, nullptr); }
};

TEST(XmlPersist, UnreadableFileIsKeptCopiedAndNotSavedOverWhenLeft) {
    common_test::TempDir dir;
    LvDate::SetTodayForTesting(LvDate::MakeDate(2026, 12, 13));
    const std::string path = dir.str("s.xml");
    std::ofstream(path) << "<Sample>broken";
    std::vector<XmlPersist::UnreadableFile> told;
    HandlerScope scope([&](const XmlPersist::UnreadableFile& f) {
        told.push_back(f);
        return XmlPersist::UnreadableChoice::LeaveFile;
    });
    Sample s;
    EXPECT_TRUE(s.LoadFrom(path));  // the owner stays usable (a web site stays listed)
    EXPECT_EQ(s.store.LastLoadStatus(), XmlPersist::LoadStatus::Unreadable);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].copy_path, path + ".unreadable-2026-12-13");
    EXPECT_FALSE(told[0].error.empty());
    EXPECT_EQ(platform::read_file(told[0].copy_path), "<Sample>broken");
    EXPECT_FALSE(s.SaveTo(path));
    EXPECT_EQ(platform::read_file(path), "<Sample>broken");
    EXPECT_TRUE(s.SaveTo(dir.str("elsewhere.xml")));
    // Broken again the same day, differently: the first copy stays, the new one gets "-2".
    std::ofstream(path) << "<Sample>broken twice";
    EXPECT_TRUE(s.LoadFrom(path));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].copy_path, path + ".unreadable-2026-12-13-2");
    EXPECT_EQ(platform::read_file(told[0].copy_path), "<Sample>broken");
    LvDate::SetTodayForTesting(std::nullopt);
}

TEST(XmlPersist, UnreadableFileCanBeReplacedByDefaults) {
    common_test::TempDir dir;
    const std::string path = dir.str("s.xml");
    std::ofstream(path) << "not xml at all";
    HandlerScope scope([](const XmlPersist::UnreadableFile&) {
        return XmlPersist::UnreadableChoice::StartFromDefaults;
    });
    Sample s;
    EXPECT_TRUE(s.LoadFrom(path));
    EXPECT_EQ(s.value, "default");
    EXPECT_TRUE(s.SaveTo(path));
    Sample t;
    t.value = "other";
    EXPECT_TRUE(t.LoadFrom(path));
    EXPECT_EQ(t.value, "default");
}

TEST(XmlPersist, WithoutHandlerTheFailureIsReportedAndTheFileLeft) {
    common_test::TempDir dir;
    const std::string path = dir.str("s.xml");
    std::ofstream(path) << "";
    std::string reported;
    platform::set_report_hook(
        [](platform::ReportKind kind, std::string_view, std::string_view text, void* ctx) {
            if (kind == platform::ReportKind::Failure) *static_cast<std::string*>(ctx) = text;
        },
        &reported);
    Sample s;
    EXPECT_TRUE(s.LoadFrom(path));
    platform::set_report_hook(nullptr, nullptr);
    EXPECT_NE(reported.find(path), std::string::npos);
    EXPECT_FALSE(s.SaveTo(path));
    // Reloading after the file was mended lifts the refusal.
    std::ofstream(path) << "<Sample>fixed</Sample>";
    EXPECT_TRUE(s.LoadFrom(path));
    EXPECT_EQ(s.value, "fixed");
    EXPECT_TRUE(s.SaveTo(path));
}

TEST(OpaqueXmlFile, KeepsContentItDoesNotUnderstand) {
    common_test::TempDir dir;
    const std::string path = dir.str("FileTypes.xml");
    std::ofstream(path)
        << "<FileTypes><FileType ext='gif'><Desc>Pic &amp; more</Desc></FileType></FileTypes>";
    OpaqueXmlFile file("FileTypes");
    ASSERT_TRUE(file.LoadFrom(path));
    ASSERT_TRUE(file.SaveTo(path));
    OpaqueXmlFile back("FileTypes");
    ASSERT_TRUE(back.LoadFrom(path));
    EXPECT_EQ(back.KeptXml(), file.KeptXml());
    EXPECT_NE(back.KeptXml().find("Pic &amp; more"), std::string::npos);
    OpaqueXmlFile fresh("PathTypes");
    ASSERT_TRUE(fresh.SaveTo(dir.str("PathTypes.xml")));
    EXPECT_NE(platform::read_file(dir.path() / "PathTypes.xml")->find("<PathTypes/>"),
              std::string::npos);
}

TEST(ClsStandaloneXmlDoc, HoldsItsRoot) {
    ClsStandaloneXmlDoc doc;
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(doc.Root()->name), "StandaloneXmlDoc");
    EXPECT_EQ(doc.Root()->doc, doc.Document());
}

}  // namespace
