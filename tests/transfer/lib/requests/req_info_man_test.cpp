// The request-information model of a queue: records from notifications, the active and history
// views, the highlight ticks with their delete and history tasks, the history limit, the log
// lines of labelled requests.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../core/log_capture.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_msg_ext.h"
#include "req_fixture.h"
#include "requests/kt_trans_log_trans.h"

namespace req_info_man_test {
namespace {

using req_fixture::TestQueue;
using req_fixture::TestReq;

// Keeps each notification as an (id, kind) pair in order of arrival, so a test can check a single
// event with count or a whole sequence by comparing seen. Refreshes are counted apart, since they
// carry no id. Tests clear seen after their setup, so that later counts cover only the step under
// test.
class Recorder : public KT_FileReqInfoNtfRecv {
public:
    void refresh() override { ++refreshes; }
    void req_ntf(std::uint32_t id, KT_REQ_NTF ntf) override { seen.emplace_back(id, ntf); }
    int count(std::uint32_t id, KT_REQ_NTF ntf) const {
        int n = 0;
        // The comparison binds tighter than the assignment, so each entry adds 1 when both id and
        // kind match and 0 otherwise.
        for (const auto& s : seen) n += s.first == id && s.second == ntf;
        return n;
    }
    std::vector<std::pair<std::uint32_t, KT_REQ_NTF>> seen;
    int refreshes = 0;
};

// A queue with a history limit whose removal rule records what it was asked about.
class HistQueue : public TestQueue {
public:
    std::uint32_t hist_max() override { return limit; }
    bool auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) override {
        // Only calls that pass a status are recorded; a call with a null status still gets the
        // base answer but leaves no trace in asked.
        if (status) asked.push_back(req->id());
        return TestQueue::auto_rm(req, status, at_start);
    }
    // The history limit the model reads through hist_max. A test may change it midway; 0 switches
    // the limit off.
    std::uint32_t limit = 3;
    std::vector<std::uint32_t> asked;
};

// A request's own snapshot in that status (with the highlight its status gives), then the
// fields a transfer request adds.
KT_FileReqInfo snapshot(KT_REQ_STAT status, std::uint8_t flags = 0, std::int64_t started = -1,
                        std::uint32_t label = 0) {
    // Declared before the request that is built on it, so it is destroyed after it. The snapshot
    // is returned by value and outlives both.
    KT_ErrHandler eh;
    TestReq req(eh);
    // A queued snapshot uses the request just as it was constructed, with no status change.
    if (status != KT_REQ_STAT_QUEUED) {
        EXPECT_TRUE(req.set_status(status, true));
    }
    KT_FileReqInfo info;
    // The setters below run after this call so that their values are the ones that stand, such as
    // the operation "Copy" that the log test looks for.
    req.get_info(info);
    info.set_flags(flags, 0);
    info.set_tm_started(KT_Time(started));
    info.set_label(label);
    info.set_operation(u"Copy");
    info.set_descr(KT_String(u"/logs"));
    return info;
}

// Hands the notification straight to the model, past the queue's informer, so its effect is
// complete on return. The result is the model's own: false for a change or an end of an id it does
// not hold.
bool send(KT_FileReqInfoMan& man, KT_REQ_NTF kind, std::uint32_t id, const KT_FileReqInfo& info) {
    KT_MsgReqNtf msg(kind, id);
    msg.info() = info;
    return man.process_ntf(&msg, nullptr);
}

// The model gets its records only from send, while the queue holds real requests only where a test
// calls fill_queue. The two sides meet through ids: a record with id 2 stands for the second
// request in the queue, and deletes queued by the model reach that request on the next run_once.
class ReqInfoMan : public ::testing::Test {
protected:
    void SetUp() override {
        // With 5 here a fresh highlight counts down from 10, the number the flash test relies on.
        KT_FileReqInfo::set_add_init_cnt(5);
        // This id is shared by the whole process, so it is cleared before and after each test; a
        // leftover id would spare a request from the delete that follows its highlight.
        KT_TransLogTrans::set_id_log_req(0);
        // Processed requests then stay in the queue, so one that disappears was removed by a
        // forced delete and not by the ordinary removal rule.
        queue_.keep = true;
        man_.set_man(&queue_);
        ASSERT_TRUE(man_.reg(&recv_));
    }
    void TearDown() override { KT_TransLogTrans::set_id_log_req(0); }

