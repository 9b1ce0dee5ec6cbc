/*
 * Exercises the informer as a message queue, as a place where worker threads put questions, and as
 * an error reporter. Messages go in through send and come out through pop, after which the
 * receiver destroys them; a notifier call tells the host that something is waiting. Questions go
 * through prompt to an ask hook, and set_ans supplies the answer that prompt returns. Notifier,
 * message number, hooks and interactive flag are shared by the informers of the process, so the
 * fixture sets and resets them around each of its tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/kt_informer.h"
#include "log_capture.h"

namespace informer_test {

// Counts notifications; restores the process-wide informer settings afterwards.
class InformerTest : public ::testing::Test {
protected:
    // The counter is static and outlives a single test, so it is zeroed before the notifier can
    // raise it.
    void SetUp() override {
        notified = 0;
        KT_Informer::set_notifier([](void*, unsigned msg) {
            if (msg == 0x8001) ++notified;
        });
        KT_Informer::set_ntf_msg(0x8001);
    }
    // GoogleTest runs this even after a failed ASSERT, so a test that stops early does not leave
    // its hooks to the next one.
    void TearDown() override {
        KT_Informer::set_notifier(nullptr);
        KT_Informer::set_ntf_msg(0);
        KT_Informer::set_impl_block(nullptr);
        KT_Informer::set_impl_ask(nullptr);
        KT_Informer::set_interactive(true);
    }
    static void drain(KT_Informer& informer) {
        while (KT_Msg* m = informer.pop()) KT_Informer::destroy(m);
    }
    // Static because the notifier is a lambda without captures and could not reach a member of the
    // fixture object.
    static inline std::atomic<int> notified{0};
};

void send_cmd(KT_Informer& informer, const char16_t* text) {
    // release gives up the test's ownership; whoever pops the message must pass it to
    // KT_Informer::destroy.
    informer.send(std::make_unique<KT_MsgCmd>(KT_String(text)).release());
}

TEST_F(InformerTest, AutomaticNotificationOncePerBatch) {
    KT_Informer informer(true);
    int target = 0;
    // The address merely has to be non-null here, as the test notifier ignores its first
    // parameter.
    informer.set_target(&target);
    send_cmd(informer, u"a");
    send_cmd(informer, u"b");
    EXPECT_EQ(notified, 1) << "two sends notify once";
    drain(informer);
    // With an empty queue inform posts nothing, but it ends the batch: the count stays at 1 and
    // the next send raises it to 2.
    informer.inform();
    EXPECT_EQ(notified, 1);
    send_cmd(informer, u"c");
    EXPECT_EQ(notified, 2) << "after inform the next message notifies again";
    KT_Msg* m = informer.pop();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(u8(static_cast<KT_MsgCmd*>(m)->cmd()), "c");
    KT_Informer::destroy(m);
    // The notification for "c" has not been closed by inform yet, so this send is silent and the
    // following inform raises the count from 2 to 3.
    send_cmd(informer, u"between pop and inform");
    informer.inform();
    EXPECT_EQ(notified, 3) << "a message that came meanwhile is announced again";
    drain(informer);
}

TEST_F(InformerTest, NothingPostedWithoutTargetNumberOrAutomatic) {
    // Each of the three informers lacks one condition for a notification: the target, the
    // automatic mode or the message number.
    KT_Informer no_target(true);
    send_cmd(no_target, u"x");
    KT_Informer polled(false);
    int target = 0;
    polled.set_target(&target);
    send_cmd(polled, u"y");
    polled.inform();
    // The number is process-wide, so it is cleared only after the other two cases have run with a
    // valid one.
    KT_Informer::set_ntf_msg(0);
    KT_Informer no_number(true);
    no_number.set_target(&target);
    send_cmd(no_number, u"z");
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(polled.queued(), 1u) << "messages wait until popped";
}

// A host without a message loop sleeps in wait_msg: it wakes for a message sent from another
// thread, not before, and finds the queue's state after popping.
TEST_F(InformerTest, WaitMsgWakesForAMessageAndFollowsTheQueue) {
    KT_Informer informer(false);
    EXPECT_FALSE(informer.wait_msg(0)) << "nothing queued";
    EXPECT_FALSE(informer.wait_msg(20)) << "the time runs out without a message";
    // The send may happen before or during the wait below; wait_msg must answer true in both
    // cases.
    std::thread sender([&] { send_cmd(informer, u"late"); });
    EXPECT_TRUE(informer.wait_msg(10000)) << "a message from another thread wakes the wait";
    sender.join();
    send_cmd(informer, u"second");
    // Two messages are queued here and one is taken, so the next wait must succeed without a new
    // send.
    KT_Msg* first = informer.pop();
    ASSERT_NE(first, nullptr);
    KT_Informer::destroy(first);
    EXPECT_TRUE(informer.wait_msg(0)) << "one message is still queued";
    drain(informer);
    EXPECT_FALSE(informer.wait_msg(0)) << "the emptied queue waits again";
}

TEST_F(InformerTest, SendStampsTheProcessor) {
    struct P : KT_MsgProcessor {
        bool process_ntf(KT_Msg*) override { return true; }
    } p;
    KT_Informer informer(false);
    // Set before the send, so that the message can carry the processor's address when it is
    // popped.
    informer.set_processor(&p);
    send_cmd(informer, u"x");
    KT_Msg* m = informer.pop();
    EXPECT_EQ(m->processor(), &p);
    KT_Informer::destroy(m);
    EXPECT_EQ(informer.pop(), nullptr);
}

TEST_F(InformerTest, NonInteractiveAnswers) {
    KT_Informer informer(false);
    KT_Informer::set_interactive(false);
    KT_Informer::set_impl_block([] { return false; });
    // Aborting makes a call to the hook impossible to miss: without interaction, prompt has to
    // answer by itself. It returns the default for a transfer question, but turns a default of yes
    // into no for certificates and host keys.
    KT_Informer::set_impl_ask([](KT_Informer*, bool) { std::abort(); });
    EXPECT_EQ(informer.prompt(KT_String(u"Overwrite?"), KT_ANS_YES, KT_ASK_TRANSFER, nullptr),
              KT_ANS_YES);
    EXPECT_EQ(informer.prompt(KT_String(u"Trust?"), KT_ANS_YES, KT_ASK_TLS_CERT, nullptr),
              KT_ANS_NO);
    EXPECT_EQ(
        informer.prompt(KT_String(u"Host key?"), KT_ANS_YES_ALL, KT_ASK_SSH_HOST_KEY, nullptr),
        KT_ANS_NO)
        << "nothing is trusted unseen";
    // Interactive again but without a hook, prompt gives KT_ANS_NONE rather than the default
    // KT_ANS_YES.
    KT_Informer::set_interactive(true);
    KT_Informer::set_impl_ask(nullptr);
    EXPECT_EQ(informer.prompt(KT_String(u"?"), KT_ANS_YES, KT_ASK_TRANSFER, nullptr), KT_ANS_NONE)
        << "no question hook";
}

TEST_F(InformerTest, AnswerGivenInsideTheHook) {
    KT_Informer informer(false);
    // A false result here reaches the ask hook as waited == false: the hook itself must call
    // set_ans before it returns, since no other thread will.
    KT_Informer::set_impl_block([] { return false; });
    KT_Informer::set_impl_ask([](KT_Informer* inf, bool waited) {
        EXPECT_FALSE(waited);
        EXPECT_EQ(inf->dlg(), KT_DLG_ASK);
        EXPECT_EQ(inf->dlg_ask(), KT_ASK_LOGIN);
        // params hands back the pointer given to prompt, so the hook writes straight into the
        // caller's KT_PassAsk. The cast is valid only because this question was asked with that
        // type.
        auto* pass = static_cast<KT_PassAsk*>(inf->params());
        pass->user = u"anna";
        pass->pass = u"s3cret";
        inf->set_ans(KT_ANS_YES);
    });
    KT_PassAsk pass;
    EXPECT_EQ(informer.prompt(KT_String(u"Login"), KT_ANS_NO, KT_ASK_LOGIN, &pass), KT_ANS_YES);
    EXPECT_EQ(u8(pass.user), "anna");
    // The default is kept apart from the given answer, so answering yes leaves it at no.
    EXPECT_EQ(informer.def_ans(), KT_ANS_NO);
}

// Two worker threads ask one informer at once; a user-interface thread answers each question
// with its own text's number. The questions are served one after the other.
TEST_F(InformerTest, WorkersAreServedInTurn) {
    // Static so that the ask hook, which captures nothing, can reach them; the queue is cleared
    // because it would survive a repeated run of the test.
    static std::mutex mutex;
    static std::deque<KT_Informer*> pending;
    pending.clear();
    KT_Informer informer(false);
    KT_Informer::set_impl_block([] { return true; });
    KT_Informer::set_impl_ask([](KT_Informer* inf, bool waited) {
        EXPECT_TRUE(waited);
        std::lock_guard lock(mutex);
        pending.push_back(inf);
    });
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::thread ui([&] {
        while (!stop) {
            KT_Informer* inf = nullptr;
            {
                std::lock_guard lock(mutex);
                // The second worker's question must not reach the hook until the first has been
                // answered, so the queue never holds two entries.
                EXPECT_LE(pending.size(), 1u) << "one question at a time";
                if (!pending.empty()) {
                    inf = pending.front();
                    pending.pop_front();
                }
            }
            if (!inf) {
                // Yields after the lock is released, so the hook can get the mutex and add a
                // question.
                std::this_thread::yield();
                continue;
            }
            // The text is read before set_ans, because the answer lets the next question take over
            // the informer.
            const KT_String text = inf->msg();
            inf->set_ans(text == u"first" ? KT_ANS_YES : KT_ANS_NO_ALL);
            ++answered;
        }
    });
    // Each variable is written by one worker and read after that worker is joined, so neither
    // needs to be atomic.
    KT_ANS a = KT_ANS_NONE;
    KT_ANS b = KT_ANS_NONE;
    std::thread w1([&] {
        for (int i = 0; i < 20; ++i) {
            a = informer.prompt(KT_String(u"first"), KT_ANS_NONE, KT_ASK_TRANSFER, nullptr);
            // Stopping at the first wrong answer keeps it in the variable for the check at the
            // end.
            if (a != KT_ANS_YES) break;
        }
    });
    std::thread w2([&] {
        for (int i = 0; i < 20; ++i) {
            b = informer.prompt(KT_String(u"second"), KT_ANS_NONE, KT_ASK_TRANSFER, nullptr);
            if (b != KT_ANS_NO_ALL) break;
        }
    });
    w1.join();
    w2.join();
    // Set only after both workers have ended; stopping the answering thread earlier could leave a
    // prompt waiting forever.
    stop = true;
    ui.join();
    EXPECT_EQ(a, KT_ANS_YES);
    EXPECT_EQ(b, KT_ANS_NO_ALL);
    EXPECT_EQ(answered, 40);
}

TEST_F(InformerTest, ErrorsWithoutHookBecomeMessages) {
    KT_Informer informer(false);
    informer.set_err(1, u"cannot open %s", u"/x");
    KT_Msg* m = informer.pop();
    ASSERT_NE(m, nullptr);
    // The type is checked before the downcast, which would be invalid for another message class.
    ASSERT_EQ(m->type(), KT_MSG_ERR_NTF);
    const auto* err = static_cast<const KT_MsgErrNtf*>(m);
    EXPECT_EQ(err->prio(), 1);
    EXPECT_EQ(u8(err->msg()), "cannot open /x");
    KT_Informer::destroy(m);
    EXPECT_EQ(informer.pop(), nullptr) << "exactly one";

    KT_Informer::set_impl_block([] { return false; });
    // With this hook the error takes the dialog path: the hook sees its priority and closes it
    // with set_ans, and no message is queued.
    informer.set_impl_err([](KT_Informer* inf, bool) {
        EXPECT_EQ(inf->dlg(), KT_DLG_ERR);
        EXPECT_EQ(inf->err_prio(), 2);
        inf->set_ans(KT_ANS_NONE);
    });
    informer.set_err(2, u"bad name");
    EXPECT_EQ(informer.pop(), nullptr) << "shown as a dialog";
    EXPECT_EQ(u8(informer.msg()), "bad name");
}

// A caller learns what the operation it called reported on its own thread, through any handler;
// reports of other threads and those after the capture ended are not taken.
TEST(ErrSeen, KeepsTheLastTextOfThisThread) {
    KT_Informer informer(false);
    KT_ErrHandler plain;
    {
        KT_ErrSeen seen;
        EXPECT_EQ(u8(seen.last()), "");
        informer.set_err(2, u"Invalid source file name %s.", u"x");
        plain.set_err(1, KT_String(u"second"));
        // Joining at once ensures that the foreign report has happened before the check, so
        // "second" proves it was ignored and not merely late.
        std::thread([&] { informer.set_err(2, KT_String(u"other thread")); }).join();
        EXPECT_EQ(u8(seen.last()), "second");
        {
            // Captures nest: the innermost takes the report, and the outer one receives reports
            // again once this scope ends.
            KT_ErrSeen inner;
            informer.set_err(2, KT_String(u"inner"));
            EXPECT_EQ(u8(inner.last()), "inner");
        }
        EXPECT_EQ(u8(seen.last()), "second") << "the inner capture took it";
        informer.set_err(2, KT_String(u"after"));
        EXPECT_EQ(u8(seen.last()), "after");
    }
    // Starts empty although "after" was reported earlier on this thread, so a capture does not see
    // older reports.
    KT_ErrSeen later;
    EXPECT_EQ(u8(later.last()), "");
    while (KT_Msg* m = informer.pop()) KT_Informer::destroy(m);
}

}  // namespace informer_test
