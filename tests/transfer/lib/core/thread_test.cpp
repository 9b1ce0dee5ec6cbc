#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_host_defaults.h"
#include "core/kt_stoppable.h"
#include "core/kt_thread.h"
#include "log_capture.h"

namespace thread_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long elapsed_ms(Clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Polls a condition for up to five seconds.
template <class F>
bool eventually(F condition) {
    const auto until = Clock::now() + 5s;
    while (Clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

TEST(KtEvent, WaitResults) {
    KT_Event signalled(true, false);
    EXPECT_FALSE(signalled.wait(0)) << "signalled: false";
    EXPECT_TRUE(signalled.wait(0)) << "auto-reset: the first wait took the signal";
    KT_Event manual(true, true);
    EXPECT_FALSE(manual.wait(0));
    EXPECT_FALSE(manual.wait(0)) << "manual reset stays signalled";
    manual.reset();
    const auto start = Clock::now();
    EXPECT_TRUE(manual.wait(50)) << "time-out: true";
    EXPECT_GE(elapsed_ms(start), 45);
}

TEST(KtEvent, SetWakesWaiterOnAnotherThread) {
    KT_Event e(false, false);
    std::thread t([&e] {
        std::this_thread::sleep_for(20ms);
        e.set();
    });
    EXPECT_FALSE(e.wait(KT_INFINITE));
    t.join();
}

// Two threads hand the turn to each other through two auto-reset events many times: a set that
// finds its waiter between its look at the signal and its sleep must still wake it (a lost
// wake-up shows as a wait that runs out of time), and a set never lets a waiter through twice.
TEST(KtEvent, HandOversBackAndForthLoseNoWakeUp) {
    KT_Event ping(false, false);
    KT_Event pong(false, false);
    constexpr int kRounds = 20000;
    std::atomic<int> lost{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (ping.wait(5000)) ++lost;
            pong.set();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.set();
        if (pong.wait(5000)) ++lost;
    }
    other.join();
    EXPECT_EQ(lost.load(), 0);
    EXPECT_TRUE(ping.wait(0)) << "every signal was taken by exactly one wait";
    EXPECT_TRUE(pong.wait(0));
}

// An auto-reset event holds one signal however often it is set, and a manual-reset one wakes
// every waiter with one set.
TEST(KtEvent, SignalsDoNotCountAndAManualSetWakesAll) {
    KT_Event once(false, false);
    once.set();
    once.set();
    EXPECT_FALSE(once.wait(0));
    EXPECT_TRUE(once.wait(0)) << "two sets make one signal";

    KT_Event all(false, true);
    std::atomic<int> woken{0};
    std::atomic<int> started{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            ++started;
            if (!all.wait(10000)) ++woken;
        });
    while (started.load() < 4) std::this_thread::yield();
    all.set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 4);
    EXPECT_FALSE(all.wait(0)) << "a manual-reset event stays signalled";
}

// The waiter owns the event and deletes it as soon as its wait returns, while the setting thread
// may still be inside set() (a finished worker object going away): the signalling call keeps what
// it uses alive. ThreadSanitizer and the address checks see a use after the deletion.
TEST(KtEvent, AWaiterMayDeleteTheEventWhileTheSetterIsInside) {
    for (int i = 0; i < 300; ++i) {
        auto* e = new KT_Event(false, i % 2 == 0);
        std::atomic<bool> waiting{false};
        std::thread waiter([&] {
            waiting = true;
            EXPECT_FALSE(e->wait(5000));
            delete e;
        });
        while (!waiting.load()) std::this_thread::yield();
        e->set();
        waiter.join();
    }
}

TEST(KtLock, DoubleUnlockLetsExactlyOneIn) {
    KT_Lock lock;
    lock.unlock();
    lock.unlock();
    lock.lock();
    std::atomic<bool> second{false};
    std::thread t([&] {
        lock.lock();
        second = true;
        lock.unlock();
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(second) << "the lock is held; a second unlock must not have let two in";
    lock.unlock();
    t.join();
    EXPECT_TRUE(second);
}

TEST(KtLock, ReleasedFromAnotherThread) {
    KT_Lock lock;
    lock.lock();
    std::thread([&lock] { lock.unlock(); }).join();
    KT_Event done(false, true);
    std::thread t([&] {
        lock.lock();
        done.set();
    });
    EXPECT_FALSE(done.wait(5000)) << "a lock released on another thread is free";
    t.join();
    lock.unlock();
}

TEST(KtLock, MutualExclusion) {
    KT_Lock lock;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                KT_LockGuard guard(lock);
                ++counter;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 8000);
}

// Threads that hold the lock across a yield, so that the others sleep in lock() and are handed
// it by unlock() on the slow path: never two inside, and every increment counted.
TEST(KtLock, ContendedHandOversKeepMutualExclusion) {
    KT_Lock lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1500; ++i) {
                KT_LockGuard guard(lock);
                if (inside.fetch_add(1) != 0) ++overlaps;
                ++counter;
                if (i % 8 == 0) std::this_thread::yield();
                inside.fetch_sub(1);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(counter, 9000);
}

class Node : public KT_Stoppable {
public:
    std::vector<std::string>* journal = nullptr;
    std::string name;
    int stop_calls = 0;
    std::vector<bool> pause_calls;

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE) override {
        ++stop_calls;
        if (journal) journal->push_back(name + " stop " + std::to_string(level));
    }
    void pause_done(bool paused) override { pause_calls.push_back(paused); }
};

TEST(KtStoppable, RegistrationBringsChildToParentState) {
    Node parent;
    Node child;
    parent.stop(KT_STOP_2);
    parent.stop_reg(&child);
    KT_STOP_TYPE level = KT_STOP_NONE;
    EXPECT_TRUE(child.stopped(&level, false));
    EXPECT_EQ(level, KT_STOP_2);

    Node paused_parent;
    Node child2;
    paused_parent.set_paused(true);
    paused_parent.stop_reg(&child2);
    EXPECT_TRUE(child2.paused());
    paused_parent.stop_unreg(&child2);
}

TEST(KtStoppable, PauseAndStop) {
    Node n;
    n.stop(KT_STOP_1);
    n.set_paused(true);
    EXPECT_FALSE(n.paused());
    EXPECT_TRUE(n.pause_calls.empty()) << "pausing a stopped object calls no hook";
    n.set_paused(false);
    EXPECT_EQ(n.pause_calls, std::vector<bool>{false}) << "resuming a stopped object is allowed";

    Node p;
    p.set_paused(true);
    std::atomic<bool> released{false};
    std::thread waiter([&] {
        p.wait_npaused();
        released = true;
    });
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(released);
    p.stop(KT_STOP_2);
    waiter.join();
    EXPECT_TRUE(released);
    EXPECT_FALSE(p.paused());
    EXPECT_EQ(p.pause_calls, std::vector<bool>{true}) << "stop releases waiters without pause_done";
}

// The pause gate is made at the first pause and kept: a second pause holds waiters again, and a
// pause that reaches a child through its parent holds the child's waiters until the parent resumes.
TEST(KtStoppable, PauseHoldsWaitersEachTime) {
    Node parent;
    Node child;
    parent.stop_reg(&child);
    child.wait_npaused();  // never paused: returns at once
    for (int round = 0; round < 2; ++round) {
        parent.set_paused(true);
        ASSERT_TRUE(child.paused());
        auto waiter = std::async(std::launch::async, [&] { child.wait_npaused(); });
        EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout) << "round " << round;
        parent.set_paused(false);
        EXPECT_EQ(waiter.wait_for(10s), std::future_status::ready) << "round " << round;
        EXPECT_FALSE(child.paused());
    }
    child.wait_npaused();
}

