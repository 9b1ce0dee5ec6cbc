// The tree's changes and searches, the nodes' settings and keys, and the parameters.
#include <gtest/gtest.h>

#include "core/kt_msg.h"
#include "ds_test_util.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"

namespace ds_tree_test {

using namespace ds_test;

// The stream hands back a null data pointer when nothing was written, and a std::string must not
// be built from null, so the empty literal stands in and the zero length yields "". A failed save
// is recorded as a test failure, but the text is still returned for the caller to compare.
std::string saved_keys(const KT_DsTreeNode& node, const KT_DsTreeView* tree) {
    KT_Stream out(256);
    EXPECT_TRUE(node.save(tree, out));
    return std::string(reinterpret_cast<const char*>(
                           out.data() ? out.data() : reinterpret_cast<const unsigned char*>("")),
                       out.length());
}

// Member order matters. The user data folder is switched before the tree exists, and the pool
// takes the address of a tree that is already built. Destruction runs backwards: the pool
// unregisters itself first, then the tree goes, and only then is the folder deleted and the
// earlier path restored.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty tarvex.ds is in place before the load, so each test starts with no stored
        // sources. The fixed FTP and HTTP groups exist even then, and the tests hang their nodes
        // below them.
        dir.write("");
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
        ftp = tree.find(KT_DS_NODE_FTP, true);
        http = tree.find(KT_DS_NODE_HTTP, true);
    }
    // The node built here is only a template on the stack. The returned pointer is to the tree's
    // own node, which outlives this call, or null when the tree refuses, in which case the reason
    // ends up in errors.
    KT_DsTreeNode* folder(KT_DsTreeNode* parent, const char16_t* name) {
        KT_DsTreeNodeGrpFtp g(tree);
        g.set_name(name);
        return tree.create(parent, &g, 0, true, &errors);
    }
    // Every site gets the same user, because the user is part of an FTP identity. Two sites made
    // here can therefore differ only by name and server, which is what the uniqueness checks rely
    // on.
    KT_DsTreeNode* site(KT_DsTreeNode* parent, const char16_t* name, const char16_t* server,
                        bool temporary = false) {
        KT_DsTreeNodeFtp n;
        n.set_name(name);
        n.params_ftp().set_addr_dst(server);
        n.params_ftp().ldata_ftp().set_user(u"u");
        n.opts()->set_temporary(temporary);
        return tree.create(parent, &n, 0, true, &errors);
    }

    DataDir dir;
    KT_DsTree tree{nullptr};
    FakePool pool{&tree};
    Errors errors;
    KT_DsTreeNode* ftp = nullptr;
    KT_DsTreeNode* http = nullptr;
};

TEST_F(TreeTest, IdentitiesAreUnique) {
    KT_DsTreeNode* a = folder(ftp, u"A");
    KT_DsTreeNode* b = folder(ftp, u"B");
    ASSERT_TRUE(a && b);
    // Folders of one name below different parents are both fine.
    EXPECT_TRUE(folder(a, u"Same"));
    EXPECT_TRUE(folder(b, u"Same"));
    // The second "Same" below A collides with the one added above, while the one below B did not:
    // folder names are compared among the children of one parent only.
    EXPECT_FALSE(folder(a, u"Same"));
    EXPECT_TRUE(errors.has("The folder \"Same\" already exists."));
    // A data source is unique in the whole tree, ignoring the case of name and server.
    ASSERT_TRUE(site(a, u"Site", u"h.example"));
    EXPECT_FALSE(site(b, u"SITE", u"H.EXAMPLE"));
    EXPECT_TRUE(errors.has("The data source \"SITE\" already exists."));
    // The server is new to the tree, so only the empty name can be the cause of this refusal.
    EXPECT_FALSE(site(b, u"", u"x.example"));
    EXPECT_TRUE(errors.has("The name can't be empty."));
    // A top-level group answers null here, not the root node, so callers can't use the parent to
    // reach the root.
    EXPECT_EQ(tree.parent(ftp), nullptr);
    EXPECT_EQ(tree.parent(tree.find(u"Site")), a);
}

