// The New Web Site wizard, off screen: the checks of each step, the way through the steps, the
// technologies and what they bring, the summary and the answers.
#include "analyser/ui/site/form_wizard_new.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/logs/tarvex.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/ui/site/site_ui_support.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/unreadable_file.h"
#include "tests/analyser/config/ui/config_ui_test_support.h"
#include "tests/support/machine_needs.h"

namespace {

// The test run may name its data folder in LV_TEST_DATA_DIR; otherwise the path counts from the
// current folder. The variable may be unset, and a std::string must not be built from a null
// pointer. The technologies in this small file decide the numbers, pages and trackers expected
// below.
std::string TechDefaults() {
    const char* dir = std::getenv("LV_TEST_DATA_DIR");
    return std::string(dir != nullptr ? dir : "tests/data") + "/site/wizard/TechDefaults.XML";
}

// Starts each test on step 1 of an empty wizard. The wizard is driven through its buttons and
// fields as a user would, so a test must pass the checks of every step before the one it is about.
class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        // The path must be set before Init, which fills the list of technologies from it; the
        // first test finds the list complete without any further call.
        wizard_.TechDefaultsPath = TechDefaults();
        wizard_.Init();
    }
    // Fills steps 2 to 5 with valid answers and goes on to step 6.
    void ToStepSix() {
        // Leaves the Welcome step, which asks nothing. Each Next after it has to follow its
        // answer, or the wizard would stay on that step.
        Next();
        wizard_.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
        Next();
        wizard_.EditWebSiteName()->setText(QStringLiteral("Example"));
        Next();
        wizard_.EditReportsFolder()->setText(QString::fromStdString(Folder("reports")));
        Next();
        // The number is that of the technology in the defaults file, not its row in the list: the
        // wizard later gives it back as "2" in its answers.
        ASSERT_TRUE(wizard_.SetTechnologyTicked(2, true));
        Next();
        // A failing ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(wizard_.CurrentStep(), 6);
    }
    // A disabled button ignores click(), so a step whose Next is not enabled cannot be left this
    // way either.
    void Next() { wizard_.ButNext()->click(); }
    struct Entry {
        QString text;
        const char* says;  // a piece of the message; nullptr when accepted
    };
    // Types each entry into the field of the current step and clicks Next: an accepted entry
    // moves on (and Back returns), a refused one stays with one message naming the field.
    void ExpectStepChecks(QLineEdit* edit, const char* field, const std::vector<Entry>& entries) {
        // Remembered at the start, so the same helper serves whichever step the test has reached.
        const int step = wizard_.CurrentStep();
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.text.toStdString());
            // Should an earlier entry have moved the wizard elsewhere, the remaining ones would be
            // typed into a field that is not in front, so the loop stops here.
            ASSERT_EQ(wizard_.CurrentStep(), step);
            boxes_.shown.clear();
            edit->setText(entry.text);
            Next();
            // From step 2, for example, an accepted entry must lead to step 3 and a refused one
            // must leave the wizard on 2.
            EXPECT_EQ(wizard_.CurrentStep(), entry.says == nullptr ? step + 1 : step);
            if (entry.says == nullptr) {
                EXPECT_TRUE(boxes_.shown.empty());
                Back();
                continue;
            }
            ASSERT_EQ(boxes_.shown.size(), 1u);
            const std::string prompt = boxes_.LastPrompt();
            EXPECT_NE(prompt.find(entry.says), std::string::npos) << prompt;
            // The message must give the field's caption in double quotes, so that the user can
            // tell which field is meant.
            EXPECT_NE(prompt.find("\"" + std::string(field) + "\""), std::string::npos) << prompt;
        }
    }
    void Back() { wizard_.ButBack()->click(); }
    // Only builds a path below the test's own folder and creates nothing; MakeFolder is for tests
    // that need the folder to exist.
    [[nodiscard]] std::string Folder(const std::string& name) const {
        return state_.dir().str(name);
    }
    std::string MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(Folder(name));
        return Folder(name);
    }
    // Makes the wizard find a transfer client: a file is written and its path entered in the
    // registry value that names the client's program. The script does nothing, which is enough for
    // tests that never start it.
    void InstallTarvex() const {
        const std::string exe = Folder("bin/tarvex");
        ASSERT_TRUE(platform::write_file_atomic(exe, "#!/bin/sh\n"));
        RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                           exe);
    }

    // Declared before the wizard and so destroyed after it; the wizard still has its program state
    // while it is taken down.
    config_ui_test::ProgramState state_;
    config_ui_test::Boxes boxes_;
    FormWizardNew wizard_;
};

