// The transfer worker copying, synchronising and mirroring between local folders through the local
// connection workers, with the journal folder in a scratch folder of its own.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "copy_child.h"
#include "core/kt_file.h"
#include "core/kt_trans_log_cp.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "engine_fixture.h"
#include "eventually.h"
#include "model/kt_msg_ext.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "tests/support/machine_needs.h"

namespace grell_trans_test {

namespace fs = std::filesystem;
using namespace engine_fixture;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Switches the file managers' request lists off for a scope, as tvx-run does.
struct ListsOff {
    ListsOff() { KT_FileReqMan::set_man_lists(false); }
    ~ListsOff() { KT_FileReqMan::set_man_lists(true); }
    ListsOff(const ListsOff&) = delete;
    ListsOff& operator=(const ListsOff&) = delete;
};

// Every regular file below the folder with its content, by relative path.
std::map<std::string, std::string> tree(const fs::path& root) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).string()] = read(e.path());
    return out;
}


// A local worker whose listings come back with one line the parser could not read, or with
// entries of hostile names added.
enum class Doctor { kUnparsed, kHostile };

class DoctoredStd : public KT_GrellStd {
public:
    DoctoredStd(KT_Informer* informer, Doctor what) : KT_GrellStd(informer), what_(what) {}

protected:
    bool exec_req(KT_FileReq* req) override {
        KT_FileListStore* store = nullptr;
        if (req->type() == KT_REQ_TYPE_SCAN) store = static_cast<KT_FileReqScan*>(req)->store();
        if (!store) return KT_GrellStd::exec_req(req);
        // The listing is doctored before the request ends, while the store is still its own.
        const bool ok = KT_GrellStd::exec_req(req);
        if (!ok) return ok;
        if (what_ == Doctor::kUnparsed) {
            store->note_unparsed();
            return ok;
        }
        for (const char16_t* name : {u"../up.txt", u"x/y.txt", u"/abs.txt"}) {
            KT_FileDataExt entry(KT_String(name), KT_String(u"t"), 3, KT_String(), KT_String(),
                                 KT_String(), KT_Time(), KT_String(), KT_String());
            entry.add_flags(KT_FD_SZ_EXACT);
            if (!store->append(std::make_unique<KT_FileTreeNode>(true, entry, KT_TREE_NODE_NEW)))
                return false;
        }
        return ok;
    }

private:
    Doctor what_;
};

class DoctoredPool : public LocalPool {
public:
    explicit DoctoredPool(Doctor what) : what_(what) { set_start_on_demand(true); }
    // The queue ends before this part goes: its thread calls the workers' factory.
    ~DoctoredPool() override { close(); }
    Doctor what() const { return what_; }

protected:
    KT_Grell* create_grell() override { return new DoctoredStd(&informer(), what_); }

private:
    Doctor what_;
};

class GrellTrans : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, native_of(scratch.at("requests"))));
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());
        fs::create_directories(src());
        fs::create_directories(dst());
    }

    static KT_String native_of(const fs::path& p) { return KT_File::from_native(p.string()); }
    fs::path src() const { return scratch.at("src"); }
    fs::path dst() const { return scratch.at("dst"); }

    KT_FileReqTransCp* make(const KT_FileReqTransParamsCp& params, KT_FileReqMan* from = nullptr) {
        return new KT_FileReqTransCp(from ? from : &src_man, &dst_man,
                                     KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()),
                                     KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()),
                                     params);
    }
    // The request of `parent` for its subfolder `name` (the same below both folders), with its
    // journal, linked to the parent.
    std::unique_ptr<KT_FileReqTransCp> sub_req(KT_FileReqTransCp& parent, const char* name) {
        const KTTL::KT_ListVal<KT_String> none;
        auto req = std::make_unique<KT_FileReqTransCp>(
            parent, KT_TransFileSet(path_of(src() / name), none),
            KT_TransFileSet(path_of(dst() / name), none));
        EXPECT_TRUE(req->create_child_log(1, parent.log().file_name()));
        req->set_parent(&parent);
        return req;
    }
    // Adds the request and waits for its end.
    KT_REQ_STAT run(KT_FileReqTransCp* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        if (!queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }
    // Where the journal file holds the text (messages are stored as UTF-16LE); npos when not.
    static std::size_t journal_at(KT_FileReqTransCp& req, const std::u16string& text) {
        const std::string bytes = read(KT_File::native(req.log().file_name()));
        std::string needle;
        for (char16_t c : text) {
            needle.push_back(static_cast<char>(c & 0xFF));
            needle.push_back(static_cast<char>(c >> 8));
        }
        return bytes.find(needle);
    }
    static bool journal_has(KT_FileReqTransCp& req, const std::u16string& text) {
        return journal_at(req, text) != std::string::npos;
    }
    // A folder outside the target holding victim.txt; below the target sub/, a link to it, and
    // real/, a folder whose link.txt points at the victim. Returns the outside folder.
    fs::path links_below_dst() const {
        const fs::path outside = scratch.at("outside");
        fs::create_directories(outside);
        write(outside / "victim.txt", "victim");
        fs::create_directory_symlink(outside, dst() / "sub");
        fs::create_directories(dst() / "real");
        fs::create_symlink(outside / "victim.txt", dst() / "real" / "link.txt");
        return outside;
    }
    // A sub-journal in the journal folder holding "payload" as a source side leaves it, and its
    // name as a path; null when it could not be made.
    static std::unique_ptr<KT_TransLogCp> kept_payload(KT_PathDef& path) {
        const KT_String data =
            KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String(u"d"));
        KT_FileDataExt entry(KT_String(u"d"), KT_String(), 7, KT_String(), KT_String(),
                             KT_String(), KT_Time(), KT_String(), KT_String());
        entry.add_flags(KT_FD_SZ_EXACT);
        auto sub = KT_TransLogCp::kept(data, entry);
        if (!sub || !sub->store_data(0, "payload", 7) || !sub->flush() ||
            !KT_PathMan().split_path(data, path))
            return nullptr;
        return sub;
    }
    // Journal and temporary files left in the journal folder.
    std::size_t leftovers() const {
        std::size_t n = 0;
        for (const auto& e : fs::recursive_directory_iterator(scratch.at("requests")))
            if (e.is_regular_file()) ++n;
        return n;
    }

    Scratch scratch;
    KT_FileManStd src_man;
    KT_FileManStd dst_man;
    KT_FileTransQueue queue;
};

void make_tree(const fs::path& root) {
    // Three levels, twenty files: five in the top folder, five in each of a, a/b and c.
    for (const char* dir : {"", "a/", "a/b/", "c/"})
        for (int i = 0; i < 5; ++i)
            write(root / (std::string(dir) + "f" + std::to_string(i) + ".txt"),
                  std::string(dir) + std::string(100 * (i + 1), static_cast<char>('a' + i)));
}

TEST_F(GrellTrans, CopiesATreeAndWritesTheResultFile) {
    make_tree(src());
    KT_FileReqTransParamsCp params;
    params.set_id_ret(native_of(scratch.at("result.txt")));
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);

    const auto copied = tree(dst());
    EXPECT_EQ(copied.size(), 20u);
    EXPECT_EQ(copied, tree(src()));
    EXPECT_EQ(read(scratch.at("result.txt")), "1.0\r\n1\r\nReady\r\n");
    // The request is removed when it ends, its journal with it; no sub-journal stays behind.
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; }));
}

// The data areas' place is chosen once for each folder's batch: in the journal folder's temp/
// when it lies on the destination's file system, else beside the destination (here the journal
// folder goes to a tmpfs when the machine has one). Either way every file of every level
// arrives whole, in batches smaller and larger than a folder, and no data area stays behind.
TEST_F(GrellTrans, EachFolderOfATreeGetsItsDataAreasPlacedForItsBatch) {
    make_tree(src());
    Scratch elsewhere_root;
    std::string shm_pattern = "/dev/shm/kt-engine-XXXXXX";
    const bool shm = ::mkdtemp(shm_pattern.data()) != nullptr;
    const fs::path other = shm ? fs::path(shm_pattern) : elsewhere_root.dir();
    for (const bool beside : {false, true}) {
        for (const unsigned per_batch : {0u, 3u}) {
            SCOPED_TRACE(std::string(beside ? "journals elsewhere" : "journals beside") +
                         ", batch " + std::to_string(per_batch));
            const fs::path journals = beside ? other / "requests" : scratch.at("requests");
            ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, native_of(journals)));
            ASSERT_TRUE(KT_TmpFileMan::singleton().init());
            fs::remove_all(dst());
            fs::create_directories(dst());
            queue.set_ntmpfiles(per_batch);
            ASSERT_EQ(run(make(KT_FileReqTransParamsCp())), KT_REQ_STAT_READY);
            EXPECT_EQ(tree(dst()), tree(src()));
            for (const auto& e : fs::recursive_directory_iterator(dst()))
                EXPECT_FALSE(KT_TransLogCp::is_data_leaf(native_of(e.path().filename())))
                    << e.path();
            EXPECT_TRUE(eventually([&] {
                std::size_t n = 0;
                for (const auto& e : fs::recursive_directory_iterator(journals))
                    if (e.is_regular_file()) ++n;
                return n == 0;
            })) << "a journal or data area stayed";
        }
    }
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, native_of(scratch.at("requests"))));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    if (shm) fs::remove_all(other);
}

// A queue that truncates the journals of the requests it moves into the history, as the
// transfer manager does by default.
class TruncatingQueue : public KT_FileTransQueue {
public:
    // The queue ends before this part goes: its thread may still ask.
    ~TruncatingQueue() override { close(); }
    bool hist_trunc() const override { return true; }
};

