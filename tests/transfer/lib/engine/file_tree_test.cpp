// The cached tree fed with hand-made tree messages, as the user interface hands them over.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "model/kt_file_tree.h"

namespace file_tree_test {

// Feeds a KT_FileTree messages and checks what it caches and what it tells its receiver. A whole
// listing is a sequence: a queued note, a started note, the entries if it succeeds, and a finished
// note that carries the outcome. The listing helper keeps that order, while scan and scan_dav send
// the entries alone. A new listing of a folder is compared with what the tree already holds, so
// tests list once to set the state and then list again or send an effect. The hook behind the
// not-empty mark is shared by the whole program and not part of the tree.
constexpr auto kQueued = static_cast<KT_TREE_NTF>(1);
constexpr auto kStarted = static_cast<KT_TREE_NTF>(2);
constexpr auto kFinished = static_cast<KT_TREE_NTF>(3);
constexpr auto kExpAdded = static_cast<KT_FD_EXP>(0);

KT_PathDef path(std::initializer_list<const char16_t*> names) {
    KT_PathDef p;
    for (const char16_t* n : names) EXPECT_TRUE(p.append(KT_String(n)));
    return p;
}

// Built as an extended entry for the constructor that takes a size, but returned as its base type,
// so the extended type does not reach the tree.
KT_FileData file(const char16_t* name, std::int64_t size) {
    KT_FileDataExt e(KT_String(name), KT_String(), size, KT_String(u"-rw-r--r--"), KT_String(),
                     KT_String(), KT_Time(), KT_String(), KT_String());
    e.add_flags(KT_FD_SZ_EXACT);
    return e;
}

// Reads the item's name without a null check, so tests using this receiver must not cause notes
// that come without an item, such as the begin and end of a refresh.
class Recv : public KT_FileTreeNtfRecv {
public:
    void tree_msg(const KT_MsgTreeNtf&) override {}
    void tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef&,
                   std::uint32_t) override {
        events.emplace_back(kind, item->name());
    }
    std::vector<std::pair<KT_TREE_ITEM_NTF, KT_String>> events;
};

class FileTree : public ::testing::Test {
protected:
    void SetUp() override { tree.reg(&recv); }
    // A failed note carries the text "refused", which the tree keeps as the folder's err_str.
    void note(const KT_PathDef& p, KT_TREE_NTF kind, bool ok = true) {
        KT_MsgTreeNtf msg(p, kind, ok, ok ? KT_String() : KT_String(u"refused"));
        ASSERT_TRUE(tree.process_ntf(&msg));
    }
    void scan(const KT_PathDef& p, const std::vector<KT_FileData>& entries) {
        KT_MsgTreeScan msg(p);
        for (const auto& e : entries) ASSERT_TRUE(msg.insert(new KT_FileTreeNode(true, e, KT_TREE_NODE_NEW)));
        ASSERT_TRUE(tree.process_ntf(&msg));
    }
    // One whole listing of the folder.
    void listing(const KT_PathDef& p, const std::vector<KT_FileData>& entries, bool ok = true) {
        // The order matters, and a failed listing sends no scan at all: its entries argument is
        // ignored and only the finished note tells of the failure.
        note(p, kQueued);
        note(p, kStarted);
        if (ok) scan(p, entries);
        note(p, kFinished, ok);
    }
    KT_FileTree tree;
    Recv recv;
};

TEST_F(FileTree, AListingCreatesTheFoldersOnItsWayWithAParentLinkOnlyInTheListedOne) {
    // No notes are sent before it: the scan message alone is enough to create the root and home on
    // the way to user.
    scan(path({u"/", u"home", u"user"}), {file(u"a", 3)});
    const KT_FileTreeItem* user = tree.find(path({u"/", u"home", u"user"}));
    ASSERT_TRUE(user);
    EXPECT_TRUE(user->find(KT_String(u"..")));
    EXPECT_TRUE(user->find(KT_String(u"a")));
    // The first level under the root is read-only and gets no parent link.
    const KT_FileTreeItem* home = tree.find(path({u"/", u"home"}));
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->rdonly());
    EXPECT_FALSE(home->find(KT_String(u"..")));
}

TEST_F(FileTree, AFailedListingOffTheStartPathRemovesTheChildren) {
    const KT_PathDef dir = path({u"/", u"srv", u"data"});
    listing(dir, {file(u"a", 1), file(u"b", 2)});
    // The second listing fails, so the entries of the first one go. The folder itself stays with
    // its failed status and error text, and so does its parent link.
    listing(dir, {}, false);
    const KT_FileTreeItem* item = tree.find(dir);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->status(), KT_TREE_ITEM_FAILED);
    EXPECT_EQ(item->err_str(), KT_String(u"refused"));
    EXPECT_FALSE(item->find(KT_String(u"a")));
    EXPECT_TRUE(item->find(KT_String(u"..")));
}

