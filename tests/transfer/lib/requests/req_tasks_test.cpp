// Request tasks: applied by the queue thread in submission order within one pass, and the effects
// of the kinds on requests that are not transfer requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "req_fixture.h"
#include "requests/kt_req_tasks.h"

namespace req_tasks_test {

using req_fixture::add;
using req_fixture::RecordingPool;
using req_fixture::TestQueue;
using req_fixture::TestReq;

// Records which request it visited, under its name.
class RecordTask : public KT_FileReqTaskOf<RecordTask, KT_REQ_TASK_BROWSE> {
public:
    // The task is passed to add_task as a temporary and runs later, during a pass. The log
    // therefore belongs to the test and must outlive the queue's use of the task.
    RecordTask(std::uint32_t target, char name, std::vector<std::string>* log)
        : KT_FileReqTaskOf(target), name_(name), log_(log) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) override {
        // Task 'b' visiting request 2 adds "b2", so one log shows both the order of the tasks and
        // the requests each one reached.
        log_->push_back(std::string(1, name_) + std::to_string(req->id()));
        return true;
    }

private:
    char name_;
    std::vector<std::string>* log_;
};

// A task that follows request families.
class FamilyTask : public KT_FileReqTaskOf<FamilyTask, KT_REQ_TASK_INFO> {
public:
    FamilyTask(std::uint32_t target, std::vector<std::uint32_t>* seen)
        : KT_FileReqTaskOf(target), seen_(seen) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>&) override {
        seen_->push_back(req->id());
        return true;
    }
    // Makes the task follow a family: when the request it is aimed at reports a child, the child
    // receives a copy.
    bool auto_add() const override { return true; }

private:
    std::vector<std::uint32_t>* seen_;
};

// A request that, when a task is aimed at it, reports a child to receive a copy.
class Parent : public TestReq {
public:
    // The child is named by id, before it exists. The test adds the parent first, which gets 1, so
    // the child gets 2.
    Parent(KT_ErrHandler& eh, std::uint32_t child) : TestReq(eh), child_(child) {}
    bool run_task(const KT_FileReqTask& task, std::uint32_t& child_id) override {
        // The child is reported only for a task aimed at this very request. For other tasks
        // child_id is left as it came in.
        if (task.target() == id()) child_id = child_;
        return TestReq::run_task(task, child_id);
    }

private:
    std::uint32_t child_;
};

// The expected log shows that each task goes over all its requests before the next one begins.
// Going request by request would give a1, c1, a2, b2, c2 instead.
TEST(ReqTasks, TasksApplyInSubmissionOrderInOnePass) {
    KT_ErrHandler eh;
    TestQueue q;
    add(q, new TestReq(eh));
    add(q, new TestReq(eh));
    std::vector<std::string> log;
    ASSERT_TRUE(q.add_task(RecordTask(KT_TASK_ALL, 'a', &log)));
    ASSERT_TRUE(q.add_task(RecordTask(2, 'b', &log)));
    ASSERT_TRUE(q.add_task(RecordTask(KT_TASK_ALL, 'c', &log)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b2", "c1", "c2"}));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(log.size(), 5u);  // applied once
}

TEST(ReqTasks, AFamilyTaskReachesTheChildInTheSamePass) {
    KT_ErrHandler eh;
    TestQueue q;
    add(q, new Parent(eh, 2));
    add(q, new TestReq(eh));
    std::vector<std::uint32_t> seen;
    ASSERT_TRUE(q.add_task(FamilyTask(1, &seen)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2}));
}

// The request has already ended, so the first cancel leaves its status and only records that the
// user skipped it. The second, with its other flag set, removes the request even though keep is
// on.
TEST(ReqTasks, CancelOnAProcessedRequestOnlyMarksItForDeletion) {
    KT_ErrHandler eh;
    TestQueue q;
    q.keep = true;
    auto* req = new TestReq(eh);
    const std::uint32_t id = add(q, req);
    ASSERT_TRUE(q.run_once());
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskCancel(id, false, true)));
    ASSERT_TRUE(q.run_once());
    ASSERT_EQ(q.entries(), 1u);
    EXPECT_EQ(req->status(), KT_REQ_STAT_READY);
    EXPECT_FALSE(req->stopped());
    EXPECT_FALSE(req->del_forced());
    EXPECT_EQ(req->skipped(), KT_REQ_SKIP_USER);

    ASSERT_TRUE(q.add_task(KT_FileReqTaskCancel(id, true, false)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(q.entries(), 0u);  // marked, then removed by the same pass
}

TEST(ReqTasks, CancelStopsAQueuedRequest) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    std::uint32_t id = 0;
    ASSERT_TRUE(q.add(new TestReq(eh), nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskCancel(id, false, false)));
    ASSERT_TRUE(q.run_once());
    // The result is read through the observer because the cancelled request may already have been
    // removed.
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
}