// A copy that runs out of room ends in error, keeps its journal and the data that arrived, and
// leaves no empty data area beside the destinations; moved into the history and retried there
// (Restart in the request list: a restart task) once there is room, it goes on from its journal:
// what it placed stays as it is (the same files, not copied again) and the rest arrives. Removed,
// it leaves nothing behind. (The small file system is a tmpfs of the test's own; the journals lie
// on another, so the data areas are made beside the destinations.)
TEST_F(GrellTrans, ACopyThatRanOutOfRoomGoesOnFromItsJournalWhenRetried) {
    TruncatingQueue truncating;
    // Two folders: the first fits, the second does not.
    for (const char* dir : {"a/", "b/"})
        for (int i = 0; i < 12; ++i)
            write(src() / (std::string(dir) + "f" + std::to_string(i) + ".log"),
                  std::string(40000 + i, static_cast<char>('a' + i)));
    const std::string dst_dir = dst().string();
    const bool mounted = ::mount("tmpfs", dst_dir.c_str(), "tmpfs", 0, "size=640k,mode=0777") == 0;
    LV_NEEDS(mounted, std::string("tmpfs could not be mounted: ") + std::strerror(errno));
    struct Unmount {
        std::string at;
        ~Unmount() { (void)::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dst_dir};
    truncating.set_keep_finished(true);
    const auto data_areas = [&] {
        std::map<std::string, std::uintmax_t> out;
        for (const auto& e : fs::recursive_directory_iterator(dst()))
            if (KT_TransLogCp::is_data_leaf(native_of(e.path().filename())))
                out[e.path().string()] = e.file_size();
        return out;
    };

    // Forced, as a copy that may replace what it finds: a request that started anew would
    // replace what it had placed itself.
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    KT_FileReqTransCp* req = make(params);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(truncating.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(journal_has(*req, u"No space left on device"));
    for (const auto& [path, size] : data_areas()) EXPECT_GT(size, 0u) << "empty: " << path;
    // What was placed, by the identity of each file.
    std::map<std::string, ino_t> placed;
    for (const auto& e : fs::recursive_directory_iterator(dst())) {
        struct stat st {};
        if (e.is_regular_file() && ::stat(e.path().c_str(), &st) == 0 &&
            !KT_TransLogCp::is_data_leaf(native_of(e.path().filename())))
            placed[fs::relative(e.path(), dst()).string()] = st.st_ino;
    }
    ASSERT_FALSE(placed.empty());
    ASSERT_LT(placed.size(), 24u);

    // Into the history (what the request list does with a failed request after a while).
    ASSERT_TRUE(req->set_hist(true));

    ASSERT_EQ(::mount("tmpfs", dst_dir.c_str(), "tmpfs", MS_REMOUNT, "size=8m,mode=0777"), 0)
        << std::strerror(errno);
    ASSERT_TRUE(truncating.add_task(KT_FileReqTaskRestart(id)));
    ASSERT_TRUE(eventually([&] { return req->status() != KT_REQ_STAT_ERROR; }));
    ASSERT_TRUE(eventually([&] { return req->processed(); }));
    ASSERT_EQ(req->status(), KT_REQ_STAT_READY);
    EXPECT_EQ(tree(dst()), tree(src()));
    for (const auto& [name, ino] : placed) {
        struct stat st {};
        ASSERT_EQ(::stat((dst() / name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_ino, ino) << name << " was copied again";
    }
    EXPECT_TRUE(data_areas().empty());

    ASSERT_TRUE(truncating.add_task(KT_FileReqTaskDelete(id, false, false)));
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; })) << "a journal or data area stayed";
}

TEST_F(GrellTrans, AFileOfEqualLengthIsSkippedWhenAsked) {
    write(src() / "one.txt", "new");
    write(dst() / "one.txt", "old");
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    params.set_skip_tmsz(2);  // equal lengths: skipped
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "one.txt"), "old");
}

TEST_F(GrellTrans, OverwritingNeedsForcedExecution) {
    struct Case {
        KT_FEXEC_TYPE forced;
        const char* expected;
    };
    for (const Case c : {Case{KT_FEXEC_OFF, "old"}, Case{KT_FEXEC_ON, "newer"}}) {
        write(src() / "one.txt", "newer");
        write(dst() / "one.txt", "old");
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        params.set_forced_exec(c.forced);
        KT_FileReqTransCp* req = make(params);
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        EXPECT_EQ(read(dst() / "one.txt"), c.expected);
        const bool refused = c.forced == KT_FEXEC_OFF;
        EXPECT_EQ(journal_has(*req, u"Not overwritten without forced execution: one.txt"), refused);
        EXPECT_EQ(req->log().answer(KT_LOG_ASK_OVERWRITE, path_of(dst() / "one.txt")),
                  refused ? KT_LOG_ANS_NO : KT_LOG_ANS_NONE);
    }
}

TEST_F(GrellTrans, SynchroniseDeletesDestinationOnlyEntriesOnlyWhenForced) {
    for (const KT_FEXEC_TYPE forced : {KT_FEXEC_OFF, KT_FEXEC_ON}) {
        write(src() / "keep.txt", "k");
        write(dst() / "stale.txt", "s");
        write(dst() / "stale_dir/inner/x.txt", "x");
        // A link inside a folder to delete goes as a link; what it points to stays.
        write(scratch.at("outside/kept.txt"), "o");
        if (!fs::is_symlink(dst() / "stale_dir/out"))
            fs::create_directory_symlink(scratch.at("outside"), dst() / "stale_dir/out");
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        params.set_op_mode(KT_FileReqTransCp::kSync);
        params.set_forced_exec(forced);
        KT_FileReqTransCp* req = make(params);
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        EXPECT_EQ(read(dst() / "keep.txt"), "k");
        const bool kept = forced == KT_FEXEC_OFF;
        EXPECT_EQ(fs::exists(dst() / "stale.txt"), kept);
        EXPECT_EQ(fs::exists(dst() / "stale_dir"), kept);
        EXPECT_EQ(journal_has(*req, u"Not deleted without forced execution: stale.txt"), kept);
        EXPECT_EQ(req->log().answer(KT_LOG_ASK_DELETE, path_of(dst() / "stale_dir")),
                  kept ? KT_LOG_ANS_NO : KT_LOG_ANS_NONE);
        EXPECT_EQ(read(scratch.at("outside/kept.txt")), "o");
    }
}

TEST_F(GrellTrans, ADoubtfulSourceListingDeletesNothing) {
    struct Case {
        const char* what;
        bool unparsed;   // the source listing has a line it could not read
        bool empty_src;  // the source folder is empty
    };
    for (const Case c : {Case{"unparsed line", true, false}, Case{"empty source", false, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(src());
        fs::remove_all(dst());
        fs::create_directories(src());
        if (!c.empty_src) write(src() / "keep.txt", "k");
        write(dst() / "stale.txt", "s");
        DoctoredPool doctored(Doctor::kUnparsed);
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        params.set_op_mode(KT_FileReqTransCp::kSync);
        params.set_forced_exec(KT_FEXEC_ON);
        KT_FileReqTransCp* req = make(params, c.unparsed ? &doctored : nullptr);
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        EXPECT_TRUE(fs::exists(dst() / "stale.txt"));
        EXPECT_TRUE(journal_has(*req, u" skipped: the source listing "));
    }
}

TEST_F(GrellTrans, MirrorRoundsCopyOnlyWhatChanged) {
    write(src() / "a.txt", "one");
    write(src() / "b.txt", "two");
    write(src() / "sub/c.txt", "three");
    std::atomic<std::int64_t> clock{1'800'000'000};
    queue.set_clock([&clock] { return clock.load(); });
    KT_FileReqTransParamsCp params;
    params.set_op_mode(KT_FileReqTransCp::kMirror);
    params.set_mirror_tm(KT_GrellTrans::kInterval);
    params.set_tm_def(2);
    params.set_mirror_cmp(1);  // a changed length marks a changed file
    KT_FileReqTransCp* req = make(params);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(eventually([&] { return req->rounds() >= 1; }));
    EXPECT_EQ(tree(dst()), tree(src()));

    // The destination copies of unchanged files are marked: a second copy would restore them.
    write(dst() / "b.txt", "TWO");
    write(dst() / "sub/c.txt", "THREE");
    write(src() / "a.txt", "one, longer");
    EXPECT_EQ(req->rounds(), 1u);  // the clock stands: the next round is not due
    clock += 2;
    req->params_changed();
    ASSERT_TRUE(eventually([&] { return req->rounds() >= 2; }));
    req->stop(KT_STOP_1);
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_CANCELLED);
    EXPECT_EQ(read(dst() / "a.txt"), "one, longer");
    EXPECT_EQ(read(dst() / "b.txt"), "TWO");
    EXPECT_EQ(read(dst() / "sub/c.txt"), "THREE");
}

TEST_F(GrellTrans, ASourceThatGrewDuringTheTransferIsFetchedAgain) {
    write(src() / "grow.txt", std::string(1000, 'g'));
    write(src() / "still.txt", "still");
    int batches = 0;
    queue.set_batch_hook([&] {
        if (++batches == 1) std::ofstream(src() / "grow.txt", std::ios::app) << "more";
    });
    queue.set_keep_finished(true);
    KT_FileReqTransCp* req = make(KT_FileReqTransParamsCp());
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "grow.txt"), std::string(1000, 'g') + "more");
    EXPECT_EQ(read(dst() / "still.txt"), "still");
    EXPECT_TRUE(
        journal_has(*req,
                    u"Post transfer check: The length of the source file \"grow.txt\" has changed "
                    u"(1000, 1004 bytes)."));
    EXPECT_EQ(batches, 2);  // the second round copies the grown file alone
}

TEST_F(GrellTrans, HostileNamesNeverWriteOutsideTheTarget) {
    const fs::path outside = scratch.at("outside");
    write(outside / "victim.txt", "victim");
    // A destination file that is a link, and a destination folder that is a link.
    write(src() / "link.txt", "payload");
    fs::create_symlink(outside / "victim.txt", dst() / "link.txt");
    write(src() / "dirlink/x.txt", "payload");
    fs::create_directory_symlink(outside, dst() / "dirlink");
    // Destination names that climb out or name a subfolder.
    write(src() / "a.txt", "payload");
    write(src() / "b.txt", "payload");
    KTTL::KT_ListVal<KT_String> src_names, dst_names;
    for (const char16_t* n : {u"link.txt", u"dirlink", u"a.txt", u"b.txt"})
        ASSERT_TRUE(src_names.append(KT_String(n)));
    for (const char16_t* n : {u"link.txt", u"dirlink", u"../escape.txt", u"sub/b.txt"})
        ASSERT_TRUE(dst_names.append(KT_String(n)));
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req =
        new KT_FileReqTransCp(&src_man, &dst_man, KT_TransFileSet(path_of(src()), src_names),
                              KT_TransFileSet(path_of(dst()), dst_names), params);
    EXPECT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(outside / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    EXPECT_FALSE(fs::exists(scratch.at("escape.txt")));
    EXPECT_FALSE(fs::exists(dst() / "sub"));
    EXPECT_TRUE(journal_has(*req, u"The destination \"link.txt\" is a symbolic link"));
    EXPECT_TRUE(journal_has(*req, u"The name \"../escape.txt\" leaves the target folder"));

    // Names from a listing that climb out or name a path are passed over as well.
    DoctoredPool hostile(Doctor::kHostile);
    auto* listed = make(params, &hostile);
    EXPECT_EQ(run(listed), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("up.txt")));
    EXPECT_FALSE(fs::exists(dst() / "x"));
    EXPECT_TRUE(journal_has(*listed, u"The name \"../up.txt\" leaves the target folder"));
}

