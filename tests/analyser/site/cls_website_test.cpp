#include "analyser/site/cls_website.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analyser/common/services.h"
#include "analyser/site/cls_settings.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {
namespace fs = std::filesystem;

TEST(ClsWebsite, NewObjectHasTheDefaults) {
    ClsWebsite site;
    EXPECT_EQ(site.DefaultPageNames(), "index.htm index.html default.htm default.asp");
    EXPECT_EQ(site.SessionMinutes(), 30);
    EXPECT_EQ(site.RedirectLogic(), 1);
    EXPECT_EQ(site.Q1Month(), 1);
    EXPECT_TRUE(site.IgnoreSpamReferrers);
    EXPECT_FALSE(site.IgnoreExtended);
    EXPECT_FALSE(site.IgnoreHead);
    EXPECT_TRUE(site.PostForcesScript);
    EXPECT_TRUE(site.TrimDefaultPages);
    EXPECT_TRUE(site.UseTrackers);
    EXPECT_TRUE(site.HighlightRows());
    EXPECT_EQ(site.Id(), "");
    EXPECT_EQ(site.HomePageUrl.FullUrl(), "");
    EXPECT_EQ(site.XslTemplates().Path_WithSlash(), "") << "no folder without settings";
}

TEST(ClsWebsite, PropertyRules) {
    ClsWebsite site;
    site.SetDefaultPageNames("  a.htm    b.htm ");
    EXPECT_EQ(site.DefaultPageNames(), "a.htm b.htm");
    site.SetDefaultPageNames(ClsWebsite::kDefaultPageNames);
    site.PrependDefaultPageName("INDEX.HTM");
    EXPECT_EQ(site.DefaultPageNames(), ClsWebsite::kDefaultPageNames);
    site.PrependDefaultPageName("home.asp");
    EXPECT_EQ(site.DefaultPageNames(), "home.asp index.htm index.html default.htm default.asp");
    site.SetDefaultPageNames("myindex.htm");
    site.PrependDefaultPageName("index.htm");  // found inside myindex.htm: counts as present
    EXPECT_EQ(site.DefaultPageNames(), "myindex.htm");
    for (int bad : {0, 4}) site.SetRedirectLogic(bad);
    site.SetSessionMinutes(0);
    site.SetQ1Month(13);
    site.SetQ1Month(0);
    EXPECT_EQ(site.RedirectLogic(), 1);
    EXPECT_EQ(site.SessionMinutes(), 30);
    EXPECT_EQ(site.Q1Month(), 1);
}

TEST(ClsWebsite, FiscalQuarters) {
    ClsWebsite site;
    site.SetQ1Month(10);
    EXPECT_EQ(site.Q2Month(), 1);
    EXPECT_EQ(site.Q3Month(), 4);
    EXPECT_EQ(site.Q4Month(), 7);
    EXPECT_EQ(site.QxMonth(5), 0);
    site.SetQ1Month(3);
    EXPECT_EQ(site.Q4Month(), 12);
    site.SetQ1Month(4);
    const auto feb2006 = LvDate::MakeDate(2006, 2, 10);
    EXPECT_EQ(site.Q1Date(feb2006), LvDate::MakeDate(2005, 4, 1));
    EXPECT_EQ(site.QxDate(3, feb2006), LvDate::MakeDate(2005, 10, 1));
    EXPECT_EQ(site.QxDate(0, feb2006), LvDate::MakeDate(2005, 4, 1));
    EXPECT_EQ(site.Q1Date(LvDate::MakeDate(2006, 4, 1)), LvDate::MakeDate(2006, 4, 1));
}

