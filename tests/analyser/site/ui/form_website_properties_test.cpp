// The Web Site Properties dialog and its General, Web Server and Advanced tabs, off screen: what
// OK checks and writes back, which tab a refusal brings to the front, Cancel, and a home page
// picked in the URL picker.
#include "analyser/ui/site/form_website_properties.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "analyser/ui/config/form_internal_referrer_properties.h"
#include "analyser/ui/config/form_tech_trackers.h"
#include "analyser/ui/config/uc_file_types.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/ui/site/uc_web_server_properties.h"
#include "analyser/ui/site/uc_website_advanced_properties.h"
#include "analyser/ui/site/uc_website_general_properties.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"
#include "tests/analyser/widgets/help_probe.h"

namespace {

using config_ui_test::ClickLater;
using config_ui_test::WhenShown;

// The full text of the refusal, since one test compares the whole prompt; the other tests look
// only for a piece of theirs.
constexpr const char* kSlashMessage =
    "The home page for your web site must end with a slash.  Do not include any default file "
    "name or query string at the end of the path.";

// Gives each test a site that passes every check on OK, and a form bound to it. A test then spoils
// one thing, so a refusal can only come from what it changed.
class WebsiteProperties : public ::testing::Test {
protected:
    // The site is filled and handed to the form before Init, and the tests then find its values in
    // the fields. TechDefaultsPath points at the same defaults file that filled the site's file
    // types.
    void SetUp() override {
        site_.Title = "Example Shop";
        site_.SetHomePageUrl("http://www.example.com/shop/");
        site_.ReportsFolder = state_.dir().str("reports");
        (void)site_.FileTypes.RestoreDefaults(
            false, "*", std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML");
        form_.TechDefaultsPath = std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML";
        form_.Website = &site_;
        form_.Init();
    }
    UcWebsiteGeneralProperties& General() { return *form_.GeneralTab(); }
    UcWebServerProperties& WebServer() { return *form_.WebServerTab(); }
    UcWebsiteAdvancedProperties& Advanced() { return *form_.AdvancedTab(); }

    // The order matters on the way out: members are destroyed in reverse, so the form goes first,
    // while the site it points to and the program state still exist.
    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    ClsWebsite site_;
    FormWebsiteProperties form_;
};

TEST_F(WebsiteProperties, HelpOpensThePageOfTheWindowNotTheContents) {
    // Index 3 is the Web Server tab, so Help is asked for with a tab other than the first in
    // front; the page must still be the window's own.
    form_.TabMain()->setCurrentIndex(3);
    const std::vector<std::string> opened = help_probe::OpenedByHelpButton(form_);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_TRUE(opened[0].ends_with("/FormWebsiteProperties.html")) << opened[0];
}

// The fixture sets only the title, home page, reports folder and file types. The other values
// expected here, such as 30 minutes and redirect logic 1, are those of a site nobody has edited.
TEST_F(WebsiteProperties, TheTabsShowTheSite) {
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Web Site Properties"));
    ASSERT_EQ(form_.TabMain()->count(), 6);
    const QStringList captions = {QStringLiteral("General"),       QStringLiteral("File Types"),
                                  QStringLiteral("Special Paths"), QStringLiteral("Web Server"),
                                  QStringLiteral("XSL Templates"), QStringLiteral("Advanced")};
    for (int tab = 0; tab < 6; ++tab) EXPECT_EQ(form_.TabMain()->tabText(tab), captions[tab]);
    EXPECT_EQ(General().EditName()->text(), QStringLiteral("Example Shop"));
    EXPECT_EQ(General().LabNameDisplaySample()->text(), QStringLiteral("Example Shop"));
    EXPECT_EQ(General().EditHomePageUrl()->text(), QStringLiteral("http://www.example.com/shop/"));
    EXPECT_EQ(General().ListMonths()->count(), 12);
    EXPECT_EQ(General().ListMonths()->currentIndex(), 0);
    EXPECT_TRUE(WebServer().OptRedirectLogic(1)->isChecked());
    EXPECT_EQ(WebServer().EditDefaultPageNames()->text(),
              QStringLiteral("index.htm index.html default.htm default.asp"));
    EXPECT_EQ(Advanced().EditSessionMinutes()->text(), QStringLiteral("30"));
    EXPECT_TRUE(Advanced().CheckIgnoreSpamReferrers()->isChecked());
}

// The form writes straight into the site it was given, so site_ plays the part of the copy here.
// Working on a copy is the business of EditWebsiteProperties, which two later tests call.
TEST_F(WebsiteProperties, OkWritesEveryTabIntoTheCopy) {
    General().EditName()->setText(QStringLiteral("  Renamed  "));
    // The list counts from 0 and Q1Month from 1, so index 3 is saved as month 4.
    General().ListMonths()->setCurrentIndex(3);
    WebServer().OptRedirectLogic(3)->click();
    WebServer().CheckTrimDefaultPages()->setChecked(false);
    // Blanks at the ends go and a run of blanks between two names becomes one.
    WebServer().EditDefaultPageNames()->setText(QStringLiteral(" home.php   main.htm "));
    Advanced().CheckIgnoreHead()->setChecked(true);
    // Commas separate names as blanks do. Of "A, a,,B" the second name is dropped because it
    // differs from the first only in letter case, and the empty piece between the two commas
    // vanishes, which leaves "A B".
    Advanced().EditUserTrackers()->setText(QStringLiteral("A, a,,B"));
    Advanced().EditSessionTrackers()->setText(QStringLiteral(" SID= "));
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(site_.Title, "Renamed");
    EXPECT_EQ(site_.Q1Month(), 4);
    EXPECT_EQ(site_.RedirectLogic(), 3);
    EXPECT_FALSE(site_.TrimDefaultPages);
    EXPECT_EQ(site_.DefaultPageNames(), "home.php main.htm");
    EXPECT_TRUE(site_.IgnoreHead);
    EXPECT_EQ(site_.UserTrackers, "A B");
    EXPECT_EQ(site_.SessionTrackers, "SID=");
    // Once the form has ended, its tab holds no pointer to the site any more, so the site's owner
    // may destroy it. Escape has the same effect.
    EXPECT_EQ(form_.GeneralTab()->Website, nullptr);
}

// A half goes to the even neighbour, so 2.5 is saved as 2 but 3.5 as 4. The lower limit applies
// after rounding: 0.5 becomes 0 and is refused.
TEST_F(WebsiteProperties, SessionTimeoutIsRoundedHalfToEvenAndMustReachOneMinute) {
    struct Case {
        const char* typed;
        int saved;  // 0: refused
    } const cases[] = {
        {"0.5", 0}, {"2.5", 2}, {"1e2", 100}, {" 45 ", 45},
        {"", 0},    {"abc", 0}, {"-3", 0},    {"3.5", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // A new site and form for each row, because an accepted row ends its form and because a
        // refused row is checked against the untouched value of 30.
        ClsWebsite site;
        site.Title = "T";
        site.SetHomePageUrl("http://example.com/");
        site.ReportsFolder = state_.dir().str("reports");
        FormWebsiteProperties form;
        form.Website = &site;
        form.Init();
        // The boxes are shared by all rows; without this the count below would include those of
        // earlier rows.
        boxes_.shown.clear();
        form.AdvancedTab()->EditSessionMinutes()->setText(QString::fromLatin1(c.typed));
        form.ButOK()->click();
        if (c.saved == 0) {
            EXPECT_EQ(form.Result(), 0);
            EXPECT_EQ(form.TabMain()->currentIndex(), FormWebsiteProperties::kTabAdvanced);
            ASSERT_EQ(boxes_.shown.size(), 1u);
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the prompt begins with this text.
            EXPECT_EQ(boxes_.shown[0].prompt.rfind("Please specify the duration", 0), 0u);
            EXPECT_EQ(site.SessionMinutes(), 30);
        } else {
            EXPECT_EQ(form.Result(), 1);
            EXPECT_EQ(site.SessionMinutes(), c.saved);
        }
    }
}

TEST_F(WebsiteProperties, AHomePageEndingInAFileNameIsRefusedOnTheGeneralTab) {
    // Another tab is put in front first, so that the General tab can be in front afterwards only
    // because the refusal brought it there.
    form_.TabMain()->setCurrentIndex(FormWebsiteProperties::kTabAdvanced);
    General().EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/shop/index.htm"));
    WebServer().EditDefaultPageNames()->clear();  // would refuse too, but is not asked
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 0);
    EXPECT_EQ(form_.TabMain()->currentIndex(), FormWebsiteProperties::kTabGeneral);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, kSlashMessage);
    // The refused address stays in the field only; the site keeps the one it had.
    EXPECT_EQ(site_.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
}

TEST_F(WebsiteProperties, AFailureOnTheWebServerTabBringsThatTabToTheFront) {
    // Blanks alone count as no names at all, which is refused as long as the box for trimming
    // default pages is checked.
    WebServer().EditDefaultPageNames()->setText(QStringLiteral("   "));
    Advanced().EditSessionMinutes()->setText(QStringLiteral("0"));  // not asked
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 0);
    EXPECT_EQ(form_.TabMain()->currentIndex(), FormWebsiteProperties::kTabWebServer);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind("You have checked the checkbox", 0), 0u);