    // Processed requests in the queue, with ids 1, 2, ...
    void fill_queue(unsigned n) {
        // The requests have key 0, which is_dupl never matches, so none of them replaces another.
        // They start as READY and need no worker.
        for (unsigned i = 0; i < n; ++i)
            ASSERT_TRUE(queue_.add(new TestReq(eh_), nullptr, nullptr, KT_REQ_STAT_READY, nullptr));
        // The pass takes the added requests into the queue. The notifications are dropped
        // afterwards, because the tests feed the model by hand.
        ASSERT_TRUE(queue_.run_once());
        (void)queue_.drain(KT_REQ_NTF_ADDED);
    }
    std::vector<std::uint32_t> queue_ids() {
        std::vector<std::uint32_t> ids;
        for (unsigned i = 0; i < queue_.entries(); ++i) ids.push_back(queue_.at(i)->id());
        return ids;
    }

    // Order matters here: the queue deletes its requests when it goes, and they refer to eh_, so
    // eh_ must outlive it. The model keeps a pointer to the queue and is therefore declared after
    // it.
    KT_ErrHandler eh_;
    HistQueue queue_;
    KT_FileReqInfoMan man_;
    Recorder recv_;
};

TEST_F(ReqInfoMan, RecordsFollowTheNotifications) {
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 4, snapshot(KT_REQ_STAT_QUEUED)));
    EXPECT_EQ(recv_.count(4, KT_REQ_NTF_ADDED), 1);
    // An update that changes nothing tells nobody; one for an unknown id fails.
    recv_.seen.clear();
    EXPECT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 4, snapshot(KT_REQ_STAT_QUEUED)));
    EXPECT_FALSE(send(man_, KT_REQ_NTF_CHANGED, 9, snapshot(KT_REQ_STAT_RUNNING)));
    EXPECT_TRUE(recv_.seen.empty());

    // Going from queued to running is a visible change that also starts a highlight, which
    // man_.add() then reports for the model as a whole.
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 4, snapshot(KT_REQ_STAT_RUNNING)));
    EXPECT_EQ(recv_.count(4, KT_REQ_NTF_CHANGED), 1);
    EXPECT_EQ(man_.status(4), KT_REQ_STAT_RUNNING);
    EXPECT_EQ(man_.add(), KT_REQ_ADD_STARTED);
    EXPECT_TRUE(man_.some_unproc());
    EXPECT_EQ(man_.cnt(KT_REQ_STAT_RUNNING), 1u);

    // An end needs only the id, so the snapshot may be empty. The record is dropped, and a second
    // end for the same id fails below.
    EXPECT_TRUE(send(man_, KT_REQ_NTF_ENDED, 4, KT_FileReqInfo()));
    EXPECT_EQ(recv_.count(4, KT_REQ_NTF_ENDED), 1);
    EXPECT_EQ(man_.at(4), nullptr);
    EXPECT_FALSE(send(man_, KT_REQ_NTF_ENDED, 4, KT_FileReqInfo()));
    // Id 0 and other kinds change nothing.
    EXPECT_TRUE(send(man_, KT_REQ_NTF_ADDED, 0, snapshot(KT_REQ_STAT_QUEUED)));
    // Ignored messages still answer true; only the empty map shows that nothing was stored.
    EXPECT_TRUE(send(man_, KT_REQ_NTF_FIND_DONE, 5, snapshot(KT_REQ_STAT_QUEUED)));
    EXPECT_TRUE(man_.map().empty());
}

TEST_F(ReqInfoMan, HistoryLeavesTheActiveViewOnceAndComesBackInTheHistoryView) {
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 1, snapshot(KT_REQ_STAT_RUNNING)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 2, snapshot(KT_REQ_STAT_RUNNING)));
    recv_.seen.clear();
    // The flag moves the record out of the active view, so receivers hear that it ended and not
    // that it changed. The record itself stays in the model.
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 1, snapshot(KT_REQ_STAT_READY, KT_REQ_INFO_HIST)));
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ENDED), 1);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_CHANGED), 0);
    ASSERT_TRUE(
        send(man_, KT_REQ_NTF_CHANGED, 1, snapshot(KT_REQ_STAT_READY, KT_REQ_INFO_HIST, -1, 3)));
    // The label went from 0 to 3, yet the only entry is still the ENDED from the step before.
    EXPECT_EQ(recv_.seen.size(), 1u) << "a hidden record stays silent";
    EXPECT_TRUE(man_.some_hist());

    recv_.seen.clear();
    // Switching views swaps what receivers see: record 1, in history, is added, the running record
    // 2 ends, and one refresh follows.
    ASSERT_TRUE(man_.set_hist(true, false));
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ADDED), 1);
    EXPECT_EQ(recv_.count(2, KT_REQ_NTF_ENDED), 1);
    EXPECT_EQ(recv_.refreshes, 1);
    // The same mode again changes nothing, unless forced.
    ASSERT_TRUE(man_.set_hist(true, false));
    EXPECT_EQ(recv_.refreshes, 1);
    ASSERT_TRUE(man_.set_hist(true, true));
    EXPECT_EQ(recv_.refreshes, 2);
}

