// The client's command processor with its dialogs, off screen, over the real top-level object:
// the copy dialog shows the command's source and destination and its OK queues the copy whose
// request writes the result file; /NoInfo shows nothing; dialogs that cannot be answered without
// a user end as cancelled; lines from the network are held to their folder; the client's own
// verbs check their words. The rules by which the copy dialog's destination follows the source
// and the destination data source are a table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_tree.h"
#include "model/kt_fman_opts.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "test_text.h"
#include "transfer/client/cmd/cmd_dlg_rules.h"
#include "transfer/client/cmd/cmd_host_gui.h"
#include "transfer/client/cmd/ui/cmd_ui_dialogs.h"
#include "transfer/client/cmd/ui/dlg_file_cp.h"
#include "transfer/client/cmd/ui/dlg_file_ds.h"
#include "transfer/client/dsprop/ui/ds_ops.h"
#include "transfer/client/dsprop/ui/ds_prop.h"
#include "transfer/client/reqparams/ui/request_sheets.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/client_services.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "tvx_folders.h"

namespace cmd_host_test {

namespace fs = std::filesystem;
using namespace tarvex;

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// ---- the path rules of the copy dialog

struct FollowRow {
    const char* src;
    const char* dst;
    std::optional<std::string> expected;
};

TEST(CmdDlgRules, DestinationFollowsTheSource) {
    const KT_PathMan slash(u'/');
    const FollowRow rows[] = {
        // A file name carries over into the destination's folder.
        {.src = "/logs/access.log", .dst = "/home/u/in/", .expected = "/home/u/in/access.log"},
        {.src = "/logs/access.log",
         .dst = "/home/u/in/old.log",
         .expected = "/home/u/in/access.log"},
        // A folder (also "*" and ".") leaves the destination's folder as a directory.
        {.src = "/logs/*", .dst = "/home/u/in/old.log", .expected = "/home/u/in/"},
        {.src = "/logs/", .dst = "/home/u/in", .expected = "/home/u/"},  // "in" names a file
        {.src = "/logs/.", .dst = "/", .expected = "/"},
        {.src = "  /logs/a.log  ", .dst = "  /in/  ", .expected = "/in/a.log"},
        // An empty destination has no folder: the name alone.
        {.src = "/logs/a.log", .dst = "", .expected = "a.log"},
    };
    for (const FollowRow& row : rows) {
        const auto got = FollowSource(ku(row.src), slash, ku(row.dst), slash);
        ASSERT_EQ(got.has_value(), row.expected.has_value()) << row.src << " " << row.dst;
        if (got) {
            EXPECT_EQ(u8(*got), *row.expected) << row.src << " -> " << row.dst;
        }
    }
    // Across rules: a local name into a server with backslashes.
    const KT_PathMan back(u'\\');
    const auto across = FollowSource(ku("/logs/a.log"), slash, ku("C:\\in\\"), back);
    ASSERT_TRUE(across.has_value());
    EXPECT_EQ(u8(*across), "C:\\in\\a.log");
}

struct MoveRow {
    const char* dst;
    const char* path_down;
    std::string expected;
};

TEST(CmdDlgRules, DestinationMovesIntoTheNewDefaultFolder) {
    const KT_PathMan slash(u'/');
    const MoveRow rows[] = {
        {.dst = "/home/u/a.log", .path_down = "/pub", .expected = "/pub/a.log"},
        {.dst = "/home/u/", .path_down = "/pub/", .expected = "/pub/"},
        {.dst = "/home/u/a.log", .path_down = "", .expected = "/a.log"},
        {.dst = "/home/u/", .path_down = "", .expected = "/"},
        {.dst = "", .path_down = "/srv/logs", .expected = "/srv/logs/"},
    };
    for (const MoveRow& row : rows) {
        const auto got = FollowDestination(ku(row.dst), &slash, ku(row.path_down), slash);
        ASSERT_TRUE(got.has_value()) << row.dst;
        EXPECT_EQ(u8(*got), row.expected) << row.dst << " into " << row.path_down;
    }
    // Without a previous destination nothing moves.
    EXPECT_FALSE(FollowDestination(ku("/a"), nullptr, ku("/pub"), slash).has_value());
}

struct OkRow {
    const char* dst;
    CpDestination::Outcome outcome;
    const char* folder;
};

TEST(CmdDlgRules, OkStoresTheDestinationFolder) {
    using O = CpDestination::Outcome;
    const KT_PathMan slash(u'/');
    const OkRow rows[] = {
        {.dst = "/home/u/in/", .outcome = O::kStore, .folder = "/home/u/in"},
        {.dst = "/home/u/in/a.log", .outcome = O::kStore, .folder = "/home/u/in"},
        {.dst = " /home/u/x/../in/ ", .outcome = O::kStore, .folder = "/home/u/in"},
        {.dst = "/", .outcome = O::kStore, .folder = "/"},
        {.dst = "in/", .outcome = O::kNotAbsolute, .folder = ""},
        {.dst = "", .outcome = O::kNotAbsolute, .folder = ""},
        // Climbing above the root does not validate.
        {.dst = "/../x/", .outcome = O::kRefused, .folder = ""},
    };
    for (const OkRow& row : rows) {
        const CpDestination got = CheckCpDestination(ku(row.dst), slash);
        EXPECT_EQ(got.outcome, row.outcome) << row.dst;
        if (row.outcome == O::kStore) {
            EXPECT_EQ(u8(got.folder), row.folder) << row.dst;
        }
    }
}

// ---- the processor over the top-level object

// Runs `act` on the next modal dialog that opens (polled on the UI thread by a timer that
// `owner` deletes).
void OnNextDialog(QObject* owner, std::function<void(QDialog*)> act, int* seen = nullptr) {
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act), seen] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        if (seen) ++*seen;
        act(dialog);
    });
    timer->start();
}