TEST(ClsWebsite, HomePageBecomesItsFolderAndFeedsReferrerAndPageNames) {
    ClsWebsite site;
    site.SetHomePageUrl("  http://www.Example.com/shop/start.php?x=1 ");
    EXPECT_EQ(site.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
    EXPECT_EQ(site.DefaultPageNames(), "start.php index.htm index.html default.htm default.asp");
    EXPECT_EQ(site.InternalReferrer().HostName(), "example.com");
    EXPECT_EQ(site.InternalReferrer().Uri(), "/shop/");
    EXPECT_EQ(site.SavedFromUrl(), "http://www.example.com/shop/");
    EXPECT_EQ(site.ExtractUri(ClsUrl("http://example.com/a?b")), "/a?b");
    EXPECT_EQ(site.ExtractUri(ClsUrl("http://other.com/a")), "http://other.com/a");
    site.SetHomePageUrl("   ");
    EXPECT_EQ(site.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
}

void FillEveryMember(ClsWebsite& site) {
    site.SetId("Website7");
    site.SerialNumber = 42;
    site.HomePageUrl.SetFullUrl("http://www.example.com/shop/");
    site.SetDefaultPageNames("home.asp index.htm");
    site.Title = "Caf\xC3\xA9 & <Shop>";
    site.ReportsFolder = "/srv/reports/shop";
    site.SetSessionMinutes(45);
    site.SetRedirectLogic(3);
    site.TrimDefaultPages = false;
    site.UserTrackers = "uid=*\n]]>weird";
    site.SessionTrackers = "sid=*";
    site.InternalReferrer().AutoCalc = false;
    site.InternalReferrer().SetHostName("example.com");
    site.InternalReferrer().SetUri("/shop/");
    site.IgnoreSpamReferrers = false;
    site.IgnoreExtended = true;
    site.IgnoreHead = true;
    site.PostForcesScript = false;
    site.UseTrackers = false;
    site.SetQ1Month(4);
}

void ExpectEveryMember(const ClsWebsite& site) {
    EXPECT_EQ(site.Id(), "Website7");
    EXPECT_EQ(site.SerialNumber, 42);
    EXPECT_EQ(site.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
    EXPECT_EQ(site.DefaultPageNames(), "home.asp index.htm");
    EXPECT_EQ(site.Title, "Caf\xC3\xA9 & <Shop>");
    EXPECT_EQ(site.ReportsFolder, "/srv/reports/shop");
    EXPECT_EQ(site.SessionMinutes(), 45);
    EXPECT_EQ(site.RedirectLogic(), 3);
    EXPECT_FALSE(site.TrimDefaultPages);
    EXPECT_EQ(site.UserTrackers, "uid=*\n]]>weird");
    EXPECT_EQ(site.SessionTrackers, "sid=*");
    EXPECT_FALSE(site.InternalReferrer().AutoCalc);
    EXPECT_EQ(site.InternalReferrer().HostName(), "example.com");
    EXPECT_EQ(site.InternalReferrer().Uri(), "/shop/");
    EXPECT_FALSE(site.IgnoreSpamReferrers);
    EXPECT_TRUE(site.IgnoreExtended);
    EXPECT_TRUE(site.IgnoreHead);
    EXPECT_FALSE(site.PostForcesScript);
    EXPECT_FALSE(site.UseTrackers);
    EXPECT_EQ(site.Q1Month(), 4);
}

TEST(ClsWebsite, SettingsXmlRoundTripsEveryMember) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    ClsWebsite site(&settings);
    FillEveryMember(site);
    EXPECT_TRUE(fs::is_directory(settings.Path_WebsitesFolderWithSlash() + "Website7"));
    const std::string path = site.Path_SettingsFolder() + "/Settings.xml";
    ASSERT_TRUE(site.SaveTo(path));
    const std::string text = platform::read_file(path).value_or("");
    EXPECT_NE(text.find("<!--Generated by Logvane 2006, do not edit by hand!-->\n<Website "
                        "Id=\"Website7\" SerialNumber=\"42\">"),
              std::string::npos)
        << text;
    ClsWebsite back(&settings);
    ASSERT_TRUE(back.LoadFrom(path));
    ExpectEveryMember(back);
}

TEST(ClsWebsite, BlankTextsSurviveTheRoundTrip) {
    common_test::TempDir dir;
    ClsWebsite site;
    site.Title = "  ";
    site.UserTrackers = " ";
    ASSERT_TRUE(site.SaveTo(dir.str("Settings.xml")));
    ClsWebsite back;
    back.Title = "x";
    ASSERT_TRUE(back.LoadFrom(dir.str("Settings.xml")));
    EXPECT_EQ(back.Title, "  ");
    EXPECT_EQ(back.UserTrackers, " ");
}

TEST(ClsWebsite, ElementOrderIsFixed) {
    ClsWebsite site;
    auto doc = XmlPersist::BuildDocument(site);
    std::string order;
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n != nullptr; n = n->next)
        order += std::string(reinterpret_cast<const char*>(n->name)) + " ";
    EXPECT_EQ(order,
              "HomePageUrl DefaultPageNames Title ReportsFolder SessionMinutes RedirectLogic "
              "TrimDefaultPages UserTrackers SessionTrackers InternalReferrer Options ");
}

TEST(ClsWebsite, MissingElementsFallBackAsSpecified) {
    ClsWebsite site;
    site.IgnoreHead = true;
    site.UseTrackers = false;
    site.SetSessionMinutes(50);
    site.SetQ1Month(7);
    auto doc = XMLUtils::ParseXml(
        "<Website Id='Website2'><SessionMinutes>abc</SessionMinutes>"
        "<RedirectLogic>9</RedirectLogic></Website>");
    ASSERT_TRUE(site.XmlToObject(xmlDocGetRootElement(doc.get())));
    EXPECT_EQ(site.Id(), "Website2");
    EXPECT_TRUE(site.IgnoreHead);  // no Options: kept
    EXPECT_FALSE(site.UseTrackers);
    EXPECT_EQ(site.Q1Month(), 7);
    EXPECT_EQ(site.DefaultPageNames(), "");  // missing: empty
    EXPECT_EQ(site.SessionMinutes(), 50);
    EXPECT_EQ(site.RedirectLogic(), 1);
    auto with_options =
        XMLUtils::ParseXml("<Website><Options><IgnoreHead>False</IgnoreHead></Options></Website>");
    ASSERT_TRUE(site.XmlToObject(xmlDocGetRootElement(with_options.get())));
    EXPECT_FALSE(site.IgnoreHead);
    EXPECT_EQ(site.Q1Month(), 1);      // Options present, Q1Month missing: 1
    EXPECT_EQ(site.Id(), "Website2");  // no Id attribute: kept
    EXPECT_FALSE(site.XmlToObject(nullptr));
}

TEST(ClsWebsite, AnIdFromAFileNeverLeavesTheWebsitesFolder) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    const std::string websites = settings.Path_WebsitesFolderWithSlash();
    struct Case {
        const char* id;
        const char* expected;
    };
    const Case cases[] = {
        {.id = "Website12", .expected = "Website12"}, {.id = "../../evil", .expected = "Website3"},
        {.id = "/tmp/evil", .expected = "Website3"},  {.id = "", .expected = "Website3"},
        {.id = "website5", .expected = "Website3"},   {.id = "Website", .expected = "Website3"},
    };
    for (const Case& c : cases) {
        ClsWebsite site(&settings);
        site.SetPath_FolderWithSlash(websites + "Website3/");
        auto doc = XMLUtils::ParseXml("<Website Id=\"" + std::string(c.id) + "\"/>");
        site.XmlToObject(xmlDocGetRootElement(doc.get()));
        EXPECT_EQ(site.Id(), c.expected) << c.id;
    }
    EXPECT_FALSE(fs::exists(fs::path(websites) / "../../evil"));
    EXPECT_FALSE(fs::exists("/tmp/evil"));
    ClsWebsite unopened(&settings);
    auto doc = XMLUtils::ParseXml("<Website Id='..'/>");
    unopened.SetId("Website1");
    unopened.XmlToObject(xmlDocGetRootElement(doc.get()));
    EXPECT_EQ(unopened.Id(), "Website1");
}

