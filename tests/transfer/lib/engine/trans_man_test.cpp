// The transfer manager: start-up from the journal files of an earlier run (statuses, families,
// orphans, unclaimed files, the start-up removal rules, damaged and hostile files), the removal
// rules, the cascade to children, scheduled duplicates and option changes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../requests/journal_fixture.h"
#include "core/kt_msg.h"
#include "core/kt_trans_log_cp.h"
#include "model/kt_msg_ext.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_req_tasks.h"
#include "trans_man_fixture.h"

namespace trans_man_test {
namespace {

namespace fs = std::filesystem;
constexpr std::int64_t kDay = 86400;

std::int64_t g_clock_ms = 0;
std::int64_t fixed_clock() {
    return g_clock_ms;
}

// Journals start at a time set here, not by the real clock.
class ClockAt {
public:
    explicit ClockAt(std::int64_t seconds) {
        g_clock_ms = seconds * 1000;
        KT_Time::set_clock(&fixed_clock);
    }
    ~ClockAt() { KT_Time::set_clock(nullptr); }
};

KT_TransLogFileGrpFop fop_with_sub(const char16_t* name, const KT_String& sub) {
    KT_TransLogFileGrpFop r;
    r.path = KT_PathDefDir(journal_test::path_of({u"/", name}), false);
    r.state = KT_FOP_PENDING;
    r.op = 2;
    r.sub.set_full(sub);
    return r;
}

class TransManStart : public journal_test::JournalFolder {
protected:
    // A top-level journal: its recorded status, history flag, file manager, scheduled start
    // and how long before now it started.
    KT_String write_top(std::uint32_t status, bool hist = false, std::uint32_t man = 1,
                        KT_Time start = KT_Time(), std::int64_t started_ago = 0) {
        ClockAt clock(man_.now_s - started_ago);
        TestLog log(next_name());
        log.kind_field = man;
        log.params.set_tm_start(start);
        log.set_tm_started();
        EXPECT_TRUE(log.create());
        EXPECT_TRUE(log.set_req_status(status));
        if (hist) {
            EXPECT_TRUE(log.set_req_hist(true));
        }
        return log.file_name();
    }
    KT_String write_child(const KT_String& parent, std::uint32_t status) {
        TestLog log(next_name());
        log.kind_field = 1;
        log.init_link(7, parent);
        EXPECT_TRUE(log.create());
        EXPECT_TRUE(log.set_req_status(status));
        return log.file_name();
    }
    KT_String write_sub() {
        const KT_String name = next_name();
        write(native(name), sub_journal_bytes());
        return name;
    }
    bool exists(const KT_String& name) { return fs::exists(fs::path(native(name))); }
    // A sub-journal in temp/ whose data area is `data`.
    static KT_String write_sub_with_area(const char16_t* base, const fs::path& data) {
        const KT_String name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, base);
        auto log = KT_TransLogCp::kept(name, KT_FileData(), false, KT_TRANS_BINARY, KT_TRANS_BINARY,
                                       0, from(data.string()));
        EXPECT_TRUE(log && log->valid());
        return name;
    }
    // Records in the journal one file operation per (path, sub-journal) pair.
    static void record_subs(const KT_String& journal,
                            std::initializer_list<std::pair<const char16_t*, KT_String>> subs) {
        TestLog log(journal);
        ASSERT_TRUE(log.restore());
        for (const auto& [path, sub] : subs)
            ASSERT_TRUE(log.set_status(fop_with_sub(path, sub), nullptr));
    }
    // The error texts the manager's informer holds (the rest dropped).
    std::vector<std::u16string> errors() {
        std::vector<std::u16string> out;
        while (KT_Msg* msg = man_.informer().pop()) {
            if (const auto* err = dynamic_cast<const KT_MsgErrNtf*>(msg))
                out.emplace_back(err->msg().view());
            KT_Informer::destroy(msg);
        }
        return out;
    }

    bool start(Lookup& lookup) {
        std::atomic<bool> cancel{false};
        const bool loaded = man_.load_req(lookup, cancel, nullptr);
        const bool inited = man_.init_req(cancel, nullptr);
        return loaded && inited;
    }

