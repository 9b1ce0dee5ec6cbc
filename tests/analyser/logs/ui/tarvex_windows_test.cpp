// The log-folder wizard and the download dialog with the fake client: the wizard's steps, Finish
// registering a download log set, Cancel undoing the Edit button's registration, picking the logs
// directory through the client, and the dialog's commands one per checked log set.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analyser/logs/cls_log_sets.h"
#include "analyser/ui/logs/form_log_set.h"
#include "analyser/ui/logs/form_tarvex.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/widgets/uc_remote_log_fields.h"
#include "tests/analyser/logs/ui/logs_ui_test_support.h"

namespace {

namespace fs = std::filesystem;

// The program state with an open site Website1 and the fake client recording its arguments.
class WithClient : public ::testing::Test {
protected:
    void SetUp() override {
        site_ = logs_ui_test::OpenNewSite();
        ASSERT_NE(site_, nullptr);
        logs_ui_test::InstallFakeClient(state_.dir().str("tarvex"));
        fs::create_directories(state_.dir().str("tarvex"));
        Tarvex::SetTimedWaitLimit(std::chrono::milliseconds(2000));
    }
    void TearDown() override { Tarvex::SetTimedWaitLimit({}); }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::ifstream in(state_.dir().str("argv.txt"));
        for (std::string line; std::getline(in, line);) {
            // The private result file differs each time.
            const auto at = line.find("/Result=");
            if (at != std::string::npos) line.replace(at, line.find('\t', at) - at, "/Result=R");
            lines.push_back(line);
        }
        return lines;
    }

    logs_ui_test::ProgramState state_;
    logs_ui_test::Boxes boxes_;
    common_test::ScopedEnv argv_{"FAKE_TARVEX_ARGV", state_.dir().str("argv.txt")};
    ClsWebsite* site_ = nullptr;
};

TEST_F(WithClient, TheWizardWalksItsStepsAndRegistersOnFinish) {
    ClsLogSet set;
    set.Id = 1;
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    EXPECT_TRUE(wizard.OptWhere(1)->isChecked()) << "a new set is local";
    EXPECT_EQ(wizard.LabStepDesc()->text(),
              QStringLiteral("Step 1 of 2: Use Tarvex to Download Logs?"));
    wizard.OptWhere(2)->setChecked(true);
    wizard.ButNext()->click();
    EXPECT_EQ(wizard.LabStepDesc()->text(),
              QStringLiteral("Step 2 of 3: Download Settings for Tarvex"));
    wizard.EditHostName()->setText(QStringLiteral("ftp.example.com"));
    wizard.EditUserName()->setText(QStringLiteral("bob"));
    wizard.EditLogsDir()->setText(QStringLiteral("logs"));
    wizard.ButNext()->click();
    EXPECT_EQ(wizard.LabStepDesc()->text(), QStringLiteral("Step 3 of 3: Local Folder"));
    EXPECT_FALSE(wizard.ButNext()->isEnabled()) << "no folder yet";
    EXPECT_FALSE(wizard.ButAutoSelect()->isHidden());
    const std::string folder = state_.dir().str("logs/site");
    wizard.EditLocalFullPath()->setText(QString::fromStdString(folder));
    wizard.ButNext()->click();  // the missing folder: asked, answered Yes
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind("The following local folder does not exist", 0), 0U);
    EXPECT_EQ(wizard.Result(), 1);
    EXPECT_EQ(set.Path(), folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(set.RemoteLogSetInfo.Where, ClsRemoteLogSetInfo::kWhereRemote);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"reg\t/Result=R\t/NoInfo\t/RdOnly\t/UseNew\t/KeepPass\t"
                                        "ftp://bob@ftp.example.com/logs\tLogvane|" +
                                        site_->Id() + "|LogSet1|"}));
}

