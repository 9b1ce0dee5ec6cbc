// What the browse window sees of the cached tree: the browse filter, refreshes, the global
// receiver, the information text, operation effects on permissions and locks, resolved links and
// the link-resolution requests of a listing, and the list store's lookups.

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "engine_fixture.h"
#include "model/kt_file_tree.h"

namespace file_tree_browse_test {

// Drives a KT_FileTree by hand: listings, status notes, operation effects and resolved links are
// built as messages, passed to process_ntf, and the resulting items and notifications are
// compared. The FileTreeBrowse fixture registers a Recv for per-item events and a Window for
// global ones, and both only collect what they are told. A test therefore clears recv.events or
// window.notes after its preparation, so that what remains comes from the step being checked.
// Within one test the messages build on each other, so their order matters. The list store test
// needs no tree and fills its store directly.
KT_PathDef path(std::initializer_list<const char16_t*> names) {
    KT_PathDef p;
    for (const char16_t* n : names) EXPECT_TRUE(p.append(KT_String(n)));
    return p;
}

// The constructor takes no flags, so the exact size and the permission text are marked by hand
// afterwards.
KT_FileDataExt file(const char16_t* name, std::int64_t size) {
    KT_FileDataExt e(KT_String(name), KT_String(), size, KT_String(u"-rw-r--r--"),
                     KT_String(u"ann"), KT_String(), KT_Time(), KT_String(), KT_String());
    e.add_flags(KT_FD_SZ_EXACT | KT_FD_ACCF);
    return e;
}

// The target may be empty, which stands for a link whose target is still to be told by a later
// KT_MsgTreeResLnk.
KT_FileDataExt link_to(const char16_t* name, const char16_t* target) {
    KT_FileDataExt e(KT_String(name), KT_String(), 0, KT_String(), KT_String(), KT_String(),
                     KT_Time(), KT_String(target), KT_String());
    e.add_flags(KT_FD_LNK);
    return e;
}

// Keeps a copy of the name and not the item pointer, because a removal is recorded too and the
// events are read after the tree has moved on.
struct Event {
    KT_TREE_ITEM_NTF kind;
    KT_String name;  // empty for the begin and end notes
    std::uint32_t number;
};

class Recv : public KT_FileTreeNtfRecv {
public:
    void tree_msg(const KT_MsgTreeNtf&) override {}
    // A refresh's begin and end notes come with a null item, so the item is checked before its
    // name is read.
    void tree_item(const KT_FileTreeItem* item, KT_TREE_ITEM_NTF kind, const KT_PathDef&,
                   std::uint32_t number) override {
        events.push_back({kind, item ? item->name() : KT_String(), number});
    }
    // Keeps the order of arrival and any repeats, so comparing with a one-element vector also
    // proves that the note came exactly once.
    std::vector<KT_String> names(KT_TREE_ITEM_NTF kind) const {
        std::vector<KT_String> out;
        for (const Event& e : events)
            if (e.kind == kind) out.push_back(e.name);
        return out;
    }
    std::vector<Event> events;
};

class Window : public KT_FileTreeGlobalNtfRecv {
public:
    void dir_changing(const KT_PathDef&, const KT_PathDef&) override { ++dir_changes; }
    void tree_global(const KT_FileTreeItem* item, Kind kind) override {
        notes.emplace_back(kind, item ? item->name() : KT_String());
    }
    std::vector<std::pair<Kind, KT_String>> notes;
    int dir_changes = 0;
};

class FileTreeBrowse : public ::testing::Test {
protected:
    void SetUp() override {
        tree.reg(&recv);
        tree.set_ntf(&window);
    }
    // The vector holds KT_FileData by value, so extended entries are cut down to that base type
    // before they reach the nodes; use scan_ext where the permission text matters. The result is
    // returned and not asserted, which leaves the caller to stop its own test on a failure.
    // Without a manager, links in the listing have nowhere to put a resolution request.
    bool scan(const KT_PathDef& p, const std::vector<KT_FileData>& entries,
              KT_FileReqMan* man = nullptr) {
        KT_MsgTreeScan msg(p);
        for (const auto& e : entries)
            EXPECT_TRUE(msg.insert(new KT_FileTreeNode(true, e, KT_TREE_NODE_NEW)));
        return tree.process_ntf(&msg, man);
    }
    // A listing whose entries keep their permission texts, as FTP, SFTP and local ones do.
    bool scan_ext(const KT_PathDef& p, const std::vector<KT_FileDataExt>& entries) {
        KT_MsgTreeScan msg(p);
        for (const auto& e : entries)
            EXPECT_TRUE(msg.insert(new KT_FileTreeNode(true, e, KT_TREE_NODE_NEW)));
        return tree.process_ntf(&msg);
    }
    // ASSERT_TRUE in a void helper leaves only the helper; the calling test goes on after a
    // failure here.
    void note(const KT_PathDef& p, KT_TREE_NTF kind) {
        KT_MsgTreeNtf msg(p, kind, true, KT_String());
        ASSERT_TRUE(tree.process_ntf(&msg));
    }
    KT_FileTree tree;
    Recv recv;
    Window window;
    const KT_PathDef dir = path({u"/", u"srv", u"logs"});
};

// Sets up element 1 alone. Names that match none of the masks still pass: with *.tmp, a.log is
// shown and b.tmp is not.
KT_FileFilter excluding(const char16_t* masks) {
    KT_FileFilter f;
    f.elem(1).set_intrpr(KT_FF_EXCLUDE);
    EXPECT_TRUE(f.elem(1).set_str_patt(KT_String(masks)));
    return f;
}

TEST_F(FileTreeBrowse, TheFilterHidesListedEntriesAndTheyAreNotCounted) {
    // The filter is set before the listing arrives, so b.tmp is turned away while the entries are
    // taken in. The two booleans are read back below as use_filter and req_filter.
    tree.set_filter(excluding(u"*.tmp"), true, true);
    EXPECT_TRUE(tree.use_filter());
    EXPECT_TRUE(tree.req_filter());
    ASSERT_TRUE(scan(dir, {file(u"a.log", 10), file(u"b.tmp", 99), file(u"c.log", 5)}));
    const KT_FileTreeItem* logs = tree.find(dir);
    ASSERT_TRUE(logs);
    EXPECT_TRUE(logs->find(KT_String(u"a.log")));
    EXPECT_FALSE(logs->find(KT_String(u"b.tmp")));
    EXPECT_EQ(logs->valid_items(), 2u);
    // 10 for a.log plus 5 for c.log; had the hidden b.tmp been counted, the sum would be 114.
    EXPECT_EQ(logs->sum_size(), 15);
    // A filter without an active element never hides anything, whatever `use` says.
    tree.set_filter(KT_FileFilter(), true, false);
    EXPECT_FALSE(tree.use_filter());
    EXPECT_FALSE(tree.req_filter());
}

TEST_F(FileTreeBrowse, DrivesPassWhateverTheFilterSays) {
    // The mask * excludes every name, so c directly under the root gets through only because
    // drives are exempt. The exemption ends there: x inside the drive is filtered like any other
    // entry.
    tree.set_drv_relevant(true);
    tree.set_filter(excluding(u"*"), true, false);
    ASSERT_TRUE(scan(path({u"/"}), {KT_FileData(u"c", true)}));
    ASSERT_TRUE(tree.root());
    EXPECT_TRUE(tree.root()->find(KT_String(u"c")));
    ASSERT_TRUE(scan(path({u"/", u"c"}), {file(u"x", 1)}));
    EXPECT_FALSE(tree.find(path({u"/", u"c", u"x"})));
}

TEST_F(FileTreeBrowse, RefreshRetellsTheChildrenThatPassTheFilter) {
    ASSERT_TRUE(scan(dir, {file(u"a.log", 1), file(u"b.tmp", 1)}));
    // Set after the listing, unlike in the filter test above, so b.tmp is already cached and it is
    // the refresh that has to leave it out.
    tree.set_filter(excluding(u"*.tmp"), true, false);
    recv.events.clear();
    ASSERT_TRUE(tree.refresh(dir, 7, false));
    // Three is the least possible: the begin note, one entry and the end note.
    ASSERT_GE(recv.events.size(), 3u);
    EXPECT_EQ(recv.events.front().kind, KT_TREE_ITEM_REFRESH_BEGIN);
    EXPECT_EQ(recv.events.back().kind, KT_TREE_ITEM_REFRESH_END);
    const auto shown = recv.names(KT_TREE_ITEM_REFRESHED);
    EXPECT_NE(std::find(shown.begin(), shown.end(), KT_String(u"a.log")), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), KT_String(u"b.tmp")), shown.end());
    // The number given to refresh comes back on each event, the begin and end notes included, so a
    // receiver can tell which refresh an event belongs to.
    for (const Event& e : recv.events) EXPECT_EQ(e.number, 7u);
    // A missing folder fails without a note.
    recv.events.clear();
    EXPECT_FALSE(tree.refresh(path({u"/", u"nowhere"}), 1, false));
    EXPECT_TRUE(recv.events.empty());
}

