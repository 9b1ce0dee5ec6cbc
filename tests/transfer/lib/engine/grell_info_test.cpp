// The worker status monitor: how worker notifications, session notifications, session log lines
// and login-state messages change the per-worker records, what receivers are told, the bounded
// log, and the pool's summary and minimum-connection answers.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_sess_msg.h"
#include "model/kt_grell_info.h"

namespace grell_info_test {

// Keeps every call it gets.
struct Recorder : KT_GrellInfoNtfRecv {
    void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) override {
        calls.emplace_back(id, kind);
    }
    // Pairs of worker id and kind in order of arrival, so a test can compare the whole sequence.
    // Registering can add calls too, which is why some tests clear this list before the step they
    // check.
    std::vector<std::pair<std::uint32_t, KT_GRELL_NTF_TYPE>> calls;
};

// Passes on the result of process_ntf, which is false for a message that is not taken, such as the
// removal of a worker without a record.
bool apply(KT_GrellInfoMan& man, const KT_Msg& msg) {
    return man.process_ntf(&msg);
}

// The incoming byte count serves as a marker: a test that sets it can see which part of a record
// took over this session.
KT_SessInfo sess(KT_SESS_TYPE type, bool running, std::int64_t in = 0) {
    KT_SessInfo info;
    info.set_type(type);
    info.set_run(running);
    info.set_trans_in(in);
    return info;
}

// The receiver registers while there are no records, so the single call it holds at the end comes
// from the status message itself.
TEST(GrellInfo, StatusOfAnUnknownWorkerMakesItsRecord) {
    KT_GrellInfoMan man;
    Recorder rec;
    ASSERT_TRUE(man.reg(&rec));
    ASSERT_TRUE(apply(
        man, KT_MsgGrellNtf(KT_GRELL_STATUS, 7, KT_String(u"LIST /a/"), KT_String(u"detail"))));
    ASSERT_NE(man.at(7), nullptr);
    EXPECT_EQ(man.at(7)->status(), u"LIST /a/");
    EXPECT_EQ(man.at(7)->detail(), u"detail");
    EXPECT_EQ(rec.calls, (decltype(rec.calls){{7, KT_GRELL_NTF_CHANGED}}));
}

TEST(GrellInfo, RemovalOfAKnownWorkerOnly) {
    KT_GrellInfoMan man;
    Recorder rec;
    ASSERT_TRUE(man.reg(&rec));
    // No record 3 exists yet: the message is refused, and receivers hear nothing.
    EXPECT_FALSE(apply(man, KT_MsgGrellNtf(KT_GRELL_REMOVED, 3, KT_String(), KT_String())));
    EXPECT_TRUE(rec.calls.empty());
    ASSERT_TRUE(apply(man, KT_MsgGrellNtf(KT_GRELL_CREATED, 3, KT_String(u"Ready"), KT_String())));
    ASSERT_TRUE(apply(man, KT_MsgGrellNtf(KT_GRELL_REMOVED, 3, KT_String(), KT_String())));
    EXPECT_EQ(man.at(3), nullptr);
    // Only the last call is compared, because the creation of worker 3 was reported before it.
    EXPECT_EQ(rec.calls.back(), std::make_pair(3u, KT_GRELL_NTF_REMOVED));
}

TEST(GrellInfo, ConnectCheckAndProcessTotalsChangeNothing) {
    KT_GrellInfoMan man;
    Recorder rec;
    ASSERT_TRUE(man.reg(&rec));
    // Both messages carry worker id 0 and are accepted, yet they neither make a record nor reach
    // the receiver.
    EXPECT_TRUE(
        apply(man, KT_MsgGrellNtf(static_cast<KT_GRELL_NTF>(3), 0, KT_String(), KT_String())));
    EXPECT_TRUE(apply(man, KT_MsgSessNtf(0, sess(KT_SESS_HTTP, true))));
    EXPECT_EQ(man.entries(), 0u);
    EXPECT_TRUE(rec.calls.empty());
}

