// A delete, a permission change or a move of a folder tree stopped as the program stops, in the
// middle of a subfolder, and finished after a restart from the journals of the request and its
// child requests. The tree lies below the test's folder:
//
//     tree/f1.txt tree/f2.txt  tree/a/x.txt tree/a/y.txt  tree/b/x.txt tree/b/y.txt
//     tree/b/deep/z.txt  tree/c/x.txt                     and keep.txt beside tree
//
// The request names "tree", so tree, tree/a, tree/b, tree/b/deep and tree/c are each walked by a
// child request. The worker stops the request (as the program stops: the journals keep it
// running) when the child of tree/b/deep is about to run: tree/a is done then, tree/b's own files,
// tree/c and tree's own files are not.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "copy_child.h"
#include "core/kt_file.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "engine_fixture.h"
#include "fops_fixture.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "stopped_tree.h"

namespace stopped_walk {

namespace fs = std::filesystem;

// The side the request works on.
struct Side {
    KT_FileReqMan* man = nullptr;
    KT_FileManId id;
    // The folder that holds "tree", as the manager names it and on the disk.
    KT_PathDef dir;
    fs::path disk;
    fs::path journals;
    fs::path result;
    // Makes a file (with its text) or a folder below the folder, as the server's account owns it.
    std::function<void(const std::string& name, bool folder)> make;
};

// The folder a delete, set-permissions or move request walks.
inline KT_PathDef folder_of(KT_FileReq& req) {
    if (auto* rm = dynamic_cast<KT_FileReqTransRm*>(&req)) return rm->set().path();
    if (auto* perm = dynamic_cast<KT_FileReqTransSetPerm*>(&req)) return perm->log().set().path();
    if (auto* ren = dynamic_cast<KT_FileReqTransRen*>(&req)) return ren->src_set().path();
    return KT_PathDef();
}

// A transfer worker that calls `before` with every request it is about to run (also the
// children it runs itself).
class HookedGrell : public KT_GrellTrans {
public:
    HookedGrell(KT_Informer* informer, std::function<void(KT_FileReq&)> before)
        : KT_GrellTrans(informer), before_(std::move(before)) {}

protected:
    bool exec_req(KT_FileReq* req) override {
        if (req) before_(*req);
        return KT_GrellTrans::exec_req(req);
    }

private:
    std::function<void(KT_FileReq&)> before_;
};

class HookedQueue : public KT_FileTransQueue {
public:
    explicit HookedQueue(std::function<void(KT_FileReq&)> before) : before_(std::move(before)) {}
    ~HookedQueue() override { close(); }

protected:
    KT_Grell* create_grell() override {
        auto* grell = new HookedGrell(&informer(), before_);
        grell->set_ntmpfiles(1);
        return grell;
    }

private:
    std::function<void(KT_FileReq&)> before_;
};

// The mode bits and change time of every entry below the folder, by relative path.
struct Meta {
    unsigned mode = 0;
    std::int64_t ctime = 0;
};
inline std::map<std::string, Meta> meta_of(const fs::path& root) {
    std::map<std::string, Meta> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (::lstat(e.path().c_str(), &st) != 0) continue;
        out[fs::relative(e.path(), root).string()] =
            Meta{static_cast<unsigned>(st.st_mode & 07777),
                 std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec};
    }
    return out;
}

inline void make_tree(const Side& s) {
    for (const char* dir : {"tree", "tree/a", "tree/b", "tree/b/deep", "tree/c"}) {
        s.make(dir, true);
        fs::permissions(s.disk / dir, fs::perms(0755));
    }
    for (const char* file :
         {"keep.txt", "tree/f1.txt", "tree/f2.txt", "tree/a/x.txt", "tree/a/y.txt", "tree/b/x.txt",
          "tree/b/y.txt", "tree/b/deep/z.txt", "tree/c/x.txt"}) {
        s.make(file, false);
        fs::permissions(s.disk / file, fs::perms(0644));
    }
}

// Runs the request (which names "tree" below the side's folder) on a queue whose worker stops it
// at tree/b/deep, checks what the stop left, ends the queue, rebuilds the family from the
// journals in a new transfer manager and lets it finish. `stopped` runs between the two.
inline void stop_and_resume(const Side& s, KT_FileReqTransOne* req,
                            const std::function<void()>& stopped_at = {}) {
    const KTTL::KT_ListVal<KT_String> none;
    std::atomic<bool> stopped{false};
    auto queue = std::make_unique<HookedQueue>([&stopped](KT_FileReq& r) {
        const KT_PathDef folder = folder_of(r);
        if (folder.entries() <= folder.first_ind() || folder.last() != u"deep" ||
            stopped.exchange(true))
            return;
        if (KT_FileReq* root = r.trans_ops()->req_root()) root->stop(KT_STOP_2);
    });
    queue->set_keep_finished(true);
    req->set_man_id(s.id);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_TRUE(stopped.load());
    ASSERT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    const KT_String top_journal = req->journal()->file_name();
    // The folders walked so far each have a request and a journal of their own.
    KT_FileReqTransOne* tree = fops_test::child_for(*req, s.disk / "tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->journal()->link_name(), top_journal);
    KT_FileReqTransOne* a = fops_test::child_for(*tree, s.disk / "tree/a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->status(), KT_REQ_STAT_READY);
    KT_FileReqTransOne* b = fops_test::child_for(*tree, s.disk / "tree/b");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(fops_test::child_for(*b, s.disk / "tree/b/deep"), nullptr);
    EXPECT_EQ(fops_test::child_for(*tree, s.disk / "tree/c"), nullptr);
    // The program ends: the requests go, their journals stay.
    queue.reset();
    EXPECT_FALSE(fs::exists(s.result));
    if (stopped_at) stopped_at();

    // The next start rebuilds the family from the journals and finishes the request.
    stopped_tree::KeepingMan man;
    copy_child::ManLookup lookup;
    lookup.mans = {{s.id, s.man}};
    unsigned children = 0;
    KT_FileReq* restored = stopped_tree::restore(man, lookup, top_journal, children);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(children, 4u);  // tree, tree/a, tree/b and tree/b/deep
    stopped_tree::finish(man, *restored);
    ASSERT_EQ(restored->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(stopped_tree::slurp(s.result), "1.0\r\n1\r\nReady\r\n");
    // One journal per request of the family (the top, tree, a, b, b/deep, c), nothing else.
    EXPECT_EQ(stopped_tree::files_below(s.journals), 6u);
}

// The tree goes, and nothing beside it.
inline void delete_tree(const Side& s) {
    make_tree(s);
    KT_FileReqTransParamsRm params;
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_id_ret(KT_File::from_native(s.result.string()));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"tree")));
    auto* req = new KT_FileReqTransRm(s.man, KT_TransFileSet(s.dir, names), params);
    stop_and_resume(s, req);
    EXPECT_EQ(fops_test::entries(s.disk), std::set<std::string>{"keep.txt"});
}