TEST_F(FileTree, AFailedListingOnTheStartPathKeepsTheChildren) {
    const KT_PathDef dir = path({u"/", u"srv", u"data"});
    // This message is the only difference from the test before: it makes the folder the start
    // path, and the same failure then leaves the children in place. It has to come before the
    // failing listing.
    KT_MsgTreePwd pwd(dir);
    ASSERT_TRUE(tree.process_ntf(&pwd));
    EXPECT_EQ(tree.path_home(), dir);
    listing(dir, {file(u"a", 1)});
    listing(dir, {}, false);
    ASSERT_TRUE(tree.find(dir));
    EXPECT_TRUE(tree.find(dir)->find(KT_String(u"a")));
}

TEST_F(FileTree, ChangesAreToldByKind) {
    const KT_PathDef dir = path({u"/", u"srv", u"data"});
    listing(dir, {file(u"same", 1), file(u"grows", 1), file(u"turns", 1)});
    recv.events.clear();
    KT_FileData turned(KT_String(u"turns"), true);
    listing(dir, {file(u"same", 1), file(u"grows", 2), turned});
    std::vector<std::pair<KT_TREE_ITEM_NTF, KT_String>> items;
    // Status events are left out because the notes around each listing change the folder's status
    // as well, which would hide the order of the entry events.
    for (const auto& e : recv.events)
        if (e.first != KT_TREE_ITEM_STATUS) items.push_back(e);
    // The entry same is unchanged and gives no event; grows goes from size 1 to 2 and is a change;
    // turns becomes a folder, which is told as a removal and then an addition.
    const std::vector<std::pair<KT_TREE_ITEM_NTF, KT_String>> expected = {
        {KT_TREE_ITEM_CHANGED, KT_String(u"grows")},
        {KT_TREE_ITEM_REMOVED, KT_String(u"turns")},
        {KT_TREE_ITEM_ADDED, KT_String(u"turns")},
    };
    EXPECT_EQ(items, expected);
    const KT_FileTreeItem* item = tree.find(dir);
    // The folder's parent link is not among the counted items.
    EXPECT_EQ(item->valid_items(), 3u);
    // 1 for same plus 2 for grows; turns adds nothing now that it is a folder.
    EXPECT_EQ(item->sum_size(), 3);
}

TEST_F(FileTree, AnExpectedEntryStaysOnlyWhenTheNextListingHasIt) {
    const KT_PathDef dir = path({u"/", u"srv", u"data"});
    listing(dir, {file(u"a", 1)});
    // An effect is addressed by the full path of the entry it creates, not by its folder.
    KT_PathDef made(dir);
    ASSERT_TRUE(made.append(KT_String(u"new")));
    KT_FileData entry(KT_String(u"new"), true);
    KT_MsgTreeExp add(made, kExpAdded, entry);
    ASSERT_TRUE(tree.process_ntf(&add));
    ASSERT_TRUE(tree.find(made));
    EXPECT_TRUE(tree.find(made)->expected());
    // The same effect again changes nothing.
    recv.events.clear();
    ASSERT_TRUE(tree.process_ntf(&add));
    EXPECT_TRUE(recv.events.empty());
    // This listing has a but not new. The entry was only expected, so a listing that does not
    // confirm it takes it away.
    listing(dir, {file(u"a", 1)});
    EXPECT_FALSE(tree.find(made));
}

// The locks differ in nothing but their tokens, so a test can tell them apart only by those.
KT_FileDataDav dav(const char16_t* name, bool dir, std::initializer_list<const char16_t*> tokens) {
    KT_FileDataDav e{KT_String(name), dir};
    for (const char16_t* t : tokens)
        e.add(KT_FileDavLock(KT_String(t), KT_String(u"ann"), KT_String(u"exclusive"),
                             KT_String(u"infinity"), KT_String(u"Second-600")));
    return e;
}

// Takes the entry by its own type so that the locks reach the node; the fixture's scan copies
// entries into KT_FileData and would lose them.
void scan_dav(KT_FileTree& tree, const KT_PathDef& p, const KT_FileDataDav& e) {
    KT_MsgTreeScan msg(p);
    ASSERT_TRUE(msg.insert(new KT_FileTreeNode(true, e, KT_TREE_NODE_NEW)));
    ASSERT_TRUE(tree.process_ntf(&msg));
}

TEST_F(FileTree, TheInformationOfAWebDavEntryShowsEachLockEndingWithItsToken) {
    const KT_PathDef dir = path({u"/", u"dav"});
    KT_FileDataDav e = dav(u"report.txt", false, {u"opaquelocktoken:b", u"opaquelocktoken:a"});
    // A lock without a token is not shown.
    e.add(KT_FileDavLock(KT_String(), KT_String(u"ghost"), KT_String(), KT_String(), KT_String()));
    scan_dav(tree, dir, e);
    KT_PathDef at(dir);
    ASSERT_TRUE(at.append(KT_String(u"report.txt")));
    const KT_FileTreeItem* item = tree.find(at);
    ASSERT_TRUE(item);
    // The tokens were added as b, then a, but are shown as a, then b: the order follows the token
    // and not the insertion.
    const KT_String expected(
        u"report.txt"
        u"\r\nowner: ann\r\nscope: exclusive\r\ndepth: infinity\r\ntimeout: Second-600"
        u"\r\nopaquelocktoken:a"
        u"\r\nowner: ann\r\nscope: exclusive\r\ndepth: infinity\r\ntimeout: Second-600"
        u"\r\nopaquelocktoken:b");
    EXPECT_EQ(item->info(KT_PathMan(), at), expected);
}

