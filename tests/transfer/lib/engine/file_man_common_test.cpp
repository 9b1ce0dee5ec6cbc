// What every file manager keeps beside its workers, on the local manager: parameter records cloned
// per generation, the notifications to the pool and to its own window, visibility, the idle note
// of its connections, trimming of queued listings, transfer modes, bookmarks, pane layouts and
// start paths.

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "engine/kt_file_man_ftp.h"
#include "engine/kt_file_man_std.h"
#include "engine_fixture.h"
#include "model/kt_fman_params.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_tasks.h"

namespace file_man_common_test {

using namespace engine_fixture;

// Tests whose pool should hear something build the manager with this id, because a manager
// constructed without a data source posts nothing to the pool.
KT_FileManId site_id(std::uint32_t instance = 1) {
    return KT_FileManId(KT_DsId(1, KT_String(u"Local"), KT_String(u"logs"), KT_String()), instance);
}

// Returns a record by value, so a test can change its copy freely. The single worker matters:
// queued listings then run one after another, and a test can expect exactly one worker to be told
// of new settings.
KT_FileManParamsStd local_params(const char16_t* name) {
    KT_FileManParamsStd p;
    p.opts_std().man_path() = KT_PathMan();
    p.opts_std().set_ngrells(1);
    p.set_name(KT_String(name));
    return p;
}

// Takes every message of an informer: the manager notifications' kinds and texts.
std::vector<std::pair<std::uint32_t, KT_String>> drain(KT_Informer& informer,
                                                       KT_FileManCommon* process = nullptr) {
    std::vector<std::pair<std::uint32_t, KT_String>> out;
    // Stands in for the window's message loop. It pops until the informer is empty, so anything
    // the handling posts back to the same informer is taken in the same call.
    while (KT_Msg* msg = informer.pop()) {
        // The manager handles the message before it is recorded and destroyed. Without a process
        // argument the notes are only read and the manager's state stays as it was.
        if (process) process->process_ntf(msg);
        // Messages of other types are still handled and destroyed, but leave no entry in the
        // result.
        if (const auto* n = dynamic_cast<const KT_MsgManNtf*>(msg))
            out.emplace_back(static_cast<std::uint32_t>(n->ntf()), n->str());
        // A popped message belongs to the caller. Its kind and text were copied out above, so the
        // result does not depend on it.
        KT_Informer::destroy(msg);
    }
    return out;
}

// Keeps the order of arrival, so the tests compare the sequence of notes and not just which ones
// came.
std::vector<std::uint32_t> kinds(const std::vector<std::pair<std::uint32_t, KT_String>>& notes) {
    std::vector<std::uint32_t> out;
    for (const auto& n : notes) out.push_back(n.first);
    return out;
}

TEST(FileManCommon, EachRecordIsAPrivateCloneAndANewGeneration) {
    KT_FileManStd man;
    // The generation is compared with this starting value, so the test does not depend on the
    // number a new manager begins with.
    const std::uint32_t start = man.params_gen();
    KT_FileManParamsStd record = local_params(u"first");
    record.opts_std().set_recycle(false);
    // A null first argument leaves the manager's identity alone; passing a KT_DsId there gives it
    // a new one.
    ASSERT_TRUE(man.set_params(nullptr, &record));
    EXPECT_EQ(man.params_gen(), start + 1);
    EXPECT_FALSE(man.params().recycle());
    // The caller's record stays the caller's: changing it changes nothing in the manager.
    record.opts_std().set_recycle(true);
    record.set_name(KT_String(u"changed"));
    auto held = man.clone_params();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->name(), u"first");
    EXPECT_FALSE(man.params().recycle());
    // Installing it makes the next generation.
    ASSERT_TRUE(man.set_params(nullptr, &record));
    EXPECT_EQ(man.params_gen(), start + 2);
    EXPECT_TRUE(man.params().recycle());
    EXPECT_EQ(man.clone_params()->name(), u"changed");
}