TEST_F(Wizard, StartsEmptyOnTheWelcomeStep) {
    EXPECT_EQ(wizard_.windowTitle(), QStringLiteral("New Web Site Wizard"));
    EXPECT_EQ(wizard_.CurrentStep(), 1);
    EXPECT_EQ(wizard_.LabHeader()->text(), QStringLiteral("Step 1: Welcome"));
    EXPECT_FALSE(wizard_.ButBack()->isEnabled());
    // 0 stands for no choice yet; neither option is preselected, so the user has to decide on step
    // 6.
    EXPECT_EQ(wizard_.Answer_Where(), 0);
    EXPECT_FALSE(wizard_.OptWhere(1)->isChecked());
    EXPECT_FALSE(wizard_.OptWhere(2)->isChecked());
    // The FTP step shows the remote-log fields the Log Folder Wizard shows, picking through the
    // client.
    EXPECT_NE(wizard_.findChild<UcRemoteLogFields*>(), nullptr);
    // Both accessors must hand out the very same button, which shows that the wizard uses the
    // shared fields and has none of its own beside them.
    EXPECT_EQ(wizard_.ButBrowseUrl(), wizard_.RemoteFields()->ButBrowseUrl());
    EXPECT_TRUE(wizard_.ButBrowseUrl()->isEnabled());
    ASSERT_EQ(wizard_.ListTechnologies()->count(), 2);  // "Cookies only" has no file types
    EXPECT_EQ(wizard_.ListTechnologies()->item(0)->text(), QStringLiteral("Scripts"));
}

TEST_F(Wizard, ALongSiteNameKeepsTheWizardOnItsScreen) {
    // This test needs the window on a screen: without being shown it would have no real frame to
    // measure. The other tests leave the wizard hidden.
    wizard_.show();
    const QRect work = wizard_.screen()->availableGeometry();
    Next();
    wizard_.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 3);
    const QSize before = wizard_.size();
    // The first name is a single word that cannot be wrapped. The second has a blank after 250
    // letters, but each half alone is still very wide, so wrapping at blanks does not help either.
    for (const QString& name :
         {QString(500, QLatin1Char('W')),
          QString(250, QLatin1Char('W')) + QLatin1Char(' ') + QString(249, QLatin1Char('W'))}) {
        wizard_.EditWebSiteName()->setText(name);
        // A changed layout takes effect only when pending events are handled; measuring at once
        // would show the old sizes.
        QApplication::processEvents();
        // What the window asks for, not only what it got: some platforms clip a window to its
        // screen, others let it grow past.
        EXPECT_LE(wizard_.minimumSizeHint().width(), work.width());
        EXPECT_LE(wizard_.minimumSize().width(), work.width());
        EXPECT_TRUE(work.contains(wizard_.frameGeometry())) << wizard_.frameGeometry().width();
        EXPECT_EQ(wizard_.size(), before);
        // The label still holds the whole name, so the window is not kept small by cutting the
        // text.
        EXPECT_EQ(wizard_.LabNameDisplaySample()->text(), name);
        // The button's corner is turned into screen coordinates, as the work area is given in
        // those. If this corner is on the screen, Next can still be clicked.
        EXPECT_TRUE(
            work.contains(wizard_.ButNext()->mapToGlobal(wizard_.ButNext()->rect().bottomRight())));
    }
    wizard_.EditWebSiteName()->setText(QStringLiteral("Short"));
    QApplication::processEvents();
    // Going back to a short name must not leave the window at another size.
    EXPECT_EQ(wizard_.size(), before);
}

TEST_F(Wizard, TheHomePageMustBeAWebAddress) {
    Next();
    // The scheme may be in capitals and the closing slash may be missing. Any other scheme, or
    // none, is refused, and so is an address with the right beginning but no server or with a
    // blank in it.
    ExpectStepChecks(wizard_.EditHomePageUrl(), "Home page URL",
                     {
                         {QStringLiteral("HTTP://www.Example.com/"), nullptr},
                         {QStringLiteral("https://example.com"), nullptr},
                         {QStringLiteral("ftp://example.com/"), "beginning with \"http://\""},
                         {QStringLiteral("www.example.com"), "beginning with \"http://\""},
                         {QStringLiteral(""), "Please enter the full URL"},
                         {QStringLiteral(" http ://x"), "beginning with \"http://\""},
                         {QStringLiteral("http://"), "names no server"},
                         {QStringLiteral("http://not a url at all/"), "blank or a control"},
                     });
}

