// File types: the rule's setters, the sorted list without duplicate extensions, FileTypes.xml and
// the defaults of chosen technologies from TechDefaults.XML.
#include "analyser/config/cls_file_types.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/analyser/config/config_test_support.h"

namespace {

using config_test::Fixture;
using Rule = std::tuple<std::string, int, bool, std::string>;  // ext, type, script, description

std::shared_ptr<ClsFileType> Make(const std::string& ext, int type, bool script = false,
                                  const std::string& description = "") {
    auto rule = std::make_shared<ClsFileType>();
    rule->SetExt(ext);
    rule->SetContentType(type);
    rule->SetCanBeScript(script);
    rule->SetDescription(description);
    return rule;
}

std::vector<Rule> Rules(const ClsFileTypes& list) {
    std::vector<Rule> rules;
    for (const auto& r : list)
        rules.emplace_back(r->Ext(), r->ContentType(), r->CanBeScript(), r->Description());
    return rules;
}

std::string Exts(const ClsFileTypes& list) {
    std::string out;
    for (const auto& r : list) out += r->Ext() + " ";
    return out;
}

TEST(ClsFileType, ExtensionIsTrimmedLowerCasedAndLosesOneDot) {
    struct Case {
        const char* text;
        const char* ext;
        const char* dot_ext;
    };
    const Case cases[] = {{" HTM ", "htm", ".htm"},
                          {".htm", "htm", ".htm"},
                          {"..x", ".x", "..x"},
                          {"3gp", "3gp", ".3gp"},
                          // Blanks after the dot go too: written without the dot, they would.
                          {". 3P", "3p", ".3p"},
                          {" . .x ", ".x", "..x"}};
    for (const Case& c : cases) {
        ClsFileType rule;
        rule.SetExt(c.text);
        EXPECT_EQ(rule.Ext(), c.ext) << c.text;
        EXPECT_EQ(rule.DotExt(), c.dot_ext) << c.text;
    }
    ClsFileType cleared;
    cleared.SetExt("zip");
    cleared.SetContentType(4);
    cleared.SetDescription("Archive");
    cleared.SetExt("  ");
    EXPECT_EQ(cleared.Ext(), "");
    EXPECT_EQ(cleared.DotExt(), "");
    EXPECT_EQ(cleared.ContentType(), 0);
    EXPECT_EQ(cleared.Description(), "");
    ClsFileTypes list;
    list.Add(std::make_shared<ClsFileType>(cleared));
    EXPECT_EQ(list.Count(), 0);
    // A dot alone is no extension either.
    ClsFileType dot;
    dot.SetExt("zip");
    dot.SetExt(" . ");
    EXPECT_EQ(dot.Ext(), "");
    EXPECT_EQ(dot.DotExt(), "");
}

TEST(ClsFileType, ContentTypeScriptFlagAndDescription) {
    ClsFileType rule;
    rule.SetExt("zip");
    for (int bad : {12, -1, 0}) {
        rule.SetContentType(bad);
        EXPECT_EQ(rule.ContentType(), 0) << bad;
    }
    rule.SetContentType(5);
    EXPECT_TRUE(rule.CanBeScript());
    rule.SetCanBeScript(false);
    EXPECT_FALSE(rule.CanBeScript());
    rule.SetDescription(" ZIP file ");
    EXPECT_EQ(rule.Description(), "");
    EXPECT_EQ(rule.BestDescription(), "ZIP file");
    rule.SetDescription("Zip archive");
    rule.SetDescription("Zip archive");
    EXPECT_EQ(rule.Description(), "Zip archive");
    EXPECT_EQ(rule.BestDescription(), "Zip archive");
    auto copy = rule.Clone();
    EXPECT_EQ(copy->Ext(), "zip");
    EXPECT_EQ(copy->Description(), "Zip archive");
}

TEST(ClsFileTypes, AddKeepsTheOrderAndOneRulePerExtension) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> added;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"type, then extension", {{"gif", 3}, {"php", 2}, {"asp", 2}}, "asp php gif "},
        {"digits before letters",
         {{"avi", 6}, {"3gp", 6}, {"mp4", 6}, {"m4a", 6}},
         "3gp avi m4a mp4 "},
        {"replaced where it stood", {{"htm", 2}, {"zip", 4}, {"HTM", 5}}, "zip htm "},
        {"type 0 first", {{"png", 3}, {"odd", 12}}, "odd png "},
    };
    for (const Case& c : cases) {
        ClsFileTypes list;
        for (const auto& [ext, type] : c.added) list.Add(Make(ext, type));
        EXPECT_EQ(Exts(list), c.order) << c.name;
    }
    ClsFileTypes list;
    list.Add(Make("HTM", 2));
    list.Add(Make(".htm", 4));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(1)->Ext(), "htm");
    EXPECT_EQ(list.Item(1)->DotExt(), ".htm");
    EXPECT_EQ(list.Item(1)->ContentType(), 4);
    EXPECT_EQ(list.Item(0), nullptr);
    EXPECT_EQ(list.Item(2), nullptr);
    list.Remove(5);
    EXPECT_EQ(list.Count(), 1);
}

