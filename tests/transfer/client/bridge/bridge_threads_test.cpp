// The bridge between the library's threads and the client's windows under load, the way a busy
// program meets it: several workers ask at once (some of them through one shared informer, as the
// library's threads share the transfer manager's), informers wake their windows from other threads,
// errors come from threads both through ReportError and through the facade's error handler, and
// the exit runs while workers are still asking. Every answer must reach the thread that asked,
// every question be seen once, every error box be shown once and every message arrive. The
// ThreadSanitizer build runs this binary too (scripts/test.d/20-tsan).
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib_rig.h"
#include "qt_handover.h"

namespace bridge_threads_test {

using namespace tarvex;
using lib_rig::ku;
using lib_rig::SpinUntil;
using lib_rig::u8;

// The answer the user interface gives to question `q` of worker `w`; never a question's default
// (every question asks with KT_ANS_NONE), so an answer that was not given cannot pass for one.
KT_ANS Expected(int w, int q) {
    static constexpr KT_ANS kAnswers[] = {KT_ANS_YES, KT_ANS_YES_ALL, KT_ANS_NO, KT_ANS_NO_ALL};
    return kAnswers[(w * 7 + q) % 4];
}

std::string QuestionText(int w, int q) {
    return "worker " + std::to_string(w) + " question " + std::to_string(q);
}

// The user-interface side: answers each question from its text, on the user-interface thread,
// and notes what it saw. Touched by the user-interface thread alone.
struct Desk {
    std::map<std::string, int> seen;  // question text: times answered
    int off_ui_thread = 0;
    int window_enabled = 0;
    int unknown = 0;
    QWidget* frame = nullptr;

    KT_ANS Answer(KT_Informer& informer) {
        if (QThread::currentThread() != qApp->thread()) ++off_ui_thread;
        if (frame && frame->isEnabled()) ++window_enabled;
        const std::string text = u8(informer.msg());
        ++seen[text];
        int w = -1;
        int q = -1;
        if (std::sscanf(text.c_str(), "worker %d question %d", &w, &q) != 2) {
            ++unknown;
            return KT_ANS_NONE;
        }
        // A dialog runs its own event loop: let wake-ups, errors and further questions arrive
        // while this one is on screen.
        QCoreApplication::processEvents();
        return Expected(w, q);
    }
};

// Closes every error box that comes on screen, noting its text (user-interface thread).
class BoxCloser : public QObject {
public:
    BoxCloser() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { Close(); });
        timer_.start();
    }
    std::multiset<std::string> shown;

private:
    void Close() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        shown.insert((box->windowTitle() + QLatin1Char('|') + box->text()).toStdString());
        box->done(QMessageBox::Ok);
    }
    QTimer timer_;
};

// The window of an informer that announces its messages by itself: it takes them when woken.
class Target : public QObject {
public:
    explicit Target(KT_Informer& informer) : informer_(informer) { informer_.set_target(this); }
    ~Target() override { informer_.set_target(nullptr); }
    std::vector<std::uint32_t> got;
    int wakeups = 0;
    int off_ui_thread = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() != InformerEventType()) return QObject::event(event);
        ++wakeups;
        if (QThread::currentThread() != qApp->thread()) ++off_ui_thread;
        while (KT_Msg* msg = informer_.pop()) {
            if (msg->type() == KT_MSG_PROG_NTF)
                got.push_back(static_cast<const KT_MsgProgNtf*>(msg)->p());
            KT_Informer::destroy(msg);
        }
        informer_.inform();
        return true;
    }

private:
    KT_Informer& informer_;
};

// What the workers got back: the answers of every question, by worker (each worker writes its
// own row; read after the joins).
struct Answers {
    explicit Answers(int workers, int questions)
        : rows(static_cast<std::size_t>(workers),
               std::vector<int>(static_cast<std::size_t>(questions), -1)) {}
    std::vector<std::vector<int>> rows;
};

// Worker threads with one informer each, except that workers 2k and 2k+1 from `shared_from` on
// share one: the library's threads ask through the transfer manager's one informer.
class Workers {
public:
    Workers(int count, int shared_from) {
        for (int w = 0; w < count; ++w) {
            if (w < shared_from || (w - shared_from) % 2 == 0)
                informers_.push_back(std::make_unique<KT_Informer>(false));
            of_.push_back(informers_.back().get());
        }
    }
    KT_Informer& of(int w) { return *of_[static_cast<std::size_t>(w)]; }
    int count() const { return static_cast<int>(of_.size()); }

private:
    std::vector<std::unique_ptr<KT_Informer>> informers_;
    std::vector<KT_Informer*> of_;
};

