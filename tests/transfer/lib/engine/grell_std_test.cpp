// The local worker through a worker pool: each request is added to the queue, run by a worker
// thread and judged by its final status and by what it left on disk and in the informer.

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/kt_file.h"
#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "engine/kt_grell_std.h"
#include "engine_fixture.h"
#include "requests/kt_file_req_ops.h"
#include "test_text.h"

namespace grell_std_test {

namespace fs = std::filesystem;
using namespace engine_fixture;

// Creates the file or replaces its content; the folder must exist already. The temporary stream is
// closed at the end of the statement, so the content is on disk before a request looks at it.
void touch(const fs::path& p, const std::string& content = "x") {
    std::ofstream(p) << content;
}

// Uses lstat, so a link is judged itself and not its target. The mask drops the file type and
// keeps the permission, set-id and sticky bits. If the call fails, the test is marked as failed
// and the zeroed struct yields 0.
std::uint32_t mode_of(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::lstat(p.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Runs one request on a started pool and answers its final status.
KT_REQ_STAT run(LocalPool& pool, KT_FileReq* req) {
    // The observer lives on this stack frame while a worker thread reports to it, so the function
    // must not return before wait has seen the request end. The pool has to be running, or nothing
    // would ever end the wait.
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    EXPECT_TRUE(pool.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    return obs.status();
}

// The listings and listing notes the worker posted, in order; other messages are dropped.
struct Posted {
    // ntf_kinds holds the listing notes as plain numbers, so a test can compare the whole sequence
    // at once. scans has one inner vector for each listing message.
    std::vector<int> ntf_kinds;
    std::vector<std::vector<KT_FileDataExt>> scans;
};

// Empties the informer and stops at the first null, so it sees only what has been posted by then.
// Call it after run has returned; calling it earlier could miss messages, and a second call does
// not see the first one's messages again.
Posted drain(LocalPool& pool) {
    Posted out;
    while (KT_Msg* msg = pool.informer().pop()) {
        if (auto* ntf = dynamic_cast<KT_MsgTreeNtf*>(msg)) {
            out.ntf_kinds.push_back(static_cast<int>(ntf->ntf()));
        } else if (auto* scan = dynamic_cast<KT_MsgTreeScan*>(msg)) {
            // The entries are copied out because the list belongs to the message, which is
            // destroyed at the end of this pass.
            std::vector<KT_FileDataExt> entries;
            for (unsigned i = 0; i < scan->list().list_count(); ++i) {
                const KT_FileData& d = scan->list().at(i)->data();
                KT_FileDataExt e(d.name(), d.tm_text(), d.size(), d.accf(), d.owner(), d.group(),
                                 d.time(), d.lnk(), d.tag());
                // The constructor above takes no flags, so they are carried over separately;
                // without this step the copies would lose what the flags say about an entry.
                e.set_flags(d.flags());
                entries.push_back(e);
            }
            out.scans.push_back(entries);
        }
        // Every message popped is destroyed here exactly once, including those of types that
        // neither cast matched.
        KT_Informer::destroy(msg);
    }
    return out;
}

// Answers the first entry of that name, or null when there is none. The pointer leads into the
// list passed in, so that list must stay alive and unchanged while it is used.
const KT_FileDataExt* find(const std::vector<KT_FileDataExt>& list, const char16_t* name) {
    for (const auto& e : list)
        if (e.name() == name) return &e;
    return nullptr;
}

// Gives each test an empty place on disk, a handler that records error texts and a started pool.
// Both checks in SetUp are fatal, so no test body runs without a scratch folder or with a pool
// that did not start, where waiting for a request would hang.
class GrellStd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        ASSERT_TRUE(pool.start());
    }
    // The order of the members matters: they are destroyed in reverse, so the pool goes first,
    // while the handler and the folder its workers may still be using exist.
    Scratch scratch;
    RecordingEh eh;
    LocalPool pool;
};

TEST(GrellStdModes, ModeTextAndBitsRoundTrip) {
    struct Case {
        std::uint32_t mode;
        const char16_t* text;
    };
    // The upper-case letters stand for a special bit without the execute bit beneath it: 02644 has
    // no group execute and shows "S", and 01770 gives others nothing and ends in "T". With execute
    // set, as in 04755 and 01777, the letters are lower case.
    const Case cases[] = {
        {S_IFREG | 0644, u"-rw-r--r--"},  {S_IFDIR | 0755, u"drwxr-xr-x"},
        {S_IFREG | 04755, u"-rwsr-xr-x"}, {S_IFREG | 02644, u"-rw-r-Sr--"},
        {S_IFDIR | 01777, u"drwxrwxrwt"}, {S_IFDIR | 01770, u"drwxrwx--T"},
        {S_IFLNK | 0777, u"lrwxrwxrwx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KT_GrellStd::mode_text(c.mode), KT_String(c.text)) << c.mode;
        // The way back gives only the lower twelve bits; the file type in the first character is
        // not part of the answer.
        EXPECT_EQ(KT_GrellStd::mode_bits(KT_String(c.text)), c.mode & 07777) << c.mode;
    }
    // A text that is not in the ten-character mode form yields 0.
    EXPECT_EQ(KT_GrellStd::mode_bits(KT_String(u"RH--")), 0u);
}

TEST_F(GrellStd, ListingPostsStartAndEntriesWithModeTextsAndNoDotNames) {
    // The inner file is there so that the folder can be reported as not empty. It must not show up
    // itself, which the count of two entries below confirms: the listing does not descend.
    fs::create_directory(scratch.at("sub"));
    touch(scratch.at("sub/inner"));
    touch(scratch.at("file.txt"), "hello");

    EXPECT_EQ(run(pool, new KT_FileReqScan(eh, path_of(scratch.dir()), nullptr, true, false)),
              KT_REQ_STAT_READY);
    const Posted posted = drain(pool);
    // Queued by the request, started by the worker, finished by the request.
    EXPECT_EQ(posted.ntf_kinds, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(posted.scans.size(), 1u);
    const auto& list = posted.scans[0];
    EXPECT_EQ(list.size(), 2u);
    EXPECT_FALSE(find(list, u"."));
    EXPECT_FALSE(find(list, u".."));
    const KT_FileDataExt* file = find(list, u"file.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 5);
    // One character for the type and nine for the permissions. Only the first is compared, because
    // the rest depends on the umask under which the file was made.
    EXPECT_EQ(file->accf().length(), 10u);
    EXPECT_EQ(file->accf().view().substr(0, 1), u"-");
    const KT_FileDataExt* sub = find(list, u"sub");
    ASSERT_TRUE(sub);
    EXPECT_TRUE(sub->is_dir());
    EXPECT_TRUE(sub->not_empty());
}

// A folder holding a link to a folder, one to a file and one whose target is missing, listed for
// the user (links resolved) and into a store (as the walks read it: links unresolved).
TEST_F(GrellStd, ListedLinksShowTheirTargetToTheUserAndStayLinksForWalks) {
    fs::create_directories(scratch.at("in/sub"));
    touch(scratch.at("in/sub/inner"));
    touch(scratch.at("in/file.txt"), "twelve bytes");
    fs::create_directory_symlink(scratch.at("in/sub"), scratch.at("in/to-dir"));
    fs::create_symlink(scratch.at("in/file.txt"), scratch.at("in/to-file"));
    fs::create_symlink(scratch.at("in/missing"), scratch.at("in/dangling"));
    struct Case {
        const char16_t* name;
        bool resolved;
        bool dir;
        std::int64_t size;  // -1: the length of the link's own target text
        char16_t type;      // the first character of the mode text
    };
    // Each link appears twice, once per way of listing. Resolved, "to-file" takes the 12 bytes of
    // its target's content, while "dangling" has no target to take a size from and keeps its own.
    // The type letter remains "l" throughout, even where the entry counts as a folder.
    const Case cases[] = {
        {u"to-dir", true, true, 0, u'l'},     {u"to-file", true, false, 12, u'l'},
        {u"dangling", true, false, -1, u'l'}, {u"to-dir", false, false, -1, u'l'},
        {u"to-file", false, false, -1, u'l'}, {u"dangling", false, false, -1, u'l'},
    };
    const KT_PathDef dir = path_of(scratch.at("in"));
    EXPECT_EQ(run(pool, new KT_FileReqScan(eh, dir, nullptr, true, false)), KT_REQ_STAT_READY);
    const Posted posted = drain(pool);
    ASSERT_EQ(posted.scans.size(), 1u);
    KT_FileListStore store;
    EXPECT_EQ(run(pool, new KT_FileReqScan(eh, dir, &store, false, false)), KT_REQ_STAT_READY);
    for (const Case& c : cases) {
        // The pointer leads into posted or store, both of which stay unchanged until the loop is
        // over.
        const KT_FileData* e = nullptr;
        if (c.resolved) {
            e = find(posted.scans[0], c.name);
        } else {
            for (const auto& node : store.nodes())
                if (node->data().name() == c.name) e = &node->data();
        }
        const std::string what =
            KT_File::native(KT_String(c.name)) + (c.resolved ? " resolved" : "");
        ASSERT_TRUE(e) << what;
        // read_symlink answers the text stored in the link without following it, so it works for
        // the dangling link as well.
        const fs::path target =
            fs::read_symlink(scratch.at("in") / KT_File::native(KT_String(c.name)));
        EXPECT_TRUE(e->is_lnk()) << what;
        EXPECT_EQ(e->lnk(), KT_File::from_native(target.string())) << what;
        EXPECT_EQ(e->is_dir(), c.dir) << what;
        // For an unresolved link the expected size is the length of its target text, which is what
        // lstat reports as the size of a symbolic link.
        EXPECT_EQ(e->size(),
                  c.size < 0 ? static_cast<std::int64_t>(target.string().size()) : c.size)
            << what;
        EXPECT_EQ(e->accf().view().substr(0, 1), std::u16string(1, c.type)) << what;
    }
    // The resolved link to a folder may be opened: it says that it holds entries.
    EXPECT_TRUE(find(posted.scans[0], u"to-dir")->not_empty());
}

// Resolving a link tells whether its target is a folder and marks the entry so.
TEST_F(GrellStd, ResolvingALinkTellsWhetherItsTargetIsAFolder) {
    fs::create_directory(scratch.at("sub"));
    touch(scratch.at("file.txt"));
    fs::create_directory_symlink(scratch.at("sub"), scratch.at("to-dir"));
    fs::create_symlink(scratch.at("file.txt"), scratch.at("to-file"));
    fs::create_symlink(scratch.at("missing"), scratch.at("dangling"));
    struct Case {
        const char* name;
        bool dir;
    };
    for (const Case c : {Case{"to-dir", true}, Case{"to-file", false}, Case{"dangling", false}}) {
        // The entry starts with the other answer, so the request must set or clear the flag.
        KT_FileData entry(KT_File::from_native(c.name), !c.dir);
        // The request writes its answer through the pointer to entry, so the entry must live until
        // the wait below has returned.
        auto* req = new KT_FileReqResLnk(eh, path_of(scratch.at(c.name)), KT_String(u"t"), &entry);
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        ASSERT_TRUE(pool.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
        obs.wait();
        // A missing target is an answer and no error: the dangling link also ends ready, with its
        // folder flag cleared.
        EXPECT_EQ(obs.status(), KT_REQ_STAT_READY) << c.name;
        EXPECT_EQ(entry.is_dir(), c.dir) << c.name;
    }
    // Resolving only reads; the links on disk must still be links and not have been replaced by
    // their targets.
    for (const char* name : {"to-dir", "to-file", "dangling"})
        EXPECT_TRUE(fs::is_symlink(scratch.at(name))) << name;
}

TEST_F(GrellStd, ListingIntoAStoreKeepsMaskedNamesOnly) {
    touch(scratch.at("a.log"));
    touch(scratch.at("b.txt"));
    KT_FileListStore store;
    // The mask has to be in the store before the request runs, since names are filtered while the
    // listing fills it.
    store.add_mask(KT_String(u"*.log"));
    EXPECT_EQ(run(pool, new KT_FileReqScan(eh, path_of(scratch.dir()), &store, false, false)),
              KT_REQ_STAT_READY);
    ASSERT_EQ(store.nodes().size(), 1u);
    EXPECT_EQ(store.nodes()[0]->data().name(), KT_String(u"a.log"));
    // A listing that goes into a store is not posted to the informer as well.
    EXPECT_TRUE(drain(pool).scans.empty());
}

TEST_F(GrellStd, ListingAMissingFolderFailsWithTheSystemText) {
    EXPECT_EQ(run(pool, new KT_FileReqScan(eh, path_of(scratch.at("gone")), nullptr, false, false)),
              KT_REQ_STAT_ERROR);
    // This check is fatal because back() on an empty vector is undefined. The text itself is only
    // required to be there, as its wording comes from the system.
    ASSERT_FALSE(eh.texts().empty());
    EXPECT_FALSE(eh.texts().back().empty());
    EXPECT_TRUE(drain(pool).scans.empty());
}

TEST_F(GrellStd, MkdirRenameOverwriteAndDelete) {
    EXPECT_EQ(run(pool, new KT_FileReqMkdir(eh, path_of(scratch.at("made")))), KT_REQ_STAT_READY);
    EXPECT_TRUE(fs::is_directory(scratch.at("made")));
    // A second make of the same folder fails.
    EXPECT_EQ(run(pool, new KT_FileReqMkdir(eh, path_of(scratch.at("made")))), KT_REQ_STAT_ERROR);

    touch(scratch.at("old"), "new content");
    touch(scratch.at("target"), "to be replaced");
    ParentReq parent(eh);
    // Both paths are marked as files. The second one is used twice, as the target of the rename
    // and then for the delete that removes the renamed file.
    const KT_PathDefDir from(path_of(scratch.at("old")), false);
    const KT_PathDefDir to(path_of(scratch.at("target")), false);
    // Without overwrite an existing target is replaced by rename(2) too; with it the target is
    // deleted first, so only the overwrite form is offered for existing targets.
    EXPECT_EQ(run(pool, new KT_FileReqRen(parent, from, to, true)), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("old")));
    // The name alone proves nothing, since a target existed before. Its content tells that the old
    // file was moved there.
    std::ifstream in(scratch.at("target"));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "new content");

    EXPECT_EQ(run(pool, new KT_FileReqRm(parent, to, false)), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("target")));
    const KT_PathDefDir dir(path_of(scratch.at("made")), true);
    EXPECT_EQ(run(pool, new KT_FileReqRm(parent, dir, false)), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(scratch.at("made")));
}

TEST_F(GrellStd, RenameOntoAFolderThatCannotBeDeletedFails) {
    touch(scratch.at("old"));
    fs::create_directory(scratch.at("full"));
    // The file inside makes the folder impossible to remove with a plain rmdir, so the step that
    // clears the target fails and the rename must not follow. Source and content are then both
    // still in place.
    touch(scratch.at("full/keep"));
    ParentReq parent(eh);
    EXPECT_EQ(run(pool, new KT_FileReqRen(parent, KT_PathDefDir(path_of(scratch.at("old")), false),
                                          KT_PathDefDir(path_of(scratch.at("full")), true), true)),
              KT_REQ_STAT_ERROR);
    EXPECT_TRUE(fs::exists(scratch.at("old")));
    EXPECT_TRUE(fs::exists(scratch.at("full/keep")));
}

TEST_F(GrellStd, DeletingALinkToAFolderDeletesTheLinkAlone) {
    fs::create_directory(scratch.at("real"));
    touch(scratch.at("real/kept"));
    fs::create_directory_symlink(scratch.at("real"), scratch.at("link"));
    ParentReq parent(eh);
    // The link is passed as a folder, as a listing with resolved links would show it. Removing it
    // as a folder would fail, because rmdir does not accept a link, and descending into it would
    // delete the real folder's content.
    EXPECT_EQ(run(pool, new KT_FileReqRm(parent, KT_PathDefDir(path_of(scratch.at("link")), true),
                                         false)),
              KT_REQ_STAT_READY);
    // is_symlink looks at the link itself, whereas exists would follow it and say something about
    // the target.
    EXPECT_FALSE(fs::is_symlink(scratch.at("link")));
    EXPECT_TRUE(fs::exists(scratch.at("real/kept")));
}

TEST_F(GrellStd, ChmodChangesModeBitsAndReportsTheModeText) {
    touch(scratch.at("f"));
    // The start mode is set explicitly because the umask decides what touch leaves behind. The
    // request then gives (0644 & ~0777) | 0700 = 0700.
    fs::permissions(scratch.at("f"), static_cast<fs::perms>(0644));
    auto* req = new KT_FileReqChmod(nullptr, eh, path_of(scratch.at("f")), 0700, 0777);
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    ASSERT_TRUE(pool.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id));
    obs.wait();
    EXPECT_EQ(obs.status(), KT_REQ_STAT_READY);
    EXPECT_EQ(mode_of(scratch.at("f")), 0700u);

    // Only the masked bits change; the entry's mode text is the current mode. The listed entry
    // then shows the new mode's text.
    (void)drain(pool);
    // The entry's text has to agree with the 0700 now on disk. With bits and mask both 0004, the
    // result is 0700 | 0004 = 0704, shown as "-rwx---r--".
    KT_FileDataExt entry(KT_String(u"f"), KT_String(), 0, KT_String(u"-rwx------"), KT_String(),
                         KT_String(), KT_Time(), KT_String(), KT_String());
    EXPECT_EQ(run(pool, new KT_FileReqChmod(&entry, eh, path_of(scratch.at("f")), 0004, 0004)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(mode_of(scratch.at("f")), 0704u);
    std::vector<std::string> shown;
    // The messages are read here and not through drain, which would drop the type that carries the
    // changed entry. The tests run from left to right, so fd() is checked for null before it is
    // used below.
    while (KT_Msg* msg = pool.informer().pop()) {
        auto* changed = dynamic_cast<KT_MsgTreeExp*>(msg);
        if (changed && changed->ntf() == KT_FD_EXP_PERMS && changed->fd()) {
            EXPECT_TRUE(changed->path() == path_of(scratch.at("f")));
            shown.push_back(u8(changed->fd()->accf()));
        }
        KT_Informer::destroy(msg);
    }
    EXPECT_EQ(shown, std::vector<std::string>{"-rwx---r--"});
}

TEST_F(GrellStd, HiddenSystemAndArchiveAreNotSupported) {
    touch(scratch.at("f"));
    fs::permissions(scratch.at("f"), static_cast<fs::perms>(0600));
    // Each attribute is passed as both value and mask, which asks for it to be switched on. The
    // request must fail without touching the mode, so 0600 is checked after every attempt.
    for (std::uint32_t attr : {KT_LOCAL_ATTR_HIDDEN, KT_LOCAL_ATTR_SYSTEM, KT_LOCAL_ATTR_ARCHIVE}) {
        EXPECT_EQ(run(pool, new KT_FileReqChmod(nullptr, eh, path_of(scratch.at("f")), attr, attr)),
                  KT_REQ_STAT_ERROR);
        EXPECT_EQ(mode_of(scratch.at("f")), 0600u);
    }
    EXPECT_FALSE(eh.texts().empty());
}

TEST_F(GrellStd, PwdReportsTheFolderWithoutTrailingSeparators) {
    // Two separators are appended, so removing just one would not be enough to match the plain
    // path.
    const KT_String dir = KT_File::from_native(scratch.dir().string() + "//");
    EXPECT_EQ(run(pool, new KT_FileReqPwd(eh, nullptr, dir)), KT_REQ_STAT_READY);
    bool seen = false;
    while (KT_Msg* msg = pool.informer().pop()) {
        if (auto* pwd = dynamic_cast<KT_MsgTreePwd*>(msg)) {
            EXPECT_EQ(pwd->path(), path_of(scratch.dir()));
            seen = true;
        }
        KT_Informer::destroy(msg);
    }
    EXPECT_TRUE(seen);
    // A missing folder reports the root with an error text and still succeeds.
    EXPECT_EQ(run(pool, new KT_FileReqPwd(eh, nullptr, KT_String(u"/no/such/dir"))),
              KT_REQ_STAT_READY);
    // The request succeeds even so, which means that the recorded text is the only sign that the
    // folder was missing.
    ASSERT_FALSE(eh.texts().empty());
    EXPECT_EQ(eh.texts().back(), KT_String(u"No such directory."));
}

TEST_F(GrellStd, PwdWithoutAFolderIsTheHomeFolder) {
    const char* saved = std::getenv("HOME");
    // The value is copied before the first setenv, since changing the environment may invalidate
    // the pointer from getenv. After that, saved only tells whether HOME was set at all.
    const std::string before = saved ? saved : "";
    ASSERT_EQ(::setenv("HOME", scratch.dir().c_str(), 1), 0);
    // Returns the last folder posted, or an empty path when none was. It waits for the request to
    // end, so HOME is not changed while the worker may still be reading it.
    const auto pwd_of_nothing = [this] {
        EXPECT_EQ(run(pool, new KT_FileReqPwd(eh, nullptr, KT_String())), KT_REQ_STAT_READY);
        KT_PathDef shown;
        while (KT_Msg* msg = pool.informer().pop()) {
            if (auto* pwd = dynamic_cast<KT_MsgTreePwd*>(msg)) shown = pwd->path();
            KT_Informer::destroy(msg);
        }
        return shown;
    };
    EXPECT_EQ(pwd_of_nothing(), path_of(scratch.dir()));
    // A home that is not a folder: the user's entry in the password database.
    ASSERT_EQ(::setenv("HOME", "relative/home", 1), 0);
    // The account's home differs from machine to machine, so the only claim is that the earlier
    // scratch folder is no longer reported.
    const KT_PathDef fallback = pwd_of_nothing();
    EXPECT_FALSE(fallback == path_of(scratch.dir()));
    // HOME belongs to the whole process and later tests see it. An unset variable is removed
    // again, because setting it to an empty text would not be the same state.
    if (saved) {
        (void)::setenv("HOME", before.c_str(), 1);
    } else {
        (void)::unsetenv("HOME");
    }
}

TEST_F(GrellStd, DisconnectEndsTheThreadAndTheNextRequestStartsANewOne) {
    EXPECT_EQ(run(pool, new KT_FileReqUMan(eh, 0, KT_MANAGE_DISCONNECT, KT_String())),
              KT_REQ_STAT_READY);
    // This request finds the pool without the thread that the disconnect ended. It can only finish
    // if a new one is started, so a ready status and the folder on disk prove the restart.
    EXPECT_EQ(run(pool, new KT_FileReqMkdir(eh, path_of(scratch.at("after")))), KT_REQ_STAT_READY);
    EXPECT_TRUE(fs::is_directory(scratch.at("after")));
}

}  // namespace grell_std_test