TEST(KtStoppable, OwnStopType) {
    Node n;
    n.set_stop_type(KT_STOP_2);
    n.stop(KT_STOP_1);
    EXPECT_FALSE(n.stopped(nullptr, true));
    EXPECT_TRUE(n.stopped(nullptr, false));
    EXPECT_TRUE(n.stopped());
    n.stop(KT_STOP_2);
    EXPECT_TRUE(n.stopped(nullptr, true));
    n.stop_reset();
    EXPECT_FALSE(n.stopped());
    EXPECT_TRUE(KT_Stoppable::stopped(KT_STOP_2, KT_STOP_1));
    EXPECT_FALSE(KT_Stoppable::stopped(KT_STOP_1, KT_STOP_2));
}

TEST(KtStoppable, StopReachesGrandchildrenFirst) {
    std::vector<std::string> journal;
    Node root, child, grandchild;
    for (auto* n : {&root, &child, &grandchild}) n->journal = &journal;
    root.name = "root";
    child.name = "child";
    grandchild.name = "grandchild";
    root.stop_reg(&child);
    child.stop_reg(&grandchild);
    root.stop(KT_STOP_2);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"grandchild stop 2", "child stop 2", "root stop 2"}));
}

TEST(KtStoppable, DoubleRegistrationSingleEntry) {
    Node parent, child;
    parent.stop_reg(&child);
    parent.stop_reg(&child);
    parent.stop_unreg(&child);
    parent.stop(KT_STOP_2);
    EXPECT_FALSE(child.stopped());
    parent.stop_unreg(&child);
}