// The name names the reports folder Auto-select proposes: it is one folder name, not too long,
// and no other site of the user has it in any letter case.
TEST_F(Wizard, TheNameIsOneFolderNameUniqueAmongTheSites) {
    ClsWebsite shop(Globals::Settings());
    shop.Title = "Shop";
    // Realize stores the site, which is what makes its name count as taken; a site that exists
    // only in memory would not do.
    ASSERT_TRUE(shop.Realize());
    Next();
    wizard_.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
    Next();
    const char* const kFolderName = "cannot name the web site's reports folder";
    // Names with characters that a folder name leaves out are fine as long as something remains:
    // "My: \"Site\"" passes, while "?" would leave nothing. 100 letters are the most that pass. "
    // SHOP " is compared without its blanks and its case, so it meets the stored "Shop".
    ExpectStepChecks(wizard_.EditWebSiteName(), "Web site name",
                     {
                         {QStringLiteral("Example"), nullptr},
                         {QStringLiteral("My: \"Site\""), nullptr},
                         {QString(100, QLatin1Char('W')), nullptr},
                         {QStringLiteral(".."), kFolderName},
                         {QStringLiteral("."), kFolderName},
                         {QStringLiteral("?"), kFolderName},
                         {QStringLiteral("../Documents"), "slash"},
                         {QStringLiteral("a\tb"), "control character"},
                         {QString(300, QLatin1Char('W')), "holds 300 characters"},
                         {QStringLiteral(" SHOP "), "already have a web site named \"Shop\""},
                         {QStringLiteral(""), "Please enter a short descriptive name"},
                     });
}

