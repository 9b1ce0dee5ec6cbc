// The frame base: transparency (fixed, fading to its floor, off), the frame record with and
// without applying it, the search in the focused pane, moving between panes, and window
// placement in the registry store.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/kt_storage.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "test_panes.h"
#include "transfer/client/shell/ui/inner_frm.h"
#include "transfer/client/shell/ui/window_placement.h"

namespace frame_test {

using namespace tarvex;
using namespace test_panes;

// Gives each test a shown frame whose clock is the member now_. The time stands still unless a
// test passes other times to FadeTick, so the fading tests need no real waiting.
class Frame : public ::testing::Test {
protected:
    Frame() : frame_(false, DetailFrame::Catalogue()) {
        qt_test::App();
        RegisterPanes();
        // The hook reads now_ through this, so it is installed in the constructor body, when all
        // members have been initialised.
        frame_.clock = [this] { return now_; };
        frame_.resize(300, 400);
        frame_.show();
    }
    // Members are initialised in the order they are declared. This one has to stay above frame_,
    // or the frame, a widget, would be constructed before the application object exists.
    bool app_ = (qt_test::App(), true);
    CInnerFrm frame_;
    std::int64_t now_ = 1'000'000;
};

TEST_F(Frame, FixedTransparencyShowsTheMinimumOpacity) {
    frame_.mode = TransparencyMode::Fixed;
    frame_.min_opacity = 128;
    frame_.ApplyTransparency();
    EXPECT_EQ(frame_.opacity(), 128);
    // Opacity is kept on a scale of 0 to 255 and Qt takes 0 to 1, so 128 becomes about 0.502. The
    // tolerance allows for rounding on the way through the window system.
    EXPECT_NEAR(frame_.windowOpacity(), 128.0 / 255, 0.01);
    EXPECT_FALSE(frame_.fading());
    frame_.mode = TransparencyMode::Off;
    frame_.ApplyTransparency();
    EXPECT_NEAR(frame_.windowOpacity(), 1.0, 0.001);
}

// The requested minimum of 10 lies below the floor, so fading ends at 40. The hold time is 5
// seconds counted from now_, and the times passed to FadeTick are chosen on either side of that
// limit.
TEST_F(Frame, FadingWaitsForTheHoldTimeAndStopsAt40) {
    frame_.mode = TransparencyMode::Automatic;
    frame_.min_opacity = 10;
    frame_.hold_seconds = 5;
    frame_.speed = 4;
    frame_.ApplyTransparency();
    EXPECT_TRUE(frame_.fading());
    EXPECT_EQ(frame_.fade_period_ms(), 187);
    // 4000 ms is still inside the hold time of 5000 ms, so the window stays fully opaque.
    frame_.FadeTick(false, now_ + 4000);
    EXPECT_EQ(frame_.opacity(), 255);
    // A tick takes off 5, as the last check of this test shows. From 255 down to 40 that is 215 /
    // 5 = 43 ticks, so 100 are enough to reach the floor and show that it holds.
    for (int i = 0; i < 100; ++i) frame_.FadeTick(false, now_ + 6000 + i);
    EXPECT_EQ(frame_.opacity(), 40);
    // With the pointer over the window, opacity jumps back to full and the hold time restarts at
    // now_ + 7000. A tick at 11000 is 4000 ms later and changes nothing; one at 12001 is 5001 ms
    // later and takes the first step, to 250.
    frame_.FadeTick(true, now_ + 7000);
    EXPECT_EQ(frame_.opacity(), 255);
    frame_.FadeTick(false, now_ + 11000);
    EXPECT_EQ(frame_.opacity(), 255);  // a new hold time started when the pointer came back
    frame_.FadeTick(false, now_ + 12001);
    EXPECT_EQ(frame_.opacity(), 250);
}

TEST_F(Frame, TheRecordIsAppliedOnlyWhenTheOwnerAllowsIt) {
    KT_Stream stream;
    ASSERT_TRUE(WriteFrameRecord(
        stream,
        {.always_on_top = true, .mode = 1, .min_opacity = 99, .speed = 0, .hold_seconds = 7}));
    // Taken before the first read, so that both reads start at the first byte of the same record.
    KT_Stream copy;
    ASSERT_TRUE(copy.append(stream.data(), stream.length()));
    ASSERT_TRUE(frame_.ReadLayout(stream));
    // The read succeeds and the record is consumed, but its settings are left unapplied while
    // apply_stored_transparency is off.
    EXPECT_EQ(frame_.mode, TransparencyMode::Off);
    EXPECT_FALSE(frame_.always_on_top());
    frame_.apply_stored_transparency = true;
    ASSERT_TRUE(frame_.ReadLayout(copy));
    EXPECT_EQ(frame_.mode, TransparencyMode::Fixed);
    EXPECT_EQ(frame_.min_opacity, 99);
    // The stored speed of 0 is raised to 1 on reading; the other values are taken over as stored.
    EXPECT_EQ(frame_.speed, 1);
    EXPECT_EQ(frame_.hold_seconds, 7);
    EXPECT_TRUE(frame_.always_on_top());
    EXPECT_EQ(frame_.opacity(), 99);
    KT_Stream written;
    ASSERT_TRUE(frame_.WriteLayout(written));
    // The layout of this frame without panes takes 17 bytes. Cutting off the last one must make
    // the read fail instead of passing with a partial record.
    EXPECT_EQ(written.length(), 17u);
    KT_Stream shortened;
    ASSERT_TRUE(shortened.append(written.data(), 16));
    EXPECT_FALSE(frame_.ReadLayout(shortened));
}

TEST_F(Frame, FindWalksTheTreeInPreOrderAndContinuesAfterTheSelection) {
    // The tree is a child of the frame, which deletes it. In pre-order its texts are alpha, Logs
    // 2006, beta, logs old, so a child comes before its parent's next sibling.
    auto* tree = new QTreeWidget(&frame_);
    auto* a = new QTreeWidgetItem(tree, {QStringLiteral("alpha")});
    auto* a1 = new QTreeWidgetItem(a, {QStringLiteral("Logs 2006")});
    new QTreeWidgetItem(tree, {QStringLiteral("beta")});
    auto* c = new QTreeWidgetItem(tree, {QStringLiteral("logs old")});
    tree->show();
    // The search works on the pane with the focus. The frame has to be the active window and the
    // events processed before the tree really holds it.
    QApplication::setActiveWindow(&frame_);
    tree->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(frame_.CanFind());
    frame_.search_text = QStringLiteral("logs");
    // False starts from the top, true continues after the current item. "Logs 2006" matches first
    // because case is ignored by default, then "logs old"; after that the search fails and does
    // not wrap round.
    ASSERT_TRUE(frame_.FindInFocusPane(false));
    EXPECT_EQ(tree->currentItem(), a1);
    ASSERT_TRUE(frame_.FindInFocusPane(true));
    EXPECT_EQ(tree->currentItem(), c);
    EXPECT_FALSE(frame_.FindInFocusPane(true));
    // With case respected "Logs 2006" no longer matches, so a search from the top lands on "logs
    // old" directly.
    frame_.case_sensitive = true;
    ASSERT_TRUE(frame_.FindInFocusPane(false));
    EXPECT_EQ(tree->currentItem(), c);
    // An empty search text finds nothing, rather than matching the first item.
    frame_.search_text.clear();
    EXPECT_FALSE(frame_.FindInFocusPane(false));
}

// Closes the next modal box (the "not found" message) once it shows.
void CloseNextModalBox() {
    // A modal box blocks its caller but runs its own event loop, so this timer still fires while
    // it is open. Arm it before the call that opens the box. If no box is up after 50 ms the
    // function arms itself again.
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
            return;
        }
        CloseNextModalBox();
    });
}

