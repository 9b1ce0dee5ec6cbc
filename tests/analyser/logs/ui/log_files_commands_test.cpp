// The Log Files view's commands: Select Log Folder creating the first log set (a missing folder
// made only after asking), Download Files with the client switched off, and the hints at the end
// of Re-scan Folder.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/uc_log_files.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"

namespace {

namespace fs = std::filesystem;
using logs_ui_test::ClickLater;
using logs_ui_test::WhenShown;

// Calls the Log Files view's click handlers directly and checks what they leave behind: log sets,
// folders on disk, the client setting and the message boxes shown. SetUp opens a new site and
// hands its log sets to the view, so a set added through site_ is the one the view works on. A
// dialog is answered by a WhenShown handler registered before the command that opens it, and a
// Boxes object supplies the message box answers and records the boxes in order. The download tests
// put a fake client in place of the real one, and the last of them steers it through environment
// variables.
class LogFilesCommands : public ::testing::Test {
protected:
    void SetUp() override {
        site_ = logs_ui_test::OpenNewSite();
        // A fatal failure in SetUp keeps the test body from running, so the tests use site_
        // without a null check.
        ASSERT_NE(site_, nullptr);
        view_.SetLogSets(&site_->LogSets());
        view_.UpdateUi();
    }
    // The view holds a bare pointer to the site's log sets, so it is detached here and keeps no
    // reference to the site after the test.
    void TearDown() override { view_.SetLogSets(nullptr); }
    // The keys in the order the boxes appeared, so one comparison checks which boxes came, how
    // many and in what sequence.
    static std::vector<std::string> Keys(const ui_test::Boxes& boxes) {
        std::vector<std::string> keys;
        for (const auto& box : boxes.shown) keys.push_back(box.key);
        return keys;
    }