TEST(FileManCommon, ARecordOfAnotherProtocolIsRefused) {
    KT_FileManStd man;
    const KT_FileManParamsStd local = local_params(u"local");
    ASSERT_TRUE(man.set_params(nullptr, &local));
    const std::uint32_t gen = man.params_gen();
    const KT_FileManParamsFtp ftp;
    // A refused record is not a call without effect: the local record installed before is dropped,
    // so clone_params() gives nothing afterwards, while the generation stays where it was. The
    // defaults checked below follow from that.
    EXPECT_FALSE(man.set_params(nullptr, &ftp));
    EXPECT_FALSE(man.clone_params());
    EXPECT_EQ(man.params_gen(), gen);
    // Without parameters the window gets the defaults.
    EXPECT_TRUE(man.path_start().empty());
    EXPECT_TRUE(man.bookmarks().list().empty());
    const KT_PaneLayout plain = man.pane_layout(KT_String(u"TREE"));
    EXPECT_EQ(plain.clr_bckg(), 0xFFFFFFu);
    EXPECT_EQ(plain.clr_txt(), 0u);
}

TEST(FileManCommon, NotificationsGoToThePoolOrTheWindow) {
    // Declared outside the block so that it outlives the manager. It is drained only after the
    // block, which means notes sent while the manager is being destroyed are counted too.
    KT_Informer pool(false);
    {
        KT_FileManStd man(site_id());
        // The pool is attached before the record is installed and the manager announced, so no
        // note is lost. The null second argument means there is no transfer manager to run
        // visibility checks.
        man.set_pool(&pool, nullptr);
        KT_FileManParamsStd record = local_params(u"Logs");
        ASSERT_TRUE(man.set_params(nullptr, &record));
        man.announce();
        man.ntf_created();
        man.released();
        man.set_visibility(KT_FILE_MAN_VIS_HIDDEN);
        // Other panes: the window hears that its layout changed.
        KT_PaneLayout tree_pane(KT_String(u"TREE"), KT_String(u"Tree"));
        tree_pane.set_clr_bckg(0x102030);
        ASSERT_TRUE(record.opts_std().layout().pane_info().insert(tree_pane));
        ASSERT_TRUE(man.set_params(nullptr, &record));
        // A new identity for the data source.
        const KT_DsId renamed(1, KT_String(u"Local"), KT_String(u"archive"), KT_String());
        // This call repeats the record of the call before and changes only the identity. The
        // window still ends up with just two notes from three set_params() calls.
        ASSERT_TRUE(man.set_params(&renamed, &record));
        EXPECT_EQ(man.id().name2(), u"archive");
        EXPECT_EQ(man.id().impl(), 1u);
        // Drained inside the block, because this informer belongs to the manager. The notes are
        // not handed to process_ntf(), so the visibility checked below is the one set_visibility()
        // stored.
        const auto own = drain(man.informer());
        ASSERT_EQ(kinds(own), (std::vector<std::uint32_t>{2, 3}));
        EXPECT_EQ(own[0].second, u"Logs");
        EXPECT_EQ(man.visibility(), KT_FILE_MAN_VIS_HIDDEN);
    }
    const auto to_pool = drain(pool);
    // The order is part of the check: the pool must get the notes in the sequence in which the
    // calls above were made.
    EXPECT_EQ(kinds(to_pool), (std::vector<std::uint32_t>{0, 5, 8, 4, 14, 1}));
    EXPECT_EQ(to_pool[0].second, u"Logs");
}

TEST(FileManCommon, AManagerWithoutDataSourceTellsThePoolNothing) {
    KT_Informer pool(false);
    {
        KT_FileManStd man;
        man.set_pool(&pool, nullptr);
        man.announce();
        man.released();
        man.set_visibility(KT_FILE_MAN_VIS_SHOWN);
    }
    // The pool was attached, so the empty result comes from the missing data source. It covers the
    // manager's destruction as well, since the block has ended.
    EXPECT_TRUE(drain(pool).empty());
}

TEST(FileManCommon, VisibilityAnswersAndTheIdleNoteArriveAsMessages) {
    KT_Informer pool(false);
    KT_FileManStd man(site_id());
    man.set_pool(&pool, nullptr);
    // Sending only queues the note. The visibility changes when drain() passes it to
    // process_ntf(), so each send needs its drain before the check.
    man.informer().send(new KT_MsgManNtf(man.id(), KT_MAN_NTF_SHOWN, KT_String()));
    (void)drain(man.informer(), &man);
    EXPECT_EQ(man.visibility(), KT_FILE_MAN_VIS_SHOWN);
    man.informer().send(new KT_MsgManNtf(man.id(), KT_MAN_NTF_HIDDEN, KT_String()));
    (void)drain(man.informer(), &man);
    EXPECT_EQ(man.visibility(), KT_FILE_MAN_VIS_HIDDEN);
    // The connections of the manager closed (the network layer's count reached 0): the pool
    // hears that the manager may be idle.
    KT_FileManBase conns(&man.informer(), man.id());
    // The count goes 0, 1, 0 and then stays at 0. Only the step from 1 to 0 produces a note.
    conns.conn_count(true);
    conns.conn_count(false);
    conns.conn_count(false);  // never below 0, no second note
    (void)drain(man.informer(), &man);
    // A shown and a hidden answer both reach the pool as kind 4, so the kind alone does not tell
    // which it was. The single 8 is the idle note.
    EXPECT_EQ(kinds(drain(pool)), (std::vector<std::uint32_t>{4, 4, 8}));
}