TEST_F(TreeTest, Moves) {
    KT_DsTreeNode* a = folder(ftp, u"A");
    KT_DsTreeNode* sub = folder(a, u"Sub");
    KT_DsTreeNode* s = site(ftp, u"S", u"s.example");
    ASSERT_TRUE(a && sub && s);
    // The last argument selects a mere check. It is false for these refusals, so a move wrongly
    // allowed would really be carried out.
    EXPECT_FALSE(tree.move(a, sub, false)) << "into its own subfolder";
    EXPECT_FALSE(tree.move(s, http, false)) << "into a group of another kind";
    EXPECT_FALSE(tree.move(ftp, a, false)) << "a fixed node";
    EXPECT_TRUE(tree.move(s, sub, true));
    EXPECT_EQ(tree.parent(s), ftp) << "a check moves nothing";
    EXPECT_TRUE(tree.move(s, sub, false));
    EXPECT_EQ(tree.parent(s), sub);
}

TEST_F(TreeTest, RenameRepointsFavouritesAndRemoveDropsThem) {
    KT_DsTreeNode* s = site(ftp, u"S", u"s.example");
    KT_DsTreeNode* fav = tree.create_fvrt(s);
    ASSERT_TRUE(fav);
    // The identity is copied before the update, because s->id() gives the renamed one afterwards
    // and the old one could no longer be compared with what the pool was told to drop.
    const KT_FileManId old_id = s->id();
    // Edits are made on a detached clone and then applied with update(). The node in the tree
    // keeps its address, so s stays usable after the rename.
    std::unique_ptr<KT_DsTreeNode> edit = tree.clone(s, false);
    edit->set_name(u"Renamed");
    ASSERT_TRUE(tree.update(s, edit.get(), 0));
    EXPECT_TRUE(static_cast<KT_DsTreeNodeFvrt*>(fav)->id_ref() == s->id());
    EXPECT_EQ(u8(fav->name()), "S") << "the favourite keeps its name";
    // The requests of the old identity are dropped (and those of the favourite's).
    ASSERT_FALSE(pool.dropped.empty());
    EXPECT_TRUE(pool.dropped[0] == old_id);
    // Removing the source takes its favourite along, so both s and fav dangle from here on. The
    // check therefore asks the favourites group for its list and doesn't touch either pointer.
    ASSERT_TRUE(tree.remove(s, true));
    EXPECT_TRUE(tree.find(KT_DS_NODE_FVRT, true)->list().empty());
}

TEST_F(TreeTest, TemporarySourcesGoWhenUnused) {
    ASSERT_TRUE(site(ftp, u"T1", u"t1.example", true));
    ASSERT_TRUE(site(ftp, u"T2", u"t2.example", true));
    KT_DsTreeNode* used = site(ftp, u"T3", u"t3.example", true);
    // Registering one manager makes the fake pool report T3 as being in use. T1 and T2 have no
    // manager, so deltemp() may take them, although all three are equally temporary.
    pool.mans.emplace_back(used->id(), 1);
    tree.deltemp();
    ASSERT_EQ(ftp->list().size(), 1u);
    // Comparing addresses proves that the used source was left alone, not removed and made again.
    EXPECT_EQ(ftp->list()[0].get(), used);
}

TEST_F(TreeTest, ManagerNotificationsMakeAndRemoveInstances) {
    KT_DsTreeNode* s = site(ftp, u"S", u"s.example");
    ASSERT_TRUE(tree.create_fvrt(s));
    const KT_FileManId inst_id(s->id(), 3);
    // The manager is registered before the notification, as the instance's state is read from the
    // pool: its read-only mode and its request count both depend on the manager being known there.
    pool.mans.push_back(inst_id);
    // Kind 0 announces a new manager and kind 1, further down, its end. The instance is put below
    // the source with the same identity, and its shown name joins the text and the manager's
    // number: "browse" and 3 give "browse #3".
    ASSERT_TRUE(tree.process_ntf(KT_MsgManNtf(inst_id, static_cast<KT_MAN_NTF>(0), u"browse")));
    KT_DsTreeNode* inst = tree.find(inst_id);
    ASSERT_TRUE(inst);
    EXPECT_EQ(tree.parent(inst), s);
    EXPECT_EQ(u8(inst->disp_name()), "browse #3");
    EXPECT_EQ(inst->rdonly(), KT_DS_RDONLY_SHOWN);
    // The 2 comes from FakePool::man_nreqs, which reports two requests for every manager. The
    // instance repeats its source's description and adds this line.
    EXPECT_EQ(u8(inst->info()), u8(s->info()) + "\r\nUsed by 2 request(s).");
    // The favourite of the source got one of the instance, which is never stored.
    KT_DsTreeNode* fav = tree.find(KT_DS_NODE_FVRT, true)->list()[0].get();
    ASSERT_EQ(fav->list().size(), 1u);
    EXPECT_TRUE(static_cast<KT_DsTreeNodeFvrt*>(fav->list()[0].get())->is_inst());
    EXPECT_TRUE(fav->list()[0]->save_type().empty());
    pool.mans.clear();
    // No notification has been sent yet, but the answer has changed with the pool's list: the
    // read-only mode is worked out at each call and not stored in the node.
    EXPECT_EQ(inst->rdonly(), KT_DS_RDONLY_NO);
    ASSERT_TRUE(tree.process_ntf(KT_MsgManNtf(inst_id, static_cast<KT_MAN_NTF>(1), u"")));
    EXPECT_EQ(tree.find(inst_id), nullptr);
    EXPECT_TRUE(fav->list().empty());
}