// The documents folder, the home folder and the root hold more than one site's reports; a
// folder of the site's own (Auto-select's proposal) is taken.
TEST_F(Wizard, TheReportsFolderIsAFolderOfItsOwn) {
    const std::string home = Folder("home");
    std::filesystem::create_directories(home + "/Documents");
    // The documents folder is looked up below HOME, so this must come before DocumentsFolder() is
    // asked. It also keeps the test out of the real home folder.
    common_test::ScopedEnv home_env("HOME", home);
    const std::string documents = SiteUi::DocumentsFolder();
    ASSERT_FALSE(documents.empty());
    Next();
    wizard_.EditHomePageUrl()->setText(QStringLiteral("http://www.example.com/"));
    Next();
    wizard_.EditWebSiteName()->setText(QStringLiteral("Shop"));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 4);
    const auto q = [](const std::string& text) { return QString::fromStdString(text); };
    // Folders are compared by the place they lead to, not by their spelling: a path that goes down
    // and back up with ".." is still the documents folder, and a closing slash does not hide the
    // home folder.
    ExpectStepChecks(wizard_.EditReportsFolder(), "Reports folder",
                     {
                         {q(documents), "your documents folder"},
                         {q(documents + "/Logvane 2006 Reports/.."), "your documents folder"},
                         {q(home + "/"), "your home folder"},
                         {QStringLiteral("/"), "the root folder"},
                         {QStringLiteral("reports"), "full path"},
                         {QStringLiteral(""), "click Auto-select"},
                     });
    // The last entry above was refused, and its box would spoil the final check that the proposal
    // raises none.
    boxes_.shown.clear();
    wizard_.ButReportsFolderAutoSelect()->click();
    EXPECT_EQ(wizard_.Answer_ReportsFolder(), documents + "/Logvane 2006 Reports/Shop");
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 5);
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(Wizard, TechnologiesBringTheirExtensionsPagesAndTrackersOnce) {
    // Only the first click moves on; on step 2 the empty address is refused three times, so the
    // wizard is still there.
    for (int i = 0; i < 4; ++i) Next();
    wizard_.EditHomePageUrl()->setText(QStringLiteral("http://x/"));
    ASSERT_EQ(wizard_.CurrentStep(), 2);
    // The fields of later steps can be filled while step 2 is in front, so the three clicks that
    // follow go straight through to step 5.
    wizard_.EditWebSiteName()->setText(QStringLiteral("Name"));
    wizard_.EditReportsFolder()->setText(QStringLiteral("/tmp/r"));
    Next();
    Next();
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 5);
    Next();  // nothing ticked
    EXPECT_EQ(wizard_.CurrentStep(), 5);
    EXPECT_EQ(boxes_.LastPrompt().rfind("Please select at least one technology", 0), 0u);

    // Both technologies bring "htm", with different descriptions. It is listed once, with the two
    // joined as "B, A".
    wizard_.ButCheckAll()->click();
    QStringList rows;
    for (int i = 0; i < wizard_.ListFileExtensions()->topLevelItemCount(); ++i)
        rows << wizard_.ListFileExtensions()->topLevelItem(i)->text(0) + QLatin1Char('|') +
                    wizard_.ListFileExtensions()->topLevelItem(i)->text(1);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("php|PHP page"), QStringLiteral("htm|B, A"),
                                 QStringLiteral("gif|GIF file")}));
    // These are the numbers from the defaults file, in the order of the list, and not row numbers,
    // which would be 0 and 1.
    EXPECT_EQ(wizard_.Answer_TechnologiesIndices(), "4 2");
    // Technology 4 comes first and brings INDEX.HTM. The index.htm that technology 2 brings is the
    // same page in another case, so it is left out and the first spelling stays.
    EXPECT_EQ(wizard_.Answer_DefaultPageNames(), "index.php INDEX.HTM default.htm");
    EXPECT_EQ(wizard_.Answer_Trackers(1), "uid");
    EXPECT_EQ(wizard_.Answer_Trackers(2), "PHPSESSID");

    // What the technologies bring is worked out from the ticks, so taking the ticks away empties
    // the extensions, pages and trackers again.
    wizard_.ButCheckNone()->click();
    EXPECT_EQ(wizard_.ListFileExtensions()->topLevelItemCount(), 0);
    EXPECT_EQ(wizard_.Answer_DefaultPageNames(), "");
    EXPECT_EQ(wizard_.Answer_Trackers(2), "");
    EXPECT_EQ(wizard_.Answer_TechnologiesIndices(), "");
}

TEST_F(Wizard, ALocalFolderHoldingOnlySubFoldersAsksAndYesGoesToTheLastStep) {
    ToStepSix();
    EXPECT_FALSE(wizard_.ButNext()->isEnabled());  // no option chosen yet
    EXPECT_FALSE(wizard_.EditLocalFullPath()->isEnabled());
    wizard_.OptWhere(1)->click();
    EXPECT_TRUE(wizard_.ButNext()->isEnabled());
    EXPECT_TRUE(wizard_.EditLocalFullPath()->isEnabled());
    // isVisibleTo asks whether the button would show if the wizard did. The wizard is never shown
    // here, so isVisible would be false for every button.
    EXPECT_FALSE(wizard_.ButAutoSelect()->isVisibleTo(&wizard_));
    const std::string logs = MakeFolder("logs/sub");
    std::filesystem::path hidden = std::filesystem::path(Folder("logs")) / ".hidden";
    // A hidden file does not count as a log: the folder is still said to contain no files.
    ASSERT_TRUE(platform::write_file_atomic(hidden.string(), "x"));
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(Folder("logs")));

    // The question box is answered by the test, No first and then Yes, so one folder shows both
    // ways on.
    boxes_.yes_no = MsgAnswer::No;
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 6);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind(
                  "The local log files folder that you specified does not contain any files.", 0),
              0u);
    // The second button is the default, so pressing Enter without reading means No and keeps the
    // user on the step.
    EXPECT_EQ(boxes_.shown[0].buttons, (MsgButtonSet{MsgButtons::YesNo, MsgDefault::Second}));

    boxes_.yes_no = MsgAnswer::Yes;
    Next();
    // Steps are numbered inside with the FTP step as 7, so the last one is always 8. The header
    // counts only the steps on the user's way, and calls it step 7 when the FTP step is left out.
    EXPECT_EQ(wizard_.CurrentStep(), 8);
    EXPECT_EQ(wizard_.LabHeader()->text(),
              QStringLiteral("Step 7: Ready to Create Web Site Definition"));
    EXPECT_EQ(wizard_.ButNext()->text(), QStringLiteral("&Finish"));
    // Back skips the FTP step in the same way as Next did.
    Back();
    EXPECT_EQ(wizard_.CurrentStep(), 6);
}