TEST_F(GrellTrans, TheLocalWorkerNeverFollowsALinkBelowTheTarget) {
    // The destination side of a copy step, on its own: the sub-journal holds the data, and the
    // destination path runs through a folder that became a link after it was listed.
    const fs::path outside = links_below_dst();
    KT_FileReqTransCp parent(
        &src_man, &dst_man, KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    parent.reset_executed();
    KT_PathDef data_path;
    const std::unique_ptr<KT_TransLogCp> sub = kept_payload(data_path);
    ASSERT_TRUE(sub);
    struct Case {
        const char* rel;  // below the target folder
        bool written;
    };
    for (const Case c :
         {Case{"sub/x.txt", false}, Case{"real/link.txt", false}, Case{"real/new.txt", true}}) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        auto* copy = new KT_FileReqCopy(KT_ComplPath(KT_PathMan(), path_of(dst() / c.rel)), parent,
                                        sub.get(), KT_ComplPath(KT_PathMan(), data_path), nullptr,
                                        KT_FileReqCopy::kDst, 0, 0, 0);
        ASSERT_TRUE(dst_man.add(copy, &parent, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        EXPECT_EQ(obs.status() == KT_REQ_STAT_READY, c.written) << c.rel;
    }
    EXPECT_EQ(read(outside / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    EXPECT_EQ(read(dst() / "real" / "new.txt"), "payload");

    // Folders made and entries deleted for the copy take the same way down.
    auto run_child = [&](KT_FileReq* child) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(dst_man.add(child, &parent, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        return obs.status() == KT_REQ_STAT_READY;
    };
    EXPECT_FALSE(run_child(new KT_FileReqMkdir(parent.eh(), path_of(dst() / "sub" / "made"))));
    EXPECT_FALSE(fs::exists(outside / "made"));
    EXPECT_FALSE(run_child(new KT_FileReqRm(
        parent, KT_PathDefDir(path_of(dst() / "sub" / "victim.txt"), false), false)));
    EXPECT_EQ(read(outside / "victim.txt"), "victim");
    EXPECT_TRUE(run_child(new KT_FileReqMkdir(parent.eh(), path_of(dst() / "real" / "made"))));
    EXPECT_TRUE(fs::is_directory(dst() / "real" / "made"));
    EXPECT_TRUE(run_child(new KT_FileReqRm(
        parent, KT_PathDefDir(path_of(dst() / "real" / "link.txt"), false), false)));
    EXPECT_FALSE(fs::is_symlink(dst() / "real" / "link.txt"));
    EXPECT_EQ(read(outside / "victim.txt"), "victim");
}

// How a destination side of a copy ended, as its observer and the disk tell it.
struct SideEnd {
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    bool final = false;
    std::string why;
    std::string content;  // the destination file's, "-" when there is none
    bool operator==(const SideEnd&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SideEnd& e) {
    return os << "status " << e.status << (e.final ? " final" : "") << " why '" << e.why
              << "' content '" << e.content << "'";
}

// Without a request list to show (tvx-run), the small files' destination sides that a transfer
// hands to the local file system several at a time run on the transfer worker's own thread
// (KT_FileManStd::run_here) instead of through the queue and a local worker. Each file of such a
// group ends alike either way: written, refused where a link lies on its way (a final failure
// with the same reason), cancelled with nothing written when its copy was stopped.
TEST_F(GrellTrans, DestinationSidesRunHereEndAsTheLocalWorkersEndThem) {
    const fs::path outside = links_below_dst();
    KT_PathDef data_path;
    const std::unique_ptr<KT_TransLogCp> sub = kept_payload(data_path);
    ASSERT_TRUE(sub);

    struct Case {
        const char* what;
        std::vector<const char*> files;  // below the target folder; the first leads the group
        bool stopped;
    };
    const Case cases[] = {
        {"one new file", {"real/new.txt"}, false},
        {"through a link", {"sub/x.txt"}, false},
        {"onto a link", {"real/link.txt"}, false},
        {"a group with a refusal inside", {"real/b1.txt", "sub/b2.txt", "real/b3.txt"}, false},
        {"a group led by a refusal", {"real/link.txt", "real/c1.txt"}, false},
        {"a stopped group", {"real/s1.txt", "real/s2.txt"}, true},
    };
    // here: run_here of a manager that starts no worker; else queued on the destination's queue.
    auto run_case = [&](const Case& c, KT_FileManStd& man, bool here) {
        KT_FileReqTransCp parent(&src_man, &man,
                                 KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()),
                                 KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()),
                                 KT_FileReqTransParamsCp());
        parent.reset_executed();
        if (c.stopped) parent.stop(KT_STOP_2);
        std::vector<std::unique_ptr<KT_FileReqObs>> obs;
        std::unique_ptr<KT_FileReqCopy> lead;
        for (const char* rel : c.files) {
            auto step = std::make_unique<KT_FileReqCopy>(
                KT_ComplPath(KT_PathMan(), path_of(dst() / rel)), parent, sub.get(),
                KT_ComplPath(KT_PathMan(), data_path), nullptr, KT_FileReqCopy::kDst, 0, 0, 0);
            obs.push_back(std::make_unique<KT_FileReqObs>());
            if (!lead) {
                lead = std::move(step);
            } else {
                lead->add_more(man, std::move(step), obs.back().get());
            }
        }
        if (here) {
            man.run_here(std::move(lead), parent, *obs.front());
        } else {
            std::uint32_t id = 0;
            EXPECT_TRUE(man.add(lead.release(), &parent, obs.front().get(), KT_REQ_STAT_QUEUED,
                                &id));
        }
        std::vector<SideEnd> ends;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            obs[i]->wait();
            const fs::path to = dst() / c.files[i];
            ends.push_back({obs[i]->status(), obs[i]->final(), KT_File::native(obs[i]->why()),
                            fs::is_symlink(to) || !fs::exists(to) ? "-" : read(to)});
        }
        for (const char* rel : c.files)
            if (!fs::is_symlink(dst() / rel)) fs::remove(dst() / rel);
        return ends;
    };
    KT_FileManStd here_man;
    {
        ListsOff off;
        ASSERT_TRUE(here_man.runs_here(KT_REQ_TYPE_COPY));
        for (const Case& c : cases) {
            const std::vector<SideEnd> queued = run_case(c, dst_man, false);
            const std::vector<SideEnd> here = run_case(c, here_man, true);
            EXPECT_EQ(here, queued) << c.what;
        }
    }
    EXPECT_EQ(here_man.ngrells(), 0u);  // every step ran on the calling thread
    // A queue whose requests are listed keeps its copy steps in the list: it runs none here.
    EXPECT_FALSE(here_man.runs_here(KT_REQ_TYPE_COPY));
    // The outcomes themselves, so that both ways cannot be wrong together.
    const std::vector<SideEnd> group = run_case(cases[3], dst_man, false);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0], (SideEnd{KT_REQ_STAT_READY, false, "", "payload"}));
    EXPECT_EQ(group[1].status, KT_REQ_STAT_ERROR);
    EXPECT_EQ(group[1].content, "-");
    EXPECT_EQ(group[2], (SideEnd{KT_REQ_STAT_READY, false, "", "payload"}));
    for (const SideEnd& e : run_case(cases[5], dst_man, false))
        EXPECT_EQ(e, (SideEnd{KT_REQ_STAT_CANCELLED, false, "", "-"}));
    EXPECT_EQ(read(outside / "victim.txt"), "victim");
    EXPECT_FALSE(fs::exists(outside / "x.txt"));
    EXPECT_FALSE(fs::exists(outside / "b2.txt"));
}

// A whole tree copied without request lists: every file arrives, the files it replaces keep
// their permissions, and the destination's manager started no worker of its own for them.
TEST_F(GrellTrans, ATreeCopiedWithoutRequestListsPlacesItsFilesOnTheTransferWorker) {
    make_tree(src());
    write(dst() / "a" / "f1.txt", "old");
    ASSERT_EQ(::chmod((dst() / "a" / "f1.txt").c_str(), 0600), 0);
    ListsOff off;
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    EXPECT_EQ(tree(dst()), tree(src()));
    struct stat info {};
    ASSERT_EQ(::stat((dst() / "a" / "f1.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(dst_man.ngrells(), 0u);
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; })) << "a journal or data area stayed";
}

// A subfolder's start and end reach the transfer worker's status line only while the steps'
// status lines are on (tvx-run switches them off); the top request's always do, and the tree
// arrives the same either way.
TEST_F(GrellTrans, SubfoldersReachTheStatusLineOnlyWhileStepsDo) {
    make_tree(src());
    for (const bool on : {true, false}) {
        SCOPED_TRACE(::testing::Message() << "status lines " << on);
        fs::remove_all(dst());
        fs::create_directories(dst());
        while (KT_Msg* msg = queue.informer().pop()) KT_Informer::destroy(msg);
        KT_Grell::set_step_status(on);
        const KT_REQ_STAT end = run(make(KT_FileReqTransParamsCp()));
        KT_Grell::set_step_status(true);
        ASSERT_EQ(end, KT_REQ_STAT_READY);
        EXPECT_EQ(tree(dst()), tree(src()));
        std::map<std::string, int> words;
        while (KT_Msg* msg = queue.informer().pop()) {
            if (auto* g = dynamic_cast<KT_MsgGrellNtf*>(msg); g && g->ntf() == KT_GRELL_STATUS)
                ++words[KT_File::native(g->status())];
            KT_Informer::destroy(msg);
        }
        // The top request and its subfolders a, a/b and c.
        const int each = on ? 4 : 1;
        EXPECT_EQ(words["Started"], each);
        EXPECT_EQ(words["Ready"], each);
    }
}

TEST(GrellTransNames, DestinationNamesFollowTheNameLists) {
    KTTL::KT_ListVal<KT_String> src, dst, one_src, one_dst;
    for (const char16_t* n : {u"a.txt", u"b.txt"}) ASSERT_TRUE(src.append(KT_String(n)));
    for (const char16_t* n : {u"x.txt", u"y.txt"}) ASSERT_TRUE(dst.append(KT_String(n)));
    ASSERT_TRUE(one_src.append(KT_String(u"left.txt")));
    ASSERT_TRUE(one_dst.append(KT_String(u"right.txt")));
    struct Case {
        const KTTL::KT_ListVal<KT_String>* dst;
        const KTTL::KT_ListVal<KT_String>* src;
        const char16_t* entry;
        bool compare;
        const char16_t* expected;
    };
    for (const Case c :
         {Case{&dst, &src, u"b.txt", false, u"y.txt"}, Case{&dst, &src, u"c.txt", false, u"c.txt"},
          Case{nullptr, &src, u"a.txt", false, u"a.txt"},
          Case{&one_dst, &one_src, u"left.txt", true, u"right.txt"},
          Case{&dst, &src, u"a.txt", true, u"a.txt"}}) {
        EXPECT_EQ(
            KT_GrellTrans::dst_name(c.dst, c.src, KT_String(c.entry), true, nullptr, c.compare),
            KT_String(c.expected))
            << KT_File::native(KT_String(c.entry));
    }
}

// The schedule in a zone far from UTC (UTC+14, no daylight saving), where the local weekday and
// the UTC weekday differ for ten hours of every day.
class MirrorSchedule : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        had_tz_ = tz != nullptr;
        if (had_tz_) old_tz_ = tz;
        ::setenv("TZ", "Pacific/Kiritimati", 1);
        ::tzset();
    }
    void TearDown() override {
        if (had_tz_)
            ::setenv("TZ", old_tz_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    bool had_tz_ = false;
    std::string old_tz_;
};

TEST_F(MirrorSchedule, DaysAreTakenInLocalTime) {
    // 2026-12-13 12:00 local is a Sunday (Saturday 22:00 UTC).
    constexpr std::int64_t kSunNoon = 1797112800;
    constexpr std::int64_t kMon0100 = 1797159600;  // 2026-12-14 01:00 local (Sunday 11:00 UTC)
    constexpr std::int64_t kSun0100 = 1797678000;  // 2026-12-20 01:00 local
    constexpr std::int64_t kOct31 = 1793386800;    // 2026-10-31 09:00 local
    constexpr std::int64_t kDec31 = 1798628400;    // 2026-12-31 01:00 local
    struct Case {
        std::int64_t last;
        std::uint8_t kind;
        std::uint32_t tm_def;
        std::uint16_t dayspec;
        std::int64_t expected;
    };
    for (const Case c : {Case{kSunNoon, KT_GrellTrans::kInterval, 2, 0, kSunNoon + 2},
                         Case{kSunNoon, KT_GrellTrans::kDaily, 3600, 0, kMon0100},
                         Case{kSunNoon, KT_GrellTrans::kWeekly, 3600, 0, kSun0100},
                         Case{kSunNoon, KT_GrellTrans::kWeekly, 3600, 1, kMon0100},
                         // November has no 31st.
                         Case{kOct31, KT_GrellTrans::kMonthly, 3600, 31, kDec31}}) {
        std::int64_t next = 0;
        ASSERT_TRUE(KT_GrellTrans::next_run(c.last, c.kind, c.tm_def, c.dayspec, next));
        EXPECT_EQ(next, c.expected) << "kind " << unsigned{c.kind} << " day " << c.dayspec;
    }
}

TEST_F(MirrorSchedule, InvalidSchedulesAreRefused) {
    struct Case {
        std::uint8_t kind;
        std::uint16_t dayspec;
    };
    for (const Case c : {Case{KT_GrellTrans::kWeekly, 7}, Case{KT_GrellTrans::kMonthly, 0},
                         Case{KT_GrellTrans::kMonthly, 32}, Case{0, 0}, Case{9, 1}}) {
        std::int64_t next = 0;
        EXPECT_FALSE(KT_GrellTrans::next_run(1797112800, c.kind, 0, c.dayspec, next))
            << unsigned{c.kind} << " " << c.dayspec;
    }
}

TEST_F(GrellTrans, CopiesRunInBatchesOfTheTemporaryFileLimit) {
    for (const char* name : {"e.txt", "D.txt", "c.txt", "B.txt", "a.txt"})
        write(src() / name, name);
    int batches = 0;
    queue.set_batch_hook([&] { ++batches; });
    queue.set_ntmpfiles(2);
    ASSERT_EQ(run(make(KT_FileReqTransParamsCp())), KT_REQ_STAT_READY);
    EXPECT_EQ(batches, 3);  // two, two, one
    EXPECT_EQ(tree(dst()), tree(src()));
}

TEST_F(GrellTrans, AMoveDeletesOnlyTheSourcesThatWereCopied) {
    write(src() / "moved.txt", "m");
    write(src() / "refused.txt", "new");
    write(dst() / "refused.txt", "old");  // not overwritten without forced execution
    KT_FileReqTransParamsCp params;
    params.set_del_src(true);
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "moved.txt"), "m");
    EXPECT_FALSE(fs::exists(src() / "moved.txt"));
    EXPECT_EQ(read(src() / "refused.txt"), "new");
    EXPECT_EQ(read(dst() / "refused.txt"), "old");
}

