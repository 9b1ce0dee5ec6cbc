// The main window: the dispatch of the library's messages (oldest first, each kind to its
// branch, unknown kinds back to their sender, error boxes only while interactive, command lines
// to the command processor, the automatic exit, shutdown and suspend, speeds, request outcomes
// flashing the tray icon with or without sound), its panes and layout, and a picture of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_sess_msg.h"
#include "core/kt_utf8.h"
#include "facade/kt_cmd_proc.h"
#include "facade/kt_tvx.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_layout.h"
#include "platform/registry.h"
#include "private_bus.h"
#include "qt_app.h"
#include "req_snapshots.h"
#include "requests/kt_tmp_file_man.h"
#include "shot_path.h"
#include "transfer/client/main/main_frame_rules.h"
#include "transfer/client/main/ui/main_frame.h"
#include "transfer/client/panes/ui/file_splitter.h"
#include "transfer/client/requests/req_rows.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"
#include "transfer/client/requests/ui/trans_list_frm.h"
#include "transfer/client/requests/ui/trans_list_view.h"
#include "transfer/client/shell/ui/lib_hooks.h"
#include "transfer/client/shell/ui/tarvex_app.h"

namespace main_frame_test {

using namespace tarvex;
using req_snapshots::Snap;

// Turns UTF-8 text into the library's KT_String, which the path and command calls below take. The
// length goes along explicitly, as a 32-bit count, so the conversion does not look for a
// terminating zero.
KT_String Ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

// ---- rules ----

TEST(MainFrameRules, TheAutomaticModesPlanTheirAction) {
    struct Case {
        AutoMode mode;
        bool count_down;
        AutoAction action;
    };
    // The table pins down that plain Exit is the one acting mode without a count-down.
    // ExitAfterCountDown plans the same action but asks first, which is why the two exist as
    // separate modes.
    const Case cases[] = {
        {AutoMode::Off, false, AutoAction::None},
        {AutoMode::Exit, false, AutoAction::Exit},
        {AutoMode::ExitAfterCountDown, true, AutoAction::Exit},
        {AutoMode::Shutdown, true, AutoAction::PowerOff},
        {AutoMode::Suspend, true, AutoAction::Suspend},
    };
    // The mode is printed as a number on failure, since all rows share the same two expectations
    // and the line alone would not tell which row broke.
    for (const Case& c : cases) {
        const AutoPlan plan = PlanAutoAction(c.mode);
        EXPECT_EQ(plan.count_down, c.count_down) << int(c.mode);
        EXPECT_EQ(plan.action, c.action) << int(c.mode);
    }
    // Toggling Exit from Off yields ExitAfterCountDown, not Exit: a user who picks the command
    // gets a count-down. Choosing the mode that is already set turns it off, and choosing a
    // different one replaces it, as Shutdown gives way to Suspend.
    EXPECT_EQ(ToggledAutoMode(AutoMode::Off, AutoMode::Exit), AutoMode::ExitAfterCountDown);
    EXPECT_EQ(ToggledAutoMode(AutoMode::Exit, AutoMode::Exit), AutoMode::Off);
    EXPECT_EQ(ToggledAutoMode(AutoMode::Shutdown, AutoMode::Suspend), AutoMode::Suspend);
    EXPECT_EQ(ToggledAutoMode(AutoMode::Suspend, AutoMode::Suspend), AutoMode::Off);
}

TEST(MainFrameRules, FlashingRestartsSoundsAndIcons) {
    // State 0 stands for nothing to report and starts no flashing. An idle icon starts for an
    // outcome, and a flashing one restarts when the outcome differs from the one being shown; the
    // same outcome again leaves it running, except for state 4.
    EXPECT_FALSE(FlashRestarts(0, false, 0));
    EXPECT_TRUE(FlashRestarts(2, false, 2));
    EXPECT_FALSE(FlashRestarts(2, true, 2));  // errors twice while flashing for errors
    EXPECT_TRUE(FlashRestarts(1, true, 2));
    EXPECT_TRUE(FlashRestarts(4, true, 4));  // a start always restarts
    EXPECT_EQ(FlashSound(1), "sounds/reqdone.wav");
    EXPECT_EQ(FlashSound(2), "sounds/reqerr.wav");
    EXPECT_EQ(FlashSound(3), "sounds/reqerrs.wav");
    EXPECT_EQ(FlashSound(4), "");
    // The second argument is the phase of the flashing. The outcome's own icon shows in the on
    // phase only, so the error state 2 falls back to the normal icon in the off phase.
    EXPECT_EQ(FlashIcon(1, true), TrayIconKind::Done);
    EXPECT_EQ(FlashIcon(3, true), TrayIconKind::Error);
    EXPECT_EQ(FlashIcon(4, true), TrayIconKind::Normal);
    EXPECT_EQ(FlashIcon(2, false), TrayIconKind::Normal);
    // The title depends on the window's width, and these two values sit on either side of the
    // switch: 259 still gets the short title and 260 the full one. The first-start test meets the
    // same rule with real window widths.
    EXPECT_EQ(HelpMenuTitle(259), "?");
    EXPECT_EQ(HelpMenuTitle(260), "&Help");
}

// ---- the window over a real facade ----

// Hands request notifications to the facade's request model, as the transfer manager does.
class ModelFeeder : public KT_MsgProcessor {
public:
    // Keeps a reference to the fixture's unique_ptr rather than to the KT_Tvx itself, because the
    // feeder is built together with the fixture while the pointer is still empty. SetUp fills it
    // later, and each call then reaches the facade that is current at that moment.
    explicit ModelFeeder(const std::unique_ptr<KT_Tvx>& tvx) : tvx_(tvx) {}
    // Needs a live facade: the pointer is followed without a check, so a message carrying this
    // processor must be handled before TearDown resets tvx_.
    bool process_ntf(KT_Msg* msg) override { return tvx_->man_info().process_ntf(msg, nullptr); }

private:
    const std::unique_ptr<KT_Tvx>& tvx_;
};

// Records the messages handed back to it.
class Recorder : public KT_MsgProcessor {
public:
    // Only the kind is kept, not the message pointer, so the expectations do not depend on how
    // long the message lives after it was handed back.
    bool process_ntf(KT_Msg* msg) override {
        kinds.push_back(msg->type());
        return true;
    }
    std::vector<KT_MSG> kinds;
};

// Closes every modal box shown while it lives and keeps its title and, for a message box, its
// text.
class BoxCloser {
public:
    // A modal box runs its own event loop inside the call that opened it, so the test's code
    // stands still until the box closes. The timer keeps firing in that nested loop, about every
    // 20 ms, and closes the box from there; without it such a test would hang.
    BoxCloser() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                titles.push_back(box->windowTitle());
                const auto* message = qobject_cast<QMessageBox*>(box);
                // A dialog that is no QMessageBox adds an empty text, so titles and texts stay the
                // same length and an index means the same box in both.
                texts.push_back(message ? message->text() : QString());
                box->close();
            }
        });
        timer_.start();
    }
    std::vector<QString> titles;
    std::vector<QString> texts;