TEST_F(Wizard, AMissingLocalFolderAsksAndAFolderWithAFileDoesNot) {
    ToStepSix();
    wizard_.OptWhere(1)->click();
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(Folder("nowhere")));
    boxes_.yes_no = MsgAnswer::No;
    Next();
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind(
                  "The local log files folder that you specified does not exist.", 0),
              0u);
    MakeFolder("full");
    ASSERT_TRUE(platform::write_file_atomic(Folder("full/access.log"), "x"));
    // The closing slash is accepted, and the file inside is found all the same.
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(Folder("full") + "/"));
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 8);
    // The boxes were not cleared, so the count of 1 is the question about the missing folder; the
    // folder with a file raised none.
    EXPECT_EQ(boxes_.shown.size(), 1u);
}

TEST_F(Wizard, AnUnreadableLocalFolderSaysWhyNotThatItIsEmpty) {
    namespace fs = std::filesystem;
    ToStepSix();
    wizard_.OptWhere(1)->click();
    // A folder holding a log that every user may reach but nobody may list.
    const fs::path base = fs::temp_directory_path() / ("lv-wizard-" + std::to_string(::getpid()));
    fs::create_directories(base / "logs");
    ASSERT_TRUE(platform::write_file_atomic((base / "logs" / "access.log").string(), "x"));
    // The outer folder stays open to everyone, so that the ordinary user can reach the inner one
    // and only the inner one turns him away.
    fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(base / "logs", fs::perms::none);
    wizard_.EditLocalFullPath()->setText(QString::fromStdString((base / "logs").string()));
    std::string skip;
    std::error_code listing;
    {
        // Root may list a folder whatever its mode, so the wizard has to run with an ordinary
        // user's rights here. They end with this block, before the folder is cleaned up.
        common_test::ActAsOrdinaryUser user;
        skip = user.Failure();
        // The test lists the folder itself first, to have the system's own words for the failure
        // that the wizard's message must repeat.
        if (skip.empty()) (void)fs::directory_iterator(base / "logs", listing);
        // Where the listing succeeds in spite of the mode, there is nothing to test on this
        // machine, and the reason is kept for LV_NEEDS.
        if (skip.empty() && !listing) skip = "this user lists a folder of mode 000";
        boxes_.yes_no = MsgAnswer::No;
        if (skip.empty()) Next();
    }
    // The rights must come back first, since remove_all has to list the folder to empty it. Both
    // lines stand before LV_NEEDS and the checks, so that the folder goes away whatever they
    // decide.
    fs::permissions(base / "logs", fs::perms::owner_all);
    fs::remove_all(base);
    LV_NEEDS(skip.empty(), skip);

    EXPECT_EQ(wizard_.CurrentStep(), 6);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind("The local log files folder that you specified cannot "
                                           "be read (" +
                                               listing.message() + ").",
                                           0),
              0u)
        << boxes_.shown[0].prompt;
    EXPECT_EQ(boxes_.shown[0].buttons, (MsgButtonSet{MsgButtons::YesNo, MsgDefault::Second}));
}

TEST_F(Wizard, DownloadThenBackAndLocalSkipsTheFtpStep) {
    // The download choice gets past step 6 only when the client is installed, so this has to be
    // done before that Next.
    InstallTarvex();
    ToStepSix();
    wizard_.OptWhere(2)->click();
    EXPECT_EQ(wizard_.LabLocalDesc()->text(),
              QStringLiteral("Into which folder should Logvane (via Tarvex) download the log "
                             "files?"));
    EXPECT_TRUE(wizard_.ButAutoSelect()->isVisibleTo(&wizard_));
    // On this step the button proposes a folder for the downloaded logs, named after the site and
    // its first log set; for local logs the button is hidden.
    wizard_.ButAutoSelect()->click();
    EXPECT_TRUE(wizard_.EditLocalFullPath()->text().endsWith(QStringLiteral("/Website1/LogSet1")));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 7);
    EXPECT_EQ(wizard_.LabHeader()->text(), QStringLiteral("Step 7: Tarvex Settings"));
    wizard_.EditHostName()->setText(QStringLiteral("  FTP.Example.COM "));
    Back();
    // Changing the choice on step 6 changes the way onward: the next step is 8, although step 7
    // has already been visited.
    wizard_.OptWhere(1)->click();
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(MakeFolder("empty")));
    Next();  // the empty-folder question, answered Yes
    EXPECT_EQ(wizard_.CurrentStep(), 8);
    Back();
    EXPECT_EQ(wizard_.CurrentStep(), 6);
    // The FTP step kept its text.
    EXPECT_EQ(wizard_.Answer_FtpHostName(), "ftp.example.com");
    EXPECT_EQ(wizard_.EditHostName()->text(), QStringLiteral("  FTP.Example.COM "));
}