// A body that records the operating-system thread it ran on and can be held until released.
class RecordingThread : public KT_Thread {
public:
    explicit RecordingThread(bool self_delete = false) : KT_Thread(self_delete) {}
    std::atomic<int> runs{0};
    std::thread::id last_thread;
    std::mutex mutex;
    KT_Event gate{true, true};
    bool result = true;

    std::thread::id thread_id() {
        std::lock_guard lock(mutex);
        return last_thread;
    }

protected:
    bool run() override {
        gate.wait(KT_INFINITE);
        {
            std::lock_guard lock(mutex);
            last_thread = std::this_thread::get_id();
        }
        ++runs;
        return result;
    }
};

class ThreadPool : public ::testing::Test {
protected:
    void SetUp() override {
        KT_Thread::man().term();
        KT_Thread::man().set_idle_timeout(KT_ThreadMan::kIdleTimeoutMs);
    }
    void TearDown() override {
        KT_Thread::man().term();
        KT_Thread::man().set_idle_timeout(KT_ThreadMan::kIdleTimeoutMs);
    }
    static void run_once(RecordingThread& r) {
        ASSERT_TRUE(r.start());
        r.wait_term();
    }
};

TEST_F(ThreadPool, ParkedThreadIsReused) {
    RecordingThread a, b;
    run_once(a);
    ASSERT_TRUE(eventually([] { return KT_Thread::man().parked() == 1; }));
    run_once(b);
    EXPECT_EQ(a.thread_id(), b.thread_id());
    EXPECT_EQ(KT_Thread::man().threads(), 1u);
    run_once(a);
    EXPECT_EQ(a.runs, 2) << "a thread object can be started again after its body ended";
    EXPECT_TRUE(KT_Thread::zombies());
}

// A body run on the calling thread: no pooled thread takes it, it counts as running meanwhile
// (another thread's wait_term waits for it, a second run or a start is refused or ignored), and
// its result is the call's; a self-deleting object is never run this way.
TEST_F(ThreadPool, ABodyRunHereStaysOnTheCallingThread) {
    RecordingThread r;
    r.gate.reset();
    std::thread caller([&] { EXPECT_TRUE(r.run_here()); });
    const std::thread::id caller_id = caller.get_id();
    ASSERT_TRUE(eventually([&] { return r.running(); }));
    EXPECT_FALSE(r.run_here()) << "already running";
    EXPECT_TRUE(r.start()) << "running already: nothing started";
    EXPECT_FALSE(r.wait_term_for(30)) << "wait_term waits for the body";
    r.gate.set();
    EXPECT_TRUE(r.wait_term_for(5000));
    caller.join();
    EXPECT_FALSE(r.running());
    EXPECT_EQ(r.runs, 1);
    EXPECT_EQ(r.thread_id(), caller_id);
    EXPECT_EQ(KT_Thread::man().threads(), 0u);
    r.result = false;
    EXPECT_FALSE(r.run_here()) << "the body's failure";
    EXPECT_EQ(r.runs, 2);
    auto* self = new RecordingThread(true);
    EXPECT_FALSE(self->run_here());
    EXPECT_EQ(self->runs, 0);
    delete self;
}

TEST_F(ThreadPool, TwoQuickStartsUseTheParkedThreadAndANewOne) {
    RecordingThread warm;
    run_once(warm);
    ASSERT_TRUE(eventually([] { return KT_Thread::man().parked() == 1; }));
    RecordingThread a, b;
    a.gate.reset();
    b.gate.reset();
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    EXPECT_TRUE(a.start()) << "start on a running thread starts nothing";
    a.gate.set();
    b.gate.set();
    a.wait_term();
    b.wait_term();
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(a.thread_id(), warm.thread_id());
    EXPECT_NE(b.thread_id(), warm.thread_id());
    EXPECT_EQ(KT_Thread::man().threads(), 2u);
}

TEST_F(ThreadPool, LastParkedIsReusedFirst) {
    RecordingThread r1, r2, r3;
    for (auto* r : {&r1, &r2, &r3}) r->gate.reset();
    for (auto* r : {&r1, &r2, &r3}) ASSERT_TRUE(r->start());
    ASSERT_TRUE(eventually([] { return KT_Thread::man().threads() == 3; }));
    // Release them one at a time so that they park in a known order: r1, r3, r2.
    for (auto* r : {&r1, &r3, &r2}) {
        const unsigned before = KT_Thread::man().parked();
        r->gate.set();
        r->wait_term();
        ASSERT_TRUE(eventually([before] { return KT_Thread::man().parked() == before + 1; }));
    }
    RecordingThread next;
    run_once(next);
    EXPECT_EQ(next.thread_id(), r2.thread_id());
}