TEST_F(TreeTest, InheritanceFallsBackToTheRootForTheProxy) {
    KT_DsTreeNodeGrpFtp g(tree);
    g.set_name(u"Folder");
    // With all inherit bits cleared the folder uses its own settings, so the proxy set next is the
    // one its children get.
    g.set_inh_params(KT_INH_ALL, false);
    g.proxy().set_addr(u"folder-proxy");
    KT_DsTreeNode* f = tree.create(ftp, &g, 0, true);
    KT_DsTreeNode* s = site(f, u"S", u"s.example");
    // Cloning with true fills the inherited settings into the copy, so the copy's proxy is the
    // effective one. The edits in other tests clone with false, which leaves the node's own values
    // as they are.
    auto proxy_of = [&](const KT_DsTreeNode* node) {
        std::unique_ptr<KT_DsTreeNode> copy = tree.clone(node, true);
        return u8(static_cast<KT_DsTreeNodeFtp&>(*copy).params_ftp().proxy().addr());
    };
    EXPECT_EQ(proxy_of(s), "folder-proxy");
    // The folder inherits its proxy too, and no FTP group above sets one: the root's.
    static_cast<KT_DsTreeNodeGrpDs*>(tree.root())->proxy().set_addr(u"root-proxy");
    // Now the search for s passes through Folder, which inherits, and on through "Ftp", which sets
    // no proxy either, up to the root. "folder-proxy" is still stored in the folder but no longer
    // counts.
    f->set_inh_params(KT_OPT_PROXY, true);
    EXPECT_EQ(proxy_of(s), "root-proxy");
    // The description names the group the settings come from; without inherit bits, nothing.
    EXPECT_NE(u8(s->info()).find("Inherits properties from: Folder."), std::string::npos);
    // Until here the description named Folder, the group directly above, even though the proxy
    // itself came from the root. Clearing the bits of s alone is enough to make the line go.
    s->set_inh_params(KT_INH_ALL, false);
    EXPECT_EQ(u8(s->info()).find("Inherits"), std::string::npos);
}

// What the client's window is told.
class Recorder : public KT_DsTreeNtfRecv {
public:
    void view_changed() override { events.push_back("view"); }
    void doc_added(const KT_FileManId&, const KT_String& doc) override {
        events.push_back("doc+ " + u8(doc));
    }
    void doc_removed(const KT_FileManId&, const KT_String& doc) override {
        events.push_back("doc- " + u8(doc));
    }
    // Writes the kind as a number, the name and the length of the path. A source directly below
    // "Ftp" has a path of two, so its creation reads "0 S depth 2", while the root has depth 0.
    void node_ntf(KT_DsTreeNode* node, KT_TREE_NODE_NTF kind, const KT_DsTreePath& path,
                  std::uint8_t) override {
        events.push_back(std::to_string(kind) + " " + u8(node->name()) + " depth " +
                         std::to_string(path.size()));
    }
    std::vector<std::string> events;
};