private:
    // The timeout handler captures this object. Since the timer is a member it ends with the
    // object, and no tick can reach a closer that is gone.
    QTimer timer_;
};

// Gives each test its own directory, facade and recorded hooks. The hooks stand in for what would
// disturb the machine or block the run, such as exiting, switching off, suspending and showing
// boxes, and the vectors and counters below keep what was asked of them.
class MainFrame : public ::testing::Test {
protected:
    // The order matters: the application object comes first, the paths are set before the parts
    // that are initialised after them, and the hooks are filled last but still before Make()
    // passes them to the window. A test that wants another hook changes hooks_ before calling
    // Make().
    void SetUp() override {
        qt_test::App();
        std::string tmpl = (std::filesystem::temp_directory_path() / "tvx-frame-XXXXXX").string();
        // mkdtemp replaces the six X characters inside tmpl itself and returns that same buffer,
        // so the name has to be a writable string. The unique directory keeps runs from seeing
        // each other's files.
        root_ = ::mkdtemp(tmpl.data());
        std::filesystem::create_directories(root_ + "/user");
        std::filesystem::create_directories(root_ + "/requests");
        ASSERT_TRUE(KT_File::set_path(KT_PATH_USER_DATA, Ku(root_ + "/user")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_INSTALL_DATA, Ku(root_ + "/install")));
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, Ku(root_ + "/requests")));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        // The temporary stream creates an empty data-source file and closes it at the end of the
        // statement, so it exists before load_ds runs.
        std::ofstream(root_ + "/user/tarvex.ds").flush();
        tvx_ = std::make_unique<KT_Tvx>();
        // Whatever loading put into the informer's queue is popped and destroyed right after, so a
        // test that checks the queue or the recorded errors sees its own messages only.
        ASSERT_TRUE(tvx_->load_ds(nullptr));
        while (KT_Msg* msg = tvx_->informer().pop()) KT_Informer::destroy(msg);
        // The flag is static and thus shared by all tests in the process. It is off by default
        // here, so no test meets an unexpected box; those that need boxes switch it on themselves,
        // and TearDown sets it back to true.
        KT_Informer::set_interactive(false);
        KT_FileReqInfo::set_add_init_cnt(5);
        (void)platform::Registry::delete_key(platform::Hive::CurrentUser,
                                             "Software\\Kestrum\\Tarvex");
        hooks_.report_error = [this](const QString& text) { errors_.push_back(text); };
        hooks_.run_command = [this](const KT_String& line, KT_CMD_ORIGIN origin) {
            lines_.push_back({QString::fromUtf16(line.data(), line.length()), origin});
        };
        // The answer is read at the moment of the call, not when the hook is set, so a test can
        // change count_down_answer_ while its window lives. True lets the planned action go ahead
        // and false cancels it.
        hooks_.count_down = [this](AutoMode mode) {
            count_downs_.push_back(mode);
            return count_down_answer_;
        };
        hooks_.begin_exit = [this](int code) { exits_.push_back(code); };
        hooks_.power_off = [this] { ++power_offs_; };
        hooks_.suspend = [this] { ++suspends_; };
        hooks_.play_sound = [this](const QString& file) { sounds_.push_back(file); };
    }
    void TearDown() override {
        // The window goes first because it was built on *tvx_, and its end may still call hooks
        // such as power_off that write into this fixture. The directory is removed last, with an
        // error code so that a failed removal does not throw.
        frame_.reset();
        tvx_.reset();
        KT_Informer::set_interactive(true);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The returned reference is valid until frame_ is reset. A test that needs a second window
    // resets frame_ first: the assignment alone would build the new window while the old one still
    // lives, before the old one had stored its layout.
    CMainFrame& Make() {
        frame_ = std::make_unique<CMainFrame>(CTarvexApp::Get(), *tvx_, hooks_);
        EXPECT_TRUE(frame_->Create());
        // The application object is shared by all tests, and a value other than 0 keeps Restore()
        // from showing the window, as the closing test sets up. Each new window therefore starts
        // with it cleared.
        CTarvexApp::Get().exit_code = 0;
        return *frame_;
    }
    // Hands the raw pointer over to the informer's queue; the caller must not use it afterwards.
    // Tests then call OnInformer() themselves, which fixes the moment at which the message is
    // handled.
    void Post(KT_Msg* msg) { tvx_->informer().send(msg); }
    // Builds a request notification whose processor is the feeder, so that handling it also brings
    // the facade's request model up to date. Fields that the Snap leaves out take their defaults.
    // The unique_ptr owns the message until release() passes it to Post().
    void PostReq(KT_REQ_NTF kind, std::uint32_t id, const Snap& snap) {
        auto msg = std::make_unique<KT_MsgReqNtf>(kind, id);
        msg->info() = req_snapshots::Snapshot(snap);
        msg->set_processor(&feeder_);
        Post(msg.release());
    }
    void PostStd(KT_MSG_STD_NTF ntf) { Post(new KT_MsgStdNtf(ntf)); }

    std::string root_;
    std::unique_ptr<KT_Tvx> tvx_;
    std::unique_ptr<CMainFrame> frame_;
    // Declared after tvx_, the member it refers to, so that the reference is bound to a pointer
    // that already exists.
    ModelFeeder feeder_{tvx_};
    MainFrameHooks hooks_;
    std::vector<QString> errors_;
    std::vector<std::pair<QString, KT_CMD_ORIGIN>> lines_;
    std::vector<AutoMode> count_downs_;
    bool count_down_answer_ = true;
    std::vector<int> exits_;
    int power_offs_ = 0;
    int suspends_ = 0;
    std::vector<QString> sounds_;
};

TEST_F(MainFrame, OneCallHandlesEveryQueuedMessageOldestFirst) {
    CMainFrame& frame = Make();
    Recorder sender;
    // The two errors enclose a command and a kind the window does not handle. Finding both errors,
    // in order, after one call shows that neither of the others stops the loop.
    Post(new KT_MsgErrNtf(2, KT_String(u"first")));
    Post(new KT_MsgCmd(KT_String(u"CP a b"), KT_CMD_NET));
    auto* grell = new KT_MsgGrellNtf(KT_GRELL_STATUS, 3, KT_String(), KT_String());
    // Names the object the message returns to. The recorder is a local variable, so the message
    // has to be handled before the test ends, which the OnInformer() call below sees to.
    grell->set_processor(&sender);
    Post(grell);
    Post(new KT_MsgErrNtf(2, KT_String(u"second")));
    frame.OnInformer();
    EXPECT_EQ(errors_, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0].first, QStringLiteral("CP a b"));
    EXPECT_EQ(lines_[0].second, KT_CMD_NET);
    // A kind the window has no use for goes back to the object that sent it.
    EXPECT_EQ(sender.kinds, (std::vector<KT_MSG>{KT_MSG_GRELL_NTF}));
    EXPECT_EQ(tvx_->informer().queued(), 0u);
}