    WebServer().CheckTrimDefaultPages()->setChecked(false);  // no names needed then
    Advanced().EditSessionMinutes()->setText(QStringLiteral("20"));
    // The same form is used again: a refusal leaves it open with all its fields, and the next OK
    // runs the checks from the beginning.
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    // The three blanks still in the field are saved as an empty list.
    EXPECT_EQ(site_.DefaultPageNames(), "");
}

// Each row spoils one field and leaves the other two valid, so the single box must come from that
// field. The rows go through the home page first, then the name, then the folder.
TEST_F(WebsiteProperties, GeneralTabChecksInOrder) {
    struct Case {
        const char* home;
        // A std::string and not a pointer, because the name of 101 letters, one more than allowed,
        // is built at run time and has to live as long as the table.
        std::string name;
        // The row below /proc needs a place where no folder can be made; on Linux that holds for
        // /proc even when the tests run as root.
        std::string folder;
        const char* says;
    } const cases[] = {
        {"  ", "N", state_.dir().str("r"), "Please enter the full URL"},
        {"not a url at all/", "N", state_.dir().str("r"), "beginning with \"http://\""},
        {"http:///", "N", state_.dir().str("r"), "names no server"},
        {"http://x.example/a b/", "N", state_.dir().str("r"), "blank"},
        {"http://x.example/", " ", state_.dir().str("r"), "Please enter a short descriptive name"},
        {"http://x.example/", "..", state_.dir().str("r"), "cannot name the web site's reports"},
        {"http://x.example/", std::string(101, 'N'), state_.dir().str("r"), "at most 100"},
        {"http://x.example/", "N", " ", "click Auto-select"},
        {"http://x.example/", "N", "reports", "full path"},
        {"http://x.example/", "N", "/", "the root folder"},
        {"http://x.example/", "N", "/proc/no-such-place/reports", "cannot be created:\n\n/proc"},
    };
    // One form serves all rows, since a refusal does not end it. All three fields are set every
    // time, so nothing is left over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        boxes_.shown.clear();
        General().EditHomePageUrl()->setText(QString::fromLatin1(c.home));
        General().EditName()->setText(QString::fromStdString(c.name));
        General().EditReportsFolder()->setText(QString::fromStdString(c.folder));
        form_.ButOK()->click();
        EXPECT_EQ(form_.Result(), 0);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].prompt.find(c.says), std::string::npos) << boxes_.shown[0].prompt;
        // In the rows that fail on the folder, the home page and the name "N" are valid, yet the
        // title is still the old one: nothing is stored until every check of the tab has passed.
        EXPECT_EQ(site_.Title, "Example Shop") << "nothing stored";
        EXPECT_EQ(site_.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
    }
}