TEST_F(FileTreeBrowse, RecursiveRefreshFromTheRootReachesEveryLevel) {
    ASSERT_TRUE(scan(dir, {file(u"a.log", 1)}));
    recv.events.clear();
    // The empty path means starting at the root. With recursion each level down to a.log is told;
    // without it, as below, only the root itself is.
    ASSERT_TRUE(tree.refresh(KT_PathDef(), 0, true));
    const auto shown = recv.names(KT_TREE_ITEM_REFRESHED);
    for (const char16_t* name : {u"/", u"srv", u"logs", u"a.log"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), KT_String(name)), shown.end())
            << KT_File::native(KT_String(name));
    recv.events.clear();
    ASSERT_TRUE(tree.refresh(KT_PathDef(), 0, false));
    EXPECT_EQ(recv.names(KT_TREE_ITEM_REFRESHED), std::vector<KT_String>{KT_String(u"/")});
}

TEST_F(FileTreeBrowse, TheWindowHearsOfItsShownFolderAndOfTheCurrentDirectory) {
    ASSERT_TRUE(scan(dir, {file(u"a.log", 1)}));
    ASSERT_TRUE(scan(path({u"/", u"srv", u"other"}), {file(u"b", 1)}));
    window.notes.clear();
    // From here on logs is the folder the window shows. The same pair of messages, a note and a
    // listing, is then sent first for another folder, which must stay silent, and then for this
    // one.
    tree.set_act_inf(tree.find(dir));
    note(path({u"/", u"srv", u"other"}), static_cast<KT_TREE_NTF>(1));
    ASSERT_TRUE(scan(path({u"/", u"srv", u"other"}), {file(u"c", 1)}));
    EXPECT_TRUE(window.notes.empty());
    note(dir, static_cast<KT_TREE_NTF>(1));
    ASSERT_TRUE(scan(dir, {file(u"d.log", 1)}));
    // The note and the listing for the shown folder together leave two entries, where the pair for
    // the other folder left none.
    ASSERT_EQ(window.notes.size(), 2u);
    EXPECT_EQ(window.notes[0].first, KT_FileTreeGlobalNtfRecv::kShownChanged);
    // The listed folder becoming the current one refreshes it and tells the window.
    window.notes.clear();
    recv.events.clear();
    note(dir, KT_TREE_NTF_CURRENT);
    EXPECT_TRUE(tree.path_curr().is_equal(dir, true, false));
    ASSERT_EQ(window.notes.size(), 1u);
    EXPECT_EQ(window.notes[0].first, KT_FileTreeGlobalNtfRecv::kCurrentDir);
    EXPECT_EQ(window.notes[0].second, u"logs");
    EXPECT_FALSE(recv.names(KT_TREE_ITEM_REFRESHED).empty());
    // The same path again changes nothing.
    window.notes.clear();
    note(dir, KT_TREE_NTF_CURRENT);
    EXPECT_TRUE(window.notes.empty());
}

