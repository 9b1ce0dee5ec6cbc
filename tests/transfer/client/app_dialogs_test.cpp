// The application's dialogs: the About box's lines, the live program log window (replay, cap,
// level, auto-scroll, one window at most, its place kept) and the update notices.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "lib_rig.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "transfer/client/shell/ui/app_commands.h"
#include "transfer/client/shell/ui/app_dialogs.h"
#include "transfer/client/shell/ui/dlg_app_info.h"

namespace app_dialogs_test {

using namespace tarvex;
using lib_rig::ku;

TEST(About, ItShowsTheProductWithItsVersionTheLegalLineAndTheBuild) {
    qt_test::App();
    CDlgAbout about(QStringLiteral("2.8.1b"));
    // The line ends in a space. With an empty version the next test expects "Tarvex ", so the
    // version brings a space of its own after it.
    EXPECT_EQ(about.product_line(), QStringLiteral("Tarvex 2.8.1b "));
    EXPECT_TRUE(about.legal_line().contains(QChar(0xA9))) << about.legal_line().toStdString();
    EXPECT_FALSE(about.legal_line().contains(QStringLiteral("(C)")));
    EXPECT_TRUE(about.legal_line().endsWith(QStringLiteral("   Kestrum")));
    // The text is cut at CR LF pairs, so lines joined by a bare LF would stay one string and fail
    // the count below.
    const QStringList lines = about.info_text().split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 3);
    // The prefix "Build time: " is 12 characters long, so a size above 20 demands at least 9 more;
    // a label with an empty value fails.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("Build time: ")) && line.size() > 20;
    }));
    EXPECT_TRUE(lines.contains(QStringLiteral("Unicode encoding: on")));
}

TEST(About, WithoutAVersionTheProductLineIsTheNameAlone) {
    qt_test::App();
    CDlgAbout about{QString()};
    EXPECT_EQ(about.product_line(), QStringLiteral("Tarvex "));
}

TEST(About, WithoutAUserItEndsAtOnce) {
    qt_test::App();
    // The flag is static and outlives the test, so it is set back at the end. The checks in
    // between are EXPECTs, which let the test run on to that line even when they fail.
    KT_Informer::set_interactive(false);
    CDlgAbout about{QString()};
    // If exec() did open the dialog, this timer would end it after five seconds with 42, which is
    // not Rejected, so the test fails instead of hanging. With the dialog as context, the timer is
    // dropped when the dialog goes.
    QTimer::singleShot(5000, &about, [&about] { about.done(42); });
    EXPECT_EQ(about.exec(), QDialog::Rejected);
    KT_Informer::set_interactive(true);
}

TEST(Update, ANewVersionOffersDownloadAndIgnore) {
    qt_test::App();
    // The ampersand marks the keyboard shortcut and is part of what text() returns, so it has to
    // be in the string searched for.
    for (const auto& [text, result] : {std::pair{"&Download", int(QDialog::Accepted)},
                                       std::pair{"&Ignore", int(QDialog::Rejected)}}) {
        CDlgAppUpdate notice(QStringLiteral("Version 3 is out."), 0);
        QPushButton* chosen = nullptr;
        for (QPushButton* b : notice.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(text)) chosen = b;
        ASSERT_NE(chosen, nullptr) << text;
        // The zero timer fires only once exec() runs its event loop. A click made before exec()
        // would close nothing, and exec() would then wait for an answer.
        QTimer::singleShot(0, &notice, [chosen] { QTest::mouseClick(chosen, Qt::LeftButton); });
        EXPECT_EQ(notice.exec(), result) << text;
    }
    // The second argument picks the kind of notice: 0 above gives the two choices, 1 here leaves a
    // single OK.
    CDlgAppUpdate downloaded(QStringLiteral("Saved to /tmp/setup."), 1);
    const auto buttons = downloaded.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons.first()->text(), QStringLiteral("OK"));
}