// A name another stored site has (in any letter case) is refused; the site's own name is not.
TEST_F(WebsiteProperties, TheNameMayNotBeAnotherSitesButMayStayItsOwn) {
    // Saves a site in the program's settings and returns the id under which it can be opened
    // again.
    const auto store = [](const char* title) {
        ClsWebsite site(Globals::Settings());
        site.Title = title;
        site.SetHomePageUrl("http://www.example.com/");
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a lambda that returns the id.
        EXPECT_TRUE(site.Realize());
        return site.Id();
    };
    const std::string shop = store("Shop");
    (void)store("Blog");
    ClsWebsite site(Globals::Settings());
    // Opened under its id, this is the stored "Shop" itself and not a third site of that name,
    // which is what lets it keep its name below.
    ASSERT_TRUE(site.OpenViaSubfolder(shop, true));
    // The sites that store() saves get no reports folder, and OK would refuse an empty one before
    // the result says anything about the name.
    site.ReportsFolder = state_.dir().str("reports");
    // Runs one whole edit in a form of its own, as an accepted OK ends the form. The boxes are
    // cleared first, so afterwards they hold those of the latest edit only.
    const auto edit = [&](const char* name) {
        boxes_.shown.clear();
        FormWebsiteProperties form;
        form.Website = &site;
        form.Init();
        form.GeneralTab()->EditName()->setText(QString::fromLatin1(name));
        form.ButOK()->click();
        return form.Result();
    };
    // The blanks are trimmed and the case ignored, so " BLOG " meets "Blog". The message shows the
    // name as the other site spells it, not as it was typed.
    EXPECT_EQ(edit(" BLOG "), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].prompt.find("already have a web site named \"Blog\""),
              std::string::npos)
        << boxes_.shown[0].prompt;
    EXPECT_NE(boxes_.shown[0].prompt.find("\"Web site name\""), std::string::npos);
    EXPECT_EQ(site.Title, "Shop");
    // Only the letter case differs from the site's own name, so this is accepted and the new
    // spelling is stored.
    EXPECT_EQ(edit("SHOP"), 1);
    EXPECT_TRUE(boxes_.shown.empty());
    EXPECT_EQ(site.Title, "SHOP");
}