TEST_F(Frame, FindNextAfterTheLastMatchTellsTheUserAndForgetsTheText) {
    auto* tree = new QTreeWidget(&frame_);
    new QTreeWidgetItem(tree, {QStringLiteral("one")});
    auto* last = new QTreeWidgetItem(tree, {QStringLiteral("done")});
    tree->show();
    QApplication::setActiveWindow(&frame_);
    tree->setFocus();
    QApplication::processEvents();
    frame_.UpdateCommands();
    EXPECT_TRUE(frame_.action(CInnerFrm::Command::Find)->isEnabled());
    // Find needs a focused pane that can be searched; Find Next also needs a search text, and
    // there is none yet.
    EXPECT_FALSE(frame_.action(CInnerFrm::Command::FindNext)->isEnabled());
    // Matching is by part of the text, so "one" finds both "one" and "done" and gives Find Next a
    // second match to move to.
    frame_.search_text = QStringLiteral("one");
    ASSERT_TRUE(frame_.FindInFocusPane(false));
    frame_.FindNext();
    EXPECT_EQ(tree->currentItem(), last);
    frame_.UpdateCommands();
    EXPECT_TRUE(frame_.action(CInnerFrm::Command::FindNext)->isEnabled());
    CloseNextModalBox();
    frame_.FindNext();
    // The failed search clears the text once the message is closed. That in turn disables Find
    // Next at the next UpdateCommands.
    EXPECT_TRUE(frame_.search_text.isEmpty());
    frame_.UpdateCommands();
    EXPECT_FALSE(frame_.action(CInnerFrm::Command::FindNext)->isEnabled());
}

