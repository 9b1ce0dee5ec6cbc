// The transfer worker deleting, renaming, moving, converting names and making folders on the local
// file system through the local connection workers, with the journal folder in a scratch folder
// of its own; and the requests coming back from their journals after a restart.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "engine_fixture.h"
#include "fops_fixture.h"
#include "model/kt_dst_rules.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"
#include "requests/kt_trans_req_kinds.h"

namespace grell_trans_fops_test {

namespace fs = std::filesystem;
using namespace engine_fixture;
using namespace fops_test;

// Sets an environment variable for the scope of a test.
class ScopedEnv {
public:
    // The old value is copied before the call to setenv, because the pointer that getenv returned
    // may no longer be valid once the variable changes. The name is kept as a bare pointer, so it
    // must outlive the object; the tests pass a string literal.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was absent before is removed again rather than set to an empty text, since
    // programs may treat the two differently.
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    // Tells a variable that was unset from one that was set to an empty text; old_ is empty in
    // both cases.
    bool had_ = false;
};

// Builds requests on the local file manager, runs them through one queue and lets each test
// compare the folders and journals afterwards. The requests point to the manager and work below
// the scratch folder, so the order of the three members at the end matters. A test either hands a
// request to run(), which blocks until it ends, or owns it itself when it is never queued.
class TransFops : public ::testing::Test {
protected:
    // Runs before any test builds a request, so that journals land in the scratch folder and not
    // in a real one. Finished requests are kept because the tests go on reading req->log() and the
    // child requests after run() has returned.
    void SetUp() override {
        ASSERT_FALSE(scratch.dir().empty());
        use_journal_folder(scratch.at("requests"));
        queue.set_keep_finished(true);
    }
    // The interactive setting is static and outlives the fixture. The test that turns it off ends
    // with it off, so it is put back here for the tests that follow.
    void TearDown() override { KT_Informer::set_interactive(true); }

    fs::path at(const std::string& name) const { return scratch.at(name); }

    // Adds the request and waits for its end.
    KT_REQ_STAT run(KT_FileReq* req) {
        // The observer lives on this stack frame while the queue holds its address, so the
        // function must not return before wait() does once the request has been added.
        KT_FileReqObs obs;
        std::uint32_t id = 0;
        // A request that was not added never ends, so waiting for it would hang. The error status
        // makes the caller's comparison fail instead.
        if (!queue.add(req, nullptr, &obs, KT_REQ_STAT_QUEUED, &id)) return KT_REQ_STAT_ERROR;
        obs.wait();
        return obs.status();
    }
    KT_FileReqTransRm* rm(const fs::path& dir, const KTTL::KT_ListVal<KT_String>& names,
                          const KT_FileReqTransParamsRm& params) {
        return new KT_FileReqTransRm(&man, KT_TransFileSet(path_of(dir), names), params);
    }
    // The target set has a folder but an empty name list, so entries keep their names at the
    // destination. A test that wants new names builds its own request. The last argument selects a
    // name conversion in place of a plain move.
    KT_FileReqTransRen* ren(const fs::path& src, const KTTL::KT_ListVal<KT_String>& names,
                            const fs::path& dst, const KT_FileReqTransParamsRen& params,
                            std::uint32_t fileop = 0) {
        return new KT_FileReqTransRen(&man, KT_TransFileSet(path_of(src), names),
                                      KT_TransFileSet(path_of(dst), KTTL::KT_ListVal<KT_String>()),
                                      params, fileop);
    }
    static std::u16string path_text(const fs::path& p) {
        const KT_String text = KT_File::from_native(p.string());
        return std::u16string(text.view());
    }
    // The user answered "yes to all" to the question whether to delete.
    static bool yes_to_all(KT_FileReqTransRm& req) {
        // The record carries the question and the answer but no path, which is how it stands for
        // all entries. The request is prepared with req_preadd() first, and the answer is stored
        // only if that succeeded; a false result means that one of the two steps failed.
        KT_TransLogFileGrpAns yes_all;
        yes_all.kind = KT_LOG_ASK_DELETE;
        yes_all.ans = KT_LOG_ANS_YES;
        return req.req_preadd() && req.log().set_answer(yes_all);
    }
    // With forced execution on, the deletion goes ahead without an answer having been stored, so
    // tests using this need no yes_to_all().
    static KT_FileReqTransParamsRm forced_rm() {
        KT_FileReqTransParamsRm p;
        p.set_forced_exec(KT_FEXEC_ON);
        return p;
    }