// The download step shows the remote-log fields of the New Web Site wizard: the stored values,
// the user name off for an anonymous log-on, and one "Pick with Browser..." button.
TEST_F(WithClient, TheDownloadStepShowsTheSharedRemoteFields) {
    ClsLogSet set;
    set.Id = 3;
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set.RemoteLogSetInfo.Server = "ftp.example.com";
    set.RemoteLogSetInfo.Anonymous = true;
    set.RemoteLogSetInfo.LogsDir = "/logs/";
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    wizard.show();
    wizard.ButNext()->click();
    ASSERT_EQ(wizard.Step(), FormLogSet::kStepDownload);
    UcRemoteLogFields* fields = wizard.RemoteFields();
    ASSERT_TRUE(fields->isVisible());
    EXPECT_EQ(fields->Read().Server, "ftp.example.com");
    EXPECT_EQ(fields->Read().LogsDir, "/logs/");
    EXPECT_TRUE(wizard.CheckAnonymous()->isChecked());
    EXPECT_FALSE(wizard.EditUserName()->isEnabled());
    EXPECT_TRUE(fields->ButBrowseUrl()->isEnabled());
    EXPECT_EQ(wizard.findChildren<QPushButton*>(QStringLiteral("ButBrowseUrl")).size(), 1);
}

// "Pick with Browser..." starts the client (here a script standing in for it, started as the
// client is) with a pick request and fills the server and directory from its answer; a cancel
// or a failure leaves the fields as they were, a failure saying why.
TEST_F(WithClient, PickWithBrowserFillsTheFieldsFromTheClientsAnswer) {
    // The script records its arguments and answers with the file "answer" (none: it fails).
    const std::string script = state_.dir().str("bin/tarvex-script");
    const std::string answer = state_.dir().str("answer");
    const std::string args = state_.dir().str("script-args.txt");
    fs::create_directories(state_.dir().str("bin"));
    std::ofstream(script) << "#!/bin/sh\n"
                             "r=\n"
                             "for a do case \"$a\" in /Result=*) r=${a#/Result=};; esac; done\n"
                             "printf '%s\\n' \"$*\" >> '"
                          << args
                          << "'\n"
                             "[ -n \"$r\" ] && [ -f '"
                          << answer
                          << "' ] || exit 3\n"
                             "cat '"
                          << answer << "' > \"$r.part\" && mv \"$r.part\" \"$r\"\n";
    fs::permissions(script, fs::perms::owner_all);
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       script);

    ClsLogSet set;
    set.Id = 4;
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    wizard.ButNext()->click();
    ASSERT_EQ(wizard.Step(), FormLogSet::kStepDownload);
    UcRemoteLogFields* fields = wizard.RemoteFields();
    wizard.EditHostName()->setText(QStringLiteral("ftp.example.com"));
    wizard.EditUserName()->setText(QStringLiteral("bob"));
    wizard.EditLogsDir()->setText(QStringLiteral("logs"));
    const auto shown = [&] {
        const UcRemoteLogFields::Values v = fields->Read();
        return v.Server + "|" + v.UserName + "|" + v.LogsDir;
    };

    std::ofstream(answer) << "1.0\r\n0\r\nCancelled\r\n";
    fields->ButBrowseUrl()->click();
    EXPECT_EQ(shown(), "ftp.example.com|bob|logs") << "cancelled";
    EXPECT_TRUE(boxes_.shown.empty());

    std::ofstream(answer) << "1.0\r\n1\r\nReady\r\nftp://127.0.0.1:2121\r\n/srv/www logs";
    fields->ButBrowseUrl()->click();
    // The folder as a folder, with its closing "/": the New Web Site wizard takes no other.
    EXPECT_EQ(shown(), "127.0.0.1:2121|bob|/srv/www logs/");
    EXPECT_TRUE(boxes_.shown.empty());
    // The client's error.
    std::ofstream(answer) << "1.0\r\n0\r\nError\r\n530 Login incorrect.";
    fields->ButBrowseUrl()->click();
    EXPECT_EQ(shown(), "127.0.0.1:2121|bob|/srv/www logs/");
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_NE(boxes_.shown[0].prompt.find("530 Login incorrect."), std::string::npos);
    {
        // Each pick starts at the fields as they are then; no password crosses.
        std::ifstream in(args);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        ASSERT_EQ(lines.size(), 3U);
        EXPECT_EQ(lines[0].rfind("Pick /Result=", 0), 0U) << lines[0];
        EXPECT_NE(lines[1].find(" ftp://bob@ftp.example.com/logs"), std::string::npos) << lines[1];
        EXPECT_NE(lines[2].find(" ftp://bob@127.0.0.1:2121/srv/www logs/"), std::string::npos)
            << lines[2];
    }

    // A client that ends without answering.
    fs::remove(answer);
    fields->ButBrowseUrl()->click();
    ASSERT_EQ(boxes_.shown.size(), 2U);
    EXPECT_NE(boxes_.shown[1].prompt.find("without an answer"), std::string::npos);

    // A server field that is no FTP server: refused before anything starts.
    wizard.EditHostName()->setText(QStringLiteral("http://www.example.com"));
    fields->ButBrowseUrl()->click();
    ASSERT_EQ(boxes_.shown.size(), 3U);
    EXPECT_NE(boxes_.shown[2].prompt.find("Only FTP"), std::string::npos);

    // No client at all.
    wizard.EditHostName()->setText(QStringLiteral("ftp.example.com"));
    RegUtil::SetString(RegUtil::HKEY_LOCAL_MACHINE, Tarvex::kInitKey, Tarvex::kMainExeValue,
                       state_.dir().str("bin/no-such-client"));
    fields->ButBrowseUrl()->click();
    ASSERT_EQ(boxes_.shown.size(), 4U);
    EXPECT_NE(boxes_.shown[3].prompt.find("was not found"), std::string::npos);
    EXPECT_EQ(shown(), "ftp.example.com|bob|/srv/www logs/");

    std::ifstream in(args);
    EXPECT_EQ(std::count(std::istreambuf_iterator<char>(in), {}, '\n'), 4) << "four starts";
}

