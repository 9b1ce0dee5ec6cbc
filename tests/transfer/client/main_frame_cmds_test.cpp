// The main window's own commands: the console runs its lines as forwarded ones and keeps a
// history of 200; a line of this computer brings the window forward (an empty one only that);
// export and import of data sources through the file dialog; the options, the data-source
// commands through the data-source pane's hooks, the keys that depend on the focus pane and the
// edit commands of the window's text fields. Then the help search and the small dialogs of the
// property pages and the site-map export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_utf8.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"
#include "model/kt_ds_tree.h"
#include "model/kt_fman_opts.h"
#include "model/kt_layout.h"
#include "model/kt_req_params.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "requests/kt_tmp_file_man.h"
#include "transfer/client/dstree/ui/ds_tree_view.h"
#include "transfer/client/main/ui/cmd_view.h"
#include "transfer/client/main/ui/dlg_export_sm.h"
#include "transfer/client/main/ui/dlg_layout_pane.h"
#include "transfer/client/main/ui/dlg_pass_set.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/shell/ui/help_window.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"
#include "transfer/client/start/service_mode.h"

namespace main_frame_cmds_test {

using namespace tarvex;
namespace fs = std::filesystem;

// The byte count goes along with the pointer, narrowed to 32 bits, which is ample for the paths
// and names the tests convert.
KT_String Ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}
// The way back from Ku(), so that a string of the library can be compared with a plain literal.
std::string U8(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}
// Reads in binary mode, so line ends arrive as they were written; the site-map test compares
// "\r\n" literally. A file that cannot be opened gives an empty string, not an error, so a check
// for non-empty text also checks that the file exists.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test a main window over a facade and a folder of its own. What the window would ask
// of or show to the user goes through hooks_, which write into the vectors below, and the tests
// then read those vectors. A test sets its extra hooks first, then calls Make(), then drives the
// window through Run() or by sending messages to the informer.
class FrameCommands : public ::testing::Test {
protected:
    // The order matters: the folders are made first, then the library's paths point at them, and
    // then the facade loads its tree from there. The settings key is deleted too, so that what one
    // test writes under it, such as CmdView or PromptDelDs, does not reach the next.
    void SetUp() override {
        qt_test::App();
        std::string tmpl = (fs::temp_directory_path() / "tvx-cmds-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, hence the modifiable string, and
        // creates the folder, so two runs at the same time do not share one.
        root_ = ::mkdtemp(tmpl.data());
        fs::create_directories(root_ + "/user");
        fs::create_directories(root_ + "/requests");
        fs::create_directories(root_ + "/install/help/html");
        // set_path is static: the paths belong to the process and not to the facade, so they are
        // in place before the facade is constructed.
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, Ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, Ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, Ku(root_ + "/requests")));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        // Opening the stream is enough to create the file, and the temporary closes it at the end
        // of the statement, so load_ds() below meets a file of zero bytes.
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        tvx_ = std::make_unique<KT_Tvx>();
        // Only the data sources are loaded; no requests are loaded or started, as these tests need
        // just the tree and the informer. The messages left by the loading are thrown away next,
        // so that the first OnInformer() of a test sees only what the test sent.
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
        // Unattended is the default here: a question takes its default answer instead of waiting
        // for a user. Tests about showing the window switch this back on before Make().
        KT_Informer::set_interactive(false);
        (void)platform::Registry::delete_key(platform::Hive::CurrentUser,
                                             "Software\\Kestrum\\Tarvex");
        hooks_.report_error = [this](const QString& text) { errors_.push_back(text); };
        // fromUtf16 makes a copy of the text, so the record stays valid after the message that
        // carried the line is gone.
        hooks_.run_command = [this](const KT_String& line, KT_CMD_ORIGIN origin) {
            lines_.push_back({QString::fromUtf16(line.data(), line.length()), origin});
        };
        // These two hooks do nothing, so a command that reaches them neither ends the test run nor
        // plays a sound.
        hooks_.begin_exit = [](int) {};
        hooks_.play_sound = [](const QString&) {};
        // The answer is read at the moment of the call, so a test can change answer_ between two
        // commands and keep the same window. The third argument is not recorded.
        hooks_.choose_file = [this](const QString& filter, bool save, const QString&,
                                    const QString& extension) {
            dialogs_.push_back({filter, save, extension});
            return answer_;
        };
    }
    // The window goes before the facade, because it was built over a reference to it. Interactive
    // mode is a static setting and is switched on again for tests outside this fixture.
    void TearDown() override {
        frame_.reset();
        tvx_.reset();
        KT_Informer::set_interactive(true);
        std::error_code ec;
        // With an error code remove_all does not throw, so a leftover file cannot turn the
        // clean-up into a test failure.
        fs::remove_all(root_, ec);
    }
    // Creates the window without showing it; a test that needs it on the screen calls show().
    // make_unique builds the new window before the assignment destroys the old one, so a test that
    // wants a second window resets frame_ first.
    CMainFrame& Make() {
        frame_ = std::make_unique<CMainFrame>(CTarvexApp::Get(), *tvx_, hooks_);
        EXPECT_TRUE(frame_->Create());
        // The application object comes from Get() and is not made anew for a test, so its exit
        // code is put back to 0 here.
        CTarvexApp::Get().exit_code = 0;
        return *frame_;
    }
    // Runs a command as its menu entry does: only when its state allows it.
    bool Run(int id) {
        // The states are refreshed first because the focus or the selection may have changed since
        // the last command. False means the command is missing or disabled and nothing was
        // triggered; true says only that it was triggered, not that it achieved anything.
        frame_->RefreshCommandStates();
        QAction* a = frame_->command(id);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return true;
    }
    // One call of the file dialog, as the choose_file hook received it.
    struct Dialog {
        QString filter;
        bool save;
        QString extension;
    };

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    // Declared after tvx_, so it is destroyed before it even without the reset in TearDown().
    std::unique_ptr<CMainFrame> frame_;
    MainFrameHooks hooks_;
    std::vector<QString> errors_;
    // Text and origin are kept as a pair, so that one comparison covers both.
    std::vector<std::pair<QString, KT_CMD_ORIGIN>> lines_;
    std::vector<Dialog> dialogs_;
    // What the file dialog returns; empty stands for a cancelled dialog.
    QString answer_;
};

// ---- console and forwarded lines