    // Members are destroyed in reverse order: first the queue with the requests it kept, then the
    // manager they point to, and last the folder they worked in. Keep the queue last.
    Scratch scratch;
    KT_FileManStd man;
    KT_FileTransQueue queue;
};

TEST_F(TransFops, DeletesATreeButNotWhatItsLinksPointTo) {
    write(at("work/tree/a.txt"), "a");
    write(at("work/tree/sub/deeper/b.txt"), "b");
    write(at("work/keep.txt"), "k");
    write(at("outside/precious.txt"), "p");
    // The link points to a folder outside the tree. A walk that followed it would delete
    // precious.txt, which is checked below.
    fs::create_directory_symlink(at("outside"), at("work/tree/sub/link"));
    KT_FileReqTransRm* req = rm(at("work"), names_of({u"tree"}), forced_rm());
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("work")), (std::set<std::string>{"keep.txt"}));
    EXPECT_EQ(read(at("outside/precious.txt")), "p");
    // The last argument tells whether the record looked up is that of a folder.
    EXPECT_EQ(state(req->log(), at("work/tree"), true), KT_FOP_DONE);
    // Each folder was walked by a delete request of its own, whose journal is linked to the
    // folder's record and records the folder's entries.
    KT_FileReqTransOne* tree = child_for(*req, at("work/tree"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->is_child());
    EXPECT_TRUE(tree->hidden());
    EXPECT_EQ(tree->req_root(), req);
    // The child's journal names the journal of the request above it, here the top request's.
    EXPECT_EQ(tree->journal()->link_name(), req->log().file_name());
    EXPECT_EQ(tree->status(), KT_REQ_STAT_READY);
    KT_FileReqTransOne* sub = child_for(*tree, at("work/tree/sub"));
    ASSERT_NE(sub, nullptr);
    // The master is the top request and not the direct parent: sub was started by the request for
    // tree, yet it carries the id of req.
    EXPECT_EQ(sub->id_master(), req->id());
    // The link is looked up as a file, although its target is a folder: it is removed as a single
    // entry and gets no walk of its own.
    EXPECT_EQ(state(*sub->journal(), at("work/tree/sub/link"), false), KT_FOP_DONE);
    EXPECT_EQ(state(*tree->journal(), at("work/tree/sub"), true), KT_FOP_DONE);
    // A first run: its journal tells where it deleted.
    EXPECT_TRUE(journal_has(req->log(), u"Started"));
    EXPECT_FALSE(journal_has(req->log(), u"Restarted"));
    EXPECT_TRUE(journal_has(req->log(), u"Location: " + std::u16string(path_text(at("work")))));
}

TEST_F(TransFops, WithoutForcedExecutionAProgramThatCannotAskDeletesNothing) {
    struct Case {
        bool interactive;
        const char16_t* note;
    };
    // Both ways of having nobody to ask end in No, but the journal gives a different reason for
    // each. In the first case the program counts as interactive and still no one is there to
    // answer.
    for (const Case c : {Case{true, u"No one to ask, answered No: "},
                         Case{false, u"Not interactive, answered No: "}}) {
        KT_Informer::set_interactive(c.interactive);
        write(at("work/one.txt"), "1");
        write(at("work/dir/two.txt"), "2");
        KT_FileReqTransRm* req = rm(at("work"), names_of({u"*"}), KT_FileReqTransParamsRm());
        // A deletion that was refused is not a failure: the request ends as ready with everything
        // still in place.
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        EXPECT_EQ(entries(at("work")), (std::set<std::string>{"dir/", "dir/two.txt", "one.txt"}));
        EXPECT_TRUE(journal_has(req->log(), c.note));
        // The automatic No is stored as an answer in the journal, just as a user's would be.
        EXPECT_EQ(req->log().answer(KT_LOG_ASK_DELETE, path_of(at("work/one.txt"))), KT_LOG_ANS_NO);
    }
}

TEST_F(TransFops, AnAnswerForAllHoldsForEveryEntry) {
    write(at("work/one.txt"), "1");
    write(at("work/dir/two.txt"), "2");
    KT_FileReqTransRm* req = rm(at("work"), names_of({u"*"}), KT_FileReqTransParamsRm());
    ASSERT_TRUE(yes_to_all(*req));
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("work")), std::set<std::string>{});
}

TEST_F(TransFops, OnlyTheNamesThatMatchNothingAreReported) {
    write(at("work/here.txt"), "h");
    KT_FileReqTransRm* req =
        rm(at("work"), names_of({u"here.txt", u"gone*.log"}), KT_FileReqTransParamsRm());
    ASSERT_TRUE(yes_to_all(*req));
    // A pattern without a match does not fail the request. It is reported in the journal, and
    // here.txt is deleted all the same.
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(at("work/here.txt")));
    EXPECT_TRUE(journal_has(req->log(), u"The file(s) gone*.log could not be found."));
}