TEST(FileManCommon, AReleasedUserQueuesAVisibilityCheck) {
    // Declared before the manager and therefore destroyed after it, so the informer and queue
    // given to set_pool() stay valid for the manager's whole life.
    LocalPool trans;
    KT_FileManStd man(site_id());
    man.set_pool(&trans.informer(), &trans);
    man.informer().send(new KT_MsgManNtf(man.id(), KT_MAN_NTF_RELEASED, KT_String()));
    (void)drain(man.informer(), &man);
    // The check runs on the transfer manager's queue and answers the manager: not shown.
    ASSERT_TRUE(trans.run_once());
    // The same call collects the answer and lets the manager act on it, which is why the
    // visibility below is already up to date.
    const auto answers = drain(man.informer(), &man);
    EXPECT_EQ(kinds(answers), std::vector<std::uint32_t>{KT_MAN_NTF_HIDDEN});
    EXPECT_EQ(man.visibility(), KT_FILE_MAN_VIS_HIDDEN);
}

TEST(FileManCommon, QueuedListingsBeyondTheScanCacheAreCancelledFromTheNewest) {
    Scratch scratch;
    // The observers outlive the manager, which ends the requests that watch them.
    std::vector<std::unique_ptr<KT_FileReqObs>> obs;
    KT_FileManStd man;
    KT_FileManParamsStd record = local_params(u"local");
    // With a limit of 3 and five queued listings, d0 to d2 are kept and the two newest, d3 and d4,
    // are cancelled.
    record.opts_std().set_scan_cache(3);
    ASSERT_TRUE(man.set_params(nullptr, &record));
    // The test drives the queue's passes itself.
    man.set_start_on_demand(false);
    RecordingEh eh;
    for (int i = 0; i < 5; ++i) {
        const auto dir = scratch.at("d" + std::to_string(i));
        std::filesystem::create_directory(dir);
        // Each observer is allocated on its own, so its address stays the same when the vector
        // grows. The queue holds that address from add() until the request ends.
        obs.push_back(std::make_unique<KT_FileReqObs>());
        std::uint32_t id = 0;
        // The null store makes this a listing that counts against the scan cache; one that fills a
        // store would not be limited.
        ASSERT_TRUE(man.add(new KT_FileReqScan(eh, path_of(dir), nullptr, false, true), nullptr,
                            obs.back().get(), KT_REQ_STAT_QUEUED, &id));
    }
    // Passes until every listing ended (the worker runs them one after another).
    const auto all_done = [&obs] {
        for (auto& o : obs)
            if (!o->done()) return false;
        return true;
    };
    // The worker needs time between passes, hence the sleep. The bound of 3000 passes of at least
    // 5 ms gives up after 15 seconds or more instead of hanging the test.
    for (int pass = 0; pass < 3000 && !all_done(); ++pass) {
        ASSERT_TRUE(man.run_once());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 5; ++i) {
        const KT_FileReqObs& o = *obs[static_cast<std::size_t>(i)];
        ASSERT_TRUE(obs[static_cast<std::size_t>(i)]->done()) << i;
        // Comparing the two conditions checks both directions: listings 0 to 2 must not be
        // cancelled, and 3 and 4 must be.
        EXPECT_EQ(o.status() == KT_REQ_STAT_CANCELLED, i >= 3) << i;
    }
}

