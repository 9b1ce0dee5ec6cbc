// The library hooks under a running library: questions of worker threads answered on the
// user-interface thread (newest first, every window frozen, windows disabled before left
// disabled), the question dialog of every kind reached through the informer, questions while the
// library does not run, errors, the informers' wake-up, event sounds, unattended dialogs and the
// exit sequence.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file_data.h"
#include "core/kt_log.h"
#include "core/kt_thread.h"
#include "lib_rig.h"
#include "tests/support/machine_needs.h"
#include "transfer/client/shell/ui/app_sound.h"
#include "transfer/client/shell/ui/dlg_ask.h"
#include "transfer/client/shell/ui/kt_dialog.h"

namespace hooks_test {

using namespace tarvex;
using lib_rig::ku;
using lib_rig::SpinUntil;
using lib_rig::u8;

// Waits (without running the event loop) until the bridge holds `n` questions.
bool WaitPending(std::size_t n) {
    // Gives up after 2000 waits of 5 ms, about ten seconds. Sleeping matters: running the event
    // loop here would serve the first question, and a count of two would not build up.
    for (int i = 0; i < 2000; ++i) {
        if (InformerBridge::Get().Pending() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class Hooks : public lib_rig::LibRig {};

TEST_F(Hooks, TwoWorkersAskingAtOnceAreServedNewestFirstWithEveryWindowDisabled) {
    StartFacade();
    QMainWindow frame;
    frame.show();
    QWidget behind_modal;  // disabled before the questions, as behind a modal dialog
    behind_modal.show();
    behind_modal.setEnabled(false);
    struct Seen {
        std::string text;
        bool frame_enabled;
        bool behind_enabled;
        bool on_ui_thread;
    };
    std::vector<Seen> seen;
    // Stands in for the question dialog and gives back each question's own default. The two
    // defaults differ, so answers handed to the wrong worker would show.
    InformerBridge::Get().SetAsker([&](KT_Informer& informer) {
        seen.push_back({u8(informer.msg()), frame.isEnabled(), behind_modal.isEnabled(),
                        QThread::currentThread() == qApp->thread()});
        return informer.def_ans();
    });
    KT_Informer first(false);
    KT_Informer second(false);
    // -1 means that prompt has not returned yet; the loops below wait for it to change.
    std::atomic<int> answer1{-1};
    std::atomic<int> answer2{-1};
    std::thread worker1(
        [&] { answer1 = first.prompt(ku("first"), KT_ANS_YES, static_cast<KT_ASK>(0), nullptr); });
    // Fixes the order: the second worker starts after the first question is stacked, so "second"
    // is surely the newest.
    ASSERT_TRUE(WaitPending(1));
    std::thread worker2(
        [&] { answer2 = second.prompt(ku("second"), KT_ANS_NO_ALL, KT_ASK_TRANSFER, nullptr); });
    ASSERT_TRUE(WaitPending(2));
    // Runs the event loop that serves the questions. The joins have to come after it, because each
    // worker is blocked in prompt until this thread has answered.
    EXPECT_TRUE(SpinUntil([&] { return answer1 != -1 && answer2 != -1; }));
    worker1.join();
    worker2.join();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "second");
    EXPECT_EQ(seen[1].text, "first");
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.frame_enabled) << s.text;
        EXPECT_FALSE(s.behind_enabled) << s.text;
        EXPECT_TRUE(s.on_ui_thread) << s.text;
    }
    EXPECT_EQ(answer1, KT_ANS_YES);
    EXPECT_EQ(answer2, KT_ANS_NO_ALL);
    EXPECT_TRUE(frame.isEnabled());
    // The freeze has to remember which windows it disabled itself; enabling all of them at the end
    // would free a window that a modal dialog still blocks.
    EXPECT_FALSE(behind_modal.isEnabled()) << "a window disabled before stays disabled";
    EXPECT_EQ(InformerBridge::Get().Pending(), 0u);
}

TEST_F(Hooks, AQuestionAskedWhileOneIsOnScreenWaitsForIt) {
    StartFacade();
    KT_Informer first(false);
    KT_Informer second(false);
    std::atomic<int> answer2{-1};
    std::thread worker2;
    std::vector<std::string> order;
    InformerBridge::Get().SetAsker([&](KT_Informer& informer) {
        order.push_back(u8(informer.msg()));
        if (order.size() == 1) {
            // The second question arrives while the first is on screen.
            worker2 = std::thread([&] {
                answer2 = second.prompt(ku("second"), KT_ANS_YES, static_cast<KT_ASK>(0), nullptr);
            });
            // The first question has already left the stack while it is being answered, so the one
            // counted here is the second.
            EXPECT_TRUE(WaitPending(1));
            // Runs the event loop while the first answer is still outstanding. If the bridge
            // served questions from nested loops, the asker would be entered again and order would
            // hold two entries.
            QTest::qWait(200);
            EXPECT_EQ(order.size(), 1u) << "no question is served over another";
        }
        return KT_ANS_NO;
    });
    std::atomic<int> answer1{-1};
    std::thread worker1(
        [&] { answer1 = first.prompt(ku("first"), KT_ANS_YES, static_cast<KT_ASK>(0), nullptr); });
    EXPECT_TRUE(SpinUntil([&] { return answer1 != -1 && answer2 != -1; }));
    worker1.join();
    // The second worker starts inside the asker, so it may not have been started if no question
    // came through; joining a thread that is not joinable throws.
    if (worker2.joinable()) worker2.join();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

// One row of the question table: the number passed as KT_ASK, the button clicked in the dialog and
// the answer the worker must receive.
struct KindCase {
    int kind;
    int button;
    KT_ANS answer;
};

// Runs `act` with the first modal widget of type T that comes on screen (polled by a timer, so
// it also fires inside the dialog's own event loop).
template <class T, class F>
void WhenOnScreen(F act) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        // The cast leaves a modal widget of another type alone and polling goes on, so a question
        // can be awaited while a message box is already on screen.
        auto* widget = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!widget || !widget->isVisible()) return;
        // Stopped before act runs, since act may spin an event loop and the timer would then fire
        // into the same widget again. Deletion is deferred because this code runs inside the
        // timer's own signal.
        poll->stop();
        poll->deleteLater();
        act(widget);
    });
    poll->start(20);
}