// Joins the threads once `done` says they have all finished; the user-interface thread keeps
// serving meanwhile, since a worker waits for it.
bool FinishThreads(std::vector<std::thread>& threads, const std::function<bool()>& done) {
    const bool finished = SpinUntil(done, 60000);
    if (!finished) return false;
    for (std::thread& t : threads) t.join();
    threads.clear();
    return true;
}

class Bridge : public lib_rig::LibRig {
protected:
    void SetUp() override {
        LibRig::SetUp();
        qt_handover::Watch();
    }
    void TearDown() override {
        ClientServices::Replace(&ClientServices::exit_finished, nullptr);
        LibRig::TearDown();
    }
};

TEST_F(Bridge, ManyThreadsAskWakeAndReportAtOnceAndEachGetsItsOwnAnswer) {
    KT_Tvx& tvx = StartFacade();
    QMainWindow frame;
    frame.show();
    Desk desk;
    desk.frame = &frame;
    InformerBridge::Get().SetAsker(
        [&desk](KT_Informer& informer) { return desk.Answer(informer); });
    BoxCloser boxes;

    constexpr int kWorkers = 8;
    constexpr int kQuestions = 12;
    constexpr int kSenders = 3;
    constexpr std::uint32_t kMessages = 200;
    constexpr int kReporters = 2;
    constexpr int kReports = 4;
    Workers workers(kWorkers, 4);
    Answers answers(kWorkers, kQuestions);
    KT_Informer wakeful(true);
    Target target(wakeful);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back([&, w] {
            for (int q = 0; q < kQuestions; ++q)
                answers.rows[static_cast<std::size_t>(w)][static_cast<std::size_t>(q)] =
                    workers.of(w).prompt(ku(QuestionText(w, q)), KT_ANS_NONE,
                                         static_cast<KT_ASK>(w % 2), nullptr);
            ++finished;
        });
    for (int s = 0; s < kSenders; ++s)
        threads.emplace_back([&, s] {
            for (std::uint32_t m = 0; m < kMessages; ++m)
                wakeful.send(new KT_MsgProgNtf(static_cast<std::uint32_t>(s) * 1000000u + m));
            ++finished;
        });
    for (int r = 0; r < kReporters; ++r)
        threads.emplace_back([&, r] {
            for (int k = 0; k < kReports; ++k) {
                // Straight to the box, and through the facade's error handler and the bridge.
                ReportError(QStringLiteral("Reporter %1 error %2").arg(r).arg(k));
                tvx.eh().set_err(
                    1, ku("Handler " + std::to_string(r) + " error " + std::to_string(k)));
            }
            ++finished;
        });
    const int thread_count = static_cast<int>(threads.size());
    ASSERT_TRUE(FinishThreads(threads, [&] { return finished == thread_count; }))
        << finished << " of " << thread_count << " threads finished";
    // The last wake-ups may still be queued.
    EXPECT_TRUE(SpinUntil([&] { return target.got.size() == kSenders * kMessages; }, 10000));

    int wrong = 0;
    for (int w = 0; w < kWorkers; ++w)
        for (int q = 0; q < kQuestions; ++q) {
            const int got = answers.rows[static_cast<std::size_t>(w)][static_cast<std::size_t>(q)];
            if (got != static_cast<int>(Expected(w, q)) && ++wrong <= 5)
                ADD_FAILURE() << QuestionText(w, q) << " got answer " << got << ", not "
                              << Expected(w, q);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(desk.seen.size(), static_cast<std::size_t>(kWorkers * kQuestions));
    for (const auto& [text, times] : desk.seen) EXPECT_EQ(times, 1) << text;
    EXPECT_EQ(desk.unknown, 0);
    EXPECT_EQ(desk.off_ui_thread, 0);
    EXPECT_EQ(desk.window_enabled, 0) << "the windows are frozen while a question is served";
    EXPECT_EQ(InformerBridge::Get().Pending(), 0u);
    EXPECT_FALSE(InformerBridge::Get().Serving());
    EXPECT_TRUE(frame.isEnabled()) << "thawed after the last question";

    // Every message of every sender, each sender's in the order sent.
    ASSERT_EQ(target.got.size(), static_cast<std::size_t>(kSenders * kMessages));
    std::vector<std::uint32_t> next(kSenders, 0);
    for (const std::uint32_t p : target.got) {
        const std::uint32_t s = p / 1000000u;
        ASSERT_LT(s, static_cast<std::uint32_t>(kSenders));
        EXPECT_EQ(p % 1000000u, next[s]) << "sender " << s;
        next[s] = p % 1000000u + 1;
    }
    EXPECT_EQ(target.off_ui_thread, 0);
    EXPECT_GE(target.wakeups, 1);

    std::multiset<std::string> expected_boxes;
    for (int r = 0; r < kReporters; ++r)
        for (int k = 0; k < kReports; ++k) {
            expected_boxes.insert("Tarvex error|Reporter " + std::to_string(r) + " error " +
                                  std::to_string(k));
            expected_boxes.insert("Tarvex error|Handler " + std::to_string(r) + " error " +
                                  std::to_string(k));
        }
    EXPECT_EQ(boxes.shown, expected_boxes);
}

// Counts the queued calls that reach the application object (the bridge's wake-ups among them).
class CallCounter : public QObject {
public:
    CallCounter() { qApp->installEventFilter(this); }
    int calls = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::MetaCall) ++calls;
        return false;
    }
};