TEST_F(FileTree, LockEffectsReachTheWholeSubtreeAndAListingWithOtherLocksIsAChange) {
    const KT_PathDef root = path({u"/", u"dav"});
    scan_dav(tree, root, dav(u"docs", true, {}));
    KT_PathDef docs(root);
    ASSERT_TRUE(docs.append(KT_String(u"docs")));
    scan_dav(tree, docs, dav(u"a.txt", false, {u"t1"}));
    KT_PathDef file_at(docs);
    ASSERT_TRUE(file_at.append(KT_String(u"a.txt")));

    // Looks the item up afresh on each call, so no pointer is held across a message that may
    // replace items. A missing item counts as not locked.
    const auto locked = [&](const KT_PathDef& p, const char16_t* token) {
        const KT_FileTreeItem* item = tree.find(p);
        return item && item->fdc().locked(KT_String(token));
    };
    struct Step {
        KT_FD_EXP kind;
        const char16_t* token;
        bool docs_t2;
        bool file_t1;
        bool file_t2;
    };
    // The steps build on each other. At the start a.txt holds t1 and docs holds nothing; the first
    // step gives t2 to both, the second takes t1 from a.txt only, and the third takes t2 from
    // both.
    const Step steps[] = {
        {static_cast<KT_FD_EXP>(3), u"t2", true, true, true},    // added on the folder and below
        {static_cast<KT_FD_EXP>(4), u"t1", true, false, true},   // one lock of that token goes
        {static_cast<KT_FD_EXP>(4), u"t2", false, false, false},
    };
    for (const Step& s : steps) {
        // The token travels as a lock on the message's entry, for a removal just as for an
        // addition.
        KT_MsgTreeExp msg(docs, s.kind, dav(u"docs", true, {s.token}));
        ASSERT_TRUE(tree.process_ntf(&msg));
        EXPECT_EQ(locked(docs, u"t2"), s.docs_t2) << "step " << (&s - steps);
        EXPECT_EQ(locked(file_at, u"t1"), s.file_t1) << "step " << (&s - steps);
        EXPECT_EQ(locked(file_at, u"t2"), s.file_t2) << "step " << (&s - steps);
    }
    EXPECT_FALSE(locked(file_at, u""));

    // The same entry listed with a lock now is announced as changed.
    recv.events.clear();
    scan_dav(tree, docs, dav(u"a.txt", false, {u"t9"}));
    // scan_dav sends no status notes, so the lock is the one thing left to announce. The steps
    // above left a.txt without t1 and t2, and name and kind are the same as before.
    ASSERT_EQ(recv.events.size(), 1u);
    EXPECT_EQ(recv.events[0].first, KT_TREE_ITEM_CHANGED);
    EXPECT_TRUE(locked(file_at, u"t9"));
}

// The hook is a plain function with no state of its own, so the test steers its answer through
// this global.
bool g_has_subdirs = false;
bool subdirs_hook(const KT_String&) {
    return g_has_subdirs;
}

TEST_F(FileTree, TheNotEmptyMarkFollowsTheHookAndIsNeverCleared) {
    const KT_PathDef dir = path({u"/", u"srv"});
    listing(dir, {KT_FileData(KT_String(u"sub"), true)});
    KT_PathDef at(dir);
    ASSERT_TRUE(at.append(KT_String(u"sub")));
    KT_FileTreeItem* item = tree.find(at);
    ASSERT_TRUE(item);
    // Without a hook nothing changes.
    item->update_nempty(KT_String(u"/srv/sub"));
    EXPECT_FALSE(item->fdc().not_empty());
    // Set for the class and not for this tree, so it would outlast the test. Only EXPECT checks
    // follow, which go on after a failure, so the reset at the end is still reached.
    KT_FileData::set_impl_dir_nempty(&subdirs_hook);
    g_has_subdirs = false;
    item->update_nempty(KT_String(u"/srv/sub"));
    EXPECT_FALSE(item->fdc().not_empty());
    g_has_subdirs = true;
    item->update_nempty(KT_String(u"/srv/sub"));
    EXPECT_TRUE(item->fdc().not_empty());
    // The hook now denies subfolders, but the mark set by the previous call stays: an update can
    // set it and does not take it back.
    g_has_subdirs = false;
    item->update_nempty(KT_String(u"/srv/sub"));
    EXPECT_TRUE(item->fdc().not_empty());
    KT_FileData::set_impl_dir_nempty(nullptr);
}

}  // namespace file_tree_test
