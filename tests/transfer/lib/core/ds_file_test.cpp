// The data-source file: load and save, recovery of an interrupted save, damaged files, the
// enciphered forms and the text export.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/kt_sync_behind.h"
#include "ds_test_util.h"
#include "model/kt_ds_cipher.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"

namespace ds_file_test {

using namespace ds_test;

// A tree of the fixture (tree.ds: groups with their own proxy and data-connection settings,
// sources that inherit or not, favourites of a source and of a folder).
struct Loaded {
    // The order of these members matters: the pool takes the tree's address, so the tree is
    // declared before it. Destruction runs in reverse, so the folder goes last, after the pool and
    // the tree.
    DataDir dir;
    KT_DsTree tree{nullptr};
    FakePool pool{&tree};
    // The content is written before the load, since load reads the file from the data folder. A
    // null informer means that nobody can be asked for a password, which is enough for plain
    // files.
    explicit Loaded(const std::string& content, KT_Informer* informer = nullptr) {
        dir.write(content);
        ok = tree.load(informer);
    }
    // Default initialisers run before the constructor's body, so this false doesn't overwrite the
    // result of load, although it stands below the constructor.
    bool ok = false;
};

TEST(DsFileTest, FixtureLoadsAndSavesBackByteIdentical) {
    const std::string fixture_bytes = fixture("tree.ds");
    Loaded l(fixture_bytes);
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    EXPECT_EQ(top_names(l.tree),
              (std::vector<std::string>{"My Computer", "Ftp", "Http", "SFtp", "My Favorites"}));
    const std::string out = l.dir.file("copy.ds");
    // With a path and false, the whole tree is written in the data-source format to that file,
    // changed or not; true would write the text export instead.
    ASSERT_TRUE(l.tree.save(ku(out), false));
    EXPECT_EQ(l.dir.read("copy.ds"), fixture_bytes);

    // A save without changes writes nothing: the removed file is not made again.
    std::filesystem::remove(l.dir.file());
    ASSERT_TRUE(l.tree.save());
    EXPECT_FALSE(l.dir.exists("tarvex.ds"));

    // A change is written, privately, and reads back.
    KT_DsTreeNode* site = l.tree.find(u"Website3");
    ASSERT_TRUE(site);
    // Edits go through a detached copy. update then carries the copy's values over to the stored
    // node, so the tree's own node isn't touched until the change is submitted.
    std::unique_ptr<KT_DsTreeNode> edit = l.tree.clone(site, false);
    edit->set_comment(u"checked");
    ASSERT_TRUE(l.tree.update(site, edit.get(), 0));
    // No call to save comes before this read: update has already written the file when it returns
    // true.
    const std::string saved = l.dir.read();
    EXPECT_NE(saved.find("SET COMMENT checked\n"), std::string::npos);
    struct stat st {};
    ASSERT_EQ(::stat(l.dir.file().c_str(), &st), 0);
    // The mask drops the file-type bits: a regular file with mode 0100600 compares as 0600. The
    // file holds logins, so group and others get no access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DsFileTest, FixtureSettingsAndInheritance) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    // The cast isn't checked at run time. The fixture also has a favourite named Website3, so the
    // lines below hold only because find returns the FTP source and not the favourite.
    auto* site = static_cast<KT_DsTreeNodeFtp*>(l.tree.find(u"Website3"));
    ASSERT_TRUE(site);
    EXPECT_EQ(u8(site->params_ftp().ldata_ftp().pass()), "s3cret");
    EXPECT_EQ(u8(site->params_ftp().path_def()), "/var/log/");

    // The stored node keeps its own settings; the bound copy takes the folder's proxy and
    // data-connection mode.
    EXPECT_EQ(site->params_ftp().opts_ftp().ftp().conn_mode(), KT_FTP_AUTO);
    // The second argument true asks for the bound copy, with inherited settings filled in; the
    // clone with false in the test above is for editing. Binding must not write inherited values
    // into the stored node.
    std::unique_ptr<KT_DsTreeNode> copy = l.tree.clone(site, true);
    const auto& eff = static_cast<KT_DsTreeNodeFtp&>(*copy).params_ftp();
    EXPECT_EQ(eff.opts_ftp().ftp().conn_mode(), KT_FTP_ACTIVE);
    EXPECT_EQ(u8(eff.proxy().addr()), "proxy.example.org");
    EXPECT_EQ(eff.proxy().type(), KT_PROXY_FTP_SOCKS5);

    // Mirror does not inherit the ASCII list and logs in anonymously with the group's password.
    auto* mirror = static_cast<KT_DsTreeNodeFtp*>(l.tree.find(u"Mirror"));
    ASSERT_TRUE(mirror);
    // The flag is off on the stored node, which is what keeps the group's ASCII list from
    // replacing the node's own.
    EXPECT_FALSE(mirror->iparams(KT_OPT_ASCII));
    EXPECT_EQ(u8(mirror->usr()), "anonymous");
    std::unique_ptr<KT_DsTreeNode> m = l.tree.clone(mirror, true);
    auto& mp = static_cast<KT_DsTreeNodeFtp&>(*m).params_ftp();
    ASSERT_TRUE(mp.init(l.tree, mirror));
    EXPECT_EQ(u8(mp.ldata_ftp().user()), "anonymous");
    EXPECT_EQ(u8(mp.ldata_ftp().pass()), u8(KT_String(KT_DsTreeNodeGrpFtp::kAnonPass)));

    // The favourites point at their targets.
    auto* fav =
        static_cast<KT_DsTreeNodeFvrt*>(l.tree.find(KT_DS_NODE_FVRT, true)->list().at(0).get());
    // A favourite refers to its target by identity, not by name or by path.
    EXPECT_TRUE(fav->id_ref() == site->id());
    EXPECT_EQ(fav->id().type(), 0x0208);
}

TEST(DsFileTest, OldRootNameAndOldFileName) {
    DataDir dir;
    // The name differs from tarvex.ds in letter case, and the load has to find it all the same.
    // The paths inside start with the old root name, so the Ftp group resolves only if the root is
    // matched under that name too.
    dir.write(
        "NODE: TYPE = GROUP|DS NAME = Korrin\n\n"
        "NODE: TYPE = GROUP|FTP NAME = Korrin|Ftp\nSET COMMENT old\n",
        "Tarvex.DS");
    KT_DsTree tree(nullptr);
    FakePool pool(&tree);
    ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
    EXPECT_EQ(u8(tree.root()->name()), "Tarvex");
    // This comment proves that the file was really read: a tree made from defaults would also have
    // a root named Tarvex and an Ftp group.
    EXPECT_EQ(u8(tree.find(KT_DS_NODE_FTP, true)->comment()), "old");
}

TEST(DsFileTest, EmptyFileGivesTheDefaultNodes) {
    // A file without a single NODE line isn't damaged. Comment lines and lines of blanks are
    // passed over, and the load then makes the default nodes as it does for an empty file.
    for (const std::string content : {"", "# only a comment\n\n   \n"}) {
        Loaded l(content);
        ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
        EXPECT_EQ(u8(l.tree.root()->name()), "Tarvex");
        EXPECT_EQ(top_names(l.tree),
                  (std::vector<std::string>{"My Computer", "Ftp", "Http", "SFtp", "My Favorites"}));
    }
}

// The default nodes a first start writes read back whole, so the next start has nothing to write.
TEST(DsFileTest, TheDefaultTreeReadsBackAsItWasWritten) {
    Loaded first("");
    ASSERT_TRUE(first.ok) << u8(first.tree.last_error());
    ASSERT_TRUE(first.tree.save(ku(first.dir.file("first.ds")), false));
    const std::string written = first.dir.read("first.ds");
    EXPECT_NE(written.find("SET COMMENT Favorite data sources.\n"), std::string::npos);
    // The second tree gets its own data folder, so it can take its content from nowhere but the
    // text written by the first.
    Loaded second(written);
    ASSERT_TRUE(second.ok) << u8(second.tree.last_error());
    EXPECT_EQ(u8(second.tree.find(KT_DS_NODE_FVRT, true)->comment()), "Favorite data sources.");
    ASSERT_TRUE(second.tree.save(ku(second.dir.file("second.ds")), false));
    // Equal bytes after a second round show that loading added, dropped and reordered nothing.
    EXPECT_EQ(second.dir.read("second.ds"), written);
}

// The first data source of a group of that kind.
const KT_DsTreeNode* first_source(const KT_DsTree& tree, KT_DS_NODE_TYPE kind) {
    // With true, find looks for the group of that kind; with false, as used for KT_DS_NODE_STD,
    // for the single node.
    const KT_DsTreeNode* grp = tree.find(kind, true);
    // The group's first child is returned without a look at its type. Callers cast it to a data
    // source, so the fixture needs a source, not a subfolder, in first place. A missing or empty
    // group gives null.
    return grp && !grp->list().empty() ? grp->list().front().get() : nullptr;
}

// Every stored field of every kind of data source (all_fields.ds: each one set away from a new
// data source's value) is read into its place and written back in its place, byte for byte.
TEST(DsFileTest, EveryFieldOfEveryKindReadsBackAndWritesTheSameBytes) {
    const std::string fixture_bytes = fixture("all_fields.ds");
    Loaded l(fixture_bytes);
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());

