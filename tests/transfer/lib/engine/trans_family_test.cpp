// Families of transfer requests on the local file system: a delete, a permission change or a move
// whose subfolders are child requests, stopped as the program stops and finished from the
// journals; a child that skipped everything it had to do, which leaves its parent successful; a
// finished top request restarted, which starts its journal anew.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_grell_std.h"
#include "engine/kt_grell_trans.h"
#include "engine_fixture.h"
#include "eventually.h"
#include "fops_fixture.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "stopped_walk.h"

namespace trans_family_test {

namespace fs = std::filesystem;
using namespace engine_fixture;
using namespace fops_test;

// A forced copy (no questions) of the whole folder `from` into `to`.
KT_FileReqTransCp* forced_copy(KT_FileReqMan* src, KT_FileReqMan* dst, const fs::path& from,
                               const fs::path& to) {
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    return new KT_FileReqTransCp(
        src, dst, KT_TransFileSet(path_of(from), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(to), KTTL::KT_ListVal<KT_String>()), params);
}

class TransFamily : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        use_journal_folder(scratch.at("requests"));
        fs::create_directories(scratch.at("work"));
    }

    stopped_walk::Side side() {
        stopped_walk::Side s;
        s.man = &man;
        s.id = copy_child::man_id(u"local");
        s.dir = path_of(scratch.at("work"));
        s.disk = scratch.at("work");
        s.journals = scratch.at("requests");
        s.result = scratch.at("result.txt");
        s.make = [this](const std::string& name, bool folder) {
            if (folder)
                fs::create_directories(scratch.at("work") / name);
            else
                write(scratch.at("work") / name, name);
        };
        return s;
    }

    // Restarts a finished request through its queue and waits until it has ended again.
    static void restart(KT_FileReqMan& queue, KT_FileReq& req) {
        ASSERT_TRUE(req.processed());
        ASSERT_TRUE(queue.add_task(KT_FileReqTaskRestart(req.id())));
        for (int i = 0; i < 1000 && req.processed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int i = 0; i < 3000 && !req.processed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(req.processed());
    }

    // A permission change (0640, forced) of work/<name>.
    KT_FileReqTransSetPerm* perm_of(const char16_t* name) {
        KT_FileReqTransParamsSetPerm params;
        params.set_forced_exec(KT_FEXEC_ON);
        params.set_perm(0640, 0777);
        return new KT_FileReqTransSetPerm(
            &man, KT_TransFileSet(path_of(scratch.at("work")), names_of({name})), params);
    }

    static unsigned mode_of(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
        return static_cast<unsigned>(st.st_mode & 07777);
    }

    Scratch scratch;
    KT_FileManStd man;
};

TEST_F(TransFamily, AStoppedTreeDeleteGoesOnFromItsJournals) {
    stopped_walk::delete_tree(side());
}

TEST_F(TransFamily, AStoppedPermissionChangeGoesOnFromItsJournals) {
    stopped_walk::chmod_tree(side());
}

TEST_F(TransFamily, AStoppedTreeMoveGoesOnFromItsJournals) {
    stopped_walk::move_tree(side());
}

// A local worker that cannot delete anything in the folder "stuck" or, with `listing`, cannot even
// list that folder.
class StuckStd : public KT_GrellStd {
public:
    StuckStd(KT_Informer* informer, bool listing) : KT_GrellStd(informer), listing_(listing) {}

protected:
    bool exec_req(KT_FileReq* req) override {
        const bool stuck = (req->type() == KT_REQ_TYPE_RM &&
                            parent_is_stuck(static_cast<KT_FileReqRm*>(req)->path().def())) ||
                           (listing_ && req->type() == KT_REQ_TYPE_SCAN &&
                            last_is_stuck(static_cast<KT_FileReqScan*>(req)->path()));
        if (stuck) {
            set_result(req, false);
            return true;
        }
        return KT_GrellStd::exec_req(req);
    }

private:
    static bool last_is_stuck(const KT_PathDef& p) {
        return p.entries() > p.first_ind() && p.last() == u"stuck";
    }
    static bool parent_is_stuck(KT_PathDef p) {
        if (p.entries() <= p.first_ind()) return false;
        (void)p.remove_last();
        return last_is_stuck(p);
    }
    bool listing_;
};