TEST_F(GrellTrans, TheJournalFolderIsNeverCopied) {
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, native_of(src() / "journals")));
    ASSERT_TRUE(KT_TmpFileMan::singleton().init());
    write(src() / "a.txt", "a");
    ASSERT_EQ(run(make(KT_FileReqTransParamsCp())), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dst() / "journals"));
}

// A hidden data area (of a copy in progress into that folder, by this request or another) is
// neither copied as a source file nor deleted as a destination-only one.
TEST_F(GrellTrans, DataAreasOfCopiesInProgressAreNeitherCopiedNorDeleted) {
    write(src() / "a.txt", "a");
    write(src() / ".tvx-0123456789abcdef.part", "theirs");
    write(dst() / ".tvx-fedcba9876543210.part", "in flight");
    write(dst() / "stale.txt", "s");
    KT_FileReqTransParamsCp params;
    params.set_op_mode(KT_FileReqTransCp::kSync);
    params.set_forced_exec(KT_FEXEC_ON);
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dst() / "stale.txt"));
    EXPECT_FALSE(fs::exists(dst() / ".tvx-0123456789abcdef.part"));
    EXPECT_EQ(read(dst() / ".tvx-fedcba9876543210.part"), "in flight");
}

// The copy renamed into place keeps the permissions of the file it replaces; a new one gets
// those of a file created there.
TEST_F(GrellTrans, ACopyKeepsThePermissionsOfTheFileItReplaces) {
    write(src() / "old.txt", "new text");
    write(src() / "new.txt", "n");
    write(dst() / "old.txt", "old");
    ASSERT_EQ(::chmod((dst() / "old.txt").c_str(), 0640), 0);
    // The process's mask as /proc tells it (read, not changed: other threads create files).
    unsigned mask = 022;
    std::ifstream status_file("/proc/self/status");
    for (std::string line; std::getline(status_file, line);)
        if (line.rfind("Umask:", 0) == 0)
            mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "old.txt"), "new text");
    struct stat info {};
    ASSERT_EQ(::stat((dst() / "old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat((dst() / "new.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; })) << "a data area stayed";
}

// Small files go to the local worker several at a time, which places them through folders it
// keeps open while it carries them out: files of several folders, some replacing files of other
// permissions, each land whole in their own folder with the permissions their rule gives, and a
// second copy into another folder is placed there, not where the first one's files went.
TEST_F(GrellTrans, FilesPlacedTogetherLandInTheirOwnFoldersWithTheirPermissions) {
    unsigned mask = 022;
    std::ifstream status_file("/proc/self/status");
    for (std::string line; std::getline(status_file, line);)
        if (line.rfind("Umask:", 0) == 0)
            mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    const std::vector<std::string> folders = {"", "a", "a/b"};
    for (const std::string& folder : folders) {
        fs::create_directories(src() / folder);
        fs::create_directories(dst() / folder);
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            write(src() / folder / name, folder + "/" + name);
            if (i % 3 == 0) {
                write(dst() / folder / name, "old");
                ASSERT_EQ(::chmod((dst() / folder / name).c_str(), i % 2 ? 0600 : 0640), 0);
            }
        }
    }
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    ASSERT_EQ(run(make(params)), KT_REQ_STAT_READY);
    for (const std::string& folder : folders)
        for (int i = 0; i < 40; ++i) {
            const std::string name = "f" + std::to_string(i) + ".txt";
            const fs::path to = dst() / folder / name;
            EXPECT_EQ(read(to), folder + "/" + name) << to;
            struct stat info {};
            ASSERT_EQ(::stat(to.c_str(), &info), 0) << to;
            const unsigned want = i % 3 != 0 ? 0644u & ~mask : i % 2 ? 0600u : 0640u;
            EXPECT_EQ(info.st_mode & 07777, want) << to;
        }

    const fs::path other = scratch.at("other");
    fs::create_directories(other);
    auto* again = new KT_FileReqTransCp(
        &src_man, &dst_man, KT_TransFileSet(path_of(src() / "a"), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(other), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    ASSERT_EQ(run(again), KT_REQ_STAT_READY);
    for (int i = 0; i < 40; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        EXPECT_EQ(read(other / name), "a/" + name);
        EXPECT_EQ(read(other / "b" / name), "a/b/" + name);
    }
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; })) << "a data area stayed";
}

// A data area outside the journal folder is deleted only when its name has the hidden form and
// it is a plain file; a sub-journal takes its data area with it.
TEST_F(GrellTrans, ADataAreaIsDeletedOnlyInItsOwnForm) {
    KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    const fs::path area = dst() / ".tvx-00000000000000aa.part";
    write(area, "partial");
    write(dst() / "notes.txt", "mine");
    write(scratch.at("outside.txt"), "o");
    fs::create_symlink(scratch.at("outside.txt"), dst() / ".tvx-00000000000000bb.part");
    EXPECT_FALSE(tmp.del_data(native_of(dst() / "notes.txt")));
    EXPECT_TRUE(fs::exists(dst() / "notes.txt"));
    EXPECT_FALSE(tmp.del_data(native_of(dst() / ".tvx-00000000000000bb.part")));
    EXPECT_EQ(read(scratch.at("outside.txt")), "o");
    EXPECT_TRUE(tmp.del_data(native_of(dst() / ".tvx-00000000000000cc.part"))) << "absent";

    const KT_String sub = tmp.tmp_name(KT_PATH_REQUESTS, KT_String(u"f.bin"));
    ASSERT_FALSE(sub.empty());
    {
        auto log = KT_TransLogCp::kept(sub, KT_FileData(), false, KT_TRANS_BINARY,
                                       KT_TRANS_BINARY, 0, native_of(area));
        ASSERT_TRUE(log && log->valid());
    }
    EXPECT_TRUE(tmp.del_sub(sub));
    EXPECT_FALSE(fs::exists(area));
    EXPECT_FALSE(fs::exists(KT_File::native(sub)));
}