// Answers the question dialog on screen: clicks the button after typing the password.
void AnswerOnScreen(int button, const QString& password, bool* frame_enabled, QWidget* frame) {
    WhenOnScreen<CDlgAsk>([=](CDlgAsk* dialog) {
        *frame_enabled = frame->isEnabled();
        // The freeze must leave out the question dialog itself, or its buttons could not be
        // clicked.
        EXPECT_TRUE(dialog->isEnabled());
        // The field is looked up by its object name and exists just for some kinds; for the others
        // the pointer is null and the button is clicked at once.
        if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("password")))
            field->setText(password);
        QTest::mouseClick(dialog->button(button), Qt::LeftButton);
    });
}

TEST_F(Hooks, EveryKindOfQuestionReachesTheQuestionDialogAndItsAnswerTheWorker) {
    StartFacade();
    QMainWindow frame;
    frame.show();
    const KindCase cases[] = {
        {0, CDlgAsk::kNo, KT_ANS_NO},
        {1, CDlgAsk::kNoToAll, KT_ANS_NO_ALL},
        {2, CDlgAsk::kYesToAll, KT_ANS_YES_ALL},
        {3, CDlgAsk::kYes, KT_ANS_YES},
        {4, CDlgAsk::kYesToAll, KT_ANS_YES_ALL},
        {5, CDlgAsk::kNoToAll, KT_ANS_NO_ALL},
        {6, CDlgAsk::kNo, KT_ANS_NO},
        {7, CDlgAsk::kYes, KT_ANS_YES},
        {8, CDlgAsk::kYes, KT_ANS_YES},
    };
    for (const KindCase& c : cases) {
        KT_Informer informer(false);
        KT_PassAsk login;
        // Passed for kinds 7 and 8 alone. Kind 7 brings a user name along and kind 8 an empty one,
        // and both must come back unchanged.
        login.user = ku(c.kind == 7 ? "anna" : "");
        std::atomic<int> answer{-1};
        // Starts as true, so it turns false just when the dialog was seen on screen with the frame
        // frozen.
        bool frame_enabled = true;
        // Armed before the worker asks, because the dialog runs its own loop inside SpinUntil
        // below. The password carries the kind's number, "secret7" or "secret8", so one left over
        // from an earlier round would not match.
        AnswerOnScreen(c.button, QStringLiteral("secret%1").arg(c.kind), &frame_enabled, &frame);
        std::thread worker([&] {
            answer = informer.prompt(ku("Question?"), KT_ANS_YES, static_cast<KT_ASK>(c.kind),
                                     c.kind >= 7 ? &login : nullptr);
        });
        EXPECT_TRUE(SpinUntil([&] { return answer != -1; })) << "kind " << c.kind;
        worker.join();
        EXPECT_EQ(answer, c.answer) << "kind " << c.kind;
        EXPECT_FALSE(frame_enabled) << "kind " << c.kind;
        if (c.kind >= 7) {
            // The password reaches the worker through the login structure it passed in, and is
            // read here after the join.
            EXPECT_EQ(u8(login.pass), "secret" + std::to_string(c.kind));
            EXPECT_EQ(u8(login.user), c.kind == 7 ? "anna" : "");
        }
    }
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(Hooks, AQuestionWhileTheLibraryDoesNotRunIsServedAtOnceOnTheUserInterfaceThread) {
    // No facade: start-up and loading.
    bool on_ui_thread = false;
    // Records the thread that answers: even before the library runs, the loader thread must not
    // handle the question itself.
    InformerBridge::Get().SetAsker([&](KT_Informer& informer) {
        on_ui_thread = QThread::currentThread() == qApp->thread();
        return informer.def_ans();
    });
    KT_Informer informer(false);
    std::atomic<int> answer{-1};
    std::thread loader([&] {
        answer = informer.prompt(ku("Remove?"), KT_ANS_NO, static_cast<KT_ASK>(0), nullptr);
    });
    EXPECT_TRUE(SpinUntil([&] { return answer != -1; }));
    loader.join();
    EXPECT_EQ(answer, KT_ANS_NO);
    EXPECT_TRUE(on_ui_thread);
    EXPECT_EQ(InformerBridge::Get().Pending(), 0u) << "not stacked";
}

// Collects the program log's lines.
struct LogLines {
    // The sink is a plain function with a context pointer, so this object goes along as the
    // context. The previous sink is kept and put back by the destructor, before the lines and the
    // lock are gone.
    LogLines() { KT_LogMan::singleton().set_sink(&Take, this, &old_sink, &old_context); }
    ~LogLines() { KT_LogMan::singleton().set_sink(old_sink, old_context); }
    static void Take(void* self, KT_LOG_LEVEL level, const KT_String& line) {
        auto* me = static_cast<LogLines*>(self);
        // Lines arrive on whichever thread logs them, while the test reads them on its own.
        std::lock_guard guard(me->lock);
        me->lines.emplace_back(level, u8(line));
    }
    bool Has(KT_LOG_LEVEL level, const std::string& text) {
        std::lock_guard guard(lock);
        for (const auto& [l, t] : lines)
            if (l == level && t.find(text) != std::string::npos) return true;
        return false;
    }
    std::mutex lock;
    std::vector<std::pair<KT_LOG_LEVEL, std::string>> lines;
    // Set to null before the constructor's body runs, so the values that set_sink stores here are
    // not overwritten.
    KT_LogMan::Sink old_sink = nullptr;
    void* old_context = nullptr;
};

TEST_F(Hooks, AnErrorOfAWorkerIsLoggedAndShownOnlyWhenInteractive) {
    KT_Tvx& tvx = StartFacade();
    LogLines log;
    const KT_LOG_LEVEL level = KT_LogMan::singleton().log_level();
    // Lowered so that the expected lines are not filtered out; the level found before is restored
    // at the end of the test.
    KT_LogMan::singleton().set_log_level(KT_LOG_DEBUG);
    QString shown;
    // Arms a single closing of the next message box and joins its title and text with a bar, so
    // that one comparison covers both.
    const auto close_box = [&shown] {
        WhenOnScreen<QMessageBox>([&shown](QMessageBox* box) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->done(QMessageBox::Ok);
        });
    };
    close_box();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        tvx.eh().set_err(2, ku("The server went away."));
        done = true;
    });
    // The error box needs this thread's event loop, so the worker is waited for by spinning and
    // joined afterwards.
    EXPECT_TRUE(SpinUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(shown, QStringLiteral("Tarvex error|The server went away."));
    EXPECT_TRUE(log.Has(KT_LOG_ERROR, "The server went away."));

    KT_Informer::set_interactive(false);
    shown.clear();
    done = false;
    std::thread unattended([&] {
        tvx.eh().set_err(2, ku("Nobody sees this."));
        done = true;
    });
    EXPECT_TRUE(SpinUntil([&] { return done.load(); }));
    unattended.join();
    QTest::qWait(100);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(log.Has(KT_LOG_ERROR, "Nobody sees this."));
    KT_LogMan::singleton().set_log_level(level);
}