TEST(InfoBoxes, TheClientsBoxesAreFoundByTheirNumber) {
    int found = 0;
    // The range covers the 30 numbers 240 to 269, of which 16 are boxes; 252 is one of the gaps. A
    // box added within the range changes the expected count.
    for (int id = 240; id < 270; ++id)
        if (CDlgAppInfo::FindBox(id)) ++found;
    EXPECT_EQ(found, 16);
    EXPECT_EQ(CDlgAppInfo::FindBox(252), nullptr);
    const CDlgAppInfo::Box* quit = CDlgAppInfo::FindBox(261);
    ASSERT_NE(quit, nullptr);
    EXPECT_TRUE(quit->confirm);
    EXPECT_EQ(quit->switch_name, "QuitApp");
    EXPECT_TRUE(CDlgAppInfo::FindBox(254)->checked_at_start);
    EXPECT_TRUE(CDlgAppInfo::FindBox(257)->switch_name.empty());
}

TEST(InfoBoxes, ASwitchedOffBoxShowsNothingAndAConfirmationAnswersYes) {
    qt_test::App();
    // A DWORD of 0 under a box's switch name turns that box off. Nothing here would answer an open
    // box, so ShowBox has to return by itself.
    for (const char* name : {"InfoExtCopy", "QuitApp"})
        ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                              name, platform::RegValue::dword(0)));
    EXPECT_FALSE(CDlgAppInfo::ShowBox(248, nullptr));
    // Box 261 is a confirmation, so when switched off it returns true and the command goes ahead
    // as if the user had agreed; the plain box 248 returns false.
    EXPECT_TRUE(CDlgAppInfo::ShowBox(261, nullptr));
    EXPECT_FALSE(CDlgAppInfo::ShowBox(252, nullptr)) << "no such box";
    for (const char* name : {"InfoExtCopy", "QuitApp"})
        (void)platform::Registry::delete_value(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                               name);
}

TEST(InfoBoxes, WithoutAUserABoxAnswersAndStoresNoSwitch) {
    qt_test::App();
    KT_Informer::set_interactive(false);
    EXPECT_TRUE(CDlgAppInfo::ShowBox(254, nullptr));
    // This needs the value to be absent beforehand too, so a test that answers box 254 for real
    // must delete "InfoReqAdd" afterwards.
    EXPECT_FALSE(
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "InfoReqAdd")
            .has_value());
    KT_Informer::set_interactive(true);
}

// A box the client shows while none of its windows is active (the user looks at the window of
// the program whose command made the request) stays above other windows and takes the focus;
// over a window of the client's own it belongs to that window.
TEST(InfoBoxes, ABoxComesUpOverTheWindowTheUserLooksAt) {
    qt_test::App();
    struct Case {
        bool own_window_active;
        bool on_top;
    };
    for (const Case c : {Case{.own_window_active = false, .on_top = true},
                         Case{.own_window_active = true, .on_top = false}}) {
        QWidget own;
        if (c.own_window_active) {
            own.show();
            own.activateWindow();
            // Activation arrives through the event loop, so up to 100 rounds of events are run
            // until the window has become the active one.
            for (int i = 0; i < 100 && QApplication::activeWindow() != &own; ++i)
                QApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), &own);
        } else {
            // The case without a window runs first and relies on earlier tests having left no
            // active window.
            ASSERT_EQ(QApplication::activeWindow(), nullptr);
        }
        bool seen = false;
        bool on_top = false;
        bool active = false;
        QWidget* parent = nullptr;
        QTimer answer;
        int ticks = 0;
        // ShowBox blocks in the box's own event loop, so the box is inspected and answered from
        // this timer, which ticks every 10 ms inside that loop. What it finds is kept in the
        // locals captured by reference.
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            // The activation the box asks for arrives as an event of its own: give it a second.
            if (QApplication::activeWindow() != box && ++ticks < 100) return;
            // After 100 ticks the box is answered even if it never became active; "active" then
            // stays false and the check after ShowBox reports it.
            answer.stop();
            seen = true;
            on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            active = QApplication::activeWindow() == box;
            parent = box->parentWidget();
            // Box 254 starts with its check box ticked. It is cleared before OK, and the second
            // pass counts on the same box appearing again.
            box->checkBox()->setChecked(false);
            box->button(QMessageBox::Ok)->click();
        });
        answer.start(10);
        EXPECT_TRUE(CDlgAppInfo::ShowBox(254, c.own_window_active ? &own : nullptr));
        // Without this check the second case could pass on_top by its initial false although no
        // box was ever examined.
        ASSERT_TRUE(seen);
        EXPECT_EQ(on_top, c.on_top) << c.own_window_active;
        EXPECT_TRUE(active) << c.own_window_active;
        EXPECT_EQ(parent, c.own_window_active ? &own : nullptr);
        own.hide();
        QApplication::processEvents();
    }
    (void)platform::Registry::delete_value(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                           "InfoReqAdd");
}