TEST_F(TreeTest, TheReceiverIsToldOfTheCurrentView) {
    Recorder recv;
    tree.set_ntf(&recv);
    KT_DsTreeNode* s = site(ftp, u"S", u"s.example");
    ASSERT_TRUE(s);
    KT_DsTreeNode* fav = tree.create_fvrt(s);
    ASSERT_TRUE(fav);
    // The favourite belongs to the other view: the window showing the whole tree hears nothing.
    EXPECT_EQ(recv.events, (std::vector<std::string>{"0 S depth 2"}));
    recv.events.clear();
    // Switching the view reports the switch, then the root, then the nodes now shown. Only the
    // first two positions are fixed by the test. The favourite carries the source's name and also
    // sits one level below a group, so its event reads just like the source's did.
    tree.set_fvrts(true);
    ASSERT_GE(recv.events.size(), 3u);
    EXPECT_EQ(recv.events[0], "view");
    EXPECT_EQ(recv.events[1], "1 Tarvex depth 0");
    EXPECT_NE(std::find(recv.events.begin(), recv.events.end(), "0 S depth 2"), recv.events.end());
    // A change flagged to show everything switches the view back first.
    recv.events.clear();
    std::unique_ptr<KT_DsTreeNode> edit = tree.clone(s, false);
    edit->set_comment(u"x");
    ASSERT_TRUE(tree.update(s, edit.get(), KT_TREE_FLAG_SHOW_ALL));
    EXPECT_FALSE(tree.fvrts());
    // Only the last event is compared, because the switch back to the whole tree sends its own
    // events before the change of S is reported as kind 2.
    EXPECT_EQ(recv.events.back(), "2 S depth 2");
    // An HTTP source takes documents found while browsing when it is set to.
    KT_DsTreeNodeHttp h;
    h.set_name(u"W");
    h.params_http().set_addr_dst(u"w.example");
    // Without this setting the source would not take documents from the notifications below.
    h.params_http().set_update_docs(true);
    KT_DsTreeNode* web = tree.create(http, &h, 0, true);
    ASSERT_TRUE(web);
    recv.events.clear();
    const KT_FileManId id(web->id(), 1);
    ASSERT_TRUE(tree.process_ntf(KT_MsgManNtf(id, static_cast<KT_MAN_NTF>(10), u"/a/b.html")));
    // The same document is announced again. The notification is still accepted, but the receiver
    // hears nothing, so three notifications lead to only two events.
    ASSERT_TRUE(tree.process_ntf(KT_MsgManNtf(id, static_cast<KT_MAN_NTF>(10), u"/a/b.html")));
    ASSERT_TRUE(tree.process_ntf(KT_MsgManNtf(id, static_cast<KT_MAN_NTF>(11), u"/a/b.html")));
    EXPECT_EQ(recv.events, (std::vector<std::string>{"doc+ /a/b.html", "doc- /a/b.html"}));
    // The receiver is a local of this test, while the tree belongs to the fixture and lives
    // longer, so the tree must let go of it before the test returns.
    tree.set_ntf(nullptr);
}

TEST(DsNodeTest, CommonSettings) {
    KT_DsTreeNodeFtp n;
    // The name loses its outer spaces and the bar. In the saved form the bar stands for a line
    // break, as the comment below shows: "one\r\ntwo" is written as "one|two".
    n.set_name(u" a|b ");
    EXPECT_EQ(u8(n.name()), "ab");
    EXPECT_EQ(u8(n.params()->name()), "ab");
    n.set_comment(u"one\r\ntwo");
    EXPECT_EQ(saved_keys(n, nullptr), "SET COMMENT one|two\n");
    // A node with default settings saves nothing at all, so a key in the output means a value that
    // was changed.
    EXPECT_EQ(saved_keys(KT_DsTreeNodeFtp(), nullptr), "");
    struct Row {
        const char16_t* value;
        std::uint16_t bits;
    };
    // Words are matched without regard to case or trailing spaces, and numbers are decimal: 1025
    // is 1024 + 1, hence 0x0401. Unreadable text is accepted and clears all bits, unlike ANONYMOUS
    // below, which rejects a word it doesn't know.
    for (const Row& r :
         {Row{u"yes ", 0xFFFF}, Row{u"NO", 0}, Row{u"1025", 0x0401}, Row{u"junk", 0}}) {
        ASSERT_TRUE(n.load(u"INH_PARAMS", r.value));
        EXPECT_EQ(n.inh_params(), r.bits) << u8(KT_String(r.value));
    }
    EXPECT_FALSE(n.load(u"ANONYMOUS", u"maybe"));
    EXPECT_FALSE(n.load(u"NOT_A_KEY", u"1"));
    EXPECT_FALSE(KT_DsTreeNodeGrpHttp().load(u"DEFAULT_PATH", u"/")) << "groups have no path";
}