TEST_F(FrameCommands, TheConsoleRunsLinesAsForwardedOnesAndKeepsTheirHistory) {
    CMainFrame& frame = Make();
    ASSERT_NE(frame.console(), nullptr);
    EXPECT_FALSE(frame.console()->isVisibleTo(&frame));  // UI\CmdView is 0 by default
    ASSERT_TRUE(Run(CMainFrame::kCmdConsole));
    EXPECT_TRUE(frame.console()->isVisibleTo(&frame));
    // Showing the console is also stored as a setting: the value goes to 1 along with the window.
    EXPECT_EQ(platform::Registry::read(platform::Hive::CurrentUser, "Software\\Kestrum\\Tarvex\\UI",
                                       "CmdView")
                  ->as_dword(),
              1u);
    QLineEdit* edit = frame.console()->box()->lineEdit();
    // The key is sent to the line edit itself, so the window needs neither to be shown nor to have
    // the focus.
    const auto enter = [edit](const QString& text) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // Three entries give two runs: the first loses its outer blanks, the second is blank and is
    // skipped, and the third runs although it equals the first.
    enter(QStringLiteral("  CP a b  "));
    enter(QStringLiteral("   "));
    enter(QStringLiteral("CP a b"));
    // Trimmed, blank lines not run, and handed on as a line of this computer.
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].first, QStringLiteral("CP a b"));
    EXPECT_EQ(lines_[0].second, KT_CMD_LOCAL);
    // A line forwarded by a second start takes the same road.
    tvx_->informer().send(new KT_MsgCmd(KT_String(u"CP a b"), KT_CMD_LOCAL));
    // Called directly instead of waiting for the event loop, so the message has been handled when
    // the next line checks its effect.
    frame.OnInformer();
    ASSERT_EQ(lines_.size(), 3u);
    EXPECT_EQ(lines_[2], lines_[0]);
    // Three lines have run but the history has two entries: equal lines are not merged into one,
    // and the forwarded line adds none.
    EXPECT_EQ(frame.console()->history(),
              (QStringList{QStringLiteral("CP a b"), QStringLiteral("CP a b")}));
    // Return also empties the field, ready for the next line.
    EXPECT_TRUE(edit->text().isEmpty());
    for (int i = 0; i < 201; ++i) enter(QStringLiteral("line %1").arg(i));
    const QStringList history = frame.console()->history();
    ASSERT_EQ(history.size(), CCmdView::kHistoryMax);
    EXPECT_EQ(history.first(), QStringLiteral("line 200"));
    EXPECT_EQ(history.last(), QStringLiteral("line 1"));
    // Hiding and showing again keeps the history.
    ASSERT_TRUE(Run(CMainFrame::kCmdConsole));
    EXPECT_FALSE(frame.console()->isVisibleTo(&frame));
    ASSERT_TRUE(Run(CMainFrame::kCmdConsole));
    // Equal to the limit again, so the two switches of the console neither cleared the history nor
    // added to it.
    EXPECT_EQ(frame.console()->history().size(), CCmdView::kHistoryMax);
}

TEST_F(FrameCommands, ALineOfThisComputerBringsTheWindowForward) {
    // SetUp() left the library unattended, and then the window would not come forward at all, as
    // the last part of this test shows.
    KT_Informer::set_interactive(true);
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    EXPECT_FALSE(frame.isVisible());
    // A second start without a line: only the window comes.
    tvx_->informer().send(new KT_MsgCmd(KT_String(), KT_CMD_LOCAL));
    frame.OnInformer();
    EXPECT_TRUE(frame.isVisible());
    // The empty line brings the window but is not passed to run_command.
    EXPECT_TRUE(lines_.empty());
    frame.hide();
    // A line from the network runs without taking the screen.
    tvx_->informer().send(new KT_MsgCmd(KT_String(u"CP x y"), KT_CMD_NET));
    frame.OnInformer();
    EXPECT_FALSE(frame.isVisible());
    // The line ran, so the window stayed hidden because of its origin and not because the message
    // was lost.
    ASSERT_EQ(lines_.size(), 1u);
    // Without a user (a dispatch instance) nothing is shown.
    KT_Informer::set_interactive(false);
    tvx_->informer().send(new KT_MsgCmd(KT_String(), KT_CMD_LOCAL));
    frame.OnInformer();
    EXPECT_FALSE(frame.isVisible());
}

// A command line handed over by a second start comes from a program of the user (the analyser's
// download): it runs without bringing the window forward, neither a hidden one nor over the
// sender's window that the user looks at.
TEST_F(FrameCommands, ACommandLineOfAnotherProgramLeavesTheWindowWhereItIs) {
    // With a user present, a window that stays hidden can be put down to the command line and not
    // to unattended mode.
    KT_Informer::set_interactive(true);
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    ASSERT_FALSE(frame.isVisible());
    tvx_->informer().send(new KT_MsgCmd(KT_String(u"CP x y"), KT_CMD_LOCAL));
    frame.OnInformer();
    EXPECT_FALSE(frame.isVisible()) << "a hidden window stays hidden";
    ASSERT_EQ(lines_.size(), 1u);

    // Second half: the window is shown, but another one is active. The wait makes sure the other
    // window really is active before the line arrives; otherwise the check afterwards would prove
    // nothing.
    frame.show();
    QWidget sender;
    sender.setWindowTitle(QStringLiteral("Sender"));
    sender.show();
    sender.activateWindow();
    QApplication::setActiveWindow(&sender);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sender));
    tvx_->informer().send(new KT_MsgCmd(KT_String(u"CP x y"), KT_CMD_LOCAL));
    frame.OnInformer();
    // Activation takes effect through the event loop, so the loop runs for a moment to let an
    // unwanted one show itself.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &sender) << "the sender's window stays active";
    // The count runs on from the first half: one line while hidden, one while shown.
    EXPECT_EQ(lines_.size(), 2u);
    KT_Informer::set_interactive(false);
}

// ---- export and import

// A question of the library shows a main window that is in the tray or minimised, but does not
// bring a shown one forward: the user may be looking at another program's window (the analyser
// that asked for the copy), which the question comes up over by itself.
TEST_F(FrameCommands, AQuestionShowsAHiddenWindowButDoesNotBringAShownOneForward) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    ASSERT_FALSE(frame.isVisible());
    // The flag says whether a window that is already shown is also brought forward; a hidden one
    // is shown even with false. The library is unattended here, which does not hold the window
    // back either.
    RestoreMainFrame(false);
    EXPECT_TRUE(frame.isVisible()) << "a window in the tray comes back for the question";

    QWidget other;
    other.setWindowTitle(QStringLiteral("Other program"));
    other.show();
    other.activateWindow();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    RestoreMainFrame(false);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &other) << "the other window stays in front";
    // The other window is still active from the check above, so the flag alone makes the
    // difference between the two calls.
    RestoreMainFrame(true);
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), &frame) << "a restore brings the window forward";
}