class AppLog : public lib_rig::LibRig {
protected:
    void SetUp() override {
        // The base comes first because root_ is used right after it.
        LibRig::SetUp();
        // The program log hands lines to its targets once it writes its file.
        std::filesystem::create_directories(root_ + "/log");
        // The old path has to be read before set_path replaces it; TearDown puts it back, as it
        // does the level saved below. The stored settings and layout are then deleted so each test
        // starts from the defaults.
        log_before_ = KT_File::path(KT_PATH_LOG, false);
        ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, ku(root_ + "/log")));
        level_ = KT_LogMan::singleton().log_level();
        for (const char* name : {"LogLevel", "AutoScrollLog"})
            (void)platform::Registry::delete_value(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                                   name);
        (void)platform::Registry::delete_key(platform::Hive::CurrentUser, CDlgAppLog::kLayoutKey);
    }
    void TearDown() override {
        // A test that stopped early may leave the window open. Toggle closes it, and its log
        // target with it, while informer_ still exists.
        if (CDlgAppLog::Open()) (void)CDlgAppLog::Toggle(informer_);
        // Running the event loop briefly lets work left over from closing finish before the queue
        // is emptied.
        QTest::qWait(10);
        while (KT_Msg* msg = informer_.pop()) KT_Informer::destroy(msg);
        KT_LogMan::singleton().set_log_level(level_);
        (void)KT_File::set_path(KT_PATH_LOG, log_before_);
        // The base goes last, when the log path no longer points into root_.
        LibRig::TearDown();
    }

    // The log lines the program log handed to the informer.
    std::vector<std::pair<bool, std::string>> Taken() {
        // Stands in for the client's message loop: a logged line reaches the window only when this
        // drains the queue and hands it to AppendLog. Other messages are just destroyed. The
        // result pairs the initial-message flag with the UTF-8 text.
        std::vector<std::pair<bool, std::string>> taken;
        while (KT_Msg* msg = informer_.pop()) {
            if (auto* line = dynamic_cast<KT_MsgLog*>(msg)) {
                taken.emplace_back(line->init(), lib_rig::u8(line->msg()));
                (void)CDlgAppLog::AppendLog(*line);
            }
            // A popped message belongs to the caller. "line" points into it, so it is destroyed
            // only after its last use.
            KT_Informer::destroy(msg);
        }
        return taken;
    }

    KT_Informer informer_{false};
    KT_LOG_LEVEL level_ = KT_LOG_INFO;
    KT_String log_before_;
};

TEST_F(AppLog, OneWindowFollowsTheProgramLogWhileItIsOpen) {
    KT_LogMan::singleton().set_log_level(KT_LOG_INFO);
    // With no window open, AppendLog takes nothing and returns false.
    EXPECT_FALSE(CDlgAppLog::AppendLog(false, QStringLiteral("nobody")));
    EXPECT_TRUE(CDlgAppLog::Toggle(informer_));
    CDlgAppLog* window = CDlgAppLog::Open();
    ASSERT_NE(window, nullptr);
    KT_LogMan::singleton().log(KT_LOG_INFO, u"A line for the window.");
    const auto taken = Taken();
    // The queue may hold other lines as well, so the line is searched for, and a false flag
    // demands that it came as an ordinary line, not within an initial message.
    EXPECT_TRUE(std::any_of(taken.begin(), taken.end(), [](const auto& t) {
        return !t.first && t.second.find("A line for the window.") != std::string::npos;
    }));
    EXPECT_TRUE(window->text().contains(QStringLiteral("A line for the window.")));
    EXPECT_FALSE(CDlgAppLog::Toggle(informer_)) << "the command again closes it";
    EXPECT_EQ(CDlgAppLog::Open(), nullptr);
    KT_LogMan::singleton().log(KT_LOG_INFO, u"After the window.");
    EXPECT_TRUE(Taken().empty()) << "the log target went with the window";
    // SetUp deleted the layout key, so a value found here was written during this test.
    EXPECT_TRUE(platform::Registry::read(platform::Hive::CurrentUser, CDlgAppLog::kLayoutKey, "X2")
                    .has_value());
}