// A bare data area is told by its place and its whole name, never by what it holds: nothing
// else in the journal folder has that form, and one holding a sub-journal is deleted unread.
TEST_F(GrellTrans, ADoneFileRenamedIntoPlaceLeavesNoDataAreaToLookFor) {
    // Small files go bare: each record names its data area until the area is renamed into
    // place and the record written done; then the record names nothing any more, so that the
    // journal's deletion at the request's end has nothing to look for. A folder of 300 files is
    // one batch whose done records go to the journal in several stretches.
    for (const int count : {3, 300}) {
        SCOPED_TRACE(count);
        fs::remove_all(src());
        fs::remove_all(dst());
        fs::create_directories(src());
        fs::create_directories(dst());
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            files.push_back("f" + std::to_string(i) + ".bin");
            write(src() / files.back(), std::string(1000 + i * 7, static_cast<char>('a' + i % 26)));
        }
        queue.set_keep_finished(true);
        KT_FileReqTransCp* req = make(KT_FileReqTransParamsCp());
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        for (int i = 0; i < count; ++i) {
            const std::string& f = files[static_cast<std::size_t>(i)];
            EXPECT_EQ(read(dst() / f), std::string(1000 + i * 7, static_cast<char>('a' + i % 26)))
                << f;
            KT_String sub(u"unset");
            EXPECT_EQ(req->log().status(KT_PathDefDir(path_of(src() / f), false), &sub, nullptr,
                                        nullptr, nullptr, nullptr),
                      KT_CP_DONE)
                << f;
            EXPECT_TRUE(sub.empty()) << f << ": " << KT_File::native(sub);
        }
        const fs::path part = KT_File::native(KT_TmpFileMan::singleton().str_path_log() +
                                              KT_String(KT_TmpFileMan::kPartFolder));
        ASSERT_TRUE(fs::is_directory(part));  // the files did go bare
        EXPECT_TRUE(fs::is_empty(part));
    }
}

TEST_F(GrellTrans, ABareDataAreaIsToldByItsExactNameAndNeverRead) {
    KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    const KT_String log = tmp.str_path_log();
    const std::vector<std::pair<std::u16string, bool>> names = {
        {u"part/0123456789abcdef.part", true},
        {u"temp/0123456789abcdef.part", false},   // a sub-journal's place
        {u"0123456789abcdef.part", false},        // the folder itself
        {u"part/0123456789ABCDEF.part", false},   // upper case
        {u"part/0123456789abcde.part", false},    // 15 digits
        {u"part/0123456789abcdef.parts", false},
        {u"part/.tvx-0123456789abcdef.part", false},
        {u"part/x/0123456789abcdef.part", false},
        {u"part/../0123456789abcdef.part", false},
    };
    for (const auto& [name, bare] : names)
        EXPECT_EQ(tmp.is_bare_area(log + KT_String(name.c_str())), bare)
            << KT_File::native(KT_String(name.c_str()));
    EXPECT_FALSE(tmp.is_bare_area(native_of(dst() / "0123456789abcdef.part")));

    // A look-alike: a bare data area holding the bytes of a sub-journal that names a data area
    // outside. Deleting it as a record's subordinate name takes it alone.
    const fs::path victim = scratch.at("outside") / ".tvx-00000000000000ab.part";
    write(victim, "victim");
    // Nor is any other file of part/ read as a sub-journal.
    for (const char16_t* leaf : {u"part/00000000000000cd.part", u"part/f.bin"}) {
        const KT_String planted = log + KT_String(leaf);
        {
            auto sub = KT_TransLogCp::kept(planted, KT_FileData(), false, KT_TRANS_BINARY,
                                           KT_TRANS_BINARY, 0, native_of(victim));
            ASSERT_TRUE(sub && sub->valid());
        }
        EXPECT_EQ(KT_TransLogCp::data_file_of(planted), native_of(victim)) << "it reads as one";
        EXPECT_TRUE(tmp.in_part(planted));
        EXPECT_TRUE(tmp.del_sub(planted));
        EXPECT_FALSE(fs::exists(KT_File::native(planted)));
        EXPECT_EQ(read(victim), "victim");
    }
}

// A small file copied in one piece has no sub-journal: its copy record names its data area in the
// journal folder's part/. The states a kill leaves behind at each point of such a file, each
// restarted from its journal in a new queue:
//   before data / mid-data: the data area is there, empty or part-written, the destination
//     absent: it goes and the file is fetched anew;
//   after placement, before the record: the data area is gone (renamed into place), the record
//     in progress: the file is taken as placed, never fetched again;
//   after the record: done, never fetched again;
//   a planted look-alike: the data area holds a sub-journal naming a file outside, which stays
//     where it is, untouched.
// The sources are rewritten between the kill and the restart with their lengths and times kept,
// so a file fetched again shows the new bytes and one kept shows the old.
TEST_F(GrellTrans, ASmallFileRecordedByItsDataAreaAloneResumesFromEveryKillPoint) {
    const std::vector<std::string> files = {"a.bin", "b.bin", "c.bin"};
    std::map<std::string, std::string> old_bytes;
    std::map<std::string, std::string> new_bytes;
    for (std::size_t i = 0; i < files.size(); ++i) {
        old_bytes[files[i]] = std::string(3000 + 1000 * i, static_cast<char>('a' + i));
        new_bytes[files[i]] = std::string(3000 + 1000 * i, static_cast<char>('A' + i));
        write(src() / files[i], old_bytes[files[i]]);
    }
    // One file a batch: when the second batch's files are placed and made durable, the first is
    // done, the second placed with its record in progress, the third not begun. The on-disk
    // state there is what SIGKILL leaves: it is copied as it stands.
    const fs::path snap = scratch.at("snapshot");
    int batches = 0;
    queue.set_ntmpfiles(1);
    queue.set_batch_hook([&] {
        if (++batches != 2) return;
        fs::create_directories(snap);
        fs::copy(scratch.at("requests"), snap / "requests", fs::copy_options::recursive);
        fs::copy(dst(), snap / "dst", fs::copy_options::recursive);
    });
    // A top request names what it copies (its journal is read back only then).
    KTTL::KT_ListVal<KT_String> names;
    for (const auto& f : files) ASSERT_TRUE(names.append(native_of(f)));
    auto* first = new KT_FileReqTransCp(
        &src_man, &dst_man, KT_TransFileSet(path_of(src()), names),
        KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsCp());
    first->set_man_ids(copy_child::man_id(u"left"), copy_child::man_id(u"right"));
    ASSERT_EQ(run(first), KT_REQ_STAT_READY);
    queue.set_batch_hook({});
    ASSERT_TRUE(fs::exists(snap / "requests")) << "no second batch";
    ASSERT_FALSE(fs::exists(snap / "dst" / "c.bin"));
    ASSERT_EQ(read(snap / "dst" / "b.bin"), old_bytes["b.bin"]);
    std::size_t in_temp = 0;
    for (const auto& e : fs::directory_iterator(snap / "requests" / "temp"))
        in_temp += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(in_temp, 0u) << "a small file had a sub-journal";
    fs::path journal;
    for (const auto& e : fs::directory_iterator(snap / "requests"))
        if (e.is_regular_file()) journal = scratch.at("requests") / e.path().filename();
    ASSERT_FALSE(journal.empty());
    // The queue deletes the finished request's journal after its end: wait for that before the
    // cases below replace the folder, or the two removals race.
    ASSERT_TRUE(eventually([&] { return !fs::exists(journal); }));

    // Rewritten sources, same lengths and times.
    for (const auto& f : files) {
        struct stat info {};
        ASSERT_EQ(::stat((src() / f).c_str(), &info), 0);
        write(src() / f, new_bytes[f]);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (src() / f).c_str(), times, 0), 0);
    }
    const fs::path victim = scratch.at("outside") / ".tvx-00000000000000ab.part";

    enum class Kill { kBeforeData, kMidData, kPlaced, kPlanted };
    struct Case {
        const char* what;
        Kill kill;
        bool b_fetched_again;
    };
    const Case cases[] = {
        {"before data", Kill::kBeforeData, true},
        {"mid-data", Kill::kMidData, true},
        {"after placement, before the record", Kill::kPlaced, false},
        {"a planted look-alike", Kill::kPlanted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(scratch.at("requests"));
        fs::remove_all(dst());
        fs::copy(snap / "requests", scratch.at("requests"), fs::copy_options::recursive);
        fs::copy(snap / "dst", dst(), fs::copy_options::recursive);
        write(victim, "victim");
        ASSERT_TRUE(KT_TmpFileMan::singleton().init());

        std::unique_ptr<KT_FileReq> restored(KT_FileReqTransCp::make(native_of(journal)));
        ASSERT_TRUE(restored->trans_ops()->journal()->restore());
        auto* cp = dynamic_cast<KT_FileReqTransCp*>(restored.get());
        ASSERT_NE(cp, nullptr);
        KT_String sub;
        EXPECT_EQ(cp->log().status(KT_PathDefDir(path_of(src() / "a.bin"), false), nullptr,
                                   nullptr, nullptr, nullptr, nullptr),
                  KT_CP_DONE);
        ASSERT_EQ(cp->log().status(KT_PathDefDir(path_of(src() / "b.bin"), false), &sub, nullptr,
                                   nullptr, nullptr, nullptr),
                  KT_CP_RUNNING);
        ASSERT_TRUE(KT_TmpFileMan::singleton().is_bare_area(sub)) << KT_File::native(sub);
        const fs::path area = KT_File::native(sub);
        ASSERT_FALSE(fs::exists(area));
        // The state an earlier kill leaves: the data area made and named, the destination not
        // there yet.
        if (c.kill != Kill::kPlaced) {
            fs::remove(dst() / "b.bin");
            write(area, c.kill == Kill::kMidData ? old_bytes["b.bin"].substr(0, 1500) : "");
        }
        if (c.kill == Kill::kPlanted) {
            fs::remove(area);
            auto planted = KT_TransLogCp::kept(sub, KT_FileData(), false, KT_TRANS_BINARY,
                                               KT_TRANS_BINARY, 0, native_of(victim));
            ASSERT_TRUE(planted && planted->valid());
        }

        copy_child::ManLookup lookup;
        lookup.mans = {{copy_child::man_id(u"left"), &src_man},
                       {copy_child::man_id(u"right"), &dst_man}};
        ASSERT_TRUE(restored->trans_ops()->bind_mans(lookup));
        KT_FileTransQueue again;
        again.set_ntmpfiles(1);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(again.add(restored.release(), nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);

        // (Compared whole, reported by their first byte: old files are lower case, new upper.)
        const auto first_byte = [&](const char* f) { return read(dst() / f).substr(0, 1); };
        EXPECT_TRUE(read(dst() / "a.bin") == old_bytes["a.bin"])
            << "a done file was fetched again: " << first_byte("a.bin");
        EXPECT_TRUE(read(dst() / "b.bin") ==
                    (c.b_fetched_again ? new_bytes["b.bin"] : old_bytes["b.bin"]))
            << first_byte("b.bin");
        EXPECT_TRUE(read(dst() / "c.bin") == new_bytes["c.bin"]) << first_byte("c.bin");
        EXPECT_EQ(read(victim), "victim");
        for (const auto& e : fs::directory_iterator(dst()))
            EXPECT_TRUE(e.path().filename() == "a.bin" || e.path().filename() == "b.bin" ||
                        e.path().filename() == "c.bin")
                << e.path();
        EXPECT_TRUE(eventually([&] { return leftovers() == 0; })) << "a data area stayed";
    }
}

// A file that is no regular file is refused for good: skipped at once, the rest copied.
TEST_F(GrellTrans, AFileThatCannotBeReadIsSkippedAndTheRestCopied) {
    write(src() / "a.txt", "a");
    ASSERT_EQ(::mkfifo((src() / "pipe").c_str(), 0600), 0);  // never read as a file
    write(src() / "z.txt", "z");
    queue.set_keep_finished(true);
    KT_FileReqTransCp* req = make(KT_FileReqTransParamsCp());
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(dst() / "a.txt"), "a");
    EXPECT_EQ(read(dst() / "z.txt"), "z");
    EXPECT_FALSE(fs::exists(dst() / "pipe"));
    EXPECT_TRUE(journal_has(*req, u"The file pipe is skipped: "));
    EXPECT_EQ(req->log().status(KT_PathDefDir(path_of(src() / "pipe"), false), nullptr, nullptr,
                                nullptr, nullptr, nullptr),
              KT_CP_SKIP_ERRORS);
}