TEST(ClsWebsite, IdCreatesItsFolderExceptWebsite0) {
    common_test::IsolatedHome home;
    ClsSettings settings;
    ClsWebsite site(&settings);
    EXPECT_EQ(site.XslTemplates().Path_WithSlash(), "") << "no Id, no stylesheet folder";
    site.SetId("Website0");
    EXPECT_FALSE(fs::exists(settings.Path_WebsitesFolderWithSlash() + "Website0"));
    site.SetId("Website7");
    EXPECT_TRUE(fs::is_directory(settings.Path_WebsitesFolderWithSlash() + "Website7"));
    EXPECT_EQ(site.XslTemplates().Path_WithSlash(),
              settings.Path_WebsitesFolderWithSlash() + "Website7/Xsl/");
    EXPECT_EQ(site.IdLcase(), "website7");
}

TEST(ClsWebsite, AbsorbAndCloneCopySettingsButNotOwnedFiles) {
    ClsWebsite site;
    FillEveryMember(site);
    site.SetPath_FolderWithSlash("/somewhere/");
    auto clone = site.Clone();
    EXPECT_EQ(clone->SerialNumber, 0);
    EXPECT_EQ(clone->Path_FolderWithSlash(), "");
    clone->SerialNumber = 42;
    ExpectEveryMember(*clone);
    EXPECT_EQ(clone->XslTemplates().Path_WithSlash(), "");
}

TEST(ClsWebsite, UnreadableSettingsFileStaysAndIsNotOverwritten) {
    common_test::TempDir dir;
    const std::string path = dir.str("Settings.xml");
    std::ofstream(path) << "<Website Id='Website1'><Title>cut off";
    Services::Replace(&Services::unreadable_file, [](const XmlPersist::UnreadableFile&) {
        return XmlPersist::UnreadableChoice::LeaveFile;
    });
    ClsWebsite site;
    EXPECT_TRUE(site.LoadFrom(path));
    EXPECT_FALSE(site.SaveTo(path));
    Services::Replace(&Services::unreadable_file, nullptr);
    EXPECT_EQ(platform::read_file(path), "<Website Id='Website1'><Title>cut off");
}

}  // namespace