// Typing a home page that is no web address leaves the internal referrer where it was: its host
// never becomes the referrer's.
TEST_F(WebsiteProperties, AMistypedHomePageMovesNothing) {
    // Setting the text counts as typing: the referrer follows a valid address at once, without OK,
    // so it has to be checked after each entry.
    General().EditHomePageUrl()->setText(QStringLiteral("not a url at all/"));
    EXPECT_EQ(site_.InternalReferrer().HostName(), "example.com");
    // This one does begin like a web address but names no host, so there is nothing the referrer
    // could take over.
    General().EditHomePageUrl()->setText(QStringLiteral("http:///"));
    EXPECT_EQ(site_.InternalReferrer().HostName(), "example.com");
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 0);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_NE(boxes_.shown[0].prompt.find("\"Home page URL\""), std::string::npos);
    EXPECT_EQ(site_.HomePageUrl.FullUrl(), "http://www.example.com/shop/");
}

TEST_F(WebsiteProperties, ANewReportsFolderIsAcceptedAndOnlyItsParentsStay) {
    // None of the three levels exists yet, so accepting the folder means that the missing parents
    // are made too.
    const std::string folder = state_.dir().str("new/two/levels");
    General().EditReportsFolder()->setText(QString::fromStdString(folder));
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_EQ(site_.ReportsFolder, folder);
    EXPECT_TRUE(std::filesystem::is_directory(state_.dir().str("new/two")));
    // OK does not leave the reports folder itself behind. Code that writes reports later cannot
    // count on finding it.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(WebsiteProperties, TypingTheHomePageMovesOnlyTheInternalReferrer) {
    General().EditHomePageUrl()->setText(QStringLiteral("http://www.other.example/dir/page.htm"));
    EXPECT_EQ(site_.InternalReferrer().HostName(), "other.example");
    EXPECT_EQ(site_.InternalReferrer().Uri(), "/dir/");
    // A page name that is typed does not join the default pages; a page picked in the URL picker
    // does.
    EXPECT_EQ(site_.DefaultPageNames(), "index.htm index.html default.htm default.asp");
}

TEST_F(WebsiteProperties, AutoSelectProposesAFolderBelowTheDocuments) {
    // The colon and the question mark are left out of the folder's name, so "a:b?c" gives "abc".
    General().EditName()->setText(QStringLiteral("a:b?c"));
    General().ButAutoSelect()->click();
    EXPECT_TRUE(General().EditReportsFolder()->text().endsWith(
        QStringLiteral("/Logvane 2006 Reports/abc")));
    General().EditName()->setText(QStringLiteral(" "));
    General().ButAutoSelect()->click();
    // The boxes are not cleared in this test, so a count of 1 also shows that the first click
    // raised none.
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              "Please enter a name for the web site before clicking on the \"Auto-select\" "
              "button.");
    // ".." would propose the documents folder itself: the name is refused, the folder kept.
    const QString before = General().EditReportsFolder()->text();
    General().EditName()->setText(QStringLiteral(".."));
    General().ButAutoSelect()->click();
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_NE(boxes_.shown[1].prompt.find("cannot name the web site's reports folder"),
              std::string::npos);
    EXPECT_EQ(General().EditReportsFolder()->text(), before);
}

