// The status machine of a request: which changes are refused, pause and resume, final statuses,
// retries, restart, the completion observer and the notifications.
#include <gtest/gtest.h>

#include "model/kt_file_req_info.h"
#include "req_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace req_status_test {

using req_fixture::TestQueue;
using req_fixture::TestReq;

// A request of the queue brought to `status` (suspended ones are added so).
TestReq* make_in(TestQueue& q, KT_ErrHandler& eh, KT_REQ_STAT status) {
    // The queue owns the request, so the returned pointer is good only until a pass removes it or
    // the queue ends. The tests that use this helper make no passes.
    auto* req = new TestReq(eh);
    const bool susp = status == KT_REQ_STAT_SUSPENDED;
    // Suspended is given at the add; any other status is reached from queued through set_status,
    // without a pool or a pass. EXPECT is used because a function that returns a value can't
    // contain ASSERT.
    EXPECT_TRUE(q.add(req, nullptr, nullptr, susp ? status : KT_REQ_STAT_QUEUED, nullptr));
    if (!susp && status != KT_REQ_STAT_QUEUED) {
        EXPECT_TRUE(req->set_status(status));
    }
    return req;
}

// One attempted change. Where it is refused, the expected status equals the starting one; where it
// is accepted, it equals the target.
struct ChangeCase {
    KT_REQ_STAT from;
    KT_REQ_STAT to;
    // Passed as the last argument of set_status. It lets a final status be replaced: cancelled to
    // ready is refused without it and accepted with it.
    bool reopen;
    KT_REQ_STAT expected;
};

// The table covers three refusals: a pause of a request that is suspended or restarting, a resume
// of one that is not paused, and a change of a final status without reopen.
TEST(ReqStatus, RefusedAndAcceptedChanges) {
    const ChangeCase cases[] = {
        {.from = KT_REQ_STAT_SUSPENDED,
         .to = KT_REQ_STAT_PAUSED,
         .reopen = false,
         .expected = KT_REQ_STAT_SUSPENDED},
        {.from = KT_REQ_STAT_RESTARTING,
         .to = KT_REQ_STAT_PAUSED,
         .reopen = false,
         .expected = KT_REQ_STAT_RESTARTING},
        {.from = KT_REQ_STAT_QUEUED,
         .to = KT_REQ_STAT_RESUME,
         .reopen = false,
         .expected = KT_REQ_STAT_QUEUED},
        {.from = KT_REQ_STAT_RUNNING,
         .to = KT_REQ_STAT_RESUME,
         .reopen = false,
         .expected = KT_REQ_STAT_RUNNING},
        {.from = KT_REQ_STAT_QUEUED,
         .to = KT_REQ_STAT_PAUSED,
         .reopen = false,
         .expected = KT_REQ_STAT_PAUSED},
        {.from = KT_REQ_STAT_RUNNING,
         .to = KT_REQ_STAT_PAUSED,
         .reopen = false,
         .expected = KT_REQ_STAT_PAUSED},
        {.from = KT_REQ_STAT_CANCELLED,
         .to = KT_REQ_STAT_READY,
         .reopen = false,
         .expected = KT_REQ_STAT_CANCELLED},
        {.from = KT_REQ_STAT_CANCELLED,
         .to = KT_REQ_STAT_READY,
         .reopen = true,
         .expected = KT_REQ_STAT_READY},
        {.from = KT_REQ_STAT_READY,
         .to = KT_REQ_STAT_QUEUED,
         .reopen = false,
         .expected = KT_REQ_STAT_READY},
    };
    KT_ErrHandler eh;
    TestQueue q;
    for (const ChangeCase& c : cases) {
        TestReq* req = make_in(q, eh, c.from);
        ASSERT_EQ(req->status(), c.from);
        // The result is ignored because the table mixes accepted and refused changes; the status
        // read afterwards decides.
        req->set_status(c.to, false, {}, c.reopen);
        EXPECT_EQ(req->status(), c.expected) << "from " << c.from << " to " << c.to;
    }
}

// Resume is passed to set_status like a status, but the request never holds it: it goes back to
// queued or running, whichever it had when it was paused.
TEST(ReqStatus, ResumeRestoresTheStatusBeforeThePause) {
    KT_ErrHandler eh;
    TestQueue q;
    for (KT_REQ_STAT before : {KT_REQ_STAT_QUEUED, KT_REQ_STAT_RUNNING}) {
        TestReq* req = make_in(q, eh, before);
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_PAUSED));
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RESUME));
        EXPECT_EQ(req->status(), before);
    }
}