TEST_F(FileTreeBrowse, InformationText) {
    KT_FileDataExt full(KT_String(u"app.log"), KT_String(u"Jan 1"), 2048, KT_String(u"-rw-r-----"),
                        KT_String(u"ann"), KT_String(u"staff"), KT_Time(),
                        KT_String(u"/var/app.log"), KT_String(u"\"e1\""));
    full.add_flags(KT_FD_SZ_EXACT | KT_FD_TIME | KT_FD_TAG | KT_FD_ACCF | KT_FD_LNK);
    KT_FileData approx(u"rough", false);
    approx.add_flags(KT_FD_SZ_ESTIMATED);
    struct Case {
        const KT_FileData* entry;
        const char16_t* expected;
    };
    // The first entry has every field filled and fixes the order of the lines. The second shows
    // that unset fields leave no line at all, while an estimated size is still printed, even when
    // it is 0.
    const Case cases[] = {
        {&full,
         u"app.log\r\nlast changed: Jan 1\r\nsize: 2048 byte(s)\r\nEtag: \"e1\"\r\nlinks to: "
         u"/var/app.log\r\npermissions: -rw-r-----\r\nuser: ann\r\ngroup: staff"},
        {&approx, u"rough\r\nsize: 0 byte(s)"},
    };
    const KT_PathMan syntax;
    for (const Case& c : cases) {
        const KT_FileTreeItem item(true, *c.entry);
        EXPECT_EQ(item.info(syntax, dir), c.expected) << KT_File::native(c.entry->name());
    }
    // For the parent link the text is built from the path handed to info, not from the entry's own
    // data.
    const KT_FileTreeItem up(true, KT_FileData(u"..", true));
    EXPECT_EQ(up.info(syntax, dir), u"Current directory: /srv/logs");
}