// Counts the informer wake-ups it receives.
class Target : public QObject {
public:
    int wakeups = 0;
    KT_Informer* informer = nullptr;
    std::vector<std::uint32_t> seen;

protected:
    bool event(QEvent* event) override {
        if (event->type() != InformerEventType()) return QObject::event(event);
        ++wakeups;
        // Empties the queue at each wake-up, because one event may stand for several messages.
        // That is why the test below asks for at least one wake-up and not for three.
        while (KT_Msg* msg = informer->pop()) {
            if (msg->type() == KT_MSG_PROG_NTF)
                seen.push_back(static_cast<const KT_MsgProgNtf*>(msg)->p());
            // Whoever pops a message has to release it, through the informer and not with a plain
            // delete.
            KT_Informer::destroy(msg);
        }
        informer->inform();
        return true;
    }
};

TEST_F(Hooks, AnInformerWakesItsTargetWithAQueuedEvent) {
    KT_Informer informer(true);
    Target target;
    target.informer = &informer;
    informer.set_target(&target);
    std::thread worker([&] {
        for (std::uint32_t p : {10u, 20u, 30u}) informer.send(new KT_MsgProgNtf(p));
    });
    // Joining before the event loop runs is possible here, since send, unlike prompt, does not
    // wait for the receiver.
    worker.join();
    EXPECT_TRUE(SpinUntil([&] { return target.seen.size() == 3; }, 5000));
    EXPECT_EQ(target.seen, (std::vector<std::uint32_t>{10, 20, 30}));
    EXPECT_GE(target.wakeups, 1);
    // The target is declared after the informer and so is destroyed first; detaching it keeps the
    // informer from holding a dead pointer.
    informer.set_target(nullptr);
}