TEST(DsNodeTest, SchemeWords) {
    struct Row {
        const char16_t* word;
        KT_DS_NODE_TYPE type;
        bool secure;
    };
    const Row rows[] = {{u" https ", KT_DS_NODE_HTTP, true}, {u"FTP", KT_DS_NODE_FTP, false},
                        {u"ftps", KT_DS_NODE_FTP, true},     {u"sftp", KT_DS_NODE_SFTP, true},
                        {u"Tarvex", KT_DS_NODE_TVX, false},  {u"gopher", KT_DS_NODE_NONE, true},
                        {u"", KT_DS_NODE_STD, true}};
    for (const Row& r : rows) {
        // No row expects this starting type, so a call that left it unset would show. An unknown
        // word yields KT_DS_NODE_NONE, whereas an empty one yields the default passed as the last
        // argument.
        KT_DS_NODE_TYPE type = KT_DS_NODE_GRP;
        bool secure = true;
        KT_DsTreeNode::get_type(r.word, type, secure, KT_DS_NODE_STD);
        EXPECT_EQ(type, r.type) << u8(KT_String(r.word));
        EXPECT_EQ(secure, r.secure) << u8(KT_String(r.word));
    }
}

TEST(DsNodeTest, IdentitiesOfTheKinds) {
    KT_DsTreeNodeFtp a;
    a.set_name(u"Site");
    a.params_ftp().set_addr_dst(u"h.example");
    a.params_ftp().ldata_ftp().set_user(u"Bob");
    KT_DsTreeNodeFtp b;
    b.set_name(u"SITE");
    b.params_ftp().set_addr_dst(u"H.EXAMPLE");
    b.params_ftp().ldata_ftp().set_user(u"Bob");
    EXPECT_TRUE(a.id() == b.id());
    // Name and server ignore case in the identity, but the user does not: "Bob" and "bob" are two
    // logins.
    b.params_ftp().ldata_ftp().set_user(u"bob");
    EXPECT_FALSE(a.id() == b.id());
    a.params_ftp().set_anonymous(true);
    b.params_ftp().set_anonymous(true);
    EXPECT_TRUE(a.id() == b.id()) << "anonymous logins ignore the stored user";
    EXPECT_EQ(u8(a.id().name3()), "anonymous");
    b.params_ftp().set_security(2);
    EXPECT_FALSE(a.id() == b.id());
    KT_DsTreeNodeHttp h;
    h.set_name(u"W");
    const KT_FileManId plain = h.id();
    h.params_http().set_security(1);
    EXPECT_TRUE(h.id() == plain) << "the HTTP identity ignores the security";
    EXPECT_NE(u8(h.info()).find("https://"), std::string::npos);
    EXPECT_EQ(KT_DsTreeNodeFvrt(a.id()).id().type(), 0x0208);
    KT_DsTreeNodeGrpFtp g;
    EXPECT_EQ(g.id().type(), 0x0205);
    // A favourite's type carries the low byte of the type it refers to above its own 08: the
    // group's 0x0205 gives 0x0508. With no reference that upper byte is zero, as 0x0008 shows
    // below.
    EXPECT_EQ(KT_DsTreeNodeFvrt(g.id()).id().type(), 0x0508);
    const KT_DsTreeNodeFvrt empty;
    EXPECT_EQ(empty.id().type(), 0x0008);
    EXPECT_EQ(empty.rdonly(), KT_DS_RDONLY_NO);
    EXPECT_EQ(u8(empty.save_type()), "FAVORITE");
}