template <class W>
W* Control(QDialog* dialog, const char* name) {
    return dialog->findChild<W*>(QString::fromLatin1(name));
}

class CmdHostGui : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        watch_ = std::make_unique<QObject>();
        KT_Informer::set_interactive(true);
        std::string tmpl = (fs::temp_directory_path() / "tarvex-cmd-XXXXXX").string();
        root_ = ::mkdtemp(tmpl.data());
        ASSERT_TRUE(tvx_folders::UseLibraryFolders(root_));
        tvx_ = std::make_unique<KT_Tvx>();
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        ui_ = std::make_unique<CCmdUiDialogs>(nullptr, &tvx_->eh());
        proc_ = std::make_unique<CCmdProc>(*tvx_, *ui_);
        result_ = root_ + "/BRN1";
    }
    void TearDown() override {
        watch_.reset();
        if (started_) {
            for (int i = 0; i < 500 && !tvx_->stop(); ++i) Pump(20);
        }
        proc_.reset();
        ui_.reset();
        Drain();
        tvx_.reset();
        KT_Informer::set_interactive(true);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    void Start() {
        ASSERT_TRUE(tvx_->start());
        started_ = true;
    }
    bool Run(const std::string& line, KT_CMD_ORIGIN origin = KT_CMD_LOCAL) {
        return proc_->Run(ku(line), origin);
    }
    // The host's dispatch: command lines run through the processor, errors are kept, the rest
    // is processed; then the UI's events for a while.
    void Pump(int ms) {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (const auto* cmd = dynamic_cast<const KT_MsgCmd*>(msg)) {
                forwarded_.push_back(proc_->RunMsg(*cmd));
            } else if (const auto* err = dynamic_cast<const KT_MsgErrNtf*>(msg)) {
                errors_.push_back(u8(err->msg()));
            } else {
                (void)msg->process();
            }
            KT_Informer::destroy(msg);
        }
        QApplication::processEvents(QEventLoop::AllEvents, ms);
        QThread::msleep(static_cast<unsigned long>(ms));
    }
    void Drain() {
        while (KT_Msg* msg = tvx_->informer().pop()) {
            if (const auto* err = dynamic_cast<const KT_MsgErrNtf*>(msg))
                errors_.push_back(u8(err->msg()));
            KT_Informer::destroy(msg);
        }
    }
    // Waits up to 30 s for the result file's text.
    std::string WaitResult() {
        for (int i = 0; i < 1500 && FileText(result_).empty(); ++i) Pump(20);
        return FileText(result_);
    }
    KT_DsTreeNode* Local() { return tvx_->tree().find(KT_DS_NODE_STD, false); }
    std::string MakeLogs() {
        const std::string src = root_ + "/src";
        fs::create_directories(src);
        std::ofstream(src + "/access.log") << "first line\n";
        std::ofstream(src + "/error.log") << "second\n";
        fs::create_directories(root_ + "/dst");
        return src;
    }

    std::string root_, result_;
    // Owns the dialog watchers of the test.
    std::unique_ptr<QObject> watch_;
    std::unique_ptr<KT_Tvx> tvx_;
    std::unique_ptr<CCmdUiDialogs> ui_;
    std::unique_ptr<CCmdProc> proc_;
    std::vector<std::string> errors_;
    std::vector<bool> forwarded_;
    bool started_ = false;
};

