// The request log: lines in journal order whatever order they arrive in, the text form with its
// tabs and line breaks, and clearing that keeps the snapshot.
#include <gtest/gtest.h>

#include <memory>

#include "model/kt_msg_ext.h"
#include "model/kt_req_records.h"

namespace req_log_test {

std::unique_ptr<KT_FileReqLogElem> line(std::uint32_t seq, const char16_t* main,
                                        const char16_t* detail) {
    // Time values below one day render as "hh:mm:ss", the same in every locale.
    return std::make_unique<KT_FileReqLogElem>(KT_FILE_REQ_LOG_MSG, 0, 7, seq, KT_Time(seq),
                                               KT_String(main), 2, KT_String(detail), false, -1,
                                               KT_String());
}

TEST(ReqLog, LinesComeOutInSequenceOrder) {
    KT_FileReqLog log;
    ASSERT_TRUE(log.insert(line(30, u"c", u"")));
    ASSERT_TRUE(log.insert(line(10, u"a", u"")));
    ASSERT_TRUE(log.insert(line(20, u"b", u"2 times")));
    EXPECT_FALSE(log.insert(nullptr));
    ASSERT_EQ(log.list_elems().size(), 3u);
    EXPECT_EQ(log.list_elems()[0]->main(), u"a");
    EXPECT_EQ(log.list_elems()[1]->main(), u"b");
    EXPECT_EQ(log.list_elems()[2]->main(), u"c");
    EXPECT_EQ(log.as_str(), u"a\t\t00:00:10\r\nb\t2 times\t00:00:20\r\nc\t\t00:00:30");
}

TEST(ReqLog, TextHasBreaksOnlyBetweenLines) {
    KT_FileReqLog log;
    EXPECT_TRUE(log.as_str().empty());
    ASSERT_TRUE(log.insert(line(1, u"only", u"")));
    EXPECT_EQ(log.as_str(), u"only\t\t00:00:01");
    ASSERT_TRUE(log.insert(line(2, u"second", u"")));
    const KT_String text = log.as_str();
    EXPECT_EQ(text, u"only\t\t00:00:01\r\nsecond\t\t00:00:02");
}

TEST(ReqLog, ElemDefaultsAndUnknownTime) {
    const KT_FileReqLogElem elem;
    EXPECT_EQ(elem.state(), -1);
    EXPECT_EQ(elem.percent(), -1);
    EXPECT_FALSE(elem.time().valid());
    // Both tabs stay when the detail and the time are empty.
    EXPECT_EQ(elem.as_str(), u"\t\t");
}

TEST(ReqLog, ClearKeepsSnapshotAndFlags) {
    KT_FileReqLog log;
    log.info().set_descr(KT_String(u"/logs"));
    log.set_flags(KT_FILE_REQ_LOG_INFO | KT_FILE_REQ_LOG_SHOW | KT_FILE_REQ_LOG_ERR);
    ASSERT_TRUE(log.insert(line(1, u"x", u"")));
    log.clear();
    EXPECT_TRUE(log.list_elems().empty());
    EXPECT_EQ(log.info().descr(), u"/logs");
    EXPECT_EQ(log.flags(), 0x16);
}

TEST(ReqLog, CopyOwnsItsOwnLines) {
    auto copy = std::make_unique<KT_FileReqLog>();
    KT_FileReqLog log;
    ASSERT_TRUE(log.insert(line(1, u"x", u"")));
    *copy = log;
    log.clear();
    ASSERT_EQ(copy->list_elems().size(), 1u);
    EXPECT_EQ(copy->list_elems()[0]->main(), u"x");
    const KT_FileReqLog again(*copy);
    copy.reset();
    EXPECT_EQ(again.list_elems()[0]->main(), u"x");
}

TEST(ReqLog, MessageCarriesTheLog) {
    KT_MsgReqLog msg(KT_String(u"this"), KT_String(), 0, 3);
    ASSERT_TRUE(msg.log().insert(line(5, u"m", u"")));
    EXPECT_EQ(msg.log().as_str(), u"m\t\t00:00:05");
}

}  // namespace req_log_test