// Goes through EditWebsiteProperties, which shows its own form on a copy of the site. Cancel
// throws away the copy with everything the tabs did to it, including the file types already
// removed.
TEST_F(WebsiteProperties, CancelLeavesTheSiteUnchanged) {
    const int file_types = site_.FileTypes.Count();
    // With no file types to begin with, removing them all would prove nothing.
    ASSERT_GT(file_types, 0);
    // Prepared before the call, because EditWebsiteProperties returns only when its dialog has
    // been answered.
    const auto edit = WhenShown<FormWebsiteProperties>([](FormWebsiteProperties& form) {
        form.GeneralTab()->EditName()->setText(QStringLiteral("Changed"));
        form.GeneralTab()->EditHomePageUrl()->setText(QStringLiteral("http://elsewhere.example/"));
        form.AdvancedTab()->EditSessionMinutes()->setText(QStringLiteral("99"));
        // The list counts from 1 and closes up after each removal, so removing entry 1 again and
        // again empties it.
        UcFileTypes& tab = *form.FileTypesTab();
        while (tab.FileTypes->Count() > 0) tab.FileTypes->Remove(1);
        ClickLater(form.ButCancel());
    });
    EXPECT_FALSE(EditWebsiteProperties(nullptr, site_));
    // Without this the test could pass although the dialog had never come up.
    EXPECT_TRUE(edit.Answered());
    EXPECT_EQ(site_.Title, "Example Shop");
    EXPECT_EQ(site_.SessionMinutes(), 30);
    EXPECT_EQ(site_.FileTypes.Count(), file_types);
    EXPECT_EQ(site_.InternalReferrer().HostName(), "example.com");
}

TEST_F(WebsiteProperties, OkLetsTheSiteTakeTheCopyOverAndSaveItself) {
    ClsWebsite site(Globals::Settings());
    // The id is fixed here so that the saved site can be opened again under the same name below.
    site.SetId("Website1");
    site.Title = "Before";
    site.SetHomePageUrl("http://www.example.com/");
    site.ReportsFolder = state_.dir().str("reports");
    (void)site.FileTypes.RestoreDefaults(false, "*",
                                         std::string(LV_CONFIG_DATA_DIR) + "/TechDefaults.XML");
    const int file_types = site.FileTypes.Count();
    const auto edit = WhenShown<FormWebsiteProperties>([](FormWebsiteProperties& form) {
        form.GeneralTab()->EditName()->setText(QStringLiteral("After"));
        form.FileTypesTab()->FileTypes->Remove(1);
        ClickLater(form.ButOK());
    });
    EXPECT_TRUE(EditWebsiteProperties(nullptr, site));
    EXPECT_EQ(site.Title, "After");
    EXPECT_EQ(site.FileTypes.Count(), file_types - 1);
    // A second object reads the settings afresh, so its values show that the site was saved and
    // not merely changed in memory.
    ClsWebsite reopened(Globals::Settings());
    ASSERT_TRUE(reopened.OpenViaSubfolder("Website1", true));
    EXPECT_EQ(reopened.Title, "After");
    EXPECT_EQ(reopened.FileTypes.Count(), file_types - 1);
    EXPECT_TRUE(boxes_.shown.empty());
}

// The dialog works on the site the form holds: its own OK changes that site at once, before the OK
// of the form, and its Cancel changes nothing.
TEST_F(WebsiteProperties, TheInternalReferrerDialogChangesTheCopyOnOkOnly) {
    const auto cancel =
        WhenShown<FormInternalReferrerProperties>([](FormInternalReferrerProperties& dialog) {
            dialog.CheckAutoCalc()->setChecked(false);
            dialog.EditHostName()->setText(QStringLiteral("never.example"));
            ClickLater(dialog.ButCancel());
        });
    WebServer().ButInternalReferrer()->click();
    EXPECT_TRUE(site_.InternalReferrer().AutoCalc);
    EXPECT_EQ(site_.InternalReferrer().HostName(), "example.com");

    const auto ok =
        WhenShown<FormInternalReferrerProperties>([](FormInternalReferrerProperties& dialog) {
            dialog.CheckAutoCalc()->setChecked(false);
            // The host name is trimmed and put into lower case, so " Shop.Example " becomes
            // "shop.example".
            dialog.EditHostName()->setText(QStringLiteral(" Shop.Example "));
            ClickLater(dialog.ButOK());
        });
    WebServer().ButInternalReferrer()->click();
    // With AutoCalc off the referrer belongs to the user, and the home page field stops driving
    // it.
    EXPECT_FALSE(site_.InternalReferrer().AutoCalc);
    EXPECT_EQ(site_.InternalReferrer().HostName(), "shop.example");
    // Typing the home page no longer moves it.
    General().EditHomePageUrl()->setText(QStringLiteral("http://other.example/"));
    EXPECT_EQ(site_.InternalReferrer().HostName(), "shop.example");
}