TEST(FileManCommon, TheLimitedCountFollowsEachStatusChange) {
    KT_FileManStd man;
    KT_FileManParamsStd record = local_params(u"local");
    ASSERT_TRUE(man.set_params(nullptr, &record));
    // No pass runs: the requests stay where add() put them and change status only here.
    man.set_start_on_demand(false);
    RecordingEh eh;
    // The queue owns the requests once add() took them. These plain pointers can be used later
    // only because no pass runs that could end and remove a request.
    std::vector<KT_FileReq*> scans;
    for (int i = 0; i < 3; ++i) {
        auto* req = new KT_FileReqScan(eh, path_of("/d" + std::to_string(i)), nullptr, false, true);
        ASSERT_TRUE(man.add(req, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
        scans.push_back(req);
    }
    // A listing into a store is not limited.
    KT_FileListStore store(true);
    ASSERT_TRUE(man.add(new KT_FileReqScan(eh, path_of("/s"), &store, false, true),
                        nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    // Four listings are queued but three count, as the one into the store is left out.
    EXPECT_EQ(man.limited(), 3u);

    // One status change: the index of the request, the status to set, whether set_status() accepts
    // it, and the limited count expected afterwards.
    struct Step {
        int req;
        KT_REQ_STAT status;
        bool taken;
        std::uint32_t limited;
    };
    const Step steps[] = {
        {0, KT_REQ_STAT_PAUSED, true, 2},     // paused stops counting
        {0, KT_REQ_STAT_PAUSED, false, 2},    // a paused one cannot be paused again
        {0, KT_REQ_STAT_RESUME, true, 3},     // back to waiting
        {1, KT_REQ_STAT_RUNNING, true, 3},    // running still counts
        {1, KT_REQ_STAT_READY, true, 2},      // ended
        {2, KT_REQ_STAT_CANCELLED, true, 1},  // ended
        {2, KT_REQ_STAT_CANCELLED, false, 1}, // an ended one is not counted twice
    };
    // The rows build on each other and cannot be reordered. Starting from 3, the count runs 2, 2,
    // 3, 3, 2, 1, 1.
    for (const Step& s : steps) {
        // A refused change must leave the count alone, so the count is checked after each step,
        // whether it was taken or not.
        KT_FileReq* req = scans[static_cast<std::size_t>(s.req)];
        EXPECT_EQ(req->set_status(s.status), s.taken) << s.req << " " << s.status;
        EXPECT_EQ(man.limited(), s.limited) << s.req << " " << s.status;
    }
}

TEST(FileManCommon, RequestNotesReachTheRequestInformation) {
    KT_FileManStd man;
    // The request information is filled from the message alone; no request with id 7 exists in the
    // queue.
    KT_MsgReqNtf* added = new KT_MsgReqNtf(KT_REQ_NTF_ADDED, 7);
    added->info().set_operation(u"List");
    man.informer().send(added);
    drain(man.informer(), &man);
    ASSERT_NE(man.info_man().at(7), nullptr);
    EXPECT_EQ(std::u16string(man.info_man().at(7)->operation()), u"List");

    // The id is enough to drop the entry, so this note carries no operation.
    man.informer().send(new KT_MsgReqNtf(KT_REQ_NTF_ENDED, 7));
    drain(man.informer(), &man);
    EXPECT_EQ(man.info_man().at(7), nullptr);
}

TEST(FileManCommon, TransferModeOfAnEntry) {
    KT_FileManStd man;
    KT_FileManParamsStd record = local_params(u"local");
    record.opts_std().amode().set_amode_exts(KT_String(u"txt, log"));
    ASSERT_TRUE(man.set_params(nullptr, &record));
    const KT_FileData text(u"notes.txt", false);
    const KT_FileData image(u"photo.png", false);
    struct Case {
        // The mode is decided in three stages. An own mode other than 0 wins; otherwise a binary
        // or ASCII setting applies; only the automatic setting looks at the extension list. For
        // example, notes.txt with own binary under the ASCII setting goes in binary.
        KT_FILE_MAN_TMODE setting;
        std::uint32_t own;
        const KT_FileData* entry;
        KT_TRANS_MODE expected;
    };
    const Case cases[] = {
        {KT_FILE_MAN_TMODE_AUTO, 0, &text, KT_TRANS_ASCII},
        {KT_FILE_MAN_TMODE_AUTO, 0, &image, KT_TRANS_BINARY},
        {KT_FILE_MAN_TMODE_BINARY, 0, &text, KT_TRANS_BINARY},
        {KT_FILE_MAN_TMODE_ASCII, 0, &image, KT_TRANS_ASCII},
        {KT_FILE_MAN_TMODE_ASCII, KT_TRANS_BINARY, &text, KT_TRANS_BINARY},
        {KT_FILE_MAN_TMODE_BINARY, KT_TRANS_ASCII, &image, KT_TRANS_ASCII},
    };
    for (const Case& c : cases) {
        // The setting is replaced for every row on the same manager, so the rows do not depend on
        // their order.
        man.set_tmode(c.setting);
        EXPECT_EQ(man.tmode_file(*c.entry, c.own), c.expected)
            << c.setting << " " << c.own << " " << KT_File::native(c.entry->name());
    }
    // Without parameters the automatic setting transfers in binary.
    KT_FileManStd bare;
    EXPECT_EQ(bare.tmode_file(text, 0), KT_TRANS_BINARY);
}

TEST(FileManCommon, StartPathsBookmarksAndLayoutsComeFromTheRecord) {
    KT_FileManStd man;
    KT_FileManParamsStd record = local_params(u"local");
    record.set_path_def(KT_String(u"/srv/logs"), false);
    record.opts_std().layout().set_path_def(KT_String(u"/peer"));
    record.opts_std().layout().set_path_def_parent(KT_String(u"/peer-parent"));
    KT_BookmarkMan marks;
    ASSERT_TRUE(marks.add(KT_String(u"Logs"), KT_String(u"/srv/logs")));
    record.opts_std().set_bookmarks(marks);
    KT_PaneLayout list(KT_String(u"LIST"), KT_String(u"List"));
    list.set_clr_txt(0x00FF00);
    ASSERT_TRUE(record.opts_std().layout().pane_info().insert(list));
    ASSERT_TRUE(man.set_params(nullptr, &record));
    EXPECT_EQ(man.path_start(), u"/srv/logs");
    EXPECT_EQ(man.path_start_peer(false), u"/peer");
    EXPECT_EQ(man.path_start_peer(true), u"/peer-parent");
    // Paths set here take precedence over those of the record, with no new set_params() call: /tmp
    // replaces /srv/logs, and /home replaces /peer-parent.
    man.set_paths_start(KT_String(u"/tmp"), KT_String(u"/home"));
    EXPECT_EQ(man.path_start(), u"/tmp");
    EXPECT_EQ(man.path_start_peer(true), u"/home");
    EXPECT_TRUE(man.bookmarks() == marks);
    EXPECT_EQ(man.pane_layout(KT_String(u"LIST")).clr_txt(), 0x00FF00u);
}

TEST(FileManCommon, AKeepAliveNoteOnlyCountsWhileTheWindowIsShown) {
    struct FakeWindow {
        bool shown = false;
    } window;
    // The hook is static and so shared by all informers in the process. It is put back to null at
    // the end so that later tests do not cast their targets to this local type.
    KT_Informer::set_impl_visible(
        [](void* target) { return static_cast<FakeWindow*>(target)->shown; });
    KT_FileManStd man;
    // With no pass started, a request added by the note stays in the queue, where contains_reqs()
    // can see it.
    man.set_start_on_demand(false);
    const auto keep_alive = [&man] {
        man.informer().send(new KT_MsgSessLog(
            1, KT_SessLogInfo(KT_SESS_LOG_KEEP_ALIVE, KT_String(u"interval elapsed"), false)));
        (void)drain(man.informer(), &man);
    };
    keep_alive();  // no target at all
    EXPECT_FALSE(man.contains_reqs());
    man.informer().set_target(&window);
    keep_alive();  // a target that is hidden
    EXPECT_FALSE(man.contains_reqs());
    // The shown case has to come last: its request remains queued, so contains_reqs() could no
    // longer show that a note was ignored.
    window.shown = true;
    keep_alive();
    EXPECT_TRUE(man.contains_reqs());
    // The target is cleared while the hook is still installed, so the informer never holds the
    // window without a way to ask for its visibility.
    man.informer().set_target(nullptr);
    KT_Informer::set_impl_visible(nullptr);
}

TEST(FileManCommon, InitNeedsARecordOfItsOwnProtocol) {
    KT_FileManStd man;
    EXPECT_FALSE(man.init(nullptr));
    const KT_FileManParamsFtp ftp;
    EXPECT_FALSE(man.init(&ftp));
    const KT_FileManParamsStd local = local_params(u"local");
    // The two refused calls before leave the manager usable: a fitting record is still accepted.
    EXPECT_TRUE(man.init(&local));
    EXPECT_EQ(man.clone_params()->name(), u"local");
}

TEST(FileManCommon, RunningWorkersAreAskedToTakeNewSettings) {
    // Notes the worker-management requests the manager adds to its own queue.
    class Noting : public KT_FileManStd {
    public:
        // The queue ends while this class's add still exists.
        ~Noting() override { close(); }
        bool add(KT_FileReq* req, KT_Stoppable* parent, KT_FileReqObs* obs, KT_REQ_STAT status,
                 std::uint32_t* id_out) override {
            // The request is examined before it is passed on, because the queue owns it after
            // add() and may be done with it at any time.
            if (const auto* u = dynamic_cast<const KT_FileReqUMan*>(req)) {
                // The lock covers only the note and is released before the base class's add(), so
                // the queue never works while this mutex is held.
                std::lock_guard<std::mutex> g(lock);
                noted.emplace_back(u->cmd(), u->spec_grell());
            }
            return KT_FileManStd::add(req, parent, obs, status, id_out);
        }
        std::vector<std::pair<KT_MANAGE_CMD, std::uint32_t>> taken() {
            // Returns a copy made under the lock, so the test can read it while add() may still be
            // called.
            std::lock_guard<std::mutex> g(lock);
            return noted;
        }
        std::mutex lock;
        std::vector<std::pair<KT_MANAGE_CMD, std::uint32_t>> noted;
    };
    Scratch scratch;
    Noting man;
    const KT_FileManParamsStd record = local_params(u"local");
    ASSERT_TRUE(man.init(&record));
    // No worker runs yet: nobody to tell.
    ASSERT_TRUE(man.set_params(nullptr, &record));
    EXPECT_TRUE(man.taken().empty());
    // Once the worker served a request its thread runs, and it is told.
    RecordingEh eh;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(man.add(new KT_FileReqScan(eh, path_of(scratch.dir()), nullptr, false, true),
                        nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    // Waiting for the listing guarantees that the worker's thread has started. Without it, the
    // next set_params() might find no running worker and add nothing.
    obs.wait();
    ASSERT_TRUE(man.set_params(nullptr, &record));
    const auto taken = man.taken();
    // One entry in total: the listing passed through add() too but is no management request, and
    // the earlier set_params() added none.
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, KT_MANAGE_NEW_SETTINGS);
    EXPECT_EQ(taken[0].second, 1u);
}

TEST(FileManCommon, AnOpenNetworkManagerConnectsTheWorkersItKeeps) {
    KT_FileManFtp man;
    // Keeps whatever the manager queues in place, so the test can see it and no connection to a
    // server is attempted.
    man.set_start_on_demand(false);
    KT_FileManParamsFtp record;
    record.opts_ftp().set_ngrells(3);
    record.opts_ftp().set_ngrells_conn(2);
    ASSERT_TRUE(man.init(&record));
    // Fakes the note a worker sends when it is created. The manager's worker information fills
    // from these messages, with no thread behind them.
    const auto created = [&man](std::uint32_t id) {
        man.informer().send(
            new KT_MsgGrellNtf(KT_GRELL_CREATED, id, KT_String(u"Ready"), KT_String()));
    };
    created(1);
    created(2);
    created(3);
    man.informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    (void)drain(man.informer(), &man);
    EXPECT_FALSE(man.contains_reqs()) << "not open: nothing to keep connected";
    // The same connect note is sent before and after this call, so being open is the only
    // difference between the two results.
    man.set_cur_dir(true);
    man.informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    (void)drain(man.informer(), &man);
    EXPECT_TRUE(man.contains_reqs());
    std::vector<std::uint32_t> ids;
    // Three workers are known but only two are to stay connected, so ids 1 and 2 are chosen and 3
    // is left out.
    ASSERT_TRUE(man.grell_info().min_conn(2, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2}));
}

TEST(FileManCommon, AManagerWithoutParametersAnnouncesAnEmptyName) {
    KT_Informer pool(false);
    KT_FileManStd man(site_id());
    man.set_pool(&pool, nullptr);
    man.announce();
    const auto notes = drain(pool);
    // A missing record does not suppress the announcement; the pool still gets one note, with an
    // empty text.
    ASSERT_EQ(kinds(notes), std::vector<std::uint32_t>{KT_MAN_NTF_ANNOUNCED});
    EXPECT_TRUE(notes[0].second.empty());
    // Without a record the options, here the number of workers, fall back to those of a
    // default-constructed KT_FileManStdOpts.
    EXPECT_EQ(man.opts().ngrells(), KT_FileManStdOpts().ngrells());
}

}  // namespace file_man_common_test