    const auto* local = static_cast<const KT_DsTreeNodeStd*>(l.tree.find(KT_DS_NODE_STD, false));
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->params_std().opts_std().recycle());
    EXPECT_EQ(local->params_std().opts().ngrells(), 5u);

    const auto* ftp = static_cast<const KT_DsTreeNodeFtp*>(first_source(l.tree, KT_DS_NODE_FTP));
    ASSERT_TRUE(ftp);
    const KT_FileManParamsFtp& fp = ftp->params_ftp();
    EXPECT_EQ(u8(fp.addr_src()), "192.0.2.7");
    EXPECT_EQ(u8(fp.addr_dst()), "ftp.example.org:2121");
    EXPECT_EQ(fp.security(), 2u);
    EXPECT_EQ(fp.srv_type(), 3u);
    // Anonymous login and a stored user exist side by side. usr() reports "anonymous" further
    // down, while the login data keeps "logs", so the user isn't lost from the file.
    EXPECT_TRUE(fp.anonymous());
    EXPECT_EQ(u8(fp.ldata_ftp().user()), "logs");
    EXPECT_EQ(u8(fp.ldata_ftp().acct()), "billing");
    EXPECT_EQ(u8(fp.ldata_ftp().pass()), "s3cret");
    EXPECT_EQ(fp.opts_ftp().ftp().conn_mode(), KT_FTP_ACTIVE);
    EXPECT_EQ(u8(ftp->srv()), "ftp.example.org:2121");
    EXPECT_EQ(u8(ftp->usr()), "anonymous");

    const auto* sftp =
        static_cast<const KT_DsTreeNodeSftp*>(first_source(l.tree, KT_DS_NODE_SFTP));
    ASSERT_TRUE(sftp);
    const KT_SshLoginData& sl = sftp->params_sftp().ldata_sftp();
    EXPECT_EQ(u8(sftp->params_sftp().addr_src()), "192.0.2.9");
    EXPECT_EQ(u8(sl.user()), "root");
    EXPECT_EQ(u8(sl.pass()), "s3cret");
    EXPECT_EQ(u8(sl.pk_fname()), "/home/u/.ssh/id_ed25519");
    EXPECT_EQ(u8(sl.pk_pass()), "s3cret");
    EXPECT_EQ(static_cast<int>(sl.auth()), 2);
    EXPECT_EQ(u8(sftp->usr()), "root");

    const auto* http =
        static_cast<const KT_DsTreeNodeHttp*>(first_source(l.tree, KT_DS_NODE_HTTP));
    ASSERT_TRUE(http);
    const KT_FileManParamsHttp& hp = http->params_http();
    EXPECT_EQ(u8(hp.addr_src()), "192.0.2.8");
    EXPECT_EQ(hp.security(), 1u);
    EXPECT_EQ(u8(hp.ldata_http().user()), "web");
    EXPECT_EQ(u8(hp.ldata_http().pass()), "s3cret");
    EXPECT_EQ(hp.list_docs().size(), 3u);
    EXPECT_TRUE(hp.update_docs());
    EXPECT_EQ(u8(http->usr()), "web");

    ASSERT_TRUE(l.tree.save(ku(l.dir.file("copy.ds")), false));
    EXPECT_EQ(l.dir.read("copy.ds"), fixture_bytes);

    // A copy of each (as the tree makes them for its windows) writes the same lines.
    for (const KT_DsTreeNode* node : {static_cast<const KT_DsTreeNode*>(local),
                                      static_cast<const KT_DsTreeNode*>(ftp),
                                      static_cast<const KT_DsTreeNode*>(sftp),
                                      static_cast<const KT_DsTreeNode*>(http)}) {
        // Here the node copies itself, without the tree. Comparing the written lines finds a field
        // that clone forgot, as long as save writes that field.
        const std::unique_ptr<KT_DsTreeNode> copy = node->clone(nullptr);
        KT_Stream own;
        KT_Stream copied;
        ASSERT_TRUE(node->save(nullptr, own));
        ASSERT_TRUE(copy->save(nullptr, copied));
        // Two empty streams would also be equal, so the comparison below means something only
        // after this check.
        EXPECT_FALSE(own.empty());
        EXPECT_TRUE(copied == own) << u8(node->name());
    }
}