TEST_F(CmdHostGui, CopyDialogShowsBothSidesAndOkQueuesTheCopy) {
    Start();
    const std::string src = MakeLogs();
    const std::string dst = root_ + "/dst";
    struct Seen {
        std::string src, dst, src_ds, dst_ds;
        bool fixed = true;
    } seen;
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        ASSERT_NE(qobject_cast<CDlgFileCp*>(dialog), nullptr);
        seen.src = Control<QLineEdit>(dialog, CDlgFileBase::kPath)->text().toStdString();
        seen.dst = Control<QLineEdit>(dialog, CDlgFileBase::kPath2)->text().toStdString();
        seen.src_ds = Control<QComboBox>(dialog, CDlgFileBase::kCombo)->currentText().toStdString();
        seen.dst_ds =
            Control<QComboBox>(dialog, CDlgFileBase::kDstCombo)->currentText().toStdString();
        seen.fixed = qobject_cast<CDlgFileCp*>(dialog)->destination_fixed();
        Control<QPushButton>(dialog, "ok")->click();
    });
    ASSERT_TRUE(Run("CP \"/Result=" + result_ + "\" /Binary /SkipSz /Force \"" + src + "/*\" \"" +
                    dst + "\""));
    EXPECT_EQ(seen.src, src + "/*");
    EXPECT_EQ(seen.dst, dst + "/");  // a local folder gets its separator
    EXPECT_EQ(seen.src_ds, u8(Local()->name()));
    EXPECT_EQ(seen.dst_ds, u8(Local()->name()));
    EXPECT_FALSE(seen.fixed) << "a folder as source lets the destination follow";
    EXPECT_NE(proc_->id_new(), 0u);
    EXPECT_EQ(WaitResult(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(FileText(dst + "/access.log"), "first line\n");
    EXPECT_EQ(FileText(dst + "/error.log"), "second\n");
    // OK stored the folder, without its separator, as the default download folder.
    EXPECT_EQ(u8(Local()->opts()->path_down()), dst);
}

TEST_F(CmdHostGui, NoInfoShowsNoDialog) {
    Start();
    const std::string src = MakeLogs();
    int dialogs = 0;
    OnNextDialog(
        watch_.get(), [](QDialog* dialog) { dialog->reject(); }, &dialogs);
    ASSERT_TRUE(Run("CP \"/Result=" + result_ + "\" /NoInfo /Binary \"" + src + "/*\" \"" + root_ +
                    "/dst\""));
    EXPECT_EQ(WaitResult(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(FileText(root_ + "/dst/access.log"), "first line\n");
}

TEST_F(CmdHostGui, CancelEndsTheCommandCancelled) {
    const std::string src = MakeLogs();
    OnNextDialog(watch_.get(),
                 [](QDialog* dialog) { Control<QPushButton>(dialog, "cancel")->click(); });
    EXPECT_FALSE(Run("CP \"/Result=" + result_ + "\" \"" + src + "/*\" \"" + root_ + "/dst\""));
    EXPECT_EQ(FileText(result_), "1.0\r\n0\r\nError\r\nCancelled");
    Drain();
    EXPECT_TRUE(errors_.empty()) << "a cancelled command shows no error box";
}

TEST_F(CmdHostGui, RelativeDestinationIsRefusedAndTheDialogStays) {
    const std::string src = MakeLogs();
    bool stayed = false;
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        auto* edit = Control<QLineEdit>(dialog, CDlgFileBase::kPath2);
        edit->setText(QStringLiteral("relative/folder/"));
        Control<QPushButton>(dialog, "ok")->click();
        stayed = dialog->isVisible();
        Control<QPushButton>(dialog, "cancel")->click();
    });
    EXPECT_FALSE(Run("CP \"/Result=" + result_ + "\" \"" + src + "/*\" \"" + root_ + "/dst\""));
    EXPECT_TRUE(stayed);
    Drain();
    EXPECT_EQ(errors_, std::vector<std::string>{"Absolute path expected."});
    EXPECT_EQ(FileText(result_), "1.0\r\n0\r\nError\r\nCancelled");
}

// Without a user, a dialog confirms itself; one that refuses its OK or has no default command
// ends the command as cancelled instead of waiting for ever.
TEST_F(CmdHostGui, NotInteractiveDialogsAnswerThemselves) {
    Start();
    const std::string src = MakeLogs();
    KT_Informer::set_interactive(false);
    ASSERT_TRUE(
        Run("CP \"/Result=" + result_ + "\" \"" + src + "/access.log\" \"" + root_ + "/dst/\""));
    EXPECT_EQ(WaitResult(), "1.0\r\n1\r\nReady\r\n");
    fs::remove(result_);

    // A destination folder that climbs above the root: OK is refused.
    EXPECT_FALSE(Run("CP \"/Result=" + result_ + "\" \"" + src + "/access.log\" \"/../x/\""));
    EXPECT_EQ(FileText(result_), "1.0\r\n0\r\nError\r\nCancelled");
    fs::remove(result_);

    // The server monitor has no default command.
    EXPECT_FALSE(Run("WATCH \"/Result=" + result_ + "\" http://127.0.0.1:9/"));
    EXPECT_EQ(FileText(result_), "1.0\r\n0\r\nError\r\nCancelled");
}

// A copy dialog over the local computer: the "..." buttons show; the file operations have no
// destination to choose.
TEST_F(CmdHostGui, CopyDialogControlsFollowTheCommand) {
    const std::string src = MakeLogs();
    struct {
        bool src_browse = false, dst_combo = true, props = true, options = true;
    } seen;
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        seen.src_browse = !Control<QWidget>(dialog, CDlgFileBase::kBrowseSource)->isHidden();
        seen.dst_combo = Control<QComboBox>(dialog, CDlgFileBase::kDstCombo)->isEnabled();
        seen.props = Control<QPushButton>(dialog, CDlgFileBase::kProperties)->isEnabled();
        seen.options = Control<QPushButton>(dialog, CDlgFileBase::kRequestOptions)->isEnabled();
        dialog->reject();
    });
    EXPECT_FALSE(Run("VIEW \"" + src + "/access.log\""));
    EXPECT_TRUE(seen.src_browse);
    EXPECT_FALSE(seen.dst_combo);
    // Until the client has data-source sheets "Properties" stays disabled; the request sheet is
    // there for every file operation.
    EXPECT_FALSE(seen.props);
    EXPECT_TRUE(seen.options);
}