class StuckPool : public LocalPool {
public:
    explicit StuckPool(bool listing) : listing_(listing) { set_start_on_demand(true); }
    ~StuckPool() override { close(); }

protected:
    KT_Grell* create_grell() override { return new StuckStd(&informer(), listing_); }

private:
    bool listing_;
};

// The folder "stuck" keeps its files (every deletion fails) or cannot be listed at all: its child
// request ends skipped for too many errors, and the parent is done with everything else and ends
// Ready, keeping the folder; its result says that an entry was skipped.
TEST_F(TransFamily, AChildThatSkippedEverythingLeavesItsParentSuccessful) {
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "the folder cannot be listed" : "no file of it can be deleted");
        fs::remove_all(scratch.at("work"));
        write(scratch.at("work/tree/stuck/one.txt"), "1");
        write(scratch.at("work/tree/stuck/two.txt"), "2");
        write(scratch.at("work/tree/fine/three.txt"), "3");
        write(scratch.at("work/tree/four.txt"), "4");
        StuckPool stuck(listing);
        KT_FileTransQueue queue(1, 3, 2);
        queue.set_keep_finished(true);
        KT_FileReqTransParamsRm params;
        params.set_forced_exec(KT_FEXEC_ON);
        params.set_id_ret(KT_File::from_native(scratch.at("result.txt").string()));
        auto* req = new KT_FileReqTransRm(
            &stuck, KT_TransFileSet(path_of(scratch.at("work")), names_of({u"tree"})), params);
        ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
        EXPECT_EQ(entries(scratch.at("work")),
                  (std::set<std::string>{"tree/", "tree/stuck/", "tree/stuck/one.txt",
                                         "tree/stuck/two.txt"}));
        EXPECT_EQ(read(scratch.at("result.txt")), "1.0\r\n1\r\nReady\r\n1 entry was skipped.");
        KT_FileReqTransOne* tree = child_for(*req, scratch.at("work/tree"));
        ASSERT_NE(tree, nullptr);
        KT_FileReqTransOne* child = child_for(*tree, scratch.at("work/tree/stuck"));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->skipped(), KT_REQ_SKIP_ERRORS);
        // A child that could not list its folder ran out of its family's tries.
        EXPECT_EQ(child->status(), listing ? KT_REQ_STAT_ERROR : KT_REQ_STAT_READY);
        EXPECT_EQ(state(*tree->journal(), scratch.at("work/tree/stuck"), true), KT_FOP_SKIP_ERRORS);
        EXPECT_EQ(state(req->log(), scratch.at("work/tree"), true), KT_FOP_SKIP_ERRORS);
    }
}

// A finished permission change restarted starts from nothing: an entry changed back meanwhile is
// changed again (a journal that remembered it as done would pass it over), the journals of the
// last run's children are gone, and the journal tells a first start.
TEST_F(TransFamily, ARestartedTopRequestStartsItsJournalAnew) {
    write(scratch.at("work/tree/sub/x.txt"), "x");
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    KT_FileReqTransSetPerm* req = perm_of(u"tree");
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    EXPECT_EQ(mode_of(scratch.at("work/tree/sub/x.txt")), 0640u);
    KT_FileReqTransOne* first = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(first, nullptr);
    const KT_String first_journal = first->journal()->file_name();
    ASSERT_TRUE(fs::exists(KT_File::native(first_journal)));
    ASSERT_TRUE(req->log().set_req_hist(true));

    fs::permissions(scratch.at("work/tree/sub/x.txt"), fs::perms(0600));
    restart(queue, *req);
    ASSERT_EQ(req->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(mode_of(scratch.at("work/tree/sub/x.txt")), 0640u);
    EXPECT_FALSE(fs::exists(KT_File::native(first_journal)));
    KT_FileReqTransOne* second = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->journal()->file_name(), first_journal);
    EXPECT_TRUE(journal_has(req->log(), u"Started"));
    EXPECT_FALSE(journal_has(req->log(), u"Restarted"));
    EXPECT_FALSE(req->log().req_hist());
    // The top's journal and one per folder of the second run (tree, tree/sub).
    EXPECT_EQ(stopped_tree::files_below(scratch.at("requests")), 3u);
}

// A queue whose history keeps only the top request's journal, as the transfer manager's
// HISTORY_TRUNC option asks.
class TruncatingQueue : public KT_FileTransQueue {
public:
    // The queue's thread stops before this class's part goes: it calls hist_trunc.
    ~TruncatingQueue() override { close(); }
    bool hist_trunc() const override { return true; }
};