// Registering announces the visible records to every receiver, not just the new one, which is why
// recv_ hears them again. The ids arrive as 700, 3, 515 and are reported as 3, 515, 700.
TEST_F(ReqInfoMan, ASecondReceiverHearsEveryVisibleRecordInIdOrder) {
    for (const std::uint32_t id : {700u, 3u, 515u})
        ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, id, snapshot(KT_REQ_STAT_QUEUED)));
    recv_.seen.clear();
    Recorder second;
    ASSERT_TRUE(man_.reg(&second));
    const std::vector<std::pair<std::uint32_t, KT_REQ_NTF>> want = {
        {3, KT_REQ_NTF_ADDED}, {515, KT_REQ_NTF_ADDED}, {700, KT_REQ_NTF_ADDED}};
    EXPECT_EQ(second.seen, want);
    EXPECT_EQ(recv_.seen, want);
    // The model outlives this local receiver, so it has to be unregistered before the test
    // returns.
    ASSERT_TRUE(man_.unreg(&second));
}

TEST_F(ReqInfoMan, HistoryLimitQueuesADeleteForTheOldestEntry) {
    fill_queue(5);
    // Start times: id 2 is the oldest, then 4, 3, 1, 5.
    const std::int64_t started[] = {0, 400, 100, 300, 200, 500};
    // Each record first runs and then moves to history, with the same start time in both
    // snapshots. started is indexed by id, so its element 0 is unused. Request 5 is in the queue
    // but has no record yet.
    for (std::uint32_t id = 1; id <= 4; ++id) {
        ASSERT_TRUE(
            send(man_, KT_REQ_NTF_ADDED, id, snapshot(KT_REQ_STAT_RUNNING, 0, started[id])));
        ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, id,
                         snapshot(KT_REQ_STAT_READY, KT_REQ_INFO_HIST, started[id])));
    }
    // The fourth history entry exceeds the limit of 3. The oldest start time decides, not the id:
    // 100 for id 2 comes before 200 for id 4.
    EXPECT_TRUE(man_.at(2)->flags() & KT_REQ_INFO_DEL_QUEUED);
    EXPECT_EQ(man_.at(4)->flags() & KT_REQ_INFO_DEL_QUEUED, 0);
    // The model only queues the delete; the request leaves the queue in this pass, even though
    // keep is set. Record 2 stays in the model, marked, since no end notification is sent for it.
    ASSERT_TRUE(queue_.run_once());
    EXPECT_EQ(queue_ids(), (std::vector<std::uint32_t>{1, 3, 4, 5}));

    // A fifth entry: the next oldest goes, not the one marked already.
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 5, snapshot(KT_REQ_STAT_RUNNING, 0, started[5])));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 5,
                     snapshot(KT_REQ_STAT_READY, KT_REQ_INFO_HIST, started[5])));
    // Without the marked id 2, the start times are 400, 300, 200 and 500 for ids 1, 3, 4 and 5, so
    // id 4 is next.
    EXPECT_TRUE(man_.at(4)->flags() & KT_REQ_INFO_DEL_QUEUED);
    ASSERT_TRUE(queue_.run_once());
    EXPECT_EQ(queue_ids(), (std::vector<std::uint32_t>{1, 3, 5}));

    // Without a limit nothing is queued.
    queue_.limit = 0;
    // With start time 1 this record is the oldest of all and would be the first candidate if a
    // limit applied.
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 9, snapshot(KT_REQ_STAT_RUNNING, 0, 1)));
    ASSERT_TRUE(
        send(man_, KT_REQ_NTF_CHANGED, 9, snapshot(KT_REQ_STAT_READY, KT_REQ_INFO_HIST, 1)));
    EXPECT_EQ(man_.at(9)->flags() & KT_REQ_INFO_DEL_QUEUED, 0);
}

TEST_F(ReqInfoMan, FlashCountsDownAndQueuesTheRulesWhenAHighlightEnds) {
    fill_queue(3);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, id, snapshot(KT_REQ_STAT_RUNNING)));
        // Completion gives each record a new highlight. The three differ in what may follow it:
        // request 3 carries the skipped flag, and request 2 is the one whose log is shown.
        ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, id,
                         snapshot(KT_REQ_STAT_READY, id == 3 ? KT_REQ_INFO_SKIPPED : 0)));
        ASSERT_EQ(man_.at(id)->add_cnt(), 10u);
    }
    EXPECT_EQ(man_.add(), KT_REQ_ADD_COMPLETED);
    KT_TransLogTrans::set_id_log_req(2);  // the user is viewing the log of request 2
    recv_.seen.clear();
    // Nine ticks take the countdown from 10 to 1, each reported as TICK. The tenth, below, reaches
    // 0 and reports ADD_END.
    for (int tick = 0; tick < 9; ++tick) man_.flash(false, &queue_);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_TICK), 9);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ADD_END), 0);
    man_.flash(false, &queue_);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ADD_END), 1);
    EXPECT_EQ(man_.add(), KT_REQ_ADD_COMPLETED) << "the tick that ended them was active";
    // The overall highlight lags by one tick: this call finds no countdown left and only now does
    // it drop to NONE.
    man_.flash(false, &queue_);
    EXPECT_EQ(man_.add(), KT_REQ_ADD_NONE);

    // Request 1 gets the checked delete; 2 (log shown) gets nothing; 3 (skipped entries) no
    // delete.
    ASSERT_TRUE(queue_.run_once());
    // The queued check reaches auto_rm with a status in the pass above, which is how it lands in
    // asked. As keep is set, the rule answers no.
    EXPECT_EQ(queue_.asked, (std::vector<std::uint32_t>{1}));
}