TEST_F(ThreadPool, IdleThreadEndsAfterTimeOut) {
    KT_Thread::man().set_idle_timeout(100);
    RecordingThread r;
    run_once(r);
    ASSERT_TRUE(eventually([] { return KT_Thread::man().parked() == 1; }));
    EXPECT_TRUE(eventually([] { return KT_Thread::man().threads() == 0; }));
    EXPECT_EQ(KT_Thread::man().parked(), 0u);
}

TEST_F(ThreadPool, WaitTermForAnswersWhetherTheBodyEnded) {
    RecordingThread r;
    EXPECT_TRUE(r.wait_term_for(0)) << "a thread object never started has no body running";
    r.gate.reset();
    ASSERT_TRUE(r.start());
    EXPECT_FALSE(r.wait_term_for(20)) << "the body is held: the wait runs out";
    r.gate.set();
    EXPECT_TRUE(r.wait_term_for(10000)) << "the wait ends with the body";
    EXPECT_EQ(r.runs, 1);
}

TEST_F(ThreadPool, TermWaitsForTheLastBody) {
    EXPECT_EQ(KT_Thread::man().threads(), 0u);
    KT_Thread::man().term();  // returns at once without threads
    RecordingThread slow;
    slow.gate.reset();
    ASSERT_TRUE(slow.start());
    std::thread releaser([&slow] {
        std::this_thread::sleep_for(100ms);
        slow.gate.set();
    });
    const auto start = Clock::now();
    KT_Thread::man().term();
    EXPECT_GE(elapsed_ms(start), 90);
    EXPECT_EQ(slow.runs, 1);
    EXPECT_EQ(KT_Thread::man().threads(), 0u);
    releaser.join();
}

TEST_F(ThreadPool, WithoutCreationFunctionStartFails) {
    LogCapture log;
    const KT_ThreadMan::StartFn saved = KT_ThreadMan::impl();
    KT_ThreadMan::set_impl(nullptr);
    RecordingThread r;
    EXPECT_FALSE(r.start());
    EXPECT_FALSE(r.running());
    r.wait_term();  // the termination event is signalled: returns at once
    KT_ThreadMan::set_impl([](unsigned (*)(void*), void*) { return false; });
    EXPECT_FALSE(r.start());
    EXPECT_EQ(KT_Thread::man().threads(), 0u);
    KT_ThreadMan::set_impl(saved);
    EXPECT_GE(log.lines().size(), 1u);
}

std::atomic<int> g_self_deleted{0};

class SelfDeleting : public KT_Thread {
public:
    SelfDeleting() : KT_Thread(true) {}
    ~SelfDeleting() override { ++g_self_deleted; }

protected:
    bool run() override { return true; }
};

TEST_F(ThreadPool, SelfDeletingThreads) {
    g_self_deleted = 0;
    for (int i = 0; i < 20; ++i) {
        auto t = std::make_unique<SelfDeleting>();
        ASSERT_TRUE(t->start());
        t.release();  // the body deletes it
    }
    EXPECT_TRUE(eventually([] { return g_self_deleted == 20; }));
}

TEST_F(ThreadPool, FailedBodyIsLogged) {
    LogCapture log;
    RecordingThread r;
    r.result = false;
    run_once(r);
    EXPECT_TRUE(eventually([&log] { return log.count_containing("kt_thread.cpp") == 1; }));
}

TEST_F(ThreadPool, ManyConcurrentStarts) {
    // Threads of earlier tests may still be on their way back to the pool on a busy machine:
    // the 80 starts below may add at most their 16 at a time to what there was.
    const unsigned before = KT_Thread::man().threads();
    std::vector<std::unique_ptr<RecordingThread>> workers;
    for (int i = 0; i < 16; ++i) workers.push_back(std::make_unique<RecordingThread>());
    for (int round = 0; round < 5; ++round) {
        for (auto& w : workers) ASSERT_TRUE(w->start());
        for (auto& w : workers) w->wait_term();
    }
    for (auto& w : workers) EXPECT_EQ(w->runs, 5);
    EXPECT_LE(KT_Thread::man().threads(), std::max(before, 16u) + 16u);
}

std::atomic<int> g_started_nice{-100};

unsigned RecordNice(void* /*arg*/) {
    errno = 0;
    const int nice_value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    g_started_nice = errno == 0 ? nice_value : -99;
    return 0;
}

TEST(ThreadStart, TheLibrarysOwnThreadsRunOneStepBelowTheirCreator) {
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    ASSERT_EQ(errno, 0);
    ASSERT_TRUE(kt_start_below_normal(&RecordNice, nullptr));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (g_started_nice == -100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(g_started_nice, std::min(19, own + 1));
}

}  // namespace thread_test