// A finished family moved to such a history lets its children go with their journals; the top
// request keeps its own. Out of the history nothing goes.
TEST_F(TransFamily, AFamilyMovedToATruncatingHistoryKeepsOnlyItsTopRequest) {
    write(scratch.at("work/tree/sub/x.txt"), "x");
    TruncatingQueue queue;
    queue.set_keep_finished(true);
    KT_FileReqTransSetPerm* req = perm_of(u"tree");
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    KT_FileReqTransOne* child = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(child, nullptr);
    const KT_String child_journal = child->journal()->file_name();
    ASSERT_TRUE(req->set_hist(false));
    EXPECT_NE(child_for(*req, scratch.at("work/tree")), nullptr) << "nothing goes";
    ASSERT_TRUE(req->set_hist(true));
    EXPECT_TRUE(req->log().req_hist());
    EXPECT_EQ(child_for(*req, scratch.at("work/tree")), nullptr);
    EXPECT_TRUE(eventually([&] { return !fs::exists(KT_File::native(child_journal)); }));
    EXPECT_TRUE(fs::exists(KT_File::native(req->log().file_name())));
    EXPECT_TRUE(
        eventually([&] { return stopped_tree::files_below(scratch.at("requests")) == 1u; }));
}

// The same for a copy: a destination file deleted after the first run is copied again.
TEST_F(TransFamily, ARestartedCopyStartsItsJournalAnew) {
    write(scratch.at("src/dir/a.txt"), "a");
    write(scratch.at("src/b.txt"), "b");
    fs::create_directories(scratch.at("dst"));
    KT_FileManStd dst_man;
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    auto* req = forced_copy(&man, &dst_man, scratch.at("src"), scratch.at("dst"));
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(scratch.at("dst/dir/a.txt")), "a");
    fs::remove(scratch.at("dst/dir/a.txt"));
    fs::remove(scratch.at("dst/b.txt"));
    restart(queue, *req);
    ASSERT_EQ(req->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(read(scratch.at("dst/dir/a.txt")), "a");
    EXPECT_EQ(read(scratch.at("dst/b.txt")), "b");
    EXPECT_FALSE(journal_has(req->log(), u"Restarted"));
}

// A child copy request whose folder cannot be listed ends skipped once its family's tries ran out;
// its parent copies everything else and ends Ready.
TEST_F(TransFamily, AChildCopyThatRanOutOfTriesLeavesItsParentSuccessful) {
    write(scratch.at("src/fine/a.txt"), "a");
    write(scratch.at("src/stuck/b.txt"), "b");
    write(scratch.at("src/c.txt"), "c");
    fs::create_directories(scratch.at("dst"));
    StuckPool stuck(true);
    KT_FileTransQueue queue(1, 3, 2);
    queue.set_keep_finished(true);
    auto* req = forced_copy(&stuck, &man, scratch.at("src"), scratch.at("dst"));
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(scratch.at("dst/fine/a.txt")), "a");
    EXPECT_EQ(read(scratch.at("dst/c.txt")), "c");
    EXPECT_FALSE(fs::exists(scratch.at("dst/stuck/b.txt")));
    auto* child = dynamic_cast<KT_FileReqTransCp*>(
        req->log().req_cp(KT_PathDefDir(path_of(scratch.at("src/stuck")), true)));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->skipped(), KT_REQ_SKIP_ERRORS);
}

// The source folder of a copy request (empty for other kinds).
KT_PathDef copy_folder(KT_FileReq& req) {
    auto* cp = dynamic_cast<KT_FileReqTransCp*>(&req);
    return cp ? cp->src_set().path() : KT_PathDef();
}

// A queue hook for the skip tests: when the child request whose folder (`folder_of`) ends in
// `name` comes to run, the user asks its top request to skip the entry in error, and the hook
// waits until the child has heard it. Once only: `asked` tells.
template <class Child>
std::function<void(KT_FileReq&)> skip_err_when(KT_PathDef (*folder_of)(KT_FileReq&),
                                               const char16_t* name, std::atomic<bool>& asked) {
    return [folder_of, name, &asked](KT_FileReq& r) {
        const KT_PathDef folder = folder_of(r);
        if (folder.entries() <= folder.first_ind() || folder.last() != name || asked.exchange(true))
            return;
        auto* child = dynamic_cast<Child*>(&r);
        ASSERT_NE(child, nullptr);
        KT_FileReq* top = child->req_root();
        ASSERT_NE(top, child);
        auto* tasks = dynamic_cast<KT_FileReqMan*>(r.man_resp());
        ASSERT_NE(tasks, nullptr);
        ASSERT_TRUE(tasks->add_task(KT_FileReqTaskSkipErr(top->id())));
        ASSERT_TRUE(eventually([child] { return child->skip_err_requested(); }));
    };
}

