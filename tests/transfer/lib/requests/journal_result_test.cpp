// The automation result file: its exact bytes, the status words, and how it replaces a file.
#include <cstring>

#include "journal_fixture.h"
#include "model/kt_result_file.h"

namespace journal_result_test {

using journal_test::JournalFolder;

class JournalResult : public JournalFolder {
protected:
    // The hook is set through a static call and so outlives the test that set it. Clearing it here
    // keeps a failing or finished test from making later sends in the same process stop before
    // their rename.
    void TearDown() override { KT_ResultFile::set_before_rename_hook(nullptr); }
    KT_String target(const char* name = "result.txt") const { return from(outside(name).string()); }
    // Finds the siblings that a send writes before its rename. The prefix ends in a dot, so
    // "result.txt" itself does not match while a longer name such as "result.txt.abc" does. Only
    // the top level of the folder is searched.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("result.txt.", 0) == 0)
                out.push_back(e.path().string());
        return out;
    }
};

TEST_F(JournalResult, Contents) {
    // One send and the exact bytes it must leave: a format line, 1 or 0 for the outcome, the
    // status word, then the message if there is one. The first three lines end in CRLF, while the
    // message is last and gets no line end of its own.
    struct Case {
        bool ok;
        const char16_t* message;
        const char16_t* status;
        const char* expected;
    };
    // An empty status is filled in from the outcome: ok gives "Ready", otherwise "Error". A
    // message keeps its own line breaks and is written as UTF-8, so U+00E9 becomes the two bytes
    // C3 A9.
    const Case cases[] = {
        {.ok = true, .message = u"", .status = u"Ready", .expected = "1.0\r\n1\r\nReady\r\n"},
        {.ok = false,
         .message = u"",
         .status = u"Cancelled",
         .expected = "1.0\r\n0\r\nCancelled\r\n"},
        {.ok = false,
         .message = u"Unrecognized parameter /x.",
         .status = u"",
         .expected = "1.0\r\n0\r\nError\r\nUnrecognized parameter /x."},
        {.ok = true, .message = u"", .status = u"", .expected = "1.0\r\n1\r\nReady\r\n"},
        {.ok = false,
         .message = u"line 1\r\nline 2 \u00e9",
         .status = u"Error",
         .expected = "1.0\r\n0\r\nError\r\nline 1\r\nline 2 \xc3\xa9"},
    };
    for (const Case& c : cases) {
        // All cases share one target, so every send after the first also has to replace the text
        // of the case before it.
        ASSERT_TRUE(KT_ResultFile::send(target(), c.ok, c.message, c.status));
        EXPECT_EQ(read(outside("result.txt")), c.expected);
    }
    // Checked after the loop, so one sibling left by any of the five sends is enough to fail.
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(JournalResult, StatusWords) {
    // Two rules hide in this table: 3 and 7 share the word "Error", and a number outside the known
    // range, here 99, also falls back to "Error" instead of giving an empty word.
    const std::pair<std::uint32_t, const char16_t*> words[] = {
        {0, u"Queued"},     {1, u"Running"}, {2, u"Paused"}, {3, u"Error"},     {4, u"Suspended"},
        {5, u"Restarting"}, {6, u"Ready"},   {7, u"Error"},  {8, u"Cancelled"}, {99, u"Error"},
    };
    for (const auto& [status, word] : words)
        EXPECT_EQ(KT_ResultFile::status_word(status), KT_String(word)) << status;
}

TEST_F(JournalResult, NoNameWritesNothing) {
    // An empty name means that nobody asked for a result, which counts as success. A caller can
    // therefore send without testing the name first.
    EXPECT_TRUE(KT_ResultFile::send(KT_String(), true, KT_String(), KT_String()));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "requests" / "temp"));
}

TEST_F(JournalResult, AnExistingFileIsReplacedWhole) {
    // The old text has 100 bytes and the new one 15, so writing over the start without dropping
    // the rest would leave 85 x's behind and fail the comparison.
    write(outside("result.txt"), std::string(100, 'x'));
    ASSERT_TRUE(KT_ResultFile::send(target(), true, KT_String(), u"Ready"));
    EXPECT_EQ(read(outside("result.txt")), "1.0\r\n1\r\nReady\r\n");
}

