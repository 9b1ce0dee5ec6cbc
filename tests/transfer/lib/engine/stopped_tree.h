// A copy of a folder tree stopped as the program stops, in the middle of a subfolder, and
// finished after a restart from the journals of the request and its child requests. The tree is
// the folder "tree" below the source folder: five files in it and five in each of a, a/b and c,
// of different contents (the caller makes it). The copy names "tree" in the source folder, as a
// journal that can be restored names what it copies, so tree, tree/a, tree/a/b and tree/c become
// child requests.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "copy_child.h"
#include "core/kt_file.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "requests/kt_file_req_trans_cp.h"

namespace stopped_tree {

namespace fs = std::filesystem;

// The two sides of the copy.
struct Sides {
    KT_FileReqMan* src = nullptr;
    KT_FileReqMan* dst = nullptr;
    KT_FileManId src_id;
    KT_FileManId dst_id;
    // The folders that hold (or receive) "tree", as the managers name them and on the disk.
    KT_PathDef from;
    KT_PathDef to;
    fs::path from_disk;
    fs::path to_disk;
    fs::path journals;
    fs::path result;
    // The managers a restored request is bound to, by the identities its journal names.
    std::vector<std::pair<KT_FileManId, KT_FileReqMan*>> mans;
};

// A transfer manager whose requests stay after their end, for a test to look at.
class KeepingMan : public KT_FileTransMan {
public:
    ~KeepingMan() override { close(); }
    std::vector<KT_FileReq*> added() {
        std::vector<KT_FileReq*> out;
        visit_added([&out](KT_FileReq& req) { out.push_back(&req); });
        return out;
    }
};

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file below the folder with its content, by relative path.
inline std::map<std::string, std::string> tree_of(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = slurp(e.path());
    return out;
}

// The change time of every file below the folder, by relative path: a file written again gets a
// new one.
inline std::map<std::string, std::int64_t> ctimes_of(const fs::path& root) {
    std::map<std::string, std::int64_t> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        struct stat st {};
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0)
            out[fs::relative(e.path(), root).string()] =
                std::int64_t{st.st_ctim.tv_sec} * 1000000000 + st.st_ctim.tv_nsec;
    }
    return out;
}

inline std::size_t files_below(const fs::path& dir) {
    std::size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) ++n;
    return n;
}