TEST(ReqTasks, PauseTaskPausesOnlyRunningRequestsAndResumeRestores) {
    KT_ErrHandler eh;
    TestQueue q;
    RecordingPool pool;
    q.set_pool(&pool);
    const std::uint32_t running_id = add(q, new TestReq(eh));
    ASSERT_TRUE(q.run_once());
    // The first request is running by now. Answering busy from here on keeps the second one
    // queued, so that the pause task meets one request of each status.
    pool.answer = KT_PoolAnswer::busy;
    auto* queued = new TestReq(eh);
    add(q, queued);
    // The task is aimed at all requests but pauses only the running one. The pause flag of a
    // request, in contrast, also pauses a queued one.
    ASSERT_TRUE(q.add_task(KT_FileReqTaskPause(KT_TASK_ALL, true)));
    ASSERT_TRUE(q.run_once());
    KT_FileReq* running = pool.took().at(0);
    ASSERT_EQ(running->id(), running_id);
    EXPECT_EQ(running->status(), KT_REQ_STAT_PAUSED);
    EXPECT_EQ(queued->status(), KT_REQ_STAT_QUEUED);

    ASSERT_TRUE(q.add_task(KT_FileReqTaskPause(KT_TASK_ALL, false)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(running->status(), KT_REQ_STAT_RUNNING);
}

// While the request runs, both tasks are used up without effect. After an error the restart queues
// it again and the same pass starts it, so the pool has recorded it twice. Once it is ready, the
// delete removes it in spite of keep.
TEST(ReqTasks, RestartAndDeleteActOnlyOnProcessedRequests) {
    KT_ErrHandler eh;
    TestQueue q;
    q.keep = true;
    RecordingPool pool;
    q.set_pool(&pool);
    const std::uint32_t id = add(q, new TestReq(eh));
    ASSERT_TRUE(q.run_once());
    KT_FileReq* req = pool.took().at(0);
    ASSERT_TRUE(q.add_task(KT_FileReqTaskRestart(id)));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskDelete(id, false, false)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(req->status(), KT_REQ_STAT_RUNNING);
    EXPECT_FALSE(req->del_forced());

    ASSERT_TRUE(req->set_status(KT_REQ_STAT_ERROR));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskRestart(id)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(pool.took().size(), 2u);  // queued again and started
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskDelete(id, false, false)));
    ASSERT_TRUE(q.run_once());
    EXPECT_EQ(q.entries(), 0u);
}

// The only request in the queue is not a transfer request, so no check finds a use of the manager.
// Each task sends one message to the informer it was given, not to the queue's own, and the
// messages arrive in the order of the tasks.
TEST(ReqTasks, ChecksWithoutTransferRequestsReportTheManagerUnused) {
    KT_ErrHandler eh;
    KT_Informer informer(false);
    TestQueue q;
    add(q, new TestReq(eh));
    const KT_FileManId man(KT_DsId(1, KT_String(u"local"), KT_String(), KT_String()), 3);
    ASSERT_TRUE(q.add_task(KT_FileReqTaskUsgChck(&informer, man)));
    ASSERT_TRUE(q.add_task(KT_FileReqTaskVisChck(&informer, man)));
    ASSERT_TRUE(q.run_once());
    std::vector<std::uint32_t> kinds;
    while (KT_Msg* msg = informer.pop()) {
        if (auto* ntf = dynamic_cast<KT_MsgManNtf*>(msg)) {
            kinds.push_back(ntf->ntf());
            // The 3 given to the manager id above comes back in each answer, which tells the
            // receiver which manager is meant.
            EXPECT_EQ(ntf->id().impl(), 3u);
        }
        KT_Informer::destroy(msg);
    }
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{13, 7}));
}

// The refusal shows in the return value at once, so the caller knows that the task will not run.
TEST(ReqTasks, AStoppedQueueRefusesTasks) {
    TestQueue q;
    q.stop(KT_STOP_1);
    EXPECT_FALSE(q.add_task(KT_FileReqTaskRestart(KT_TASK_ALL)));
}

}  // namespace req_tasks_test