// The file "pipe" in the subfolder "sub" is never read as a file. The user asks the top copy to
// skip the entry in error while the subfolder's request runs: the request reaches the child, whose
// failing file asks (forced execution answers yes) and is skipped on the user's request at its
// first failure; everything else is copied and the copy ends Ready.
TEST_F(TransFamily, ACopySkipsTheFileInErrorOnTheUsersRequest) {
    write(scratch.at("src/sub/a.txt"), "a");
    ASSERT_EQ(::mkfifo(scratch.at("src/sub/pipe").c_str(), 0600), 0);
    write(scratch.at("src/c.txt"), "c");
    fs::create_directories(scratch.at("dst"));
    std::atomic<bool> asked{false};
    stopped_walk::HookedQueue queue(skip_err_when<KT_FileReqTransCp>(copy_folder, u"sub", asked));
    queue.set_keep_finished(true);
    auto* req = forced_copy(&man, &man, scratch.at("src"), scratch.at("dst"));
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    ASSERT_TRUE(asked.load());
    EXPECT_EQ(read(scratch.at("dst/sub/a.txt")), "a");
    EXPECT_EQ(read(scratch.at("dst/c.txt")), "c");
    EXPECT_FALSE(fs::exists(scratch.at("dst/sub/pipe")));
    auto* child = dynamic_cast<KT_FileReqTransCp*>(
        req->log().req_cp(KT_PathDefDir(path_of(scratch.at("src/sub")), true)));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->skip_err_requested());
    EXPECT_EQ(child->log().status(KT_PathDefDir(path_of(scratch.at("src/sub/pipe")), false),
                                  nullptr, nullptr, nullptr, nullptr, nullptr),
              KT_CP_SKIP_USER);
    // Skipped at once: no further attempt was counted against it.
    EXPECT_FALSE(journal_has(child->log(), u"The file pipe is skipped after"));
}

// The source folder of a copy cannot be listed. Without the user's skip the copy tries again
// until its tries run out and fails; with the skip requested the folder in error is skipped on
// the user's request at its first failure and the copy ends Ready, skipped by the user.
TEST_F(TransFamily, ACopyWhoseFolderFailsIsSkippedOnlyOnTheUsersRequest) {
    struct Case {
        bool skip;
        KT_REQ_STAT status;
        KT_REQ_SKIP reason;
    };
    for (const Case c : {Case{true, KT_REQ_STAT_READY, KT_REQ_SKIP_USER},
                         Case{false, KT_REQ_STAT_ERROR, KT_REQ_SKIP_NONE}}) {
        SCOPED_TRACE(c.skip);
        write(scratch.at("stuck/a.txt"), "a");
        fs::create_directories(scratch.at("dst"));
        StuckPool stuck(true);
        KT_FileTransQueue queue(1, 3, 2);
        queue.set_keep_finished(true);
        auto* req = forced_copy(&stuck, &man, scratch.at("stuck"), scratch.at("dst"));
        if (c.skip) {
            ASSERT_TRUE(req->req_skip_err());
        }
        EXPECT_EQ(run_on(queue, req), c.status);
        EXPECT_EQ(req->skipped(), c.reason);
        EXPECT_FALSE(req->skip_err_requested());
        EXPECT_FALSE(fs::exists(scratch.at("dst/a.txt")));
    }
}

namespace {

// One request-log message as the window receives it.
struct Shown {
    KT_String journal;
    KT_String parent;
    std::uint32_t parent_seq = 0;
    std::uint8_t flags = 0;
    std::set<std::uint32_t> seqs;
};

}  // namespace