// -100 means that the thread has not run yet and -99 that its priority could not be read. Both lie
// outside the range of nice values, -20 to 19.
std::atomic<int> g_thread_nice{-100};

unsigned RecordNice(void* /*arg*/) {
    // getpriority may return -1 as a genuine value, so errno has to be cleared before the call and
    // is what tells a failure.
    errno = 0;
    // Linux keeps a nice value for each thread, so the thread's own id is passed here instead of
    // the process id.
    const int nice_value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    g_thread_nice = errno == 0 ? nice_value : -99;
    return 0;
}

TEST_F(Hooks, TheLibrarysThreadsRunBelowNormalPriority) {
    const KT_ThreadMan::StartFn start = KT_ThreadMan::impl();
    ASSERT_NE(start, nullptr) << "the library creates its threads through the client";
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    ASSERT_TRUE(start(&RecordNice, nullptr));
    EXPECT_TRUE(SpinUntil([] { return g_thread_nice != -100; }, 5000));
    // One step below the caller's priority, capped at the weakest value: from 0 the thread runs at
    // 1, and from 19 it stays at 19.
    EXPECT_EQ(g_thread_nice, std::min(19, own + 1));
}

TEST_F(Hooks, AFolderShowsAnExpandButtonOnlyWithASubFolder) {
    namespace fs = std::filesystem;
    // Three situations follow from these lines: a folder with a subfolder, a folder with just a
    // file, and a path that does not exist, which must count as having nothing to expand.
    fs::create_directories(root_ + "/tree/with/inner");
    fs::create_directories(root_ + "/tree/files");
    std::ofstream(root_ + "/tree/files/a.txt") << "a";
    const std::pair<const char*, bool> cases[] = {
        {"/tree/with", true}, {"/tree/files", false}, {"/tree/missing", false}};
    for (const auto& [path, marked] : cases) {
        KT_FileData entry(ku("x"), true);
        entry.update_nempty(ku(root_ + path));
        EXPECT_EQ(entry.not_empty(), marked) << path;
    }
}

TEST_F(Hooks, ALibraryThatHasNotStoppedInTimeIsCleanedUpAnyway) {
    StartFacade();
    const KT_LOG_LEVEL level = KT_LogMan::singleton().log_level();
    KT_LogMan::singleton().set_log_level(KT_LOG_DEBUG);
    LogLines log;
    bool finished = false;
    ClientServices::Replace(&ClientServices::exit_finished, [&finished] { finished = true; });
    // With a limit of zero the wait for the library is over at once, so the exit has to take the
    // path for a library that did not stop.
    ClientServices::Replace(&ClientServices::exit_stop_limit, std::chrono::milliseconds(0));
    BeginExit(app_, 1);
    EXPECT_TRUE(SpinUntil([&finished] { return finished; }));
    EXPECT_FALSE(ExitStoppedInOrder());
    EXPECT_TRUE(log.Has(KT_LOG_WARN, "did not stop in time"));
    // The services are shared by the whole process, so the limit and the callback, which refers to
    // a local variable, are put back before the test ends.
    ClientServices::Replace(&ClientServices::exit_stop_limit, std::chrono::seconds(30));
    ClientServices::Replace(&ClientServices::exit_finished, nullptr);
    KT_LogMan::singleton().set_log_level(level);
}

