// The shutdown countdown: its texts and bar, confirmation after the count, OK and Cancel, no
// waiting without a user; and the power-off and suspend it leads to, sent to
// python3-dbusmock's logind on a private bus, with logind's refusal reported.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <fstream>
#include <vector>

#include "lib_rig.h"
#include "platform/power.h"
#include "private_bus.h"
#include "transfer/client/shell/ui/app_sound.h"
#include "transfer/client/shell/ui/dlg_shutdown.h"

namespace shutdown_test {

using namespace tarvex;
using lib_rig::SpinUntil;

// Whether logind was called with the method (not its Can... question).
bool Called(const private_bus::LogindOnPrivateBus& logind, const char* method) {
    // The word boundaries do the sorting out: in "CanPowerOff" there is none between "n" and "P",
    // so a search for "PowerOff" does not match it.
    return logind.Calls().contains(
        QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(method))));
}

class Shutdown : public lib_rig::LibRig {
protected:
    void SetUp() override {
        LibRig::SetUp();
        // Four bytes are enough, as the player set below only notes the name and never opens the
        // file. The path needs root_, so the base class must be set up first.
        std::ofstream(root_ + "/program/sounds/shutdown.wav") << "RIFF";
        // A file plays by its name, the desktop's sound by its event.
        SetSoundPlayer([this](const AppSound& sound) {
            // Only the file name is kept, because the folder differs with the test's root.
            played.push_back(
                sound.file.isEmpty()
                    ? sound.event_id.toStdString()
                    : std::filesystem::path(sound.file.toStdString()).filename().string());
        });
        // The throttle outlives a test, so a sound played shortly before could otherwise hold back
        // the one expected here.
        ResetSoundThrottle();
        // At 10 ms a tick, a count of 30 takes about a third of a second. The value is shared by
        // the whole process, so TearDown puts 1000 back.
        ClientServices::Replace(&ClientServices::shutdown_tick, std::chrono::milliseconds(10));
    }
    void TearDown() override {
        ClientServices::Replace(&ClientServices::shutdown_tick, std::chrono::milliseconds(1000));
        // The player holds a pointer to this fixture and must be gone before the fixture is
        // destroyed.
        SetSoundPlayer(nullptr);
        LibRig::TearDown();
    }

    // Clicks the countdown's button with the role once the dialog is on screen.
    static void ClickWhenShown(CDlgShutdown& dialog, QDialogButtonBox::StandardButton which) {
        // The timer fires only when an event loop runs, which is inside exec(), so this must be
        // called before it. With the dialog as context, the click is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, &dialog, [&dialog, which] {
            auto* box = dialog.findChild<QDialogButtonBox*>();
            QTest::mouseClick(box->button(which), Qt::LeftButton);
        });
    }

    std::vector<std::string> played;
};

TEST_F(Shutdown, TheCountdownRunsFromThirtyToAFullBarAndConfirmsItself) {
    CDlgShutdown dialog(CDlgShutdown::kKindClose);
    EXPECT_EQ(dialog.text(), QStringLiteral("The application will be closed in 30 seconds."));
    EXPECT_EQ(dialog.progress(), 0);
    std::vector<int> seconds;
    // The dialog owns the timer and deletes it on leaving the test.
    auto* watch = new QTimer(&dialog);
    QObject::connect(watch, &QTimer::timeout, &dialog, [&] {
        // Polling every millisecond sees the same number many times, so just the changes are kept.
        // A busy machine may still skip a number, which is why the check below asks for falling
        // values and not for each one.
        if (seconds.empty() || seconds.back() != dialog.seconds_left())
            seconds.push_back(dialog.seconds_left());
    });
    watch->start(1);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.seconds_left(), 0);
    EXPECT_EQ(dialog.progress(), CDlgShutdown::kSeconds);
    EXPECT_FALSE(dialog.counting());
    ASSERT_FALSE(seconds.empty());
    for (std::size_t i = 1; i < seconds.size(); ++i) EXPECT_LT(seconds[i], seconds[i - 1]);
    EXPECT_TRUE(played.empty()) << "closing the program plays no sound";
}