// Every entry of the tree gets the bits 0775 (rwxrwxr-x); what was changed before the stop is
// not changed again, and keep.txt not at all.
inline void chmod_tree(const Side& s) {
    make_tree(s);
    KT_FileReqTransParamsSetPerm params;
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_id_ret(KT_File::from_native(s.result.string()));
    params.set_perm(0775, 0777);
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"tree")));
    auto* req = new KT_FileReqTransSetPerm(s.man, KT_TransFileSet(s.dir, names), params);
    std::map<std::string, Meta> done;
    stop_and_resume(s, req, [&s, &done] {
        // tree/a was done before the stop, tree/b's own files were not.
        for (const auto& [name, meta] : meta_of(s.disk))
            if (name.rfind("tree/a", 0) == 0) done[name] = meta;
        EXPECT_EQ(done.size(), 3u);
        for (const auto& [name, meta] : done) EXPECT_EQ(meta.mode, 0775u) << name;
        EXPECT_EQ(meta_of(s.disk).at("tree/b/x.txt").mode, 0644u);
    });
    const auto after = meta_of(s.disk);
    ASSERT_EQ(after.size(), 14u);
    for (const auto& [name, meta] : after)
        EXPECT_EQ(meta.mode, name == "keep.txt" ? 0644u : 0775u) << name;
    for (const auto& [name, meta] : done) EXPECT_EQ(after.at(name).ctime, meta.ctime) << name;
}

// The tree moves into the folder "dst", which holds the same folders, each empty: every folder of
// the tree is merged into its namesake by a child request and every file moved. What was moved
// before the stop is not moved again, and keep.txt stays.
inline void move_tree(const Side& s) {
    make_tree(s);
    for (const char* dir :
         {"dst", "dst/tree", "dst/tree/a", "dst/tree/b", "dst/tree/b/deep", "dst/tree/c"})
        s.make(dir, true);
    KT_FileReqTransParamsRen params;
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_id_ret(KT_File::from_native(s.result.string()));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"tree")));
    KT_PathDef dst = s.dir;
    ASSERT_TRUE(dst.append(KT_String(u"dst")));
    auto* req = new KT_FileReqTransRen(s.man, KT_TransFileSet(s.dir, names),
                                       KT_TransFileSet(dst, KTTL::KT_ListVal<KT_String>()), params);
    std::map<std::string, Meta> done;
    stop_and_resume(s, req, [&s, &done] {
        // tree/a was moved before the stop, tree/b's own files and tree/c were not.
        for (const auto& [name, meta] : meta_of(s.disk))
            if (name == "dst/tree/a/x.txt" || name == "dst/tree/a/y.txt") done[name] = meta;
        EXPECT_EQ(done.size(), 2u);
        EXPECT_TRUE(fs::exists(s.disk / "tree/b/x.txt"));
        EXPECT_TRUE(fs::exists(s.disk / "tree/c/x.txt"));
        EXPECT_FALSE(fs::exists(s.disk / "dst/tree/c/x.txt"));
    });
    const std::set<std::string> moved{"dst",
                                      "dst/tree",
                                      "dst/tree/a",
                                      "dst/tree/a/x.txt",
                                      "dst/tree/a/y.txt",
                                      "dst/tree/b",
                                      "dst/tree/b/deep",
                                      "dst/tree/b/deep/z.txt",
                                      "dst/tree/b/x.txt",
                                      "dst/tree/b/y.txt",
                                      "dst/tree/c",
                                      "dst/tree/c/x.txt",
                                      "dst/tree/f1.txt",
                                      "dst/tree/f2.txt",
                                      "keep.txt"};
    std::set<std::string> after;
    for (const auto& [name, meta] : meta_of(s.disk)) after.insert(name);
    EXPECT_EQ(after, moved);
    // A moved file keeps its text; one moved before the stop was not touched again.
    EXPECT_EQ(stopped_tree::slurp(s.disk / "dst/tree/b/deep/z.txt"), "tree/b/deep/z.txt");
    const auto now = meta_of(s.disk);
    for (const auto& [name, meta] : done) EXPECT_EQ(now.at(name).ctime, meta.ctime) << name;
}

}  // namespace stopped_walk
