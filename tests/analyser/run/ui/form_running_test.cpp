// The progress window off screen: the stage bar's percentages and texts, a new run's empty
// window, the status text, the clock and memory texts, Pause and Resume, Cancel with its question
// (also while paused), and the refused close box.
#include "analyser/ui/run/form_running.h"
#include "analyser/common/services.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/ui/run/uc_progress.h"
#include "tests/analyser/widgets/qt_app.h"

namespace {

// Sets minimum, maximum and value in that order on a new bar for each row, then checks the number
// kept, the percentage drawn and the text. The percentage is (value - min) / (max - min), so 100
// in 50..150 gives 50%.
TEST(UcProgress, ValuesShowTheirPercentage) {
    qt_test::App();
    struct Row {
        std::int32_t min, max, value;
        int percent;
        const char* text;
    };
    // The rows hold the edge cases. A value below the minimum leaves the text empty, while the
    // minimum itself shows "0%". An empty range such as 50..50 has nothing to divide by: 50 counts
    // as done and 49 as not begun. Halves round to the even number: 1 of 200 is 0.5% and shows 0%,
    // 3 of 200 is 1.5% and shows 2%, 5 of 200 is 2.5% and shows 2%.
    for (const Row& row :
         {Row{0, 100, -1, 0, ""}, Row{0, 100, 0, 0, "0%"}, Row{0, 100, 45, 45, "45%"},
          Row{0, 100, 100, 100, "Done"}, Row{0, 100, 150, 100, "Done"},
          Row{50, 50, 50, 100, "Done"}, Row{50, 50, 49, 0, ""}, Row{50, 150, 100, 50, "50%"},
          Row{0, 200, 1, 0, "0%"}, Row{0, 200, 3, 2, "2%"}, Row{0, 200, 5, 2, "2%"}}) {
        UcProgress bar;
        bar.SetMin(row.min);
        bar.SetMax(row.max);
        bar.SetValue(row.value);
        const std::string at = std::to_string(row.min) + ".." + std::to_string(row.max) + ": " +
                               std::to_string(row.value);
        // The value is kept as given, even outside the range: 150 of 100 stays 150 while the drawn
        // bar stops at 100.
        EXPECT_EQ(bar.Value(), row.value) << at;
        EXPECT_EQ(bar.ProgressMain()->value(), row.percent) << at;
        EXPECT_EQ(bar.LabValue()->text().toStdString(), row.text) << at;
    }
    // Done moves the value to the maximum, here 7, so the caller need not know it.
    UcProgress bar;
    bar.SetMax(7);
    bar.Done();
    EXPECT_EQ(bar.Value(), 7);
    EXPECT_EQ(bar.LabValue()->text(), QStringLiteral("Done"));
}

// Answers the form's message boxes without opening one and drives the stopwatch from a number, so
// no test waits for a user or for real minutes.
class FormRunningTest : public ::testing::Test {
protected:
    void SetUp() override {
        qt_test::App();
        // The lambda reads the answer at the moment of the question, so a test can change it
        // between two clicks.
        Services::Replace(&Services::message_box,
                          [this](std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                                 std::string_view, std::string_view) {
                              questions.emplace_back(prompt);
                              EXPECT_EQ(buttons, MsgButtons::YesNo);
                              EXPECT_EQ(icon, MsgIcon::Question);
                              return answer;
                          });
    }
    // The replacement captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { Services::Replace(&Services::message_box, nullptr); }

