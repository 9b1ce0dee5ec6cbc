// The worker information that the views draw: records made and dropped by the pool's worker
// notifications, session states, the bounded log, the workers still to connect and the summary.

#include <vector>

#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "engine/kt_grell_info.h"
#include "net/kt_sess_msg.h"

namespace {

class Views : public KT_GrellInfoNtfRecv {
public:
    void grell_ntf(std::uint32_t id, KT_GRELL_NTF_TYPE kind) override {
        told.emplace_back(id, kind);
    }
    std::vector<std::pair<std::uint32_t, KT_GRELL_NTF_TYPE>> told;
};

KT_MsgGrellNtf grell(KT_GRELL_NTF kind, std::uint32_t id, const char16_t* status) {
    return KT_MsgGrellNtf(kind, id, KT_String(status), KT_String());
}

KT_MsgLoginStatNtf login(std::uint32_t id, std::uint32_t state) {
    return KT_MsgLoginStatNtf(id, static_cast<KT_LOGIN_STATUS>(state));
}

}  // namespace

TEST(GrellInfo, RecordsFollowTheWorkerNotifications) {
    KT_GrellInfoMan info;
    Views views;
    ASSERT_TRUE(info.reg(&views));
    const auto created = grell(KT_GRELL_CREATED, 1, u"Ready");
    ASSERT_TRUE(info.process_ntf(&created));
    const auto busy = grell(KT_GRELL_STATUS, 1, u"LIST /srv");
    ASSERT_TRUE(info.process_ntf(&busy));
    ASSERT_TRUE(info.at(1));
    EXPECT_EQ(info.at(1)->status, u"LIST /srv");
    // The pool's connect note carries no worker and makes no record.
    const KT_MsgGrellNtf connect(static_cast<KT_GRELL_NTF>(3), 0, KT_String(), KT_String());
    ASSERT_TRUE(info.process_ntf(&connect));
    EXPECT_EQ(info.entries(), 1u);
    const auto removed = grell(KT_GRELL_REMOVED, 1, u"");
    ASSERT_TRUE(info.process_ntf(&removed));
    EXPECT_FALSE(info.at(1));
    EXPECT_FALSE(info.process_ntf(&removed));
    ASSERT_EQ(views.told.size(), 3u);
    EXPECT_EQ(views.told.back().second, KT_GRELL_INFO_REMOVED);
    // A view registered later hears every record once.
    const auto again = grell(KT_GRELL_CREATED, 2, u"Ready");
    ASSERT_TRUE(info.process_ntf(&again));
    Views late;
    ASSERT_TRUE(info.reg(&late));
    ASSERT_EQ(late.told.size(), 1u);
    EXPECT_EQ(late.told[0].first, 2u);
}

TEST(GrellInfo, SessionsSetTheLoginState) {
    KT_GrellInfoMan info;
    const auto in = login(3, KT_GRELL_LOGGED_IN);
    ASSERT_TRUE(info.process_ntf(&in));
    KT_SessInfo ctrl;
    ctrl.set_type(KT_SESS_FTP_CTRL);
    ctrl.set_run(false);
    const KT_MsgSessNtf closed(3, ctrl);
    ASSERT_TRUE(info.process_ntf(&closed));
    EXPECT_EQ(info.at(3)->login, KT_GRELL_NOT_CONNECTED);
    KT_SessInfo http;
    http.set_type(KT_SESS_HTTP);
    http.set_run(true);
    http.set_trans_in(42);
    const KT_MsgSessNtf open(3, http);
    ASSERT_TRUE(info.process_ntf(&open));
    EXPECT_EQ(info.at(3)->login, KT_GRELL_CONNECTED);
    EXPECT_EQ(info.at(3)->data.trans_in(), 42);
}

TEST(GrellInfo, TheLogKeepsTheLastLines) {
    KT_GrellInfoMan info;
    for (unsigned i = 0; i < KT_GrellInfo::kMaxLog + 5; ++i) {
        const KT_MsgSessLog line(
            4, KT_SessLogInfo(KT_SESS_LOG_SENT, KT_String::format_impl(u"line %u", i), false));
        ASSERT_TRUE(info.process_ntf(&line));
    }
    const auto& log = info.at(4)->list_log();
    ASSERT_EQ(log.size(), KT_GrellInfo::kMaxLog);
    EXPECT_EQ(log.front().msg(), u"line 5");
    info.clear(4);
    EXPECT_TRUE(info.at(4)->list_log().empty());
}

TEST(GrellInfo, MinConnListsTheWorkersToLogIn) {
    KT_GrellInfoMan info;
    const std::uint32_t states[] = {KT_GRELL_LOGGED_IN, KT_GRELL_NOT_CONNECTED, KT_GRELL_CONNECTED,
                                    KT_GRELL_NOT_CONNECTED};
    for (std::uint32_t id = 1; id <= 4; ++id) {
        const auto st = login(id, states[id - 1]);
        ASSERT_TRUE(info.process_ntf(&st));
    }
    std::vector<std::uint32_t> ids;
    ASSERT_TRUE(info.min_conn(3, ids));
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3}));
    ids.clear();
    ASSERT_TRUE(info.min_conn(0, ids));
    EXPECT_TRUE(ids.empty());
}

TEST(GrellInfo, Summary) {
    KT_GrellInfoMan info;
    KT_String text;
    KT_CONN_CLR colour = KT_CONN_CLR_LOGGED_IN;
    info.status(text, colour);
    EXPECT_EQ(text, u"Disconnected");
    EXPECT_EQ(colour, KT_CONN_CLR_NONE);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        const auto st = login(id, id == 2 ? KT_GRELL_CONNECTED : KT_GRELL_LOGGED_IN);
        ASSERT_TRUE(info.process_ntf(&st));
    }
    info.status(text, colour);
    EXPECT_EQ(text, u"Logged in [2]");
    EXPECT_EQ(colour, KT_CONN_CLR_LOGGED_IN);
}