TEST_F(WebsiteProperties, CommonValuesAddTheCookiesOfTheTickedTechnologiesOnce) {
    // The list already has PHP's cookie in lower case. The merge finds it whatever its case, adds
    // nothing and keeps the user's spelling; only the comma goes.
    Advanced().EditSessionTrackers()->setText(QStringLiteral("SID=, phpsessid"));
    const auto merge = WhenShown<FormTechTrackers>([](FormTechTrackers& picker) {
        picker.SetTicked(4, true);  // PHP: PHPSESSID
        ClickLater(picker.ButOK());
    });
    Advanced().ButDefaults()->click();
    EXPECT_EQ(Advanced().EditSessionTrackers()->text(), QStringLiteral("SID= phpsessid"));
    EXPECT_EQ(site_.SessionTrackers, "");  // nothing before OK

    const auto replace = WhenShown<FormTechTrackers>([](FormTechTrackers& picker) {
        picker.SetTicked(4, true);
        // Now the old entries are dropped first, so "SID=" is gone and the cookie appears in the
        // spelling of the technology list.
        picker.CheckDeleteExisting()->setChecked(true);
        ClickLater(picker.ButOK());
    });
    Advanced().ButDefaults()->click();
    EXPECT_EQ(Advanced().EditSessionTrackers()->text(), QStringLiteral("PHPSESSID"));
    EXPECT_EQ(Advanced().EditUserTrackers()->text(), QString());
}

TEST_F(WebsiteProperties, EscapeIsCancelAndWritesNothingBack) {
    General().EditName()->setText(QStringLiteral("Changed"));
    QTest::keyClick(&form_, Qt::Key_Escape);
    // The result is 0 while the form is open, 1 after OK and 2 when it was given up.
    EXPECT_EQ(form_.Result(), 2);
    EXPECT_EQ(form_.GeneralTab()->Website, nullptr);
    EXPECT_EQ(site_.Title, "Example Shop");
}

// Adds a local web server for the tests that pick a page. A failed ASSERT in SetUp keeps the test
// body from running, so a server that did not start gives one clear message.
class WebsitePropertiesPicking : public WebsiteProperties {
protected:
    void SetUp() override {
        WebsiteProperties::SetUp();
        ASSERT_TRUE(server_.Running()) << "python3 -m http.server did not start";
    }
    config_ui_test::SearchSite server_;
};

TEST_F(WebsitePropertiesPicking, APickedPageBecomesItsFolderAndItsNameADefaultPage) {
    // Emptied so that the title of the picked page can become the name.
    General().EditName()->clear();
    // Both the file name and the query have to go: the home page must end in a slash, so only the
    // folder is kept and "about.html" moves to the front of the default pages.
    const auto picking = config_ui_test::PickInBrowser(server_.Url("about.html?x=1"));
    General().ButBrowseHomePageUrl()->click();
    ASSERT_TRUE(picking.Answered());
    const QString folder = QString::fromStdString(server_.Url(""));
    EXPECT_EQ(General().EditHomePageUrl()->text(), folder);
    EXPECT_EQ(General().EditName()->text(), QStringLiteral("About Fixture Search"));
    // The Web Server tab shows the new name before the user visits it.
    EXPECT_EQ(WebServer().EditDefaultPageNames()->text(),
              QStringLiteral("about.html index.htm index.html default.htm default.asp"));
    // The folder the picker left in the field passes the slash check as it stands.
    form_.ButOK()->click();
    EXPECT_EQ(form_.Result(), 1);
    EXPECT_EQ(QString::fromStdString(site_.HomePageUrl.FullUrl()), folder);
    EXPECT_EQ(site_.InternalReferrer().HostName(), "127.0.0.1");
}

}  // namespace
