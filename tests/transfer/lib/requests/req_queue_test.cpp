// The request queue: ids, duplicates, pause and resume through the pause flag, suspended and
// restarting requests by the queue's clock, removal rules, pops, the blocked queue, the worker
// pool and the queue thread.
#include <gtest/gtest.h>

#include "core/kt_path.h"
#include "req_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace req_queue_test {

using req_fixture::add;
using req_fixture::RecordingPool;
using req_fixture::TestQueue;
using req_fixture::TestReq;

// ASSERT_TRUE can't be used in a function that returns a value, so a text that doesn't split is
// recorded as a failure and the path is returned all the same.
KT_PathDef path_of(const char16_t* text) {
    KT_PathDef path;
    EXPECT_TRUE(KT_PathMan().split_path(KT_String(text), path));
    return path;
}

// Ids 1, 2 and 3 are given, one pass hands all three requests to the pool, and the next removes
// them once they are ready. A third pass over the empty queue comes before id 1 is expected again;
// an add directly after the removing pass isn't checked.
TEST(ReqQueue, IdsRestartAtOneOnceTheQueueIsEmpty) {
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    q.set_pool(&pool);
    EXPECT_EQ(add(q, new TestReq(eh)), 1u);
    EXPECT_EQ(add(q, new TestReq(eh)), 2u);
    EXPECT_EQ(add(q, new TestReq(eh)), 3u);
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(pool.took().size(), 3u);
    for (KT_FileReq* req : pool.took()) ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY));
    ASSERT_TRUE(q.run_once());  // removes them
    EXPECT_EQ(q.entries(), 0u);
    ASSERT_TRUE(q.run_once());  // finds the queue empty
    EXPECT_EQ(add(q, new TestReq(eh)), 1u);
}

// Without a pool nothing takes the first request, so it stays through both passes. The queue never
// becomes empty and the next id is 2, not 1.
TEST(ReqQueue, IdsAreGivenWhileRequestsRemain) {
    KT_ErrHandler eh;
    TestQueue q;
    add(q, new TestReq(eh));
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(add(q, new TestReq(eh)), 2u);
}

TEST(ReqQueue, ASecondIdenticalListingReplacesTheQueuedOne) {
    KT_FileReqObs first_obs;
    KT_ErrHandler eh;
    TestQueue q;
    // With keep set, finished requests stay in the queue. The single entry left below therefore
    // shows that the replaced listing was removed by force and not by the ordinary removal.
    q.keep = true;
    add(q, new KT_FileReqScan(eh, path_of(u"/logs"), nullptr, false, false), KT_REQ_STAT_QUEUED,
        &first_obs);
    add(q, new KT_FileReqScan(eh, path_of(u"/logs"), nullptr, false, false));
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(first_obs.done());
    EXPECT_EQ(first_obs.status(), KT_REQ_STAT_CANCELLED);
    // The first was removed as delete forced; the second waits for a worker.
    ASSERT_EQ(q.entries(), 1u);
    EXPECT_EQ(q.at(0)->id(), 2u);
    EXPECT_EQ(q.at(0)->status(), KT_REQ_STAT_QUEUED);
}

// Here the newcomer loses, unlike a listing that is still queued, which gives way to the later
// one. Key 7 is already running, so the second 7 is cancelled and the running request is left
// alone, while key 8 starts in the same pass.
TEST(ReqQueue, ADuplicateOfARunningRequestIsCancelled) {
    KT_FileReqObs second;
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    q.set_pool(&pool);
    add(q, new TestReq(eh, 7));
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(pool.took().size(), 1u);
    add(q, new TestReq(eh, 7), KT_REQ_STAT_QUEUED, &second);
    add(q, new TestReq(eh, 8));
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(second.done());
    EXPECT_EQ(second.status(), KT_REQ_STAT_CANCELLED);
    EXPECT_EQ(pool.took().at(0)->status(), KT_REQ_STAT_RUNNING);
    EXPECT_EQ(pool.took().size(), 2u);  // the other key ran
}