TEST_F(FileTreeBrowse, PermissionAndLockEffectsReachTheirItems) {
    // Listed with scan_ext so that the cached a.log has a permission text of its own, which the
    // effect below then replaces.
    ASSERT_TRUE(scan_ext(dir, {file(u"a.log", 1)}));
    ASSERT_TRUE(scan(path({u"/", u"srv", u"logs", u"sub"}), {file(u"deep", 1)}));
    KT_FileDataExt perms(KT_String(u"a.log"), KT_String(), 0, KT_String(u"-rwx------"), KT_String(),
                         KT_String(), KT_Time(), KT_String(), KT_String());
    perms.add_flags(KT_FD_ACCF);
    recv.events.clear();
    KT_MsgTreeExp changed(path({u"/", u"srv", u"logs", u"a.log"}), KT_FD_EXP_PERMS, perms);
    ASSERT_TRUE(tree.process_ntf(&changed));
    EXPECT_EQ(tree.find(path({u"/", u"srv", u"logs", u"a.log"}))->fdc().accf(), u"-rwx------");
    EXPECT_EQ(recv.names(KT_TREE_ITEM_CHANGED), std::vector<KT_String>{KT_String(u"a.log")});
    // Locks on a folder reach its whole subtree.
    recv.events.clear();
    KT_MsgTreeExp locked(dir, KT_FD_EXP_LOCKED, KT_FileData(u"logs", true));
    ASSERT_TRUE(tree.process_ntf(&locked));
    const auto touched = recv.names(KT_TREE_ITEM_CHANGED);
    // The entry deep lies two levels below the locked folder, in logs/sub, so finding it shows
    // that the effect goes past the direct children.
    EXPECT_NE(std::find(touched.begin(), touched.end(), KT_String(u"deep")), touched.end());
    EXPECT_NE(std::find(touched.begin(), touched.end(), KT_String(u"logs")), touched.end());
    // Locks removed: everything below the root.
    recv.events.clear();
    // The empty path starts at the root, and the entry x matches nothing in the tree: the path
    // alone decides which items are touched.
    KT_MsgTreeExp unlocked(KT_PathDef(), KT_FD_EXP_UNLOCKED, KT_FileData(u"x", false));
    ASSERT_TRUE(tree.process_ntf(&unlocked));
    const auto all = recv.names(KT_TREE_ITEM_CHANGED);
    EXPECT_NE(std::find(all.begin(), all.end(), KT_String(u"srv")), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), KT_String(u"deep")), all.end());
}