TEST_F(FrameCommands, DataSourcesAreExportedToTheChosenFile) {
    Make();
    // The blanks around the path must be trimmed: the file is looked for under the clean name
    // below.
    answer_ = QString::fromStdString("  " + root_ + "/out.ds  ");
    ASSERT_TRUE(Run(CMainFrame::kCmdExportDs));
    // Asserted, not just expected, because the next lines index into the vector.
    ASSERT_EQ(dialogs_.size(), 1u);
    EXPECT_TRUE(dialogs_[0].save);
    EXPECT_EQ(dialogs_[0].extension, QStringLiteral("ds"));
    // The filter is a row of name and pattern pairs divided by bars; only its first pair is
    // checked.
    EXPECT_TRUE(dialogs_[0].filter.startsWith(QStringLiteral("Tarvex Files (*.ds)|*.ds|")));
    EXPECT_FALSE(Slurp(root_ + "/out.ds").empty());
    answer_ = QString::fromStdString(root_ + "/sites.txt");
    ASSERT_TRUE(Run(CMainFrame::kCmdExportText));
    EXPECT_EQ(dialogs_[1].extension, QStringLiteral("txt"));
    EXPECT_TRUE(fs::exists(root_ + "/sites.txt"));
    EXPECT_TRUE(errors_.empty());
    // A folder that does not exist: reported; a cancelled dialog: nothing.
    answer_ = QString::fromStdString(root_ + "/missing/out.ds");
    ASSERT_TRUE(Run(CMainFrame::kCmdExportDs));
    // The whole vector is compared, so this also shows that the failure was reported exactly once
    // and the exports before it not at all.
    EXPECT_EQ(errors_, (std::vector<QString>{QStringLiteral("Unable to save data sources.")}));
    answer_.clear();
    // Run() is still true, since the command itself was available; the error count staying at 1
    // shows that cancelling is not reported as a failure.
    ASSERT_TRUE(Run(CMainFrame::kCmdExportDs));
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(FrameCommands, ImportsHandTheTrimmedPathAndTheirTypeToTheImportDialog) {
    std::vector<std::pair<QString, int>> imports;
    // The hook stands in for the import dialog and only notes what it is given, so no file has to
    // exist at the path used below.
    hooks_.import_file = [&imports](const QString& path, int type) {
        imports.push_back({path, type});
    };
    Make();
    // Command, the type number handed to the import dialog, and the start of the file filter.
    // Types 1 and 3 share the same filter, so only the number tells them apart.
    const struct {
        int command;
        int type;
        const char* filter;
    } rows[] = {
        {CMainFrame::kCmdImportDs, 0, "Tarvex Files (*.ds)"},
        {CMainFrame::kCmdImportText, 1, "Text Files (*.txt)"},
        {CMainFrame::kCmdImportWsFtp, 2, "WS_FTP Sites (*.ini)"},
        {CMainFrame::kCmdImportCuteFtp, 3, "Text Files (*.txt)"},
        {CMainFrame::kCmdImportVoyager, 4, "CSV Files (*.csv)"},
    };
    answer_ = QStringLiteral("  /home/u/sites.file ");
    for (const auto& row : rows) {
        // Cleared for each row, so the single entry expected below belongs to this command;
        // dialogs_ keeps growing instead and is read from its end.
        imports.clear();
        ASSERT_TRUE(Run(row.command)) << row.type;
        ASSERT_EQ(imports.size(), 1u);
        EXPECT_EQ(imports[0], (std::pair{QStringLiteral("/home/u/sites.file"), row.type}));
        EXPECT_TRUE(dialogs_.back().filter.startsWith(QLatin1String(row.filter))) << row.type;
        EXPECT_FALSE(dialogs_.back().save);
    }
    imports.clear();
    // A path of blanks is empty once trimmed and counts as a cancelled dialog: the command runs
    // but nothing is imported.
    answer_ = QStringLiteral("   ");
    ASSERT_TRUE(Run(CMainFrame::kCmdImportDs));
    EXPECT_TRUE(imports.empty());
}

TEST_F(FrameCommands, CommandsOfMissingWindowsStayDisabled) {
    Make();
    // The base fixture sets no hook for quick connect, editing, import or closing the browse
    // windows. A command whose hook is missing has to be disabled, so that it is never triggered
    // into an empty function.
    for (const int id :
         {CMainFrame::kCmdQuickConnect, CMainFrame::kCmdOptions, CMainFrame::kCmdImportDs,
          CMainFrame::kCmdDsBrowse, CMainFrame::kCmdDsProperties, CMainFrame::kCmdCloseBrowse})
        EXPECT_FALSE(Run(id)) << id;
    EXPECT_TRUE(Run(CMainFrame::kCmdExportDs));  // needs nothing but the tree
}

TEST_F(FrameCommands, OptionsEditTheRootGroup) {
    std::vector<KT_DsTreeNode*> edited;
    hooks_.edit_ds = [&edited](KT_DsTreeNode* node) {
        edited.push_back(node);
        return true;
    };
    Make();
    ASSERT_TRUE(Run(CMainFrame::kCmdOptions));
    ASSERT_EQ(edited.size(), 1u);
    // Pointers are compared: the hook must receive the node of the tree itself, not a copy. In
    // find(), true asks for the group of a kind and false for a data source.
    EXPECT_EQ(edited[0], tvx_->tree().find(KT_DS_NODE_GRP_DS, true));
}

// The data-source pane is the data-source window: its selection and focus drive the commands.
// The main window shown with its data-source view holding the focus; null when it cannot be.
CDsView* FocusedDsView(CMainFrame& frame) {
    frame.show();
    // The cast gives null when the pane is of another class, which the caller then reports as a
    // failed test.
    auto* pane = qobject_cast<CDsFrm*>(frame.DataSourcePane());
    if (!pane) return nullptr;
    CDsView* view = pane->View();
    QApplication::setActiveWindow(&frame);
    view->setFocus();
    // In a window that is not active yet, setFocus() only notes the wish and the focus follows
    // with the activation, so this waits up to five seconds for it to arrive.
    if (!QTest::qWaitFor([view] { return QApplication::focusWidget() == view; }, 5000))
        return nullptr;
    return view;
}

// Works on the real view, where DsCommands below replaces it by hooks, so this also covers the
// link between the window and the pane.
TEST_F(FrameCommands, TheDataSourceCommandsWorkOnTheDataSourceWindow) {
    CMainFrame& frame = Make();
    CDsView* view = FocusedDsView(frame);
    ASSERT_NE(view, nullptr) << "no data-source view with the focus";
    const KT_DsTreeNode* group = tvx_->tree().find(KT_DS_NODE_FTP, true);
    ASSERT_NE(group, nullptr);
    view->SelectNode(group->id());
    // The FTP group is selected, and a new data source has to be of the kind of the group it goes
    // into.
    EXPECT_FALSE(Run(CMainFrame::kCmdDsHttp));  // not in an HTTP folder
    ASSERT_TRUE(Run(CMainFrame::kCmdDsNew));
    // The new data source waits for its name; no second one meanwhile.
    EXPECT_TRUE(view->IsEditingLabel());
    EXPECT_FALSE(Run(CMainFrame::kCmdDsNew));
    EXPECT_FALSE(Run(CMainFrame::kCmdQuickConnect));
}

// The toolbar follows the data-source selection as it changes, before any menu is opened.
TEST_F(FrameCommands, TheToolbarFollowsTheDataSourceSelection) {
    CMainFrame& frame = Make();
    CDsView* view = FocusedDsView(frame);
    ASSERT_NE(view, nullptr) << "no data-source view with the focus";
    const KT_DsTreeNode* group = tvx_->tree().find(KT_DS_NODE_FTP, true);
    const KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(group, nullptr);
    ASSERT_NE(local, nullptr);
    // Looked up once and only read afterwards: the action stays the same object while its state
    // changes.
    const QAction* browse = frame.command(CMainFrame::kCmdToolBrowse);
    ASSERT_NE(browse, nullptr);
    // Run() and RefreshCommandStates() are avoided on purpose here. Either would update the action
    // by itself and hide a toolbar that does not follow the selection.
    view->SelectNode(local->id());
    EXPECT_TRUE(browse->isEnabled()) << "a data source is selected";
    view->SelectNode(group->id());
    EXPECT_FALSE(browse->isEnabled()) << "a folder is selected";
    view->SelectNode(local->id());
    EXPECT_TRUE(browse->isEnabled()) << "a data source is selected again";
}

// ---- data-source commands

class DsCommands : public FrameCommands {
protected:
    // The base fixture comes first, as it creates the facade that the hooks below use. The hooks
    // then take the place of the data-source pane, so a test sets focus, selection and label
    // editing through plain fields and needs no visible window.
    void SetUp() override {
        FrameCommands::SetUp();
        hooks_.ds_view.has_focus = [this] { return focus_; };
        hooks_.ds_view.selected = [this] { return selected_; };
        hooks_.ds_view.editing_label = [this] { return editing_; };
        // group_ names the one kind that is answered with yes.
        hooks_.ds_view.sel_in_group = [this](int kind) { return kind == group_; };
        hooks_.ds_view.create_node = [this](const KT_DsTreeNode& node) {
            created_.push_back(node.type());
            if (node.type() == KT_DS_NODE_HTTP) http_docs_ = node.clone(nullptr) != nullptr;
        };
        hooks_.ds_view.open_item = [this](KT_DsTreeNode* node, bool reuse) {
            opened_.push_back(node);
            EXPECT_TRUE(reuse);
        };
        // Switches the real tree, so tests can read the result from tree().fvrts().
        hooks_.ds_view.show_favorites = [this](bool on) { tvx_->tree().set_fvrts(on); };
        // A selection made by the window is written back to the field that the selected hook
        // answers from, so the next command sees it. The cast is needed because the hook passes a
        // const node while commands ask for a modifiable one.
        hooks_.ds_view.select_node = [this](const KT_DsTreeNode* node) {
            selected_ = const_cast<KT_DsTreeNode*>(node);
        };
        hooks_.edit_ds = [this](KT_DsTreeNode* node) {
            edited_.push_back(node);
            return true;
        };
    }
    // The pane has the focus unless a test says otherwise, since most of its commands are disabled
    // without it.
    bool focus_ = true;
    bool editing_ = false;
    int group_ = 0;
    // Points into the tree and owns nothing. After a command has deleted the node, a test must set
    // this again before the next refresh, which asks for the selection.
    KT_DsTreeNode* selected_ = nullptr;
    std::vector<int> created_;
    bool http_docs_ = false;
    std::vector<KT_DsTreeNode*> opened_;
    std::vector<KT_DsTreeNode*> edited_;
};

TEST_F(DsCommands, NewDataSourcesFollowTheSelectedGroup) {
    Make();
    group_ = KT_DS_NODE_HTTP;
    // With the HTTP group selected an FTP data source is refused, although the pane has the focus.
    EXPECT_FALSE(Run(CMainFrame::kCmdDsFtp));
    ASSERT_TRUE(Run(CMainFrame::kCmdDsNew));  // Ctrl+N: the first kind whose group is selected
    ASSERT_TRUE(Run(CMainFrame::kCmdDsHttp));
    // Both commands arrive at the same hook with the same kind; the refused one left no entry.
    EXPECT_EQ(created_, (std::vector<int>{KT_DS_NODE_HTTP, KT_DS_NODE_HTTP}));
    // No new data source while a label is being edited.
    editing_ = true;
    EXPECT_FALSE(Run(CMainFrame::kCmdDsNew));
}

TEST_F(DsCommands, PropertiesOfAFavouriteEditItsDataSourceAndF2FollowsTheFocus) {
    Make();
    KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    // A favourite is a node of its own that stands for the data source, which is why the two can
    // be told apart by pointer below.
    KT_DsTreeNode* favourite = tvx_->tree().create_fvrt(local);
    ASSERT_NE(favourite, nullptr);
    selected_ = favourite;
    ASSERT_TRUE(Run(CMainFrame::kCmdProperties));  // F2 in the data-source pane
    ASSERT_EQ(edited_.size(), 1u);
    // Properties lead through the favourite to the data source, while browsing below passes on the
    // favourite itself.
    EXPECT_EQ(edited_[0], local);
    ASSERT_TRUE(Run(CMainFrame::kCmdDsBrowse));
    EXPECT_EQ(opened_, (std::vector<KT_DsTreeNode*>{favourite}));
    // Elsewhere F2 is the request's parameters, which needs a selected request.
    focus_ = false;
    EXPECT_FALSE(Run(CMainFrame::kCmdProperties));
    // A sheet already open: no second one.
    focus_ = true;
    hooks_.ds_sheet_open = [] { return true; };
    // The hook was set after the first window was made, so a new window is built with it in place.
    // The tree belongs to the facade and survives this, so selected_ is still valid.
    frame_.reset();
    Make();
    EXPECT_FALSE(Run(CMainFrame::kCmdDsProperties));
}

TEST_F(DsCommands, FavouritesAndAllSwitchTheTreeAndANewFavouriteIsSelected) {
    Make();
    KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    selected_ = local;
    EXPECT_FALSE(Run(CMainFrame::kCmdDsAll));  // already shown
    // One command does three things: it creates the favourite, switches the tree to favourites
    // through show_favorites and selects the new node through select_node, which changes
    // selected_.
    ASSERT_TRUE(Run(CMainFrame::kCmdDsFavorite));
    EXPECT_TRUE(tvx_->tree().fvrts());
    ASSERT_NE(selected_, local);
    EXPECT_EQ(selected_->type(), KT_DS_NODE_FVRT);
    // The next line reads the action directly instead of through Run(), so the states have to be
    // refreshed by hand.
    frame_->RefreshCommandStates();
    EXPECT_TRUE(frame_->command(CMainFrame::kCmdDsFavorites)->isChecked());
    // Enabled now, because the tree shows the favourites; the same command was refused at the
    // start.
    ASSERT_TRUE(Run(CMainFrame::kCmdDsAll));
    EXPECT_FALSE(tvx_->tree().fvrts());
}

TEST_F(DsCommands, ADataSourceIsDeletedAfterTheQuestionWhichAnsweredNoKeepsIt) {
    Make();
    // This node is only a template on the stack. The tree returns a node of its own, and that one
    // is selected.
    KT_DsTreeNodeFtp node;
    node.set_name(Ku("gone"));
    node.params_ftp().set_addr_dst(Ku("127.0.0.1:2121"));
    KT_DsTreeNode* made =
        tvx_->tree().create(tvx_->tree().find(KT_DS_NODE_FTP, true), &node, 0, true);
    ASSERT_NE(made, nullptr);
    selected_ = made;
    // Unattended the question takes its default answer, no.
    ASSERT_TRUE(Run(CMainFrame::kCmdDelete));
    // The command ran but the data source is still there, which is how the default answer shows.
    EXPECT_NE(tvx_->tree().find(Ku("gone")), nullptr);
    // Without the question (UI\PromptDelDs = 0) it goes.
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "PromptDelDs",
                                          platform::RegValue::dword(0)));
    ASSERT_TRUE(Run(CMainFrame::kCmdDelete));
    // Searched by name, because the pointers made and selected_ must not be used once the node is
    // deleted.
    EXPECT_EQ(tvx_->tree().find(Ku("gone")), nullptr);
    // The root group can never be deleted.
    selected_ = tvx_->tree().find(KT_DS_NODE_GRP_DS, true);
    EXPECT_FALSE(Run(CMainFrame::kCmdDsDelete));
}