// The log of a finished top request asked for by the request-information window: the top's
// journal answers with the request's information, and every request of its family answers with
// its own lines, each after its parent and placed under the parent's line of its folder.
TEST_F(TransFamily, TheLogOfATopRequestShowsItsWholeFamily) {
    write(scratch.at("work/tree/f.txt"), "f");
    write(scratch.at("work/tree/a/x.txt"), "x");
    write(scratch.at("work/tree/b/deep/z.txt"), "z");
    write(scratch.at("work/other/y.txt"), "y");
    KT_FileTransQueue queue;
    queue.set_keep_finished(true);
    KT_FileReqTransSetPerm* req = perm_of(u"tree");
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    // A second family that the window does not show.
    ASSERT_EQ(run_on(queue, perm_of(u"other")), KT_REQ_STAT_READY);
    KT_FileReqTransOne* tree = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(tree, nullptr);
    KT_FileReqTransOne* a = child_for(*tree, scratch.at("work/tree/a"));
    KT_FileReqTransOne* b = child_for(*tree, scratch.at("work/tree/b"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    KT_FileReqTransOne* deep = child_for(*b, scratch.at("work/tree/b/deep"));
    ASSERT_NE(deep, nullptr);
    const std::vector<KT_FileReqTransOne*> family{req, tree, a, b, deep};

    KT_TransLogTrans::clr_req_query();
    KT_Informer ui(false);
    KT_TransLogTrans::set_log_informer(&ui);
    ASSERT_TRUE(queue.add_task(
        KT_FileReqTaskInfo(req->id(), &ui, KT_FILE_REQ_LOG_LINES | KT_FileReqTaskInfo::kWithInfo, 9,
                           static_cast<KT_PROC_CHECK>(KT_TransLogTrans::kProcDone))));
    std::vector<Shown> shown;
    const auto take = [&] {
        while (KT_Msg* msg = ui.pop()) {
            if (const auto* log = dynamic_cast<const KT_MsgReqLog*>(msg)) {
                EXPECT_EQ(log->id_log_query(), 9u);
                Shown s{
                    log->log_this(), log->log_parent(), log->srt_parent(), log->log().flags(), {}};
                for (const auto& e : log->log().list_elems()) s.seqs.insert(e->seq());
                shown.push_back(s);
            }
            KT_Informer::destroy(msg);
        }
        return shown.size() >= family.size();
    };
    ASSERT_TRUE(eventually(take));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    (void)take();
    KT_TransLogTrans::clr_req_query();
    KT_TransLogTrans::set_log_informer(nullptr);
    ASSERT_EQ(shown.size(), family.size());
    // The top first, with the information; the others below it.
    EXPECT_EQ(shown[0].journal, req->journal()->file_name());
    EXPECT_TRUE(shown[0].parent.empty());
    EXPECT_TRUE(shown[0].flags & KT_FILE_REQ_LOG_INFO);
    for (KT_FileReqTransOne* member : family) {
        const KT_String name = member->journal()->file_name();
        std::size_t at = shown.size();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i].journal == name) at = i;
        ASSERT_LT(at, shown.size()) << KT_File::native(name);
        const Shown& s = shown[at];
        EXPECT_FALSE(s.seqs.empty()) << KT_File::native(name);
        EXPECT_TRUE(s.flags & KT_FILE_REQ_LOG_LINES);
        if (member == req) continue;
        EXPECT_FALSE(s.flags & KT_FILE_REQ_LOG_INFO);
        // Under the parent's line of the folder, which the window has when this message comes.
        EXPECT_EQ(s.parent, member->journal()->link_name());
        EXPECT_EQ(s.parent_seq, member->journal()->link_id());
        std::size_t parent_at = shown.size();
        for (std::size_t i = 0; i < at; ++i)
            if (shown[i].journal == s.parent) parent_at = i;
        ASSERT_LT(parent_at, at) << KT_File::native(name);
        EXPECT_TRUE(shown[parent_at].seqs.count(s.parent_seq)) << KT_File::native(name);
    }
}