TEST_F(AppLog, AnInitialMessageReplacesTheTextAndTheCapDropsLinesFromTheTop) {
    ASSERT_TRUE(CDlgAppLog::Toggle(informer_));
    CDlgAppLog* window = CDlgAppLog::Open();
    ASSERT_NE(window, nullptr);
    (void)Taken();
    ASSERT_TRUE(CDlgAppLog::AppendLog(false, QStringLiteral("old line\r\n")));
    ASSERT_TRUE(CDlgAppLog::AppendLog(true, QStringLiteral("first\r\nsecond\r\n")));
    // CR LF comes back as LF and the final line break adds no empty line; "old line" is gone
    // because the flag was true.
    EXPECT_EQ(window->text(), QStringLiteral("first\nsecond"));
    const QString block(1000, QLatin1Char('x'));
    // This adds 1,100,000 characters. The total must exceed kMaxChars, or "first" would still be
    // at the top; raising the cap means raising this count.
    for (int i = 0; i < 1100; ++i) ASSERT_TRUE(CDlgAppLog::AppendLog(false, block));
    EXPECT_LE(window->text().size(), CDlgAppLog::kMaxChars);
    EXPECT_FALSE(window->text().startsWith(QStringLiteral("first")));
    EXPECT_TRUE(window->text().endsWith(block));
}

TEST_F(AppLog, TheChosenLevelIsTheProgramsAndAutoScrollIsKept) {
    ASSERT_TRUE(CDlgAppLog::Toggle(informer_));
    CDlgAppLog* window = CDlgAppLog::Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->level_box()->count(), 5);
    EXPECT_EQ(window->level_box()->currentIndex(), 2) << "INFO by default";
    // Setting the index is enough, with no button to confirm: index 4 becomes KT_LOG_DEBUG at once
    // and is stored as 5, so the registry value is not the index.
    window->level_box()->setCurrentIndex(4);
    EXPECT_EQ(KT_LogMan::singleton().log_level(), KT_LOG_DEBUG);
    EXPECT_EQ(platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "LogLevel")
                  ->as_dword(),
              5u);
    window->auto_scroll()->setChecked(false);
    EXPECT_EQ(
        platform::Registry::read(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, "AutoScrollLog")
            ->as_dword(),
        0u);
}

TEST_F(AppLog, TheApplicationsCommandsOpenTheLogAndTheAboutBox) {
    AppCommands commands;
    InstallAppDialogCommands(commands, app_);
    // The commands were installed before this call. The log they open is drained from the facade's
    // informer further down, since TearDown empties only informer_.
    KT_Tvx& tvx = MakeFacade();
    EXPECT_TRUE(commands.Enabled(kCmdAppLog));
    EXPECT_TRUE(commands.Run(kCmdAppLog));
    ASSERT_NE(CDlgAppLog::Open(), nullptr);
    // The mark follows the window: the same command opens it and sets the mark, then closes it and
    // clears the mark.
    EXPECT_TRUE(commands.Checked(kCmdAppLog));
    EXPECT_TRUE(commands.Run(kCmdAppLog));
    EXPECT_EQ(CDlgAppLog::Open(), nullptr);
    EXPECT_FALSE(commands.Checked(kCmdAppLog));
    while (KT_Msg* msg = tvx.informer().pop()) KT_Informer::destroy(msg);
    bool shown = false;
    // Run blocks while the About box is open, so the box is checked and closed from inside its
    // event loop. If another dialog were on top, "shown" would stay false.
    QTimer::singleShot(0, qApp, [&shown] {
        if (auto* about = qobject_cast<CDlgAbout*>(QApplication::activeModalWidget())) {
            shown = about->product_line().startsWith(QStringLiteral("Tarvex "));
            about->done(QDialog::Accepted);
        }
    });
    EXPECT_TRUE(commands.Run(kCmdAbout));
    EXPECT_TRUE(shown);
}

}  // namespace app_dialogs_test