TEST_F(JournalResult, LinksAndOtherKindsOfFileAreRefused) {
    write(outside("victim"), "keep");
    // The link points at an ordinary file that could be written. A send that followed it would
    // change "victim", and one that renamed over it would turn the link into a regular file; the
    // last two checks tell these apart.
    std::filesystem::create_symlink(outside("victim"), outside("link.txt"));
    std::filesystem::create_directory(outside("folder.txt"));
    EXPECT_FALSE(KT_ResultFile::send(target("link.txt"), true, KT_String(), u"Ready"));
    EXPECT_FALSE(KT_ResultFile::send(target("folder.txt"), true, KT_String(), u"Ready"));
    EXPECT_EQ(read(outside("victim")), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(outside("link.txt")));
}

TEST_F(JournalResult, AKillBetweenWriteAndRenameLeavesTheTargetUntouched) {
    write(outside("result.txt"), "1.0\r\n1\r\nReady\r\n");
    // Static so that the lambda below can use it without a capture. It carries the sibling's text
    // out of the hook to the checks after the send.
    static std::string seen;
    // The hook runs when the sibling is written but not yet renamed, and gets the sibling's path.
    // Returning false stops the send at that point, which then reports failure and does not clean
    // up, just as a killed process could not.
    KT_ResultFile::set_before_rename_hook([](const std::filesystem::path& temp) {
        // Binary mode keeps the CRLF pairs as they are on disk, so the text can be compared byte
        // for byte.
        std::ifstream in(temp, std::ios::binary);
        seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return false;  // the process "dies" here
    });
    EXPECT_FALSE(KT_ResultFile::send(target(), false, u"boom", u"Error"));
    EXPECT_EQ(seen, "1.0\r\n0\r\nError\r\nboom") << "the sibling holds the whole text";
    EXPECT_EQ(read(outside("result.txt")), "1.0\r\n1\r\nReady\r\n") << "the target is untouched";
    const auto rest = leftovers();
    // This has to be an ASSERT because the next line reads the first element, which does not exist
    // if the list is empty.
    ASSERT_EQ(rest.size(), 1u) << "the abandoned sibling stays, named apart from the target";
    EXPECT_EQ(read(rest[0]), seen);
}

using journal_test::TestLog;

// Takes the result file one level up: the text is no longer passed in but worked out by a journal
// from its messages and the status of its request.
class JournalRequestResult : public JournalFolder {
protected:
    // Creates a journal whose result goes to the named file outside the journal folder; an empty
    // argument leaves the journal without a result name. Failures are reported with EXPECT because
    // an ASSERT can only be used in a function returning void.
    std::unique_ptr<TestLog> make(const std::string& result) {
        auto log = std::make_unique<TestLog>(next_name());
        log->params.set_id_ret(result.empty() ? KT_String() : from(outside(result).string()));
        EXPECT_TRUE(log->create());
        return log;
    }
    // A message as the tables below list it, oldest first. The kind decides whether it can become
    // the reason line: errors and warnings can, KT_LOG_MSG_OTHER cannot.
    struct Msg {
        const char16_t* text;
        std::uint8_t kind;
    };
    static constexpr Msg kRefused{u"Connection refused", KT_LOG_MSG_ERROR};
    static constexpr Msg kSkipped{u"The file a.bin is skipped after 4 failed attempts.",
                                  KT_LOG_MSG_WARN};
    static constexpr Msg kEnded{u"Terminated", KT_LOG_MSG_OTHER};
    // A journal for that result file holding the messages in their order.
    std::unique_ptr<TestLog> make(const std::string& result, const std::vector<Msg>& msgs) {
        auto log = make(result);
        // The last argument lets an equal message already in the journal be found and counted
        // instead of being added as a new record.
        for (const Msg& m : msgs) EXPECT_TRUE(log->add_msg(m.text, m.kind, true));
        return log;
    }
};