// The user skips the folder tree/b while its subfolder's request is about to run: the subfolder's
// request takes the skip from its parent of the same kind and reports it when it ends, tree/b is
// recorded as skipped on the user's request (not as failed, to be tried again), and the rest of
// the tree goes.
TEST_F(TransFamily, ASubfolderOfAFolderTheUserSkippedIsSkippedWithIt) {
    for (const char* f :
         {"tree/f.txt", "tree/a/x.txt", "tree/b/x.txt", "tree/b/deep/z.txt", "tree/c/x.txt"})
        write(scratch.at("work") / f, f);
    std::atomic<bool> skipped{false};
    KT_FileReqTransOne* skipped_req = nullptr;
    stopped_walk::HookedQueue queue([&](KT_FileReq& r) {
        const KT_PathDef folder = stopped_walk::folder_of(r);
        if (folder.entries() <= folder.first_ind() || folder.last() != u"deep" ||
            skipped.exchange(true))
            return;
        // What the window's "skip" does to tree/b's request: a cancel task that marks it skipped.
        auto* parent = dynamic_cast<KT_FileReqTransOne*>(
            static_cast<KT_TransFamily&>(static_cast<KT_FileReqTransOne&>(r)).fam_parent_req());
        ASSERT_NE(parent, nullptr);
        skipped_req = parent;
        auto* tasks = dynamic_cast<KT_FileReqMan*>(r.man_resp());
        ASSERT_NE(tasks, nullptr);
        ASSERT_TRUE(tasks->add_task(KT_FileReqTaskCancel(parent->id(), false, true)));
        ASSERT_TRUE(eventually([parent] { return parent->stopped(); }));
    });
    queue.set_keep_finished(true);
    KT_FileReqTransParamsRm params;
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransRm(
        &man, KT_TransFileSet(path_of(scratch.at("work")), names_of({u"tree"})), params);
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    ASSERT_TRUE(skipped.load());
    KT_FileReqTransOne* tree = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(tree, nullptr);
    KT_FileReqTransOne* b = child_for(*tree, scratch.at("work/tree/b"));
    ASSERT_EQ(b, skipped_req);
    KT_FileReqTransOne* deep = child_for(*b, scratch.at("work/tree/b/deep"));
    ASSERT_NE(deep, nullptr);
    // Its own reason is none; the family's is the user's.
    EXPECT_EQ(deep->skipped(), KT_REQ_SKIP_NONE);
    EXPECT_EQ(deep->skip_reason(), KT_REQ_SKIP_USER);
    EXPECT_EQ(state(*tree->journal(), scratch.at("work/tree/b"), true), KT_FOP_SKIP_USER);
    EXPECT_EQ(entries(scratch.at("work")),
              (std::set<std::string>{"tree/", "tree/b/", "tree/b/deep/", "tree/b/deep/z.txt",
                                     "tree/b/x.txt"}));
}

// No file of the folder "stuck" can be deleted. The user asks the top request to skip the entry in
// error while the folder's request runs: the request reaches the family's requests, the folder's
// request asks (forced execution answers yes) and skips its next failing file on the user's
// request; the other file runs out of tries. The top ends Ready with the folder kept.
TEST_F(TransFamily, ASkipOfTheEntryInErrorReachesTheChildThatFails) {
    write(scratch.at("work/tree/stuck/one.txt"), "1");
    write(scratch.at("work/tree/stuck/two.txt"), "2");
    write(scratch.at("work/tree/fine.txt"), "f");
    StuckPool stuck(false);
    std::atomic<bool> asked{false};
    stopped_walk::HookedQueue queue(
        skip_err_when<KT_FileReqTransOne>(stopped_walk::folder_of, u"stuck", asked));
    queue.set_keep_finished(true);
    KT_FileReqTransParamsRm params;
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransRm(
        &stuck, KT_TransFileSet(path_of(scratch.at("work")), names_of({u"tree"})), params);
    ASSERT_EQ(run_on(queue, req), KT_REQ_STAT_READY);
    ASSERT_TRUE(asked.load());
    EXPECT_EQ(entries(scratch.at("work")),
              (std::set<std::string>{"tree/", "tree/stuck/", "tree/stuck/one.txt",
                                     "tree/stuck/two.txt"}));
    KT_FileReqTransOne* tree = child_for(*req, scratch.at("work/tree"));
    ASSERT_NE(tree, nullptr);
    KT_FileReqTransOne* child = child_for(*tree, scratch.at("work/tree/stuck"));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->skip_err_requested());
    const std::multiset<int> states{
        state(*child->journal(), scratch.at("work/tree/stuck/one.txt"), false),
        state(*child->journal(), scratch.at("work/tree/stuck/two.txt"), false)};
    EXPECT_EQ(states, (std::multiset<int>{KT_FOP_SKIP_ERRORS, KT_FOP_SKIP_USER}));
    // The folder's request ends with the highest reason of its entries.
    EXPECT_EQ(child->skipped(), KT_REQ_SKIP_ERRORS);
}
}  // namespace trans_family_test