TEST_F(MainFrame, TheInformersWakeUpEventEmptiesTheQueue) {
    CMainFrame& frame = Make();
    Post(new KT_MsgErrNtf(2, KT_String(u"woken")));
    QEvent wake(InformerEventType());
    // sendEvent delivers the event synchronously, so the queue is already empty when it returns
    // and no event loop has to run.
    QApplication::sendEvent(&frame, &wake);
    EXPECT_EQ(errors_, (std::vector<QString>{QStringLiteral("woken")}));
    EXPECT_EQ(tvx_->informer().queued(), 0u);
}

TEST_F(MainFrame, ErrorBoxesAppearOnlyWhileInteractive) {
    // Without the hook the window shows its real error box. It has to be cleared before Make(),
    // which passes the hooks on.
    hooks_.report_error = nullptr;
    CMainFrame& frame = Make();
    {
        BoxCloser closer;
        Post(new KT_MsgErrNtf(2, KT_String(u"unattended")));
        frame.OnInformer();
        QApplication::processEvents();
        EXPECT_TRUE(closer.titles.empty());
    }
    KT_Informer::set_interactive(true);
    BoxCloser closer;
    Post(new KT_MsgErrNtf(2, KT_String(u"seen")));
    frame.OnInformer();
    // No events are processed between OnInformer() and this check: the box was opened, recorded
    // and closed inside that call, in the box's own event loop.
    EXPECT_EQ(closer.titles, (std::vector<QString>{QStringLiteral("Tarvex error")}));
}

TEST_F(MainFrame, AutomaticExitFromTheCommandLineExitsWithoutADialog) {
    CMainFrame& frame = Make();
    PostStd(KT_STD_NTF_AUTO_EXIT);  // before start-up ended: dropped
    frame.OnInformer();
    EXPECT_EQ(frame.auto_mode(), AutoMode::Off);
    // Adding the tray icon marks the end of start-up for the window. The same message that was
    // dropped a moment ago now takes effect, so tests of automatic modes or flashing call this
    // first.
    frame.AddTrayIcon();
    PostStd(KT_STD_NTF_AUTO_EXIT);
    frame.OnInformer();
    // The message sets plain Exit, unlike the menu command, which sets ExitAfterCountDown. That is
    // why no count-down is recorded further down, although the same menu entry is checked.
    EXPECT_EQ(frame.auto_mode(), AutoMode::Exit);
    EXPECT_TRUE(frame.command(CMainFrame::kCmdAutoExit)->isChecked());
    // The tray's menu offers the same commands, with the same check.
    QStringList tray;
    for (const QAction* action : frame.tray_menu()->actions()) tray << action->text();
    EXPECT_EQ(tray, (QStringList{QStringLiteral("&Quick Connect\tF11"), QStringLiteral("&Options"),
                                 QStringLiteral("&Restore"),
                                 QStringLiteral("&About Tarvex ...\tCtrl+F1"),
                                 QStringLiteral("Automatic"), QStringLiteral("E&xit\tAlt+F4")}));
    // Entry 4 is the "Automatic" submenu from the list above, counted from 0, and its first entry
    // is the automatic exit. A new entry in the tray menu ahead of it would shift this index.
    EXPECT_TRUE(frame.tray_menu()->actions().at(4)->menu()->actions().at(0)->isChecked());
    PostStd(KT_STD_NTF_QUEUE_DONE);
    frame.OnInformer();
    EXPECT_TRUE(count_downs_.empty());
    // The finished queue triggers the planned action. An automatic exit hands code 2 to
    // begin_exit, where closing the window by hand hands over 1. The mode is used up by this and
    // returns to Off.
    EXPECT_EQ(exits_, (std::vector<int>{2}));
    EXPECT_EQ(frame.auto_mode(), AutoMode::Off);
    EXPECT_FALSE(frame.command(CMainFrame::kCmdAutoExit)->isChecked());
    // Destroying the window is the moment a planned switch-off would happen, so the counter is
    // checked only after that.
    frame_.reset();
    EXPECT_EQ(power_offs_, 0);
}

// F1 belongs to the help (Contents, which the program adds to this menu): About takes Ctrl+F1.
TEST_F(MainFrame, AboutTakesCtrlF1AndLeavesF1ToTheHelp) {
    int abouts = 0;
    hooks_.about = [&abouts] { ++abouts; };
    CMainFrame& frame = Make();
    QAction* about = frame.command(kCmdAbout);
    EXPECT_EQ(about->text().toStdString(), "&About Tarvex ...\tCtrl+F1");
    for (QAction* menu : frame.menu_bar()->actions()) {
        // Entries of the menu bar without a submenu have nothing to look through, and menu() is
        // null for them.
        if (!menu->menu()) continue;
        for (const QAction* action : menu->menu()->actions())
            EXPECT_FALSE(action->text().endsWith(QStringLiteral("\tF1"))) << action->text().toStdString();
    }
    frame.show();
    frame.activateWindow();
    // Qt runs a window's shortcuts only while that window is active, so the key clicks below would
    // do nothing before this has succeeded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTest::keyClick(&frame, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(abouts, 1);
    // Plain F1 must leave the counter at the 1 that Ctrl+F1 produced.
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(abouts, 1);
}

TEST_F(MainFrame, AutomaticShutdownCountsDownExitsAndSwitchesOffAtTheEnd) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    PostStd(KT_STD_NTF_AUTO_PWROFF);
    // Both messages wait in the queue for one OnInformer() call. Being handled oldest first, the
    // mode is already Shutdown when the finished queue is reported; the other way round there
    // would be nothing to act on.
    PostStd(KT_STD_NTF_QUEUE_DONE);
    frame.OnInformer();
    EXPECT_EQ(count_downs_, (std::vector<AutoMode>{AutoMode::Shutdown}));
    EXPECT_EQ(exits_, (std::vector<int>{2}));
    // The exit begins at once, but the switch-off is only remembered. It is carried out when the
    // window is destroyed, so the program can end its work first.
    EXPECT_TRUE(frame.power_off_at_exit());
    EXPECT_EQ(power_offs_, 0);  // only when the window goes
    frame_.reset();
    EXPECT_EQ(power_offs_, 1);
}