// The second argument of set_status is the force flag. Without it the error is refused and the
// request stays running; with it the same change goes through although the mark is still set.
TEST(ReqStatus, NoTermRefusesFinalStatusesUnlessForced) {
    KT_ErrHandler eh;
    TestQueue q;
    TestReq* req = make_in(q, eh, KT_REQ_STAT_RUNNING);
    req->set_no_term();
    EXPECT_FALSE(req->set_status(KT_REQ_STAT_ERROR));
    EXPECT_EQ(req->status(), KT_REQ_STAT_RUNNING);
    EXPECT_TRUE(req->set_status(KT_REQ_STAT_ERROR, true));
    EXPECT_EQ(req->status(), KT_REQ_STAT_ERROR);
}

TEST(ReqStatus, StatusTexts) {
    // Both variables start with values other than the expected ones, so the checks prove that
    // status_str writes them.
    KT_REQ_TL tl = KT_REQ_TL_RUNNING;
    KT_REQ_ADD add = KT_REQ_ADD_STARTED;
    EXPECT_EQ(KT_String(KT_FileReq::status_str(KT_REQ_STAT_READY, &tl, &add)), u"Completed");
    EXPECT_EQ(tl, KT_REQ_TL_PLAIN);
    EXPECT_EQ(add, KT_REQ_ADD_COMPLETED);
    // Both outputs may be null, and the text then changes: a ready request reads "Ready" here but
    // "Completed" when the outputs are given.
    EXPECT_EQ(KT_String(KT_FileReq::status_str(KT_REQ_STAT_READY, nullptr, nullptr)), u"Ready");
    // Resume has no text of its own and falls back to "Error", as does the unknown value 42 below.
    EXPECT_EQ(KT_String(KT_FileReq::status_str(KT_REQ_STAT_RESUME, &tl, &add)), u"Error");
    EXPECT_EQ(add, KT_REQ_ADD_NONE);
    EXPECT_EQ(KT_String(KT_FileReq::status_str(KT_REQ_STAT_CANCELLED, &tl, nullptr)), u"Cancelled");
    EXPECT_EQ(tl, KT_REQ_TL_CANCELLED);
    EXPECT_EQ(KT_String(KT_FileReq::status_str(static_cast<KT_REQ_STAT>(42), &tl, &add)), u"Error");
    EXPECT_EQ(KT_FileReq::skip_str(KT_REQ_SKIP_ERRORS), u"Skipping (too many errors)");
    EXPECT_TRUE(KT_FileReq::skip_str(KT_REQ_SKIP_TMP_FILE).empty());
}

// can_retry is not a plain query: each call counts one failure. With a limit of 3 the first two
// calls allow a retry and the third refuses, yet it is counted too, so the count ends at 3. A
// limit of 0 means no limit.
TEST(ReqStatus, RetriesCountAgainstTheQueueLimit) {
    KT_ErrHandler eh;
    TestQueue q;
    q.set_retries(3);
    TestReq* req = make_in(q, eh, KT_REQ_STAT_RUNNING);
    EXPECT_TRUE(req->can_retry());
    EXPECT_TRUE(req->can_retry());
    EXPECT_FALSE(req->can_retry());
    EXPECT_EQ(req->err_cnt(), 3u);

    q.set_retries(0);
    TestReq* unlimited = make_in(q, eh, KT_REQ_STAT_RUNNING);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(unlimited->can_retry());
}