TEST_F(DsCommands, FoldersTemporaryDataSourcesAndWatches) {
    std::vector<KT_FileManId> watched;
    // Only the id is noted; the watch parameters are left as they came.
    hooks_.edit_watch = [&watched](const KT_FileManId& ds, KT_FileReqTransParamsWatch&) {
        watched.push_back(ds);
        return false;
    };
    Make();
    // A folder of the FTP group's kind; none in the root group while all data sources show.
    selected_ = tvx_->tree().find(KT_DS_NODE_FTP, true);
    // group_ is still 0 here, so the folder command goes by the selected node and not by the
    // answer of sel_in_group.
    ASSERT_TRUE(Run(CMainFrame::kCmdDsFolder));
    EXPECT_EQ(created_, (std::vector<int>{KT_DS_NODE_GRP}));
    selected_ = tvx_->tree().find(KT_DS_NODE_GRP_DS, true);
    EXPECT_FALSE(Run(CMainFrame::kCmdDsFolder));
    // "Temporary" is checked for a temporary data source, and choosing it keeps it.
    KT_DsTreeNodeFtp node;
    node.set_name(Ku("once"));
    node.params_ftp().set_addr_dst(Ku("127.0.0.1:2121"));
    node.opts()->set_temporary(true);
    KT_DsTreeNode* made =
        tvx_->tree().create(tvx_->tree().find(KT_DS_NODE_FTP, true), &node, 0, true);
    ASSERT_NE(made, nullptr);
    selected_ = made;
    // A refresh without a trigger: the check mark must be read before the command is chosen, since
    // choosing it removes the mark.
    frame_->RefreshCommandStates();
    EXPECT_TRUE(frame_->command(CMainFrame::kCmdDsTemporary)->isChecked());
    ASSERT_TRUE(Run(CMainFrame::kCmdDsTemporary));
    // Looked up again by name instead of through made, so the test does not depend on the command
    // keeping the same node.
    KT_DsTreeNode* kept = tvx_->tree().find(Ku("once"));
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->opts()->temporary());
    selected_ = kept;
    // It works in one direction only: once the data source is permanent, the command is disabled.
    EXPECT_FALSE(Run(CMainFrame::kCmdDsTemporary));
    // The watch sheet opens over the data source; not over the local computer.
    ASSERT_TRUE(Run(CMainFrame::kCmdDsWatch));
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0], kept->id());
    selected_ = tvx_->tree().find(KT_DS_NODE_STD, false);
    EXPECT_FALSE(Run(CMainFrame::kCmdDsWatch));
}