TEST_F(MainFrame, CancellingTheCountDownKeepsRunningWithTheModeOff) {
    // The hook will now answer that the user cancelled. The cancelled count-down still uses up the
    // mode, so a later finished queue would not ask again.
    count_down_answer_ = false;
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    // The menu's automatic exit counts down too.
    frame.command(CMainFrame::kCmdAutoExit)->trigger();
    EXPECT_EQ(frame.auto_mode(), AutoMode::ExitAfterCountDown);
    PostStd(KT_STD_NTF_QUEUE_DONE);
    frame.OnInformer();
    EXPECT_EQ(count_downs_, (std::vector<AutoMode>{AutoMode::ExitAfterCountDown}));
    EXPECT_TRUE(exits_.empty());
    EXPECT_EQ(frame.auto_mode(), AutoMode::Off);
    // Suspend: counted down, then the computer sleeps and the program keeps running.
    count_down_answer_ = true;
    PostStd(KT_STD_NTF_AUTO_SUSPEND);
    PostStd(KT_STD_NTF_QUEUE_DONE);
    frame.OnInformer();
    EXPECT_EQ(suspends_, 1);
    EXPECT_TRUE(exits_.empty());
    // A suspend, unlike a shutdown, must leave nothing behind for the end of the window.
    frame_.reset();
    EXPECT_EQ(power_offs_, 0);
}

TEST_F(MainFrame, SpeedsOfTheWholeLibraryReachTheStatusBarAndTheTransferWindow) {
    CMainFrame& frame = Make();
    KT_SessInfo info;
    info.set_speed_in(2048);
    // A speed this small counts as none: the status bar's text stays empty and the transfer window
    // gets exactly 0, not 0.0001.
    info.set_speed_out(0.0001);
    info.set_sess_cnt(2);
    // Session 0 carries the totals of the whole library. The message for session 4 comes later and
    // has a much larger number, so if it were shown it would replace the 2048 checked below.
    Post(new KT_MsgSessNtf(0, info));
    KT_SessInfo other;
    other.set_speed_in(99999);
    Post(new KT_MsgSessNtf(4, other));  // one session's numbers: not shown
    frame.OnInformer();
    EXPECT_FALSE(frame.down_speed().isEmpty());
    EXPECT_TRUE(frame.up_speed().isEmpty());
    ASSERT_NE(frame.TransferWnd(), nullptr);
    EXPECT_DOUBLE_EQ(frame.TransferWnd()->speed_in(), 2048);
    EXPECT_DOUBLE_EQ(frame.TransferWnd()->speed_out(), 0);
    EXPECT_EQ(frame.TransferWnd()->connections(), 2u);
}

// A request another program asks for without a dialog (/NOINFO) comes into the list without the
// box that announces a new request; a copy without it is announced once.
TEST_F(MainFrame, ACommandWithoutDialogMakesARequestThatIsNotAnnounced) {
    CMainFrame& frame = Make();
    frame.show();
    const std::string src = root_ + "/src";
    const std::string dst = root_ + "/dst";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst);
    std::ofstream(src + "/quiet.log") << "q";
    std::ofstream(src + "/told.log") << "t";
    KT_CmdProc proc(*tvx_);
    KT_Informer::set_interactive(true);
    BoxCloser boxes;
    struct Case {
        std::string line;
        // The number of boxes expected since the start of the test, not for this command alone:
        // the closer's list is not cleared between the rows, so the counts run 0, 0, 1.
        std::size_t boxes;
    };
    int rows = 0;
    for (const Case& c : {Case{.line = "CP /NOINFO \"" + src + "/quiet.log\" \"" + dst + "/\"",
                               .boxes = 0},
                          Case{.line = "MKDIR /NOINFO \"" + dst + "/made\"", .boxes = 0},
                          Case{.line = "CP \"" + src + "/told.log\" \"" + dst + "/\"",
                               .boxes = 1}}) {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(proc.run(Ku(c.line)));
        ++rows;
        CTransListView* list = frame.TransferWnd()->List();
        // Handles messages and lets events run in turn until the new row is there, for at most 200
        // rounds of 10 ms, about two seconds. The row count grows by one with each command, so
        // rows is also the total expected.
        for (int i = 0; i < 200 && list->topLevelItemCount() < rows; ++i) {
            frame.OnInformer();
            QTest::qWait(10);
        }
        ASSERT_EQ(list->topLevelItemCount(), rows);
        // A new request is announced once its queue has taken it in.
        QTest::qWait(3 * CTransListView::kFlushMs);
        EXPECT_EQ(boxes.titles.size(), c.boxes);
    }
    KT_Informer::set_interactive(false);
}

// A copy asked for again while the request of the first one can still take it up (it failed: its
// source was missing) joins that request, which runs again; the box that announces the second
// command's request says it joined that request and names it, where the first was announced as
// registered.
TEST_F(MainFrame, ACopyThatJoinsARequestSaysSoInItsBox) {
    CMainFrame& frame = Make();
    frame.show();
    // The first request has to run and fail for real before a second one can join it, so this test
    // starts the facade, which the test before it does not do.
    ASSERT_TRUE(tvx_->start());
    const std::string src = root_ + "/src";
    const std::string dst = root_ + "/dst";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(dst);
    KT_CmdProc proc(*tvx_);
    BoxCloser boxes;
    KT_Informer::set_interactive(true);
    // A shared_ptr calls its deleter even when it holds null, so this runs at the end of the scope
    // on each way out, including an ASSERT that returns early. It is declared after the closer and
    // so runs while boxes can still be closed.
    const std::shared_ptr<void> quiet_again(nullptr,
                                            [](void*) { KT_Informer::set_interactive(false); });
    CTransListView* list = frame.TransferWnd()->List();
    // Alternates between handling messages and running events until the condition holds, for at
    // most 1000 rounds of 10 ms, about ten seconds. The condition is evaluated once more at the
    // end, so its result counts even if it became true in the last round.
    const auto pump_until = [&frame](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            frame.OnInformer();
            QTest::qWait(10);
        }
        return done();
    };
    const std::string line = "CP \"" + src + "/late.log\" \"" + dst + "/\"";
    ASSERT_TRUE(proc.run(Ku(line)));
    std::uint32_t first = 0;
    // Reads the status of the list's first request and stores its number in first as a side
    // effect. While the list is empty or the model does not know the number, it sets first to 0
    // and reports QUEUED, so a wait for ERROR simply goes on.
    const auto first_status = [&] {
        const std::vector<std::uint32_t> ids = list->RowIds();
        const KT_FileReqInfo* info = ids.empty() ? nullptr : tvx_->man_info().at(ids.front());
        first = info ? ids.front() : 0;
        return info ? info->status() : KT_REQ_STAT_QUEUED;
    };
    ASSERT_TRUE(pump_until([&] { return first_status() == KT_REQ_STAT_ERROR; }))
        << "the copy of a missing file fails";
    // The first box has to be recorded before the second command runs; otherwise the order of the
    // texts would not show which command each one belongs to.
    ASSERT_TRUE(pump_until([&] { return boxes.texts.size() == 1; }));

    // The temporary stream writes the file and closes it at the end of the statement, so the
    // source is complete before the same command runs again.
    std::ofstream(src + "/late.log") << "late";
    ASSERT_TRUE(proc.run(Ku(line)));
    ASSERT_TRUE(pump_until([&] { return boxes.texts.size() == 2; }));
    // The wait above ends as soon as two boxes have appeared. This extra time lets a surplus third
    // box show up, so that the exact count below means something.
    QTest::qWait(3 * CTransListView::kFlushMs);
    frame.OnInformer();
    ASSERT_EQ(boxes.texts.size(), 2u) << "one box a command";
    // Calling first_status() again also refreshes first, which the expected text of the second box
    // names below.
    EXPECT_NE(first_status(), KT_REQ_STAT_ERROR) << "the failed request was taken up";
    EXPECT_TRUE(
        boxes.texts[0].startsWith(QStringLiteral("Your request has been successfully "
                                                 "registered")))
        << boxes.texts[0].toStdString();
    EXPECT_TRUE(boxes.texts[1].startsWith(
        QStringLiteral("Your request asks for the same work as request %1 (").arg(first)))
        << boxes.texts[1].toStdString();
    EXPECT_TRUE(boxes.texts[1].contains(QStringLiteral("it joins that request")))
        << boxes.texts[1].toStdString();
}