TEST_F(FileTreeBrowse, AResolvedLinkTakesItsTargetAndItsKind) {
    ASSERT_TRUE(scan(dir, {link_to(u"current", u"")}));
    const KT_PathDef at = path({u"/", u"srv", u"logs", u"current"});
    recv.events.clear();
    // The link turns out to point to a file, the kind it was listed as, so only the stored target
    // changes and no receiver is told.
    KT_MsgTreeResLnk same(at, KT_String(u"/srv/2026.log"), false);
    ASSERT_TRUE(tree.process_ntf(&same));
    EXPECT_EQ(tree.find(at)->fdc().lnk(), u"/srv/2026.log");
    EXPECT_TRUE(recv.events.empty());
    // Now the target is a folder. A change of kind is told as a removal followed by an addition,
    // in that order, so a receiver must not expect a single change event.
    KT_MsgTreeResLnk folder(at, KT_String(u"/srv/2026"), true);
    ASSERT_TRUE(tree.process_ntf(&folder));
    EXPECT_TRUE(tree.find(at)->is_dir());
    ASSERT_EQ(recv.events.size(), 2u);
    EXPECT_EQ(recv.events[0].kind, KT_TREE_ITEM_REMOVED);
    EXPECT_EQ(recv.events[1].kind, KT_TREE_ITEM_ADDED);
}

TEST_F(FileTreeBrowse, AListedLinkGetsAResolutionRequestOnTheManager) {
    engine_fixture::LocalPool man;
    // The plain entry goes first to show that a listing alone puts nothing on the manager; the
    // request found after the second listing can then only come from the link.
    ASSERT_TRUE(scan(dir, {file(u"plain", 1)}, &man));
    EXPECT_FALSE(man.contains_reqs());
    ASSERT_TRUE(scan(dir, {link_to(u"current", u"2026.log")}, &man));
    EXPECT_TRUE(man.contains_reqs());
}

// A resolver that records what the tree hands it, and may refuse.
class Links : public KT_FileTreeLinks {
public:
    // Records before answering, so refused links show up in handed as well.
    bool resolve_link(const KT_PathDef& at, const KT_String& target) override {
        handed.emplace_back(at, target);
        return accept;
    }
    std::vector<std::pair<KT_PathDef, KT_String>> handed;
    bool accept = true;
};

TEST_F(FileTreeBrowse, TheResolverGetsEachListedLinkByItsFullPathAndTarget) {
    // Both passes use the same tree, so the second one lists entries that are already cached, and
    // the links are handed over again all the same.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepting" : "refusing");
        Links links;
        links.accept = accept;
        KT_MsgTreeScan msg(dir);
        for (const KT_FileDataExt& e : {file(u"plain", 1), link_to(u"current", u"2026.log"),
                                        link_to(u"prev", u"../2025.log")})
            ASSERT_TRUE(msg.insert(new KT_FileTreeNode(true, e, KT_TREE_NODE_NEW)));
        EXPECT_EQ(tree.process_ntf(&msg, &links), accept) << "a refused link fails the listing";
        // Two links are handed over in the refusing pass too: the tree goes on to prev after
        // current has been refused, and reports the failure only through its result.
        ASSERT_EQ(links.handed.size(), 2u) << "only the links, each once";
        EXPECT_EQ(links.handed[0].first, path({u"/", u"srv", u"logs", u"current"}));
        EXPECT_EQ(links.handed[0].second, u"2026.log");
        EXPECT_EQ(links.handed[1].first, path({u"/", u"srv", u"logs", u"prev"}));
        EXPECT_EQ(links.handed[1].second, u"../2025.log");
        // The listing is taken in whatever the resolver answers.
        EXPECT_NE(tree.find(path({u"/", u"srv", u"logs", u"prev"})), nullptr);
    }
}