// The reason line: a failed request gives its last error or warning; a request that ended Ready
// gives only its newest warning (a part of it not done), never an error a later try made good.
TEST_F(JournalRequestResult, AFinishedRequestWritesItsOutcome) {
    struct Case {
        const char* name;
        std::vector<Msg> msgs;
        std::uint32_t status;
        const char* expected;
    };
    const Msg oops{u"FTP: 500 OOPS: vsf_sysutil_bind", KT_LOG_MSG_ERROR};
    const Msg refused = kRefused;
    const Msg reset{u"Connection reset by peer", KT_LOG_MSG_ERROR};
    const Msg timeout{u"Timeout", KT_LOG_MSG_ERROR};
    const Msg skipped = kSkipped;
    const Msg skipped_b{u"The file b.bin is skipped after 4 failed attempts.", KT_LOG_MSG_WARN};
    const Msg ended = kEnded;
    // "Terminated" closes most lists to show that a message of another kind is passed over when
    // the reason is looked for. In "two skipped" the result names b.bin because its warning is
    // newer than that for a.bin, although an error follows both.
    const Case cases[] = {
        {"ready", {}, KT_REQ_STAT_READY, "1.0\r\n1\r\nReady\r\n"},
        {"cancelled", {}, KT_REQ_STAT_CANCELLED, "1.0\r\n0\r\nCancelled\r\n"},
        {"retried", {oops, ended}, KT_REQ_STAT_READY, "1.0\r\n1\r\nReady\r\n"},
        // Errors of other files' tries after it do not hide a warning, however many.
        {"skipped",
         {skipped, oops, refused, reset, timeout, ended},
         KT_REQ_STAT_READY,
         "1.0\r\n1\r\nReady\r\nThe file a.bin is skipped after 4 failed attempts."},
        {"two skipped",
         {skipped, oops, skipped_b, refused, ended},
         KT_REQ_STAT_READY,
         "1.0\r\n1\r\nReady\r\nThe file b.bin is skipped after 4 failed attempts."},
        {"failed", {refused, ended}, KT_REQ_STAT_ERROR, "1.0\r\n0\r\nError\r\nConnection refused"},
        {"failed after a skip",
         {skipped, refused, ended},
         KT_REQ_STAT_ERROR,
         "1.0\r\n0\r\nError\r\nConnection refused"},
        {"failed at a skip",
         {oops, skipped, ended},
         KT_REQ_STAT_ERROR,
         "1.0\r\n0\r\nError\r\nThe file a.bin is skipped after 4 failed attempts."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, so a result left by an earlier case cannot satisfy a later one.
        const std::string file = std::string(c.name) + ".txt";
        auto log = make(file, c.msgs);
        // The outcome comes from the argument; the status stored in the journal is not set in this
        // test.
        ASSERT_TRUE(log->send_result(c.status));
        EXPECT_EQ(read(outside(file)), c.expected);
    }
}

// A warning keeps its kind in the file: a request that goes on from its journal after a restart
// and ends Ready still names what it left; its log shows the warning as an error.
TEST_F(JournalRequestResult, AWarningOutlivesARestart) {
    auto log = make("restarted.txt");
    // The text is built from the format and its arguments, and must come out of the journal
    // already filled in, with "a.bin" and 4 in place.
    ASSERT_TRUE(log->add_warn(u"The file %s is skipped after %u failed attempts.",
                              KT_String(u"a.bin"), 4u));
    ASSERT_TRUE(log->add_msg(u"Connection refused", KT_LOG_MSG_ERROR, true));
    log->close();
    // A second object on the same file stands for the restarted program: it knows only what
    // restore() reads.
    TestLog back(log->file_name());
    ASSERT_TRUE(back.restore());
    // An error newer than the warning, added after the restore. Were the warning's kind lost in
    // the file, a Ready result would have no warning to name.
    ASSERT_TRUE(back.add_msg(u"Timeout", KT_LOG_MSG_ERROR, true));
    KT_FileReqLog lines;
    ASSERT_TRUE(back.add_log_lines(lines));
    // Three lines are expected, the warning, "Connection refused" and "Timeout", and the size must
    // hold before the first one is read.
    ASSERT_EQ(lines.list_elems().size(), 3u);
    EXPECT_EQ(lines.list_elems()[0]->state(), KT_LOG_MSG_ERROR) << "shown as an error";
    ASSERT_TRUE(back.send_result(KT_REQ_STAT_READY));
    EXPECT_EQ(read(outside("restarted.txt")),
              "1.0\r\n1\r\nReady\r\nThe file a.bin is skipped after 4 failed attempts.");
}

// What a request that ended Ready left not done, as its result and its snapshot give it, also
// after the journal was read back: the newest warning and how many there were (repeats count);
// a journal without warnings whose entries were skipped after their errors (one written before
// warnings had a kind of their own: its skips are errors) says how many were skipped. A request
// that did not end Ready gives its last error, whatever was skipped.
TEST_F(JournalRequestResult, WhatAReadyRequestLeftNotDone) {
    struct Case {
        const char* name;
        std::vector<Msg> msgs;
        unsigned skipped;  // file-operation records in the skipped-after-errors state
        std::uint32_t status;
        const char* reason;
        unsigned not_done;
    };
    // The same text as kSkipped but stored as an error, so only the file-operation records can
    // tell that something was skipped.
    const Msg old_skip{u"The file a.bin is skipped after 4 failed attempts.", KT_LOG_MSG_ERROR};
    const Msg warn_b{u"The symbolic link b is left as it is.", KT_LOG_MSG_WARN};
    // In "warnings" the count is 3: two equal warnings for a.bin and one for b, with the skipped
    // record not added on top. In "old failed" it is 0 although one entry was skipped, since the
    // request did not end Ready.
    const Case cases[] = {
        {"whole", {kRefused, kEnded}, 0, KT_REQ_STAT_READY, "", 0},
        {"old one skip", {old_skip, kEnded}, 1, KT_REQ_STAT_READY, "1 entry was skipped.", 1},
        {"old two skips",
         {old_skip, kRefused, kEnded},
         2,
         KT_REQ_STAT_READY,
         "2 entries were skipped.",
         2},
        {"warnings",
         {kSkipped, kRefused, warn_b, kSkipped, kEnded},
         1,
         KT_REQ_STAT_READY,
         "The file a.bin is skipped after 4 failed attempts.",
         3},
        {"old failed", {old_skip, kRefused, kEnded}, 1, KT_REQ_STAT_ERROR, "Connection refused", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".txt";
        auto log = make(file, c.msgs);
        for (unsigned i = 0; i < c.skipped; ++i) {
            KT_TransLogFileGrpFop f;
            // Each record needs its own path, because a second status for the same path patches
            // the first record. Only two paths are provided here, so a case with three skips would
            // still leave two records.
            f.path =
                KT_PathDefDir(journal_test::path_of({u"/", i == 0 ? u"a.bin" : u"c.bin"}), false);
            f.state = KT_FOP_SKIP_ERRORS;
            f.op = 2;
            ASSERT_TRUE(log->set_status(f, nullptr));
        }
        // Stored in the journal before it is closed, since the snapshot taken after the restore
        // has no other way to learn how the request ended.
        ASSERT_TRUE(log->set_req_status(c.status));
        log->close();
        TestLog back(log->file_name());
        ASSERT_TRUE(back.restore());
        KT_FileReqInfo info;
        back.get_info(info);
        // Widening char by char is correct only while the expected reasons are plain ASCII.
        const std::u16string wide(c.reason, c.reason + std::strlen(c.reason));
        EXPECT_EQ(info.last_err(), KT_String(std::u16string_view(wide)));
        EXPECT_EQ(info.not_done(), c.not_done);
        // Looks at the records as well as the warnings and does not depend on how the request
        // ended: "old failed" gives true here while its count is 0.
        EXPECT_EQ(back.some_skipped(), c.skipped > 0 || c.not_done > 0);
        ASSERT_TRUE(back.send_result(c.status));
        const bool ready = c.status == KT_REQ_STAT_READY;
        EXPECT_EQ(
            read(outside(file)),
            std::string(ready ? "1.0\r\n1\r\nReady\r\n" : "1.0\r\n0\r\nError\r\n") + c.reason);
    }
}

TEST_F(JournalRequestResult, ChildrenAndRequestsWithoutANameWriteNothing) {
    auto none = make("");
    EXPECT_TRUE(none->send_result(KT_REQ_STAT_READY));
    TestLog child(next_name());
    // The link makes this journal a child. It has a result name like any other, so only its being
    // a child can explain why no file appears.
    child.init_link(1, next_name());
    child.params.set_id_ret(from(outside("child.txt").string()));
    ASSERT_TRUE(child.create());
    EXPECT_TRUE(child.send_result(KT_REQ_STAT_READY));
    EXPECT_FALSE(std::filesystem::exists(outside("child.txt")));
}

TEST_F(JournalRequestResult, SnapshotAndActiveStatuses) {
    auto log = make("");
    ASSERT_TRUE(log->add_msg(u"disk full", KT_LOG_MSG_ERROR, true));
    // The setter gives the last number used, not the next one: after 6, the journal gets 7.
    KT_TransLogTrans::set_new_label_id(6);
    ASSERT_EQ(log->set_label_id(), 7u);
    KT_FileReqInfo info;
    log->get_info(info);
    EXPECT_EQ(info.label(), 7u);
    // The request is still queued, so the rule for requests that did not end Ready applies and the
    // last error is given.
    EXPECT_EQ(info.last_err(), KT_String(u"disk full"));
    EXPECT_EQ(info.tm_started().impl(), log->tm_started().impl());
    // Returns true although nothing is changed. Paused counts as active and is cleared further
    // down; queued does not.
    ASSERT_TRUE(log->clr_running_status(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(log->req_status(), KT_REQ_STAT_QUEUED) << "only an active status is cleared";
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_PAUSED));
    ASSERT_TRUE(log->clr_running_status(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(log->req_status(), KT_REQ_STAT_CANCELLED);
}

}  // namespace journal_result_test