// "&Request Options" edits the command's own record in the copy sheet: asked to delete the
// source files there, the copy moves them.
TEST_F(CmdHostGui, RequestOptionsEditTheCommandsParameters) {
    Start();
    const std::string src = MakeLogs();
    const std::string dst = root_ + "/dst";
    std::uint8_t mode_seen = 9;
    ClientServices::Replace(&ClientServices::request_sheet_runner, [&](CTransPar& sheet) {
        auto* cp = qobject_cast<CTransParCp*>(&sheet);
        EXPECT_NE(cp, nullptr);
        if (!cp) return false;
        mode_seen = cp->params().op_mode();
        sheet.show();
        EXPECT_TRUE(sheet.SetActivePage(cp->main_page()));
        cp->main_page()->findChild<QCheckBox*>(QStringLiteral("deleteSource"))->click();
        return sheet.PressOk();
    });
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        Control<QPushButton>(dialog, CDlgFileBase::kRequestOptions)->click();
        Control<QPushButton>(dialog, "ok")->click();
    });
    ASSERT_TRUE(
        Run("CP \"/Result=" + result_ + "\" /Binary \"" + src + "/access.log\" \"" + dst + "/\""));
    ClientServices::Replace(&ClientServices::request_sheet_runner, nullptr);
    EXPECT_EQ(mode_seen, 0);
    EXPECT_EQ(WaitResult(), "1.0\r\n1\r\nReady\r\n");
    EXPECT_EQ(FileText(dst + "/access.log"), "first line\n");
    EXPECT_FALSE(fs::exists(src + "/access.log"));
    EXPECT_TRUE(fs::exists(src + "/error.log"));
}