TEST_F(Shutdown, ShutdownAndSuspendSayTheSystemGoesDownAndPlayTheShutdownSound) {
    for (int kind : {CDlgShutdown::kKindPowerOff, CDlgShutdown::kKindSuspend}) {
        // Both rounds expect the same sound, so the throttle and the list are cleared to let the
        // second be heard and counted by itself.
        ResetSoundThrottle();
        played.clear();
        CDlgShutdown dialog(kind);
        EXPECT_EQ(dialog.text(), QStringLiteral("The system is going to shutdown in 30 seconds."));
        ClickWhenShown(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.exec(), QDialog::Accepted) << kind;
        EXPECT_FALSE(dialog.counting());
        EXPECT_EQ(played, (std::vector<std::string>{"shutdown.wav"})) << kind;
    }
}

TEST_F(Shutdown, WithoutAUserTheCountdownConfirmsAtOnce) {
    KT_Informer::set_interactive(false);
    // With the full second per tick, a real countdown would take half a minute. More than 25
    // seconds left at the end shows it was cut short, with some slack for a slow start.
    ClientServices::Replace(&ClientServices::shutdown_tick, std::chrono::milliseconds(1000));
    CDlgShutdown dialog(CDlgShutdown::kKindPowerOff);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_GT(dialog.seconds_left(), 25);
}

TEST_F(Shutdown, TheConfirmedCountdownSwitchesTheComputerOffThroughLogind) {
    LOGIND_START(logind, QString());
    CDlgShutdown dialog(CDlgShutdown::kKindPowerOff);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The dialog only confirms; the request to logind is sent by this separate call.
    EXPECT_TRUE(SwitchOffSystem(CDlgShutdown::kKindPowerOff));
    // "True" is logind's interactive flag, set while a user is present. The suspend test below
    // turns interaction off and expects "False".
    EXPECT_TRUE(logind.Calls().contains(QStringLiteral("PowerOff True")))
        << logind.Calls().toStdString();
    EXPECT_FALSE(Called(logind, "Suspend"));
}

TEST_F(Shutdown, CancelKeepsTheProgramRunningAndTheComputerOn) {
    LOGIND_START(logind, QString());
    // The slow tick keeps the countdown from confirming itself before the click on Cancel arrives.
    ClientServices::Replace(&ClientServices::shutdown_tick, std::chrono::milliseconds(1000));
    CDlgShutdown dialog(CDlgShutdown::kKindPowerOff);
    ClickWhenShown(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(dialog.counting());
    EXPECT_FALSE(Exiting());
    // A call sent by mistake would reach the bus a little later, so it is given time to show up
    // before its absence is checked.
    QTest::qWait(50);
    EXPECT_FALSE(Called(logind, "PowerOff"));
}

TEST_F(Shutdown, SuspendGoesToLogindWithoutAUserNotInteractive) {
    LOGIND_START(logind, QString());
    KT_Informer::set_interactive(false);
    EXPECT_TRUE(SwitchOffSystem(CDlgShutdown::kKindSuspend));
    EXPECT_TRUE(logind.Calls().contains(QStringLiteral("Suspend False")))
        << logind.Calls().toStdString();
}

TEST_F(Shutdown, ARefusalOfLogindIsReportedAsNotPermitted) {
    // The second argument sets the mock's answers: here logind says "no" when asked whether it can
    // power off.
    LOGIND_START(logind, QStringLiteral("{\"CanPowerOff\": \"no\"}"));
    const platform::PowerOutcome outcome = platform::PowerOff(false);
    EXPECT_EQ(outcome.result, platform::PowerResult::NotPermitted);
    EXPECT_NE(outcome.detail.find("not permitted"), std::string::npos) << outcome.detail;
    // The refusal comes from the question alone, and the power-off request itself is never sent.
    EXPECT_FALSE(Called(logind, "PowerOff"));
    KT_Informer::set_interactive(false);  // the report is logged, no box
    EXPECT_FALSE(SwitchOffSystem(CDlgShutdown::kKindPowerOff));
}

TEST_F(Shutdown, WithoutLogindThePowerOffFails) {
    // The variable belongs to the whole process, so its old value is kept and put back for the
    // tests that follow.
    const QByteArray old = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarvex-bus");
    const platform::PowerOutcome outcome = platform::PowerOff(false);
    // An unreachable bus counts as a failure, distinct from a refusal, which gives NotPermitted.
    EXPECT_EQ(outcome.result, platform::PowerResult::Failed);
    EXPECT_FALSE(outcome.detail.empty());
    // A variable that was not set reads as empty and is removed again, since setting it to an
    // empty text would not be the same as having none.
    if (old.isEmpty()) {
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    } else {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", old);
    }
}

}  // namespace shutdown_test
