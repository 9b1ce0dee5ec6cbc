// The automation result file: its exact bytes, the status words, and how it replaces a file.
#include "journal_fixture.h"
#include "requests/kt_result_file.h"

namespace journal_result_test {

using journal_test::JournalFolder;

class JournalResult : public JournalFolder {
protected:
    void TearDown() override { KT_ResultFile::set_before_rename_hook(nullptr); }
    KT_String target(const char* name = "result.txt") const { return from(outside(name).string()); }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
            if (e.path().filename().string().rfind("result.txt.", 0) == 0)
                out.push_back(e.path().string());
        return out;
    }
};

TEST_F(JournalResult, Contents) {
    struct Case {
        bool ok;
        const char16_t* message;
        const char16_t* status;
        const char* expected;
    };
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
        ASSERT_TRUE(KT_ResultFile::send(target(), c.ok, c.message, c.status));
        EXPECT_EQ(read(outside("result.txt")), c.expected);
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(JournalResult, StatusWords) {
    const std::pair<std::uint32_t, const char16_t*> words[] = {
        {0, u"Queued"},     {1, u"Running"}, {2, u"Paused"}, {3, u"Error"},     {4, u"Suspended"},
        {5, u"Restarting"}, {6, u"Ready"},   {7, u"Error"},  {8, u"Cancelled"}, {99, u"Error"},
    };
    for (const auto& [status, word] : words)
        EXPECT_EQ(KT_ResultFile::status_word(status), KT_String(word)) << status;
}

TEST_F(JournalResult, NoNameWritesNothing) {
    EXPECT_TRUE(KT_ResultFile::send(KT_String(), true, KT_String(), KT_String()));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "requests" / "temp"));
}

TEST_F(JournalResult, AnExistingFileIsReplacedWhole) {
    write(outside("result.txt"), std::string(100, 'x'));
    ASSERT_TRUE(KT_ResultFile::send(target(), true, KT_String(), u"Ready"));
    EXPECT_EQ(read(outside("result.txt")), "1.0\r\n1\r\nReady\r\n");
}

TEST_F(JournalResult, LinksAndOtherKindsOfFileAreRefused) {
    write(outside("victim"), "keep");
    std::filesystem::create_symlink(outside("victim"), outside("link.txt"));
    std::filesystem::create_directory(outside("folder.txt"));
    EXPECT_FALSE(KT_ResultFile::send(target("link.txt"), true, KT_String(), u"Ready"));
    EXPECT_FALSE(KT_ResultFile::send(target("folder.txt"), true, KT_String(), u"Ready"));
    EXPECT_EQ(read(outside("victim")), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(outside("link.txt")));
}

TEST_F(JournalResult, AKillBetweenWriteAndRenameLeavesTheTargetUntouched) {
    write(outside("result.txt"), "1.0\r\n1\r\nReady\r\n");
    static std::string seen;
    KT_ResultFile::set_before_rename_hook([](const std::filesystem::path& temp) {
        std::ifstream in(temp, std::ios::binary);
        seen.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return false;  // the process "dies" here
    });
    EXPECT_FALSE(KT_ResultFile::send(target(), false, u"boom", u"Error"));
    EXPECT_EQ(seen, "1.0\r\n0\r\nError\r\nboom") << "the sibling holds the whole text";
    EXPECT_EQ(read(outside("result.txt")), "1.0\r\n1\r\nReady\r\n") << "the target is untouched";
    const auto rest = leftovers();
    ASSERT_EQ(rest.size(), 1u) << "the abandoned sibling stays, named apart from the target";
    EXPECT_EQ(read(rest[0]), seen);
}

using journal_test::TestLog;

class JournalRequestResult : public JournalFolder {
protected:
    std::unique_ptr<TestLog> make(const std::string& result) {
        auto log = std::make_unique<TestLog>(next_name());
        log->params.set_id_ret(result.empty() ? KT_String() : from(outside(result).string()));
        EXPECT_TRUE(log->create());
        return log;
    }
};

TEST_F(JournalRequestResult, AFinishedRequestWritesItsOutcome) {
    auto ready = make("ready.txt");
    ASSERT_TRUE(ready->set_req_status(KT_REQ_STAT_READY));
    ASSERT_TRUE(ready->send_result(KT_REQ_STAT_READY));
    EXPECT_EQ(read(outside("ready.txt")), "1.0\r\n1\r\nReady\r\n");

    auto cancelled = make("cancelled.txt");
    ASSERT_TRUE(cancelled->send_result(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(read(outside("cancelled.txt")), "1.0\r\n0\r\nCancelled\r\n");

    auto failed = make("failed.txt");
    ASSERT_TRUE(failed->add_msg(u"Connection refused", KT_LOG_MSG_ERROR, true));
    ASSERT_TRUE(failed->add_msg(u"Terminated", KT_LOG_MSG_OTHER, false));
    ASSERT_TRUE(failed->send_result(KT_REQ_STAT_ERROR));
    EXPECT_EQ(read(outside("failed.txt")), "1.0\r\n0\r\nError\r\nConnection refused");
}

TEST_F(JournalRequestResult, ChildrenAndRequestsWithoutANameWriteNothing) {
    auto none = make("");
    EXPECT_TRUE(none->send_result(KT_REQ_STAT_READY));
    TestLog child(next_name());
    child.init_link(1, next_name());
    child.params.set_id_ret(from(outside("child.txt").string()));
    ASSERT_TRUE(child.create());
    EXPECT_TRUE(child.send_result(KT_REQ_STAT_READY));
    EXPECT_FALSE(std::filesystem::exists(outside("child.txt")));
}

TEST_F(JournalRequestResult, SnapshotAndActiveStatuses) {
    auto log = make("");
    ASSERT_TRUE(log->add_msg(u"disk full", KT_LOG_MSG_ERROR, true));
    KT_TransLogTrans::set_new_label_id(6);
    ASSERT_EQ(log->set_label_id(), 7u);
    KT_FileReqInfo info;
    log->get_info(info);
    EXPECT_EQ(info.label(), 7u);
    EXPECT_EQ(info.last_err(), KT_String(u"disk full"));
    EXPECT_EQ(info.tm_started().impl(), log->tm_started().impl());
    ASSERT_TRUE(log->clr_running_status(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(log->req_status(), KT_REQ_STAT_QUEUED) << "only an active status is cleared";
    ASSERT_TRUE(log->set_req_status(KT_REQ_STAT_PAUSED));
    ASSERT_TRUE(log->clr_running_status(KT_REQ_STAT_CANCELLED));
    EXPECT_EQ(log->req_status(), KT_REQ_STAT_CANCELLED);
}

}  // namespace journal_result_test