// "Properties" opens the data source's sheet on the entry's editable copy.
TEST_F(CmdHostGui, PropertiesOpenTheDataSourceSheet) {
    const std::string src = MakeLogs();
    ui_->edit_properties = [this](KT_DsTreeNode* ds, KT_DsTreeNode* edit, QWidget* parent) {
        (void)EditDsProperties(ds, edit, parent, false, tvx_.get());
    };
    int sheets = 0;
    QWidget* shown_over = nullptr;
    QDialog* copy_dialog = nullptr;
    ClientServices::Replace(&ClientServices::ds_sheet_runner, [&](CDsProp& sheet) {
        ++sheets;
        shown_over = sheet.parentWidget();
        return static_cast<int>(QDialog::Rejected);
    });
    bool enabled = false;
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        copy_dialog = dialog;
        auto* props = Control<QPushButton>(dialog, CDlgFileBase::kProperties);
        enabled = props->isEnabled();
        props->click();
        dialog->reject();
    });
    EXPECT_FALSE(Run("VIEW \"" + src + "/access.log\""));
    ClientServices::Replace(&ClientServices::ds_sheet_runner, nullptr);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(shown_over, copy_dialog);
}

// Lines from the network remote control are untrusted: their result files stay inside their
// folder and they may not drop the user's clipboard anywhere.
TEST_F(CmdHostGui, NetworkLinesAreHeldToTheirFolder) {
    const std::string src = MakeLogs();
    // The program's folder for them, in the user data folder.
    const std::string net = CCmdProc::NetResultFolder().string();
    EXPECT_EQ(net, root_ + "/user/remote-results");
    ASSERT_TRUE(proc_->SetNetResultFolder(net));
    EXPECT_EQ(fs::status(net).permissions() & fs::perms::all, fs::perms::owner_all);
    int dialogs = 0;
    OnNextDialog(
        watch_.get(), [](QDialog* dialog) { dialog->reject(); }, &dialogs);
    EXPECT_FALSE(
        Run("CP \"/Result=" + result_ + "\" \"" + src + "/*\" \"" + root_ + "/dst\"", KT_CMD_NET));
    EXPECT_FALSE(fs::exists(result_));
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(Run("__WEXPL_DROP__ \"" + root_ + "/dst\" __WEXPL_DROP_DD__ __WEXPL_DROP_CP__",
                     KT_CMD_NET));
    // Inside the folder the line runs (and is cancelled in its dialog).
    EXPECT_FALSE(
        Run("CP \"/Result=" + net + "/r1\" \"" + src + "/*\" \"" + root_ + "/dst\"", KT_CMD_NET));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(FileText(net + "/r1"), "1.0\r\n0\r\nError\r\nCancelled");
    Drain();
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_[0].find("outside the folder"), std::string::npos) << errors_[0];
    EXPECT_NE(errors_[1].find("not accepted from the network"), std::string::npos) << errors_[1];
}