TEST(ClsFileTypes, AbsorbMakesADeepCopy) {
    ClsFileTypes list;
    list.Add(Make("htm", 2, false, "Web page"));
    list.Add(Make("gif", 3));
    auto copy = list.Clone();
    copy->Item(1)->SetDescription("Changed");
    copy->Remove(2);
    EXPECT_EQ(list.Item(1)->Description(), "Web page");
    EXPECT_EQ(list.Count(), 2);
}

TEST(ClsFileTypes, FileTypesXmlRoundTripsWithoutADeclaration) {
    common_test::TempDir dir;
    ClsFileTypes list;
    list.Add(Make("htm", 2, false, ""));
    list.Add(Make("asp", 2, true, "Classic & old <ASP>"));
    list.Add(Make("odd", 12));
    list.Add(Make("cgi", 5, false));
    // An extension that begins with a dot itself (reading takes one off) keeps it.
    list.Add(Make("..x", 2));
    const std::string path = dir.str("FileTypes.xml");
    ASSERT_TRUE(list.Commit(path));
    const std::string bytes = config_test::ReadFile(path);
    EXPECT_EQ(bytes.rfind("<!--Generated by Logvane 2006, do not edit by hand!-->\n<FileTypes>", 0),
              0u)
        << bytes;
    EXPECT_NE(bytes.find("<FileType Ext=\"odd\" ContentType=\"Unknown\" CanBeScript=\"False\" "
                         "Description=\"\"/>"),
              std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("<FileType Ext=\"..x\""), std::string::npos) << bytes;
    ClsFileTypes back;
    ASSERT_TRUE(back.LoadFrom(path));
    EXPECT_EQ(Rules(back), Rules(list));
    ASSERT_TRUE(back.SaveTo(dir.str("again.xml")));
    EXPECT_EQ(config_test::ReadFile(dir.str("again.xml")), bytes);
}

TEST(ClsFileTypes, ElementsAreReadWithTheirFallbacks) {
    auto doc = XMLUtils::ParseXml(
        "<FileTypes><FileType Ext='CGI' ContentType=' script ' CanBeScript='False'/>"
        "<FileType Ext='pl' ContentType='Script' CanBeScript='maybe'/>"
        "<FileType Ext='x' ContentType='nonsense' CanBeScript='1' Description='X file'/>"
        "<FileType Ext='' ContentType='Page'/><FileType ContentType='Page'/>"
        "<Other Ext='no'/><FileType Ext='u' ContentType='Unknown' Description=' Mine '/>"
        "</FileTypes>");
    ClsFileTypes list;
    ASSERT_TRUE(list.XmlToObject(xmlDocGetRootElement(doc.get())));
    EXPECT_EQ(Rules(list), (std::vector<Rule>{{"u", 0, false, "Mine"},
                                              {"x", 0, true, ""},
                                              {"cgi", 5, false, ""},
                                              {"pl", 5, true, ""}}));
    auto other_root = XMLUtils::ParseXml("<Types><FileType Ext='htm' ContentType='Page'/></Types>");
    EXPECT_TRUE(list.XmlToObject(xmlDocGetRootElement(other_root.get())));
    EXPECT_EQ(list.Count(), 0);
}