// Every data-source and application command's state over the selections that decide it, as
// the main window's rules table gives them: one row per situation, one column per command.
TEST_F(DsCommands, DataSourceAndApplicationCommandStatesFollowTheirRules) {
    // Without these hooks quick connect, import and watch would be disabled in every row, and the
    // table could not show the rules that depend on the selection.
    hooks_.quick_connect = [] {};
    hooks_.import_file = [](const QString&, int) {};
    hooks_.edit_watch = [](const KT_FileManId&, KT_FileReqTransParamsWatch&) { return false; };
    Make();
    KT_DsTree& tree = tvx_->tree();
    KT_DsTreeNode* ftp_group = tree.find(KT_DS_NODE_FTP, true);
    KT_DsTreeNode* root = tree.find(KT_DS_NODE_GRP_DS, true);
    KT_DsTreeNode* local = tree.find(KT_DS_NODE_STD, false);
    ASSERT_NE(ftp_group, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(local, nullptr);
    KT_DsTreeNodeGrpFtp folder_template;
    folder_template.set_name(Ku("inner"));
    // A folder inside the FTP group can be renamed and deleted, the group itself cannot; the table
    // has a row for each.
    KT_DsTreeNode* inner = tree.create(ftp_group, &folder_template, 0, true);
    KT_DsTreeNodeFtp ftp_template;
    ftp_template.set_name(Ku("plain"));
    ftp_template.params_ftp().set_addr_dst(Ku("127.0.0.1:2121"));
    KT_DsTreeNode* plain = tree.create(ftp_group, &ftp_template, 0, true);
    // The template is used again with another name and address; the node made from it before keeps
    // its own values.
    ftp_template.set_name(Ku("once"));
    ftp_template.params_ftp().set_addr_dst(Ku("127.0.0.2:2121"));
    ftp_template.opts()->set_temporary(true);
    KT_DsTreeNode* once = tree.create(ftp_group, &ftp_template, 0, true);
    ASSERT_TRUE(inner && plain && once);

    // The order here is the order of the letters in each row's states. A command added here needs
    // a letter at the same place in every row; the size check in the loop notices a missing letter
    // but not two that are swapped.
    constexpr int kColumns[] = {
        CMainFrame::kCmdDsBrowse,     CMainFrame::kCmdDsClose,  CMainFrame::kCmdDsFolder,
        CMainFrame::kCmdDsFtp,        CMainFrame::kCmdDsHttp,   CMainFrame::kCmdDsSftp,
        CMainFrame::kCmdDsNew,        CMainFrame::kCmdDsRename, CMainFrame::kCmdDsDelete,
        CMainFrame::kCmdDsProperties, CMainFrame::kCmdDsWatch,  CMainFrame::kCmdDsFavorite,
        CMainFrame::kCmdDsTemporary,  CMainFrame::kCmdDsAll,    CMainFrame::kCmdDsFavorites,
        CMainFrame::kCmdQuickConnect, CMainFrame::kCmdOptions,  CMainFrame::kCmdExportDs,
        CMainFrame::kCmdImportWsFtp,  CMainFrame::kCmdDelete,   CMainFrame::kCmdProperties};
    struct Row {
        const char* situation;
        KT_DsTreeNode* node;
        int group;  // the kind IsSelInGroup answers for
        bool focus;
        bool editing;
        bool favourites;
        // One letter per column (blanks between groups): E enabled, - disabled, C enabled and
        // checked.
        const char* states;
    };
    // Read a row with its blanks removed. In "temporary data source" the letters are E--E--E EEEE
    // EC and so on; the one at index 12 is C, and kColumns[12] is kCmdDsTemporary, so that command
    // must be enabled and checked. The root group has two rows because its folder command depends
    // on whether the favourites are shown.
    const Row rows[] = {
        // Browse Close Folder Ftp Http Sftp New, Rename Delete Properties Watch, Favourite
        // Temporary, All Favorites, QuickConnect Options Export Import, Del F2
        {"nothing selected", nullptr, 0, true, false, false, "------- ---- -- -E EEEE --"},
        {"top FTP folder", ftp_group, KT_DS_NODE_FTP, true, false, false,
         "--EE--E --E- -- -E EEEE -E"},
        {"folder in a folder", inner, KT_DS_NODE_FTP, true, false, false,
         "--EE--E EEE- -- -E EEEE EE"},
        {"FTP data source", plain, KT_DS_NODE_FTP, true, false, false,
         "E--E--E EEEE E- -E EEEE EE"},
        {"temporary data source", once, KT_DS_NODE_FTP, true, false, false,
         "E--E--E EEEE EC -E EEEE EE"},
        {"local computer", local, 0, true, false, false, "E------ --E- E- -E EEEE -E"},
        {"root group, all data sources", root, 0, true, false, false, "------- --E- -- -E EEEE -E"},
        {"root group, favourites", root, 0, true, false, true, "--E---- --E- -- E- EEEE -E"},
        {"name being edited", plain, KT_DS_NODE_FTP, true, true, false,
         "E------ ---- E- -E ---- --"},
        {"focus in another pane", plain, KT_DS_NODE_FTP, false, false, false,
         "------- ---- -- -E EEEE --"},
    };
    for (const Row& row : rows) {
        // The row is copied into the fields that the hooks answer from; the favourites switch is
        // set on the tree itself. The window sees both at the refresh that follows.
        selected_ = row.node;
        group_ = row.group;
        focus_ = row.focus;
        editing_ = row.editing;
        tree.set_fvrts(row.favourites);
        frame_->RefreshCommandStates();
        std::string states = row.states;
        std::erase(states, ' ');
        ASSERT_EQ(states.size(), std::size(kColumns)) << row.situation;
        for (std::size_t i = 0; i < std::size(kColumns); ++i) {
            const QAction* action = frame_->command(kColumns[i]);
            ASSERT_NE(action, nullptr) << kColumns[i];
            // Both E and C mean enabled, so only the dash is tested here.
            EXPECT_EQ(action->isEnabled(), states[i] != '-')
                << row.situation << ": command " << kColumns[i];
            // All and Favorites are left out, because the one shown is checked and disabled at
            // once, which no single letter stands for; they are checked after the loop.
            if (action->isCheckable() && kColumns[i] != CMainFrame::kCmdDsAll &&
                kColumns[i] != CMainFrame::kCmdDsFavorites) {
                EXPECT_EQ(action->isChecked(), states[i] == 'C')
                    << row.situation << ": command " << kColumns[i] << " checked";
            }
        }
        // All and Favorites: the one shown is checked and disabled.
        EXPECT_EQ(frame_->command(CMainFrame::kCmdDsAll)->isChecked(), !row.favourites);
        EXPECT_EQ(frame_->command(CMainFrame::kCmdDsFavorites)->isChecked(), row.favourites);
    }
    tree.set_fvrts(false);
}

// The commands of the program as a whole: always there, or by the state they name.
TEST_F(FrameCommands, ApplicationCommandStatesFollowTheirRules) {
    bool browse_visible = false;
    // Captures the local variable by reference, so changing it later takes effect at the next
    // refresh without a new window.
    hooks_.browse_window_visible = [&browse_visible] { return browse_visible; };
    hooks_.close_browse_windows = [] {};
    CMainFrame& frame = Make();
    // Only reads the state and does not trigger, unlike Run(): the commands looked at here include
    // leaving the program and shutting down.
    const auto enabled = [&frame](int id) {
        frame.RefreshCommandStates();
        return frame.command(id)->isEnabled();
    };
    for (const int id :
         {static_cast<int>(CMainFrame::kCmdExit), static_cast<int>(CMainFrame::kCmdServiceMode),
          static_cast<int>(CMainFrame::kCmdConsole)})
        EXPECT_TRUE(enabled(id)) << id;
    // The automatic modes while some request is not processed.
    for (const int id : {static_cast<int>(CMainFrame::kCmdAutoExit),
                         static_cast<int>(CMainFrame::kCmdAutoShutdown),
                         static_cast<int>(CMainFrame::kCmdAutoSuspend)})
        EXPECT_EQ(enabled(id), !tvx_->all_proc()) << id;
    // Restore while the window is hidden or minimised, not while it shows.
    EXPECT_TRUE(enabled(CMainFrame::kCmdRestore));
    frame.show();
    EXPECT_FALSE(enabled(CMainFrame::kCmdRestore));
    frame.showMinimized();
    // The change to minimised may need the event loop before the window reports it. Where the
    // platform does not minimise the window, the check below is skipped.
    QApplication::processEvents();
    if (frame.isMinimized()) {
        EXPECT_TRUE(enabled(CMainFrame::kCmdRestore));
    }
    frame.hide();
    // Closing all browse windows needs a visible one.
    EXPECT_FALSE(enabled(CMainFrame::kCmdCloseBrowse));
    browse_visible = true;
    EXPECT_TRUE(enabled(CMainFrame::kCmdCloseBrowse));
}

TEST_F(FrameCommands, TheServiceCommandSwitchesTheBackgroundService) {
    const fs::path bin = fs::path(root_) / "bin";
    fs::create_directories(bin);
    const fs::path calls = fs::path(root_) / "calls";
    std::ofstream(bin / "systemctl") << "#!/bin/sh\necho \"$@\" >> '" << calls.string() << "'\n";
    fs::permissions(bin / "systemctl", fs::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
    CTarvexApp& app = CTarvexApp::Get();
    // The application object outlives a single test, so the starting state is set explicitly; the
    // first run of the command then switches on and the second off.
    app.service_mode = false;
    CMainFrame& frame = Make();
    ASSERT_TRUE(Run(CMainFrame::kCmdServiceMode));
    EXPECT_TRUE(app.service_mode);
    EXPECT_TRUE(frame.command(CMainFrame::kCmdServiceMode)->isChecked());
    // Three things must agree after each switch: the flag, the check mark or flag shown, and the
    // unit file on the disk.
    EXPECT_TRUE(fs::exists(ServiceMode::UnitPath()));
    ASSERT_TRUE(Run(CMainFrame::kCmdServiceMode));
    EXPECT_FALSE(app.service_mode);
    EXPECT_FALSE(fs::exists(ServiceMode::UnitPath()));
    EXPECT_NE(Slurp(calls.string()).find("enable"), std::string::npos);
    EXPECT_TRUE(errors_.empty());
    // The environment belongs to the whole process, so PATH is put back for the tests that follow.
    qputenv("PATH", path);
}

// ---- edit commands

TEST_F(FrameCommands, EditCommandsWorkOnTheFocusedTextField) {
    CMainFrame& frame = Make();
    frame.show();
    // The console is hidden by default, and a hidden field cannot take the focus.
    ASSERT_TRUE(Run(CMainFrame::kCmdConsole));
    QLineEdit* edit = frame.console()->box()->lineEdit();
    QApplication::setActiveWindow(&frame);
    edit->setFocus();
    QWidget* const box = frame.console()->box();
    // An editable combo box is the focus proxy of its line edit, so the focus may be reported on
    // the box although the field was asked for; either will do.
    ASSERT_TRUE(QTest::qWaitFor(
        [edit, box] {
            QWidget* focus = QApplication::focusWidget();
            return focus == edit || focus == box;
        },
        5000))
        << "the console's text field did not take the focus";
    edit->setText(QStringLiteral("RESUME 7"));
    edit->deselect();
    EXPECT_FALSE(Run(CMainFrame::kCmdCopy));  // nothing selected
    ASSERT_TRUE(Run(CMainFrame::kCmdSelectAll));
    EXPECT_FALSE(Run(CMainFrame::kCmdSelectAll));  // everything is selected already
    // Copying leaves the selection in place, which the cut below relies on.
    ASSERT_TRUE(Run(CMainFrame::kCmdCopy));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("RESUME 7"));
    ASSERT_TRUE(Run(CMainFrame::kCmdCut));
    EXPECT_TRUE(edit->text().isEmpty());
    ASSERT_TRUE(Run(CMainFrame::kCmdPaste));
    EXPECT_EQ(edit->text(), QStringLiteral("RESUME 7"));
    // Undo takes back one step, the paste, and so returns to the empty field left by the cut and
    // not to the text before it.
    ASSERT_TRUE(Run(CMainFrame::kCmdUndo));
    EXPECT_TRUE(edit->text().isEmpty());
}

// ---- help search

TEST_F(FrameCommands, HelpSearchListsThePagesHoldingEveryWord) {
    const std::string help = root_ + "/install/help/";
    // One page lies in the help folder itself and two in html, so the search has to go into
    // subfolders and give its results relative to the help folder.
    std::ofstream(help + "index.htm") << "<html><head><title>Contents</title></head><body>"
                                         "Transfer requests</body></html>";
    std::ofstream(help + "html/cmdline.htm")
        << "<html><head><title>Command line</title></head><body><p>The <b>CP</b> verb copies "
           "files; requests resume.</p></body></html>";
    std::ofstream(help + "html/quickconn.htm")
        << "<html><head><title>Quick connect</title></head><body>Connect to a server "
           "quickly. <!-- copies --></body></html>";
    EXPECT_EQ(HelpWindow::SearchHelp(QStringLiteral("copies")),
              QStringList{QStringLiteral("html/cmdline.htm")});  // not in a comment
    // Upper and lower case do not matter. Both pages hold the word, and the list comes in the
    // order of the paths.
    EXPECT_EQ(HelpWindow::SearchHelp(QStringLiteral("REQUESTS")),
              (QStringList{QStringLiteral("html/cmdline.htm"), QStringLiteral("index.htm")}));
    // The index page holds "requests" but not "resume", so it drops out: every word is required.
    EXPECT_EQ(HelpWindow::SearchHelp(QStringLiteral("requests resume")),
              QStringList{QStringLiteral("html/cmdline.htm")});
    // A search without words finds nothing, not every page.
    EXPECT_TRUE(HelpWindow::SearchHelp(QStringLiteral("   ")).isEmpty());
    // The window lists them; choosing one shows it.
    ASSERT_TRUE(HelpWindow::ShowSearch(QStringLiteral("quickly")));
    HelpWindow* window = HelpWindow::Instance();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->results()->count(), 1);
    // The list shows the title of the page, while choosing the entry must lead to its file.
    EXPECT_EQ(window->results()->item(0)->text(), QStringLiteral("Quick connect"));
    // The signal is emitted directly, in place of a double click or the Return key on the entry.
    emit window->results()->itemActivated(window->results()->item(0));
    EXPECT_TRUE(
        window->browser()->source().toLocalFile().endsWith(QStringLiteral("html/quickconn.htm")));
    window->close();
}