TEST(DsNodeTest, SourceAndGroupKeys) {
    KT_DsTreeNodeFtp s;
    s.set_name(u"x");
    s.params_ftp().set_addr_dst(u"h");
    EXPECT_EQ(saved_keys(s, nullptr), "SET DST_ADDR h\n");
    KT_DsTreeNodeSftp sftp;
    ASSERT_TRUE(sftp.load(u"AUTH", u"1"));
    EXPECT_EQ(sftp.params_sftp().ldata_sftp().auth(), KT_SSH_AUTH_PUBLIC_KEY);
    KT_DsTreeNodeHttp http;
    ASSERT_TRUE(http.load(u"AUTH", u"1"));
    // The same key and value mean public-key login for SFTP, but for HTTP they leave nothing to
    // save. What counts as a default depends on the kind of node.
    EXPECT_EQ(saved_keys(http, nullptr), "");

    DataDir dir;
    dir.write("");
    KT_DsTree tree(nullptr);
    FakePool pool(&tree);
    ASSERT_TRUE(tree.load(nullptr));
    KT_DsTreeNodeGrpFtp g(tree);
    EXPECT_EQ(saved_keys(g, &tree), "");
    g.set_anonymous_pass(u"me@example.org");
    g.proxy().set_port(8080);
    g.proxy().set_pasv(false);
    const std::string keys = saved_keys(g, &tree);
    // Only the key and its place at the start are checked here. The proxy keys must follow each
    // other directly and in this order.
    EXPECT_EQ(keys.find("SET ANONYMOUS_PASS "), 0u);
    EXPECT_NE(keys.find("SET PROXY_PORT 8080\nSET PROXY_PASV NO\n"), std::string::npos);
    KT_DsTreeNodeGrpHttp hg(tree);
    hg.proxy().set_port(8080);
    // The FTP group above wrote the same port, but an HTTP group does not, so 8080 is its default.
    EXPECT_EQ(saved_keys(hg, &tree), "");
    // Assigning a group of another kind copies the common settings only.
    hg.set_comment(u"c");
    KT_DsTreeNodeGrpHttp copy(tree);
    ASSERT_TRUE(copy.assign(&g));
    EXPECT_EQ(copy.proxy().port(), 8080);
    EXPECT_TRUE(KT_DsTreeNodeGrpFvrt().load(u"COMMENT", u"kept?"));
}

TEST(DsParamsTest, NamesPathsAndEquality) {
    KT_FileManParamsFtp a;
    a.set_name(u"  Site ");
    EXPECT_EQ(u8(a.name()), "Site");
    // With true the last part is taken as a file and cut off, leaving the directory. With false
    // the whole path is kept, apart from the outer spaces.
    a.set_path_def(u" /var/log/access.log ", true);
    EXPECT_EQ(u8(a.path_def()), "/var/log");
    a.set_path_def(u" /var/log/access.log ", false);
    EXPECT_EQ(u8(a.path_def()), "/var/log/access.log");
    KT_FileManParamsFtp b = a;
    b.set_security(2);
    b.opts_ftp().set_ngrells(1);
    // Equality of the parameters overlooks security and options, though the identity of an FTP
    // node does include the security. The two comparisons can't replace each other.
    EXPECT_TRUE(a == b);
    b.set_addr_dst(u"other");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(KT_FileManParamsStd() == KT_FileManParamsStd());
    EXPECT_FALSE(KT_FileManParamsStd() == static_cast<const KT_FileManParams&>(a));
}

TEST(DsParamsTest, HttpDocuments) {
    KT_FileManParamsHttp p;
    ASSERT_TRUE(p.set_docs(u"a/\r\n\r\nb.html"));
    EXPECT_EQ(u8(p.docs()), "a/\r\nb.html");
    struct Row {
        const char16_t* path;
        KT_HTTP_DOC_TYPE type;
    };
    for (const Row& r :
         {Row{u"a", KT_HTTP_DOC_DIR}, Row{u"a/", KT_HTTP_DOC_DIR}, Row{u"a/*", KT_HTTP_DOC_DIR},
          Row{u"b.html", KT_HTTP_DOC_FILE}, Row{u"c", KT_HTTP_DOC_NONE}}) {
        std::size_t index = 0;
        EXPECT_EQ(p.doc_type(r.path, index), r.type) << u8(KT_String(r.path));
    }
    bool added = false;
    // "a/." names the same place as "a/", so it takes over that entry and the list stays at two.
    // The flag is still true because the list changed; repeating the exact form leaves it false.
    ASSERT_TRUE(p.add_doc(u"a/.", added));
    EXPECT_TRUE(added);
    EXPECT_EQ(u8(p.docs()), "a/.\r\nb.html") << "the other form replaced the document";
    ASSERT_TRUE(p.add_doc(u"a/.", added));
    EXPECT_FALSE(added);
    // A copy without documents keeps those of the record it replaces.
    KT_FileManParamsHttp none;
    std::unique_ptr<KT_FileManParams> copy = none.clone(&p);
    EXPECT_EQ(u8(static_cast<KT_FileManParamsHttp&>(*copy).docs()), "a/.\r\nb.html");
}