TEST_F(WithClient, AQuoteKeepsTheWizardOpenAndStartsNothing) {
    ClsLogSet set;
    set.Id = 1;
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    wizard.ButNext()->click();
    wizard.EditLogsDir()->setText(QStringLiteral("logs\" /DelSrc \"x"));
    wizard.ButNext()->click();
    wizard.EditLocalFullPath()->setText(QString::fromStdString(state_.dir().str("logs")));
    wizard.ButNext()->click();
    EXPECT_EQ(wizard.Result(), 0) << "still open";
    ASSERT_EQ(boxes_.shown.size(), 1U);
    EXPECT_NE(boxes_.shown[0].prompt.find("double quote"), std::string::npos);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(WithClient, CancelAfterEditingRemovesWhatTheEditRegistered) {
    ClsLogSet set;
    set.Id = 2;
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    wizard.OnEditTarvex();
    wizard.ButCancel()->click();
    EXPECT_EQ(wizard.Result(), 2);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_TRUE(lines[0].starts_with("reg\t"));
    EXPECT_EQ(lines[1], "DsEdit\t/Result=R\ttarvex://FTP|Logvane|" + site_->Id() + "|LogSet2|");
    EXPECT_EQ(lines[2],
              "Unreg\t/Result=R\t/NoInfo\ttarvex://FTP|Logvane|" + site_->Id() + "|LogSet2|");
}

TEST_F(WithClient, TheDownloadDialogSendsOneCommandPerCheckedSet) {
    for (int i = 0; i < 4; ++i) {
        ClsLogSet& set = site_->LogSets().AddFolder(state_.dir().str("logs" + std::to_string(i)));
        set.RemoteLogSetInfo.Where =
            i == 1 ? ClsRemoteLogSetInfo::kWhereLocal : ClsRemoteLogSetInfo::kWhereRemote;
        set.RemoteLogSetInfo.Server = "ftp.example.com";
        set.RemoteLogSetInfo.LogsDir = "/logs";
    }
    FormTarvex dialog;
    dialog.Init();
    ASSERT_EQ(dialog.ListLogSets()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.ListLogSets()->topLevelItem(0)->text(1),
              QStringLiteral("ftp.example.com/logs"));
    dialog.ListLogSets()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    dialog.ButOK()->click();
    EXPECT_EQ(dialog.Result(), 1);
    // The downloads, after the registrations of the sets the client did not know.
    std::vector<std::string> lines = Lines();
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("reg\t"); });
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].find("|LogSet1|/logs/*") != std::string::npos) << lines[0];
    EXPECT_TRUE(lines[1].find("|LogSet4|/logs/*") != std::string::npos) << lines[1];
    EXPECT_TRUE(lines[0].starts_with("CP\t/Result=R\t/Binary\t/SkipSz\t/Force\t"));
}