// A batch larger than one stretch: its files pass from their source side to their destination
// side while the later ones are still being started; a failing file among them is skipped alone.
TEST_F(GrellTrans, ALargeBatchPassesItsFilesOnInStretches) {
    for (int i = 0; i < 150; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        write(src() / name, std::string(static_cast<std::size_t>(i) * 37 + 1, 'a' + i % 26));
    }
    ASSERT_EQ(::mkfifo((src() / "f100.pipe").c_str(), 0600), 0);
    queue.set_keep_finished(true);
    KT_FileReqTransCp* req = make(KT_FileReqTransParamsCp());
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(tree(dst()), tree(src()));  // the regular files, all 150
    EXPECT_FALSE(fs::exists(dst() / "f100.pipe"));
    EXPECT_TRUE(journal_has(*req, u"The file f100.pipe is skipped: "));
}

TEST_F(GrellTrans, AFreshRequestWritesItsWarningsInOrder) {
    write(src() / "a.txt", "a");
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    KT_FileFilterElem only_txt;
    ASSERT_TRUE(only_txt.set_str_patt(KT_String(u"*.txt")));
    KT_FileFilter filter;
    filter.set_elem(0, only_txt);
    params.set_filter(filter);
    KT_DstFileNameMan names;
    names.set_cmd(KT_DST_REN_LOWER);
    params.set_dfnm(names);
    KT_FileReqTransCp* req = make(params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    auto at = [&](const std::u16string& text) { return journal_at(*req, text); };
    const auto started = at(u"Started");
    const auto filter_warning = at(u"WARNING! File filter in effect.");
    const auto names_warning = at(u"WARNING! File name conversions in effect.");
    const auto terminated = at(u"Terminated");
    ASSERT_NE(terminated, std::string::npos);
    EXPECT_LT(started, filter_warning);
    EXPECT_LT(filter_warning, names_warning);
    EXPECT_LT(names_warning, terminated);
    EXPECT_EQ(at(u"WARNING! Overwrite rules in effect."), std::string::npos);
}

TEST_F(GrellTrans, AMissingSourceEndsInAnErrorResult) {
    fs::remove_all(src());
    KT_FileReqTransParamsCp params;
    params.set_id_ret(native_of(scratch.at("result.txt")));
    EXPECT_EQ(run(make(params)), KT_REQ_STAT_ERROR);
    EXPECT_EQ(read(scratch.at("result.txt")).rfind("1.0\r\n0\r\nError\r\n", 0), 0u);
    EXPECT_TRUE(eventually([&] { return leftovers() == 0; }));
}

TEST_F(GrellTrans, AMirrorStoppedToGoOnLaterKeepsRunningInItsJournal) {
    write(src() / "a.txt", "a");
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    params.set_op_mode(KT_FileReqTransCp::kMirror);
    params.set_mirror_tm(KT_GrellTrans::kDaily);
    KT_FileReqTransCp* req = make(params);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(eventually([&] { return req->rounds() >= 1; }));
    req->stop(KT_STOP_2);
    obs.wait();
    EXPECT_EQ(req->log().req_status(), KT_REQ_STAT_RUNNING);
    EXPECT_FALSE(journal_has(*req, u"Terminated"));
}

TEST_F(GrellTrans, ARequestOfAQueueThatEndsKeepsItsJournal) {
    write(src() / "a.txt", "a");
    {
        KT_FileTransQueue ending;
        KT_FileReqTransCp* req = make(KT_FileReqTransParamsCp());
        req->set_paused(true);  // it never finishes before the queue ends
        std::uint32_t id = 0;
        ASSERT_TRUE(ending.add(req, nullptr, nullptr, KT_REQ_STAT_QUEUED, &id));
        ASSERT_TRUE(eventually([&] { return leftovers() == 1; }));
    }
    EXPECT_EQ(leftovers(), 1u);  // the journal, for the next start
}

TEST_F(GrellTrans, SynchroniseWithNamedSourcesDeletesNothing) {
    write(src() / "a.txt", "a");
    write(src() / "b.txt", "b");
    write(dst() / "stale.txt", "s");
    KTTL::KT_ListVal<KT_String> names;
    ASSERT_TRUE(names.append(KT_String(u"a.txt")));
    ASSERT_TRUE(names.append(KT_String(u"gone.txt")));
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    params.set_op_mode(KT_FileReqTransCp::kSync);
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransCp(
        &src_man, &dst_man, KT_TransFileSet(path_of(src()), names),
        KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()), params);
    // The name that is not there makes the request end in error, forced execution or not; what
    // was named and found is copied all the same.
    ASSERT_EQ(run(req), KT_REQ_STAT_ERROR);
    EXPECT_EQ(req->log().last_err(), KT_String(u"The file(s) gone.txt could not be found."));
    EXPECT_EQ(read(dst() / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(dst() / "b.txt"));  // not named
    EXPECT_TRUE(fs::exists(dst() / "stale.txt"));
}

// The request-information window asks a request for its log through a task of the queue: the
// copy request's journal puts its family on display and answers through the log informer.
TEST_F(GrellTrans, ALogQueryReachesTheCopyRequestsJournal) {
    KT_TransLogTrans::clr_req_query();
    KT_Informer ui(false);
    KT_TransLogTrans::set_log_informer(&ui);
    write(src() / "a.txt", "abc");
    KT_FileReqTransParamsCp params;
    KT_FileReqTransCp* req = make(params);
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, nullptr, KT_REQ_STAT_SUSPENDED, &id));
    ASSERT_TRUE(queue.add_task(
        KT_FileReqTaskInfo(id, &ui, KT_FILE_REQ_LOG_LINES | KT_FileReqTaskInfo::kWithInfo, 4,
                           static_cast<KT_PROC_CHECK>(KT_TransLogTrans::kProcDone))));
    KT_MsgReqLog* shown = nullptr;
    std::unique_ptr<KT_Msg, void (*)(const KT_Msg*)> msg(nullptr, &KT_Informer::destroy);
    ASSERT_TRUE(eventually([&] {
        msg.reset(ui.pop());
        shown = dynamic_cast<KT_MsgReqLog*>(msg.get());
        return shown != nullptr;
    }));
    EXPECT_EQ(KT_TransLogTrans::id_log_req(), id);
    EXPECT_EQ(shown->id_log_query(), 4u);
    EXPECT_EQ(shown->log_this(), req->log().file_name());
    EXPECT_TRUE(shown->log().flags() & KT_FILE_REQ_LOG_INFO);
    EXPECT_EQ(shown->log().info().status(), KT_REQ_STAT_SUSPENDED);
    // While it is on display, its journal's messages follow at once.
    req->journal_msg(KT_String(u"note for the window"));
    msg.reset(ui.pop());
    shown = dynamic_cast<KT_MsgReqLog*>(msg.get());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->log().list_elems().size(), 1u);
    EXPECT_EQ(shown->log().list_elems()[0]->main(), u"note for the window");
    KT_TransLogTrans::clr_req_query();
    KT_TransLogTrans::set_log_informer(nullptr);
}

// The per-file sub-journals report to the request: each copied file's record ends finished with
// its bytes counted, and while the request runs its progress text shows the bytes done. Small
// files ending within the same 250 ms still count whole: the bytes the request reached at its end
// are every byte copied.
TEST_F(GrellTrans, FilesReportTheirProgressToTheRequest) {
    const std::string big(3 << 20, 'p');
    write(src() / "big.bin", big);
    write(src() / "small.txt", "abc");
    std::int64_t smalls = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string bytes(static_cast<std::size_t>(100 + i * 37), 's');
        write(src() / ("s" + std::to_string(i) + ".bin"), bytes);
        smalls += static_cast<std::int64_t>(bytes.size());
    }
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    KT_FileReqTransCp* req = make(params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    for (const auto& [name, size] :
         {std::pair<const char*, std::size_t>{"big.bin", big.size()}, {"small.txt", 3}}) {
        SCOPED_TRACE(name);
        KT_TransLogFileGrpFopCp rec;
        ASSERT_TRUE(req->log().record(KT_PathDefDir(path_of(src() / name), false), rec));
        EXPECT_EQ(rec.prog, KT_TransLogCp::kProgDone);
        EXPECT_EQ(rec.transferred, static_cast<std::int64_t>(size));
    }
    std::int64_t done = 0;
    std::int64_t total = 0;
    req->log().sum_sz(done, total, true, 0);
    const std::int64_t copied = static_cast<std::int64_t>(big.size() + 3) + smalls;
    EXPECT_EQ(done, copied);
    // The request's own progress text is cleared once it has ended; the bytes it reached stay.
    EXPECT_TRUE(req->prog().empty());
    std::int64_t reached = -1;
    std::int64_t of = -1;
    req->prog_bytes(reached, of);
    EXPECT_EQ(reached, copied);
}

