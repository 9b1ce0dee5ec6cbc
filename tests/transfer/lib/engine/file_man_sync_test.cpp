// Child requests that a transfer request waits for, run on a local file manager.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// What a folder made or listed for a request leaves: the request's flags, the refusal handed
// back, the error texts, and whether the manager's tree heard of a new folder.
struct Outcome {
    bool executed = false;
    bool final = false;
    std::string refused;
    std::vector<std::string> texts;
    bool in_tree = false;
    bool made = false;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "executed " << o.executed << ", final " << o.final << ", refused '" << o.refused
        << "', in tree " << o.in_tree << ", made " << o.made << ", texts";
    for (const std::string& t : o.texts) out << " '" << t << "'";
    return out;
}

std::string text_of(const KT_String& text) {
    return KT_File::native(text);
}

enum class Op { kMkdir, kScan };

struct Case {
    const char* what;
    Op op;
    // Below the scratch folder, which holds the folder "here" and the file "file".
    const char* path;
    bool stopped;
};

// Runs the case against the manager, in a scratch folder of its own.
template <class Man>
Outcome run_case(Man& man, const Case& c) {
    Scratch scratch;
    fs::create_directory(scratch.at("here"));
    std::ofstream(scratch.at("file")) << "x";
    RecordingEh eh;
    ParentReq parent{eh};
    parent.reset_executed();
    if (c.stopped) parent.stop(KT_STOP_2);
    const KT_PathDef path = path_of(scratch.at(c.path));
    Outcome out;
    KT_String refused(u"untouched");
    if (c.op == Op::kMkdir) {
        EXPECT_TRUE(KT_FileManSync::mkdir_wait(parent, man, path, &refused)) << c.what;
        out.refused = text_of(refused);
    } else {
        KT_FileListStore store;
        EXPECT_TRUE(KT_FileManSync::scan_wait(parent, store, man, path)) << c.what;
    }
    out.executed = parent.executed();
    out.final = parent.final_fail();
    for (const KT_String& t : eh.texts()) out.texts.push_back(text_of(t));
    while (KT_Msg* msg = man.informer().pop()) {
        if (const auto* exp = dynamic_cast<const KT_MsgTreeExp*>(msg))
            out.in_tree = out.in_tree || (exp->ntf() == KT_FD_EXP_ADDED && exp->path() == path &&
                                          exp->fd() && exp->fd()->is_dir());
        KT_Informer::destroy(msg);
    }
    out.made = c.op == Op::kMkdir && fs::is_directory(scratch.at(c.path));
    return out;
}

TEST(FileManSyncHere, LocalFoldersMadeAndListedHereEndAsAWorkerEndsThem) {
    // The local file system's folders are made and listed on the caller's thread; a queue with
    // a worker of the same kind (that is not the local data source's manager) still hands them
    // over. Both ways end alike, success, refusal, error text and tree message.
    const Case cases[] = {
        {"a new folder", Op::kMkdir, "new", false},
        {"a folder that is there", Op::kMkdir, "here", false},
        {"below a file: refused for good", Op::kMkdir, "file/sub", false},
        {"below a missing folder", Op::kMkdir, "gone/sub", false},
        {"for a stopped request", Op::kMkdir, "never", true},
        {"a listing", Op::kScan, "here", false},
        {"a listing of a file: refused for good", Op::kScan, "file", false},
        {"a listing of a missing folder", Op::kScan, "gone", false},
        {"a listing for a stopped request", Op::kScan, "here", true},
    };
    for (const Case& c : cases) {
        KT_FileManStd here;
        LocalPool queued;
        queued.set_start_on_demand(true);
        const Outcome mine = run_case(here, c);
        const Outcome worker = run_case(queued, c);
        EXPECT_EQ(mine, worker) << c.what;
        EXPECT_EQ(here.ngrells(), 0u) << c.what;  // no worker of the local manager started
    }
    // The outcomes themselves, so that both ways cannot be wrong together.
    KT_FileManStd man;
    const Outcome made = run_case(man, cases[0]);
    EXPECT_TRUE(made.executed && made.made && made.in_tree && made.texts.empty()) << made;
    EXPECT_EQ(made.refused, "untouched");
    const Outcome there = run_case(man, cases[1]);
    EXPECT_FALSE(there.executed || there.final || there.in_tree) << there;
    EXPECT_EQ(there.texts, std::vector<std::string>{"File exists"});
    const Outcome refused = run_case(man, cases[2]);
    EXPECT_TRUE(refused.final && !refused.executed) << refused;
    EXPECT_EQ(refused.refused, "Not a directory");
    const Outcome stopped = run_case(man, cases[4]);
    EXPECT_FALSE(stopped.executed || stopped.made || stopped.final) << stopped;
    EXPECT_TRUE(stopped.texts.empty()) << stopped;
    const Outcome missing = run_case(man, cases[7]);
    EXPECT_FALSE(missing.executed || missing.final) << missing;
    EXPECT_EQ(missing.texts, std::vector<std::string>{"No such file or directory"});
}

TEST_F(FileManSync, AFolderMadeHereWaitsWhileItsRequestIsPaused) {
    parent.set_paused(true);
    bool ok = false;
    std::thread maker(
        [&] { ok = KT_FileManSync::mkdir_wait(parent, man, path_of(scratch.at("later"))); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(scratch.at("later")));
    parent.set_paused(false);
    maker.join();
    EXPECT_TRUE(ok);
    EXPECT_TRUE(parent.executed());
    EXPECT_TRUE(fs::is_directory(scratch.at("later")));
}

TEST_F(FileManSync, ABlockedLocalManagerTakesNoFolderToMake) {
    // As a blocked queue refuses a request added to it: nothing is made, and the caller hears
    // that the request could not be added.
    man.set_blocked(true);
    EXPECT_FALSE(KT_FileManSync::mkdir_wait(parent, man, path_of(scratch.at("no"))));
    EXPECT_FALSE(parent.executed());
    EXPECT_FALSE(fs::exists(scratch.at("no")));
    man.set_blocked(false);
    EXPECT_TRUE(KT_FileManSync::mkdir_wait(parent, man, path_of(scratch.at("yes"))));
    EXPECT_TRUE(fs::is_directory(scratch.at("yes")));
}

}  // namespace file_man_sync_test
