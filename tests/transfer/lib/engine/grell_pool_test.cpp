// The worker pool, driven pass by pass (run_once) without the queue thread, and the worker base
// as the pool starts it.

#include <vector>

#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "core/kt_thread.h"
#include "engine_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace grell_pool_test {

using namespace engine_fixture;

struct GrellNote {
    int kind;
    std::uint32_t id;
    KT_String status;
};

std::vector<GrellNote> grell_notes(LocalPool& pool) {
    std::vector<GrellNote> out;
    while (KT_Msg* msg = pool.informer().pop()) {
        if (auto* n = dynamic_cast<KT_MsgGrellNtf*>(msg))
            out.push_back({static_cast<int>(n->ntf()), n->id(), n->status()});
        KT_Informer::destroy(msg);
    }
    return out;
}

TEST(GrellPool, PersistentWorkersAreAnnouncedThenConnectedOnce) {
    LocalPool pool(3);
    ASSERT_TRUE(pool.run_once());
    const auto notes = grell_notes(pool);
    ASSERT_EQ(notes.size(), 4u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(notes[i].kind, 0);
        EXPECT_EQ(notes[i].id, i + 1);
        EXPECT_EQ(notes[i].status, KT_String(u"Ready"));
    }
    EXPECT_EQ(notes[3].kind, 3);
    EXPECT_EQ(notes[3].id, 0u);
    EXPECT_EQ(pool.ngrells(), 3u);
    EXPECT_EQ(pool.active_limit(), 6u);

    // A second pass has nothing to add.
    ASSERT_TRUE(pool.run_once());
    EXPECT_TRUE(grell_notes(pool).empty());
}

TEST(GrellPool, LoweringTheCountEndsIdleWorkersFromTheHead) {
    LocalPool pool(3);
    ASSERT_TRUE(pool.run_once());
    grell_notes(pool);
    pool.set_ngrells(1);
    ASSERT_TRUE(pool.run_once());
    const auto notes = grell_notes(pool);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].kind, 2);
    EXPECT_EQ(notes[0].id, 1u);
    EXPECT_EQ(notes[1].kind, 2);
    EXPECT_EQ(notes[1].id, 2u);
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(pool.grell_ids(ids));
    EXPECT_EQ(ids, std::vector<std::uint32_t>{3});

    // Ids are not reused: raising the count again continues after the highest one given.
    pool.set_ngrells(2);
    ASSERT_TRUE(pool.run_once());
    ids.clear();
    ASSERT_TRUE(pool.grell_ids(ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{3, 4}));
}

TEST(GrellPool, ARequestForAMissingWorkerIsCancelled) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    LocalPool pool(2);
    std::uint32_t id = 0;
    ASSERT_TRUE(pool.add(new KT_FileReqUMan(eh, 7, KT_MANAGE_KEEP_ALIVE, KT_String()), nullptr,
                         &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(pool.run_once());
    ASSERT_TRUE(obs.done(5000));
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
}

TEST(GrellPool, AWorkerIsProvenAfterItsFirstRequest) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    LocalPool pool(1);
    ASSERT_TRUE(pool.run_once());
    std::uint32_t id = 0;
    ASSERT_TRUE(pool.add(new KT_FileReqUMan(eh, 1, KT_MANAGE_KEEP_ALIVE, KT_String()), nullptr,
                         &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(pool.run_once());
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
}

TEST(GrellPool, WithoutAThreadTheRequestEndsAtOnceWithError) {
    KT_FileReqObs obs;
    KT_ErrHandler eh;
    LocalPool pool(1);
    ASSERT_TRUE(pool.run_once());
    // No parked thread may take the worker: every start needs the (failing) creation function.
    KT_Thread::man().term();
    const KT_ThreadMan::StartFn saved = KT_ThreadMan::impl();
    KT_ThreadMan::set_impl([](unsigned (*)(void*), void*) { return false; });
    std::uint32_t id = 0;
    ASSERT_TRUE(pool.add(new KT_FileReqUMan(eh, 1, KT_MANAGE_KEEP_ALIVE, KT_String()), nullptr,
                         &obs, KT_REQ_STAT_QUEUED, &id));
    EXPECT_FALSE(pool.run_once());
    KT_ThreadMan::set_impl(saved);
    ASSERT_TRUE(obs.done());
    EXPECT_EQ(obs.status(), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(obs.text().empty());
}

TEST(GrellPool, AnElapsedKeepAliveIntervalQueuesAKeepAliveForThatWorker) {
    LocalPool pool(2);
    // Connections are kept alive for a window that is there.
    int window = 0;
    pool.informer().set_target(&window);
    ASSERT_TRUE(pool.run_once());
    grell_notes(pool);
    // Other session-log lines are no work for the pool.
    KT_MsgSessLog sent(2, KT_SessLogInfo(KT_SESS_LOG_SENT, KT_String(u"NOOP"), false));
    ASSERT_TRUE(pool.process_ntf(&sent));
    EXPECT_FALSE(pool.contains_reqs());
    KT_MsgSessLog due(2, KT_SessLogInfo(KT_SESS_LOG_KEEP_ALIVE, KT_String(), false));
    ASSERT_TRUE(pool.process_ntf(&due));
    EXPECT_TRUE(pool.contains_reqs());
    ASSERT_TRUE(pool.run_once());
    // The request went to worker 2, which holds it or has already ended it.
    bool running = false;
    EXPECT_EQ(pool.grell_at(1, &running), 2u);
}

}  // namespace grell_pool_test