TEST_F(WithClient, WithoutDownloadSetsTheDialogListsNone) {
    FormTarvex dialog;
    dialog.Init();
    ASSERT_EQ(dialog.ListLogSets()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.ListLogSets()->topLevelItem(0)->text(0), QStringLiteral("None"));
    dialog.ListLogSets()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    dialog.ButOK()->click();
    EXPECT_EQ(dialog.Result(), 1);
    EXPECT_TRUE(Lines().empty());
}

// A download log set the client has no data source for is registered before its download (else
// the client answers "Invalid data source."); a failed download says why, naming the set.
TEST_F(WithClient, DownloadRegistersUnknownSetsAndTellsWhyOneFailed) {
    for (int i = 1; i <= 2; ++i) {
        ClsLogSet& set = site_->LogSets().AddFolder(state_.dir().str("logs" + std::to_string(i)));
        set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
        set.RemoteLogSetInfo.Server = "ftp.example.com";
        set.RemoteLogSetInfo.UserName = "bob";
        set.RemoteLogSetInfo.LogsDir = "/logs" + std::to_string(i) + "/";
    }
    // The client knows set 2 only.
    std::ofstream(state_.dir().str("tarvex/tarvex.ds"))
        << "NODE: TYPE = FTP NAME = Tarvex|FTP|Logvane|" << site_->Id()
        << "|LogSet2\r\n SET DST_ADDR ftp.example.com\r\n\r\n";
    {
        const common_test::ScopedEnv failing("FAKE_TARVEX_RESULT",
                                             "1.0\r\n0\r\nError\r\nInvalid data source.\r\n");
        FormTarvex dialog;
        dialog.Init();
        dialog.ButOK()->click();
        EXPECT_EQ(dialog.Result(), 1);
        EXPECT_EQ(dialog.DownloadsDone(), 0);
        EXPECT_EQ(dialog.DownloadsFailed(), 2);
    }
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[0],
              "reg\t/Result=R\t/NoInfo\t/RdOnly\t/UseNew\t/KeepPass\t"
              "ftp://bob@ftp.example.com/logs1/\tLogvane|" +
                  site_->Id() + "|LogSet1|");
    EXPECT_NE(lines[1].find("CP\t"), std::string::npos);
    EXPECT_NE(lines[1].find("|LogSet1|/logs1/*"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("|LogSet2|/logs2/*"), std::string::npos) << lines[2];
    ASSERT_EQ(boxes_.shown.size(), 1U) << "one message for every failed download";
    const std::string& told = boxes_.shown[0].prompt;
    EXPECT_NE(told.find("could not be downloaded"), std::string::npos) << told;
    EXPECT_NE(told.find("LogSet1"), std::string::npos) << told;
    EXPECT_NE(told.find("LogSet2"), std::string::npos) << told;
    EXPECT_NE(told.find("Tarvex reported: Invalid data source."), std::string::npos) << told;

    // A client that gives up without an answer, then one that succeeds.
    {
        const common_test::ScopedEnv failing("FAKE_TARVEX_MODE", "fail");
        FormTarvex dialog;
        dialog.Init();
        dialog.ListLogSets()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        dialog.ButOK()->click();
        EXPECT_EQ(dialog.DownloadsFailed(), 1);
        ASSERT_EQ(boxes_.shown.size(), 2U);
        EXPECT_NE(boxes_.shown[1].prompt.find("Tarvex ended without an answer."), std::string::npos)
            << boxes_.shown[1].prompt;
    }
    FormTarvex dialog;
    dialog.Init();
    dialog.ButOK()->click();
    EXPECT_EQ(dialog.DownloadsDone(), 2);
    EXPECT_EQ(boxes_.shown.size(), 2U) << "a download that worked says nothing here";
}