TEST_F(MainFrame, RequestOutcomesFlashTheTrayAndPlayTheirSoundOnce) {
    CMainFrame& frame = Make();
    PostReq(KT_REQ_NTF_ADDED, 1, {.status = KT_REQ_STAT_RUNNING});
    frame.OnInformer();
    // Before the end of start-up only the list follows.
    EXPECT_NE(frame.TransferWnd()->List()->RowOf(1), nullptr);
    EXPECT_FALSE(frame.flashing());
    frame.AddTrayIcon();
    // The request is first made known as running, and the change to ERROR is what counts as its
    // outcome. One failed request gives state 2 and its sound.
    PostReq(KT_REQ_NTF_ADDED, 2, {.status = KT_REQ_STAT_RUNNING});
    PostReq(KT_REQ_NTF_CHANGED, 2, {.status = KT_REQ_STAT_ERROR});
    frame.OnInformer();
    EXPECT_TRUE(frame.flashing());
    EXPECT_EQ(frame.flash_state(), 2u);
    EXPECT_EQ(sounds_, (std::vector<QString>{QStringLiteral("sounds/reqerr.wav")}));
    // Each call advances the flashing by one step: the first enters the on phase with the error
    // icon, the second returns to the normal icon. Calling it directly spares the test the waiting
    // for a timer.
    frame.Flash(false);
    EXPECT_TRUE(frame.flash_phase());
    EXPECT_EQ(frame.tray_icon_kind(), TrayIconKind::Error);
    frame.Flash(false);
    EXPECT_EQ(frame.tray_icon_kind(), TrayIconKind::Normal);
    // A second failure while the icon still flashes for errors plays nothing.
    PostReq(KT_REQ_NTF_ADDED, 3, {.status = KT_REQ_STAT_RUNNING});
    PostReq(KT_REQ_NTF_CHANGED, 3, {.status = KT_REQ_STAT_ERROR});
    frame.OnInformer();
    EXPECT_EQ(sounds_.size(), 1u);
    // A quiet request flashes without a sound.
    PostReq(KT_REQ_NTF_ADDED, 4, {.status = KT_REQ_STAT_RUNNING, .flags = kReqFlagQuiet});
    PostReq(KT_REQ_NTF_CHANGED, 4, {.status = KT_REQ_STAT_READY, .flags = kReqFlagQuiet});
    frame.OnInformer();
    // The flashing moves from state 2 to state 1 because the newest outcome differs, yet the
    // number of sounds stays at 1: the quiet flag silences the sound without stopping the flash.
    EXPECT_EQ(frame.flash_state(), 1u);
    EXPECT_EQ(sounds_.size(), 1u);
    frame.StopFlash();
    EXPECT_FALSE(frame.flash_phase());
    EXPECT_EQ(frame.tray_icon_kind(), TrayIconKind::Normal);
    frame.UpdateTrayTip();
    // The four requests are 1 running, 2 and 3 failed and 4 ready. That makes a total of 4, 1
    // running and 2 erroneous; the ready one appears in the total only, and request 1 counts
    // although it came before the tray icon.
    EXPECT_EQ(frame.tray_tip(),
              QStringLiteral("Total: 4\r\nSuspended: 0\r\nRunning: 1\r\nErroneous: 2"));
}

TEST_F(MainFrame, ClosingTheWindowStartsTheExitAndLeavesTheWindowToIt) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    frame.SetAutoMode(AutoMode::Shutdown);
    frame.show();
    EXPECT_FALSE(frame.close());  // the exit sequence hides and destroys it
    // Closing by hand passes code 1 and also cancels the automatic shutdown set above, so leaving
    // early does not switch the computer off. The window stays visible because the recording hook
    // runs no exit sequence.
    EXPECT_EQ(exits_, (std::vector<int>{1}));
    EXPECT_EQ(frame.auto_mode(), AutoMode::Off);
    EXPECT_TRUE(frame.isVisible());
    // Once exiting, the window is not brought back.
    frame.hide();
    // The begin_exit hook only records, so the test sets the code itself to put the application
    // into its exiting state.
    CTarvexApp::Get().exit_code = 1;
    frame.Restore();
    EXPECT_FALSE(frame.isVisible());
}

TEST_F(MainFrame, MinimisingHidesTheWindowUnlessCtrlHideIs0) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    frame.show();
    frame.showMinimized();
    // The change of window state arrives as an event, so events must be processed before the
    // result can be seen.
    QApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
    frame.Restore();
    EXPECT_TRUE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
    // Written while the window exists: the setting is consulted when the window is minimised, so
    // it works without building a new one.
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "CtrlHide",
                                          platform::RegValue::dword(0)));
    frame.showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(frame.isVisible());
}

// With UI\BrowseMin (on by default) minimising the main window minimises the browse windows.
TEST_F(MainFrame, MinimisingTakesTheBrowseWindowsAlongUnlessBrowseMinIs0) {
    int minimized = 0;
    // Must be set before Make(). The counter then shows both cases: it rises to 1 with the default
    // setting and stays there after BrowseMin becomes 0.
    hooks_.minimize_browse_windows = [&minimized] { ++minimized; };
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    frame.show();
    frame.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(minimized, 1);
    frame.Restore();
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "BrowseMin",
                                          platform::RegValue::dword(0)));
    frame.showMinimized();
    QApplication::processEvents();
    EXPECT_EQ(minimized, 1);
}