// A question served at once (the library not yet running) is on screen when request processing
// starts and a worker's question is stacked: that one's wake-up finds the first on screen and is
// spent, so the end of the first must serve it.
TEST_F(Bridge, AQuestionStackedWhileOneServedAtOnceIsOnScreenIsServedAfterIt) {
    KT_Informer loader_informer(false);
    KT_Informer worker_informer(false);
    std::atomic<int> loader_answer{-1};
    std::atomic<int> worker_answer{-1};
    std::thread worker;
    std::vector<std::string> order;
    CallCounter counter;
    InformerBridge::Get().SetAsker([&](KT_Informer& informer) {
        order.push_back(u8(informer.msg()));
        if (order.size() == 1) {
            StartFacade();
            const int calls_before = counter.calls;
            worker = std::thread([&] {
                worker_answer = worker_informer.prompt(ku("stacked"), KT_ANS_NONE,
                                                       static_cast<KT_ASK>(0), nullptr);
            });
            // The worker's wake-up arrives while this question is on screen.
            EXPECT_TRUE(SpinUntil(
                [&] {
                    return InformerBridge::Get().Pending() == 1 && counter.calls > calls_before;
                },
                5000));
            EXPECT_EQ(order.size(), 1u) << "no question is served over another";
            EXPECT_EQ(InformerBridge::Get().Pending(), 1u);
            return KT_ANS_YES;
        }
        return KT_ANS_NO;
    });
    std::thread loader([&] {
        loader_answer =
            loader_informer.prompt(ku("at once"), KT_ANS_NONE, static_cast<KT_ASK>(0), nullptr);
    });
    EXPECT_TRUE(SpinUntil([&] { return loader_answer != -1 && worker_answer != -1; }, 5000));
    // Release a worker left waiting, so that the threads can be joined.
    while (worker_answer == -1 && InformerBridge::Get().ServeOne()) {
    }
    EXPECT_TRUE(SpinUntil([&] { return loader_answer != -1; }, 5000));
    loader.join();
    if (worker.joinable()) worker.join();
    EXPECT_EQ(loader_answer, KT_ANS_YES);
    EXPECT_EQ(worker_answer, KT_ANS_NO);
    EXPECT_EQ(order, (std::vector<std::string>{"at once", "stacked"}));
}