// Every way a site gets a download log set ends with the client knowing it: at the opening of a
// site (the New Web Site wizard's, or an older one), the sets the client lacks are registered.
TEST_F(WithClient, OpeningASiteRegistersTheDownloadSetsTheClientLacks) {
    struct Row {
        int where;
        const char* server;
        bool known;
        bool registered;
    };
    const Row rows[] = {
        {ClsRemoteLogSetInfo::kWhereLocal, "", false, false},
        {ClsRemoteLogSetInfo::kWhereRemote, "ftp.example.com", true, false},
        {ClsRemoteLogSetInfo::kWhereRemote, "ftp.example.com", false, true},
        {ClsRemoteLogSetInfo::kWhereRemote, "ftp.\"example.com", false, false},  // may not cross
        {ClsRemoteLogSetInfo::kWhereRemote, "127.0.0.1:2121", false, true},
    };
    std::ofstream ds(state_.dir().str("tarvex/tarvex.ds"));
    std::vector<std::string> expected;
    for (const Row& row : rows) {
        ClsLogSet& set = site_->LogSets().AddFolder(
            state_.dir().str("logs" + std::to_string(site_->LogSets().Count() + 1)));
        set.RemoteLogSetInfo.Where = row.where;
        set.RemoteLogSetInfo.Server = row.server;
        set.RemoteLogSetInfo.Anonymous = true;
        set.RemoteLogSetInfo.LogsDir = "/logs/";
        if (row.known)
            ds << "NODE: TYPE = FTP NAME = Tarvex|FTP|Logvane|" << site_->Id() << "|LogSet"
               << set.Id << "\n\n";
        if (row.registered)
            expected.push_back("reg\t/Result=R\t/NoInfo\t/RdOnly\t/UseNew\tftp://anonymous@" +
                               std::string(row.server) + "/logs/\tLogvane|" + site_->Id() +
                               "|LogSet" + std::to_string(set.Id) + "|");
    }
    ds.close();

    Globals::Settings()->SetUseTarvex(false);
    EXPECT_EQ(TarvexUi::RegisterMissingSources(*site_), 0) << "the client is not used";
    EXPECT_TRUE(Lines().empty());
    Globals::Settings()->SetUseTarvex(true);
    EXPECT_EQ(TarvexUi::RegisterMissingSources(*site_), 2);
    EXPECT_EQ(Lines(), expected);
    EXPECT_TRUE(boxes_.shown.empty()) << "nothing is asked or shown at the opening";
}

// Finishing the wizard registers a download set also when no field was changed: a set that the
// client lost (or never had) is known again.
TEST_F(WithClient, FinishingTheWizardUnchangedRegistersTheSetAgain) {
    ClsLogSet set;
    set.Id = 5;
    set.SetPath(state_.dir().str("logs5"));
    fs::create_directories(set.Path());
    set.RemoteLogSetInfo.Where = ClsRemoteLogSetInfo::kWhereRemote;
    set.RemoteLogSetInfo.Server = "ftp.example.com";
    set.RemoteLogSetInfo.UserName = "bob";
    set.RemoteLogSetInfo.LogsDir = "/logs/";
    FormLogSet wizard;
    wizard.LogSet = &set;
    wizard.Init();
    for (int step = 0; step < 3; ++step) wizard.ButNext()->click();
    EXPECT_EQ(wizard.Result(), 1);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"reg\t/Result=R\t/NoInfo\t/RdOnly\t/UseNew\t/KeepPass\t"
                                        "ftp://bob@ftp.example.com/logs/\tLogvane|" +
                                        site_->Id() + "|LogSet5|"}));
}

}  // namespace