// The failure that ends a request is one of its errors: a request that fails without a retry
// counted (a refused server, a final failure, one read back failed at start) shows 1, one whose
// retries were counted keeps their count, and an end without failure adds none.
TEST(ReqStatus, AFailedRequestCountsItsFailure) {
    struct Case {
        const char* name;
        bool queued;
        int retries;
        KT_REQ_STAT end;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {.name = "failed at once",
         .queued = false,
         .retries = 0,
         .end = KT_REQ_STAT_ERROR,
         .expected = 1},
        {.name = "failed after two retries",
         .queued = false,
         .retries = 2,
         .end = KT_REQ_STAT_ERROR,
         .expected = 2},
        {.name = "failed before it ran",
         .queued = true,
         .retries = 0,
         .end = KT_REQ_STAT_ERROR,
         .expected = 1},
        {.name = "ready", .queued = false, .retries = 0, .end = KT_REQ_STAT_READY, .expected = 0},
        {.name = "cancelled",
         .queued = false,
         .retries = 0,
         .end = KT_REQ_STAT_CANCELLED,
         .expected = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KT_ErrHandler eh;
        TestQueue q;
        // Well above the two retries of the table, so that the limit never refuses one of them.
        q.set_retries(10);
        TestReq* req = make_in(q, eh, c.queued ? KT_REQ_STAT_QUEUED : KT_REQ_STAT_RUNNING);
        for (int i = 0; i < c.retries; ++i) EXPECT_TRUE(req->can_retry());
        // An error adds a failure only while the count is still 0: no retries give 1, two retries
        // stay at 2. Ready and cancelled leave the count at 0.
        ASSERT_TRUE(req->set_status(c.end));
        EXPECT_EQ(req->err_cnt(), c.expected);
        KT_FileReqInfo info;
        req->get_info(info);
        EXPECT_EQ(info.err_cnt(), c.expected) << "the snapshot the request lists show";
    }
}

// The observer makes this a waited request, and it gives up at the second failure although the
// queue allows 10. A request without an observer follows the limit of the queue.
TEST(ReqStatus, AWaitedRequestGivesUpAfterItsSecondFailure) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    q.set_retries(10);
    auto* req = new TestReq(eh);
    ASSERT_TRUE(q.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_TRUE(req->can_retry());
    EXPECT_FALSE(req->can_retry());
}

// A waited operation whose failure another try would only repeat (set_final_fail) ends the
// retries of the request that waits for it, without counting, until that request's next
// attempt; a plain failure or a final mark on a success leaves its retries as they were.
TEST(ReqStatus, AFinalFailureOfAWaitedOperationEndsTheWaitingRequestsRetries) {
    struct Case {
        const char* name;
        bool final;
        KT_REQ_STAT status;
        bool parent_final;
    };
    const Case cases[] = {
        {"a final failure", true, KT_REQ_STAT_ERROR, true},
        {"a plain failure", false, KT_REQ_STAT_ERROR, false},
        {"a final mark on a success", true, KT_REQ_STAT_READY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KT_ErrHandler eh;
        TestQueue q;
        q.set_retries(10);
        auto* parent = new TestReq(eh);
        ASSERT_TRUE(q.add(parent, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
        // Marks the start of an attempt of the parent. The same call at the end of the loop starts
        // the next attempt and clears the final mark that the child left.
        parent->reset_executed();
        KT_FileReqObs obs;
        auto* child = new TestReq(eh);
        ASSERT_TRUE(q.add(child, parent, &obs, KT_REQ_STAT_QUEUED, nullptr));
        // The mark is set before the final status, because the parent is checked right after that
        // status and must already know of the final failure.
        if (c.final) child->set_final_fail();
        ASSERT_TRUE(child->set_status(c.status));
        EXPECT_EQ(parent->final_fail(), c.parent_final);
        // This call also counts, which is why err_cnt is read after it. A plain failure is allowed
        // a retry and gives 1; after a final failure the retry is refused and the count stays 0,
        // unlike a refusal by the limit, which is counted.
        EXPECT_EQ(parent->can_retry(), !c.parent_final);
        EXPECT_EQ(parent->err_cnt(), c.parent_final ? 0u : 1u) << "a final failure is not counted";
        parent->reset_executed();
        EXPECT_TRUE(parent->can_retry()) << "the next attempt may fail otherwise";
    }
}

TEST(ReqStatus, ObserverReceivesTheFinalStatusAndData) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    TestQueue q;
    auto* req = new TestReq(eh);
    ASSERT_TRUE(q.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_FALSE(obs.done());
    // Set before the final status, since the observer receives the skip reason together with that
    // status.
    req->set_skipped(KT_REQ_SKIP_FILTER);
    KT_FileReqObsData data;
    data.value = 17;
    data.text = KT_String(u"done");
    // The data given with the final status is what the observer hands on as value and text.
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY, false, data));
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(obs.skipped(), KT_REQ_SKIP_FILTER);
    EXPECT_EQ(obs.value(), 17u);
    EXPECT_EQ(obs.text(), u"done");
}

// Without a restart wait no start time is set and the request can be processed at once. With a
// wait of 30 the start time is 30 seconds ahead of the queue's clock, which this test never moves,
// so the request has to wait.
TEST(ReqStatus, RestartingWaitsForTheRestartWaitOfTheQueue) {
    KT_ErrHandler eh;
    TestQueue q;
    TestReq* req = make_in(q, eh, KT_REQ_STAT_RUNNING);
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_RESTARTING));
    EXPECT_FALSE(req->tm_start_rest().valid());
    EXPECT_TRUE(req->can_process(KT_REQ_STAT_RESTARTING));

    q.set_rest_wait(30);
    TestReq* waiting = make_in(q, eh, KT_REQ_STAT_RUNNING);
    ASSERT_TRUE(waiting->set_status(KT_REQ_STAT_RESTARTING));
    EXPECT_EQ(waiting->tm_start_rest().impl(), req_fixture::kStart + 30);
    EXPECT_FALSE(waiting->can_process(KT_REQ_STAT_RESTARTING));
}