TEST(ReqQueue, ACaseInsensitiveQueueFindsDuplicatesWhateverTheCase) {
    KT_FileReqObs first;
    KT_ErrHandler eh;
    TestQueue q;
    add(q, new KT_FileReqScan(eh, path_of(u"/Logs"), nullptr, false, false), KT_REQ_STAT_QUEUED,
        &first);
    ASSERT_TRUE(q.run_once());
    // The rule changes while the first listing is queued under its old key.
    q.set_case_sens(false);
    // Both calls come before the second listing is added. If the first listing were still compared
    // as "/Logs", it would not match "/LOGS" and two entries would remain; the single entry with
    // id 2 shows that they matched.
    ASSERT_TRUE(q.update_case_sens());
    add(q, new KT_FileReqScan(eh, path_of(u"/LOGS"), nullptr, false, false));
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(first.done());
    EXPECT_EQ(first.status(), KT_REQ_STAT_CANCELLED);
    ASSERT_EQ(q.entries(), 1u);
    EXPECT_EQ(q.at(0)->id(), 2u);
}

// The paths and flags are equal, and only the stores differ from the listings that replace each
// other when the store is null. Each listing has its own store to fill, so dropping one would
// leave its store without a result.
TEST(ReqQueue, ListingsWithResultStoresAreNotDuplicates) {
    KT_ErrHandler eh;
    TestQueue q;
    KT_FileListStore a;
    KT_FileListStore b;
    add(q, new KT_FileReqScan(eh, path_of(u"/logs"), &a, false, false));
    add(q, new KT_FileReqScan(eh, path_of(u"/logs"), &b, false, false));
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(q.entries(), 2u);
    EXPECT_EQ(q.at(0)->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(q.at(1)->status(), KT_REQ_STAT_QUEUED);
}

TEST(ReqQueue, ARequestAddedProcessedSkipsTheDuplicateTest) {
    KT_ErrHandler eh;
    TestQueue q;
    // Without keep, the request added as ready could be removed by the pass before its duplicate
    // mark is read.
    q.keep = true;
    add(q, new TestReq(eh, 3));
    add(q, new TestReq(eh, 3), KT_REQ_STAT_READY);
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(q.entries(), 2u);
    EXPECT_EQ(q.at(0)->status(), KT_REQ_STAT_QUEUED);
    EXPECT_FALSE(q.at(1)->dupl_found());
}

// The statuses are read after a pass follows each change of the flag. The busy pool keeps the
// queued request from being started, so the changes seen here come from the flag alone.
TEST(ReqQueue, PauseFlagPausesAndClearingItRestoresTheStatus) {
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    pool.answer = KT_PoolAnswer::busy;
    q.set_pool(&pool);
    auto* queued = new TestReq(eh);
    add(q, queued);
    auto* running = new TestReq(eh);
    add(q, running);
    // The busy pool will not start anything, so the running status is set by hand.
    ASSERT_TRUE(running->set_status(KT_REQ_STAT_RUNNING));
    queued->set_paused(true);
    running->set_paused(true);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(queued->status(), KT_REQ_STAT_PAUSED);
    EXPECT_EQ(running->status(), KT_REQ_STAT_PAUSED);
    EXPECT_EQ(q.nreg(), 0u);  // paused requests are not counted
    queued->set_paused(false);
    running->set_paused(false);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(queued->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(running->status(), KT_REQ_STAT_RUNNING);
    // Both requests count again, whether they came back as queued or as running.
    EXPECT_EQ(q.nreg(), 2u);
}

TEST(ReqQueue, ASuspendedRequestStartsWhenItsTimeHasCome) {
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    q.set_pool(&pool);
    // The start time lies two seconds after the start of the queue's clock, so the first pass
    // leaves the request suspended and asks to be woken in 2000 ms. After advance(2) the clock
    // equals the start time exactly, and that is enough to start it.
    auto* req = new TestReq(eh, 0, KT_Time(req_fixture::kStart + 2));
    add(q, req, KT_REQ_STAT_SUSPENDED);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(req->status(), KT_REQ_STAT_SUSPENDED);
    EXPECT_TRUE(pool.took().empty());
    EXPECT_EQ(q.wake_timeout(), 2000u);
    q.advance(2);
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(pool.took().size(), 1u);
    EXPECT_EQ(req->status(), KT_REQ_STAT_RUNNING);
}

TEST(ReqQueue, TheThreadSleepsAtMostAnHour) {
    KT_ErrHandler eh;
    TestQueue q;
    // The start is 90 minutes away, so the first timeout is cut to kMaxWakeMs. After 60 minutes
    // the remaining 30 minutes, 1,800,000 ms, are below the limit and are returned as they are.
    add(q, new TestReq(eh, 0, KT_Time(req_fixture::kStart + 90 * 60)), KT_REQ_STAT_SUSPENDED);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(q.wake_timeout(), KT_FileReqMan::kMaxWakeMs);
    q.advance(60 * 60);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(q.wake_timeout(), 30u * 60 * 1000);
}

TEST(ReqQueue, ARestartingRequestRunsAgainAfterTheRestartWait) {
    KT_ErrHandler eh;
    TestQueue q;
    // The wait is in seconds and the wake timeout in milliseconds, so 5 becomes 5000.
    q.set_rest_wait(5);
    RecordingPool pool;
    q.set_pool(&pool);
    add(q, new TestReq(eh));
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(pool.took().size(), 1u);
    KT_FileReq* req = pool.took()[0];
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_RESTARTING));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(req->status(), KT_REQ_STAT_RESTARTING);
    EXPECT_EQ(q.wake_timeout(), 5000u);
    q.advance(5);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(req->status(), KT_REQ_STAT_RUNNING);
    // The pool records every assignment, so the same request appears twice.
    EXPECT_EQ(pool.took().size(), 2u);
}