// View offers the two bars; each entry hides or shows its bar and the stored layout keeps it.
TEST_F(MainFrame, TheViewMenuShowsAndHidesTheToolbarAndTheStatusBar) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    QMenu* view = nullptr;
    for (QAction* a : frame.menu_bar()->actions())
        if (a->text() == QStringLiteral("&View")) view = a->menu();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->actions().size(), 2);
    EXPECT_EQ(view->actions().at(0)->text(), QStringLiteral("T&oolbar"));
    EXPECT_EQ(view->actions().at(1)->text(), QStringLiteral("&Status Bar"));
    auto* tool_bar = frame.findChild<QToolBar*>();
    auto* status_bar = frame.findChild<QStatusBar*>();
    ASSERT_NE(tool_bar, nullptr);
    ASSERT_NE(status_bar, nullptr);
    // The check marks follow the bars only when the command states are refreshed, so this call
    // comes before each look at them.
    frame.RefreshCommandStates();
    EXPECT_TRUE(view->actions().at(0)->isChecked());
    EXPECT_TRUE(view->actions().at(1)->isChecked());
    view->actions().at(0)->trigger();
    frame.RefreshCommandStates();
    // The window is never shown in this test, so isVisible() would be false for both bars in any
    // case. isHidden() tells whether a bar was hidden explicitly, which is what the menu does.
    EXPECT_TRUE(tool_bar->isHidden());
    EXPECT_FALSE(view->actions().at(0)->isChecked());
    EXPECT_FALSE(status_bar->isHidden());
    view->actions().at(1)->trigger();
    EXPECT_TRUE(status_bar->isHidden());
    // The layout is stored while both bars are hidden, and the second window has to start from it.
    // Triggering the toolbar entry there once more shows that a restored hidden bar can be brought
    // back.
    ASSERT_TRUE(frame.SaveLayout());
    frame_.reset();
    CMainFrame& again = Make();
    EXPECT_TRUE(again.findChild<QToolBar*>()->isHidden());
    EXPECT_TRUE(again.findChild<QStatusBar*>()->isHidden());
    again.command(CMainFrame::kCmdViewToolBar)->trigger();
    EXPECT_FALSE(again.findChild<QToolBar*>()->isHidden());
}

// Cancel asks first unless UI\PromptCancelReq is 0; "No" leaves the request alone.
TEST_F(MainFrame, CancelAsksBeforeCancellingUnlessPromptCancelReqIs0) {
    // Static, because the lambda passed to set_impl_ask captures nothing and can still reach it
    // that way. A static outlives a single run of the test, hence the clear() that follows.
    static std::vector<std::string> questions;
    questions.clear();
    KT_Informer::set_interactive(true);
    KT_Informer::set_impl_block([] { return false; });
    KT_Informer::set_impl_ask([](KT_Informer* informer, bool) {
        const KT_String text = informer->msg();
        questions.push_back(kt_utf8_from_utf16(text.data(), text.length()));
        // Answering "No" leaves the request as it was, so the same command can be triggered a
        // second time below for the case without a question.
        informer->set_ans(KT_ANS_NO);
    });
    hooks_.ds_view.has_focus = [] { return false; };
    CMainFrame& frame = Make();
    PostReq(KT_REQ_NTF_ADDED, 1, {.status = KT_REQ_STAT_RUNNING});
    frame.OnInformer();
    CTransListView* list = frame.TransferWnd()->List();
    // The list collects changes before it shows them. Flushing makes sure the row exists, since
    // only a listed request can be selected.
    list->FlushPending();
    list->SelectRequest(1);
    frame.RefreshCommandStates();
    ASSERT_TRUE(frame.command(kCmdReqCancel)->isEnabled());
    frame.command(kCmdReqCancel)->trigger();
    EXPECT_EQ(questions,
              std::vector<std::string>{"Are you sure you want to cancel the selected request ?"});
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "PromptCancelReq",
                                          platform::RegValue::dword(0)));
    frame.command(kCmdReqCancel)->trigger();
    EXPECT_EQ(questions.size(), 1u) << "cancelled without asking";
    // The replaced functions are static state of the informer, so they are taken back here to keep
    // later tests from getting this test's answers.
    KT_Informer::set_impl_ask(nullptr);
    KT_Informer::set_impl_block(nullptr);
}

TEST_F(MainFrame, TheFavoritesKeyIsRewrittenWhenAFavouriteChanges) {
    using platform::Registry;
    const auto user = platform::Hive::CurrentUser;
    const std::string key = "Software\\Kestrum\\Tarvex\\Favorites";
    // Two leftovers of different types: the string named "Gone" matches no favourite and has to
    // disappear, while the number named "Kept" is no address and has to survive the rewriting.
    ASSERT_TRUE(Registry::write(user, key, "Gone", platform::RegValue::string("tarvex://old|")));
    ASSERT_TRUE(Registry::write(user, key, "Kept", platform::RegValue::dword(7)));
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    KT_DsTreeNode* local = tvx_->tree().find(KT_DS_NODE_STD, false);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(tvx_->tree().create_fvrt(local), nullptr);
    PostStd(KT_STD_NTF_DS_CHANGED);
    frame.OnInformer();
    EXPECT_FALSE(Registry::read(user, key, "Gone"));
    EXPECT_EQ(Registry::read(user, key, "Kept"), platform::RegValue::dword(7));
    // The value is stored under the node's own name and holds its address. The search with rfind
    // at position 0 can only match at the very start, so a result of 0 means the text begins with
    // the scheme.
    const std::string name = kt_utf8_from_utf16(local->name().data(), local->name().length());
    const auto address = Registry::read(user, key, name);
    ASSERT_TRUE(address) << name;
    EXPECT_EQ(address->as_string().value_or("").rfind("tarvex://", 0), 0u)
        << address->as_string().value_or("");
}