// The request's progress text: the bytes done and, with a known total, the percentage; a report
// within 250 ms of the last one leaves the text as it is. A finished file's bytes count at once
// (the request's figures are exact whenever it ends); its text waits for the next report due.
TEST_F(GrellTrans, TheProgressTextShowsTheBytesAndThePercentage) {
    write(src() / "a.bin", std::string(1000, 'a'));
    KT_FileReqTransParamsCp params;
    std::unique_ptr<KT_FileReqTransCp> req(make(params));
    ASSERT_TRUE(req->req_preadd());
    const KT_PathDefDir key(path_of(src() / "a.bin"), false);
    KT_TransLogFileGrpFopCp probe;
    probe.path_src = key;
    probe.path_dst = KT_PathDefDir(path_of(dst() / "a.bin"), false);
    probe.status = KT_CP_RUNNING;
    probe.kind = KT_TransLogTransCp::kTransfer;
    ASSERT_TRUE(req->log().set_status(probe, nullptr));
    req->add_total(1000);
    ASSERT_TRUE(req->update_prog(key, 40, 400, 1000));
    const std::u16string first(req->prog().view());
    EXPECT_NE(first.find(u"40%"), std::u16string::npos);
    // Too soon for another report of the same file in progress.
    ASSERT_TRUE(req->update_prog(key, 50, 500, 1000));
    EXPECT_EQ(std::u16string(req->prog().view()), first);
    // A whole count short of the file's end is recorded at once; the text waits for the end.
    ASSERT_TRUE(req->update_prog(key, 100, 1000, 1000));
    EXPECT_EQ(std::u16string(req->prog().view()), first);
    KT_TransLogFileGrpFopCp rec;
    ASSERT_TRUE(req->log().record(key, rec));
    EXPECT_EQ(rec.transferred, 1000);
    // A finished file within the 250 ms: its bytes count at once, the text waits.
    ASSERT_TRUE(req->update_prog(key, KT_TransLogCp::kProgDone, 1000, 1000));
    EXPECT_EQ(std::u16string(req->prog().view()), first);
    std::int64_t done = -1;
    std::int64_t total = -1;
    req->prog_bytes(done, total);
    EXPECT_EQ(done, 1000);
    EXPECT_EQ(total, 1000);
    // Once the 250 ms have passed, the next report shows it.
    EXPECT_TRUE(eventually([&] {
        return req->update_prog(key, KT_TransLogCp::kProgDone, 1000, 1000) &&
               std::u16string(req->prog().view()).find(u"100%") != std::u16string::npos;
    }));
    EXPECT_TRUE(req->req_prerm());
}

// A subfolder's request reports to its top request: the bytes of the whole family make up the
// top request's progress text.
TEST_F(GrellTrans, TheTopRequestShowsTheProgressOfTheWholeFamily) {
    std::unique_ptr<KT_FileReqTransCp> top(make(KT_FileReqTransParamsCp()));
    ASSERT_TRUE(top->req_preadd());
    const KTTL::KT_ListVal<KT_String> none;
    KT_FileReqTransCp child(*top, KT_TransFileSet(path_of(src() / "a"), none),
                            KT_TransFileSet(path_of(dst() / "a"), none));
    ASSERT_TRUE(child.create_child_log(1, top->log().file_name()));
    child.set_parent(top.get());
    const KT_PathDefDir key(path_of(src() / "a/x.bin"), false);
    KT_TransLogFileGrpFopCp probe;
    probe.path_src = key;
    probe.path_dst = KT_PathDefDir(path_of(dst() / "a/x.bin"), false);
    probe.status = KT_CP_RUNNING;
    ASSERT_TRUE(child.log().set_status(probe, nullptr));
    top->add_total(1000);
    child.add_total(1000);
    ASSERT_TRUE(child.update_prog(key, KT_TransLogCp::kProgDone, 1000, 1000));
    EXPECT_NE(std::u16string(top->prog().view()).find(u"50%"), std::u16string::npos)
        << KT_File::native(top->prog());
    EXPECT_TRUE(child.prog().empty());
    (void)child.log().del_log();
    EXPECT_TRUE(top->req_prerm());
}

TEST_F(GrellTrans, TheFamilyProgressCountsEveryLevelBelowTheTop) {
    // A folder's folder: the top request sums the bytes of its child's and its grandchild's
    // journals, whichever of them reports.
    std::unique_ptr<KT_FileReqTransCp> top(make(KT_FileReqTransParamsCp()));
    ASSERT_TRUE(top->req_preadd());
    const std::unique_ptr<KT_FileReqTransCp> child = sub_req(*top, "a");
    const std::unique_ptr<KT_FileReqTransCp> grandchild = sub_req(*child, "a/b");
    const auto running = [&](KT_FileReqTransCp& req, const char* name) {
        const KT_PathDefDir key(path_of(src() / name), false);
        KT_TransLogFileGrpFopCp probe;
        probe.path_src = key;
        probe.path_dst = KT_PathDefDir(path_of(dst() / name), false);
        probe.status = KT_CP_RUNNING;
        EXPECT_TRUE(req.log().set_status(probe, nullptr));
        return key;
    };
    const KT_PathDefDir deep = running(*grandchild, "a/b/y.bin");
    const KT_PathDefDir mid = running(*child, "a/x.bin");
    top->add_total(4000);
    ASSERT_TRUE(grandchild->update_prog(deep, KT_TransLogCp::kProgDone, 1000, 1000));
    EXPECT_NE(std::u16string(top->prog().view()).find(u"25%"), std::u16string::npos)
        << KT_File::native(top->prog());
    // The next text waits for its time; the bytes reached are counted at once.
    ASSERT_TRUE(child->update_prog(mid, KT_TransLogCp::kProgDone, 2000, 2000));
    std::int64_t done = 0;
    std::int64_t total = 0;
    top->prog_bytes(done, total);
    EXPECT_EQ(done, 3000);
    EXPECT_EQ(total, 4000);
    (void)grandchild->log().del_log();
    (void)child->log().del_log();
    EXPECT_TRUE(top->req_prerm());
}

KTTL::KT_ListVal<KT_String> names_of(std::initializer_list<const char16_t*> names) {
    KTTL::KT_ListVal<KT_String> out;
    for (const char16_t* n : names) (void)out.append(KT_String(n));
    return out;
}

// The identity of a local data source, so that the journal knows both sides are local.
KT_FileManId local_id() {
    return KT_FileManId(KT_DsId(1, KT_String(u"local"), KT_String(), KT_String()), 1);
}

// A comparison reads both sides, records one outcome per entry (also for entries on one side
// only) and changes nothing on either side.
TEST_F(GrellTrans, ACompareRecordsEveryEntryAndWritesNothing) {
    struct Case {
        const char* what;
        std::uint8_t method;          // bit 1 lengths, bit 4 contents
        std::uint8_t differ_outcome;  // of two files of equal length and other bytes
    };
    for (const Case c :
         {Case{"contents", 1 | 4, KT_CP_CMP_DIFFER}, Case{"lengths only", 1, KT_CP_CMP_MATCH}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(src());
        fs::remove_all(dst());
        write(src() / "same.txt", "abc");
        write(dst() / "same.txt", "abc");
        write(src() / "differ.txt", "abc");
        write(dst() / "differ.txt", "abd");
        write(src() / "src_only.txt", "s");
        write(dst() / "dst_only.txt", "d");
        write(src() / "sub/inner.txt", "inner");
        write(dst() / "sub/inner.txt", "inneR");
        const auto before_src = tree(src());
        const auto before_dst = tree(dst());
        queue.set_keep_finished(true);
        KT_FileReqTransParamsCp params;
        params.set_cmp_method(c.method);
        params.set_forced_exec(KT_FEXEC_ON);  // compare contents without asking
        KT_FileReqTransCp* req = make(params);
        req->log().set_fileop(KT_FILEOP_COMPARE);
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        EXPECT_EQ(tree(src()), before_src);
        EXPECT_EQ(tree(dst()), before_dst);
        auto outcome = [&](const fs::path& p) {
            // A subfolder's entries are recorded by the child request of that folder.
            KT_FileReqTransCp* at = req;
            if (p.parent_path() != src())
                at = dynamic_cast<KT_FileReqTransCp*>(
                    req->log().req_cp(KT_PathDefDir(path_of(p.parent_path()), true)));
            KT_TransLogFileGrpFopCp rec;
            if (!at || !at->log().record(KT_PathDefDir(path_of(p), false), rec)) return 0xFF;
            EXPECT_EQ(rec.status, KT_CP_DONE) << p;
            return int{rec.cmp};
        };
        EXPECT_EQ(outcome(src() / "same.txt"), KT_CP_CMP_MATCH);
        EXPECT_EQ(outcome(src() / "differ.txt"), c.differ_outcome);
        EXPECT_EQ(outcome(src() / "src_only.txt"), KT_CP_CMP_NO_DST);
        EXPECT_EQ(outcome(src() / "dst_only.txt"), KT_CP_CMP_NO_SRC);
        EXPECT_EQ(outcome(src() / "sub/inner.txt"), c.differ_outcome);
        EXPECT_EQ(req->log().phase(), KT_TransLogTransCp::kDone);
    }
}

// A find between two local folders moves nothing: the files passing the filter, their contents
// included, are recorded as found.
TEST_F(GrellTrans, AFindRecordsTheFilesWhoseContentsMatch) {
    write(src() / "a.txt", "a needle in here");
    write(src() / "b.txt", "nothing");
    write(src() / "c.log", "needle");
    queue.set_keep_finished(true);
    KT_FileReqTransParamsCp params;
    KT_FileFilterElem elem;
    ASSERT_TRUE(elem.set_str_patt(KT_String(u"*.txt")));
    ASSERT_TRUE(elem.set_str_cont(KT_String(u"needle")));
    KT_FileFilter filter;
    filter.set_elem(0, elem);
    params.set_filter(filter);
    auto* req = new KT_FileReqTransCp(
        &src_man, &src_man, KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()),
        KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()), params);
    req->set_man_ids(local_id(), local_id());
    req->log().set_fileop(KT_FILEOP_FIND);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    auto rec_of = [&](const char* name, KT_TransLogFileGrpFopCp& rec) {
        return req->log().record(KT_PathDefDir(path_of(src() / name), false), rec);
    };
    KT_TransLogFileGrpFopCp rec;
    ASSERT_TRUE(rec_of("a.txt", rec));
    EXPECT_EQ(rec.status, KT_CP_DONE);
    EXPECT_EQ(rec.found, 1);
    ASSERT_TRUE(rec_of("b.txt", rec));
    EXPECT_EQ(rec.status, KT_CP_SKIP_FILTER);
    EXPECT_FALSE(rec_of("c.log", rec));
    EXPECT_TRUE(fs::is_empty(dst()));
    EXPECT_EQ(read(src() / "a.txt"), "a needle in here");
}