// The authentication method that earlier versions wrote for an HTTP data source is read and
// dropped: HTTP negotiates it per server.
TEST(DsFileTest, AnHttpSourcesOldAuthenticationLineIsDropped) {
    const std::string fixture_bytes = fixture("all_fields.ds");
    std::string with_auth = fixture_bytes;
    // If the fixture ever loses the UPDATE_DOCS line, find returns npos and insert throws, so the
    // test can't pass without the old line in place.
    with_auth.insert(with_auth.find("SET UPDATE_DOCS YES\n"), "SET AUTH 2\n");
    Loaded l(with_auth);
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    ASSERT_TRUE(l.tree.save(ku(l.dir.file("copy.ds")), false));
    // The result is the fixture without the inserted line: the old key is accepted on reading, and
    // no trace of it is written back.
    EXPECT_EQ(l.dir.read("copy.ds"), fixture_bytes);
}

// A protocol group without a layout of its own opens the local computer, wherever the local
// computer stands in the file; so a file whose groups come first reads back as it was written.
TEST(DsFileTest, AGroupsDefaultLayoutDoesNotDependOnTheOrderOfTheFile) {
    // Ftp stands before My Computer and Websites after it. A default taken from the local computer
    // while each line is read would reach Websites but not Ftp, so it has to be settled once the
    // nodes are known.
    const std::string groups_first =
        "NODE: TYPE = GROUP|DS NAME = Tarvex\n\n"
        "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp\n\n"
        "NODE: TYPE = STD NAME = Tarvex|My Computer\n\n"
        "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp|Websites\nSET INH_PARAMS 65406\n\n"
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|Websites|Site\nSET DST_ADDR ftp.example.org\n";
    Loaded first(groups_first);
    ASSERT_TRUE(first.ok) << u8(first.tree.last_error());
    const KT_DsTreeNode* local = first.tree.find(KT_DS_NODE_STD, false);
    ASSERT_TRUE(local);
    for (const char16_t* name : {u"Ftp", u"Websites"}) {
        const KT_DsTreeNode* group = first.tree.find(name);
        ASSERT_TRUE(group);
        // Compares identities, so the group must refer to this very node of the tree.
        EXPECT_TRUE(group->opts()->layout().open_with() == local->id()) << u8(KT_String(name));
        EXPECT_TRUE(group->opts()->layout().disp_info() & 0x0200) << u8(KT_String(name));
    }
    ASSERT_TRUE(first.tree.save(ku(first.dir.file("first.ds")), false));
    const std::string written = first.dir.read("first.ds");
    // A default layout isn't stored. It is worked out again at each load, which keeps the file the
    // same when it is written back.
    EXPECT_EQ(written.find("DISP_INFO"), std::string::npos) << written;
    Loaded second(written);
    ASSERT_TRUE(second.ok) << u8(second.tree.last_error());
    ASSERT_TRUE(second.tree.save(ku(second.dir.file("second.ds")), false));
    EXPECT_EQ(second.dir.read("second.ds"), written);

    // A file without the local computer: it is made at the start, and the groups open it.
    Loaded without(
        "NODE: TYPE = GROUP|DS NAME = Tarvex\n\n"
        "NODE: TYPE = GROUP|HTTP NAME = Tarvex|Http\n\n"
        "NODE: TYPE = GROUP|HTTP NAME = Tarvex|Http|Mirrors\n");
    ASSERT_TRUE(without.ok) << u8(without.tree.last_error());
    const KT_DsTreeNode* made = without.tree.find(KT_DS_NODE_STD, false);
    ASSERT_TRUE(made);
    // Mirrors lies inside Http, so the default has to reach nested groups as well as the top one.
    for (const char16_t* name : {u"Http", u"Mirrors"})
        EXPECT_TRUE(without.tree.find(name)->opts()->layout().open_with() == made->id())
            << u8(KT_String(name));

    // A layout the file gives is kept, even one that opens nothing.
    const std::string own = groups_first + "\nNODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp|Own\n"
                            "SET DISP_INFO 0000000000000000000000000000000f00\n";
    Loaded third(own);
    ASSERT_TRUE(third.ok) << u8(third.tree.last_error());
    const KT_DsTreeNode* kept = third.tree.find(u"Own");
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->opts()->layout().open_with() == third.tree.find(KT_DS_NODE_STD, false)->id());
    // The bit 0x0200 checked for the default layout is absent here: 0x000f & 0x0200 is 0. The
    // default must therefore not be merged into a layout that the file sets.
    EXPECT_EQ(kept->opts()->layout().disp_info(), 0x000f);
}

TEST(DsFileTest, DuplicateIdentityIsRefusedNamingTheLine) {
    // The two sources lie in different folders and differ in letter case alone, in name and in
    // address. Neither difference makes them distinct.
    const std::string content =
        "NODE: TYPE = GROUP|DS NAME = Tarvex\n"
        "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp\n"
        "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp|A\n"
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|A|Site\nSET DST_ADDR h.example\n"
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|SITE\nSET DST_ADDR H.example\n"
        "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp|B\n";
    Loaded l(content);
    EXPECT_FALSE(l.ok);
    EXPECT_EQ(u8(l.tree.last_error()), "line 6: The data source \"SITE\" already exists.");
    // A and its Site were read without trouble before the error. They go too: a failed load leaves
    // no partial tree.
    EXPECT_EQ(l.tree.root(), nullptr);
    EXPECT_EQ(l.dir.read(), content) << "the file stays as it was";
}

