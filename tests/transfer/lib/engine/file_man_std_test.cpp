// The local data source as a file manager: requests run on its workers, and the tree messages of
// its informer, handed to process_ntf on the test's thread as the user interface would, keep its
// cached tree.

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "engine/kt_file_man_std.h"
#include "engine_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace file_man_std_test {

namespace fs = std::filesystem;
using namespace engine_fixture;

class Recv : public KT_FileTreeNtfRecv {
public:
    void tree_msg(const KT_MsgTreeNtf& msg) override { notes.push_back(static_cast<int>(msg.ntf())); }
    void tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef&,
                   std::uint32_t) override {
        if (kind == KT_TREE_ITEM_REMOVED) removed.push_back(item->name());
        if (kind == KT_TREE_ITEM_ADDED) added.push_back(item->name());
    }
    std::vector<int> notes;
    std::vector<KT_String> added;
    std::vector<KT_String> removed;
};

class FileManStd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        man.tree().reg(&recv);
    }
    void TearDown() override { man.tree().unreg(&recv); }

    // Runs a request to its end, then lets the tree take every message the informer holds.
    KT_REQ_STAT run(KT_FileReq* req) {
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        EXPECT_TRUE(man.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        pump();
        return obs.status();
    }
    // The user interface's turn: every queued message goes to the manager.
    void pump() {
        while (KT_Msg* msg = man.informer().pop()) {
            if (msg->type() == KT_MSG_TREE_SCAN) ++scans;
            EXPECT_TRUE(man.process_ntf(msg));
            KT_Informer::destroy(msg);
        }
    }
    KT_REQ_STAT list() {
        return run(new KT_FileReqScan(eh, path_of(scratch.dir()), nullptr, true, false));
    }
    const KT_FileTreeItem* item(const char* name) {
        const KT_FileTreeItem* dir = man.tree().find(path_of(scratch.dir()));
        return dir ? dir->find(KT_File::from_native(name)) : nullptr;
    }

    Scratch scratch;
    RecordingEh eh;
    Recv recv;
    int scans = 0;
    KT_FileManStd man;
};

TEST_F(FileManStd, AListingFillsTheTreeAndTheNextOneRemovesVanishedEntries) {
    fs::create_directory(scratch.at("sub"));
    std::ofstream(scratch.at("sub/inner")) << "x";
    std::ofstream(scratch.at("a.txt")) << "12345";
    std::ofstream(scratch.at("b.txt")) << "1";
    fs::create_directory_symlink(scratch.at("sub"), scratch.at("link"));

    // The folder is not in the tree before its first listing: only the end is told.
    ASSERT_EQ(list(), KT_REQ_STAT_READY);
    EXPECT_EQ(recv.notes, (std::vector<int>{3}));
    EXPECT_EQ(scans, 1);
    const KT_FileTreeItem* dir = man.tree().find(path_of(scratch.dir()));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->status(), KT_TREE_ITEM_READY);
    EXPECT_EQ(dir->valid_items(), 4u);
    // The link to a folder counts as a folder: no size.
    EXPECT_EQ(dir->sum_size(), 6);
    ASSERT_TRUE(item("a.txt"));
    ASSERT_TRUE(item(".."));
    ASSERT_TRUE(item("sub"));
    EXPECT_TRUE(item("sub")->is_dir());
    // The link to a folder is a folder in the tree (marked as a link), not listed yet.
    ASSERT_TRUE(item("link"));
    EXPECT_TRUE(item("link")->is_lnk());
    EXPECT_TRUE(item("link")->is_dir());
    EXPECT_TRUE(item("link")->list().empty());

    fs::remove(scratch.at("b.txt"));
    recv.removed.clear();
    recv.notes.clear();
    ASSERT_EQ(list(), KT_REQ_STAT_READY);
    EXPECT_EQ(recv.notes, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(scans, 2);
    EXPECT_EQ(man.tree().find(path_of(scratch.dir()))->valid_items(), 3u);
    EXPECT_FALSE(item("b.txt"));
    EXPECT_TRUE(item("a.txt"));
    EXPECT_TRUE(item(".."));
    EXPECT_EQ(recv.removed, std::vector<KT_String>{KT_String(u"b.txt")});
}

TEST_F(FileManStd, OperationsChangeTheDiskAndTheTree) {
    std::ofstream(scratch.at("f")) << "data";
    std::ofstream(scratch.at("g")) << "old";
    ASSERT_EQ(list(), KT_REQ_STAT_READY);

    // A made folder shows at once as expected, and a listing confirms it.
    ASSERT_EQ(run(new KT_FileReqMkdir(eh, path_of(scratch.at("made")))), KT_REQ_STAT_READY);
    EXPECT_TRUE(fs::is_directory(scratch.at("made")));
    ASSERT_TRUE(item("made"));
    EXPECT_TRUE(item("made")->expected());
    ASSERT_EQ(list(), KT_REQ_STAT_READY);
    ASSERT_TRUE(item("made"));
    EXPECT_FALSE(item("made")->expected());

    ParentReq parent(eh);
    ASSERT_EQ(run(new KT_FileReqRen(parent, KT_PathDefDir(path_of(scratch.at("f")), false),
                                    KT_PathDefDir(path_of(scratch.at("g")), false), true)),
              KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("f")));
    EXPECT_FALSE(item("f"));
    ASSERT_TRUE(item("g"));

    ASSERT_EQ(run(new KT_FileReqChmod(nullptr, eh, path_of(scratch.at("g")), 0600, 0777)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(fs::status(scratch.at("g")).permissions(), static_cast<fs::perms>(0600));

    ASSERT_EQ(run(new KT_FileReqRm(parent, KT_PathDefDir(path_of(scratch.at("g")), false), false)),
              KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("g")));
    EXPECT_FALSE(item("g"));
}

TEST_F(FileManStd, NewSettingsReachTheWorkersAndCountWorkers) {
    KT_FileManStdOpts opts = man.params();
    const std::uint32_t gen = man.params_gen();
    opts.set_ngrells(2);
    man.set_params(opts);
    EXPECT_EQ(man.params_gen(), gen + 1);
    ASSERT_EQ(list(), KT_REQ_STAT_READY);
    EXPECT_EQ(man.ngrells(), 2u);
}

}  // namespace file_man_std_test