// ---- dialogs of the property pages

KT_PaneInfo TwoPanes() {
    KT_PaneInfo info;
    KT_PaneLayout tree(KT_String(u"TREE_"), KT_String(u"Directory tree"));
    // Colours are stored with blue in the high byte and red in the low one, the reverse of
    // QColor's order: 0x00FF0000 comes out as QColor(0, 0, 255) in the dialog.
    tree.set_clr_bckg(0x00FF0000);  // blue
    // The picture is switched off but its path is set all the same, so the tests can see that the
    // path is not lost.
    tree.set_disp_bckg_img(false);
    tree.set_path_bckg_img(KT_String(u"/pics/tree.bmp"));
    KT_PaneLayout list(KT_String(u"LIST_"), KT_String(u"File list"));
    EXPECT_TRUE(info.insert(tree));
    EXPECT_TRUE(info.insert(list));
    return info;
}

TEST(LayoutPaneDialog, EachPaneKeepsItsEditsAndCancelDropsThemAll) {
    qt_test::App();
    KT_PaneInfo info = TwoPanes();
    // A full copy from before the dialog, to show after the cancel that nothing was written
    // through.
    const KT_PaneInfo before = info;
    {
        CDlgLayoutPane dialog(info);
        ASSERT_EQ(dialog.pane_list()->count(), 2);
        // A pane whose picture is off shows its path, greyed.
        const int tree = dialog.pane_list()->findText(QStringLiteral("Directory tree"));
        dialog.pane_list()->setCurrentIndex(tree);
        EXPECT_EQ(dialog.picture()->text(), QStringLiteral("/pics/tree.bmp"));
        EXPECT_FALSE(dialog.picture()->isEnabled());
        EXPECT_FALSE(dialog.browse()->isEnabled());
        EXPECT_EQ(dialog.background(), QColor(0, 0, 255));
        dialog.SetBackground(QColor(0, 255, 0));
        dialog.show_picture()->setChecked(true);
        EXPECT_TRUE(dialog.picture()->isEnabled());
        // There are two entries, so 1 - tree is the index of the other one.
        dialog.pane_list()->setCurrentIndex(1 - tree);
        dialog.SetTextColour(QColor(255, 0, 0));
        // Going to the other pane and back shows that the edits of the first were stored on
        // leaving it and not mixed with the colour set in between.
        dialog.pane_list()->setCurrentIndex(tree);
        EXPECT_EQ(dialog.background(), QColor(0, 255, 0));
        EXPECT_TRUE(dialog.show_picture()->isChecked());
        dialog.reject();
    }
    EXPECT_TRUE(info == before);
    // The second round makes similar edits but ends with the first button of the box, so the edits
    // of both panes must arrive in info.
    CDlgLayoutPane dialog(info);
    const int tree = dialog.pane_list()->findText(QStringLiteral("Directory tree"));
    dialog.pane_list()->setCurrentIndex(tree);
    dialog.SetBackground(QColor(0, 255, 0));
    dialog.pane_list()->setCurrentIndex(1 - tree);
    dialog.SetTextColour(QColor(255, 0, 0));
    // exec() does not return until the dialog closes, so the click is queued beforehand and is
    // carried out once the dialog's own event loop runs.
    QMetaObject::invokeMethod(
        &dialog, [&dialog] { dialog.findChild<QDialogButtonBox*>()->buttons().first()->click(); },
        Qt::QueuedConnection);
    (void)dialog.exec();
    // Green is 0x0000FF00 in either byte order; the red text colour below is 0x000000FF, which
    // shows that it is turned round again on the way back.
    EXPECT_EQ(info.layout(KT_String(u"TREE_")).clr_bckg(), 0x0000FF00u);
    EXPECT_EQ(info.layout(KT_String(u"LIST_")).clr_txt(), 0x000000FFu);
    // The picture is still switched off in this round, and its path survives the OK.
    EXPECT_EQ(U8(info.layout(KT_String(u"TREE_")).path_bckg_img(false)), "/pics/tree.bmp");
}

