#include <gtest/gtest.h>

#include <memory>

#include "core/kt_msg.h"
#include "log_capture.h"
#include "model/kt_msg_ext.h"

namespace msg_test {

class Processor : public KT_MsgProcessor {
public:
    bool process_ntf(KT_Msg* msg) override {
        last = msg;
        return true;
    }
    KT_Msg* last = nullptr;
};

class CountedNode : public KT_FileTreeNode {
public:
    explicit CountedNode(int& deleted)
        : KT_FileTreeNode(true, KT_FileData(), KT_TREE_NODE_NEW), deleted_(deleted) {}
    ~CountedNode() override { ++deleted_; }

private:
    int& deleted_;
};

class CountedParams : public KT_FileReqTransParams {
public:
    explicit CountedParams(int* deleted) : deleted_(deleted) {}
    ~CountedParams() override { ++*deleted_; }
    std::unique_ptr<KT_FileReqTransParams> clone() const override {
        return std::make_unique<CountedParams>(deleted_);
    }
    std::uint32_t type() const override { return 15; }

private:
    int* deleted_;
};

TEST(KtMsg, SenderStampAndHandBack) {
    KT_MsgCmd msg(KT_String(u"open ftp://h/"));
    EXPECT_FALSE(msg.process()) << "no processor: nothing is called";
    Processor first;
    Processor second;
    msg.set_processor(&first);
    msg.set_processor(&second);
    EXPECT_EQ(msg.processor(), &first) << "a stamp is never replaced";
    EXPECT_TRUE(msg.process());
    EXPECT_EQ(first.last, &msg);
    EXPECT_EQ(second.last, nullptr);
}

TEST(KtMsg, KindsOfEveryClass) {
    const KT_PathDef path;
    const KT_FileData fd;
    const KT_FileManId id;
    const std::unique_ptr<KT_Msg> all[] = {
        std::make_unique<KT_MsgStdNtf>(KT_STD_NTF_AUTO_EXIT),
        std::make_unique<KT_MsgErrNtf>(1, KT_String(u"e")),
        std::make_unique<KT_MsgEmail>(KT_String(u"a@b"), KT_String(u"m")),
        std::make_unique<KT_MsgGrellNtf>(KT_GRELL_STATUS, 3, KT_String(), KT_String()),
        std::make_unique<KT_MsgReqNtf>(KT_REQ_NTF_ADDED, 4),
        std::make_unique<KT_MsgReqLog>(KT_String(), KT_String(), 1, 2),
        std::make_unique<KT_MsgReqLogCtrl>(6, KT_REQ_LOG_CTRL_PAUSE),
        std::make_unique<KT_MsgReqParams>(7, KT_REQ_STAT_READY, nullptr, 0, id, KT_TransFileSet(),
                                          id, KT_TransFileSet(), KT_FILEOP_NONE),
        std::make_unique<KT_MsgFileOp>(8, KT_FILEOP_OPEN, KT_String(), KT_String(), true, false, 5,
                                       KT_Time()),
        std::make_unique<KT_MsgSessNtf>(9, KT_SessInfo()),
        std::make_unique<KT_MsgSessLog>(10, KT_SessLogInfo()),
        std::make_unique<KT_MsgManNtf>(id, static_cast<KT_MAN_NTF>(15), KT_String()),
        std::make_unique<KT_MsgLoginStatNtf>(12, static_cast<KT_LOGIN_STATUS>(0)),
        std::make_unique<KT_MsgTreeScan>(path),
        std::make_unique<KT_MsgTreePwd>(path),
        std::make_unique<KT_MsgTreeResLnk>(path, KT_String(u"t"), true),
        std::make_unique<KT_MsgTreeNtf>(path, static_cast<KT_TREE_NTF>(1), true, KT_String()),
        std::make_unique<KT_MsgTreeExp>(path, static_cast<KT_FD_EXP>(0), fd),
        std::make_unique<KT_MsgProgNtf>(100),
        std::make_unique<KT_MsgCmd>(KT_String()),
        std::make_unique<KT_MsgLog>(false, KT_LOG_INFO, KT_String()),
    };
    for (unsigned i = 0; i < std::size(all); ++i) EXPECT_EQ(all[i]->type(), i);
    static_assert(!std::is_constructible_v<KT_MsgTree, KT_PathDef>, "the tree base is abstract");
}

TEST(KtMsg, ParamsAreOwned) {
    int deleted = 0;
    const KT_FileManId id;
    {
        KT_MsgReqParams with(1, KT_REQ_STAT_READY,
                             std::make_unique<CountedParams>(&deleted).release(), 0, id,
                             KT_TransFileSet(), id, KT_TransFileSet(), KT_FILEOP_NONE);
        KT_MsgReqParams without(2, KT_REQ_STAT_READY, nullptr, 0, id, KT_TransFileSet(), id,
                                KT_TransFileSet(), KT_FILEOP_NONE);
    }
    EXPECT_EQ(deleted, 1);
}

TEST(KtMsg, TreeExpHoldsItsOwnCopy) {
    KT_FileDataExt entry(KT_String(u"a.txt"), KT_String(), 10, KT_String(), KT_String(),
                         KT_String(), KT_Time(), KT_String(), KT_String());
    const KT_MsgTreeExp from_ref(KT_PathDef(), static_cast<KT_FD_EXP>(0), entry);
    const KT_MsgTreeExp from_null(KT_PathDef(), static_cast<KT_FD_EXP>(0), nullptr);
    entry = KT_FileDataExt();
    ASSERT_NE(from_ref.fd(), nullptr);
    EXPECT_EQ(u8(from_ref.fd()->name()), "a.txt");
    EXPECT_NE(dynamic_cast<const KT_FileDataExt*>(from_ref.fd()), nullptr) << "most derived kind";
    EXPECT_EQ(from_null.fd(), nullptr);
}

TEST(KtMsg, TreeScanOwnsItsNodes) {
    int deleted = 0;
    {
        KT_MsgTreeScan scan{KT_PathDef()};
        ASSERT_TRUE(scan.insert(std::make_unique<CountedNode>(deleted).release()));
        ASSERT_TRUE(scan.insert(std::make_unique<CountedNode>(deleted).release()));
        EXPECT_EQ(scan.list().list_count(), 2u);
    }
    EXPECT_EQ(deleted, 2);
    deleted = 0;
    auto kept = std::make_unique<CountedNode>(deleted);
    {
        KT_MsgTreeScan scan{KT_PathDef()};
        ASSERT_TRUE(scan.insert(kept.get()));
        scan.clear();
    }
    EXPECT_EQ(deleted, 0) << "cleared nodes belong to whoever took them";
}

}  // namespace msg_test