TEST_F(TransFops, TheJournalFolderIsNeverDeleted) {
    struct Case {
        bool at_once;
        std::set<std::string> left;  // what stays in the folder named for deletion
        int box_state;               // the record of that folder
    };
    // Deleting at once moves local trees to the recycle bin, which is found through this variable.
    // Pointing it into the scratch folder keeps the user's own bin out of the test.
    ScopedEnv data("XDG_DATA_HOME", at("xdg").string());
    // At once, the folder could only go as a whole, so it is refused as a whole and other.txt
    // stays too. Walked, other.txt goes and only the journal folder is refused. The record of box
    // is the same in both cases.
    for (const Case& c : {Case{true, {"other.txt", "requests/"}, KT_FOP_SKIP_TEMP},
                          Case{false, {"requests/"}, KT_FOP_SKIP_TEMP}}) {
        SCOPED_TRACE(c.at_once ? "delete at once" : "walked");
        // The journal folder lies inside the folder to delete.
        use_journal_folder(at("box/requests"));
        write(at("box/other.txt"), "o");
        KT_FileReqTransParamsRm params = forced_rm();
        params.set_del_at_once(c.at_once);
        KT_FileReqTransRm* req = rm(scratch.dir(), names_of({u"box"}), params);
        ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        std::set<std::string> left;
        // Keeps only the direct entries of box, as the files inside the journal folder are of no
        // interest here. "other.txt" has no slash and is kept; "requests/" has its slash at index
        // 8 of 9 characters, the last one, and is kept; "requests/x" has a character after the
        // slash and is dropped.
        for (const std::string& e : entries(at("box")))
            if (e.find('/') == std::string::npos || e.find('/') == e.size() - 1) left.insert(e);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(state(req->log(), at("box"), true), c.box_state);
        if (!c.at_once) {
            // The folder's own request refused the journal folder; the folder stays for it.
            KT_FileReqTransOne* box = child_for(*req, at("box"));
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(state(*box->journal(), at("box/requests"), true), KT_FOP_SKIP_TEMP);
            // The child request itself ends with the same reason, which is how the record of box
            // in the parent's journal comes to show a skip.
            EXPECT_EQ(box->skipped(), KT_REQ_SKIP_TMP_FILE);
        }
    }
}

// The delete a copy makes for the files it fetched (a child request) may remove the files directly
// in the journal folder's temporary sub-folder, and nothing else there; any other delete none.
TEST_F(TransFops, OnlyACopysDeleteRemovesItsTemporaryFiles) {
    use_journal_folder(at("j"));
    // The top request runs first and must leave everything, so the second pass starts from the
    // same files; writing them again makes each pass independent of the other.
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child ? "child of a copy" : "top request");
        write(at("j/temp/a.txt"), "a");
        write(at("j/temp/sub/b.txt"), "b");
        write(at("j/tvx-00000000000000ff.tmp"), "journal");
        for (const auto& [dir, names] :
             {std::pair{at("j/temp"), names_of({u"a.txt", u"sub"})},
              std::pair{at("j"), names_of({u"tvx-00000000000000ff.tmp"})}}) {
            KT_FileReqTransRm* req = rm(dir, names, forced_rm());
            // A parent id is all that makes this request a child, as the next check shows. No
            // request with that id is queued here.
            if (child) req->set_parent_id(4711);
            EXPECT_EQ(req->is_child(), child);
            // Refused entries do not turn the result into an error, so the outcome has to be read
            // from the files that are left.
            ASSERT_EQ(run(req), KT_REQ_STAT_READY);
        }
        // Only this one file depends on who asks. The contents of the sub-folder and the file
        // directly in the journal folder stay in both passes.
        EXPECT_EQ(fs::exists(at("j/temp/a.txt")), !child);
        EXPECT_TRUE(fs::exists(at("j/temp/sub/b.txt")));
        EXPECT_TRUE(fs::exists(at("j/tvx-00000000000000ff.tmp")));
    }
}

TEST_F(TransFops, DeleteAtOnceMovesALocalTreeToTheRecycleBin) {
    // The recycle bin is the Trash folder below this directory, so the moved tree can be looked up
    // in the scratch folder afterwards.
    ScopedEnv data("XDG_DATA_HOME", at("xdg").string());
    write(at("work/tree/a.txt"), "a");
    write(at("work/tree/sub/b.txt"), "b");
    KT_FileReqTransParamsRm params = forced_rm();
    params.set_del_at_once(true);
    KT_FileReqTransRm* req = rm(at("work"), names_of({u"tree"}), params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_FALSE(fs::exists(at("work/tree")));
    // The tree arrives in the bin complete and under its own name, which tells a move from a
    // deletion.
    EXPECT_EQ(entries(at("xdg/Trash/files/tree")),
              (std::set<std::string>{"a.txt", "sub/", "sub/b.txt"}));
    EXPECT_EQ(state(req->log(), at("work/tree"), true), KT_FOP_DONE);
    // One request took the tree: nothing inside it was recorded.
    EXPECT_EQ(state(req->log(), at("work/tree/a.txt"), false), -1);
}

TEST_F(TransFops, AFolderThatDoesNotMatchTheFilterKeepsItselfButLosesItsMatchingFiles) {
    write(at("work/dir/a.log"), "a");
    write(at("work/dir/b.txt"), "b");
    KT_FileReqTransParamsRm params = forced_rm();
    KT_FileFilter filter;
    KT_FileFilterElem elem;
    // Only names ending in .log pass. The name dir does not match, yet the folder is still walked:
    // a.log goes, b.txt stays, and dir itself is recorded as skipped by the filter.
    ASSERT_TRUE(elem.set_str_patt(KT_String(u"*.log")));
    filter.set_elem(0, elem);
    params.set_filter(filter);
    KT_FileReqTransRm* req = rm(at("work"), names_of({u"dir"}), params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("work")), (std::set<std::string>{"dir/", "dir/b.txt"}));
    EXPECT_EQ(state(req->log(), at("work/dir"), true), KT_FOP_SKIP_FILTER);
}