TEST_F(ReqInfoMan, FlashAllAndAddStopEndHighlightsAtOnce) {
    for (std::uint32_t id = 1; id <= 2; ++id) {
        ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, id, snapshot(KT_REQ_STAT_QUEUED)));
        ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, id, snapshot(KT_REQ_STAT_RUNNING)));
    }
    recv_.seen.clear();
    man_.add_stop(1);
    // An id without a record is ignored.
    man_.add_stop(77);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ADD_END), 1);
    EXPECT_EQ(man_.at(1)->add_cnt(), 0u);
    // Ends all remaining highlights in one call. No queue is passed, so no delete can be queued.
    // Unlike a counted tick, it leaves the overall highlight at NONE at once.
    man_.flash(true, nullptr);
    EXPECT_EQ(recv_.count(2, KT_REQ_NTF_ADD_END), 1);
    EXPECT_EQ(recv_.count(1, KT_REQ_NTF_ADD_END), 1) << "no countdown, no tick";
    EXPECT_EQ(man_.add(), KT_REQ_ADD_NONE);
}

// Logged lines show the label, 12, and not the request id, 1. Request 2 has label 0 and goes
// through the same steps without a line.
TEST_F(ReqInfoMan, StatusChangesOfLabelledRequestsAreLogged) {
    LogCapture capture(KT_LOG_INFO);
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 1, snapshot(KT_REQ_STAT_QUEUED, 0, -1, 12)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 2, snapshot(KT_REQ_STAT_QUEUED)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 1, snapshot(KT_REQ_STAT_RUNNING, 0, -1, 12)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 2, snapshot(KT_REQ_STAT_RUNNING)));
    // A change that keeps the status writes nothing.
    KT_FileReqInfo renamed = snapshot(KT_REQ_STAT_RUNNING, 0, -1, 12);
    renamed.set_descr(KT_String(u"/other"));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_CHANGED, 1, renamed));
    // The end message has an empty snapshot, so the label and status in the removal line come from
    // the stored record.
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ENDED, 1, KT_FileReqInfo()));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ENDED, 2, KT_FileReqInfo()));
    // One line for the change to running and one for the removal; adding the request wrote none.
    EXPECT_EQ(capture.count_containing("Request"), 2u);
    EXPECT_EQ(capture.count_containing("INFO Request (ID = 12, Running): Copy \"/logs\""), 1u);
    EXPECT_EQ(capture.count_containing("INFO Request removed (ID = 12, Running)"), 1u);
}

TEST_F(ReqInfoMan, LabelsAndACopyOfItsOwn) {
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 600, snapshot(KT_REQ_STAT_QUEUED, 0, -1, 8)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 88, snapshot(KT_REQ_STAT_QUEUED, 0, -1, 8)));
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ADDED, 5, snapshot(KT_REQ_STAT_QUEUED, 0, -1, 9)));
    KTTL::KT_ListVal<std::uint32_t> ids;
    // Ids come back in ascending order, 88 before 600, although 600 was added first.
    ASSERT_TRUE(man_.find_labels(8, ids));
    ASSERT_EQ(ids.entries(), 2u);
    EXPECT_EQ(ids.at(0), 88u);
    EXPECT_EQ(ids.at(1), 600u);

    // The copy holds its own records: ending 5 in the original leaves it in the copy, and ending
    // 600 in the copy is not heard by the original's receiver.
    KT_FileReqInfoMan copy(man_);
    ASSERT_TRUE(send(man_, KT_REQ_NTF_ENDED, 5, KT_FileReqInfo()));
    EXPECT_NE(copy.at(5), nullptr);
    EXPECT_NE(copy.at(5), man_.at(600));
    recv_.seen.clear();
    ASSERT_TRUE(send(copy, KT_REQ_NTF_ENDED, 600, KT_FileReqInfo()));
    EXPECT_TRUE(recv_.seen.empty()) << "a copy has no receivers";
}

}  // namespace
}  // namespace req_info_man_test