TEST_F(Hooks, EnterInAComboBoxEditActsAsTheDialogsOk) {
    CKTDialog dialog(nullptr, CKTDialog::Default::kNone);
    auto* combo = new QComboBox(&dialog);
    combo->setEditable(true);
    // Queued before exec, which blocks; the zero timer fires once the dialog's loop is running.
    QTimer::singleShot(0, &dialog, [combo] {
        combo->lineEdit()->setFocus();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    });
    // Ends a dialog that ignored the key. The result 42 is neither Accepted nor Rejected, so the
    // test fails on the comparison instead of hanging.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}

TEST_F(Hooks, EscapeIsRememberedAsTheLastKey) {
    QLineEdit edit;
    edit.show();
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(app_.last_key_escape);
    // Any other key has to clear the flag, or an Escape pressed long ago would still count as the
    // last key.
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_FALSE(app_.last_key_escape);
}

TEST_F(Hooks, F1WithoutModifiersAsksForContextHelp) {
    QLineEdit edit;
    edit.show();
    std::vector<QWidget*> asked;
    ClientServices::Replace(&ClientServices::context_help, [&asked](QWidget* focus) {
        asked.push_back(focus);
        return true;
    });
    QTest::keyClick(&edit, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(asked.empty()) << "Ctrl+F1 is no help";
    QTest::keyClick(&edit, Qt::Key_F1);
    // A single entry shows that F1 asked with the focused widget, and that one key press asks just
    // once.
    EXPECT_EQ(asked, (std::vector<QWidget*>{&edit}));
    ClientServices::Replace(&ClientServices::context_help, nullptr);
}

// ---- sounds ----

class Sounds : public lib_rig::LibRig {
protected:
    // The base runs first because it provides root_ and the folders below it, which an ofstream
    // would not create. The four bytes written are no playable sound; the file's presence is
    // enough, as the player is replaced.
    void SetUp() override {
        LibRig::SetUp();
        for (const char* name : {"attn.wav", "reqdone.wav"})
            std::ofstream(root_ + "/program/sounds/" + name) << "RIFF";
        // A file plays by its name, the desktop's sound by its event.
        SetSoundPlayer([this](const AppSound& sound) {
            played.push_back(
                sound.file.isEmpty()
                    ? sound.event_id.toStdString()
                    : std::filesystem::path(sound.file.toStdString()).filename().string());
        });
        // A sound played by the test before, less than a second ago, would otherwise swallow the
        // first one here.
        ResetSoundThrottle();
    }
    void TearDown() override {
        // The player installed in SetUp captures this fixture, so it has to go before the fixture
        // does.
        SetSoundPlayer(nullptr);
        (void)platform::Registry::delete_value(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                               "Sounds");
        LibRig::TearDown();
    }
    std::vector<std::string> played;
};

TEST_F(Sounds, TheSameSoundWithinASecondPlaysOnceAnotherOneAtOnce) {
    // The limit is kept for each sound by itself: the second call falls within the second and is
    // dropped, while the attention sound right after it still plays.
    PlayAppSound(kSoundReqDone);
    PlayAppSound(kSoundReqDone);
    PlayAppSound(kSoundAttention);
    EXPECT_EQ(played, (std::vector<std::string>{"reqdone.wav", "attn.wav"}));
}

TEST_F(Sounds, WithoutAFileTheDesktopsSoundPlaysAndSwitchedOffSoundsPlayNothing) {
    PlayAppSound(kSoundReqError);  // no file of that name
    EXPECT_EQ(played, (std::vector<std::string>{"dialog-warning"}));
    played.clear();
    ASSERT_TRUE(platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey,
                                          "Sounds", platform::RegValue::dword(0)));
    PlayAppSound(kSoundAttention);
    // Neither sound has been played in this test before, so the silence comes from the setting and
    // not from the limit on repeated sounds.
    PlayAppSound(kSoundReqErrors);
    EXPECT_TRUE(played.empty());
}

// Each event asks for the desktop's sound of its kind; the user's own file of the sound's name
// stands in for it, before a file of the program folder.
TEST_F(Sounds, EachEventAsksForItsSoundAndTheUsersOwnFileWins) {
    std::vector<AppSound> asked;
    SetSoundPlayer([&asked](const AppSound& sound) { asked.push_back(sound); });
    // With the program's files gone, each event has to fall back on the desktop's sound, and the
    // file field stays empty.
    std::filesystem::remove(root_ + "/program/sounds/attn.wav");
    std::filesystem::remove(root_ + "/program/sounds/reqdone.wav");
    const struct {
        std::string_view name;
        const char* event;
    } events[] = {{kSoundAttention, "window-question"},
                  {kSoundShutdown, "service-logout"},
                  {kSoundReqDone, "complete"},
                  {kSoundReqError, "dialog-warning"},
                  {kSoundReqErrors, "dialog-error"}};
    for (const auto& e : events) {
        PlayAppSound(e.name);
        ASSERT_FALSE(asked.empty()) << e.name;
        EXPECT_EQ(asked.back().event_id.toStdString(), e.event) << e.name;
        EXPECT_FALSE(asked.back().description.isEmpty()) << e.name;
        EXPECT_TRUE(asked.back().file.isEmpty()) << e.name;
    }
    EXPECT_EQ(asked.size(), std::size(events));
    // A name outside the table has no desktop event, so the id stays empty instead of borrowing
    // one.
    EXPECT_TRUE(AppSoundEvent("sounds/other.wav").event_id.isEmpty());

    std::filesystem::create_directories(root_ + "/user/sounds");
    // The same name exists in the user's and the program's folder, so the path checked below shows
    // which one is preferred.
    std::ofstream(root_ + "/user/sounds/reqdone.wav") << "RIFF";
    std::ofstream(root_ + "/program/sounds/reqdone.wav") << "RIFF";
    // The loop above played this sound a moment ago; without the reset the call would be dropped
    // and nothing new recorded.
    ResetSoundThrottle();
    PlayAppSound(kSoundReqDone);
    ASSERT_EQ(asked.size(), std::size(events) + 1);
    // The event id is still handed over beside the file, so a player gets both.
    EXPECT_EQ(asked.back().event_id.toStdString(), "complete");
    EXPECT_EQ(asked.back().file.toStdString(), root_ + "/user/sounds/reqdone.wav");
}

// A sound is heard through a sound server listening in the user's runtime folder or named in the
// environment, or through an ALSA playback device; a capture device or an empty desktop has none.
TEST(SoundOutput, AServerOrAPlaybackDeviceCanPlayASound) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path top =
        std::filesystem::temp_directory_path() / ("tarvex-sound-" + std::to_string(::getpid()));
    // ALSA names its devices by card, device and direction: pcmC0D0c captures and pcmC0D3p plays.
    // A control device alone can play nothing.
    const struct {
        const char* what;
        std::vector<std::string> files;  // under top, the device folder being "snd"
        const char* pulse_server;
        bool present;
    } cases[] = {
        {"nothing", {}, "", false},
        {"capture and control devices only", {"snd/pcmC0D0c", "snd/controlC0"}, "", false},
        {"a playback device", {"snd/controlC0", "snd/pcmC0D3p"}, "", true},
        {"PulseAudio's socket", {"run/pulse/native"}, "", true},
        {"PipeWire's socket", {"run/pipewire-0"}, "", true},
        {"a named server", {}, "tcp:sound.lan", true},
        {"a blank server name", {}, "  ", false},
    };
    for (const auto& c : cases) {
        // Wiped for each case, so a device or socket of one row cannot make the next one pass.
        // Both folders are made again even when they stay empty.
        std::filesystem::remove_all(top);
        std::filesystem::create_directories(top / "snd");
        std::filesystem::create_directories(top / "run");
        for (const std::string& file : c.files) {
            std::filesystem::create_directories((top / file).parent_path());
            // Plain empty files stand in for devices and sockets, so the check has to go by name
            // and presence, without opening them.
            std::ofstream(top / file) << "";
        }
        // The last row's server name is two spaces and must count as no server at all.
        const SoundPlaces places{.device_folder = QString::fromStdString((top / "snd").string()),
                                 .runtime_folder = QString::fromStdString((top / "run").string()),
                                 .pulse_server = QString::fromLatin1(c.pulse_server)};
        EXPECT_EQ(SoundOutputPresent(places), c.present) << c.what;
    }
    EXPECT_FALSE(SoundOutputPresent({}));
    std::filesystem::remove_all(top);
}