TEST_F(TransFops, MovingAFolderOntoAnExistingOneMergesIt) {
    write(at("src/A/x.txt"), "x");
    write(at("src/A/sub/y.txt"), "y");
    write(at("src/plain.txt"), "p");
    write(at("dst/A/z.txt"), "z");
    KT_FileReqTransParamsRen params;
    params.set_forced_exec(KT_FEXEC_ON);
    KT_FileReqTransRen* req = ren(at("src"), names_of({u"A", u"plain.txt"}), at("dst"), params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    // The source folder A must be gone as well: after its contents have been merged into dst/A,
    // the emptied folder is removed.
    EXPECT_EQ(entries(at("src")), std::set<std::string>{});
    EXPECT_EQ(entries(at("dst")), (std::set<std::string>{"A/", "A/sub/", "A/sub/y.txt", "A/x.txt",
                                                         "A/z.txt", "plain.txt"}));
    EXPECT_EQ(read(at("dst/A/sub/y.txt")), "y");
    EXPECT_EQ(state(req->log(), at("src/A"), true), KT_FOP_DONE);
}

TEST_F(TransFops, RenamingOntoAnEntryOfTheOtherKindFails) {
    write(at("src/f"), "file");
    fs::create_directories(at("dst/f"));
    KT_FileReqTransParamsRen params;
    params.set_forced_exec(KT_FEXEC_ON);
    KT_FileReqTransRen* req = ren(at("src"), names_of({u"f"}), at("dst"), params);
    // Forced execution settles the question of overwriting, but it does not let a file take the
    // place of a folder. The request fails and the source file stays where it was.
    EXPECT_EQ(run(req), KT_REQ_STAT_ERROR);
    EXPECT_TRUE(journal_has(req->log(), u"The directory f already exists."));
    EXPECT_EQ(read(at("src/f")), "file");
}

TEST_F(TransFops, ARenameOntoItselfAsksNothing) {
    write(at("dir/a.txt"), "a");
    // Forced execution is left off on purpose: a question would leave an answer in the journal, so
    // the missing answer below proves that none was asked.
    KT_FileReqTransRen* req =
        ren(at("dir"), names_of({u"a.txt"}), at("dir"), KT_FileReqTransParamsRen());
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(read(at("dir/a.txt")), "a");
    EXPECT_EQ(req->log().answer(KT_LOG_ASK_OVERWRITE, path_of(at("dir/a.txt"))), KT_LOG_ANS_NONE);
    // Source and target are the same path, so nothing changes on disk, but the entry is still
    // recorded as done.
    EXPECT_EQ(state(req->log(), at("dir/a.txt"), false), KT_FOP_DONE);
}

TEST_F(TransFops, AFolderOutsideTheFilterMovesOnlyItsMatchingContents) {
    write(at("src/none/x.txt"), "x");
    write(at("src/some/a.log"), "a");
    write(at("src/some/y.txt"), "y");
    KT_FileReqTransParamsRen params;
    params.set_forced_exec(KT_FEXEC_ON);
    KT_FileFilter filter;
    KT_FileFilterElem elem;
    ASSERT_TRUE(elem.set_str_patt(KT_String(u"*.log")));
    filter.set_elem(0, elem);
    params.set_filter(filter);
    // The target starts out empty, so whatever is found in it afterwards was made by this request.
    fs::create_directories(at("dst"));
    KT_FileReqTransRen* req = ren(at("src"), names_of({u"none", u"some"}), at("dst"), params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    // A folder with nothing to move is not made at the target; the folders themselves stay.
    EXPECT_EQ(entries(at("dst")), (std::set<std::string>{"some/", "some/a.log"}));
    EXPECT_EQ(entries(at("src")),
              (std::set<std::string>{"none/", "none/x.txt", "some/", "some/y.txt"}));
}

TEST_F(TransFops, DestinationNamesRenameByPosition) {
    write(at("dir/a.txt"), "a");
    write(at("dir/b.txt"), "b");
    KT_FileReqTransParamsRen params;
    // Names are paired by index: a.txt at 0 becomes c.txt, while b.txt at 1 has no partner in the
    // shorter target list and keeps its name.
    auto* req = new KT_FileReqTransRen(
        &man, KT_TransFileSet(path_of(at("dir")), names_of({u"a.txt", u"b.txt"})),
        KT_TransFileSet(path_of(at("dir")), names_of({u"c.txt"})), params);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("dir")), (std::set<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(read(at("dir/c.txt")), "a");
}

TEST_F(TransFops, LowerCaseConversionLeavesNamesThatWouldCollide) {
    // Foo.txt and foo.txt can only exist side by side on a file system that tells upper from lower
    // case, which this test needs.
    write(at("top/conv/Foo.txt"), "1");
    write(at("top/conv/foo.txt"), "2");
    write(at("top/conv/BAR.txt"), "3");
    write(at("top/conv/DIR/INNER.TXT"), "4");
    KT_FileReqTransParamsRen params;
    KT_DstFileNameMan rules;
    rules.set_cmd(KT_DST_REN_LOWER);
    params.set_dfnm(rules);
    // Source and target folder are the same, since a conversion renames entries where they are.
    // The name conv is lower case already, so the changes show only below it.
    KT_FileReqTransRen* req =
        ren(at("top"), names_of({u"conv"}), at("top"), params, KT_FILEOP_NAME_CONV);
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("top/conv")),
              (std::set<std::string>{"Foo.txt", "bar.txt", "dir/", "dir/inner.txt", "foo.txt"}));
    // The entries below conv are recorded in the journal of the request that walked it, not in
    // that of the top request.
    KT_FileReqTransOne* conv = child_for(*req, at("top/conv"));
    ASSERT_NE(conv, nullptr);
    KT_TransLogTrans& log = *conv->journal();
    EXPECT_EQ(state(log, at("top/conv/Foo.txt"), false), KT_FOP_EXISTS);
    // Both sides of the clash are recorded as existing, even foo.txt, whose name would not change:
    // Foo.txt would become foo.txt as well, so neither is touched.
    EXPECT_EQ(state(log, at("top/conv/foo.txt"), false), KT_FOP_EXISTS);
    EXPECT_EQ(state(log, at("top/conv/BAR.txt"), false), KT_FOP_DONE);
}