struct VerbRow {
    const char* line;  // RESULT stands for the result-file switch
    std::size_t reported;
    const char* result;  // nullptr: no result file
};

TEST_F(CmdHostGui, ClientVerbsCheckTheirWords) {
    // Without a user every dialog on the way confirms itself.
    KT_Informer::set_interactive(false);
    const VerbRow rows[] = {
        {.line = "BROWSE", .reported = 1, .result = nullptr},
        {.line = "DSEDIT RESULT", .reported = 1, .result = nullptr},
        {.line = "DSEDIT RESULT \"/tmp/\"",
         .reported = 1,
         .result = "1.0\r\n0\r\nError\r\nInvalid URI /tmp/."},
        {.line = "DSEDIT RESULT /NoErr \"/tmp/\"",
         .reported = 0,
         .result = "1.0\r\n0\r\nError\r\nInvalid URI /tmp/."},
        {.line = "DSEDIT RESULT ftp://nowhere.invalid/",
         .reported = 1,
         .result = "1.0\r\n0\r\nError\r\nInvalid data source."},
        {.line = "BROWSE RESULT /Auto_Exit \"/tmp/\"",
         .reported = 1,
         .result = "1.0\r\n0\r\nError\r\nUnrecognized parameter Auto_Exit."},
        // No browse windows yet: the local computer is found but no window opens.
        {.line = "BROWSE RESULT \"/tmp/\"", .reported = 0, .result = "1.0\r\n0\r\nError\r\n"},
        {.line = "__WEXPL_DROP__ \"/tmp/\" __wexpl_drop_cl__ __wexpl_drop_mv__",
         .reported = 0,
         .result = nullptr},
        {.line = "__WEXPL_DROP__ \"/tmp/\" __WEXPL_DROP_XX__ __WEXPL_DROP_MV__",
         .reported = 0,
         .result = nullptr},
        {.line = "__WEXPL_DROP__ /NoErr \"/tmp/\" __WEXPL_DROP_CL__ __WEXPL_DROP_MV__",
         .reported = 0,
         .result = nullptr},
    };
    for (const VerbRow& row : rows) {
        std::string line = row.line;
        if (const auto at = line.find("RESULT"); at != std::string::npos)
            line.replace(at, 6, "\"/Result=" + result_ + "\"");
        errors_.clear();
        EXPECT_FALSE(Run(line)) << line;
        Drain();
        EXPECT_EQ(errors_.size(), row.reported) << line << " " << testing::PrintToString(errors_);
        if (row.result) {
            EXPECT_EQ(FileText(result_), row.result) << line;
        } else {
            EXPECT_FALSE(fs::exists(result_)) << line;
        }
        fs::remove(result_);
    }
}

// DSEDIT of the analyser's log set: the property sheet of the data source opens, and the
// command succeeds whatever the sheet's outcome.
TEST_F(CmdHostGui, DsEditOpensTheSheetOfTheLogSet) {
    ASSERT_TRUE(
        Run("reg /NoInfo /RdOnly /UseNew \"ftp://anonymous@127.0.0.1:2121/logs\" "
            "\"Logvane|Website3|LogSet1|\""));
    std::vector<std::string> edited;
    ui_->edit_properties = [&](KT_DsTreeNode* node, KT_DsTreeNode* edit, QWidget*) {
        EXPECT_EQ(edit, nullptr);
        edited.push_back(u8(node->name()));
    };
    ASSERT_TRUE(
        Run("DsEdit \"/Result=" + result_ + "\" \"tarvex://FTP|Logvane|Website3|LogSet1|\""));
    EXPECT_EQ(edited, std::vector<std::string>{"LogSet1"});
    EXPECT_EQ(FileText(result_), "1.0\r\n1\r\nReady\r\n");
}