// The request commands' states over the selected request and the listed ones, as the main
// window's rules table gives them: one row per selection, one column per command.
TEST_F(MainFrame, RequestCommandStatesFollowTheSelectedAndListedRequests) {
    hooks_.ds_view.has_focus = [] { return false; };
    CMainFrame& frame = Make();
    // The two errors matter: they are what enables the command to skip errors, the last letter of
    // the second group, which is off in the other rows. Request 4 is posted with defaults only and
    // is the waiting one.
    PostReq(KT_REQ_NTF_ADDED, 1, {.status = KT_REQ_STAT_RUNNING, .errors = 2});
    PostReq(KT_REQ_NTF_ADDED, 2, {.status = KT_REQ_STAT_PAUSED});
    PostReq(KT_REQ_NTF_ADDED, 3, {.status = KT_REQ_STAT_READY});
    PostReq(KT_REQ_NTF_ADDED, 4, {});
    PostReq(KT_REQ_NTF_ADDED, 5, {.status = KT_REQ_STAT_CANCELLED});
    PostReq(KT_REQ_NTF_ADDED, 6, {.status = KT_REQ_STAT_SUSPENDED});
    frame.OnInformer();
    CTransListView* list = frame.TransferWnd()->List();
    list->FlushPending();
    ASSERT_EQ(list->RowIds().size(), 6u);

    // The order of the commands must match the order of the letters in the table below, position
    // by position; the groups are 6, 4, 3 and 2 commands, 15 in all. A command added here needs a
    // letter in each row.
    constexpr int kColumns[] = {kCmdReqCancel, kCmdReqDelete, 32893, 32891, 32895,
                                32881,         kCmdReqInfo,   32883, 32890, 32897,
                                kCmdTlGreen,   32913,         32912, 32781, 32876};
    const struct {
        std::uint32_t selected;  // 0: none
        // One letter per column (blanks between groups), E enabled, - disabled: Cancel Delete
        // Restart Pause Continue ToHistory, Info Browse Parameters SkipErrors, the green, yellow
        // and red lamps, the toolbar's Browse and F2.
        const char* states;
    } rows[] = {
        {0, "------ ---- --- --"},  // nothing selected
        {1, "E--E-- EEEE -EE EE"},  // running, with errors
        {2, "E---E- EEE- E-E EE"},  // paused
        {3, "-EE--E EEE- E-- EE"},  // ready
        {4, "E----- EEE- --E EE"},  // waiting
        {5, "-EE--E EEE- E-- EE"},  // cancelled
        {6, "E---E- EEE- --E EE"},  // waiting for its start time: Continue starts it now
    };
    for (const auto& row : rows) {
        if (row.selected != 0) {
            list->SelectRequest(row.selected);
        } else {
            // Clearing the selection leaves the current item in place, so both are reset; the
            // check that follows confirms that the list then reports 0, no request.
            list->clearSelection();
            list->setCurrentItem(nullptr);
        }
        ASSERT_EQ(list->SelectedRequest(), row.selected);
        frame.RefreshCommandStates();
        std::string states = row.states;
        // The blanks only make the rows readable. "E--E-- EEEE -EE EE" has 18 characters and
        // shrinks to 15, one per column, so index i fits both; for request 1 the fourth letter E
        // belongs to Pause.
        std::erase(states, ' ');
        ASSERT_EQ(states.size(), std::size(kColumns));
        for (std::size_t i = 0; i < std::size(kColumns); ++i)
            EXPECT_EQ(frame.command(kColumns[i])->isEnabled(), states[i] == 'E')
                << "request " << row.selected << ": command " << kColumns[i];
    }
    // The commands for all listed requests: some are open, final, running and paused; none is in
    // the history yet.
    for (const int id : {32885, 32887, 32894, 32892, 32896, 32882})
        EXPECT_TRUE(frame.command(id)->isEnabled()) << id;
    EXPECT_FALSE(frame.command(32858)->isEnabled());
    // While the history is shown nothing moves into it.
    frame.command(CTransListFrm::kCmdHistory)->trigger();
    frame.RefreshCommandStates();
    EXPECT_FALSE(frame.command(32882)->isEnabled());
    // The view being shown is checked but cannot be chosen again, while the other one stays
    // available for switching back.
    EXPECT_FALSE(frame.command(CTransListFrm::kCmdHistory)->isEnabled());
    EXPECT_TRUE(frame.command(CTransListFrm::kCmdHistory)->isChecked());
    EXPECT_TRUE(frame.command(CTransListFrm::kCmdActive)->isEnabled());
}

TEST_F(MainFrame, ANewRequestSwitchesTheListBackFromTheHistory) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    frame.command(CTransListFrm::kCmdHistory)->trigger();
    EXPECT_TRUE(tvx_->man_info().hist());
    PostReq(KT_REQ_NTF_ADDED, 5, {});
    frame.OnInformer();
    EXPECT_FALSE(tvx_->man_info().hist());
    // The switch back to the active list happens at once, but the row itself waits for the flush.
    // After it the new request is also the selected one.
    frame.TransferWnd()->List()->FlushPending();
    EXPECT_EQ(frame.TransferWnd()->List()->SelectedRequest(), 5u);
}

TEST_F(MainFrame, FirstStartPlacesTheWindowTopRightWithAFixedTransferPane) {
    CMainFrame& frame = Make();
    frame.show();
    QApplication::processEvents();
    // 450 high and 270 wide, or as wide as the menu titles and the request list's column
    // titles need side by side (the list has no horizontal scroll bar).
    EXPECT_EQ(frame.height(), CMainFrame::kDefaultHeight);
    EXPECT_GE(frame.width(),
              std::max(CMainFrame::kDefaultWidth, frame.menu_bar()->sizeHint().width()));
    ASSERT_NE(frame.TransferWnd(), nullptr);
    const QHeaderView* columns = frame.TransferWnd()->List()->header();
    // The total width of all columns fits into the visible part of the header, so none of them is
    // cut off.
    EXPECT_LE(columns->length(), columns->viewport()->width());
    // The frame, title bar and border included, ends in the screen's top right corner.
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    // Compares the outer frame, whose size and position the window system may settle only after
    // show(). The test therefore waits up to five seconds and then compares again edge by edge, so
    // that a failure prints the numbers.
    const auto placed = [&frame, &desk] {
        const QRect outer = frame.frameGeometry();
        return outer.right() == desk.right() && outer.top() == desk.top();
    };
    EXPECT_TRUE(QTest::qWaitFor(placed, 5000)) << "the window did not reach the corner";
    EXPECT_EQ(frame.frameGeometry().right(), desk.right());
    EXPECT_EQ(frame.frameGeometry().top(), desk.top());
    ASSERT_NE(frame.DataSourcePane(), nullptr);
    ASSERT_NE(frame.TransferWnd(), nullptr);
    EXPECT_EQ(frame.TransferWnd()->height(), 120);
    frame.resize(320, 600);
    QApplication::processEvents();
    // The window grew to a height of 600 and the transfer pane kept its 120, so the additional
    // space went to the panes above it.
    EXPECT_EQ(frame.TransferWnd()->height(), 120);
    EXPECT_EQ(frame.menu_bar()->actions().last()->text(), QStringLiteral("&Help"));
    // A width of 255 lies below the 260 at which the help title changes, whereas the 320 used
    // before lies above it.
    frame.resize(255, 600);
    QApplication::processEvents();
    EXPECT_EQ(frame.menu_bar()->actions().last()->text(), QStringLiteral("?"));
    // The data-source and transfer panes are never removed.
    EXPECT_FALSE(frame.CanRemovePane(frame.DataSourcePane()));
}