    // Milliseconds. The stopwatch reads this on each call, so adding to it is how time passes in
    // these tests.
    std::uint32_t now = 0;
    ElapsedTime stopwatch{[this] { return now; }};
    std::vector<std::string> questions;
    MsgAnswer answer = MsgAnswer::Yes;
};

TEST_F(FormRunningTest, InitShowsEveryStageEmptyAndTheStatusTextGetsItsTip) {
    FormRunning form(stopwatch);
    // Flag, stage value and status text are made stale first, so the checks below show that Init
    // clears them.
    form.CancelFlag = true;
    form.ProgressCtrl(4)->SetValue(60);
    form.SetStatusText(QStringLiteral("old"));
    form.Init();
    EXPECT_FALSE(form.CancelFlag);
    EXPECT_EQ(form.LabCurItem()->text(), QString());
    for (std::size_t stage = 0; stage < FormRunning::kStages; ++stage) {
        // -1 lies below the minimum and so gives an empty text; 0 would already show "0%".
        EXPECT_EQ(form.ProgressCtrl(stage)->Value(), -1);
        EXPECT_EQ(form.ProgressCtrl(stage)->LabValue()->text(), QString());
    }
    EXPECT_EQ(form.ProgressCtrl(0)->Caption(), QStringLiteral("Set up"));
    EXPECT_EQ(form.ProgressCtrl(7)->Caption(), QStringLiteral("Clean up"));
    const QString item = QStringLiteral("/var/log/apache2/<b>access</b>.log.1");
    form.SetStatusText(item);
    EXPECT_EQ(form.LabCurItem()->text(), item);
    EXPECT_EQ(form.LabCurItem()->toolTip(), item);
    EXPECT_EQ(form.LabCurItem()->textFormat(), Qt::PlainText) << "log text is never markup";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Logvane 2006"));
    EXPECT_EQ(form.TimerMemory()->interval(), 1000);
    EXPECT_TRUE(form.TimerMemory()->isActive());
}

TEST_F(FormRunningTest, ClockAndMemoryTexts) {
    // 90061 seconds are one day (86400) plus 3661 seconds; the day is dropped.
    EXPECT_EQ(FormRunning::ClockText(90061), QStringLiteral("01:01:01")) << "hours modulo 24";
    EXPECT_EQ(FormRunning::ClockText(3725), QStringLiteral("01:02:05"));
    EXPECT_EQ(FormRunning::ClockText(0), QStringLiteral("00:00:00"));
    // A megabyte is 1048576 bytes, so 524288 is half of one. There is no zero before the point,
    // and one decimal is always shown: 47500000 / 1048576 = 45.299 becomes 45.3.
    EXPECT_EQ(FormRunning::Megabytes(524288), QStringLiteral(".5"));
    EXPECT_EQ(FormRunning::Megabytes(0), QStringLiteral(".0"));
    EXPECT_EQ(FormRunning::Megabytes(47500000), QStringLiteral("45.3"));
    EXPECT_EQ(FormRunning::Megabytes(1610612736), QStringLiteral("1,536.0"));
    EXPECT_EQ(FormRunning::Megabytes(1048576000000ULL), QStringLiteral("1,000,000.0"));

    FormRunning form(stopwatch);
    form.UpdateMemoryInfo();
    const QString memory = form.LabMemoryInUse()->text();
    EXPECT_TRUE(memory.contains(QStringLiteral(" MB, max = "))) << memory.toStdString();
    EXPECT_TRUE(memory.endsWith(QStringLiteral("MB"))) << memory.toStdString();
    stopwatch.Start();
    now += 61000;
    // The next tick of the memory timer shows the time.
    QSignalSpy ticks(form.TimerMemory(), &QTimer::timeout);
    // The wait runs the event loop, without which the timer could not fire. Five seconds leave
    // ample room for a one-second interval.
    ASSERT_TRUE(ticks.wait(5000)) << "the timer did not tick";
    EXPECT_EQ(form.LabElapsedTime()->text(), QStringLiteral("00:01:01"));
}

TEST_F(FormRunningTest, ANewRunShowsNoTimeUntilItStartsTheStopwatch) {
    // The previous run took an hour and stopped its stopwatch.
    stopwatch.Start();
    // 3725 seconds would show as 01:02:05 if the form took over the old total.
    now += 3725000;
    stopwatch.Stop();
    FormRunning form(stopwatch);
    form.ShowForRun(0, 0);
    EXPECT_EQ(form.LabElapsedTime()->text(), QStringLiteral("00:00:00"));
    // The first stages, a tick of the timer.
    QSignalSpy ticks(form.TimerMemory(), &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(5000)) << "the timer did not tick";
    EXPECT_EQ(form.LabElapsedTime()->text(), QStringLiteral("00:00:00"));

    // A pause during those stages does not start the old stopwatch.
    QTimer::singleShot(50, &form, [&] { QTest::mouseClick(form.ButPause(), Qt::LeftButton); });
    // This click returns only after the second one, queued above, has resumed the run. Resume may
    // restart only a stopwatch that was running when the pause began.
    QTest::mouseClick(form.ButPause(), Qt::LeftButton);
    EXPECT_FALSE(stopwatch.Running());

    // Drops the old 3725 seconds, so the next tick shows just the 7 added below.
    stopwatch.Reset();
    stopwatch.Start();
    now += 7000;
    ASSERT_TRUE(ticks.wait(5000)) << "the timer did not tick";
    EXPECT_EQ(form.LabElapsedTime()->text(), QStringLiteral("00:00:07"));
    form.HideAfterRun();
}

TEST_F(FormRunningTest, CancelAnsweredNoChangesNothing) {
    FormRunning form(stopwatch);
    stopwatch.Start();
    answer = MsgAnswer::No;
    QTest::mouseClick(form.ButCancel(), Qt::LeftButton);
    ASSERT_EQ(questions.size(), 1U);
    EXPECT_EQ(questions[0], "Are you sure you want to cancel the analysis?");
    EXPECT_FALSE(form.CancelFlag);
    EXPECT_TRUE(stopwatch.Running()) << "the stopwatch keeps running";

    answer = MsgAnswer::Yes;
    QTest::mouseClick(form.ButCancel(), Qt::LeftButton);
    EXPECT_TRUE(form.CancelFlag);
    QTest::mouseClick(form.ButCancel(), Qt::LeftButton);
    EXPECT_EQ(questions.size(), 2U) << "a second Cancel asks nothing";
}

TEST_F(FormRunningTest, PauseHoldsTheRunUntilResume) {
    FormRunning form(stopwatch);
    stopwatch.Start();
    bool seen_paused = false;
    // Must be queued before Pause is clicked: that click holds this function in an event loop, and
    // only this callback can end it.
    QTimer::singleShot(50, &form, [&] {
        seen_paused = form.PauseFlag && !stopwatch.Running() &&
                      form.ButPause()->text() == QStringLiteral("&Resume");
        now += 5000;  // the pause does not count
        QTest::mouseClick(form.ButPause(), Qt::LeftButton);
    });
    QTest::mouseClick(form.ButPause(), Qt::LeftButton);  // returns only after Resume
    EXPECT_TRUE(seen_paused);
    EXPECT_FALSE(form.PauseFlag);
    EXPECT_TRUE(stopwatch.Running());
    EXPECT_EQ(form.ButPause()->text(), QStringLiteral("&Pause"));
    // The clock moved only while the stopwatch stood still, so the 5000 ms are not counted.
    EXPECT_EQ(stopwatch.ElapsedMs(), 0);
}

TEST_F(FormRunningTest, CancelWhilePausedReleasesTheRun) {
    FormRunning form(stopwatch);
    stopwatch.Start();
    // Cancel answered Yes must end the pause too, or the click below would never return.
    QTimer::singleShot(50, &form, [&] { QTest::mouseClick(form.ButCancel(), Qt::LeftButton); });
    QTest::mouseClick(form.ButPause(), Qt::LeftButton);
    EXPECT_TRUE(form.CancelFlag);
    EXPECT_FALSE(form.PauseFlag);
    EXPECT_EQ(form.ButPause()->text(), QStringLiteral("&Pause"));
    EXPECT_TRUE(stopwatch.Running());
}

TEST_F(FormRunningTest, CancelAnsweredNoWhilePausedStaysPaused) {
    FormRunning form(stopwatch);
    stopwatch.Start();
    answer = MsgAnswer::No;
    bool still_paused = false;
    // After a No the pause goes on, so the callback has to click Resume itself. The state is noted
    // before that click, because it is gone once the outer click returns.
    QTimer::singleShot(50, &form, [&] {
        QTest::mouseClick(form.ButCancel(), Qt::LeftButton);
        still_paused = form.PauseFlag && !stopwatch.Running();
        QTest::mouseClick(form.ButPause(), Qt::LeftButton);
    });
    QTest::mouseClick(form.ButPause(), Qt::LeftButton);
    EXPECT_TRUE(still_paused);
    EXPECT_FALSE(form.CancelFlag);
}

TEST_F(FormRunningTest, TheCloseBoxIsRefused) {
    FormRunning form(stopwatch);
    form.show();
    // close() answers false when the window ignores the close event, and the window then stays on
    // screen.
    EXPECT_FALSE(form.close()) << "closing from the title bar is refused";
    EXPECT_TRUE(form.isVisible());
}

}  // namespace