// Which parts of a record a session notification of each kind changes.
TEST(GrellInfo, SessionNotificationsByType) {
    struct Row {
        KT_SESS_TYPE type;
        bool running;
        KT_LOGIN_STATUS before;
        bool ctrl_changed;
        bool data_changed;
        KT_LOGIN_STATUS after;
    };
    // The end of an FTP control, HTTP or SSH session resets the login state to none, while the end
    // of an FTP data or Telnet session leaves it alone. A running HTTP session sets the state to
    // connected, even from logged in; a running FTP control or SSH session keeps what was there.
    const Row rows[] = {
        {KT_SESS_FTP_CTRL, true, KT_LOGIN_LOGGED_IN, true, false, KT_LOGIN_LOGGED_IN},
        {KT_SESS_FTP_CTRL, false, KT_LOGIN_LOGGED_IN, true, false, KT_LOGIN_NONE},
        {KT_SESS_FTP_DATA, false, KT_LOGIN_LOGGED_IN, false, true, KT_LOGIN_LOGGED_IN},
        {KT_SESS_HTTP, true, KT_LOGIN_LOGGED_IN, true, true, KT_LOGIN_CONNECTED},
        {KT_SESS_HTTP, true, KT_LOGIN_NONE, true, true, KT_LOGIN_CONNECTED},
        {KT_SESS_HTTP, false, KT_LOGIN_CONNECTED, true, true, KT_LOGIN_NONE},
        {KT_SESS_SSH, true, KT_LOGIN_LOGGED_IN, true, true, KT_LOGIN_LOGGED_IN},
        {KT_SESS_SSH, false, KT_LOGIN_LOGGED_IN, true, true, KT_LOGIN_NONE},
        {KT_SESS_TELNET, false, KT_LOGIN_LOGGED_IN, false, false, KT_LOGIN_LOGGED_IN},
    };
    for (const Row& r : rows) {
        // Identifies the failing row by number: a type of value 2 with a running session shows as
        // 21.
        SCOPED_TRACE(static_cast<int>(r.type) * 10 + (r.running ? 1 : 0));
        KT_GrellInfoMan man;
        Recorder rec;
        // Creates record 1 in the row's starting login state, which the session message then acts
        // on.
        ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(1, r.before)));
        ASSERT_TRUE(man.reg(&rec));
        // Registering replayed the existing record as a change; without this the comparison at the
        // end of the loop would see two calls.
        rec.calls.clear();
        ASSERT_TRUE(apply(man, KT_MsgSessNtf(1, sess(r.type, r.running, 42))));
        const KT_GrellInfo* info = man.at(1);
        ASSERT_NE(info, nullptr);
        // A part that was not touched does not hold 42, so equality shows that it took the new
        // session data.
        EXPECT_EQ(info->ctrl().trans_in() == 42, r.ctrl_changed);
        EXPECT_EQ(info->data().trans_in() == 42, r.data_changed);
        EXPECT_EQ(info->login(), r.after);
        // Holds for the Telnet row as well: receivers are told of a change although neither part
        // nor the login state differs.
        EXPECT_EQ(rec.calls, (decltype(rec.calls){{1, KT_GRELL_NTF_CHANGED}}));
    }
}

// The latest message wins, even when it names a lower state than the record holds.
TEST(GrellInfo, LoginStateGoesBackwardsToo) {
    KT_GrellInfoMan man;
    ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(2, KT_LOGIN_LOGGED_IN)));
    ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(2, KT_LOGIN_CONNECTED)));
    EXPECT_EQ(man.at(2)->login(), KT_LOGIN_CONNECTED);
}

TEST(GrellInfo, LogKeepsTheNewest2000Lines) {
    KT_GrellInfoMan man;
    Recorder rec;
    ASSERT_TRUE(man.reg(&rec));
    for (unsigned i = 0; i <= KT_GrellInfo::kMaxLog; ++i) {
        const KT_SessLogInfo line(KT_SESS_LOG_STATUS, KT_String::format_impl(u"line %u", i), false);
        ASSERT_TRUE(apply(man, KT_MsgSessLog(5, line)));
    }
    const auto& log = man.at(5)->list_log();
    ASSERT_EQ(log.size(), KT_GrellInfo::kMaxLog);
    EXPECT_EQ(log.front().msg(), u"line 1");
    EXPECT_EQ(log.back().msg(), u"line 2000");
    // Every added line is reported, including the one that pushed out the oldest.
    EXPECT_EQ(rec.calls.size(), KT_GrellInfo::kMaxLog + 1);
    EXPECT_EQ(rec.calls.back().second, KT_GRELL_NTF_LOG);
    // Empties the log but keeps the record, which is looked up again right after.
    man.clear(5);
    EXPECT_TRUE(man.at(5)->list_log().empty());
}

TEST(GrellInfo, CopiesLeaveTheLogBehind) {
    KT_GrellInfoMan man;
    ASSERT_TRUE(apply(man, KT_MsgGrellNtf(KT_GRELL_STATUS, 1, KT_String(u"PUT a"), KT_String())));
    ASSERT_TRUE(
        apply(man, KT_MsgSessLog(1, KT_SessLogInfo(KT_SESS_LOG_SENT, KT_String(u"x"), false))));
    // Copy construction takes the status and starts with an empty log.
    const KT_GrellInfo copy(*man.at(1));
    EXPECT_EQ(copy.status(), u"PUT a");
    EXPECT_TRUE(copy.list_log().empty());
    KT_GrellInfo target;
    // The target gets a line of its own first, so the checks can tell a log left alone by
    // assignment from one that was emptied or replaced by the source's "x".
    ASSERT_TRUE(target.add_log(KT_SessLogInfo(KT_SESS_LOG_RECV, KT_String(u"kept"), false)));
    target = *man.at(1);
    EXPECT_EQ(target.status(), u"PUT a");
    ASSERT_EQ(target.list_log().size(), 1u);
    EXPECT_EQ(target.list_log().front().msg(), u"kept");

    const KT_GrellInfoMan twin(man);
    ASSERT_NE(twin.map_info().at(1), nullptr);
    // Different addresses show that a copied manager owns separate records instead of sharing
    // them.
    EXPECT_NE(twin.map_info().at(1).get(), man.at(1));
}