TEST_F(TransFops, WithoutARecursiveFilterAConvertedFolderKeepsItsContentsNames) {
    write(at("top/DIR/INNER.TXT"), "i");
    KT_FileReqTransParamsRen params;
    KT_DstFileNameMan rules;
    rules.set_cmd(KT_DST_REN_LOWER);
    params.set_dfnm(rules);
    KT_FileFilter filter;
    // The filter has no patterns and so excludes no name; it only stops the conversion from going
    // below DIR. The folder becomes dir, and INNER.TXT keeps its capitals, unlike in the test
    // above.
    filter.set_recursive(false);
    params.set_filter(filter);
    ASSERT_EQ(run(ren(at("top"), names_of({u"DIR"}), at("top"), params, KT_FILEOP_NAME_CONV)),
              KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("top")), (std::set<std::string>{"dir/", "dir/INNER.TXT"}));
}

TEST_F(TransFops, MakesADirectoryWithItsParentsOnlyWhenAsked) {
    struct Case {
        bool parents;
        KT_REQ_STAT status;
        int state;
    };
    for (const Case c : {Case{true, KT_REQ_STAT_READY, KT_FOP_DONE},
                         Case{false, KT_REQ_STAT_ERROR, KT_FOP_SKIP_ERRORS}}) {
        // Each case has a root of its own. With a shared one, the parents made in the first case
        // would let the second succeed.
        const fs::path dir = at(c.parents ? "p1/a/b" : "p2/a/b");
        KT_FileReqTransParamsMkdir params;
        params.set_crparent(c.parents);
        auto* req = new KT_FileReqTransMkdir(&man, path_of(dir), params);
        EXPECT_EQ(run(req), c.status);
        EXPECT_EQ(fs::is_directory(dir), c.parents);
        // Without permission to make parents, the missing folder above b is an error, and the
        // record tells that the entry was given up because of errors.
        EXPECT_EQ(state(req->log(), dir, true), c.state);
    }
}