TEST_F(MainFrame, TheLayoutComesBackWithoutTransparencyWhenCtrlSaveIs2) {
    {
        CMainFrame& frame = Make();
        frame.show();
        frame.setGeometry(100, 120, 300, 500);
        QApplication::processEvents();
        frame.mode = TransparencyMode::Fixed;
        frame.min_opacity = 90;
        // The two sizes have to add up to the splitter's height without its handle; otherwise
        // QSplitter would scale them to fit and the pane would not be exactly 150 high.
        const int extent = frame.splitter().height() - frame.splitter().handleWidth();
        frame.splitter().setSizes({extent - 150, 150});
        QApplication::processEvents();
        ASSERT_EQ(frame.TransferWnd()->height(), 150);
        // No explicit saving here: destroying the window stores its layout. CtrlSave is written
        // only afterwards, so the setting takes effect when the second window reads the layout.
        frame_.reset();
    }
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "CtrlSave",
                                          platform::RegValue::dword(2)));
    CMainFrame& again = Make();
    again.show();
    QApplication::processEvents();
    EXPECT_EQ(again.geometry().topLeft(), QPoint(100, 120));
    // The stored mode was Fixed, but with CtrlSave at 2 the window starts without transparency,
    // while its position and the pane's height still come back.
    EXPECT_EQ(again.mode, TransparencyMode::Off);
    EXPECT_EQ(again.TransferWnd()->height(), 150);
}

// A window left partly past the screen's bottom right corner comes back with its whole frame,
// title bar and borders included, inside the screen's available area, as the analyser's does.
TEST_F(MainFrame, TheWindowComesBackInsideTheScreenWithItsFrame) {
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    {
        CMainFrame& frame = Make();
        frame.show();
        QApplication::processEvents();
        // Half of the frame ends up past each edge. With a right edge at 1919 and a frame 300
        // wide, for example, the window starts at 1769 and about 150 columns lie outside.
        frame.move(desk.right() - frame.frameGeometry().width() / 2,
                   desk.bottom() - frame.frameGeometry().height() / 2);
        QApplication::processEvents();
        frame_.reset();
    }
    CMainFrame& again = Make();
    again.show();
    const bool inside = QTest::qWaitFor([&] { return desk.contains(again.frameGeometry()); }, 2000);
    const QRect outer = again.frameGeometry();
    EXPECT_TRUE(inside) << outer.x() << "," << outer.y() << " " << outer.width() << "x"
                        << outer.height() << " outside the screen's " << desk.width() << "x"
                        << desk.height();
    // Touching both edges exactly shows that the window was shifted by the smallest amount that
    // brings the whole frame inside, not moved to some default place.
    EXPECT_EQ(outer.right(), desk.right()) << "moved in no further than needed";
    EXPECT_EQ(outer.bottom(), desk.bottom());
}

TEST_F(MainFrame, DamagedLayoutsLeaveTheDefaults) {
    // The data contains zero bytes, so its length of 7 is given explicitly; without it the string
    // would end after the first byte. It is written before Make() so that the window finds it when
    // it is created.
    ASSERT_TRUE(platform::Registry::write(
        platform::Hive::CurrentUser, "Software\\Kestrum\\Tarvex\\LayoutWnd-Main", "",
        platform::RegValue::binary(std::string("\x07\x00\x00\x00TVX", 7))));
    CMainFrame& frame = Make();
    frame.show();
    QApplication::processEvents();
    EXPECT_EQ(frame.TransferWnd()->height(), 120);
}

TEST_F(MainFrame, AutomaticShutdownSwitchesOffThroughLogind) {
    // Makes logind available to the test, which records the calls it receives. With both hooks
    // cleared below, the window's own count-down and its own way of switching off are used.
    LOGIND_START(logind, QString());
    hooks_.count_down = nullptr;  // the count-down dialog confirms itself without a user
    hooks_.power_off = nullptr;
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    PostStd(KT_STD_NTF_AUTO_PWROFF);
    PostStd(KT_STD_NTF_QUEUE_DONE);
    frame.OnInformer();
    EXPECT_EQ(exits_, (std::vector<int>{2}));
    // Nothing may have reached logind while the window still exists, although the exit has already
    // begun; the call follows from destroying the window.
    EXPECT_FALSE(logind.Calls().contains(QStringLiteral("PowerOff")));
    frame_.reset();
    // The PowerOff method of logind takes one boolean, whether the user may be asked for
    // authorisation. False means that no such question is put, which suits a shutdown without
    // anyone present.
    EXPECT_TRUE(logind.Calls().contains(QStringLiteral("PowerOff False")))
        << logind.Calls().toStdString();
}

using shot_path::ShotPath;

TEST_F(MainFrame, Screenshots) {
    CMainFrame& frame = Make();
    frame.AddTrayIcon();
    // The start and end times are fixed values, so the picture does not change with the time of
    // the run.
    PostReq(KT_REQ_NTF_ADDED, 1,
            {.status = KT_REQ_STAT_READY, .started = 1800000000, .finished = 1800000090});
    PostReq(KT_REQ_NTF_ADDED, 2,
            {.status = KT_REQ_STAT_RUNNING, .started = 1800000100, .descr = u"/logs/access.log"});
    PostReq(KT_REQ_NTF_ADDED, 3,
            {.status = KT_REQ_STAT_PAUSED, .type = KT_REQ_TYPE_TRANS_MKDIR, .descr = u"/new"});
    KT_SessInfo info;
    info.set_speed_in(183500);
    info.set_speed_out(12400);
    info.set_sess_cnt(2);
    Post(new KT_MsgSessNtf(0, info));
    frame.OnInformer();
    frame.TransferWnd()->List()->FlushPending();
    frame.show();
    QApplication::processEvents();
    const QImage list_shot = frame.grab().toImage();
    EXPECT_EQ(list_shot.size(), frame.size());
    // The picture is written only if ShotPath gives a path; an ordinary run just checks that the
    // window can be drawn at its full size.
    if (const QString path = ShotPath("tarvex-main-frame.png"); !path.isEmpty()) {
        EXPECT_TRUE(list_shot.save(path));
    }
    CTransListFrm& transfer = *frame.TransferWnd();
    // A constant clock keeps the chart's times the same in each run.
    transfer.chart().clock = [] { return std::int64_t{1800000000}; };
    for (int i = 0; i < 30; ++i) {
        // The values repeat in cycles of 4 and 3, which gives the chart two visibly different
        // curves. At i = 7 the first is 120000 + 40000 * 3 = 240000 and the last is 9000 + 1000 *
        // 1 = 10000. Each pair is fed to the chart at once, without waiting for time to pass.
        transfer.SetTraffic(120000 + 40000 * (i % 4), 2, 9000 + 1000 * (i % 3));
        transfer.FeedChart();
    }
    frame.command(CTransListFrm::kCmdTraffic)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(transfer.chart().isVisible());
    if (const QString path = ShotPath("tarvex-main-frame-traffic.png"); !path.isEmpty()) {
        EXPECT_TRUE(frame.grab().toImage().save(path));
    }
}

}  // namespace main_frame_test
