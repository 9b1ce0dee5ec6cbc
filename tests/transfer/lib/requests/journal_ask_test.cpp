// The questions of a transfer request: forced execution, destination rules, answers for all in a
// request family, what happens when nobody can be asked, and the answers as log lines.
#include <deque>

#include "journal_fixture.h"
#include "model/kt_req_records.h"
#include "requests/kt_trans_ask.h"

namespace journal_ask_test {

using journal_test::JournalFolder;
using journal_test::path_of;
using journal_test::ScriptedInformer;
using journal_test::TestLog;

// Runs the body with the program marked not interactive.
class Unattended {
public:
    // The setting is static, so it holds for the whole program and not for one informer. The
    // destructor sets it to true without looking at the value found here, so guards do not nest:
    // the end of an inner one makes the rest of the outer one interactive again.
    Unattended() { KT_Informer::set_interactive(false); }
    ~Unattended() { KT_Informer::set_interactive(true); }
    // A copy would switch the program back to interactive when it died, while the first guard
    // still stood.
    Unattended(const Unattended&) = delete;
    Unattended& operator=(const Unattended&) = delete;
};

class JournalAsk : public JournalFolder {
protected:
    // A fatal assertion in SetUp() makes the test framework skip the test body, so the tests can
    // use both journals without checking that they were created.
    void SetUp() override {
        JournalFolder::SetUp();
        top_ = std::make_unique<TestLog>(next_name());
        child_ = std::make_unique<TestLog>(next_name());
        ASSERT_TRUE(top_->create());
        ASSERT_TRUE(child_->create());
    }
    std::unique_ptr<TestLog> top_;
    std::unique_ptr<TestLog> child_;
    ScriptedInformer informer_;
    const KT_PathDef path_ = path_of({u"/", u"data", u"a.txt"});
    const KT_FileData entry_{u"a.txt", false};
};

TEST_F(JournalAsk, ForcedExecutionAnswersYesUnaskedAndUnrecorded) {
    // No reply is scripted in this test, so each Yes has to come from the forced setting in the
    // journal's parameters. The variable answer starts anew for every question, so a value left by
    // the question before cannot pass the check.
    top_->params.set_forced_exec(KT_FEXEC_ON);
    KT_TransAsk ask(*top_);
    for (std::uint8_t kind : {KT_LOG_ASK_OVERWRITE, KT_LOG_ASK_DELETE, KT_LOG_ASK_SKIP_ERR}) {
        std::uint8_t answer = 0;
        ASSERT_TRUE(ask.ask(kind, answer, path_, entry_, informer_, KT_ASK_TRANSFER, nullptr));
        EXPECT_EQ(answer, KT_LOG_ANS_YES);
        EXPECT_EQ(top_->answer(kind, path_), KT_LOG_ANS_NONE);
    }
    // Also when nobody could be asked: forced execution is the user's decision made beforehand.
    Unattended unattended;
    // The guard above lives to the end of the test body. Its destructor also runs when the
    // assertion below fails and returns early, so later tests find the program interactive.
    std::uint8_t answer = 0;
    ASSERT_TRUE(
        ask.ask(KT_LOG_ASK_DELETE, answer, path_, entry_, informer_, KT_ASK_TRANSFER, nullptr));
    EXPECT_EQ(answer, KT_LOG_ANS_YES);
    EXPECT_TRUE(informer_.asked.empty());
}

TEST_F(JournalAsk, RulesAnswerOverwriteQuestionsAndAreRecorded) {
    KT_DstFileRules skip;
    // Patterns are separated by commas and compared without regard to case: old.TMP matches *.tmp
    // and is skipped, a.txt matches the first pattern of the overwrite list, and b.bin matches
    // neither list, so it goes to the user.
    skip.set_file_types(KT_String(u"*.tmp"));
    KT_DstFileRules overwrite;
    overwrite.set_file_types(KT_String(u"*.txt, *.log"));
    KT_TransAsk ask(*top_);
    ask.set_rules(skip, overwrite, false);
    struct Case {
        const char16_t* name;
        std::uint8_t expected;
        bool by_rule;
    };
    const Case cases[] = {
        {u"old.TMP", KT_LOG_ANS_NO, true},
        {u"a.txt", KT_LOG_ANS_YES, true},
        {u"b.bin", KT_LOG_ANS_NO, false},  // no rule: the user says no
    };
    for (const Case& c : cases) {
        // The scripted reply is No in every case. The Yes for a.txt can therefore only come from
        // its rule, while for old.TMP, where rule and reply agree, the number of questions asked
        // shows that the rule decided.
        informer_.replies = {KT_ANS_NO};
        informer_.asked.clear();
        const KT_PathDef p = path_of({u"/", c.name});
        std::uint8_t answer = 0;
        ASSERT_TRUE(ask.ask(KT_LOG_ASK_OVERWRITE, answer, p, KT_FileData(c.name, false), informer_,
                            KT_ASK_TRANSFER_PROPS_1, nullptr));
        EXPECT_EQ(answer, c.expected) << KT_File::native(KT_String(c.name));
        EXPECT_EQ(informer_.asked.size(), c.by_rule ? 0u : 1u);
        EXPECT_EQ(top_->answer(KT_LOG_ASK_OVERWRITE, p), c.expected);
    }
    KT_FileReqLog log;
    ASSERT_TRUE(top_->add_log_lines(log));
    ASSERT_EQ(log.list_elems().size(), 3u);
    EXPECT_EQ(log.list_elems()[0]->main(), u"old.TMP");
    EXPECT_EQ(log.list_elems()[0]->detail(), u"Overwrite? => No (rule applied)");
    EXPECT_EQ(log.list_elems()[1]->detail(), u"Overwrite? => Yes (rule applied)");
    EXPECT_EQ(log.list_elems()[2]->detail(), u"Overwrite? => No");
    EXPECT_EQ(log.list_elems()[2]->kind(), KT_FILE_REQ_LOG_ANS);
    EXPECT_EQ(log.list_elems()[2]->state(), -1);
}

TEST_F(JournalAsk, AnAnswerForAllReachesTheWholeFamily) {
    KT_TransAsk top(*top_);
    // The pointer to top makes the two one family. The child asks the question, but an answer for
    // all goes into the journal of the top request, where the other children look it up.
    KT_TransAsk child(*child_, &top);
    informer_.replies = {KT_ANS_YES_ALL};
    std::uint8_t answer = 0;
    ASSERT_TRUE(child.ask(KT_LOG_ASK_DELETE, answer, path_, entry_, informer_,
                          KT_ASK_TRANSFER_PROPS_2, nullptr));
    EXPECT_EQ(answer, KT_LOG_ANS_YES);
    // An empty path stands for all files, so the answer for all is found under it and not under
    // the path that was asked about.
    EXPECT_EQ(top_->answer(KT_LOG_ASK_DELETE, KT_PathDef()), KT_LOG_ANS_YES);
    // A second child of the same top request is not asked.
    auto other_log = std::make_unique<TestLog>(next_name());
    ASSERT_TRUE(other_log->create());
    KT_TransAsk other(*other_log, &top);
    // Cleared so that the empty list below speaks for the second child alone. Its path and its
    // journal are both new, so the Yes can only have come through top.
    informer_.asked.clear();
    answer = 0;
    ASSERT_TRUE(other.ask(KT_LOG_ASK_DELETE, answer, path_of({u"/", u"z"}),
                          KT_FileData(u"z", false), informer_, KT_ASK_TRANSFER_PROPS_2, nullptr));
    EXPECT_EQ(answer, KT_LOG_ANS_YES);
    EXPECT_TRUE(informer_.asked.empty());
    // "No answer" is not accepted as an answer for all.
    EXPECT_FALSE(top.set_answer_all(KT_LOG_ASK_DELETE, KT_LOG_ANS_NONE));
    // The log shows the answer for all.
    KT_FileReqLog log;
    ASSERT_TRUE(top_->add_log_lines(log));
    ASSERT_FALSE(log.list_elems().empty());
    EXPECT_EQ(log.list_elems()[0]->main(), u"All files");
    EXPECT_EQ(log.list_elems()[0]->detail(), u"Delete? => Yes");
    EXPECT_EQ(log.flags() & KT_FILE_REQ_LOG_LINES, KT_FILE_REQ_LOG_LINES);
}

TEST_F(JournalAsk, NotInteractiveRefusesDeletingAndOverwritingAndRecordsIt) {
    Unattended unattended;
    KT_TransAsk ask(*top_);
    struct Case {
        std::uint8_t kind;
        std::uint8_t expected;
        bool recorded;
    };
    // Without a user the two questions that could lose data get No, while comparing and skipping
    // an error get their default Yes so that the request can go on. All four answers are recorded
    // for the path.
    const Case cases[] = {
        {KT_LOG_ASK_DELETE, KT_LOG_ANS_NO, true},
        {KT_LOG_ASK_OVERWRITE, KT_LOG_ANS_NO, true},
        {KT_LOG_ASK_COMPARE, KT_LOG_ANS_YES, true},   // the default answer
        {KT_LOG_ASK_SKIP_ERR, KT_LOG_ANS_YES, true},  // the default answer
    };
    for (const Case& c : cases) {
        std::uint8_t answer = 0;
        ASSERT_TRUE(ask.ask(c.kind, answer, path_, entry_, informer_, KT_ASK_TRANSFER, nullptr));
        EXPECT_EQ(answer, c.expected) << int(c.kind);
        EXPECT_EQ(top_->answer(c.kind, path_), c.recorded ? c.expected : 0) << int(c.kind);
    }
    EXPECT_TRUE(informer_.asked.empty());
    // Both refusals are in the journal's messages, and so in the log.
    EXPECT_EQ(top_->msg_count(), 2u);
    KT_FileReqLog log;
    ASSERT_TRUE(top_->add_log_lines(log));
    // Answers and messages share one log, so the refusal is looked for by the start of its text
    // and not at a fixed place.
    bool refusal_shown = false;
    for (const auto& line : log.list_elems())
        refusal_shown =
            refusal_shown || line->main().begins_with(KT_String(u"Not interactive"), true);
    EXPECT_TRUE(refusal_shown);
}

TEST_F(JournalAsk, WithoutAQuestionHookTheAnswerIsNo) {
    // The program still counts as interactive here, but the informer cannot reach anyone. That is
    // a different case from the test above: the compare question, answered Yes by default there,
    // gets No here.
    informer_.reachable = false;
    KT_TransAsk ask(*top_);
    for (std::uint8_t kind : {KT_LOG_ASK_DELETE, KT_LOG_ASK_COMPARE}) {
        std::uint8_t answer = 0;
        ASSERT_TRUE(ask.ask(kind, answer, path_, entry_, informer_, KT_ASK_TRANSFER, nullptr));
        EXPECT_EQ(answer, KT_LOG_ANS_NO);
    }
    EXPECT_TRUE(informer_.asked.empty());
    // The library's own informer without hooks behaves the same way.
    KT_Informer plain(false);
    ASSERT_FALSE(plain.can_ask());
    std::uint8_t answer = 0;
    // A path and a kind of question not used in the loop above, so no answer recorded there can be
    // taken for this one.
    ASSERT_TRUE(ask.ask(KT_LOG_ASK_OVERWRITE, answer, path_of({u"/", u"n"}),
                        KT_FileData(u"n", false), plain, KT_ASK_TRANSFER, nullptr));
    EXPECT_EQ(answer, KT_LOG_ANS_NO);
}

TEST_F(JournalAsk, RepeatedMessagesShowTheirCount) {
    ASSERT_TRUE(top_->add_msg(KT_String(u"disk full"), KT_LOG_MSG_ERROR, true));
    // The same text and kind again raises the count of the entry already there instead of adding a
    // second one, hence one line with "2 times". The text is also kept as the last error shown in
    // the log's information part.
    ASSERT_TRUE(top_->add_msg(KT_String(u"disk full"), KT_LOG_MSG_ERROR, true));
    KT_FileReqLog log;
    ASSERT_TRUE(top_->add_log_lines(log));
    ASSERT_EQ(log.list_elems().size(), 1u);
    EXPECT_EQ(log.list_elems()[0]->detail(), u"2 times");
    EXPECT_EQ(log.list_elems()[0]->state(), KT_LOG_MSG_ERROR);
    EXPECT_EQ(log.info().last_err(), u"disk full");
    EXPECT_EQ(log.flags() & KT_FILE_REQ_LOG_ERR, KT_FILE_REQ_LOG_ERR);
}

KT_TransLogFileGrpFop fop_of(const KT_PathDef& path, bool dir, std::uint8_t state,
                             std::uint8_t op) {
    KT_TransLogFileGrpFop r;
    r.path = KT_PathDefDir(path, dir);
    r.state = state;
    r.op = op;
    return r;
}

TEST_F(JournalAsk, FileOperationsBecomeLogLinesByTheirState) {
    struct Case {
        const char16_t* name;
        bool dir;
        std::uint8_t state;
        std::uint8_t op;
        const char16_t* main;
        const char16_t* detail;
    };
    // The operation chooses the word only for a finished entry: with KT_FOP_DONE, 2 gives
    // "Deleted" and 3 gives "Created". For a skipped, existing or pending entry the state gives
    // the text, except that pending operation 7 replaces the name itself by the clean-up note and
    // leaves the detail empty.
    const Case cases[] = {
        {u"a", false, KT_FOP_DONE, 2, u"a", u"Deleted"},
        {u"b", true, KT_FOP_DONE, 3, u"b", u"Created"},
        {u"c", false, KT_FOP_SKIP_FILTER, 2, u"c", u"Skipped (file filter)"},
        {u"d", true, KT_FOP_EXISTS, 3, u"d", u"Directory already exists."},
        {u"e", false, KT_FOP_PENDING, 2, u"e", u"Running"},
        {u"f", false, KT_FOP_PENDING, 7, u"Deleting source file(s) ...", u""},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(
            top_->set_status(fop_of(path_of({u"/", c.name}), c.dir, c.state, c.op), nullptr));
    KT_FileReqLog log;
    ASSERT_TRUE(top_->add_log_lines(log, KT_TransLogTrans::kProcDone));
    ASSERT_EQ(log.list_elems().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const KT_FileReqLogElem& line = *log.list_elems()[i];
        EXPECT_EQ(line.main(), cases[i].main) << i;
        EXPECT_EQ(line.detail(), cases[i].detail) << i;
        EXPECT_EQ(line.dir(), cases[i].dir) << i;
    }
    // Done entries are marked for the "processed" view; the clean-up note is a line of its own.
    EXPECT_EQ(log.list_elems()[0]->flags(), 8 | 0x10);
    EXPECT_EQ(log.list_elems()[2]->flags(), 8);
    EXPECT_EQ(log.list_elems()[4]->flags(), 11);
    EXPECT_EQ(log.list_elems()[5]->kind(), KT_FILE_REQ_LOG_CLEANUP);
    // Once the request ended in an error, a pending entry shows that instead.
    ASSERT_TRUE(top_->set_req_status(KT_REQ_STAT_ERROR));
    // A fresh log is filled from the same records. None of them was touched: the pending entry
    // reads "Error" because the request's status takes part in its text.
    KT_FileReqLog ended;
    ASSERT_TRUE(top_->add_log_lines(ended));
    EXPECT_EQ(ended.list_elems()[4]->detail(), u"Error");
    EXPECT_EQ(ended.list_elems()[4]->state(), 2);
}

}  // namespace journal_ask_test
