// Imports of site lists of other clients, URI texts and data-source files.
#include <gtest/gtest.h>

#include "ds_test_util.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_sources.h"

namespace ds_import_test {

using namespace ds_test;

// Every test starts with a freshly loaded tree in its own data directory. A test imports a text,
// then checks the resulting nodes, the messages gathered in `errors` and, where it matters, the
// saved file.
class ImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("");
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
    }
    // The content goes into a file of its own, so the tree's data file stays untouched until the
    // import itself saves. The result is that of load(); the messages land in `errors`, which
    // keeps those of earlier imports until a test clears it.
    bool import(KT_IMPORT_TYPE type, const std::string& content) {
        dir.write(content, "import.src");
        return tree.load(nullptr, type, ku(dir.file("import.src")), &errors);
    }
    // The child named `name` of the node, or null.
    static KT_DsTreeNode* child(const KT_DsTreeNode* node, const char16_t* name) {
        // Looks at direct children only, compares names exactly and returns the first match. The
        // node itself must not be null. The pointer still belongs to the tree.
        for (const auto& c : node->list())
            if (c->name() == name) return c.get();
        return nullptr;
    }

    DataDir dir;
    KT_DsTree tree{nullptr};
    // The pool is given the tree's address, so it is declared after the tree and therefore
    // destroyed before it.
    FakePool pool{&tree};
    Errors errors;
};

// One list can hold several protocols. Each site goes below the group of its own protocol, in a
// folder named after the client, so the same folder name turns up under both SFTP and FTP.
TEST_F(ImportTest, WsFtpSites) {
    ASSERT_TRUE(import(KT_IMPORT_WSFTP, fixture("wsftp.ini")));
    KT_DsTreeNode* folder = child(tree.find(KT_DS_NODE_SFTP, true), u"=> Imported from WS_FTP");
    ASSERT_TRUE(folder);
    ASSERT_EQ(folder->list().size(), 1u) << "the section without a host is left out";
    auto* sftp = static_cast<KT_DsTreeNodeSftp*>(folder->list()[0].get());
    EXPECT_EQ(sftp->type(), KT_DS_NODE_SFTP);
    EXPECT_EQ(u8(sftp->name()), "Backup box");
    EXPECT_EQ(u8(sftp->srv()), "backup.example.org");
    EXPECT_EQ(u8(sftp->usr()), "root");
    KT_DsTreeNode* ftp = child(tree.find(KT_DS_NODE_FTP, true), u"=> Imported from WS_FTP");
    ASSERT_TRUE(ftp);
    auto* mirror = static_cast<KT_DsTreeNodeFtp*>(child(ftp, u"Public mirror"));
    ASSERT_TRUE(mirror);
    EXPECT_TRUE(mirror->params_ftp().anonymous());
    EXPECT_EQ(u8(mirror->srv()), "mirror.example.net");
    auto* secure = static_cast<KT_DsTreeNodeFtp*>(child(ftp, u"Secure"));
    ASSERT_TRUE(secure);
    EXPECT_EQ(secure->params_ftp().security(), 1u);
    EXPECT_TRUE(errors.has("Import started."));
    EXPECT_TRUE(errors.has("The data source \"Backup box\" has been created."));
    EXPECT_TRUE(errors.has("Ready."));
    // Saved once, at the end.
    EXPECT_NE(dir.read().find("NAME = Tarvex|SFtp|=> Imported from WS_FTP|Backup box"),
              std::string::npos);
}

TEST_F(ImportTest, CuteFtpSites) {
    ASSERT_TRUE(import(KT_IMPORT_CUTEFTP, fixture("cuteftp.txt")));
    KT_DsTreeNode* sftp = child(tree.find(KT_DS_NODE_SFTP, true), u"=> Imported from CuteFTP");
    ASSERT_TRUE(sftp);
    auto* keys = static_cast<KT_DsTreeNodeSftp*>(child(sftp, u"Keys"));
    ASSERT_TRUE(keys);
    // A port stays part of the server text, as with 2222 here and 8443 below; "Plain22" and
    // "Implicit" come out with the bare host name.
    EXPECT_EQ(u8(keys->srv()), "sftp.example.org:2222");
    EXPECT_EQ(u8(keys->params_sftp().path_def()), "/srv");
    EXPECT_EQ(u8(child(sftp, u"Plain22")->srv()), "other.example.org");
    KT_DsTreeNode* http = child(tree.find(KT_DS_NODE_HTTP, true), u"=> Imported from CuteFTP");
    ASSERT_TRUE(http);
    auto* web = static_cast<KT_DsTreeNodeHttp*>(child(http, u"Web"));
    EXPECT_EQ(u8(web->srv()), "www.example.org:8443");
    EXPECT_EQ(web->params_http().security(), 1u);
    KT_DsTreeNode* ftp = child(tree.find(KT_DS_NODE_FTP, true), u"=> Imported from CuteFTP");
    auto* implicit = static_cast<KT_DsTreeNodeFtp*>(child(ftp, u"Implicit"));
    ASSERT_TRUE(implicit);
    EXPECT_EQ(u8(implicit->srv()), "ftps.example.org");
    EXPECT_EQ(implicit->params_ftp().security(), 1u);
}

