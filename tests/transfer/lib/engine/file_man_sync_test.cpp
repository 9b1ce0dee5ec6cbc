// Child requests that a transfer request waits for, run on a local file manager.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/kt_file_man_std.h"
#include "engine/kt_file_man_sync.h"
#include "engine_fixture.h"

namespace file_man_sync_test {

namespace fs = std::filesystem;
using namespace engine_fixture;

class FileManSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        parent.reset_executed();
    }
    Scratch scratch;
    RecordingEh eh;
    ParentReq parent{eh};
    KT_FileManStd man;
};

TEST_F(FileManSync, ExistsListsTheParentFolder) {
    std::ofstream(scratch.at("here")) << "x";
    struct Case {
        const char* name;
        bool found;
    };
    for (const Case c : {Case{"here", true}, Case{"absent", false}}) {
        bool found = !c.found;
        ASSERT_TRUE(KT_FileManSync::path_exists(path_of(scratch.at(c.name)), parent, man, found));
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_TRUE(parent.executed());
    }
}

TEST_F(FileManSync, AOneNamePathExistsWithoutAListing) {
    KT_PathDef one;
    ASSERT_TRUE(one.append(KT_String(u"anything")));
    bool found = false;
    ASSERT_TRUE(KT_FileManSync::path_exists(one, parent, man, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(man.ngrells(), 0u);  // no request ever reached the queue thread
}

TEST_F(FileManSync, AMissingAncestorMakesThePathMissing) {
    bool found = true;
    ASSERT_TRUE(
        KT_FileManSync::path_exists(path_of(scratch.at("no/such/file")), parent, man, found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(parent.executed());
}

TEST_F(FileManSync, MkdirParentsMakesEveryMissingLevel) {
    ASSERT_TRUE(KT_FileManSync::mkdir_parents(parent, man, path_of(scratch.at("a/b/c"))));
    EXPECT_TRUE(parent.executed());
    EXPECT_TRUE(fs::is_directory(scratch.at("a/b/c")));
}

TEST_F(FileManSync, ScanWaitFillsTheStoreAndResolvesLinks) {
    std::ofstream(scratch.at("f")) << "x";
    fs::create_directory(scratch.at("d"));
    fs::create_symlink(scratch.at("f"), scratch.at("l1"));
    fs::create_directory_symlink(scratch.at("d"), scratch.at("l2"));
    KT_FileListStore store;
    ASSERT_TRUE(KT_FileManSync::scan_wait(parent, store, man, path_of(scratch.dir())));
    EXPECT_TRUE(parent.executed());
    EXPECT_EQ(store.nodes().size(), 6u);  // ".", "..", f, d, l1, l2

    ASSERT_TRUE(KT_FileManSync::scan_wait(parent, store, man, path_of(scratch.at("gone"))));
    EXPECT_FALSE(parent.executed());
}

TEST_F(FileManSync, ListingsBegunTogetherEndEachWithItsOwnFolder) {
    // A batch's checks begin the source's and the destination's listings while it still writes,
    // and end them one after the other: each store holds its own folder, links resolved, and a
    // listing that fails clears the executed flag when it is ended.
    fs::create_directory(scratch.at("one"));
    fs::create_directory(scratch.at("two"));
    std::ofstream(scratch.at("one/a")) << "x";
    std::ofstream(scratch.at("two/b")) << "y";
    std::ofstream(scratch.at("two/c")) << "z";
    fs::create_symlink(scratch.at("two/b"), scratch.at("two/l"));
    struct Listing {
        Listing(const char* d, std::size_t n) : dir(d), entries(n) {}
        const char* dir;
        std::size_t entries;  // with "." and ".."; 0: the folder is missing
        KT_FileListStore store;
        KT_FileReqObs obs;
        bool begun = false;
    };
    Listing one("one", 3);
    Listing two("two", 5);
    Listing gone("gone", 0);
    for (Listing* l : {&one, &two, &gone}) {
        l->begun = KT_FileManSync::scan_begin(parent, l->store, man, path_of(scratch.at(l->dir)),
                                              l->obs);
        ASSERT_TRUE(l->begun) << l->dir;
    }
    for (Listing* l : {&two, &one, &gone}) {
        ASSERT_TRUE(KT_FileManSync::scan_end(parent, l->store, man, path_of(scratch.at(l->dir)),
                                             l->obs, l->begun));
        EXPECT_EQ(parent.executed(), l->entries != 0) << l->dir;
        if (l->entries != 0) {
            EXPECT_EQ(l->store.nodes().size(), l->entries) << l->dir;
        }
    }
    bool linked = false;
    for (const auto& node : two.store.nodes())
        if (node->data().name() == KT_String(u"l")) linked = node->data().is_lnk();
    EXPECT_TRUE(linked);
}

}  // namespace file_man_sync_test