// Each further failure doubles the wait before the restart, up to a minute.
TEST(ReqStatus, TheRestartWaitGrowsWithTheFailures) {
    KT_ErrHandler eh;
    TestQueue q;
    // Seven failures are counted below, so the retries must be unlimited.
    q.set_retries(0);
    q.set_rest_wait(3);
    TestReq* req = make_in(q, eh, KT_REQ_STAT_RUNNING);
    // The base wait of 3 doubles with each counted failure: 3, 6, 12, 24, 48. The sixth would be
    // 96 and is cut to 60, and the seventh stays there.
    for (const std::int64_t wait : {3, 6, 12, 24, 48, 60, 60}) {
        SCOPED_TRACE(wait);
        // Counts the failure from which the following wait is derived, so it has to come before
        // the change to restarting.
        ASSERT_TRUE(req->can_retry());
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RESTARTING));
        // The clock stands still, so each wait is measured from the same start and earlier waits
        // do not add up.
        EXPECT_EQ(req->tm_start_rest().impl(), req_fixture::kStart + wait);
        req->start_rest();
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RUNNING));
    }
}

// A file's copy or a deletion refused for good tells its observer so, with the reason, and
// leaves the request that waits for it free to go on with its other entries.
TEST(ReqStatus, AFinalFailureOfAnEntryIsTheEntrysOwn) {
    KT_ErrHandler eh;
    TestQueue q;
    q.set_retries(10);
    auto* parent = new TestReq(eh);
    ASSERT_TRUE(q.add(parent, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    parent->reset_executed();
    KT_FileReqObs obs;
    // The kind of the child makes the difference: a plain TestReq that fails for good ends the
    // retries of its parent, while a deletion reports the failure only to its observer.
    auto* child = new KT_FileReqRm(*parent, KT_PathDefDir(), false);
    ASSERT_TRUE(q.add(child, parent, &obs, KT_REQ_STAT_QUEUED, nullptr));
    // The message is set before the final status so that the observer can give it as the reason.
    child->set_err_msg(KT_String(u"550 Delete operation failed."));
    child->set_final_fail();
    ASSERT_TRUE(child->set_status(KT_REQ_STAT_ERROR));
    EXPECT_TRUE(obs.final());
    EXPECT_EQ(obs.why(), u"550 Delete operation failed.");
    EXPECT_FALSE(parent->final_fail());
    EXPECT_TRUE(parent->can_retry());
}

// A running request refuses the restart. The failed one goes back to queued and loses its error
// count and its forced deletion, so it starts afresh and is not removed by the next pass.
TEST(ReqStatus, RestartRunsOnlyAProcessedRequestAgain) {
    KT_ErrHandler eh;
    TestQueue q;
    TestReq* req = make_in(q, eh, KT_REQ_STAT_RUNNING);
    EXPECT_FALSE(req->restart(nullptr, nullptr));
    // Raises the error count to 1, so that the 0 after the restart proves a reset.
    ASSERT_TRUE(req->can_retry());
    ASSERT_TRUE(req->set_status(KT_REQ_STAT_ERROR));
    req->set_del_forced(true, false, false);
    ASSERT_TRUE(req->restart(nullptr, nullptr));
    EXPECT_EQ(req->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(req->err_cnt(), 0u);
    EXPECT_FALSE(req->del_forced());
    EXPECT_TRUE(req->executed());
}

// The notifications are taken out step by step, so each count covers only what was sent since the
// previous step.
TEST(ReqStatus, NotificationsAddedChangedEndedWithoutRepeats) {
    KT_ErrHandler eh;
    {
        TestQueue q;
        auto* req = new TestReq(eh);
        ASSERT_TRUE(q.add(req, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
        EXPECT_EQ(q.drain(KT_REQ_NTF_ADDED), 1);
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RUNNING));
        // The same snapshot again is not sent.
        req->set_err_msg(KT_String(u"x"));
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RUNNING));
        EXPECT_EQ(q.drain(KT_REQ_NTF_CHANGED), 1);
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY));
        // The pass removes the ready request, which sends the ended notification. From here on req
        // must not be used.
        ASSERT_TRUE(q.run_once());
        EXPECT_EQ(q.entries(), 0u);
        // Ready, then the end of the deleted request.
        int changed = 0;
        int ended = 0;
        // Both kinds are counted in one loop because popping removes a message, whatever its kind.
        while (KT_Msg* msg = q.informer().pop()) {
            auto* ntf = dynamic_cast<KT_MsgReqNtf*>(msg);
            if (ntf && ntf->ntf() == KT_REQ_NTF_CHANGED) ++changed;
            if (ntf && ntf->ntf() == KT_REQ_NTF_ENDED) {
                ++ended;
                // The notification carries its own snapshot, so the final status can be read
                // although the request is gone.
                EXPECT_EQ(ntf->info().status(), KT_REQ_STAT_READY);
            }
            KT_Informer::destroy(msg);
        }
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(ended, 1);
    }
}