TEST_F(ImportTest, FtpVoyagerSites) {
    ASSERT_TRUE(import(KT_IMPORT_FTPVGR, fixture("voyager.csv")));
    KT_DsTreeNode* ftp = child(tree.find(KT_DS_NODE_FTP, true), u"=> Imported from FTP Voyager");
    ASSERT_TRUE(ftp);
    auto* billing = static_cast<KT_DsTreeNodeFtp*>(child(ftp, u"Billing"));
    ASSERT_TRUE(billing);
    EXPECT_EQ(billing->params_ftp().security(), 1u);
    EXPECT_EQ(u8(billing->srv()), "billing.example.org");
    EXPECT_EQ(u8(billing->comment()), "Implicit TLS");
    EXPECT_EQ(u8(billing->params_ftp().ldata_ftp().pass()), "pw1");
    // Folders of the list are rebuilt as nested groups inside the import folder: Customers, then
    // North, then the source "Deep".
    KT_DsTreeNode* north = child(child(ftp, u"Customers"), u"North");
    ASSERT_TRUE(north);
    auto* deep = static_cast<KT_DsTreeNodeFtp*>(child(north, u"Deep"));
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->params_ftp().anonymous());
    KT_DsTreeNode* sftp = child(tree.find(KT_DS_NODE_SFTP, true), u"=> Imported from FTP Voyager");
    ASSERT_TRUE(sftp);
    EXPECT_EQ(u8(child(sftp, u"Vault")->srv()), "vault.example.org:2200");
}

TEST_F(ImportTest, UriText) {
    // Addresses are picked out of running text. The host becomes the name of the source, and the
    // part before "@" its user; without one, an FTP source gets "anonymous". The two ftp addresses
    // and the https one end up in separate protocol groups, and https sets security to 1.
    ASSERT_TRUE(import(KT_IMPORT_TXT,
                       "Logs are on ftp://logs@a.example.org/var/log and "
                       "ftp://b.example.org/pub.\nweb: https://www.example.org/x\n"));
    KT_DsTreeNode* ftp = child(tree.find(KT_DS_NODE_FTP, true), u"=> Imported from a text file");
    ASSERT_TRUE(ftp);
    ASSERT_EQ(ftp->list().size(), 2u);
    EXPECT_EQ(u8(ftp->list()[0]->name()), "a.example.org");
    EXPECT_EQ(u8(ftp->list()[0]->usr()), "logs");
    EXPECT_EQ(u8(ftp->list()[1]->name()), "b.example.org");
    EXPECT_EQ(u8(ftp->list()[1]->usr()), "anonymous");
    KT_DsTreeNode* http = child(tree.find(KT_DS_NODE_HTTP, true), u"=> Imported from a text file");
    ASSERT_TRUE(http);
    EXPECT_EQ(static_cast<KT_DsTreeNodeHttp*>(http->list()[0].get())->params_http().security(), 1u);
}

// A damaged file stops the import at its line and leaves the tree as it was.
TEST_F(ImportTest, FailedImportsLeaveTheTreeUnchanged) {
    struct Row {
        KT_IMPORT_TYPE type;
        std::string content;
        std::string error;
    };
    const std::vector<Row> rows = {
        {KT_IMPORT_FTPVGR,
         "Name,Site,User ID,Password,Security Type\nA,a.example,u,p,0\nB,b.example\n",
         "line 3: the row has 2 fields where the header has 5"},
        {KT_IMPORT_FTPVGR, "just one column\n", "line 1: the CSV header names no column"},
        {KT_IMPORT_TXT, "ftp://ok.example/\ntarvex://FTP|x|\n",
         "line 2: \"tarvex://FTP|x|\" names no data source"},
        {KT_IMPORT_DS,
         "NODE: TYPE = GROUP|DS NAME = Tarvex\nNODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp\n"
         "NODE: TYPE = GROUP|FTP NAME = Tarvex|Ftp|New\n"
         "NODE: TYPE = FTP NAME = Tarvex|Ftp|New|S\nSET DST_ADDR s.example\nSET BOGUS 1\n",
         "line 6: the setting \"BOGUS\" of \"S\" is not valid"},
    };
    // Saving first makes the baseline the tree's own output, so the comparison in the loop detects
    // an import that changed the file before failing.
    ASSERT_TRUE(tree.save());
    const std::string before = dir.read();
    for (const Row& r : rows) {
        // The rows share one message list. Without clearing it, "Ready." from an earlier row would
        // satisfy the check of a later one.
        errors.all.clear();
        EXPECT_FALSE(import(r.type, r.content));
        EXPECT_TRUE(errors.has(r.error)) << r.error;
        // The same text must reach the caller both ways, as a message and as the last error of the
        // tree.
        EXPECT_EQ(u8(tree.last_error()), r.error);
        for (KT_DS_NODE_TYPE kind : {KT_DS_NODE_FTP, KT_DS_NODE_HTTP, KT_DS_NODE_SFTP})
            EXPECT_TRUE(tree.find(kind, true)->list().empty()) << r.error;
        EXPECT_EQ(dir.read(), before);
        EXPECT_TRUE(errors.has("Ready."));
    }
}

TEST_F(ImportTest, OwnFileAddsWhatIsNew) {
    const std::string file = fixture("tree.ds");
    ASSERT_TRUE(import(KT_IMPORT_DS, file));
    // This pointer is used again after the second import, which therefore has to leave the
    // existing node in place.
    KT_DsTreeNode* websites = tree.find(u"Websites");
    ASSERT_TRUE(websites);
    EXPECT_TRUE(child(websites, u"Website3"));
    // A second import finds every node there already.
    errors.all.clear();
    // Nodes that exist already do not make the import fail: it returns true, reports them by name
    // and adds no duplicate, so the group still has one child.
    EXPECT_TRUE(import(KT_IMPORT_DS, file));
    EXPECT_TRUE(errors.has("The data source \"Website3\" already exists."));
    EXPECT_EQ(websites->list().size(), 1u);
}

}  // namespace ds_import_test