TEST(GrellInfo, NewReceiverHearsEveryRecordFirst) {
    KT_GrellInfoMan man;
    // Created out of order on purpose: the replay to a new receiver comes in ascending order of
    // id, 2, 4, 9.
    for (std::uint32_t id : {4u, 2u, 9u})
        ASSERT_TRUE(
            apply(man, KT_MsgGrellNtf(KT_GRELL_CREATED, id, KT_String(u"Ready"), KT_String())));
    Recorder early;
    Recorder late;
    ASSERT_TRUE(man.reg(&early));
    // Drops the replay of the three records, so an empty list afterwards proves that the second
    // registration was replayed to the new receiver alone.
    early.calls.clear();
    ASSERT_TRUE(man.reg(&late));
    EXPECT_TRUE(early.calls.empty());
    EXPECT_EQ(late.calls, (decltype(late.calls){{2, KT_GRELL_NTF_CHANGED},
                                                {4, KT_GRELL_NTF_CHANGED},
                                                {9, KT_GRELL_NTF_CHANGED}}));
    ASSERT_TRUE(man.unreg(&late));
    // A receiver that is no longer registered is reported as false.
    EXPECT_FALSE(man.unreg(&late));
    ASSERT_TRUE(apply(man, KT_MsgGrellNtf(KT_GRELL_STATUS, 2, KT_String(u"x"), KT_String())));
    // Still the three replayed calls: the status change after unregistering reached only the other
    // receiver.
    EXPECT_EQ(late.calls.size(), 3u);
    EXPECT_EQ(early.calls.size(), 1u);
}

TEST(GrellInfo, SummaryOfThePool) {
    struct Row {
        std::vector<KT_LOGIN_STATUS> states;
        const char16_t* text;
        KT_CONN_CLR colour;
    };
    // The highest state present gives the text and colour, and the number counts only the workers
    // in that state: two logged in and one connected give "Logged in [2]". With no worker
    // connected the number is that of all workers, and an empty pool shows none.
    const Row rows[] = {
        {{}, u"Disconnected", KT_CONN_CLR_NONE},
        {{KT_LOGIN_NONE, KT_LOGIN_NONE}, u"Disconnected [2]", KT_CONN_CLR_NONE},
        {{KT_LOGIN_CONNECTED, KT_LOGIN_NONE}, u"Connected [1]", KT_CONN_CLR_CONNECTED},
        {{KT_LOGIN_LOGGED_IN, KT_LOGIN_CONNECTED, KT_LOGIN_LOGGED_IN},
         u"Logged in [2]",
         KT_CONN_CLR_LOGGED_IN},
        {{static_cast<KT_LOGIN_STATUS>(7)}, u"Unknown [1]", KT_CONN_CLR_NONE},
    };
    for (const Row& r : rows) {
        KT_GrellInfoMan man;
        std::uint32_t id = 1;
        // Each state needs an id of its own, since a repeated id would overwrite the earlier
        // record.
        for (KT_LOGIN_STATUS s : r.states) ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(id++, s)));
        KT_String text;
        // Starts at a value that differs from the expected one in most rows, so a colour that
        // status() failed to set would show.
        KT_CONN_CLR colour = KT_CONN_CLR_LOGGED_IN;
        man.status(text, colour);
        EXPECT_EQ(text, r.text);
        EXPECT_EQ(colour, r.colour);
    }
}

TEST(GrellInfo, MinimumConnectionsNameTheWorkersToConnect) {
    KT_GrellInfoMan man;
    ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(1, KT_LOGIN_LOGGED_IN)));
    ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(2, KT_LOGIN_CONNECTED)));
    ASSERT_TRUE(apply(man, KT_MsgLoginStatNtf(3, KT_LOGIN_NONE)));
    std::vector<std::uint32_t> ids;
    // Worker 1 is logged in and counts towards the minimum of 2, so one more is needed and worker
    // 2 is named.
    ASSERT_TRUE(man.min_conn(2, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2}));
    ids.clear();
    // A minimum above the pool's size still succeeds and names every worker that is not logged in.
    ASSERT_TRUE(man.min_conn(10, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
}

}  // namespace grell_info_test