// The documents are looked up through an index: every lookup gives what a search of the whole
// list in its order gives (the first document naming the same place, a directory form matching
// the path without its trailing separator), under either case rule and either separator, while
// documents come, replace each other and go, and after the rules change.
KT_HTTP_DOC_TYPE doc_type_by_scan(const KT_FileManParamsHttp& p, const KT_String& path,
                                  std::size_t& index) {
    const KT_PathMan& rules = p.opts().man_path();
    const auto key_of = [&](const KT_String& text, bool& dir) {
        KT_String base;
        p.doc_type(text, dir, base);
        return dir ? base : text;
    };
    bool path_dir = false;
    const KT_String key = key_of(path, path_dir);
    const std::vector<KT_String>& docs = p.list_docs();
    for (std::size_t i = 0; i < docs.size(); ++i) {
        bool doc_dir = false;
        KT_String doc = key_of(docs[i], doc_dir);
        KT_String mine = key;
        // When just one side is a directory form, the plain side is completed with the separator:
        // the path "a" becomes "a/" and meets the document "a/". The key is copied for each
        // document so this doesn't carry over to the next.
        if (doc_dir && !path_dir) mine = rules.compl_dir(mine);
        if (path_dir && !doc_dir) doc = rules.compl_dir(doc);
        if (mine.compare(doc, rules.case_sens()) != 0) continue;
        index = i;
        bool dir = false;
        KT_String base;
        return p.doc_type(docs[i], dir, base);
    }
    return KT_HTTP_DOC_NONE;
}