// The desktop's player on a desktop with nowhere to play: silence, and not a line on the terminal
// (the sound library's ALSA back end would print why it could not open the default device).
TEST_F(Sounds, WithoutASoundDeviceNothingIsPrinted) {
    LV_NEEDS(!SoundOutputPresent({.device_folder = QStringLiteral("/dev/snd"),
                                  .runtime_folder = QString(),
                                  .pulse_server = QString()}),
             "this machine has a sound device");
    // Both variables are read before they are changed. qgetenv gives a null array for a variable
    // that is not set, which the restoring code below tells from an empty one.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray server = qgetenv("PULSE_SERVER");
    // A runtime folder without sockets, so that no sound server of the machine's own session is
    // found.
    const std::string empty = root_ + "/runtime-without-sound";
    std::filesystem::create_directories(empty);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(empty));
    qunsetenv("PULSE_SERVER");
    // Takes away the fixture's recorder, so that the client's own player handles the two sounds
    // below.
    SetSoundPlayer(nullptr);
    const std::string captured = root_ + "/stderr.txt";
    // Empties the stream's buffer first, so earlier text still goes to the real terminal and not
    // into the captured file.
    std::fflush(stderr);
    // The redirection works on descriptor 2 itself, because a C library prints there without
    // passing through the C++ streams. The copy kept here is what brings the terminal back.
    const int saved = ::dup(2);
    const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    ::close(file);
    // Two different sounds, so that the limit on repeated sounds does not drop the second.
    PlayAppSound(kSoundReqError);
    PlayAppSound(kSoundReqErrors);
    // Flushed while descriptor 2 still leads to the file, or buffered text would escape the check
    // and reach the terminal.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    qputenv("XDG_RUNTIME_DIR", runtime);
    if (server.isNull()) {
        qunsetenv("PULSE_SERVER");
    } else {
        qputenv("PULSE_SERVER", server);
    }
    std::ifstream in(captured);
    const std::string printed{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(printed, "");
}