// The ids follow the order of adding: 1 for the plain request, 2 for the management request, 3 for
// "/a" and 4 for "/b". One pass starts them as 2, 4, 3, 1.
TEST(ReqQueue, HigherPriorityStartsFirst) {
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    q.set_pool(&pool);
    add(q, new TestReq(eh));
    add(q, new KT_FileReqUMan(eh, 0, KT_MANAGE_NEW_SETTINGS, KT_String()));
    add(q, new KT_FileReqScan(eh, path_of(u"/a"), nullptr, false, false));
    add(q, new KT_FileReqScan(eh, path_of(u"/b"), nullptr, false, false));
    ASSERT_TRUE(q.run_once());
    const auto took = pool.took();
    ASSERT_EQ(took.size(), 4u);
    EXPECT_EQ(took[0]->type(), KT_REQ_TYPE_UMAN);
    // Listings of equal priority without keep order: the later one first.
    EXPECT_EQ(took[1]->id(), 4u);
    EXPECT_EQ(took[2]->id(), 3u);
    EXPECT_EQ(took[3]->id(), 1u);
}

// The two answers have opposite effects: unserved ends the request as cancelled, while busy leaves
// it queued for a later pass. The first result is read through the observer because the cancelled
// request may already be gone after the pass; the waiting one stays queued and can be read
// directly.
TEST(ReqQueue, AnUnservedRequestIsCancelledAndABusyPoolStopsTheWalk) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    pool.answer = KT_PoolAnswer::unserved;
    q.set_pool(&pool);
    add(q, new TestReq(eh), KT_REQ_STAT_QUEUED, &obs);
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);

    pool.answer = KT_PoolAnswer::busy;
    auto* waiting = new TestReq(eh);
    add(q, waiting);
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(waiting->status(), KT_REQ_STAT_QUEUED);
}

// There is no pool, so only the pop can take the child. In one pass the pop stores the child's
// address in the slot and ends as ready, and the child becomes running without having been
// assigned to a worker.
TEST(ReqQueue, APopHandsOutTheChildOfItsParent) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    // A child that a pop of parent 42 may take.
    class Child : public TestReq {
    public:
        using TestReq::TestReq;
        // The number must equal the parent id given to the pop below.
        bool pop_unproc_req(std::uint32_t parent) const override { return parent == 42; }
    };
    auto* child = new Child(eh);
    add(q, child);
    KT_FileReq* slot = nullptr;
    add(q, new KT_FileReqPop(eh, &slot, 42), KT_REQ_STAT_QUEUED, &obs);
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(slot, child);
    EXPECT_EQ(child->status(), KT_REQ_STAT_RUNNING);
}

// A refused add returns false and also completes the observer with an error, without any pass of
// the queue. Code that waits on the observer is therefore released even though the request never
// entered the queue.
TEST(ReqQueue, ABlockedQueueTakesOnlyRequestsThatForceExecution) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    q.set_blocked(true);
    EXPECT_FALSE(q.add(new KT_FileReqScan(eh, path_of(u"/x"), nullptr, false, false), nullptr, &obs,
                       KT_REQ_STAT_QUEUED, nullptr));
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(q.add(new KT_FileReqUMan(eh, 0, KT_MANAGE_NEW_SETTINGS, KT_String()), nullptr,
                      nullptr, KT_REQ_STAT_QUEUED, nullptr));
}