TEST_F(Wizard, WithoutTheTransferClientTheDownloadStepStays) {
    ToStepSix();
    wizard_.OptWhere(2)->click();
    // A valid folder, so that the missing client is the only thing left to object to.
    wizard_.EditLocalFullPath()->setText(QStringLiteral("/tmp/x"));
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 6);
    EXPECT_NE(boxes_.LastPrompt().find("but Tarvex is not installed"), std::string::npos);
    // The client is looked for at each Next and not once at the start, so a user may install it
    // while the wizard is open.
    InstallTarvex();
    wizard_.EditLocalFullPath()->clear();
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 6);
    EXPECT_EQ(boxes_.LastPrompt().rfind("Please select the local folder on your hard drive (or "
                                        "an attached network drive) into which Tarvex",
                                        0),
              0u);
}

TEST_F(Wizard, TheFtpStepChecksServerDirectoryAndLogin) {
    InstallTarvex();
    ToStepSix();
    wizard_.OptWhere(2)->click();
    wizard_.EditLocalFullPath()->setText(QStringLiteral("/tmp/download"));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 7);
    // The rows show that the directory must begin and end with a slash ("/" alone does both), that
    // a user name is needed unless the login is anonymous, and that double quotes and control
    // characters are refused. The directory is checked for quotes in an anonymous login too.
    struct Case {
        const char* server;
        const char* dir;
        const char* user;
        bool anonymous;
        const char* says;  // nullptr: passes
    } const cases[] = {
        {"ftp.example.com", "/", "", true, nullptr},
        {"ftp.example.com", "/logs/", "me", false, nullptr},
        {"ftp.example.com", "logs/", "me", false, "path to the directory on ftp.example.com"},
        {"ftp.example.com", "/logs", "me", false, "path to the directory on ftp.example.com"},
        {"ftp.example.com", "", "me", false, "path to the directory"},
        {"ftp.example.com", "/logs/", "", false, "the user name with which to log in to"},
        {"  ", "/logs/", "me", false, "Please specify the name of FTP server"},
        {"ftp.\"example.com", "/logs/", "me", false, "\"FTP server\" field holds a double quote"},
        {"ftp.example.com", "/logs/", "me\tyou", false, "\"User name\" field holds"},
        {"ftp.example.com", "/lo\"gs/", "", true, "\"Logs directory\" field holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server + std::string("|") + c.dir + "|" + c.user);
        boxes_.shown.clear();
        wizard_.EditHostName()->setText(QString::fromLatin1(c.server));
        wizard_.EditLogsDir()->setText(QString::fromLatin1(c.dir));
        wizard_.EditUserName()->setText(QString::fromLatin1(c.user));
        // Set anew in each row, as the choice would otherwise carry over from the row before. It
        // also switches the user name field off and on.
        wizard_.SetAnswer_FtpAnonymous(c.anonymous);
        EXPECT_EQ(wizard_.EditUserName()->isEnabled(), !c.anonymous);
        Next();
        if (c.says == nullptr) {
            EXPECT_EQ(wizard_.CurrentStep(), 8);
            EXPECT_TRUE(boxes_.shown.empty());
            // An accepted row has moved on to step 8; the next one must start on the FTP step
            // again.
            Back();
            continue;
        }
        EXPECT_EQ(wizard_.CurrentStep(), 7);
        ASSERT_EQ(boxes_.shown.size(), 1u);
        EXPECT_NE(boxes_.shown[0].prompt.find(c.says), std::string::npos) << boxes_.shown[0].prompt;
    }
}

