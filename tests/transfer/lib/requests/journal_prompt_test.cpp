// Questions put through the journal: the texts, what each reply records, and the room that a
// journal file reserves for a block in one step.
#include <deque>

#include "journal_fixture.h"
#include "requests/kt_trans_log_file.h"

namespace journal_prompt_test {

using journal_test::JournalFolder;
using journal_test::path_of;
using journal_test::ScriptedInformer;
using journal_test::TestLog;

class ExplicitLog : public TestLog {
public:
    using TestLog::TestLog;
    // Selects the "Are you sure" wording for overwriting a file; the question about a directory
    // keeps its ordinary text.
    bool overwrite_exp() override { return true; }
};

class JournalPrompt : public JournalFolder {
protected:
    void SetUp() override {
        // The fixture's folder must be ready before next_name() can create a journal in it.
        JournalFolder::SetUp();
        log_ = std::make_unique<TestLog>(next_name());
        ASSERT_TRUE(log_->create());
    }
    std::unique_ptr<TestLog> log_;
    // Hands out the scripted replies in order and notes each question with its default button,
    // which the tests read back.
    ScriptedInformer informer_;
};

TEST_F(JournalPrompt, QuestionTexts) {
    KT_FileData plain(u"x", false);
    KT_FileData folder(u"d", true);
    struct Case {
        std::uint8_t kind;
        const KT_FileData* entry;
        bool explicit_overwrite;
        const char16_t* expected;
    };
    // The third row has explicit overwriting on and still expects the plain wording, because the
    // entry is a directory.
    const Case cases[] = {
        {KT_LOG_ASK_OVERWRITE, &plain, false, u"The file \"x\" already exists. Overwrite?"},
        {KT_LOG_ASK_OVERWRITE, &plain, true, u"Are you sure you want to overwrite the file \"x\"?"},
        {KT_LOG_ASK_OVERWRITE, &folder, true, u"The directory \"d\" already exists. Overwrite?"},
        {KT_LOG_ASK_DELETE, &plain, false, u"Are you sure you want to delete the file \"x\"?"},
        {KT_LOG_ASK_DELETE, &folder, false,
         u"Are you sure you want to remove the directory \"d\"?"},
        {KT_LOG_ASK_SKIP_ERR, &folder, false,
         u"Are you sure you want to skip the directory \"d\"?"},
        {KT_LOG_ASK_COMPARE, &plain, false,
         u"The source file \"x\" matches the destination file in size and update time. Do you "
         u"want to perform the byte-by-byte comparison anyway?"},
    };
    for (const Case& c : cases) {
        ExplicitLog explicit_log(next_name());
        // Both branches give a TestLog reference, so the virtual overwrite_exp() of the chosen
        // object decides the wording.
        TestLog& log = c.explicit_overwrite ? explicit_log : *log_;
        if (c.explicit_overwrite) {
            ASSERT_TRUE(log.create());
        }
        informer_.replies = {KT_ANS_NO};
        // The answer has to start at 0, since prompt() asks nothing when it is given one. The two
        // delete rows share a journal and a path, and the second is still asked: prompt() goes by
        // the answer passed in and does not look up what the journal recorded.
        std::uint8_t answer = 0;
        bool all = false;
        ASSERT_TRUE(log.prompt(c.kind, answer, all, path_of({u"/", u"x"}), informer_, *c.entry,
                               KT_ASK_TRANSFER, nullptr));
        EXPECT_EQ(informer_.asked.back(), KT_String(c.expected));
        // Yes is the default for all these questions, whatever the reply.
        EXPECT_EQ(informer_.defaults.back(), KT_ANS_YES);
    }
}

TEST_F(JournalPrompt, TheEntryShowsItsTimeAndSize) {
    // An entry with a time text and an exact size, as a listing gives it.
    KT_FileDataExt listed(u"a.log", u"Dec 14 09:00", 1234, u"", u"", u"", KT_Time(1), u"", u"");
    // The flags mark the time text and the exact size as present. The bracket shows the listing's
    // own text, "Dec 14 09:00", and not the KT_Time value; an entry made from a name alone, as in
    // the test above, gets no bracket.
    listed.add_flags(KT_FD_TIME | KT_FD_SZ_EXACT);
    informer_.replies = {KT_ANS_YES};
    std::uint8_t answer = 0;
    bool all = false;
    ASSERT_TRUE(log_->prompt(KT_LOG_ASK_DELETE, answer, all, path_of({u"/", u"a.log"}), informer_,
                             listed, KT_ASK_TRANSFER, nullptr));
    EXPECT_EQ(informer_.asked.back(),
              KT_String(u"Are you sure you want to delete the file \"a.log\" ( last changed: Dec "
                        u"14 09:00, size: 1234 byte(s) )?"));
}

TEST_F(JournalPrompt, RepliesAndWhatTheyRecord) {
    struct Case {
        std::uint8_t kind;
        KT_ANS reply;
        std::uint8_t answer;
        bool all;
        bool recorded_for_path;
        bool recorded_for_all;
    };
    // A single reply is recorded under the path, an "all" reply under the empty path. Overwrite
    // with "yes to all" thus gives 0 for /f and yes for the empty path, so whoever looks up an
    // answer must try both. A refusal to skip an error is returned to the caller but not recorded.
    const Case cases[] = {
        {KT_LOG_ASK_OVERWRITE, KT_ANS_YES, KT_LOG_ANS_YES, false, true, false},
        {KT_LOG_ASK_OVERWRITE, KT_ANS_YES_ALL, KT_LOG_ANS_YES, true, false, true},
        {KT_LOG_ASK_DELETE, KT_ANS_NO, KT_LOG_ANS_NO, false, true, false},
        {KT_LOG_ASK_DELETE, KT_ANS_NO_ALL, KT_LOG_ANS_NO, true, false, true},
        {KT_LOG_ASK_SKIP_ERR, KT_ANS_NO, KT_LOG_ANS_NO, false, false, false},
        {KT_LOG_ASK_SKIP_ERR, KT_ANS_NO_ALL, KT_LOG_ANS_NO, true, false, false},
    };
    const KT_PathDef p = path_of({u"/", u"f"});
    for (const Case& c : cases) {
        TestLog log(next_name());
        ASSERT_TRUE(log.create());
        informer_.replies = {c.reply};
        std::uint8_t answer = 0;
        bool all = false;
        ASSERT_TRUE(log.prompt(c.kind, answer, all, p, informer_, KT_FileData(u"f", false),
                               KT_ASK_TRANSFER, nullptr));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(log.answer(c.kind, p), c.recorded_for_path ? c.answer : 0);
        EXPECT_EQ(log.answer(c.kind, KT_PathDef()), c.recorded_for_all ? c.answer : 0);
        // The journal is closed first and then restored by a second object, so the answers below
        // come from the file.
        log.close();
        TestLog back(log.file_name());
        ASSERT_TRUE(back.restore());
        // The lookup follows the reply: the empty path for an "all" answer, otherwise the file's
        // path. The skip rows expect 0 after the restore too.
        EXPECT_EQ(back.answer(c.kind, c.all ? KT_PathDef() : p),
                  c.recorded_for_path || c.recorded_for_all ? c.answer : 0);
    }
}

TEST_F(JournalPrompt, AKnownAnswerIsNotAskedAndAnUnknownKindFails) {
    // An answer already given counts as success, and no reply is scripted because none may be
    // fetched.
    std::uint8_t answer = KT_LOG_ANS_NO;
    bool all = false;
    EXPECT_TRUE(log_->prompt(KT_LOG_ASK_OVERWRITE, answer, all, KT_PathDef(), informer_,
                             KT_FileData(u"f", false), KT_ASK_TRANSFER, nullptr));
    answer = 0;
    // With the answer back at 0 the kind matters: 9 is no known question, so the call fails before
    // anything is shown.
    EXPECT_FALSE(log_->prompt(9, answer, all, KT_PathDef(), informer_, KT_FileData(u"f", false),
                              KT_ASK_TRANSFER, nullptr));
    EXPECT_TRUE(informer_.asked.empty());
}

TEST_F(JournalPrompt, AClosedDialogAsksAgainButNotForEver) {
    // Two closed dialogs and then a yes: the question comes three times and the third reply
    // counts.
    informer_.replies = {KT_ANS_NONE, KT_ANS_NONE, KT_ANS_YES};
    std::uint8_t answer = 0;
    bool all = false;
    ASSERT_TRUE(log_->prompt(KT_LOG_ASK_OVERWRITE, answer, all, KT_PathDef(), informer_,
                             KT_FileData(u"f", false), KT_ASK_TRANSFER, nullptr));
    EXPECT_EQ(informer_.asked.size(), 3u);
    // Cleared so that the count below covers the second call alone.
    informer_.asked.clear();
    answer = 0;
    // No replies are left, so the dialog counts as closed each time. After kMaxAsks questions
    // prompt() gives up with false and leaves the answer at 0, which keeps a dialog that cannot be
    // answered from looping.
    EXPECT_FALSE(log_->prompt(KT_LOG_ASK_DELETE, answer, all, KT_PathDef(), informer_,
                              KT_FileData(u"f", false), KT_ASK_TRANSFER, nullptr));
    EXPECT_EQ(informer_.asked.size(), KT_TransLogTrans::kMaxAsks);
    EXPECT_EQ(answer, 0);
}

TEST_F(JournalPrompt, ABlockReservesItsRoomInOneStep) {
    KT_TransLogFile f;
    const std::filesystem::path p = folder() / "block";
    ASSERT_TRUE(f.create(from(p.string())));
    ASSERT_TRUE(f.pwrite_all(0, "head", 4));
    // The arguments are an offset and a length: 32 + 100000 gives a file of 100032 bytes. The four
    // bytes already written stay, and both the gap up to 32 and the new room read as zeros.
    ASSERT_TRUE(f.reserve(32, 100000));
    EXPECT_EQ(std::filesystem::file_size(p), 100032u);
    const std::string b = read(p);
    EXPECT_EQ(b.substr(0, 4), "head");
    EXPECT_EQ(b.find_first_not_of('\0', 4), std::string::npos);
    // This range ends at 15, well inside the file; reserving must not cut the file down to that
    // end.
    ASSERT_TRUE(f.reserve(10, 5));
    EXPECT_EQ(std::filesystem::file_size(p), 100032u) << "room inside the file changes nothing";
}

}  // namespace journal_prompt_test