TEST(DsFileTest, DamagedFilesNameTheLineAndAreKept) {
    struct Row {
        std::string content;
        std::string error;
    };
    const std::string root = "NODE: TYPE = GROUP|DS NAME = Tarvex\n";
    const std::vector<Row> rows = {
        {root + "garbage\n", "line 2: a NODE line was expected"},
        {root + "NODE: TYPE = WHAT NAME = Tarvex|x\n", "line 2: unknown node type \"WHAT\""},
        {root + "NODE: TYPE = FTP NAME = Tarvex|Nope|x\n",
         "line 2: The parent folder \"Nope\" doesn't exist."},
        {root + "SET COMMENT ok\nSET NO_SUCH_KEY 1\n",
         "line 3: the setting \"NO_SUCH_KEY\" of \"Tarvex\" is not valid"},
        {root + "SET " + std::string(4096, 'K') + " v\n",
         "line 2: the key is longer than 4095 characters"},
        {root + "\n\nSET COMMENT " + std::string(4194304, 'v') + "\n",
         "line 4: the value is longer than 4194303 characters"},
        // Bytes that are no UTF-8 in a name: read as Latin-1 they are control characters, a
        // name that could never be written back and read again.
        {root + "NODE: TYPE = GROUP|FTP NAME = Tarvex|\xc4\x8b\x8f\x83Sites\n",
         "line 2: the NODE line names a node with control characters"},
        {root + "NODE: TYPE = FTP NAME = Tarvex|a\x01b\n",
         "line 2: the NODE line names a node with control characters"},
    };
    for (const Row& r : rows) {
        Loaded l(r.content);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(u8(l.tree.last_error()), r.error);
        EXPECT_EQ(l.tree.root(), nullptr);
        EXPECT_EQ(l.dir.read(), r.content);
        // The copy is made beside the file, and the original stays in place. The tree remembers
        // the copy's path for whoever reports the error.
        EXPECT_EQ(l.dir.read("tarvex.ds.damaged"), r.content);
        EXPECT_EQ(u8(l.tree.damaged_copy()), l.dir.file("tarvex.ds.damaged"));
        // The tree did not load: a save writes nothing over the file.
        EXPECT_TRUE(l.tree.save());
        // The save above returned true without writing. Had it written the empty tree, the user's
        // sources would be gone from this file.
        EXPECT_EQ(l.dir.read(), r.content);
    }
}

TEST(DsFileTest, ObsoleteKeysAndRejectedFavouritesAreSkipped) {
    // AUTH_CMDS is passed over, whereas an unknown key such as NO_SUCH_KEY in the test above makes
    // the load fail. The reference "0g" isn't hexadecimal, which costs that one favourite and not
    // the load.
    Loaded l(
        "NODE: TYPE = GROUP|DS NAME = Tarvex\nSET AUTH_CMDS x\n"
        "NODE: TYPE = GROUP|FAVORITE NAME = Tarvex|Fav\n"
        "NODE: TYPE = FAVORITE NAME = Tarvex|Fav|bad\nSET FAVORITE_REF 0g\n");
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    // Fav itself was loaded; only its child was refused.
    EXPECT_TRUE(l.tree.find(u"Fav")->list().empty());
}

TEST(DsFileTest, BackupOfAnInterruptedSaveIsRestored) {
    DataDir dir;
    // This text isn't a NODE line, so loading it would fail as damage. The load succeeds only by
    // taking the content of tarvex.ds.tmp instead.
    dir.write("half-writ");
    dir.write("NODE: TYPE = GROUP|DS NAME = Tarvex\nSET COMMENT from backup\n", "tarvex.ds.tmp");
    KT_DsTree tree(nullptr);
    FakePool pool(&tree);
    ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
    EXPECT_EQ(u8(tree.root()->comment()), "from backup");
    // The backup must not stay: a later load that found it could put this old content in place of
    // newer changes.
    EXPECT_FALSE(dir.exists("tarvex.ds.tmp"));
}

TEST(DsFileTest, SaveStoppedBeforeTheRenameKeepsTheOldFile) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok);
    const std::string before = l.dir.read();
    // The new file cannot be made: the save stops before anything is renamed.
    std::filesystem::create_directory(l.dir.file("tarvex.ds.new"));
    // A directory under the name of the new file makes opening it for writing fail for every user,
    // which a permission bit wouldn't do for root.
    KT_DsTreeNode* site = l.tree.find(u"Website3");
    std::unique_ptr<KT_DsTreeNode> edit = l.tree.clone(site, false);
    edit->set_comment(u"changed");
    // The call fails because of the write, but the change stays in the tree. It must also stay
    // marked as unsaved, or the plain save further down would see nothing to do.
    EXPECT_FALSE(l.tree.update(site, edit.get(), 0));
    EXPECT_EQ(l.dir.read(), before);
    std::filesystem::remove(l.dir.file("tarvex.ds.new"));
    EXPECT_TRUE(l.tree.save());
    EXPECT_NE(l.dir.read().find("SET COMMENT changed"), std::string::npos);
}

// ---- enciphered forms
// ----------------------------------------------------------------------------

std::string bf_file(const std::string& plain, const KT_String& pass) {
    // Builds a file in the old form: the prefix in clear, then the Blowfish bytes. The checks are
    // EXPECT and not ASSERT because ASSERT returns without a value, which a function returning a
    // string can't do.
    KT_Stream s(64);
    EXPECT_TRUE(s.append(plain.data(), plain.size()));
    EXPECT_TRUE(s.encrypt_bf(pass));
    return std::string(KT_DsCipher::kPrefixBf) +
           std::string(reinterpret_cast<const char*>(s.data()), s.length());
}