// A local worker that fails every deletion of an entry named "stuck.txt".
class StuckStd : public KT_GrellStd {
public:
    using KT_GrellStd::KT_GrellStd;

protected:
    bool exec_req(KT_FileReq* req) override {
        // The type is checked before the cast, which is valid only for a delete request. Requests
        // of other kinds and other names go on to the normal worker.
        if (req->type() == KT_REQ_TYPE_RM &&
            static_cast<KT_FileReqRm*>(req)->path().def().last() == u"stuck.txt") {
            // The failure is reported through the result of the request, while the return value
            // stays true. Each further attempt at the same entry fails the same way.
            set_result(req, false);
            return true;
        }
        return KT_GrellStd::exec_req(req);
    }
};

class StuckPool : public LocalPool {
public:
    StuckPool() { set_start_on_demand(true); }
    // Closing must happen here and not be left to the base class: once this destructor has
    // finished, a virtual call no longer reaches the create_grell() below.
    ~StuckPool() override { close(); }

protected:
    KT_Grell* create_grell() override { return new StuckStd(&informer()); }
};

TEST_F(TransFops, AnEntryThatKeepsFailingIsSkippedAndTheRestDeleted) {
    write(at("work/dir/stuck.txt"), "s");
    write(at("work/dir/gone.txt"), "g");
    write(at("work/other.txt"), "o");
    StuckPool stuck;
    auto* req = new KT_FileReqTransRm(
        &stuck, KT_TransFileSet(path_of(at("work")), names_of({u"dir", u"other.txt"})),
        forced_rm());
    // One entry that cannot be deleted does not fail the whole request. It is skipped, gone.txt
    // beside it and other.txt are still deleted, and the top request ends as ready.
    ASSERT_EQ(run(req), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("work")), (std::set<std::string>{"dir/", "dir/stuck.txt"}));
    KT_FileReqTransOne* dir = child_for(*req, at("work/dir"));
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(state(*dir->journal(), at("work/dir/stuck.txt"), false), KT_FOP_SKIP_ERRORS);
    // The folder stays for what stayed in it; its request ends with the reason.
    EXPECT_EQ(dir->skipped(), KT_REQ_SKIP_ERRORS);
    EXPECT_EQ(state(req->log(), at("work/dir"), true), KT_FOP_SKIP_ERRORS);
}

TEST_F(TransFops, AClonedRequestTakesOneEntryBelowItsFolder) {
    write(at("work/sub/x.txt"), "x");
    write(at("work/sub/y.txt"), "y");
    // This request serves only as a template and is never queued, so the test owns it.
    const std::unique_ptr<KT_FileReqTransRm> del(rm(at("work"), names_of({u"sub"}), forced_rm()));
    // The list is a path below the request's folder: its last part is the name to take, the parts
    // before it extend the folder. From work, {sub, x.txt} gives the folder work/sub and the
    // single name x.txt.
    std::unique_ptr<KT_FileReq> made(del->clone(names_of({u"sub", u"x.txt"})));
    ASSERT_NE(made, nullptr);
    auto* one = dynamic_cast<KT_FileReqTransRm*>(made.get());
    ASSERT_NE(one, nullptr);
    EXPECT_TRUE(one->set().path() == path_of(at("work/sub")));
    ASSERT_EQ(one->set().list_files().list_count(), 1u);
    EXPECT_EQ(one->set().list_files().at(0), KT_String(u"x.txt"));
    // From here on the queue has the request, so the smart pointer must let go of it first.
    ASSERT_EQ(run(made.release()), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("work")), (std::set<std::string>{"sub/", "sub/y.txt"}));
    // A make-directory request is not cloned.
    KT_FileReqTransMkdir mk(&man, path_of(at("new")), KT_FileReqTransParamsMkdir());
    EXPECT_EQ(mk.clone(names_of({u"x"})), nullptr);
    // A moved entry's clone goes to the destination folder extended the same way.
    const std::unique_ptr<KT_FileReqTransRen> move(
        ren(at("work"), names_of({u"sub"}), at("dst"), KT_FileReqTransParamsRen()));
    std::unique_ptr<KT_FileReq> moved(move->clone(names_of({u"sub", u"y.txt"})));
    auto* one_move = dynamic_cast<KT_FileReqTransRen*>(moved.get());
    ASSERT_NE(one_move, nullptr);
    EXPECT_TRUE(one_move->src_set().path() == path_of(at("work/sub")));
    // The part sub is added on both sides: work becomes work/sub and dst becomes dst/sub, so the
    // entry keeps its place in the tree.
    EXPECT_TRUE(one_move->dst_set().path() == path_of(at("dst/sub")));
}