// An edit fetches the named files, waits paused for the user's confirmation, then writes back
// only the file that changed in the meantime.
TEST_F(GrellTrans, AnEditWaitsForConfirmationAndWritesBackOnlyChangedFiles) {
    write(src() / "edited.txt", "original");
    write(src() / "kept.txt", "same");
    write(src() / "other.txt", "not named");
    KT_FileReqTransParamsCp params;
    params.set_forced_exec(KT_FEXEC_ON);
    auto* req = new KT_FileReqTransCp(
        &src_man, &dst_man, KT_TransFileSet(path_of(src()), names_of({u"edited.txt", u"kept.txt"})),
        KT_TransFileSet(path_of(dst()), KTTL::KT_ListVal<KT_String>()), params);
    req->log().set_fileop(KT_FILEOP_EDIT);
    queue.set_keep_finished(true);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    ASSERT_TRUE(eventually([&] { return req->paused(); }));
    EXPECT_TRUE(journal_has(*req, u"Ready to upload changes (waiting for user confirmation)."));
    EXPECT_EQ(req->log().phase(), KT_TransLogTransCp::kWait);
    EXPECT_EQ(read(dst() / "edited.txt"), "original");
    EXPECT_EQ(read(dst() / "kept.txt"), "same");
    EXPECT_FALSE(fs::exists(dst() / "other.txt"));
    write(dst() / "edited.txt", "changed by the user");
    req->set_paused(false);  // the user confirms
    obs.wait();
    ASSERT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(read(src() / "edited.txt"), "changed by the user");
    EXPECT_EQ(read(src() / "kept.txt"), "same");
    EXPECT_TRUE(journal_has(*req, u"kept.txt unchanged => skipping"));
    EXPECT_EQ(req->log().phase(), KT_TransLogTransCp::kDone);
}

TEST_F(GrellTrans, TheDescriptionNamesTheFilesAndBothSides) {
    KTTL::KT_ListVal<KT_String> names;
    names.append(KT_String(u"a.log"));
    names.append(KT_String(u"b.log"));
    KTTL::KT_ListVal<KT_String> targets;
    targets.append(KT_String());
    targets.append(KT_String(u"c.log"));
    KT_FileReqTransParamsCp params;
    std::unique_ptr<KT_FileReqTransCp> req(
        new KT_FileReqTransCp(&src_man, &dst_man, KT_TransFileSet(path_of(src()), names),
                              KT_TransFileSet(path_of(dst()), targets), params));
    req->set_man_ids(KT_FileManId(KT_DsId(), 1), KT_FileManId(KT_DsId(), 2));
    const std::u16string pre(src_man.man_path().dir_pre().view());
    EXPECT_EQ(std::u16string(req->op_word()), u"Copy");
    EXPECT_EQ(std::u16string(req->descr().view()),
              u"a.log, b.log->c.log [" + pre + u" #1 => " + pre + u" #2]");
    // A file operation other than a compare names the source side only.
    req->log().set_fileop(KT_FILEOP_EDIT);
    EXPECT_EQ(std::u16string(req->op_word()), u"Edit");
    EXPECT_EQ(std::u16string(req->descr().view()), u"a.log, b.log->c.log [" + pre + u" #1]");
}

// A transfer manager without its thread: its informer keeps what the requests sent.
class SilentMan : public KT_FileTransMan {
public:
    ~SilentMan() override { close(); }
    // The history notifications sent since the last call, by the manager they name.
    std::vector<KT_String> hist_ntfs() {
        std::vector<KT_String> out;
        while (KT_Msg* msg = informer().pop()) {
            if (auto* m = dynamic_cast<KT_MsgManNtf*>(msg); m && m->ntf() == KT_MAN_NTF(5))
                out.push_back(m->id().name1());
            delete msg;
        }
        return out;
    }
};

KT_FileManId named_id(const char16_t* name) {
    return KT_FileManId(KT_DsId(1, KT_String(name), KT_String(), KT_String()), 1);
}

// A family runs at most as many requests at once as the smaller worker count of its two
// managers; the count of started requests is kept at the top request.
TEST_F(GrellTrans, AFamilyRunsNoMoreRequestsThanTheSmallerWorkerCount) {
    const KTTL::KT_ListVal<KT_String> none;
    std::unique_ptr<KT_FileReqTransCp> top(make(KT_FileReqTransParamsCp()));
    ASSERT_TRUE(top->req_preadd());
    KT_FileReqTransCp child(*top, KT_TransFileSet(path_of(src() / "a"), none),
                            KT_TransFileSet(path_of(dst() / "a"), none));
    ASSERT_TRUE(child.create_child_log(1, top->log().file_name()));
    child.set_parent(top.get());
    EXPECT_TRUE(child.is_child());
    EXPECT_FALSE(top->is_child());
    EXPECT_EQ(child.req_root(), top.get());
    EXPECT_EQ(child.id_master(), top->id());

    const std::uint32_t limit = std::min(src_man.opts().ngrells(), dst_man.opts().ngrells());
    ASSERT_GE(limit, 1u);
    EXPECT_EQ(child.max_child_usg(), limit);
    // A top request is never held back; a child only while the family is below the limit.
    EXPECT_TRUE(child.can_process(KT_REQ_STAT_QUEUED));
    ASSERT_TRUE(top->req_prestart());
    for (std::uint32_t i = 1; i < limit; ++i) ASSERT_TRUE(child.req_prestart());
    EXPECT_EQ(top->cnt_child_usg(), limit);
    EXPECT_EQ(child.cnt_child_usg(), limit);
    EXPECT_FALSE(child.can_process(KT_REQ_STAT_QUEUED));
    EXPECT_TRUE(top->can_process(KT_REQ_STAT_QUEUED));
    ASSERT_TRUE(child.req_preterm());
    EXPECT_TRUE(child.can_process(KT_REQ_STAT_QUEUED));
    // The count never goes below none.
    for (std::uint32_t i = 0; i < limit + 2; ++i) ASSERT_TRUE(top->req_preterm());
    EXPECT_EQ(top->cnt_child_usg(), 0u);
    // A parent that goes releases its children for removal.
    EXPECT_FALSE(child.can_del());
    top.reset();
    EXPECT_TRUE(child.can_del());
    EXPECT_TRUE(child.del_forced());
    EXPECT_EQ(child.req_root(), &child);
    (void)child.log().del_log();
}

// A subfolder that a worker runs for its parent uses that worker, which the family counts once:
// the queue gives the family's other folders workers of their own up to its limit, also once
// the first of them ended. Twenty-four folders each holding a folder with a file: the batches of the
// files wait here for each other in pairs (or a few seconds); every pair meets, and never more
// batches run at once than the limit. Counting the folder a worker runs for its parent again
// left the last folders to the top request's worker alone, one after the other.
TEST_F(GrellTrans, FoldersRunForTheirParentLeaveTheFamilysOtherWorkersFree) {
    const std::string dirs = "abcdefghijklmnopqrstuvwx";
    for (const char dir : dirs) write(src() / std::string(1, dir) / "x" / "f.txt", dirs);
    const std::uint32_t limit = std::min(src_man.opts().ngrells(), dst_man.opts().ngrells());
    ASSERT_EQ(limit, 3u);
    std::mutex m;
    std::condition_variable cv;
    int arrived = 0;
    int released = 0;
    int in = 0;
    int most = 0;
    std::vector<bool> met;
    queue.set_batch_hook([&] {
        std::unique_lock l(m);
        most = std::max(most, ++in);
        const int wave = arrived++ / 2;
        if (arrived % 2 == 0) {
            released = wave + 1;
            cv.notify_all();
        }
        met.push_back(cv.wait_for(l, std::chrono::seconds(3), [&] { return released > wave; }));
        --in;
    });
    ASSERT_EQ(run(make(KT_FileReqTransParamsCp())), KT_REQ_STAT_READY);
    EXPECT_EQ(met, std::vector<bool>(dirs.size(), true));
    EXPECT_LE(most, 3);
    EXPECT_EQ(tree(dst()), tree(src()));
}

// A new top request and a top request restarted from its end tell the windows of both managers
// (destination first) that their history changed; a child request tells nobody.
TEST_F(GrellTrans, NewAndRestartedTopRequestsAnnounceAHistoryChange) {
    SilentMan man;
    auto* top = make(KT_FileReqTransParamsCp());
    top->set_man_ids(named_id(u"left"), named_id(u"right"));
    ASSERT_TRUE(top->req_preadd());  // the child's journal links to it
    std::uint32_t id = 0;
    ASSERT_TRUE(man.add(top, nullptr, nullptr, KT_REQ_STAT_QUEUED, &id));
    EXPECT_EQ(man.hist_ntfs(), (std::vector<KT_String>{KT_String(u"right"), KT_String(u"left")}));

    const KTTL::KT_ListVal<KT_String> none;
    auto* child = new KT_FileReqTransCp(*top, KT_TransFileSet(path_of(src() / "a"), none),
                                        KT_TransFileSet(path_of(dst() / "a"), none));
    ASSERT_TRUE(child->create_child_log(1, top->log().file_name()));
    child->set_parent(top);
    ASSERT_TRUE(man.add(child, nullptr, nullptr, KT_REQ_STAT_QUEUED, &id));
    EXPECT_TRUE(man.hist_ntfs().empty());

    ASSERT_TRUE(top->set_status(KT_REQ_STAT_CANCELLED));
    (void)man.hist_ntfs();
    ASSERT_TRUE(top->restart(nullptr, nullptr));
    EXPECT_EQ(top->status(), KT_REQ_STAT_QUEUED);
    EXPECT_EQ(man.hist_ntfs(), (std::vector<KT_String>{KT_String(u"right"), KT_String(u"left")}));
    ASSERT_TRUE(child->set_status(KT_REQ_STAT_CANCELLED));
    ASSERT_TRUE(child->restart(nullptr, nullptr));
    EXPECT_TRUE(man.hist_ntfs().empty());

    // The requests on one manager do the same for theirs.
    auto* rm = new KT_FileReqTransRm(&src_man,
                                     KT_TransFileSet(path_of(src()), KTTL::KT_ListVal<KT_String>()),
                                     KT_FileReqTransParamsRm());
    rm->set_man_id(named_id(u"left"));
    ASSERT_TRUE(man.add(rm, nullptr, nullptr, KT_REQ_STAT_QUEUED, &id));
    EXPECT_EQ(man.hist_ntfs(), std::vector<KT_String>{KT_String(u"left")});
    ASSERT_TRUE(rm->set_status(KT_REQ_STAT_CANCELLED));
    ASSERT_TRUE(rm->restart(nullptr, nullptr));
    EXPECT_EQ(man.hist_ntfs(), std::vector<KT_String>{KT_String(u"left")});
}

}  // namespace grell_trans_test