TEST(ReqQueue, AFailedPreaddLeavesTheRequestInError) {
    KT_ErrHandler eh;
    TestQueue q;
    // Keeps the failed request in the queue so that its status can still be read after the pass.
    q.keep = true;
    class Refused : public TestReq {
    public:
        using TestReq::TestReq;
        bool req_preadd() override { return false; }
    };
    add(q, new Refused(eh));
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(q.entries(), 1u);
    EXPECT_EQ(q.at(0)->status(), KT_REQ_STAT_ERROR);
}

// An empty queue counts as all processed, and one queued request ends that state. Of all the
// messages sent over both passes, exactly one may report the queue as done.
TEST(ReqQueue, InformsWhenAllAreProcessed) {
    KT_ErrHandler eh;
    TestQueue q;
    q.set_inf_all_proc(true);
    ASSERT_TRUE(q.run_once());
    EXPECT_TRUE(q.all_proc());
    add(q, new TestReq(eh));
    ASSERT_TRUE(q.run_once());
    EXPECT_FALSE(q.all_proc());
    int done = 0;
    while (KT_Msg* msg = q.informer().pop()) {
        // The cast gives null for other kinds of message. The comparison yields 0 or 1, so a
        // standard notification of another kind adds nothing.
        if (auto* std_ntf = dynamic_cast<KT_MsgStdNtf*>(msg))
            done += std_ntf->ntf() == KT_STD_NTF_QUEUE_DONE;
        // Each popped message belongs to the caller and is released here, counted or not.
        KT_Informer::destroy(msg);
    }
    EXPECT_EQ(done, 1);
}

// A pool whose worker ends each request on a thread of its own.
class ThreadPool : public KT_FileReqPool {
public:
    KT_PoolAnswer assign(KT_FileReq* req) override {
        // Running is set before the worker thread exists. In the opposite order the worker could
        // set ready first and this line would then try to put a finished request back to running.
        req->set_status(KT_REQ_STAT_RUNNING);
        workers.emplace_back([req] { req->set_status(KT_REQ_STAT_READY); });
        return KT_PoolAnswer::assigned;
    }
    // Destroying a std::thread that is still joinable terminates the program, so the workers are
    // joined even if a test leaves early.
    ~ThreadPool() override { join(); }
    // Clearing the list makes a second call harmless, such as the one from the destructor after an
    // explicit join. The list has no lock, so this must not run while assign can still add to it.
    void join() {
        for (std::thread& t : workers) t.join();
        workers.clear();
    }
    std::vector<std::thread> workers;
};

// No pass is run by hand here; the queue's own thread does the work. The observers and the pool
// are declared outside the inner block so that they outlive the queue that uses them.
TEST(ReqQueue, TheThreadRunsRequestsAddedFromOtherThreads) {
    KT_FileReqObs obs[8];
    KT_ErrHandler eh;
    ThreadPool pool;
    {
        TestQueue q;
        q.set_pool(&pool);
        q.set_start_on_demand(true);
        std::vector<std::thread> adders;
        for (int t = 0; t < 2; ++t) {
            // The loop variable t is copied because it changes while the threads run. Each thread
            // fills its own four observers: thread 1 with i = 2 uses index 1 * 4 + 2 = 6.
            adders.emplace_back([&, t] {
                for (int i = 0; i < 4; ++i)
                    EXPECT_TRUE(q.add(new TestReq(eh), nullptr, &obs[t * 4 + i], KT_REQ_STAT_QUEUED,
                                      nullptr));
            });
        }
        for (std::thread& t : adders) t.join();
        // All requests must have ended before the shutdown, because a request deleted unfinished
        // reports an error to its observer.
        for (KT_FileReqObs& o : obs) o.wait();
        q.shutdown();
        // Joined only after the shutdown, when the queue's thread no longer adds workers, and
        // before the block ends and destroys the queue whose requests the workers use.
        pool.join();
    }
    for (KT_FileReqObs& o : obs) EXPECT_EQ(o.status(), KT_REQ_STAT_READY);
}

}  // namespace req_queue_test