// The copy dialog itself over the local computer and an FTP data source whose download folder is
// /pub: the destination follows the source until its text changes once, moves into the download
// folder of another destination data source, and a remote destination has no "..." button.
TEST_F(CmdHostGui, CopyDialogDestinationFollowsSourceAndDataSource) {
    ASSERT_TRUE(
        Run("reg /NoInfo /UseNew \"ftp://logs@ftp.example.com/pub\" "
            "\"Logvane|Website3|LogSet9|\""));
    KT_DsTree& tree = tvx_->tree();
    KT_DsTreeNode* ftp = tree.find(ku("LogSet9"));
    ASSERT_NE(ftp, nullptr);
    ASSERT_EQ(ftp->type(), KT_DS_NODE_FTP);
    ftp->opts()->set_path_down(ku("/pub"));
    auto entry = [&](KT_DsTreeNode* node) {
        return std::make_unique<KT_DsTreeNodeInfo>(node, tree.clone(node, false));
    };
    KT_DsTreeInfo src_info, dst_info;
    ASSERT_TRUE(src_info.add(entry(Local())));
    ASSERT_TRUE(dst_info.add(entry(Local())));
    ASSERT_TRUE(dst_info.add(entry(ftp)));
    KT_FileReqTransParamsCp params;
    KT_DsTreeNodeInfo* src_sel = src_info.select();
    KT_DsTreeNodeInfo* dst_sel = dst_info.select();
    KT_String src_path = ku("/logs/");
    KT_String dst_path = ku("/home/u/in/old.log");
    const KT_String addr;
    CpChoice cp{.params = params,
                .src = {.info = src_info, .sel = src_sel, .type = KT_DS_NODE_STD, .addr = addr},
                .src_path = src_path,
                .dst = {.info = dst_info, .sel = dst_sel, .type = KT_DS_NODE_STD, .addr = addr},
                .dst_path = dst_path,
                .noerr = false,
                .fop = KT_FILEOP_NONE};
    CDlgFileCp dialog(CDlgFileEnv{}, cp);
    dialog.show();
    auto* src = Control<QLineEdit>(&dialog, CDlgFileBase::kPath);
    auto* dst = Control<QLineEdit>(&dialog, CDlgFileBase::kPath2);
    EXPECT_FALSE(dialog.destination_fixed()) << "the source names a folder";
    src->setText(QStringLiteral("/logs/b.log"));
    EXPECT_EQ(dst->text(), QStringLiteral("/home/u/in/b.log"));
    EXPECT_TRUE(dialog.destination_fixed()) << "the dialog's own change fixed it";
    src->setText(QStringLiteral("/logs/c.log"));
    EXPECT_EQ(dst->text(), QStringLiteral("/home/u/in/b.log"));

    auto* dst_browse = Control<QWidget>(&dialog, CDlgFileBase::kBrowseDest);
    const int local_width = dst->width();
    EXPECT_FALSE(dst_browse->isHidden());
    Control<QComboBox>(&dialog, CDlgFileBase::kDstCombo)->setCurrentIndex(1);
    EXPECT_EQ(dst->text(), QStringLiteral("/pub/b.log"));
    EXPECT_TRUE(dst_browse->isHidden());
    EXPECT_GT(dst->width(), local_width) << "the edit spans up to the hidden button's edge";
    Control<QComboBox>(&dialog, CDlgFileBase::kDstCombo)->setCurrentIndex(0);
    EXPECT_FALSE(dst_browse->isHidden());
    EXPECT_EQ(dst->width(), local_width);
}

struct FormRow {
    int dialog;
    const char* caption;
    std::vector<std::string_view> controls;  // besides the combo box, OK and Cancel
    bool has_default;
};