TEST(DsFileTest, BlowfishFormSizesAndReadBack) {
    // The sizes are those of an enciphered KT_String: "abc" takes 8 bytes and "abcd" 16, although
    // it is just 4 bytes long. Rounding the length up to a multiple of 8 would give the wrong size
    // for the second.
    for (const auto& [plain, size] : {std::pair<std::string, std::size_t>{"abc", 8},
                                      std::pair<std::string, std::size_t>{"abcd", 16}}) {
        KT_Stream s(16);
        ASSERT_TRUE(s.append(plain.data(), plain.size()));
        ASSERT_TRUE(s.encrypt_bf(u"pw"));
        EXPECT_EQ(s.length(), size) << plain;
        KT_Stream file(32);
        // The prefix is 6 bytes and goes in without its terminating zero, since the ciphertext has
        // to follow at once.
        ASSERT_TRUE(file.append(KT_DsCipher::kPrefixBf, 6));
        ASSERT_TRUE(file.append(s));
        KT_String error;
        // Works in place: afterwards the stream holds the plain text alone, without prefix or
        // padding, so its length is 3 or 4 again.
        ASSERT_TRUE(KT_DsCipher::decipher(file, u"pw", error)) << u8(error);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()), file.length()), plain);
    }
}

TEST(DsFileTest, BlowfishFileLoadsAndIsRewrittenInTheNewForm) {
    const std::string plain = fixture("tree.ds");
    PassInformer asked(KT_ANS_YES, u"master");
    Loaded l(bf_file(plain, u"master"), &asked);
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    // One question per load; the answer is kept in the tree as its password and used for later
    // saves.
    EXPECT_EQ(asked.asked, 1);
    EXPECT_EQ(u8(l.tree.pass()), "master");
    // Unchanged, but read in the old form: the next save converts it.
    ASSERT_TRUE(l.tree.save());
    const std::string v2 = l.dir.read();
    ASSERT_EQ(v2.compare(0, 6, "ENC-V2"), 0);
    // The node names are hidden too, not just the stored passwords.
    EXPECT_EQ(v2.find("Website3"), std::string::npos);
    // The new form reads back; a second save writes nothing.
    KT_DsTree again(nullptr);
    PassInformer asked2(KT_ANS_YES, u"master");
    ASSERT_TRUE(again.load(&asked2)) << u8(again.last_error());
    std::string out = l.dir.file("plain.ds");
    // Without a password the explicit save is written plain, which allows a comparison with the
    // fixture byte for byte.
    again.set_pass(KT_String());
    ASSERT_TRUE(again.save(ku(out), false));
    EXPECT_EQ(l.dir.read("plain.ds"), plain);
    std::filesystem::remove(l.dir.file());
    again.set_pass(u"master");
    ASSERT_TRUE(again.save());
    // The password is again the one the file was written with, so taking it away and putting it
    // back leaves nothing to save. The removed file shows this by staying away.
    EXPECT_FALSE(l.dir.exists("tarvex.ds"));
}

TEST(DsFileTest, WrongOrCancelledPasswordChangesNothing) {
    const std::string plain = fixture("tree.ds");
    KT_Stream p(64);
    ASSERT_TRUE(p.append(plain.data(), plain.size()));
    KT_Stream v2(64);
    // The new form is made directly by the cipher, so that wrong passwords can be tried on both
    // forms without saving a tree first.
    ASSERT_TRUE(KT_DsCipher::encipher(p, u"right", v2));
    const std::string v2_bytes(reinterpret_cast<const char*>(v2.data()), v2.length());
    struct Row {
        std::string file;
        KT_ANS ans;
        const char16_t* pass;
    };
    // Some rows give the right password with an answer other than yes: the answer decides, and the
    // password is then not tried. An empty password with yes fails as well.
    const Row rows[] = {
        {bf_file(plain, u"right"), KT_ANS_YES, u"wrong"},
        {bf_file(plain, u"right"), KT_ANS_NO, u"right"},
        {v2_bytes, KT_ANS_YES, u"wrong"},
        {v2_bytes, KT_ANS_NONE, u"right"},
        {v2_bytes, KT_ANS_YES, u""},
    };
    for (const Row& r : rows) {
        PassInformer informer(r.ans, r.pass);
        Loaded l(r.file, &informer);
        EXPECT_FALSE(l.ok);
        EXPECT_FALSE(l.tree.loaded());
        EXPECT_EQ(l.tree.root(), nullptr);
        // Returns true although the file was never opened successfully; the next line shows that
        // nothing was written over it.
        EXPECT_TRUE(l.tree.save());
        EXPECT_EQ(l.dir.read(), r.file);
        EXPECT_FALSE(l.dir.exists("tarvex.ds.damaged")) << "a password failure is no damage";
    }
    // Without an informer nobody can be asked.
    Loaded none(v2_bytes);
    EXPECT_FALSE(none.ok);
}

TEST(DsFileTest, NewFormDetectsAChangedByte) {
    KT_Stream p(64);
    ASSERT_TRUE(p.append("NODE: x\n", 8));
    KT_Stream v2(64);
    ASSERT_TRUE(KT_DsCipher::encipher(p, u"pw", v2));
    // Positions behind the 6-byte prefix, so the form is still recognised, down to the very last
    // byte. The casts give the list one element type, that of length().
    for (std::size_t at : {std::size_t{8}, std::size_t{20}, v2.length() - 1}) {
        // A fresh copy each time, because decipher changes the stream it is given and only one
        // byte may differ from the original.
        KT_Stream bad(64);
        ASSERT_TRUE(bad.append(v2));
        bad.data()[at] ^= 1;
        KT_String error;
        EXPECT_FALSE(KT_DsCipher::decipher(bad, u"pw", error)) << at;
        EXPECT_FALSE(error.empty());
    }
}

TEST(DsFileTest, TextExportListsTheSites) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok);
    // True selects the text export, a listing meant for reading that load can't take back.
    ASSERT_TRUE(l.tree.save(ku(l.dir.file("sites.txt")), true));
    // Lines end in CR LF, and a blank line closes each entry. Folders don't appear, a source
    // without a user has no USER line, and a favourite has just its name and type. Passwords are
    // left out although the fixture stores some.
    EXPECT_EQ(l.dir.read("sites.txt"),
              "NAME:Website3\r\nTYPE:FTP\r\nSERVER:ftp.example.org\r\nUSER:logs\r\n\r\n"
              "NAME:Mirror\r\nTYPE:FTP\r\nSERVER:mirror.example.net\r\nUSER:anonymous\r\n\r\n"
              "NAME:Docs\r\nTYPE:HTTP\r\nSERVER:www.example.com\r\n\r\n"
              "NAME:Backup\r\nTYPE:SFTP\r\nSERVER:backup.example.org:2222\r\nUSER:root\r\n\r\n"
              "NAME:Website3\r\nTYPE:FAVORITE\r\n\r\n"
              "NAME:Websites\r\nTYPE:FAVORITE\r\n\r\n");
}