TEST(ClsFileTypes, EntriesWithControlCharactersAreLeftOutAndToldOnce) {
    common_test::TempDir dir;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const std::string path = config_test::WriteFile(
        dir, "FileTypes.xml",
        "<FileTypes>\n<FileType Ext='htm' ContentType='Page' CanBeScript='False'/>\n"
        "<FileType Ext='a&#9;b' ContentType='Page' CanBeScript='False'/>\n"
        "<FileType Ext='gif' ContentType='Image' CanBeScript='False' Description='x&#13;y'/>\n"
        "</FileTypes>");
    ClsFileTypes list;
    EXPECT_TRUE(list.LoadFrom(path));
    EXPECT_EQ(Exts(list), "htm ");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find(path), std::string::npos);
    EXPECT_NE(boxes.shown[0].prompt.find("line 3: FileType: Ext \"a?b\""), std::string::npos)
        << boxes.shown[0].prompt;
    EXPECT_NE(boxes.shown[0].prompt.find("line 4: FileType: Description \"x?y\""),
              std::string::npos)
        << boxes.shown[0].prompt;
}

TEST(ClsFileTypes, AnUnreadableFileIsNeverSavedOverUnlessTheUserSaysSo) {
    common_test::TempDir dir;
    const std::string broken = "<FileTypes><FileType Ext='htm'";
    const std::string path = config_test::WriteFile(dir, "FileTypes.xml", broken);
    {
        config_test::UnreadableAnswers answers(XmlPersist::UnreadableChoice::LeaveFile);
        ClsFileTypes list;
        EXPECT_TRUE(list.LoadFrom(path));
        EXPECT_EQ(answers.asked, 1);
        EXPECT_EQ(list.Count(), 0);
        list.Add(Make("gif", 3));
        EXPECT_FALSE(list.Commit(path));
        EXPECT_EQ(config_test::ReadFile(path), broken);
    }
    config_test::UnreadableAnswers answers(XmlPersist::UnreadableChoice::StartFromDefaults);
    ClsFileTypes list;
    EXPECT_TRUE(list.LoadFrom(path));
    list.Add(Make("gif", 3));
    EXPECT_TRUE(list.Commit(path));
    EXPECT_NE(config_test::ReadFile(path).find("Ext=\"gif\""), std::string::npos);
}

TEST(ClsFileTypes, ShippedSiteListLoadsUnchanged) {
    common_test::TempDir dir;
    ui_test::Boxes boxes(MsgAnswer::Ok);
    ClsFileTypes list;
    ASSERT_TRUE(list.LoadFrom(std::string(LV_SITELISTS_DIR) + "/FileTypes.xml"));
    EXPECT_EQ(list.Count(), 28);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(list.Item(1)->DotExt(), ".asp");
    EXPECT_TRUE(list.Item(1)->CanBeScript());
    ASSERT_TRUE(list.SaveTo(dir.str("FileTypes.xml")));
    ClsFileTypes back;
    ASSERT_TRUE(back.LoadFrom(dir.str("FileTypes.xml")));
    EXPECT_EQ(Rules(back), Rules(list));
}

// ---- RestoreDefaults ---------------------------------------------------------------------------

class RestoreDefaults : public ::testing::Test {
protected:
    ui_test::Boxes boxes{MsgAnswer::Ok};
    std::string fixture = Fixture("tech_defaults_fixture.XML");
};