    TestTransMan man_;
};

TEST_F(TransManStart, StatusesFromTheJournalsAndTheStartUpRules) {
    const KT_String running = write_top(KT_REQ_STAT_RUNNING);
    const KT_String paused = write_top(KT_REQ_STAT_PAUSED);
    const KT_String scheduled = write_top(KT_REQ_STAT_QUEUED, false, 1, KT_Time(man_.now_s + 3600));
    const KT_String queued = write_top(KT_REQ_STAT_QUEUED);
    const KT_String ready = write_top(KT_REQ_STAT_READY);
    const KT_String failed = write_top(KT_REQ_STAT_ERROR);
    const KT_String cancelled = write_top(KT_REQ_STAT_CANCELLED);

    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    // Before the first pass, the statuses the journals gave.
    EXPECT_EQ(man_.by_file(running)->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(man_.by_file(paused)->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(man_.by_file(scheduled)->status(), KT_REQ_STAT_SUSPENDED);
    EXPECT_EQ(man_.by_file(queued)->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(man_.by_file(ready)->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(man_.by_file(failed)->status(), KT_REQ_STAT_ERROR);
    EXPECT_EQ(man_.by_file(cancelled)->status(), KT_REQ_STAT_CANCELLED);
    // A request read back failed shows its failure among its errors; one read back done, none.
    EXPECT_EQ(man_.by_file(failed)->err_cnt(), 1u);
    EXPECT_EQ(man_.by_file(ready)->err_cnt(), 0u);

    // The start-up task removes the cancelled request (AUTO_RM_REQ_START 4); ready and failed stay.
    ASSERT_TRUE(man_.run_once());
    ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(man_.by_file(cancelled), nullptr);
    EXPECT_FALSE(exists(cancelled)) << "removed with its journal";
    EXPECT_TRUE(exists(ready));
    EXPECT_NE(man_.by_file(ready), nullptr);
    EXPECT_NE(man_.by_file(failed), nullptr);
    EXPECT_EQ(man_.by_file(scheduled)->status(), KT_REQ_STAT_SUSPENDED);
    EXPECT_EQ(man_.reqs().size(), 6u);
    man_.drain();
}

TEST_F(TransManStart, LabelsContinueAboveTheHighestRestored) {
    const KT_String a = write_top(KT_REQ_STAT_READY);
    const KT_String b = write_top(KT_REQ_STAT_READY);
    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    const std::uint32_t la = man_.by_file(a)->jlog().label();
    const std::uint32_t lb = man_.by_file(b)->jlog().label();
    EXPECT_NE(la, 0u);
    EXPECT_NE(la, lb);
    TestLog fresh(next_name());
    EXPECT_EQ(fresh.set_label_id(), std::max(la, lb) + 1);
    man_.drain();
}

TEST_F(TransManStart, HistoryOlderThanTheLimitIsDroppedUnlessTheRuleKeepsIt) {
    const KT_String old_ready = write_top(KT_REQ_STAT_READY, true, 1, KT_Time(), 4 * kDay);
    const KT_String young_ready = write_top(KT_REQ_STAT_READY, true, 1, KT_Time(), 2 * kDay);
    const KT_String edge = write_top(KT_REQ_STAT_READY, true, 1, KT_Time(), 3 * kDay);
    // Selected by AUTO_RM_REQ_START: a history entry stays whatever its age.
    const KT_String old_cancelled = write_top(KT_REQ_STAT_CANCELLED, true, 1, KT_Time(), 30 * kDay);
    // An active request of that age is not history.
    const KT_String old_active = write_top(KT_REQ_STAT_READY, false, 1, KT_Time(), 30 * kDay);
    // Started "tomorrow": the clock was set back since; it counts as new.
    const KT_String future = write_top(KT_REQ_STAT_READY, true, 1, KT_Time(), -kDay);

    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    ASSERT_TRUE(man_.run_once());
    ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(man_.by_file(old_ready), nullptr);
    EXPECT_FALSE(exists(old_ready));
    EXPECT_EQ(man_.by_file(edge), nullptr) << "three whole days count";
    EXPECT_NE(man_.by_file(young_ready), nullptr);
    EXPECT_NE(man_.by_file(old_cancelled), nullptr);
    EXPECT_NE(man_.by_file(old_active), nullptr);
    EXPECT_NE(man_.by_file(future), nullptr);
    man_.drain();
}

TEST_F(TransManStart, FamiliesOrphansAndUnclaimedFiles) {
    const KT_String top_done = write_top(KT_REQ_STAT_READY);
    const KT_String top_run = write_top(KT_REQ_STAT_RUNNING);
    const KT_String child_done = write_child(top_done, KT_REQ_STAT_RUNNING);
    const KT_String child_run = write_child(top_run, KT_REQ_STAT_PAUSED);
    const KT_String grandchild = write_child(child_run, KT_REQ_STAT_RUNNING);
    const KT_String orphan =
        write_child(KT_TmpFileMan::singleton().str_path_log() + u"tvx-00000000deadbeef.tmp",
                    KT_REQ_STAT_RUNNING);
    const KT_String orphan_child = write_child(orphan, KT_REQ_STAT_RUNNING);
    // Two children that name each other: no top request is reached.
    const KT_String loop_a = next_name();
    const KT_String loop_b = next_name();
    {
        TestLog a(loop_a);
        a.init_link(1, loop_b);
        ASSERT_TRUE(a.create());
        TestLog b(loop_b);
        b.init_link(1, loop_a);
        ASSERT_TRUE(b.create());
    }
    // Sub-journals: one named by a record of the running top request, one named by nobody.
    const KT_String used_sub = write_sub();
    const KT_String stray_sub = write_sub();
    record_subs(top_run, {{u"a", used_sub}});
    // A request whose file manager is gone, and an uncommitted journal.
    const KT_String gone = write_top(KT_REQ_STAT_READY, false, 99);
    const KT_String uncommitted = next_name();
    {
        TestLog log(uncommitted);
        ASSERT_TRUE(log.create());
        std::string b = read(native(uncommitted));
        b[KT_TransLog::kTypePos] = 0;
        write(native(uncommitted), b);
    }

    Lookup lookup;
    lookup.gone.insert(99);
    ASSERT_TRUE(start(lookup));

    TransReq* done = man_.by_file(top_done);
    TransReq* run = man_.by_file(top_run);
    TransReq* cd = man_.by_file(child_done);
    TransReq* cr = man_.by_file(child_run);
    TransReq* gc = man_.by_file(grandchild);
    ASSERT_TRUE(done && run && cd && cr && gc);
    EXPECT_EQ(cd->parent(), done);
    EXPECT_EQ(cr->parent(), run);
    EXPECT_EQ(gc->parent(), cr);
    // Each child was offered to its own parent only.
    EXPECT_EQ(done->offers(), 1);
    EXPECT_EQ(run->offers(), 1);
    EXPECT_EQ(cr->offers(), 1);
    // Children wait for their parent's worker; they know their top request.
    EXPECT_EQ(cd->status(), KT_REQ_STAT_CANCELLED);
    EXPECT_EQ(cd->jlog().id_master(), done->id());
    EXPECT_EQ(gc->jlog().id_master(), run->id());
    // A finished top request finishes its running children's journals; a running one does not.
    EXPECT_EQ(cd->jlog().req_status(), KT_REQ_STAT_READY);
    EXPECT_EQ(cr->jlog().req_status(), KT_REQ_STAT_PAUSED);

    for (const KT_String& n : {orphan, orphan_child, loop_a, loop_b}) {
        EXPECT_EQ(man_.by_file(n), nullptr) << native(n);
        EXPECT_FALSE(exists(n)) << native(n);
    }
    EXPECT_TRUE(exists(used_sub));
    EXPECT_FALSE(exists(stray_sub));
    EXPECT_FALSE(exists(gone));
    EXPECT_EQ(man_.by_file(gone), nullptr);
    EXPECT_FALSE(exists(uncommitted));
    for (const KT_String& n : {top_done, top_run, child_done, child_run, grandchild})
        EXPECT_TRUE(exists(n)) << native(n);
    man_.drain();
}

TEST_F(TransManStart, RemovingARestoredTopRequestRemovesItsRestoredFamily) {
    const KT_String top = write_top(KT_REQ_STAT_READY);
    const KT_String child = write_child(top, KT_REQ_STAT_RUNNING);
    const KT_String grandchild = write_child(child, KT_REQ_STAT_RUNNING);
    const KT_String other = write_top(KT_REQ_STAT_READY);
    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(man_.reqs().size(), 4u);
    ASSERT_TRUE(man_.add_task(KT_FileReqTaskDelete(man_.by_file(top)->id(), false, false)));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(man_.reqs().size(), 1u);
    EXPECT_NE(man_.by_file(other), nullptr);
    for (const KT_String& n : {top, child, grandchild}) EXPECT_FALSE(exists(n)) << native(n);
    man_.drain();
}

TEST_F(TransManStart, SubJournalsNamedOnlyInAKindsOwnRecordsAreKept) {
    (void)write_top(KT_REQ_STAT_RUNNING);
    const KT_String owned = write_sub();
    const KT_String stray = write_sub();
    extra_subs().insert(std::u16string(owned.view()));
    Lookup lookup;
    const bool ok = start(lookup);
    extra_subs().clear();
    ASSERT_TRUE(ok);
    EXPECT_TRUE(exists(owned));
    EXPECT_FALSE(exists(stray));
    man_.drain();
}

// What a journal that cannot be read named is not known: its sub-journal and the data area that
// names stay, and the user is told.
TEST_F(TransManStart, UnreadableJournalIsDeletedAtOnce) {
    const fs::path area = outside(".tvx-00000000000000aa.part");
    write(area, "partial");
    const KT_String sub = write_sub_with_area(u"f.bin", area);
    const KT_String cut = write_top(KT_REQ_STAT_READY);
    record_subs(cut, {{u"a", sub}});
    std::string b = read(native(cut));
    // The header and the type byte stay, the head is cut short.
    b.resize(KT_TransLog::kHeader + 3);
    write(native(cut), b);
    Lookup lookup;
    std::atomic<bool> cancel{false};
    ASSERT_TRUE(man_.load_req(lookup, cancel, nullptr));
    EXPECT_FALSE(exists(cut));
    EXPECT_TRUE(man_.reqs().empty());
    ASSERT_TRUE(man_.init_req(cancel, nullptr));
    EXPECT_TRUE(exists(sub));
    EXPECT_EQ(read(area), "partial");
    const auto said = errors();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(u"could not be read"), std::u16string::npos);
    EXPECT_NE(said[0].find(cut.view()), std::u16string::npos);
}

// A request whose data source is gone goes at start with the files of the journal folder its
// journal names: sub-journals with their data areas (beside a destination only in the hidden
// form), a bare data area, its child's journal and what the child names. A file a kept request
// names and the user's files stay, whatever the journal says; the user is told.
TEST_F(TransManStart, ARequestWhoseDataSourceIsGoneTakesItsFilesAlong) {
    KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    const fs::path dst = outside("dst");
    fs::create_directories(dst);
    write(dst / "notes.txt", "mine");
    const fs::path area = dst / ".tvx-00000000000000aa.part";
    write(area, "partial");
    const KT_String sub = write_sub_with_area(u"f.bin", area);
    // A sub-journal that names a user's file as its data area.
    const KT_String sub_hostile = write_sub_with_area(u"g.bin", dst / "notes.txt");
    const KT_String bare = tmp.str_path_log() + u"part/00000000000000bb.part";
    write(native(bare), "bare");
    const KT_String kept_top = write_top(KT_REQ_STAT_RUNNING);
    const KT_String kept_sub = write_sub();
    record_subs(kept_top, {{u"k", kept_sub}});
    // One that a kept request names in records of its kind's own.
    const KT_String kept_extra = write_sub();
    extra_subs().insert(std::u16string(kept_extra.view()));
    const KT_String gone = write_top(KT_REQ_STAT_RUNNING, false, 99);
    const KT_String child = next_name();
    const KT_String child_sub = write_sub();
    {
        TestLog log(child);
        log.kind_field = 99;
        log.init_link(7, gone);
        ASSERT_TRUE(log.create());
        ASSERT_TRUE(log.set_status(fop_with_sub(u"x", child_sub), nullptr));
    }
    record_subs(gone, {{u"a", sub},
                       {u"b", sub_hostile},
                       {u"c", bare},
                       {u"d", child},
                       {u"e", kept_sub},
                       {u"g", kept_extra},
                       {u"f", from(outside("elsewhere").string())}});
    write(outside("elsewhere"), "elsewhere");
    // A request of that data source that was done goes without a word.
    const KT_String gone_done = write_top(KT_REQ_STAT_READY, false, 99);

    Lookup lookup;
    lookup.gone.insert(99);
    const bool started = start(lookup);
    extra_subs().clear();
    ASSERT_TRUE(started);
    EXPECT_EQ(man_.by_file(gone), nullptr);
    EXPECT_EQ(man_.by_file(child), nullptr);
    for (const KT_String& n : {gone, gone_done, child, child_sub, sub, sub_hostile, bare})
        EXPECT_FALSE(exists(n)) << native(n);
    EXPECT_FALSE(fs::exists(area));
    EXPECT_EQ(read(dst / "notes.txt"), "mine");
    EXPECT_EQ(read(outside("elsewhere")), "elsewhere");
    EXPECT_NE(man_.by_file(kept_top), nullptr);
    EXPECT_TRUE(exists(kept_sub));
    EXPECT_TRUE(exists(kept_extra));
    // One top request that was to run went: one message, naming it.
    const auto said = errors();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind(u"A request was removed at start: a data source it uses no longer "
                            u"exists (ID = ",
                            0),
              0u)
        << KT_File::native(KT_String(said[0].c_str()));
}

// A start that read every journal deletes what the temporary sub-folders hold that no journal
// can use any more (a kill between making a file and recording it leaves such files): a
// sub-journal that no journal names with its data area, a data area in temp/ that no sub-journal
// names, a bare data area in part/ that no journal names. What a kept request names, a temporary
// file that is not a sub-journal, a file of another form and the user's files stay.
TEST_F(TransManStart, TemporaryFilesThatNoJournalNamesGoAfterAStartThatReadEveryJournal) {
    const KT_String log = KT_TmpFileMan::singleton().str_path_log();
    const KT_String temp = log + u"temp/";
    const fs::path dst = outside("dst");
    fs::create_directories(dst);
    write(dst / "notes.txt", "mine");
    write(dst / ".tvx-00000000000000aa.part", "stray");
    write(dst / ".tvx-00000000000000ab.part", "kept");
    const KT_String stray_sub = write_sub_with_area(u"f.bin", dst / ".tvx-00000000000000aa.part");
    const KT_String kept_sub = write_sub_with_area(u"g.bin", dst / ".tvx-00000000000000ab.part");
    const KT_String temp_area = temp + u".tvx-00000000000000ac.part";
    const KT_String stray_temp_area = temp + u".tvx-00000000000000ad.part";
    const KT_String bare_kept = log + u"part/00000000000000b1.part";
    const KT_String bare_stray = log + u"part/00000000000000b2.part";
    const KT_String fetched = temp + u"report.txt";
    const KT_String part_other = log + u"part/notes.txt";
    for (const KT_String& n :
         {temp_area, stray_temp_area, bare_kept, bare_stray, fetched, part_other})
        write(native(n), "data");
    const KT_String temp_sub = write_sub_with_area(u"h.bin", native(temp_area));
    // A data area named through another spelling of the journal folder's name.
    fs::create_directory_symlink(folder(), outside("alias"));
    const KT_String aliased_area = temp + u".tvx-00000000000000ae.part";
    write(native(aliased_area), "data");
    const KT_String aliased_sub =
        write_sub_with_area(u"i.bin", outside("alias") / "temp" / ".tvx-00000000000000ae.part");
    const KT_String top = write_top(KT_REQ_STAT_RUNNING);
    record_subs(top, {{u"a", kept_sub}, {u"b", temp_sub}, {u"c", bare_kept}, {u"d", aliased_sub}});

    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    for (const KT_String& n : {stray_sub, stray_temp_area, bare_stray})
        EXPECT_FALSE(exists(n)) << native(n);
    EXPECT_FALSE(fs::exists(dst / ".tvx-00000000000000aa.part"));
    for (const KT_String& n :
         {kept_sub, temp_sub, temp_area, aliased_sub, aliased_area, bare_kept, fetched, part_other})
        EXPECT_TRUE(exists(n)) << native(n);
    EXPECT_EQ(read(dst / ".tvx-00000000000000ab.part"), "kept");
    EXPECT_EQ(read(dst / "notes.txt"), "mine");
    EXPECT_NE(man_.by_file(top), nullptr);
    man_.drain();
}

// A start that did not read every journal deletes none of them: one journal could not be read
// (what it named is not known), the load was cancelled, or there was no load.
TEST_F(TransManStart, NothingIsSweptUnlessEveryJournalWasRead) {
    const KT_String log = KT_TmpFileMan::singleton().str_path_log();
    const fs::path area = outside(".tvx-00000000000000aa.part");
    enum class Start { kUnreadable, kCancelled, kNoLoad };
    for (const Start how : {Start::kUnreadable, Start::kCancelled, Start::kNoLoad}) {
        SCOPED_TRACE(static_cast<int>(how));
        write(area, "partial");
        const KT_String sub = write_sub_with_area(u"f.bin", area);
        const KT_String bare = log + u"part/00000000000000b2.part";
        write(native(bare), "data");
        if (how == Start::kUnreadable) {
            const KT_String cut = write_top(KT_REQ_STAT_READY);
            std::string b = read(native(cut));
            b.resize(KT_TransLog::kHeader + 3);
            write(native(cut), b);
        }
        TestTransMan man;
        Lookup lookup;
        std::atomic<bool> cancel{how == Start::kCancelled};
        if (how != Start::kNoLoad) {
            EXPECT_TRUE(man.load_req(lookup, cancel, nullptr));
        }
        EXPECT_TRUE(man.init_req(cancel, nullptr));
        EXPECT_TRUE(exists(sub));
        EXPECT_TRUE(exists(bare));
        EXPECT_EQ(read(area), "partial");
        man.drain();
        ASSERT_TRUE(KT_TmpFileMan::singleton().del_sub(sub));
        ASSERT_TRUE(KT_TmpFileMan::singleton().del_inside(bare));
    }
}

TEST_F(TransManStart, CancelledLoadLeavesTheQueueEmptyAndTheFiles) {
    const KT_String a = write_top(KT_REQ_STAT_READY);
    const KT_String gone = write_top(KT_REQ_STAT_READY, false, 99);
    const KT_String stray = write_sub();
    Lookup lookup;
    lookup.gone.insert(99);
    std::atomic<bool> cancel{true};
    EXPECT_TRUE(man_.load_req(lookup, cancel, nullptr));
    EXPECT_TRUE(man_.init_req(cancel, nullptr));
    EXPECT_TRUE(man_.reqs().empty());
    for (const KT_String& n : {a, gone, stray}) EXPECT_TRUE(exists(n)) << native(n);
}

TEST_F(TransManStart, ProgressReachesOneHundred) {
    (void)write_top(KT_REQ_STAT_READY);
    (void)write_sub();
    Lookup lookup;
    std::atomic<bool> cancel{false};
    KT_Informer progress(false);
    ASSERT_TRUE(man_.load_req(lookup, cancel, &progress));
    ASSERT_TRUE(man_.init_req(cancel, &progress));
    std::vector<std::uint32_t> seen;
    while (KT_Msg* msg = progress.pop()) {
        if (auto* p = dynamic_cast<KT_MsgProgNtf*>(msg)) seen.push_back(p->p());
        KT_Informer::destroy(msg);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
    man_.drain();
}

// Damaged and hostile files: no crash, and nothing outside the folder is touched.
TEST_F(TransManStart, HostileJournals) {
    const fs::path precious = outside("precious");
    write(precious, "keep me");
    // A complete journal with links and sub-journal names pointing outside the folder.
    const KT_String parent_outside = next_name();
    {
        TestLog log(parent_outside);
        log.init_link(1, from(precious.string()));
        ASSERT_TRUE(log.create());
        ASSERT_TRUE(log.set_req_status(KT_REQ_STAT_RUNNING));
    }
    const KT_String top = write_top(KT_REQ_STAT_READY);
    {
        TestLog log(top);
        ASSERT_TRUE(log.restore());
        ASSERT_TRUE(log.set_status(fop_with_sub(u"a", from(precious.string())), nullptr));
        ASSERT_TRUE(log.set_status(
            fop_with_sub(u"b", KT_TmpFileMan::singleton().str_path_log() + u"../precious"),
            nullptr));
    }
    const std::string whole = read(native(top));
    // Every cut of a complete journal, a wrong magic, a foreign type byte.
    std::vector<KT_String> cuts;
    for (std::size_t n = 0; n < whole.size(); n += (n < 120 ? 1 : 7)) {
        const KT_String name = next_name();
        write(native(name), whole.substr(0, n));
        cuts.push_back(name);
    }
    const KT_String bad_magic = next_name();
    {
        std::string b = whole;
        b[2] = 'X';
        write(native(bad_magic), b);
    }
    const KT_String foreign_type = next_name();
    {
        std::string b = whole;
        b[KT_TransLog::kTypePos] = 77;
        write(native(foreign_type), b);
    }
    // A link in the folder to the file outside.
    fs::create_symlink(precious, folder() / "tvx-00000000000fffff.tmp");

    Lookup lookup;
    ASSERT_TRUE(start(lookup));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(read(precious), "keep me");
    EXPECT_TRUE(fs::is_symlink(folder() / "tvx-00000000000fffff.tmp"));
    EXPECT_TRUE(exists(bad_magic)) << "a file that is not a journal is not ours to delete";
    EXPECT_NE(man_.by_file(top), nullptr);
    EXPECT_EQ(man_.by_file(parent_outside), nullptr);
    man_.drain();
}

// ---- the queue's rules ----

class TransManRules : public TransManStart {
protected:
    // A running top request restored from a fresh journal, in the queue.
    TransReq* add_top(std::uint32_t status, bool hist = false, std::uint32_t man = 1,
                      KT_Time start = KT_Time()) {
        auto* req = new TransReq(write_top(status, hist, man, start));
        EXPECT_TRUE(req->jlog().restore());
        EXPECT_TRUE(man_.add_req(req));
        return req;
    }
    KT_FileTransManOpts opts_ = man_.trans_opts();
};

TEST_F(TransManRules, RemovalBitsByStatus) {
    TransReq* ready = add_top(KT_REQ_STAT_READY);
    TransReq* failed = add_top(KT_REQ_STAT_ERROR);
    TransReq* cancelled = add_top(KT_REQ_STAT_CANCELLED);
    ASSERT_TRUE(man_.run_once());
    struct Case {
        std::uint8_t rm, rm_st;
        bool at_start;
        bool ready, failed, cancelled;
    };
    const Case cases[] = {
        {0, 4, false, false, false, false}, {0, 4, true, false, false, true},
        {1, 0, false, true, false, false},  {2, 0, true, false, true, false},
        {1, 6, true, true, true, true},
    };
    for (const Case& c : cases) {
        opts_.set_auto_rm_req(c.rm);
        opts_.set_auto_rm_req_st(c.rm_st);
        man_.set_opts(opts_);
        KT_REQ_STAT s6 = KT_REQ_STAT_READY, s7 = KT_REQ_STAT_ERROR, s8 = KT_REQ_STAT_CANCELLED;
        EXPECT_EQ(man_.auto_rm(ready, &s6, c.at_start), c.ready);
        EXPECT_EQ(man_.auto_rm(failed, &s7, c.at_start), c.failed);
        EXPECT_EQ(man_.auto_rm(cancelled, &s8, c.at_start), c.cancelled);
        // The check after every pass never removes a transfer request by itself.
        EXPECT_FALSE(man_.auto_rm(ready, nullptr, c.at_start));
    }
    man_.drain();
}

TEST_F(TransManRules, TurningOnRemovalRemovesReadyRequests) {
    TransReq* ready = add_top(KT_REQ_STAT_READY);
    const std::uint32_t ready_id = ready->id();
    (void)add_top(KT_REQ_STAT_ERROR);
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(man_.reqs().size(), 2u);
    opts_.set_auto_rm_req(1);
    man_.set_opts(opts_);
    ASSERT_TRUE(man_.run_once());
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(man_.reqs().size(), 1u);
    EXPECT_NE(man_.reqs()[0]->id(), ready_id);
    man_.drain();
}

TEST_F(TransManRules, RemovingATopRequestRemovesItsChildrenInLaterPasses) {
    TransReq* top = add_top(KT_REQ_STAT_READY);
    ASSERT_TRUE(man_.run_once());
    auto* child = new TransReq(write_top(KT_REQ_STAT_READY));
    ASSERT_TRUE(child->jlog().restore());
    child->set_parent_id(top->id());
    ASSERT_TRUE(man_.add_req(child));
    ASSERT_TRUE(man_.run_once());
    auto* grandchild = new TransReq(write_top(KT_REQ_STAT_READY));
    ASSERT_TRUE(grandchild->jlog().restore());
    grandchild->set_parent_id(child->id());
    ASSERT_TRUE(man_.add_req(grandchild));
    (void)add_top(KT_REQ_STAT_READY);  // unrelated
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(man_.reqs().size(), 4u);

    ASSERT_TRUE(man_.add_task(KT_FileReqTaskDelete(top->id(), false, false)));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(man_.reqs().size(), 1u);
    man_.drain();
}

TEST_F(TransManRules, ScheduledDuplicateBecomesDueAtOnce) {
    const KT_Time later(man_.now_s + 6 * 3600);
    TransReq* scheduled = add_top(KT_REQ_STAT_QUEUED, false, 1, later);
    scheduled->dupl_key_ = 5;
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(scheduled->status(), KT_REQ_STAT_SUSPENDED);
    auto* now_req = new TransReq(write_top(KT_REQ_STAT_QUEUED));
    ASSERT_TRUE(now_req->jlog().restore());
    now_req->dupl_key_ = 5;
    ASSERT_TRUE(man_.add_req(now_req));
    ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(scheduled->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(scheduled->jlog().tm_start(), KT_Time(man_.now_s));
    man_.drain();
}

TEST_F(TransManRules, HistoryRuleAndOptionReaders) {
    TransReq* ready = add_top(KT_REQ_STAT_READY);
    TransReq* failed = add_top(KT_REQ_STAT_ERROR);
    TransReq* cancelled = add_top(KT_REQ_STAT_CANCELLED);
    TransReq* queued = add_top(KT_REQ_STAT_QUEUED);
    opts_.set_auto_hist(3);
    man_.set_opts(opts_);
    EXPECT_TRUE(man_.auto_hist(ready));
    EXPECT_TRUE(man_.auto_hist(failed));
    EXPECT_FALSE(man_.auto_hist(cancelled));
    EXPECT_FALSE(man_.auto_hist(queued));
    opts_.set_auto_hist(4);
    opts_.set_hist_max(7);
    man_.set_opts(opts_);
    EXPECT_TRUE(man_.auto_hist(cancelled));
    EXPECT_FALSE(man_.auto_hist(ready));
    EXPECT_EQ(man_.hist_max(), 7u);
    man_.drain();
}

TEST_F(TransManRules, HistoryLimitOfTheOptionsDeletesTheOldestEntry) {
    opts_.set_hist_max(3);
    man_.set_opts(opts_);
    std::vector<TransReq*> reqs;
    std::vector<KT_String> files;
    for (int i = 0; i < 4; ++i) {
        reqs.push_back(add_top(KT_REQ_STAT_READY, true));
        files.push_back(reqs.back()->jlog().file_name());
    }
    ASSERT_TRUE(man_.run_once());
    man_.drain();
    // The model hears of four finished requests in the history; the second started first.
    const std::int64_t started[] = {300, 100, 400, 200};
    for (int i = 0; i < 4; ++i) {
        KT_MsgReqNtf added(KT_REQ_NTF_ADDED, reqs[i]->id());
        added.info().set_status(KT_REQ_STAT_RUNNING, u"Running");
        ASSERT_TRUE(man_.process_ntf(&added));
        KT_MsgReqNtf changed(KT_REQ_NTF_CHANGED, reqs[i]->id());
        changed.info().set_status(KT_REQ_STAT_READY, u"Ready");
        changed.info().set_flags(KT_REQ_INFO_HIST, 0);
        changed.info().set_tm_started(KT_Time(started[i]));
        ASSERT_TRUE(man_.process_ntf(&changed));
    }
    EXPECT_TRUE(man_.info_man().at(reqs[1]->id())->flags() & KT_REQ_INFO_DEL_QUEUED);
    ASSERT_TRUE(man_.run_once());
    EXPECT_EQ(man_.by_file(files[1]), nullptr);
    for (int i : {0, 2, 3}) EXPECT_NE(man_.by_file(files[i]), nullptr) << i;
    man_.drain();
}

// A transfer worker that notes the options it is given and completes its request.
class OptsWorker : public KT_Grell, public KT_TransOptsTaker {
public:
    explicit OptsWorker(KT_Informer& informer) : KT_Grell(&informer) {}
    ~OptsWorker() override { KT_Thread::wait_term(); }
    bool is_trans() const override { return true; }
    void take_trans_opts(const KT_FileTransManOpts& opts) override {
        nfretries.store(opts.nfretries());
    }
    std::atomic<std::uint32_t> nfretries{0};
};

TEST_F(TransManRules, WorkersTakeTheOptionsBeforeEachRequest) {
    std::vector<OptsWorker*> made;
    man_.set_grell_factory([&made](KT_Informer& informer) {
        made.push_back(new OptsWorker(informer));
        return made.back();
    });
    opts_.set_ngrells(1);
    opts_.set_nfretries(7);
    man_.set_opts(opts_);
    ASSERT_TRUE(man_.reload_opts());
    (void)add_top(KT_REQ_STAT_RUNNING);
    ASSERT_TRUE(man_.run_once());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->nfretries.load(), 7u);
    man_.drain();
}

TEST_F(TransManRules, ChangedPaneLayoutsAreAnnounced) {
    man_.drain();
    KT_PaneInfo panes = opts_.pane_info();
    (void)panes.insert(KT_PaneLayout(KT_String(u"EXTRA_"), KT_String(u"Extra")));
    opts_.set_pane_info(panes);
    man_.set_opts(opts_);
    int announced = 0;
    while (KT_Msg* msg = man_.informer().pop()) {
        if (auto* m = dynamic_cast<KT_MsgManNtf*>(msg); m && m->ntf() == KT_MAN_NTF_PANE_INFO)
            ++announced;
        KT_Informer::destroy(msg);
    }
    EXPECT_EQ(announced, 1);
    man_.set_opts(opts_);
    EXPECT_EQ(man_.informer().pop(), nullptr) << "the same layouts say nothing";
}

}  // namespace
}  // namespace trans_man_test