// The next start: the manager rebuilds the family from the journals. Each child waits, cancelled,
// in its top request's family; `children` counts them. The top request is queued under its
// journal `top_journal`; null when there is none.
inline KT_FileReq* restore(KeepingMan& man, copy_child::ManLookup& lookup,
                           const KT_String& top_journal, unsigned& children) {
    std::atomic<bool> cancel{false};
    EXPECT_TRUE(man.load_req(lookup, cancel, nullptr));
    EXPECT_TRUE(man.init_req(cancel, nullptr));
    KT_FileReq* restored = nullptr;
    children = 0;
    for (KT_FileReq* r : man.added()) {
        KT_FileReqTransOps* ops = r->trans_ops();
        EXPECT_NE(ops, nullptr);
        if (!ops) continue;
        if (!ops->is_child()) {
            restored = r;
            continue;
        }
        ++children;
        EXPECT_EQ(r->status(), KT_REQ_STAT_CANCELLED);
        EXPECT_NE(ops->req_root(), r);
    }
    if (!restored) return nullptr;
    EXPECT_EQ(restored->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(restored->trans_ops()->journal()->file_name(), top_journal);
    return restored;
}

// Starts the manager's transfer workers and waits (at most 30 s) until the request ended.
inline void finish(KeepingMan& man, KT_FileReq& req) {
    man.set_grell_factory(
        [](KT_Informer& informer) -> KT_Grell* { return new KT_GrellTrans(&informer); });
    man.start();
    for (int i = 0; i < 3000 && !req.processed(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

inline KT_PathDef below(const KT_PathDef& dir, std::initializer_list<const char16_t*> names) {
    KT_PathDef out = dir;
    for (const char16_t* n : names) EXPECT_TRUE(out.append(KT_String(n)));
    return out;
}

// The child copy request bound to the record of a folder, null without one.
inline KT_FileReqTransCp* child_of(KT_FileReqTransCp* parent, const KT_PathDef& dir) {
    return dynamic_cast<KT_FileReqTransCp*>(parent->log().req_cp(KT_PathDefDir(dir, true)));
}

inline void run(const Sides& s) {
    const auto original = tree_of(s.from_disk / "tree");
    ASSERT_EQ(original.size(), 20u);

    // Two files a batch; the request is stopped as the program stops (its journals keep it
    // running) once a batch of tree/a's own files ended: tree/a/b is done then (a folder's files
    // follow its subfolders), tree/a is not, and the files of tree wait.
    auto queue = std::make_unique<KT_FileTransQueue>();
    queue->set_keep_finished(true);
    queue->set_ntmpfiles(2);
    std::atomic<KT_FileReqTransCp*> top{nullptr};
    const fs::path watched = s.to_disk / "tree/a";
    queue->set_batch_hook([&top, watched] {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(watched, ec))
            if (e.is_regular_file(ec)) {
                top.load()->stop(KT_STOP_2);
                return;
            }
    });
    KT_FileReqTransParamsCp params;
    params.set_id_ret(KT_File::from_native(s.result.string()));
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"tree")));
    auto* req = new KT_FileReqTransCp(s.src, s.dst, KT_TransFileSet(s.from, names),
                                      KT_TransFileSet(s.to, KTTL::KT_ListVal<KT_String>()), params);
    req->set_man_ids(s.src_id, s.dst_id);
    top = req;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue->add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    const KT_String top_journal = req->log().file_name();
    // Each folder has a journal of its own, linked to its parent's record.
    KT_FileReqTransCp* child_t = child_of(req, below(s.from, {u"tree"}));
    ASSERT_NE(child_t, nullptr);
    EXPECT_TRUE(child_t->is_child());
    EXPECT_TRUE(child_t->hidden());
    EXPECT_EQ(child_t->parent_id(), req->id());
    EXPECT_EQ(child_t->log().link_name(), top_journal);
    KT_FileReqTransCp* child_a = child_of(child_t, below(s.from, {u"tree", u"a"}));
    ASSERT_NE(child_a, nullptr);
    KT_FileReqTransCp* child_b = child_of(child_a, below(s.from, {u"tree", u"a", u"b"}));
    ASSERT_NE(child_b, nullptr);
    EXPECT_EQ(child_b->log().link_name(), child_a->log().file_name());
    EXPECT_EQ(child_b->req_root(), req);
    EXPECT_EQ(child_b->status(), KT_REQ_STAT_READY);
    // The program ends: the requests go, their journals stay.
    queue.reset();
    EXPECT_FALSE(fs::exists(s.result));
    const auto copied = tree_of(s.to_disk / "tree");
    ASSERT_EQ(copied.count("a/b/f4.txt"), 1u);
    ASSERT_EQ(copied.count("f4.txt"), 0u);
    ASSERT_LT(copied.size(), original.size());
    std::map<std::string, std::int64_t> before;
    for (const auto& [name, ctime] : ctimes_of(s.to_disk / "tree"))
        if (name.rfind("a/b/", 0) == 0) before[name] = ctime;
    ASSERT_EQ(before.size(), 5u);

    // The next start rebuilds the family from the journals and finishes the copy.
    KeepingMan man;
    copy_child::ManLookup lookup;
    lookup.mans = s.mans;
    unsigned children = 0;
    KT_FileReq* restored = restore(man, lookup, top_journal, children);
    ASSERT_NE(restored, nullptr);
    EXPECT_GE(children, 3u);  // tree, tree/a and tree/a/b; tree/c when it was begun
    finish(man, *restored);
    ASSERT_EQ(restored->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(tree_of(s.to_disk / "tree"), original);
    EXPECT_EQ(slurp(s.result), "1.0\r\n1\r\nReady\r\n");
    // What was copied before the stop was not written again.
    const auto after = ctimes_of(s.to_disk / "tree");
    for (const auto& [name, ctime] : before) EXPECT_EQ(after.at(name), ctime) << name;
    // One journal per request of the family (the top, tree, a, a/b, c) and no sub-journal.
    EXPECT_EQ(files_below(s.journals), 5u);
}

}  // namespace stopped_tree