TEST(PassSetDialog, OnlyEqualPasswordsAreTaken) {
    qt_test::App();
    KT_Informer::set_interactive(false);
    // Two empty fields count as equal and are accepted. The comparison is exact: a different case
    // or a trailing blank is enough to refuse.
    const struct {
        const char* first;
        const char* second;
        bool accepted;
    } rows[] = {
        {"", "", true},
        {"Secret-1", "Secret-1", true},
        {"Secret-1", "secret-1", false},
        {"Secret-1", "Secret-1 ", false},
    };
    for (const auto& row : rows) {
        CDlgPassSet dialog;
        dialog.first()->setText(QString::fromUtf8(row.first));
        dialog.second()->setText(QString::fromUtf8(row.second));
        // Unattended the dialog answers OK by itself; a refused OK leaves it cancelled.
        const int result = dialog.exec();
        EXPECT_EQ(result == QDialog::Accepted, row.accepted) << row.first << "/" << row.second;
        // After a refusal the password is not looked at, since the dialog was cancelled.
        if (row.accepted) {
            EXPECT_EQ(dialog.password(), QString::fromUtf8(row.first));
        }
    }
    // There is no fixture here to do it, so the test switches interactive mode on again itself.
    KT_Informer::set_interactive(true);
}

TEST(SiteMapExport, TheFileIsWrittenAndCheckedBeforeSuccess) {
    qt_test::App();
    KT_Informer::set_interactive(false);
    const std::string dir = (fs::temp_directory_path() / "tvx-sitemap").string();
    fs::create_directories(dir);
    // One of the three is a PDF, which shows below that switching off the web-only filter lets
    // every document through.
    const std::vector<KT_String> docs{KT_String(u"/index.html"), KT_String(u"/docs/a.pdf"),
                                      KT_String(u"/docs/b.htm")};
    {
        CDlgExportSM dialog(KT_String(u"www.example.org"), docs);
        EXPECT_EQ(dialog.format()->currentIndex(), 0);
        EXPECT_TRUE(dialog.web_only()->isChecked());
        dialog.format()->setCurrentIndex(1);
        // Takes the place of the file dialog, so the click on the browse button fills in the path
        // without a user.
        dialog.choose_file = [&dir](const QString&) {
            return QString::fromStdString(dir + "/map.txt");
        };
        dialog.browse()->click();
        dialog.web_only()->setChecked(false);
        // Queued for the same reason as in the pane dialog: the click has to arrive while exec()
        // is running.
        QMetaObject::invokeMethod(
            &dialog,
            [&dialog] { dialog.findChild<QDialogButtonBox*>()->buttons().first()->click(); },
            Qt::QueuedConnection);
        (void)dialog.exec();
    }
    EXPECT_EQ(Slurp(dir + "/map.txt"),
              "http://www.example.org/index.html\r\nhttp://www.example.org/docs/a.pdf\r\n"
              "http://www.example.org/docs/b.htm\r\n");
    EXPECT_TRUE(CDlgExportSM::WriteChecked(QString::fromStdString(dir + "/x.bin"), "abc"));
    // A missing folder is not created; the write fails and is reported as false.
    EXPECT_FALSE(CDlgExportSM::WriteChecked(QString::fromStdString(dir + "/none/x.bin"), "abc"));
    fs::remove_all(dir);
    KT_Informer::set_interactive(true);
}

}  // namespace main_frame_cmds_test