// The transfer manager's queue: its requests are listed whatever the file managers' lists do.
class TransQueue : public TestQueue {
public:
    // The only difference from TestQueue, so any difference in the notifications comes from this
    // answer.
    bool trans_man() const override { return true; }
};

// Every request notification of the queue, counted by kind (added, changed, ended).
struct Announced {
    int added = 0;
    int changed = 0;
    int ended = 0;
};
// Empties the informer of the queue, so it is called once, after all the steps to be counted.
// Other messages are released uncounted.
Announced announced(TestQueue& q) {
    Announced a;
    while (KT_Msg* msg = q.informer().pop()) {
        if (auto* ntf = dynamic_cast<KT_MsgReqNtf*>(msg)) {
            a.added += ntf->ntf() == KT_REQ_NTF_ADDED ? 1 : 0;
            a.changed += ntf->ntf() == KT_REQ_NTF_CHANGED ? 1 : 0;
            a.ended += ntf->ntf() == KT_REQ_NTF_ENDED ? 1 : 0;
        }
        KT_Informer::destroy(msg);
    }
    return a;
}

TEST(ReqStatus, WithoutFileManagerListsOnlyTheTransferManagersRequestsAreAnnounced) {
    // The setting is static and so shared by all queues of the process. The destructor turns the
    // lists on again even when an ASSERT leaves the test early, which keeps later tests
    // unaffected.
    struct ListsOff {
        ListsOff() { KT_FileReqMan::set_man_lists(false); }
        ~ListsOff() { KT_FileReqMan::set_man_lists(true); }
    };
    const ListsOff off;
    KT_FileReqObs obs_man;
    KT_FileReqObs obs_trans;
    KT_ErrHandler eh;
    TestQueue man;
    TransQueue trans;
    // The list needs a single element type, and the two addresses have different ones, hence the
    // casts.
    for (TestQueue* q : {static_cast<TestQueue*>(&man), static_cast<TestQueue*>(&trans)}) {
        auto* req = new TestReq(eh);
        ASSERT_TRUE(q->add(req, nullptr, q == &man ? &obs_man : &obs_trans, KT_REQ_STAT_QUEUED,
                           nullptr));
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_RUNNING));
        ASSERT_TRUE(req->set_status(KT_REQ_STAT_READY));
        ASSERT_TRUE(q->run_once());
        EXPECT_EQ(q->entries(), 0u);
    }
    const Announced by_man = announced(man);
    EXPECT_EQ(by_man.added + by_man.changed + by_man.ended, 0);
    const Announced by_trans = announced(trans);
    EXPECT_EQ(by_trans.added, 1);
    // The changes to running and to ready are each announced; further ones are tolerated.
    EXPECT_GE(by_trans.changed, 2);
    EXPECT_EQ(by_trans.ended, 1);
    // Unlisted, a request still runs its course: its observer hears the end.
    ASSERT_TRUE(obs_man.done());
    EXPECT_EQ(obs_man.status(), KT_REQ_STAT_READY);
    ASSERT_TRUE(obs_trans.done());
    EXPECT_EQ(obs_trans.status(), KT_REQ_STAT_READY);
}

// The queue ends with the request still queued. Its observer is completed with an error, so nobody
// waits for a request that no longer exists. The observer is declared outside the block so that it
// can be read afterwards.
TEST(ReqStatus, ADeletedUnfinishedRequestEndsWithAnError) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    {
        TestQueue q;
        ASSERT_TRUE(q.add(new TestReq(eh), nullptr, &obs, KT_REQ_STAT_QUEUED, nullptr));
    }
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_ERROR);
}

}  // namespace req_status_test