TEST_F(Frame, TransparencyAndAlwaysOnTopShowTheirStateInTheCommands) {
    frame_.UpdateCommands();
    EXPECT_FALSE(frame_.action(CInnerFrm::Command::Transparency)->isChecked());
    EXPECT_FALSE(frame_.action(CInnerFrm::Command::NextPane)->isEnabled());
    // Setting the member changes no command by itself. UpdateCommands copies the mode and the
    // always-on-top state into the check marks, so it is called before they are read.
    frame_.mode = TransparencyMode::Fixed;
    frame_.action(CInnerFrm::Command::AlwaysOnTop)->trigger();
    frame_.UpdateCommands();
    EXPECT_TRUE(frame_.always_on_top());
    EXPECT_TRUE(frame_.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frame_.action(CInnerFrm::Command::Transparency)->isChecked());
    EXPECT_TRUE(frame_.action(CInnerFrm::Command::AlwaysOnTop)->isChecked());
}

// Panes are visited in leaf order, list at 0 and log at 1. Next from the last wraps to the first,
// and Previous from the first wraps to the last.
TEST_F(Frame, NextAndPreviousPaneCycleThroughTheLeaves) {
    ASSERT_TRUE(frame_.splitter().AddPane(
        {.class_name = QStringLiteral("test_panes::ListPane"), .side = 0}));
    QApplication::setActiveWindow(&frame_);
    QApplication::processEvents();
    QWidget* list = frame_.splitter().GetPaneAt(0);
    list->setFocus();
    frame_.NextPane();  // a single pane: nothing to move to
    EXPECT_EQ(frame_.splitter().GetFocusPane(), list);
    ASSERT_TRUE(frame_.splitter().AddPane(
        {.class_name = QStringLiteral("test_panes::LogPane"), .side = 0}));
    QApplication::processEvents();
    QWidget* log = frame_.splitter().GetPaneAt(1);
    frame_.NextPane();
    EXPECT_EQ(frame_.splitter().GetFocusPane(), log);
    frame_.NextPane();
    EXPECT_EQ(frame_.splitter().GetFocusPane(), list);
    frame_.PrevPane();
    EXPECT_EQ(frame_.splitter().GetFocusPane(), log);
}

TEST_F(Frame, PanesAreRemovedOnlyWhenTheRemovalSettingAllowsIt) {
    // The third argument names the registry value that permits removing panes.
    CInnerFrm guarded(false, DetailFrame::Catalogue(), QStringLiteral("PaneRmTest"));
    guarded.resize(300, 400);
    guarded.show();
    const PaneId list{.class_name = QStringLiteral("test_panes::ListPane"), .side = 0};
    const PaneId log{.class_name = QStringLiteral("test_panes::LogPane"), .side = 0};
    ASSERT_TRUE(guarded.splitter().AddPane(list));
    ASSERT_TRUE(guarded.splitter().AddPane(log));
    // The store outlives the test, so a value left from an earlier run is deleted first. With no
    // value present, toggling the visible log pane leaves it in place.
    platform::Registry::delete_value(platform::Hive::CurrentUser, "Software\\Kestrum\\Tarvex\\UI",
                                     "PaneRmTest");
    (void)guarded.splitter().TogglePane(log);
    QApplication::processEvents();
    EXPECT_TRUE(guarded.splitter().FindPane(log));
    // The same frame goes on being used, so the new value has to take effect at the next toggle,
    // without building the frame again.
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser,
                                          "Software\\Kestrum\\Tarvex\\UI", "PaneRmTest",
                                          platform::RegValue::dword(1)));
    (void)guarded.splitter().TogglePane(log);
    QApplication::processEvents();
    EXPECT_FALSE(guarded.splitter().FindPane(log));
}

// Counts the flash hook's calls.
class FlashCounter : public CInnerFrm {
public:
    FlashCounter() : CInnerFrm(false, DetailFrame::Catalogue()) {}
    // The conditional yields the counter itself, so a single increment serves both kinds of call.
    void Flash(bool stop) override { ++(stop ? stops : ticks); }
    int ticks = 0;
    int stops = 0;
};

TEST(FrameFlash, TicksUntilStoppedThenStopsOnce) {
    qt_test::App();
    FlashCounter frame;
    frame.StartFlash();
    frame.StartFlash();  // already running: nothing new
    EXPECT_TRUE(frame.flashing());
    EXPECT_EQ(frame.ticks, 0);  // the first tick comes after 500 ms
    // The waits keep the event loop running so the flash timer can fire. At 500 ms a tick two
    // ticks take about a second; the limit of 5000 ms ends the loop on a slow machine, and the
    // check below then fails.
    for (int waited = 0; frame.ticks < 2 && waited < 5000; waited += 50) QTest::qWait(50);
    EXPECT_GE(frame.ticks, 2);
    EXPECT_EQ(frame.stops, 0);
    frame.StopFlash();
    // The second call finds nothing running and does not reach the hook, so stops remains 1.
    frame.StopFlash();
    EXPECT_FALSE(frame.flashing());
    EXPECT_EQ(frame.stops, 1);
}