TEST_F(TransFops, DeletionsOfTheSameNamesDifferByTheirFilters) {
    KT_FileReqTransParamsRm plain = forced_rm();
    KT_FileReqTransParamsRm filtered = forced_rm();
    KT_FileFilter filter;
    KT_FileFilterElem elem;
    ASSERT_TRUE(elem.set_str_patt(KT_String(u"*.log")));
    filter.set_elem(0, elem);
    filtered.set_filter(filter);
    // None of these requests runs, so the paths need not exist. Each differs from the first in at
    // most one respect: nothing, the filter, or the name.
    const std::unique_ptr<KT_FileReqTransRm> a(rm(at("w"), names_of({u"x"}), plain));
    const std::unique_ptr<KT_FileReqTransRm> same(rm(at("w"), names_of({u"x"}), plain));
    const std::unique_ptr<KT_FileReqTransRm> other(rm(at("w"), names_of({u"x"}), filtered));
    const std::unique_ptr<KT_FileReqTransRm> names(rm(at("w"), names_of({u"y"}), plain));
    EXPECT_TRUE(a->is_dupl(*same));
    EXPECT_FALSE(a->is_dupl(*other));
    EXPECT_FALSE(a->is_dupl(*names));
}

// The running file managers by the identities that journals name.
class OneLookup : public KT_TransManLookup {
public:
    // Only a reference is stored, so the manager must outlive the lookup.
    explicit OneLookup(KT_FileReqMan& man) : man_(man) {}
    // An identity other than that of the local manager gives null, so a journal that names another
    // one finds no manager here.
    KT_FileReqMan* get_man(const KT_FileManId& id) override {
        return id == id_of(u"local") ? &man_ : nullptr;
    }
    // Used both when a journal is written and when it is read back. The two identities must be
    // equal for the lookup to succeed, so they are built in one place.
    static KT_FileManId id_of(const char16_t* name) {
        return KT_FileManId(KT_DsId(1, KT_String(name), KT_String(), KT_String()), 1);
    }

private:
    KT_FileReqMan& man_;
};

// Leaves the request's journal as an earlier run that stopped would: running, started, with
// one file-operation record. The journal's file name.
KT_String left_behind(KT_FileReqTransOne& req, const fs::path& entry, std::uint8_t state,
                      std::uint32_t skip) {
    // The identity is set before req_preadd(), so that the journal can name the manager to which a
    // rebuilt request is bound later.
    req.set_man_id(OneLookup::id_of(u"local"));
    KT_TransLogTrans& log = *req.journal();
    KT_TransLogFileGrpFop rec;
    // The entry is recorded as a file, not as a folder, so this helper suits plain files only.
    rec.path = KT_PathDefDir(path_of(entry), false);
    rec.state = state;
    rec.skip = skip;
    // The order is that of a real run: prepare the journal, mark it as running, note the start,
    // then record the entry. The chain stops at the first step that fails.
    const bool ok = req.req_preadd() && log.set_req_status(KT_REQ_STAT_RUNNING) &&
                    log.add_msg(KT_String(u"Started"), KT_LOG_MSG_OTHER, true) &&
                    log.set_status(rec, nullptr);
    // An ASSERT macro returns without a value and cannot be used in a function that returns one,
    // so a failure is only noted here and the caller goes on.
    EXPECT_TRUE(ok);
    return log.file_name();
}

// The request that the factory of its kind rebuilds from the journal, bound as at a start.
template <class Req>
std::unique_ptr<KT_FileReq> rebuilt(const KT_String& journal, KT_FileReqMan& man) {
    // The factory gets nothing but the journal's name. The contents are read by restore(), and
    // only then can the managers named in them be bound; a failure of any step gives null.
    std::unique_ptr<KT_FileReq> req(Req::make(journal));
    OneLookup lookup(man);
    if (!req || !req->trans_ops()->journal()->restore() || !req->trans_ops()->bind_mans(lookup))
        return nullptr;
    return req;
}

TEST_F(TransFops, ARestoredDeleteGoesOnAndKeepsWhatWasSkipped) {
    write(at("work/a.txt"), "a");
    write(at("work/b.txt"), "b");
    write(at("work/dir/c.txt"), "c");
    KT_String journal;
    {
        // An earlier run: the user had b.txt skipped.
        KT_FileReqTransRm req(&man, KT_TransFileSet(path_of(at("work")), names_of({u"*"})),
                              forced_rm());
        // The request object is destroyed at the end of this block, as it would be when the
        // program ends, and only the journal on disk is left to go on from.
        journal = left_behind(req, at("work/b.txt"), KT_FOP_SKIP_USER, KT_REQ_SKIP_USER);
    }
    ASSERT_TRUE(fs::exists(KT_File::native(journal)));
    std::unique_ptr<KT_FileReq> restored = rebuilt<KT_FileReqTransRm>(journal, man);
    ASSERT_NE(restored, nullptr);
    // Kept as a plain pointer because ownership passes to the queue below. It stays usable after
    // the run since the queue keeps finished requests.
    auto* again = dynamic_cast<KT_FileReqTransRm*>(restored.get());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->set().path() == path_of(at("work")));
    EXPECT_TRUE(again->log().forced_exec());
    ASSERT_EQ(run(restored.release()), KT_REQ_STAT_READY);
    // The pattern * matches b.txt too and execution is forced, so only the record of the earlier
    // skip can have saved it.
    EXPECT_EQ(entries(at("work")), (std::set<std::string>{"b.txt"}));
    EXPECT_TRUE(journal_has(again->log(), u"Restarted"));
}