// A question of the library stays on top of every window until it is answered: asked under a box
// that stays on top (the box that came up over another program's window), asked while none of
// the program's windows is active (a copy another program asked for logs in), and asked over an
// ordinary window, which a box opened after it (the copy's registration) would raise over it.
TEST_F(Hooks, AQuestionStaysOnTopOfEveryWindow) {
    const struct {
        bool box_on_top;
        bool box_active;
    } cases[] = {{true, true}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "box on top " << c.box_on_top << ", active "
                                        << c.box_active);
        QMessageBox box(QMessageBox::Information, QStringLiteral("Tarvex Info"),
                        QStringLiteral("Registered."), QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint, c.box_on_top);
        bool asked_on_top = false;
        bool asked = false;
        // Runs once the box is on screen in its own loop, so the question is asked from inside
        // another modal dialog.
        QTimer::singleShot(0, &box, [&] {
            // Passing null leaves the program without an active window, which covers the cases
            // where another program has the focus.
            QApplication::setActiveWindow(c.box_active ? &box : nullptr);
            // Has to be armed before AskQuestion, which blocks until the dialog is closed. The
            // message box is modal too, but it is of another type and is passed over.
            WhenOnScreen<CDlgAsk>([&](CDlgAsk* dialog) {
                asked = true;
                asked_on_top = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                dialog->done(0);
            });
            (void)AskQuestion(nullptr, QStringLiteral("Password?"), KT_ANS_YES,
                              static_cast<KT_ASK>(0), nullptr);
            // Ends exec below; without it the test would stay in the box after the question is
            // answered.
            box.done(0);
        });
        (void)box.exec();
        // Kept apart from the flag check, so a question that did not appear is not mistaken for
        // one that appeared without the flag.
        EXPECT_TRUE(asked);
        EXPECT_TRUE(asked_on_top);
    }
}

TEST_F(Sounds, AQuestionPlaysTheAttentionSound) {
    WhenOnScreen<CDlgAsk>([](CDlgAsk* dialog) { dialog->done(0); });
    (void)AskQuestion(nullptr, QStringLiteral("?"), KT_ANS_YES, static_cast<KT_ASK>(0), nullptr);
    EXPECT_EQ(played, (std::vector<std::string>{"attn.wav"}));
}

// ---- dialogs without a user ----

// A dialog that refuses its OK, as one with a field that does not validate.
class Refusing : public CKTDialog {
public:
    Refusing() : CKTDialog(nullptr, Default::kAccept) {}
    int ok_tries = 0;

    // Does not call the base class, so the dialog stays open after an OK; the count shows how
    // often that was tried.
    void accept() override { ++ok_tries; }
};