TEST_F(Frame, ReactivatingTheWindowGivesTheFocusBackToThePaneThatHadIt) {
    ASSERT_TRUE(frame_.splitter().AddPane(
        {.class_name = QStringLiteral("test_panes::ListPane"), .side = 0}));
    ASSERT_TRUE(frame_.splitter().AddPane(
        {.class_name = QStringLiteral("test_panes::LogPane"), .side = 0}));
    QApplication::setActiveWindow(&frame_);
    QWidget* log = frame_.splitter().GetPaneAt(1);
    // The second pane is chosen on purpose: returning the focus to the first pane on activation
    // would fail the last check.
    log->setFocus();
    QApplication::processEvents();
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    QApplication::setActiveWindow(&frame_);
    QApplication::processEvents();
    EXPECT_EQ(frame_.splitter().GetFocusPane(), log);
}

TEST_F(Frame, ActivatingAFrameOfOnePaneFocusesThatPane) {
    ASSERT_TRUE(frame_.splitter().AddPane(
        {.class_name = QStringLiteral("test_panes::ListPane"), .side = 0}));
    // Lets the frame itself take the focus. The test then activates it with the focus on the frame
    // and not on a pane, and expects it to be passed on to its single pane.
    frame_.setFocusPolicy(Qt::StrongFocus);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QApplication::processEvents();
    frame_.setFocus();
    QApplication::setActiveWindow(&frame_);
    QApplication::processEvents();
    EXPECT_EQ(frame_.splitter().GetFocusPane(), frame_.splitter().GetPaneAt(0));
}

TEST(Placement, SavedPositionComesBackOntoTheScreen) {
    qt_test::App();
    const std::string key = "Software\\Kestrum\\Tarvex\\LayoutWnd-Test";
    // Starts from an empty store, so the first restore has nothing to read and must report false.
    platform::Registry::delete_key(platform::Hive::CurrentUser, key);
    QWidget window;
    EXPECT_FALSE(RestoreWindowPlacement(&window, key));
    window.setGeometry(120, 80, 400, 300);
    ASSERT_TRUE(SaveWindowPlacement(&window, key));
    const auto rect = ReadWindowPlacement(key, 2000, 2000);
    ASSERT_TRUE(rect);
    // The right and bottom edges are stored as position plus size: 120 + 400 = 520 and 80 + 300 =
    // 380.
    EXPECT_EQ(*rect, (WinRect{.left = 120, .top = 80, .right = 520, .bottom = 380}));
    // A smaller screen: the window comes back with 30 pixels on it.
    EXPECT_EQ(ReadWindowPlacement(key, 100, 1000)->left, 70);
    QWidget other;
    ASSERT_TRUE(RestoreWindowPlacement(&other, key));
    EXPECT_EQ(other.geometry().size(), QSize(400, 300));
    // Without one of its edges the stored position counts as absent; no rectangle is made up from
    // the remaining values.
    platform::Registry::delete_value(platform::Hive::CurrentUser, key, "Y2");
    EXPECT_FALSE(ReadWindowPlacement(key, 2000, 2000));
}

// Stored on a larger screen, partly beyond this one's edge and larger than it: the window comes
// back wholly inside the available area.
TEST(Placement, WindowStoredOnALargerScreenComesBackInsideThisOne) {
    qt_test::App();
    const std::string key = "Software\\Kestrum\\Tarvex\\LayoutWnd-TestLarge";
    platform::Registry::delete_key(platform::Hive::CurrentUser, key);
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget stored;
    // The window starts 100 pixels before the right edge and is 200 pixels wider than the desktop,
    // so moving it alone cannot make it fit. The width has to shrink to the desktop's, while the
    // height, half the desktop's, is kept.
    stored.setGeometry(desk.right() - 100, desk.top() + 50, desk.width() + 200, desk.height() / 2);
    ASSERT_TRUE(SaveWindowPlacement(&stored, key));
    QWidget window;
    ASSERT_TRUE(RestoreWindowPlacement(&window, key));
    EXPECT_TRUE(desk.contains(window.geometry()))
        << window.geometry().x() << "," << window.geometry().y() << " "
        << window.geometry().width() << "x" << window.geometry().height();
    EXPECT_EQ(window.geometry().width(), desk.width());
    EXPECT_EQ(window.geometry().height(), desk.height() / 2);
    platform::Registry::delete_key(platform::Hive::CurrentUser, key);
}

}  // namespace frame_test