// The folder picked in the client ("Pick with Browser...") passes the step's check as it comes:
// the client names a folder without its closing slash, which the field then shows.
TEST_F(Wizard, APickedLogsDirectoryPassesTheFtpStep) {
    const std::string client = Folder("bin/tarvex");
    ASSERT_TRUE(platform::write_file_atomic(
        client,
        "#!/bin/sh\n"
        "for a do case \"$a\" in /Result=*) r=${a#/Result=};; esac; done\n"
        "printf '1.0\\r\\n1\\r\\nReady\\r\\nftp://127.0.0.1:2121\\r\\n/var/log/www\\r\\n' "
        "> \"$r\"\n"));
    // Unlike the script of InstallTarvex this one is really started, so it must be executable.
    std::filesystem::permissions(client, std::filesystem::perms::owner_all);
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       client);
    ToStepSix();
    wizard_.OptWhere(2)->click();
    wizard_.EditLocalFullPath()->setText(QStringLiteral("/tmp/download"));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 7);
    // Typed first so that the pick has something to replace.
    wizard_.EditHostName()->setText(QStringLiteral("ftp.example.com"));
    wizard_.EditUserName()->setText(QStringLiteral("me"));
    wizard_.ButBrowseUrl()->click();
    EXPECT_EQ(wizard_.EditHostName()->text(), QStringLiteral("127.0.0.1:2121"));
    EXPECT_EQ(wizard_.EditLogsDir()->text(), QStringLiteral("/var/log/www/"));
    Next();
    EXPECT_EQ(wizard_.CurrentStep(), 8);
    // Reports each unexpected box with its text, which says more than a wrong count would.
    for (const auto& box : boxes_.shown) ADD_FAILURE() << box.prompt;
}

TEST_F(Wizard, TheSummaryLinesAreExact) {
    InstallTarvex();
    ToStepSix();
    // Goes back to step 5 to tick both technologies, so that the summary has extensions from each;
    // Next then returns to step 6.
    wizard_.ButBack()->click();
    wizard_.ButCheckAll()->click();
    Next();
    wizard_.OptWhere(2)->click();
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(MakeFolder("download")));
    Next();
    wizard_.EditHostName()->setText(QStringLiteral("FTP.Example.com"));
    wizard_.EditLogsDir()->setText(QStringLiteral("/logs/"));
    wizard_.EditUserName()->setText(QStringLiteral("me"));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 8);
    EXPECT_EQ(wizard_.LabHeader()->text(),
              QStringLiteral("Step 8: Ready to Create Web Site Definition"));
    const std::string reports = Folder("reports");
    // The note about creating a folder depends on the disk at this moment: the reports folder does
    // not exist and gets it, while the download folder was made above and does not.
    EXPECT_EQ(wizard_.EditSummary()->toPlainText().toStdString(),
              "Web site name: Example\n\n"
              "Web site home page URL: http://www.example.com/\n\n"
              "Reports will be saved in: " +
                  reports +
                  "  (NOTE: folder will be created)\n\n"
                  "File extensions to analyze: php, htm, gif\n\n"
                  "Tarvex will download the log files from:\n"
                  "\tFTP server: ftp.example.com\n"
                  "\tLog directory: /logs/\n"
                  "\tLog in as: me\n"
                  "Download log files to: " +
                  Folder("download") + "\n");

    // The login is changed while step 8 is in front; the two clicks that follow lead from 8 over 7
    // back to 6.
    wizard_.SetAnswer_FtpAnonymous(true);
    wizard_.ButBack()->click();
    wizard_.ButBack()->click();
    wizard_.OptWhere(1)->click();
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(Folder("missing")));
    Next();  // the missing-folder question, answered Yes
    // The summary is written anew on each arrival: with local logs no line about the server or the
    // login is left, and the missing folder now carries the note.
    EXPECT_EQ(wizard_.EditSummary()->toPlainText().toStdString(),
              "Web site name: Example\n\n"
              "Web site home page URL: http://www.example.com/\n\n"
              "Reports will be saved in: " +
                  reports +
                  "  (NOTE: folder will be created)\n\n"
                  "File extensions to analyze: php, htm, gif\n\n"
                  "Log files are read from: " +
                  Folder("missing") + "  (NOTE: folder will be created)\n");
}