// ---- the file of temporary data sources
// -------------------------------------------------------------------------------------

const std::string kTempFile = "tarvex.temp.ds";

// A temporary FTP source as a copy of a URL makes it.
KT_DsTreeNode* temp_site(KT_DsTree& tree, KT_DsTreeNode* where, const char16_t* name,
                         const char16_t* user, const char16_t* pass) {
    // This node lives on the stack and is gone when the function returns. The tests go on using
    // the source afterwards, so create has to make a node of its own from it.
    KT_DsTreeNodeFtp n;
    n.set_name(name);
    n.params_ftp().set_addr_dst(u"127.0.0.1:2199");
    n.params_ftp().ldata_ftp().set_user(user);
    n.params_ftp().ldata_ftp().set_pass(pass);
    // This mark decides which file the source is saved to. Without it, the source would go to the
    // user's data-source file.
    n.opts()->set_temporary(true);
    return tree.create(where, &n, 0, true);
}

// The file's inode: a file rewritten through a rename gets a new one.
ino_t inode(const std::string& path) {
    // A missing file gives 0, so two missing files would compare as equal. Callers first make sure
    // in another way that the file is there.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// True needs three things: the node exists, the call succeeds, and it reports an actual removal. A
// call may succeed and leave the node in place, hence the separate flag.
bool drop_temp(KT_DsTree& tree, const char16_t* name) {
    bool removed = false;
    KT_DsTreeNode* node = tree.find(name);
    return node && tree.deltemp_node(node, removed) && removed;
}

TEST(DsTempFileTest, TemporarySourcesGoToTheirOwnFileAndTheLastOneRemovesIt) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    const std::string main_bytes = l.dir.read();
    // Equal bytes alone wouldn't show a rewrite with the same content. The inode does, as a save
    // replaces the file by a rename.
    const ino_t main_inode = inode(l.dir.file());
    KT_DsTreeNode* websites = l.tree.find(u"Websites");
    KT_DsTreeNode* ftp = l.tree.find(KT_DS_NODE_FTP, true);
    ASSERT_TRUE(temp_site(l.tree, websites, u"url1", u"alice", u"secret"));
    ASSERT_TRUE(temp_site(l.tree, ftp, u"url2", u"bob", u"hidden"));
    // Creating a source writes the temporary file at once, with no save in between. The names in
    // it are full paths, so that each source finds its parent again after a restart.
    const std::string temp = l.dir.read(kTempFile);
    EXPECT_NE(temp.find("NODE: TYPE = FTP NAME = Tarvex|Ftp|Websites|url1\n"), std::string::npos);
    EXPECT_NE(temp.find("NODE: TYPE = FTP NAME = Tarvex|Ftp|url2\n"), std::string::npos);
    EXPECT_NE(temp.find("SET TEMPORARY YES\n"), std::string::npos);
    EXPECT_EQ(temp.find("Website3"), std::string::npos) << "only temporary sources";
    struct stat st {};
    ASSERT_EQ(::stat(l.dir.file(kTempFile).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(drop_temp(l.tree, u"url1"));
    // Removing one of two sources rewrites the file with the other. Only the last removal takes
    // the file away.
    EXPECT_EQ(l.dir.read(kTempFile).find("url1"), std::string::npos);
    EXPECT_NE(l.dir.read(kTempFile).find("url2"), std::string::npos);
    ASSERT_TRUE(drop_temp(l.tree, u"url2"));
    EXPECT_FALSE(l.dir.exists(kTempFile));
    EXPECT_FALSE(l.dir.exists(kTempFile + ".new"));
    // The user's file was never written: same bytes, same inode.
    EXPECT_EQ(l.dir.read(), main_bytes);
    EXPECT_EQ(inode(l.dir.file()), main_inode);

    // A change of a stored source still goes to the data-source file, not the temporary one.
    KT_DsTreeNode* site = l.tree.find(u"Website3");
    // The same kind of edit as for any stored source, now after temporary ones have come and gone.
    // Their handling must not leave saves pointed at the temporary file.
    std::unique_ptr<KT_DsTreeNode> edit = l.tree.clone(site, false);
    edit->set_comment(u"checked");
    ASSERT_TRUE(l.tree.update(site, edit.get(), 0));
    EXPECT_NE(l.dir.read().find("SET COMMENT checked\n"), std::string::npos);
    EXPECT_FALSE(l.dir.exists(kTempFile));
}

// The last temporary source's file is moved into the data folder's "spent" folder, not deleted
// there and then (a deletion can wait for the disk), with its bytes overwritten: no file of the
// data folder holds the source's user or name afterwards; a later start deletes it.
TEST(DsTempFileTest, TheLastTemporarySourceLeavesNothingReadableBehind) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok) << u8(l.tree.last_error());
    // The usual layout: the journal folder inside the data folder.
    const KT_String requests_before = KT_File::path(KT_PATH_REQUESTS, false);
    ASSERT_EQ(::mkdir(l.dir.file("requests").c_str(), 0700), 0);
    // The path belongs to the whole process and not to this tree, so the old one is put back at
    // the end for the tests that follow.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_REQUESTS, ku(l.dir.file("requests"))));
    // User and password are unusual strings, so that finding one of them in a file can't be a
    // coincidence.
    ASSERT_TRUE(temp_site(l.tree, l.tree.find(u"Websites"), u"url1", u"alice-7c1", u"pw-93f2"));
    ASSERT_TRUE(l.dir.exists(kTempFile));
    // Taken before the removal, since the file is gone from this place afterwards.
    const auto size = std::filesystem::file_size(l.dir.file(kTempFile));
    ASSERT_TRUE(drop_temp(l.tree, u"url1"));
    EXPECT_FALSE(l.dir.exists(kTempFile));
    const std::string spent_dir = l.dir.file("spent");
    std::vector<std::filesystem::path> spent;
    for (const auto& e : std::filesystem::directory_iterator(spent_dir)) spent.push_back(e.path());
    ASSERT_EQ(spent.size(), 1u);
    // The same size means the bytes were overwritten in place and the file wasn't cut short first.
    EXPECT_EQ(std::filesystem::file_size(spent[0]), size);
    struct stat st {};
    ASSERT_EQ(::stat(spent_dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Goes through the whole data folder with its subfolders, so a copy left in the journal folder
    // or under another name would be found as well.
    for (const auto& e : std::filesystem::recursive_directory_iterator(l.dir.dir())) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(bytes.find("alice-7c1"), std::string::npos) << e.path();
        EXPECT_EQ(bytes.find("url1"), std::string::npos) << e.path();
        if (e.path() == spent[0]) {
            // The overwritten file is made of zero bytes over its full length.
            EXPECT_EQ(bytes, std::string(size, '\0'));
        }
    }
    // The next start deletes it behind.
    KT_SyncBehind& writer = KT_SyncBehind::singleton();
    KT_String why;
    // sweep hands the deletion to the background writer and returns a ticket; wait blocks until
    // that work is done. Looking at the folder without waiting could come too early.
    EXPECT_TRUE(writer.wait(writer.sweep(), why)) << u8(why);
    EXPECT_TRUE(std::filesystem::is_empty(spent_dir));
    EXPECT_EQ(writer.sweep(), 0u) << "nothing left to delete";
    (void)KT_File::set_path(KT_PATH_REQUESTS, requests_before);
}

TEST(DsTempFileTest, RestartLoadsTheTemporaryFileUnderItsParent) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok);
    ASSERT_TRUE(temp_site(l.tree, l.tree.find(u"Websites"), u"url1", u"alice", u"secret"));
    const ino_t main_inode = inode(l.dir.file());
    const ino_t temp_inode = inode(l.dir.file(kTempFile));

    KT_DsTree again(nullptr);
    // The second tree plays the restarted program on the same folder. The pool has to answer for
    // this tree before the load, in place of the first one.
    l.pool.set_tree(&again);
    ASSERT_TRUE(again.load(nullptr)) << u8(again.last_error());
    auto* url = static_cast<KT_DsTreeNodeFtp*>(again.find(u"url1"));
    ASSERT_TRUE(url);
    // The temporary file holds no folder of its own, so the parent must be the node that came from
    // the data-source file.
    EXPECT_EQ(again.parent(url), again.find(u"Websites"));
    EXPECT_TRUE(url->opts()->temporary());
    EXPECT_EQ(u8(url->params_ftp().ldata_ftp().user()), "alice");
    EXPECT_EQ(u8(url->params_ftp().ldata_ftp().pass()), "secret");
    // Nothing changed: neither file is written again.
    ASSERT_TRUE(again.save());
    // Loading the temporary sources into the tree must not mark either file as changed, or every
    // start would rewrite both.
    EXPECT_EQ(inode(l.dir.file()), main_inode);
    EXPECT_EQ(inode(l.dir.file(kTempFile)), temp_inode);

    // The start's removal of unused temporary sources: one a request uses stays, the others go
    // and with the last one the file.
    ASSERT_TRUE(temp_site(again, again.find(KT_DS_NODE_FTP, true), u"url2", u"bob", u"x"));
    // The entry makes the pool report url1 as used by one request. deltemp spares it for that
    // reason and drops url2, which has no entry.
    l.pool.mans.emplace_back(url->id(), 1);
    again.deltemp();
    EXPECT_TRUE(again.find(u"url1"));
    EXPECT_FALSE(again.find(u"url2"));
    EXPECT_EQ(l.dir.read(kTempFile).find("url2"), std::string::npos);
    l.pool.mans.clear();
    // With the entry cleared nothing uses url1 any more, so the same call now removes it and its
    // file.
    again.deltemp();
    EXPECT_FALSE(again.find(u"url1"));
    EXPECT_FALSE(l.dir.exists(kTempFile));
    EXPECT_EQ(inode(l.dir.file()), main_inode);
}