TEST(DsParamsTest, HttpDocumentLookupsMatchASearchOfTheList) {
    const char16_t* const paths[] = {u"a",
                                     u"a/",
                                     u"a/.",
                                     u"a/*",
                                     u"A",
                                     u"A/",
                                     u"A/.",
                                     u"b.html",
                                     u"B.HTML",
                                     u"b.html/",
                                     u"dir/sub",
                                     u"dir/sub/",
                                     u"DIR/Sub/*",
                                     u"dir/sub/x.txt",
                                     u"x",
                                     u"x/",
                                     u"x//",
                                     u"x/..",
                                     u"c\\d",
                                     u"c\\d\\",
                                     u"c\\d\\.",
                                     u"C\\D\\*",
                                     u"/",
                                     u"/.",
                                     u"*",
                                     u".",
                                     u"",
                                     u"\u00c9t\u00e9/",
                                     u"\u00e9t\u00e9"};
    struct Rules {
        const char* what;
        char16_t sep;
        bool case_sens;
    };
    const Rules variants[] = {
        {"slash, case-sensitive", u'/', true},
        {"slash, case-insensitive", u'/', false},
        {"backslash, case-insensitive", u'\\', false},
    };
    const auto check_all = [&](const KT_FileManParamsHttp& p, const char* when) {
        for (const char16_t* path : paths) {
            // The start value lies beyond any index these short lists can reach, so a hit that
            // forgets to set the index is caught. The index is compared only for hits, as a miss
            // promises nothing about it.
            std::size_t got_at = 99;
            std::size_t want_at = 99;
            const KT_HTTP_DOC_TYPE got = p.doc_type(KT_String(path), got_at);
            const KT_HTTP_DOC_TYPE want = doc_type_by_scan(p, KT_String(path), want_at);
            EXPECT_EQ(got, want) << when << ": " << u8(KT_String(path));
            if (want != KT_HTTP_DOC_NONE) {
                EXPECT_EQ(got_at, want_at) << when << ": " << u8(KT_String(path));
            }
        }
    };
    for (const Rules& r : variants) {
        SCOPED_TRACE(r.what);
        KT_FileManParamsHttp p;
        p.opts().man_path().set_dir_sep(r.sep);
        p.opts().man_path().set_case_sens(r.case_sens);
        check_all(p, "empty");
        // Every path is also added as a document, and all paths are looked up after each step.
        // Whether an entry was new is not checked, since several forms replace one another.
        for (const char16_t* doc : paths) {
            bool added = false;
            ASSERT_TRUE(p.add_doc(KT_String(doc), added));
            check_all(p, "added");
        }
        for (const char16_t* doc : {u"A/.", u"dir/sub/*", u"x", u"b.html"}) {
            bool removed = false;
            ASSERT_TRUE(p.del_doc(KT_String(doc), removed));
            check_all(p, "removed");
        }
        // Other rules: places that were distinct may now be one.
        p.opts().man_path().set_case_sens(!r.case_sens);
        check_all(p, "rules changed");
        bool added = false;
        ASSERT_TRUE(p.add_doc(u"NEW/", added));
        check_all(p, "added after the change");
        // The record being cloned has no documents and takes those of p. The scan uses the copy's
        // own rules, so the comparison holds whichever rules the copy ends up with.
        std::unique_ptr<KT_FileManParams> copy = KT_FileManParamsHttp().clone(&p);
        check_all(static_cast<KT_FileManParamsHttp&>(*copy), "copied");
    }
    // What the lookups give, written out: case-insensitive names, a directory form for a path
    // without its separator, one document per place.
    KT_FileManParamsHttp p;
    p.opts().man_path().set_dir_sep(u'/');
    p.opts().man_path().set_case_sens(false);
    ASSERT_TRUE(p.set_docs(u"Img/\r\nimg/.\r\nindex.HTML\r\nimg/logo.png"));
    // Four lines give three documents: "Img/" and "img/." are one place when case is ignored, and
    // the later form stays. The list also comes out sorted, so the logo moves ahead of the index
    // page.
    EXPECT_EQ(u8(p.docs()), "img/.\r\nimg/logo.png\r\nindex.HTML");
    struct Row {
        const char16_t* path;
        KT_HTTP_DOC_TYPE type;
        std::size_t index;
    };
    // For "index.html/" the path is the directory form and the document is not, so the document is
    // completed instead and found at 2. The last row finds nothing, and its index keeps the
    // starting 0.
    for (const Row& row :
         {Row{u"IMG", KT_HTTP_DOC_DIR_SELF, 0}, Row{u"img/*", KT_HTTP_DOC_DIR_SELF, 0},
          Row{u"Img/Logo.PNG", KT_HTTP_DOC_FILE, 1}, Row{u"index.html/", KT_HTTP_DOC_FILE, 2},
          Row{u"img/logo", KT_HTTP_DOC_NONE, 0}}) {
        std::size_t index = 0;
        EXPECT_EQ(p.doc_type(KT_String(row.path), index), row.type) << u8(KT_String(row.path));
        EXPECT_EQ(index, row.index) << u8(KT_String(row.path));
    }
}

TEST(DsParamsTest, AnonymousPasswordNeedsAnFtpGroup) {
    DataDir dir;
    dir.write("");
    KT_DsTree tree(nullptr);
    FakePool pool(&tree);
    ASSERT_TRUE(tree.load(nullptr));
    KT_DsTreeNode* ftp = tree.find(KT_DS_NODE_FTP, true);
    KT_DsTreeNodeFtp n;
    n.set_name(u"A");
    n.params_ftp().set_anonymous(true);
    KT_DsTreeNode* in = tree.create(ftp, &n, 0, true);
    ASSERT_TRUE(in);
    // init() works on a copy of the parameters, so the node in the tree keeps its stored values.
    // It fills in the login for an anonymous source, turning the user into "anonymous".
    KT_FileManParamsFtp p = static_cast<KT_DsTreeNodeFtp*>(in)->params_ftp();
    ASSERT_TRUE(p.init(tree, in));
    EXPECT_EQ(u8(p.ldata_ftp().user()), "anonymous");
    // "Ftp" itself inherits the password: the source would be the root, which has none.
    ftp->set_inh_params(KT_OPT_ANON_PASS, true);
    // A second untouched copy is taken, because p has already been filled in and could hide a
    // failure to find the password now.
    KT_FileManParamsFtp q = static_cast<KT_DsTreeNodeFtp*>(in)->params_ftp();
    EXPECT_TRUE(q.init(tree, in)) << "the topmost FTP group still gives it";
}

}  // namespace ds_tree_test
