// The single-operation requests: their queue order, duplicate tests, retry rules, descriptions
// and the file-tree messages they send when they complete.
#include <gtest/gtest.h>

#include <vector>

#include "core/kt_msg.h"
#include "req_fixture.h"
#include "requests/kt_file_req_ops.h"

namespace req_ops_test {

using req_fixture::TestQueue;

// Splits with a default path manager and not with the one of a queue. A failed split marks the
// test as failed, but the path is still returned.
KT_PathDef path_of(const char16_t* text) {
    KT_PathDef path;
    EXPECT_TRUE(KT_PathMan().split_path(KT_String(text), path));
    return path;
}

// The kinds and paths of the tree messages in the informer, in order.
struct TreeMsg {
    KT_MSG type;
    // Taken from the two tree message types that carry a notification; it stays 0 for other tree
    // messages. As 0 is also a kind the tests expect, compare type too when the difference
    // matters.
    std::uint32_t kind;
    KT_String path;
};

// Empties the informer: messages that are not for the tree are dropped too. Tests therefore also
// call it just to discard what came before, so that the next call returns only later messages.
std::vector<TreeMsg> tree_msgs(TestQueue& q) {
    std::vector<TreeMsg> out;
    while (KT_Msg* msg = q.informer().pop()) {
        KT_String text;
        if (auto* tree = dynamic_cast<KT_MsgTree*>(msg)) {
            (void)KT_PathMan().build_path(text, tree->path(), true, 0);
            std::uint32_t kind = 0;
            if (auto* exp = dynamic_cast<KT_MsgTreeExp*>(msg)) kind = exp->ntf();
            if (auto* ntf = dynamic_cast<KT_MsgTreeNtf*>(msg)) kind = ntf->ntf();
            out.push_back({.type = msg->type(), .kind = kind, .path = text});
        }
        // The path was already copied out as text, so nothing in the result refers to the
        // destroyed message.
        KT_Informer::destroy(msg);
    }
    return out;
}

// Priority and duplicate check can depend on the arguments and not only on the type. The same
// listing is checked for duplicates without a store but not with one, and a manage request has
// higher priority for new settings than for connecting.
TEST(ReqOps, PrioritiesAndDuplicateChecks) {
    KT_ErrHandler eh;
    struct Case {
        KT_FileReq* req;
        KT_REQ_TYPE type;
        KT_REQ_PRIO prio;
        bool dupl_check;
    };
    // The store and the slot below are handed to requests by pointer, so both are declared outside
    // the loop that deletes those requests.
    KT_FileListStore store;
    KT_FileReq* pop_slot = nullptr;
    const Case cases[] = {
        {.req = new KT_FileReqPop(eh, &pop_slot, 1),
         .type = KT_REQ_TYPE_POP,
         .prio = KT_REQ_PRIO_TOP,
         .dupl_check = false},
        {.req = new KT_FileReqMkdir(eh, path_of(u"/a")),
         .type = KT_REQ_TYPE_MKDIR,
         .prio = KT_REQ_PRIO_NORMAL,
         .dupl_check = true},
        {.req = new KT_FileReqPwd(eh, nullptr, KT_String()),
         .type = KT_REQ_TYPE_PWD,
         .prio = KT_REQ_PRIO_HIGHER,
         .dupl_check = true},
        {.req = new KT_FileReqScan(eh, path_of(u"/a"), nullptr, false, false),
         .type = KT_REQ_TYPE_SCAN,
         .prio = KT_REQ_PRIO_HIGH,
         .dupl_check = true},
        {.req = new KT_FileReqScan(eh, path_of(u"/a"), &store, false, false),
         .type = KT_REQ_TYPE_SCAN,
         .prio = KT_REQ_PRIO_HIGH,
         .dupl_check = false},
        {.req = new KT_FileReqCrawl(eh, KT_PathDefDir(path_of(u"/a"), true)),
         .type = KT_REQ_TYPE_CRAWL,
         .prio = KT_REQ_PRIO_LOW,
         .dupl_check = false},
        {.req = new KT_FileReqUMan(eh, 0, KT_MANAGE_NEW_SETTINGS, KT_String()),
         .type = KT_REQ_TYPE_UMAN,
         .prio = KT_REQ_PRIO_HIGHER,
         .dupl_check = true},
        {.req = new KT_FileReqUMan(eh, 0, KT_MANAGE_CONNECT, KT_String()),
         .type = KT_REQ_TYPE_UMAN,
         .prio = KT_REQ_PRIO_LOW,
         .dupl_check = true},
        {.req = new KT_FileReqLock(eh, KT_PathDefDir(path_of(u"/a"), false), 1, 0),
         .type = KT_REQ_TYPE_LOCK,
         .prio = KT_REQ_PRIO_NORMAL,
         .dupl_check = false},
    };
    for (const Case& c : cases) {
        // These requests never enter a queue, which would otherwise delete them, so each is owned
        // here for one round.
        std::unique_ptr<KT_FileReq> req(c.req);
        EXPECT_EQ(req->type(), c.type);
        EXPECT_EQ(req->priority(), c.prio) << c.type;
        EXPECT_EQ(req->dupl_check(), c.dupl_check) << c.type;
    }
}

TEST(ReqOps, ManageCommandsRetryOnlyConnectAndCheck) {
    KT_ErrHandler eh;
    TestQueue q;
    // The limit is an option of the queue, so the requests have to be added before can_retry is
    // asked.
    q.set_retries(3);
    auto* keep_alive = new KT_FileReqUMan(eh, 0, KT_MANAGE_KEEP_ALIVE, KT_String());
    auto* connect = new KT_FileReqUMan(eh, 0, KT_MANAGE_CONNECT, KT_String());
    ASSERT_TRUE(q.add(keep_alive, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    ASSERT_TRUE(q.add(connect, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_FALSE(keep_alive->can_retry());
    // Asking is not free of effects: each call counts as one failure. With a limit of 3 the first
    // two calls allow another try and the third refuses, so 3 means three attempts in total. The
    // keep-alive command is refused on its first call.
    EXPECT_TRUE(connect->can_retry());
    EXPECT_TRUE(connect->can_retry());
    EXPECT_FALSE(connect->can_retry());
}

TEST(ReqOps, RequestsThatMustNotRepeatDoNotCountFailures) {
    KT_ErrHandler eh;
    TestQueue q;
    auto* mkdir = new KT_FileReqMkdir(eh, path_of(u"/a"));
    ASSERT_TRUE(q.add(mkdir, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    // The refusal comes before any counting, so the error count stays 0.
    EXPECT_FALSE(mkdir->can_retry());
    EXPECT_EQ(mkdir->err_cnt(), 0u);
}

TEST(ReqOps, DuplicatePathsFollowTheCaseRuleOfTheQueue) {
    KT_ErrHandler eh;
    TestQueue q;
    // The rule comes from the path options of the queue, hence each request is added first. No
    // pass is run, so nothing is cancelled as a duplicate and the pointers stay usable.
    auto* a = new KT_FileReqMkdir(eh, path_of(u"/Logs"));
    auto* b = new KT_FileReqMkdir(eh, path_of(u"/logs"));
    ASSERT_TRUE(q.add(a, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    ASSERT_TRUE(q.add(b, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    // The queue's default options tell upper and lower case apart, so "/Logs" and "/logs" are two
    // directories.
    EXPECT_FALSE(a->is_dupl(*b));
    // What the index relies on: duplicates share their key.
    auto* c = new KT_FileReqMkdir(eh, path_of(u"/Logs"));
    ASSERT_TRUE(q.add(c, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_TRUE(a->is_dupl(*c));
    EXPECT_EQ(a->dupl_key(), c->dupl_key());
}

TEST(ReqOps, ARenameTellsTheTreeOfTheRemovalBeforeTheAddition) {
    KT_ErrHandler eh;
    TestQueue q;
    KT_ErrHandler parent_eh;
    KT_FileReqMkdir parent(parent_eh, KT_PathDef());
    auto* ren = new KT_FileReqRen(parent, KT_PathDefDir(path_of(u"/a/old"), false),
                                  KT_PathDefDir(path_of(u"/a/new"), false), false);
    ASSERT_TRUE(q.add(ren, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    (void)tree_msgs(q);
    // Completing the request by hand, without a worker, is enough to send the tree messages. Those
    // sent by adding it were discarded just before.
    ASSERT_TRUE(ren->set_status(KT_REQ_STAT_READY));
    const auto msgs = tree_msgs(q);
    ASSERT_EQ(msgs.size(), 2u);
    // Kind 1 with the old path is the removal, and kind 0 with the new path is the addition. The
    // order is part of the check.
    EXPECT_EQ(msgs[0].kind, 1u);
    EXPECT_EQ(msgs[0].path, u"/a/old");
    EXPECT_EQ(msgs[1].kind, 0u);
    EXPECT_EQ(msgs[1].path, u"/a/new");
}

TEST(ReqOps, ListingMessages) {
    KT_ErrHandler eh;
    TestQueue q;
    // Processed requests are kept, because the test fetches an entry by its position after two
    // passes.
    q.keep = true;
    auto* first = new KT_FileReqScan(eh, path_of(u"/d"), nullptr, false, true);
    ASSERT_TRUE(q.add(first, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    ASSERT_TRUE(q.run_once());
    auto msgs = tree_msgs(q);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].kind, 1u);  // pending

    // A duplicate replaces it silently: the cancelled one sends nothing, and the listing is
    // already pending.
    ASSERT_TRUE(q.add(new KT_FileReqScan(eh, path_of(u"/d"), nullptr, false, true), nullptr,
                      nullptr, KT_REQ_STAT_QUEUED, nullptr));
    ASSERT_TRUE(q.run_once());
    // The informer was emptied after the first pass, so this covers just the second request and
    // the pass that replaces the first.
    EXPECT_TRUE(tree_msgs(q).empty());

    KT_FileReq* second = q.at(0);
    second->reset_executed();
    ASSERT_TRUE(second->set_status(KT_REQ_STAT_READY));
    msgs = tree_msgs(q);
    // Completion sends two messages for one listing, the finished notice before the one about the
    // order.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0].kind, 3u);  // finished
    EXPECT_EQ(msgs[1].kind, 5u);  // in order
}

TEST(ReqOps, SetPermissionsWithoutAnEntrySendsNothing) {
    KT_ErrHandler eh;
    TestQueue q;
    auto* chmod = new KT_FileReqChmod(nullptr, eh, path_of(u"/f"), 0644, 0777);
    ASSERT_TRUE(q.add(chmod, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    // A result text is there, so the silence below comes from the null entry and not from an empty
    // result.
    chmod->set_result(KT_String(u"rw-r--r--"));
    (void)tree_msgs(q);
    ASSERT_TRUE(chmod->set_status(KT_REQ_STAT_READY));
    EXPECT_TRUE(tree_msgs(q).empty());
}

// Adding the request already raises the flag, with no pass needed. An error has to clear it just
// like a success would end the request, or the queue would go on reporting a request that is over.
TEST(ReqOps, TheCurrentDirectoryFlagFollowsTheRequest) {
    KT_ErrHandler eh;
    TestQueue q;
    auto* pwd = new KT_FileReqPwd(eh, nullptr, KT_String());
    ASSERT_TRUE(q.add(pwd, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_TRUE(q.cur_dir());
    ASSERT_TRUE(pwd->set_status(KT_REQ_STAT_ERROR));
    EXPECT_FALSE(q.cur_dir());
}

TEST(ReqOps, DescriptionsUseThePathSyntaxOfTheQueue) {
    KT_ErrHandler eh;
    TestQueue q;
    KT_PathDef path;
    // Split by the queue's own path manager, since the description is built back with the syntax
    // of that queue. The literal is \srv\logs with single backslashes, and it must come back
    // unchanged.
    ASSERT_TRUE(q.man_path().split_path(KT_String(u"\\srv\\logs"), path));
    auto* mkdir = new KT_FileReqMkdir(eh, path);
    ASSERT_TRUE(q.add(mkdir, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr));
    EXPECT_EQ(KT_String(mkdir->op()), u"Create dir.");
    EXPECT_EQ(mkdir->descr().view(), std::u16string_view(u"\\srv\\logs"));
}

}  // namespace req_ops_test