TEST(DsTempFileTest, WithAPassPhraseBothFilesAreEnciphered) {
    Loaded l(fixture("tree.ds"));
    ASSERT_TRUE(l.ok);
    l.tree.set_pass(u"master");
    // Setting a password counts as a change even though no node was edited; this save turns the
    // plain file into the enciphered one.
    ASSERT_TRUE(l.tree.save());
    ASSERT_TRUE(temp_site(l.tree, l.tree.find(u"Websites"), u"url1", u"alice7", u"secret7"));
    // In a plain file a password stands in this enciphered form and not as text. Searching for it
    // too shows that the file as a whole is hidden, and not just its values.
    const std::string stored_pass = u8(KT_DsTreeNode::encipher(u"secret7"));
    ASSERT_FALSE(stored_pass.empty());
    for (const std::string& name : {std::string("tarvex.ds"), kTempFile}) {
        const std::string bytes = l.dir.read(name);
        EXPECT_EQ(bytes.compare(0, 6, "ENC-V2"), 0) << name;
        for (const std::string& clear :
             {std::string("alice7"), std::string("secret7"), stored_pass, std::string("url1"),
              std::string("TEMPORARY"), std::string("logs")})
            EXPECT_EQ(bytes.find(clear), std::string::npos) << name << ": " << clear;
    }
    // A restart asks for the password once and reads both files with it.
    KT_DsTree again(nullptr);
    l.pool.set_tree(&again);
    PassInformer asked(KT_ANS_YES, u"master");
    ASSERT_TRUE(again.load(&asked)) << u8(again.last_error());
    // Two files are read but one question is asked: the password given for the data-source file
    // serves for the temporary one.
    EXPECT_EQ(asked.asked, 1);
    auto* url = static_cast<KT_DsTreeNodeFtp*>(again.find(u"url1"));
    ASSERT_TRUE(url);
    EXPECT_EQ(u8(url->params_ftp().ldata_ftp().user()), "alice7");
    // Without the password the temporary file is written plain too, the data-source file with it.
    again.set_pass(KT_String());
    ASSERT_TRUE(again.save());
    EXPECT_NE(l.dir.read(kTempFile).find("USER alice7\n"), std::string::npos);
    // rfind with position 0 looks at the start alone and gives 0 when the text begins with the
    // prefix, so any other result means the file is plain.
    EXPECT_NE(l.dir.read().rfind("ENC-V2", 0), 0u);
    EXPECT_NE(l.dir.read().find("USER logs\n"), std::string::npos);
}