TEST_F(Wizard, FinishHandsOverTheAnswers) {
    ToStepSix();
    wizard_.OptWhere(1)->click();
    MakeFolder("logs");
    ASSERT_TRUE(platform::write_file_atomic(Folder("logs/access.log"), "x"));
    // The blanks around the path must not keep the folder from being found, and the answer below
    // comes without them.
    wizard_.EditLocalFullPath()->setText(QString::fromStdString(" " + Folder("logs") + " "));
    Next();
    // The first click leads from step 6 to the last step; the second is the same button, now
    // called Finish, and ends the wizard with result 1.
    Next();
    EXPECT_EQ(wizard_.Result(), 1);
    const WizardAnswers answers = wizard_.Answers();
    EXPECT_EQ(answers.HomePageUrl, "http://www.example.com/");
    EXPECT_EQ(answers.WebSiteName, "Example");
    EXPECT_EQ(answers.TechnologiesIndices, "2");
    // Both pages come from technology 2, the only one that ToStepSix ticks.
    EXPECT_EQ(answers.DefaultPageNames, "index.htm default.htm");
    EXPECT_EQ(answers.Where, WizardAnswers::kWhereLocal);
    EXPECT_EQ(answers.LocalFullPath, Folder("logs"));
}

TEST_F(Wizard, AutoSelectProposesTheReportsFolderFromTheName) {
    Next();
    Next();
    Next();
    // Steps 2 and 3 refused: still on 2.
    ASSERT_EQ(wizard_.CurrentStep(), 2);
    wizard_.EditHomePageUrl()->setText(QStringLiteral("http://x/"));
    Next();
    wizard_.EditWebSiteName()->setText(QStringLiteral(" My: \"Site\" "));
    // The sample shows the name exactly as typed, blanks included. The folder below leaves out the
    // outer blanks, the colon and the quotes, which gives "My Site".
    EXPECT_EQ(wizard_.LabNameDisplaySample()->text(), QStringLiteral(" My: \"Site\" "));
    Next();
    ASSERT_EQ(wizard_.CurrentStep(), 4);
    wizard_.ButReportsFolderAutoSelect()->click();
    EXPECT_TRUE(wizard_.EditReportsFolder()->text().endsWith(
        QStringLiteral("/Logvane 2006 Reports/My Site")));
}

// The wizard with a local web server to pick pages from. The server is a member, so it has been
// set up by the time SetUp asks whether it runs.
class WizardPicking : public Wizard {
protected:
    void SetUp() override {
        Wizard::SetUp();
        ASSERT_TRUE(server_.Running()) << "python3 -m http.server did not start";
    }
    config_ui_test::SearchSite server_;
};

TEST_F(WizardPicking, APickedPageFillsTheUrlAndOnlyAnEmptyName) {
    Next();
    const auto picking = config_ui_test::PickInBrowser(server_.Url("about.html"));
    wizard_.ButPickWithIe()->click();
    ASSERT_TRUE(picking.Answered());
    // The wizard keeps the address of the page itself, file name included; it is not cut down to
    // the folder as in the properties dialog.
    EXPECT_EQ(wizard_.Answer_HomePageUrl(), server_.Url("about.html"));
    EXPECT_EQ(wizard_.Answer_WebSiteName(), "About Fixture Search");

    // A name that is already there belongs to the user: the second pick changes the address but
    // not the name.
    wizard_.SetAnswer_WebSiteName("Mine");
    const auto again = config_ui_test::PickInBrowser(server_.Url("index.html"));
    wizard_.ButPickWithIe()->click();
    EXPECT_EQ(wizard_.Answer_HomePageUrl(), server_.Url("index.html"));
    EXPECT_EQ(wizard_.Answer_WebSiteName(), "Mine");

    // This pick ends in Cancel, so the address from the pick before it stays.
    const auto cancelled = config_ui_test::PickInBrowser(server_.Url("about.html"), true);
    wizard_.ButPickWithIe()->click();
    EXPECT_EQ(wizard_.Answer_HomePageUrl(), server_.Url("index.html"));
}

// Cancel works from the first step on, with nothing filled in and no check run; the result differs
// from the 1 of Finish.
TEST_F(Wizard, CancelEndsWithResultTwo) {
    wizard_.ButCancel()->click();
    EXPECT_EQ(wizard_.Result(), 2);
}

}  // namespace