TEST_F(RestoreDefaults, TechnologiesAreReadInTheOrderGivenAndLaterOnesWin) {
    ClsFileTypes list;
    list.Add(Make("gif", 4, false, "Kept until replaced"));
    list.Add(Make("mine", 2));
    ASSERT_TRUE(list.RestoreDefaults(false, "2 5 2", fixture));
    // 2 gives htm and gif, 5 replaces both and adds zip, 2 again replaces htm and gif.
    EXPECT_EQ(Rules(list), (std::vector<Rule>{{"htm", 2, false, "Two htm"},
                                              {"mine", 2, false, ""},
                                              {"gif", 3, false, ""},
                                              {"zip", 4, false, ""}}));
    ClsFileTypes five;
    ASSERT_TRUE(five.RestoreDefaults(true, "5", fixture));
    EXPECT_EQ(Rules(five), (std::vector<Rule>{{"gif", 2, true, "Five gif"},
                                              {"htm", 4, true, "Five htm"},
                                              {"zip", 4, false, ""}}));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(RestoreDefaults, IndicesAreMatchedAsText) {
    ClsFileTypes list;
    ASSERT_TRUE(list.RestoreDefaults(false, "3  4 02", fixture));
    EXPECT_EQ(list.Count(), 0);
    ASSERT_TRUE(list.RestoreDefaults(false, "*", fixture));
    EXPECT_NE(Exts(list).find("three "), std::string::npos);
    list.Add(Make("x", 2));
    ASSERT_TRUE(list.RestoreDefaults(true, "", fixture));
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(RestoreDefaults, ABadCanBeScriptEndsOnlyItsTechnology) {
    ClsFileTypes list;
    ASSERT_TRUE(list.RestoreDefaults(false, "7 8 11", fixture));
    EXPECT_EQ(Rules(list), (std::vector<Rule>{{"a11", 2, false, ""},
                                              {"a7", 2, false, ""},
                                              {"c8", 3, false, ""},
                                              {"a8", 5, false, ""}}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& told = boxes.shown[0].prompt;
    EXPECT_NE(told.find("Technology \"Seven\": CanBeScript \"maybe\""), std::string::npos) << told;
    EXPECT_NE(told.find("Technology \"Eleven\": CanBeScript \"\""), std::string::npos) << told;
}

TEST_F(RestoreDefaults, ControlCharactersAndStrangeElementsAreLeftOutAndToldOnce) {
    ClsFileTypes list;
    ASSERT_TRUE(list.RestoreDefaults(false, "9 9", fixture));
    EXPECT_EQ(Exts(list), "c9 ");
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::string& told = boxes.shown[0].prompt;
    EXPECT_NE(told.find("Description \"tab?here\" holds a control character"), std::string::npos)
        << told;
    EXPECT_NE(told.find("unexpected element \"Extension\" in FileTypes"), std::string::npos)
        << told;
    // The same entry read twice is told once.
    EXPECT_EQ(told.find("Extension"), told.rfind("Extension"));
    boxes.shown.clear();
    ASSERT_TRUE(list.RestoreDefaults(false, "*", fixture));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_NE(boxes.shown[0].prompt.find("unexpected element \"Unknown\" in Technologies"),
              std::string::npos);
}

TEST_F(RestoreDefaults, AnUnreadableFileLeavesTheListAsItWas) {
    common_test::TempDir dir;
    const std::string broken = config_test::WriteFile(dir, "TechDefaults.XML", "<TechDefaults>");
    for (const std::string& path : {dir.str("missing.XML"), broken}) {
        boxes.shown.clear();
        ClsFileTypes list;
        list.Add(Make("htm", 2));
        EXPECT_FALSE(list.RestoreDefaults(true, "*", path)) << path;
        EXPECT_EQ(Exts(list), "htm ") << path;
        ASSERT_EQ(boxes.shown.size(), 1u) << path;
        EXPECT_NE(boxes.shown[0].prompt.find(path), std::string::npos);
    }
}

TEST_F(RestoreDefaults, ShippedTechnologiesLoadWithoutProblems) {
    ClsFileTypes all;
    ASSERT_TRUE(all.RestoreDefaults(true, "*", config_test::Shipped("TechDefaults.XML")));
    EXPECT_GT(all.Count(), 60);
    EXPECT_TRUE(boxes.shown.empty());
    ClsFileTypes php;
    ASSERT_TRUE(php.RestoreDefaults(true, "4", config_test::Shipped("TechDefaults.XML")));
    ASSERT_GE(php.Count(), 1);
    EXPECT_EQ(php.Item(1)->DotExt(), ".php");
    EXPECT_EQ(php.Item(1)->ContentType(), 2);
    EXPECT_TRUE(php.Item(1)->CanBeScript());
}

}  // namespace