// Each form of the one-data-source dialogs: its caption and its controls.
TEST_F(CmdHostGui, EachDialogFormHasItsCaptionAndControls) {
    using B = CDlgFileBase;
    const FormRow rows[] = {
        {102, "Tarvex: Browse Data Source", {}, true},
        {103, "Tarvex: Data Source Properties", {}, true},
        {104,
         "Tarvex: Directory Creation",
         {B::kPath, B::kBrowsePath, B::kProperties, B::kRequestOptions},
         true},
        {105, "Tarvex: Data Source Registration", {B::kProperties}, true},
        {106, "Tarvex: Data Source Registration", {B::kPath, B::kProperties}, true},
        {107,
         "Tarvex: File Moving/Renaming",
         {B::kPath, B::kBrowseSource, B::kPath2, B::kBrowseDest, B::kProperties,
          B::kRequestOptions},
         true},
        {108,
         "Tarvex: File Removal",
         {B::kPath, B::kBrowsePath, B::kProperties, B::kRequestOptions},
         true},
        {110, "Tarvex: Data Source Removal", {B::kProperties}, true},
        {111, "Tarvex: Server Monitoring", {B::kProperties, B::kRequestOptions}, false},
    };
    const std::vector<std::string_view> all = {B::kPath,          B::kPath2,      B::kBrowsePath,
                                               B::kBrowseSource,  B::kBrowseDest, B::kProperties,
                                               B::kRequestOptions};
    KT_DsTreeInfo info;
    ASSERT_TRUE(tvx_->tree().get_info(info, KT_DS_NODE_STD, KT_String(), nullptr, KT_DS_INFO_COPY,
                                      KT_String()));
    KT_DsTreeNodeInfo* sel = nullptr;
    const KT_String addr;
    for (const FormRow& row : rows) {
        SCOPED_TRACE(row.dialog);
        DsChoice ds{.info = info, .sel = sel, .type = KT_DS_NODE_STD, .addr = addr};
        KT_String path = ku("/tmp/a"), path2 = ku("/tmp/b");
        const DsForm& form = CDlgFileDs::Form(row.dialog);
        EXPECT_EQ(form.dialog, row.dialog);
        CDlgFileDs dialog(CDlgFileEnv{}, form, ds, &path, &path2, false, false);
        EXPECT_EQ(dialog.windowTitle().toStdString(), row.caption);
        EXPECT_EQ(dialog.default_answer() == CKTDialog::Default::kAccept, row.has_default);
        EXPECT_NE(Control<QComboBox>(&dialog, B::kCombo), nullptr);
        for (const std::string_view name : all) {
            const bool wanted =
                std::find(row.controls.begin(), row.controls.end(), name) != row.controls.end();
            EXPECT_EQ(Control<QWidget>(&dialog, name.data()) != nullptr, wanted) << name;
        }
    }
}

// The analyser's download of a log set as the copy dialog shows it, written to the folder named
// by TARVEX_SCREENSHOT_DIR (docs/screenshots keeps the committed copy).
TEST_F(CmdHostGui, CopyDialogScreenshot) {
    CTarvexApp::Get().Init();
    ASSERT_TRUE(
        Run("reg /NoInfo /RdOnly /UseNew \"ftp://logs@ftp.example.com/var/log/nginx\" "
            "\"Logvane|Website3|LogSet1|\""));
    QImage shot;
    OnNextDialog(watch_.get(), [&](QDialog* dialog) {
        shot = dialog->grab().toImage();
        // The remote source has no "..." button; its path spans the group.
        EXPECT_TRUE(Control<QWidget>(dialog, CDlgFileBase::kBrowseSource)->isHidden());
        EXPECT_FALSE(Control<QWidget>(dialog, CDlgFileBase::kBrowseDest)->isHidden());
        dialog->reject();
    });
    EXPECT_FALSE(
        Run("CP /Binary /SkipSz /Force "
            "\"tarvex://FTP|Logvane|Website3|LogSet1|/var/log/nginx/*\" "
            "\"/home/analyst/Logs/Website3/\""));
    ASSERT_FALSE(shot.isNull());
    const QString folder = qEnvironmentVariable("TARVEX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(shot.save(QDir(folder).filePath(QStringLiteral("tarvex-copy-dialog.png"))));
    }
}

}  // namespace cmd_host_test