TEST(DsTempFileTest, AnOldFileWithTemporarySourcesLoadsAndTheNextSaveMovesThem) {
    const std::string fixture_bytes = fixture("tree.ds");
    const std::string block =
        "### Node definition: url1 ###\n"
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|Websites|url1\n"
        "SET DST_ADDR 127.0.0.1:2199\nSET USER alice\nSET TEMPORARY YES\n\n";
    const std::string anchor = "### Node definition: Mirror ###";
    // The block goes in right before Mirror's header, so that taking it out again gives back the
    // exact bytes of the fixture.
    const std::size_t at = fixture_bytes.find(anchor);
    ASSERT_NE(at, std::string::npos);
    const std::string old = fixture_bytes.substr(0, at) + block + fixture_bytes.substr(at);
    // The second: a crash between the two files' writes left the source in both.
    for (const bool in_both : {false, true}) {
        SCOPED_TRACE(in_both);
        DataDir dir;
        dir.write(old);
        if (in_both)
            dir.write(
                "NODE: TYPE = FTP NAME = Tarvex|Ftp|Websites|url1\n"
                "SET DST_ADDR 127.0.0.1:2199\nSET USER alice\nSET TEMPORARY YES\n",
                kTempFile);
        KT_DsTree tree(nullptr);
        FakePool pool(&tree);
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
        KT_DsTreeNode* url = tree.find(u"url1");
        ASSERT_TRUE(url);
        EXPECT_EQ(tree.parent(url), tree.find(u"Websites"));
        // Two children: the fixture's own and url1. With the source in both files, a load that
        // didn't recognise it as the same one would make three or fail on the duplicate.
        EXPECT_EQ(tree.find(u"Websites")->list().size(), 2u);
        EXPECT_EQ(dir.read(), old) << "read, not written";
        ASSERT_TRUE(tree.save());
        // The save moves the source in one step: its block leaves the data-source file, and the
        // temporary file holds it once, whether or not it was there before.
        EXPECT_EQ(dir.read(), fixture_bytes);
        EXPECT_EQ(dir.read(kTempFile),
                  "### Node definition: url1 ###\n"
                  "NODE: TYPE = FTP NAME = Tarvex|Ftp|Websites|url1\n"
                  "SET DST_ADDR 127.0.0.1:2199\nSET USER alice\nSET TEMPORARY YES\n\n");
    }
}

TEST(DsTempFileTest, AnUnreadableTemporaryFileIsSetAsideAndTheTreeLoads) {
    const std::string good =
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|url1\nSET DST_ADDR a.example\nSET TEMPORARY YES\n";
    // Damage at the first line, damage after a good source, a bad setting within a source, and an
    // enciphered file. The good source in front shows whether a half-read file is undone.
    const std::string rows[] = {
        "garbage\n",
        // The first source was inserted before the damage: it goes again.
        good + "NODE: TYPE = WHAT NAME = Tarvex|Ftp|x\n",
        good + "SET NO_SUCH_KEY 1\n",
        // Enciphered while the data-source file is not: nobody is asked.
        std::string(KT_DsCipher::kPrefixV2) + std::string(80, '\x01'),
    };
    for (const std::string& content : rows) {
        SCOPED_TRACE(content.substr(0, 40));
        DataDir dir;
        dir.write(fixture("tree.ds"));
        dir.write(content, kTempFile);
        KT_DsTree tree(nullptr);
        FakePool pool(&tree);
        PassInformer informer(KT_ANS_YES, u"pw");
        ASSERT_TRUE(tree.load(&informer)) << u8(tree.last_error());
        // The informer would answer, but it isn't asked: the data-source file was plain, so there
        // is no password to try on the temporary file.
        EXPECT_EQ(informer.asked, 0);
        EXPECT_TRUE(tree.find(u"Website3"));
        EXPECT_FALSE(tree.find(u"url1"));
        // These are the fixture's own two. A url1 left over from the failed reading would make it
        // three.
        EXPECT_EQ(tree.find(KT_DS_NODE_FTP, true)->list().size(), 2u);
        // Unlike damage in the data-source file, this doesn't fail the load; the content is kept
        // under another name for the user.
        EXPECT_EQ(dir.read(kTempFile + ".damaged"), content);
        // The next save removes the file it could not read; the data-source file stays.
        ASSERT_TRUE(tree.save());
        // With no temporary sources in the tree the file has no reason to exist, and the copy
        // already holds its content.
        EXPECT_FALSE(dir.exists(kTempFile));
        EXPECT_EQ(dir.read(), fixture("tree.ds"));
    }
}

TEST(DsTempFileTest, ASourceWhoseFolderIsGoneIsDropped) {
    DataDir dir;
    dir.write(fixture("tree.ds"));
    // Written just as a save writes it, header line included, so the same text serves as input
    // here and as the expected result below.
    const std::string kept =
        "### Node definition: url2 ###\n"
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|url2\nSET DST_ADDR b.example\nSET TEMPORARY YES\n\n";
    dir.write(
        "NODE: TYPE = FTP NAME = Tarvex|Ftp|Gone|url1\nSET DST_ADDR a.example\n"
        "SET TEMPORARY YES\n\n" +
            kept,
        kTempFile);
    KT_DsTree tree(nullptr);
    FakePool pool(&tree);
    ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
    EXPECT_FALSE(tree.find(u"url1"));
    EXPECT_TRUE(tree.find(u"url2"));
    // In the data-source file a missing parent stops the load. Here it drops that one source, and
    // the file doesn't count as damaged, so no copy is made.
    EXPECT_FALSE(dir.exists(kTempFile + ".damaged"));
    ASSERT_TRUE(tree.save());
    // Dropping url1 has to count as a change, or this save would leave its lines in the file.
    EXPECT_EQ(dir.read(kTempFile), kept);
    EXPECT_EQ(dir.read(), fixture("tree.ds"));
}

}  // namespace ds_file_test