TEST_F(TransFops, ARestoredMoveGoesOnWhereItStopped) {
    write(at("src/a.txt"), "a");
    write(at("src/dir/c.txt"), "c");
    // An earlier run moved b.txt and recorded it.
    write(at("dst/b.txt"), "b");
    KT_String journal;
    {
        KT_FileReqTransParamsRen params;
        params.set_forced_exec(KT_FEXEC_ON);
        KT_FileReqTransRen req(
            &man, KT_TransFileSet(path_of(at("src")), names_of({u"a.txt", u"b.txt", u"dir"})),
            KT_TransFileSet(path_of(at("dst")), KTTL::KT_ListVal<KT_String>()), params);
        // The source b.txt no longer exists, though the request still names it. The record as done
        // keeps the restarted move from treating it as missing.
        journal = left_behind(req, at("src/b.txt"), KT_FOP_DONE, 0);
    }
    std::unique_ptr<KT_FileReq> restored = rebuilt<KT_FileReqTransRen>(journal, man);
    ASSERT_NE(restored, nullptr);
    auto* again = dynamic_cast<KT_FileReqTransRen*>(restored.get());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->dst_set().path() == path_of(at("dst")));
    ASSERT_EQ(run(restored.release()), KT_REQ_STAT_READY);
    EXPECT_EQ(entries(at("src")), std::set<std::string>{});
    EXPECT_EQ(entries(at("dst")), (std::set<std::string>{"a.txt", "b.txt", "dir/", "dir/c.txt"}));
    EXPECT_EQ(state(again->log(), at("src/b.txt"), false), KT_FOP_DONE);
    EXPECT_TRUE(journal_has(again->log(), u"Restarted"));
}

TEST_F(TransFops, TheTransferManagerRebuildsEveryKindFromItsJournal) {
    class Man : public KT_FileTransMan {
    public:
        // Closes the manager while the derived object is still whole, before the base class is
        // torn down.
        ~Man() override { close(); }
        std::vector<KT_FileReq*> reqs() {
            std::vector<KT_FileReq*> out;
            // The pointers are copied out inside the callback, so that the test can go through
            // them afterwards without holding on to the manager's list.
            with_added([&out](KTTL::KT_ListPtr<KT_FileReq>& added) {
                for (unsigned i = 0; i < added.entries(); ++i) out.push_back(added.at(i));
            });
            return out;
        }
    } trans;
    std::set<KT_REQ_TYPE> made;
    {
        const KT_FileManId id = OneLookup::id_of(u"local");
        KT_FileReqTransRm del(&man, KT_TransFileSet(path_of(at("w")), names_of({u"x"})),
                              KT_FileReqTransParamsRm());
        KT_FileReqTransRen move(&man, KT_TransFileSet(path_of(at("w")), names_of({u"x"})),
                                KT_TransFileSet(path_of(at("v")), KTTL::KT_ListVal<KT_String>()),
                                KT_FileReqTransParamsRen());
        KT_FileReqTransMkdir mk(&man, path_of(at("w/new")), KT_FileReqTransParamsMkdir());
        // The list type is spelled out because the three pointers have different types and none
        // could be deduced. Preparing each request is enough to leave a journal; none is queued,
        // and all three objects are gone before the manager loads anything.
        for (KT_FileReqTransOne* r : std::initializer_list<KT_FileReqTransOne*>{&del, &move, &mk}) {
            r->set_man_id(id);
            ASSERT_TRUE(r->req_preadd());
        }
    }
    OneLookup lookup(man);
    std::atomic<bool> cancel{false};
    // Loading comes before initialising, and the requests are looked at only after both have
    // succeeded.
    ASSERT_TRUE(trans.load_req(lookup, cancel, nullptr));
    ASSERT_TRUE(trans.init_req(cancel, nullptr));
    for (KT_FileReq* r : trans.reqs()) {
        made.insert(r->type());
        // A rebuilt request must point to the very manager that the lookup gave for the identity
        // in its journal.
        EXPECT_EQ(static_cast<KT_FileReqTransOne*>(dynamic_cast<KT_FileReqTransOne*>(r))->man(),
                  &man);
    }
    EXPECT_EQ(made, (std::set<KT_REQ_TYPE>{KT_REQ_TYPE_TRANS_REN, KT_REQ_TYPE_TRANS_RM,
                                           KT_REQ_TYPE_TRANS_MKDIR}));
}

}  // namespace grell_trans_fops_test