// Waits (a worker thread, without an event loop) until the flag is set, at most 60 s.
bool WaitFlag(const std::atomic<bool>& flag) {
    for (int i = 0; i < 60000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST_F(Bridge, TheExitRunsWhileWorkersStillAskAndNoQuestionIsLost) {
    KT_Tvx& tvx = StartFacade();
    Desk desk;
    InformerBridge::Get().SetAsker(
        [&desk](KT_Informer& informer) { return desk.Answer(informer); });
    BoxCloser boxes;

    // Each worker asks its first three quarters without a pause, the exit beginning once a
    // quarter of all questions were answered, and its last quarter after the exit has finished.
    constexpr int kWorkers = 6;
    constexpr int kQuestions = 40;
    constexpr int kAfter = kQuestions * 3 / 4;
    Workers workers(kWorkers, 2);
    Answers answers(kWorkers, kQuestions);
    KT_Informer wakeful(true);
    Target target(wakeful);
    std::atomic<int> asked{0};
    std::atomic<int> finished{0};
    std::atomic<int> lost_waits{0};
    std::atomic<int> reported{0};
    std::atomic<bool> exit_begun{false};
    std::atomic<bool> exit_done{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWorkers; ++w)
        threads.emplace_back([&, w] {
            for (int q = 0; q < kQuestions; ++q) {
                if (q == kAfter && !WaitFlag(exit_done)) ++lost_waits;
                answers.rows[static_cast<std::size_t>(w)][static_cast<std::size_t>(q)] =
                    workers.of(w).prompt(ku(QuestionText(w, q)), KT_ANS_NONE,
                                         static_cast<KT_ASK>(0), nullptr);
                ++asked;
                // Wake-ups go on through the exit as well.
                wakeful.send(new KT_MsgProgNtf(static_cast<std::uint32_t>(w * kQuestions + q)));
            }
            ++finished;
        });
    // Errors of the library before the exit and while it winds down.
    threads.emplace_back([&] {
        for (int k = 0; k < 6; ++k) {
            if (k == 3 && !WaitFlag(exit_begun)) ++lost_waits;
            tvx.eh().set_err(1, ku("Late error " + std::to_string(k)));
            ++reported;
        }
        ++finished;
    });
    const int thread_count = static_cast<int>(threads.size());

    ASSERT_TRUE(
        SpinUntil([&] { return asked >= kWorkers * kQuestions / 4 && reported == 3; }, 60000))
        << asked << " questions and " << reported << " errors";
    const int answered_before = asked;
    ClientServices::Replace(&ClientServices::exit_finished, [&exit_done] { exit_done = true; });
    BeginExit(app_, 1);
    exit_begun = true;
    EXPECT_TRUE(SpinUntil([&] { return exit_done.load(); }, 60000));
    EXPECT_TRUE(ExitStoppedInOrder());
    ASSERT_TRUE(FinishThreads(threads, [&] { return finished == thread_count; }))
        << finished << " of " << thread_count << " threads finished";
    EXPECT_EQ(lost_waits, 0);
    EXPECT_TRUE(SpinUntil([&] { return target.got.size() == kWorkers * kQuestions; }, 10000));

    // A question got the answer it was given, or, until the exit had finished, none when the
    // exit's end found it waiting. Either way it came back to the thread that asked, and no
    // question was served twice.
    int dropped = 0;
    int wrong = 0;
    for (int w = 0; w < kWorkers; ++w)
        for (int q = 0; q < kQuestions; ++q) {
            const int got = answers.rows[static_cast<std::size_t>(w)][static_cast<std::size_t>(q)];
            const bool was_seen = desk.seen.count(QuestionText(w, q)) > 0;
            const bool may_drop = q < kAfter;
            if (was_seen && got == static_cast<int>(Expected(w, q))) continue;
            if (may_drop && !was_seen && got == KT_ANS_NONE) {
                ++dropped;
                continue;
            }
            if (++wrong <= 5)
                ADD_FAILURE() << QuestionText(w, q) << (was_seen ? " (answered)" : " (not seen)")
                              << " got answer " << got;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(static_cast<int>(desk.seen.size()) + dropped, kWorkers * kQuestions);
    EXPECT_LE(dropped, kWorkers * kQuestions * 3 / 4 - answered_before);
    for (const auto& [text, times] : desk.seen) EXPECT_EQ(times, 1) << text;
    EXPECT_EQ(desk.off_ui_thread, 0);
    EXPECT_EQ(InformerBridge::Get().Pending(), 0u);
    EXPECT_EQ(target.got.size(), static_cast<std::size_t>(kWorkers * kQuestions));
    std::set<std::uint32_t> distinct(target.got.begin(), target.got.end());
    EXPECT_EQ(distinct.size(), target.got.size());
    // The first three errors came before the exit: each showed its box once. A later one may
    // have been waiting when the exit ended and then shows no box, but it kept no thread waiting
    // (the thread finished above).
    for (int k = 0; k < 6; ++k) {
        const std::size_t shown = boxes.shown.count("Tarvex error|Late error " + std::to_string(k));
        if (k < 3) {
            EXPECT_EQ(shown, 1u) << k;
        } else {
            EXPECT_LE(shown, 1u) << k;
        }
    }
}

}  // namespace bridge_threads_test