TEST_F(Hooks, UnattendedADialogWhoseOkIsRefusedEndsCancelled) {
    KT_Informer::set_interactive(false);
    Refusing dialog;
    // A way out if the dialog neither accepts nor cancels by itself: 42 matches no expected
    // result.
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // One refused OK is enough to cancel; a second attempt would show here, and endless attempts
    // would keep an unattended program from going on.
    EXPECT_EQ(dialog.ok_tries, 1);
}

TEST_F(Hooks, UnattendedADialogWithDefaultOkClosesAsOkAfterItsInitialisation) {
    KT_Informer::set_interactive(false);
    CKTDialog dialog(nullptr, CKTDialog::Default::kAccept);
    bool shown_first = false;
    // Queued before exec, so it runs early in the dialog's loop. The dialog must still be visible
    // then, which shows that the automatic OK does not come before it is shown.
    QTimer::singleShot(0, &dialog, [&] { shown_first = dialog.isVisible(); });
    QTimer::singleShot(5000, &dialog, [&dialog] { dialog.done(42); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(shown_first);
}

// ---- exit ----

TEST_F(Hooks, TheExitSequenceCancelsDialogsHidesFramesAndStopsTheLibrary) {
    KT_Tvx& tvx = StartFacade();
    ASSERT_TRUE(tvx.start_rctrl_sys());
    QMainWindow frame;
    frame.show();
    QDialog open_dialog(&frame);
    // open() returns at once, unlike exec(), so the dialog and the box are both still open when
    // the exit begins.
    open_dialog.open();
    QMessageBox box(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("x"));
    box.open();
    bool finished = false;
    ClientServices::Replace(&ClientServices::exit_finished, [&finished] { finished = true; });
    // The checks that follow run without the event loop in between, so the dialogs, the frame and
    // the rctrl system must be dealt with inside this call. The library's own stop is completed
    // later, while SpinUntil runs the loop.
    BeginExit(app_, 2);
    EXPECT_EQ(app_.exit_code, 2);
    EXPECT_TRUE(Exiting());
    EXPECT_FALSE(open_dialog.isVisible());
    EXPECT_EQ(open_dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(frame.isEnabled()) << "frozen for good";
    EXPECT_FALSE(tvx.rctrl_sys_running());
    // The exit begun above is still under way, so a second start is turned down.
    EXPECT_FALSE(RunExitSequence(app_)) << "one exit at a time";
    EXPECT_TRUE(SpinUntil([&finished] { return finished; }));
    EXPECT_TRUE(ExitFinished());
    EXPECT_TRUE(ExitStoppedInOrder());
    EXPECT_FALSE(tvx.running());
    EXPECT_TRUE(std::filesystem::exists(root_ + "/user/tarvex.ds"));
    // Comes after the exit has finished and clears the facade; tvx refers to the library behind it
    // and is not used from here on.
    ExitInstance(app_);
    EXPECT_EQ(app_.facade, nullptr);
    ClientServices::Replace(&ClientServices::exit_finished, nullptr);
    // Initialises the library again after ExitInstance, before the fixture's teardown and the
    // tests that follow.
    ASSERT_TRUE(kt_init(u"C.UTF-8"));
}

TEST_F(Hooks, QuestionsAskedDuringTheExitAreStillAnswered) {
    KT_Tvx& tvx = StartFacade();
    (void)tvx;
    std::vector<std::string> asked;
    InformerBridge::Get().SetAsker([&asked](KT_Informer& informer) {
        asked.push_back(u8(informer.msg()));
        return KT_ANS_YES;
    });
    KT_Informer informer(false);
    std::atomic<int> answer{-1};
    std::thread worker(
        [&] { answer = informer.prompt(ku("Keep?"), KT_ANS_NO, static_cast<KT_ASK>(0), nullptr); });
    // Makes sure the question is stacked and unanswered when the exit begins, since the event loop
    // has not run so far.
    ASSERT_TRUE(WaitPending(1));
    bool finished = false;
    ClientServices::Replace(&ClientServices::exit_finished, [&finished] { finished = true; });
    BeginExit(app_, 1);
    // The same loop has to serve the question and complete the exit; a worker left waiting in
    // prompt could not be joined below.
    EXPECT_TRUE(SpinUntil([&finished] { return finished; }));
    worker.join();
    // The asker says yes while the question's default is no, so this tells a real answer from an
    // exit that merely falls back on the default.
    EXPECT_EQ(answer, KT_ANS_YES);
    EXPECT_EQ(asked, (std::vector<std::string>{"Keep?"}));
    ClientServices::Replace(&ClientServices::exit_finished, nullptr);
}

}  // namespace hooks_test