TEST(FileListStore, FindsByNameKindAndMask) {
    std::vector<KT_String> masks{KT_String(u"*.txt"), KT_String(u"*.doc"), KT_String(u"a?")};
    KT_FileListStore store(false);
    // The masks are added before any entry, so each append can be matched against them.
    for (const KT_String& m : masks) store.add_mask(m);
    for (const char16_t* n : {u"one.TXT", u"two.txt", u"ab"})
        ASSERT_TRUE(store.append(
            std::make_unique<KT_FileTreeNode>(false, KT_FileData(n, false), KT_TREE_NODE_NEW)));
    ASSERT_TRUE(store.append(
        std::make_unique<KT_FileTreeNode>(false, KT_FileData(u"dir", true), KT_TREE_NODE_NEW)));
    // *.txt is met by one.TXT and two.txt, and a? by ab, which leaves *.doc as the one mask
    // without an entry.
    EXPECT_EQ(store.missing(), u"*.doc");
    // Names are compared without regard to case in this store, so ONE.txt finds one.TXT.
    ASSERT_TRUE(store.find(KT_String(u"ONE.txt")));
    EXPECT_FALSE(store.find(KT_String(u"three.txt")));
    EXPECT_TRUE(store.find(KT_FileData(u"dir", true)));
    // A lookup by entry compares the kind as well: the name dir is there, but as a folder.
    EXPECT_FALSE(store.find(KT_FileData(u"dir", false)));
    ASSERT_TRUE(store.find_mask(KT_String(u"*.txt")));
    // Two entries match *.txt; the one appended first is returned.
    EXPECT_EQ(store.find_mask(KT_String(u"*.txt"))->data().name(), u"one.TXT");
    EXPECT_FALSE(store.find_mask(KT_String(u"*.pdf")));
    KT_FileListStore open(true);
    EXPECT_TRUE(open.missing().empty());
}

TEST_F(FileTreeBrowse, StatusChangesAndFlagsOfItems) {
    ASSERT_TRUE(scan(dir, {file(u"a.log", 1), KT_FileData(u"sub", true)}));
    KT_FileTreeItem* sub = tree.find(path({u"/", u"srv", u"logs", u"sub"}));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->node_flags() & 0x20, 0x20);
    EXPECT_EQ(tree.find(path({u"/", u"srv", u"logs", u"a.log"}))->node_flags() & 0x20, 0);
    // Only /srv/logs was listed; the root was made on the way to it and has had no listing of its
    // own.
    EXPECT_TRUE(tree.root()->nscan());
    sub->set_temp(true);
    EXPECT_TRUE(sub->temp());
    sub->set_temp(false);
    EXPECT_FALSE(sub->temp());
    recv.events.clear();
    // One call both stores the status in the item and tells the receiver, exactly once. The path
    // is passed separately and has to be that of the item.
    tree.set_status(sub, KT_TREE_ITEM_QUEUED, path({u"/", u"srv", u"logs", u"sub"}));
    EXPECT_EQ(sub->status(), KT_TREE_ITEM_QUEUED);
    ASSERT_EQ(recv.events.size(), 1u);
    EXPECT_EQ(recv.events[0].kind, KT_TREE_ITEM_STATUS);
    EXPECT_EQ(recv.events[0].name, u"sub");
}

}  // namespace file_tree_browse_test