    logs_ui_test::ProgramState state_;
    // Borrowed: OpenNewSite moves the site into Globals, which owns it.
    ClsWebsite* site_ = nullptr;
    UcLogFiles view_;
};

TEST_F(LogFilesCommands, SelectLogFolderCreatesTheFirstLogSet) {
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const std::string folder = state_.dir().str("empty-logs");
    fs::create_directories(folder);
    // The handler runs while ButSelectFolder_Click is still in progress, so capturing folder by
    // reference is enough.
    auto finish = WhenShown<FormLogSet>([&](FormLogSet& wizard) {
        wizard.ButNext()->click();  // "No": straight to the local folder
        wizard.EditLocalFullPath()->setText(QString::fromStdString(folder));
        ClickLater(wizard.ButNext());
    });
    view_.ButSelectFolder_Click();
    ASSERT_EQ(site_->LogSets().Count(), 1);
    // Item counts from 1, as the ids do: the first set is Item(1) with Id 1.
    EXPECT_EQ(site_->LogSets().Item(1)->Id, 1);
    EXPECT_EQ(site_->LogSets().Item(1)->Path(), folder);
    // The folder exists, so there is no question about making it; the hint that it is empty is the
    // only box.
    ASSERT_EQ(Keys(boxes), (std::vector<std::string>{"BnLv2006-LogFolderSelectedEmpty"}));
    EXPECT_NE(boxes.shown[0].prompt.find("Copy the log files"), std::string::npos);
}

// A mistyped folder is never made behind the user's back: a relative path is refused, a missing
// folder is made only after Yes (No, the default, keeps the wizard on the folder).
TEST_F(LogFilesCommands, SelectLogFolderAsksBeforeMakingAMissingFolder) {
    logs_ui_test::Boxes boxes;
    // The first answer is No; the handler below switches it to Yes halfway, while the wizard is
    // still open.
    boxes.yes_no = MsgAnswer::No;
    const std::string typo = state_.dir().str("lgos");
    auto finish = WhenShown<FormLogSet>([&](FormLogSet& wizard) {
        wizard.ButNext()->click();  // "No": straight to the local folder
        wizard.EditLocalFullPath()->setText(QStringLiteral("lgos"));
        wizard.ButNext()->click();
        wizard.EditLocalFullPath()->setText(QString::fromStdString(typo));
        wizard.ButNext()->click();
        // After No the wizard is still on screen with result 0, and the folder has not been made.
        EXPECT_TRUE(wizard.isVisible());
        EXPECT_EQ(wizard.Result(), 0);
        EXPECT_FALSE(fs::exists(typo));
        boxes.yes_no = MsgAnswer::Yes;
        ClickLater(wizard.ButNext());
    });
    view_.ButSelectFolder_Click();
    EXPECT_TRUE(fs::is_directory(typo));
    // The relative "lgos" would have landed in the working directory, so that place is checked
    // too.
    EXPECT_FALSE(fs::exists("lgos"));
    ASSERT_EQ(site_->LogSets().Count(), 1);
    EXPECT_EQ(site_->LogSets().Item(1)->Path(), typo);
    // Box 0 refuses the relative path, box 1 is the question answered No and box 2 the same
    // question answered Yes. More may follow, such as the hint about an empty folder in the test
    // above, hence "at least".
    ASSERT_GE(boxes.shown.size(), 3U);
    EXPECT_NE(boxes.shown[0].prompt.find("The \"Local folder\" field must hold the full path"),
              std::string::npos)
        << boxes.shown[0].prompt;
    for (int i : {1, 2}) {
        // rfind with position 0 can match only at the start, so this checks that the prompt begins
        // with the text and names the full path.
        EXPECT_EQ(boxes.shown[i].prompt.rfind(
                      "The following local folder does not exist:\n\n" + typo + "\n", 0),
                  0U)
            << boxes.shown[i].prompt;
        // The second button, No, is the default, so pressing Enter does not make the folder.
        EXPECT_EQ(boxes.shown[i].buttons, (MsgButtonSet{MsgButtons::YesNo, MsgDefault::Second}));
    }
}

TEST_F(LogFilesCommands, CancellingTheWizardChangesNothing) {
    ui_test::Boxes boxes(MsgAnswer::Ok);
    // The site already has a log set here, so a cancelled wizard has a path it could have changed.
    site_->LogSets().AddFolder("/logs/before");
    auto cancel = WhenShown<FormLogSet>([](FormLogSet& wizard) { ClickLater(wizard.ButCancel()); });
    view_.ButSelectFolder_Click();
    EXPECT_EQ(site_->LogSets().Item(1)->Path(), "/logs/before");
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(LogFilesCommands, DownloadWithTheClientSwitchedOff) {
    logs_ui_test::InstallFakeClient(state_.dir().str("tarvex"));
    // The client is installed but its use is switched off, so the command asks first. Cancel stops
    // there, No opens the dialog and leaves the setting off, and Yes opens it and turns the
    // setting on.
    Globals::Settings()->SetUseTarvex(false);
    // Shared by the three blocks and never reset, so the expected values run 0, 1, 2.
    int dialogs = 0;
    {
        // Each block has its own Boxes and handler, so the answer of one block is gone before the
        // next begins.
        ui_test::Boxes boxes(MsgAnswer::Cancel);
        auto count = WhenShown<FormTarvex>([&](FormTarvex& dialog) {
            ++dialogs;
            ClickLater(dialog.findChild<QPushButton*>(QStringLiteral("ButCancel")));
        });
        view_.ButDownload_Click();
        EXPECT_EQ(dialogs, 0) << "Cancel ends the command";
    }
    {
        ui_test::Boxes boxes(MsgAnswer::No);
        auto count = WhenShown<FormTarvex>([&](FormTarvex& dialog) {
            ++dialogs;
            ClickLater(dialog.findChild<QPushButton*>(QStringLiteral("ButCancel")));
        });
        view_.ButDownload_Click();
        EXPECT_EQ(dialogs, 1);
        EXPECT_FALSE(Globals::Settings()->UseTarvex()) << "No leaves the setting off";
    }
    {
        ui_test::Boxes boxes(MsgAnswer::Yes);
        auto count = WhenShown<FormTarvex>([&](FormTarvex& dialog) {
            ++dialogs;
            ClickLater(dialog.findChild<QPushButton*>(QStringLiteral("ButCancel")));
        });
        view_.ButDownload_Click();
        EXPECT_EQ(dialogs, 2);
        EXPECT_TRUE(Globals::Settings()->UseTarvex());
    }
}

TEST_F(LogFilesCommands, DownloadWithoutTheClientOffersToInstallIt) {
    // InstallFakeClient is left out on purpose in this test. The answer No declines the offer, so
    // a single box is all that appears.
    ui_test::Boxes boxes(MsgAnswer::No);
    view_.ButDownload_Click();
    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_TRUE(boxes.shown[0].prompt.starts_with("You cannot download your log files since"));
    EXPECT_EQ(boxes.shown[0].buttons, (MsgButtonSet{MsgButtons::YesNo, MsgDefault::Second}));
}

TEST_F(LogFilesCommands, RescanOfAnEmptyFolderEndsWithTheHintToAddFiles) {
    ui_test::Boxes boxes(MsgAnswer::Ok);
    const std::string folder = state_.dir().str("empty-logs");
    fs::create_directories(folder);
    ClsLogSet& set = site_->LogSets().AddFolder(folder);
    // The set is marked as remote, and the hint expected below names the Download Files button.
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    view_.ButRefresh_Click();
    EXPECT_EQ(Keys(boxes), (std::vector<std::string>{"BnLv2006-RescanWait", "BnLv2006-RescanDone",
                                                     "BnLv2006-NoLocalFsos"}));
    // The question and the "done" box come first, which makes the hint the third box.
    EXPECT_NE(boxes.shown[2].prompt.find("Download Files button"), std::string::npos);
}

TEST_F(LogFilesCommands, CancellingTheRescanQuestionScansNothing) {
    ui_test::Boxes boxes(MsgAnswer::Cancel);
    site_->LogSets().AddFolder(state_.dir().str("logs"));
    view_.ButRefresh_Click();
    // Only the question was shown; a scan would have ended with the "done" box as well.
    EXPECT_EQ(Keys(boxes), (std::vector<std::string>{"BnLv2006-RescanWait"}));
}

// Every downloaded log holds one morning's lines.
class DownloadedLogsEngine : public logs_ui_test::UtcEngine {
public:
    // Gives the same range for any file, so the files the fake client delivers need no real log
    // lines.
    LogFileDateRange GetLogFileDateRange2(std::string_view /*path*/, std::int64_t /*size*/,
                                          std::string_view /*zone*/) override {
        // The two times are 3600 seconds apart: 10:00 to 11:00 UTC.
        return {.result = 1, .first = 1709287200, .last = 1709290800};
    }
};

// After Download Files the view lists what came without a Re-scan and says how many files came.
TEST_F(LogFilesCommands, ADownloadIsListedAtOnceAndCounted) {
    Services::Replace(&Services::engine, std::make_shared<DownloadedLogsEngine>());
    logs_ui_test::InstallFakeClient(state_.dir().str("tarvex"));
    // InstallFakeClient only stores the folder's name in the settings; the folder itself has to be
    // made here.
    fs::create_directories(state_.dir().str("tarvex"));
    const std::string folder = state_.dir().str("downloaded");
    fs::create_directories(folder);
    ClsLogSet& set = site_->LogSets().AddFolder(folder);
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set.RemoteLogSetInfo.Server = "ftp.example.com";
    set.RemoteLogSetInfo.Anonymous = true;
    set.RemoteLogSetInfo.LogsDir = "/logs/";
    // SetUp refreshed the view before this set existed, so it is refreshed again.
    view_.UpdateUi();
    const common_test::ScopedEnv argv("FAKE_TARVEX_ARGV", state_.dir().str("argv.txt"));
    const auto download = [&] {
        // A fresh Boxes for each run, so the sizes checked below count the boxes of one download
        // only. The list is copied out before the object goes away.
        ui_test::Boxes boxes(MsgAnswer::Ok);
        auto shown = WhenShown<FormTarvex>([](FormTarvex& dialog) { ClickLater(dialog.ButOK()); });
        view_.ButDownload_Click();
        return boxes.shown;
    };
    const auto listed = [&] {
        std::vector<std::string> names;
        const QTreeWidgetItem* set_row = view_.ListLogs()->topLevelItem(0);
        // topLevelItem gives null for an empty list; the loop condition then ends at once and the
        // result is empty.
        for (int i = 0; set_row != nullptr && i < set_row->childCount(); ++i)
            names.push_back(set_row->child(i)->text(UcLogFiles::kColName).toStdString());
        return names;
    };
    {
        // Names the files the fake client delivers. The variable lasts to the end of the block, so
        // each download gets its own list.
        const common_test::ScopedEnv drop("FAKE_TARVEX_DROP", "access.log.1,access.log.2");
        const auto boxes = download();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].prompt,
                  "2 new log files were downloaded. The list of log files now shows them.");
    }
    EXPECT_EQ(listed(), (std::vector<std::string>{"access.log.1", "access.log.2"}));
    // The log set itself must hold the files, not just the rows on screen.
    EXPECT_EQ(set.Count(), 2);
    EXPECT_EQ(view_.ProgressMain()->value(), 100);
    {
        // access.log.1 is already there, so only access.log.3 counts as new: the message uses the
        // singular, and the list grows from 2 to 3.
        const common_test::ScopedEnv drop("FAKE_TARVEX_DROP", "access.log.1,access.log.3");
        const auto boxes = download();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].prompt,
                  "1 new log file was downloaded. The list of log files now shows it.");
    }
    EXPECT_EQ(listed().size(), 3U);
    {
        // With no files named, the download succeeds but delivers nothing, and the view still
        // reports that.
        const auto boxes = download();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_EQ(boxes[0].prompt, "The download brought no new log files.");
    }
    {
        // A download that failed is told by the dialog; the view adds nothing.
        const common_test::ScopedEnv failing("FAKE_TARVEX_MODE", "fail");
        const auto boxes = download();
        ASSERT_EQ(boxes.size(), 1U);
        EXPECT_NE(boxes[0].prompt.find("could not be downloaded"), std::string::npos);
    }
    // Services is shared by the whole program, so the test's engine is taken out again and does
    // not reach later tests.
    Services::Replace(&Services::engine, nullptr);
}

}  // namespace
