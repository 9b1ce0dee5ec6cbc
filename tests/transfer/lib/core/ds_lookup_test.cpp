// Lookup of data sources by protocol, server, user and place in the tree.
#include <gtest/gtest.h>

#include "core/kt_login.h"
#include "ds_test_util.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_groups.h"
#include "model/kt_ds_info.h"
#include "model/kt_ds_sources.h"

namespace ds_lookup_test {

using namespace ds_test;

// Ftp > Logvane > Website3 > LogSet1 (an FTP source of user "logs" on ftp.example.org), and a
// plain and a secure source elsewhere.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("");
        ASSERT_TRUE(tree.load(nullptr)) << u8(tree.last_error());
        KT_DsTreeNode* ftp = tree.find(KT_DS_NODE_FTP, true);
        // The local node only describes what to create. The next level is attached to the node
        // that create() returns, not to this object.
        KT_DsTreeNodeGrpFtp logvane(tree);
        logvane.set_name(u"Logvane");
        KT_DsTreeNode* lv = tree.create(ftp, &logvane, 0, true);
        KT_DsTreeNodeGrpFtp website(tree);
        website.set_name(u"Website3");
        KT_DsTreeNode* ws = tree.create(lv, &website, 0, true);
        ASSERT_TRUE(ws);
        // The three sources differ so that each criterion can be tested alone. "LogSet1" and
        // "Other" share a server apart from letter case but have different users; "LogSet1" and
        // "Secure" share server and user but differ in security.
        ASSERT_TRUE(add(ws, u"LogSet1", u"ftp.example.org", u"logs", u"stored", 0));
        ASSERT_TRUE(add(ftp, u"Other", u"FTP.Example.ORG", u"admin", u"x", 0));
        ASSERT_TRUE(add(ftp, u"Secure", u"ftp.example.org", u"logs", u"y", 1));
    }

    // Server, login and security are set before create(), because the tree receives the finished
    // description. The result is null when creation fails, which callers assert on.
    KT_DsTreeNode* add(KT_DsTreeNode* where, const char16_t* name, const char16_t* server,
                       const char16_t* user, const char16_t* pass, std::uint32_t security) {
        KT_DsTreeNodeFtp n;
        n.set_name(name);
        n.params_ftp().set_addr_dst(server);
        n.params_ftp().ldata_ftp().set_user(user);
        n.params_ftp().ldata_ftp().set_pass(pass);
        n.params_ftp().set_security(security);
        return tree.create(where, &n, 0, true);
    }

    // Keeps the order of the lookup result; a test that cares only about which sources were found
    // sorts the names itself.
    std::vector<std::string> names(const KT_DsTreeInfo& info) {
        std::vector<std::string> out;
        for (const auto& e : info.list()) out.push_back(u8(e->orig()->name()));
        return out;
    }

    DataDir dir;
    KT_DsTree tree{nullptr};
    FakePool pool{&tree};
};

TEST_F(LookupTest, Table) {
    struct Row {
        KT_DS_NODE_TYPE type;
        const char16_t* server;
        const char16_t* user;  // null: no login data
        std::uint16_t flags;
        std::vector<std::string> expected;
    };
    // For a location the closing bar is required: the same path without it finds nothing. With the
    // FTP type, flag 0x20 switches from the plain sources to the secure ones, while the row
    // without a type lists both kinds. The expected names must be written in sorted order, since
    // the result is sorted before the comparison.
    const Row rows[] = {
        // A location made of the protocol group's name (any case), folders and the source.
        {KT_DS_NODE_TVX, u"FTP|Logvane|Website3|LogSet1|", nullptr, 0, {"LogSet1"}},
        {KT_DS_NODE_TVX, u"ftp|logvane|website3|logset1|", nullptr, 0, {"LogSet1"}},
        {KT_DS_NODE_TVX, u"FTP|Logvane|Website3|LogSet1", nullptr, 0, {}},
        // The server is compared without case; plain and secure sources apart.
        {KT_DS_NODE_FTP, u"ftp.EXAMPLE.org", nullptr, 0, {"LogSet1", "Other"}},
        {KT_DS_NODE_FTP, u"ftp.example.org", nullptr, 0x20, {"Secure"}},
        // A user is compared exactly.
        {KT_DS_NODE_FTP, u"ftp.example.org", u"logs", 0, {"LogSet1"}},
        {KT_DS_NODE_FTP, u"ftp.example.org", u"Logs", 0, {}},
        {KT_DS_NODE_FTP, u"elsewhere.example", nullptr, 0, {}},
        // Groups only with 0x80.
        {KT_DS_NODE_NONE, u"", nullptr, 0, {"LogSet1", "My Computer", "Other", "Secure"}},
    };
    for (const Row& r : rows) {
        // A null user means that no login data is passed at all, so sources of every user match.
        // That is why "ftp.EXAMPLE.org" yields both "LogSet1" and "Other", whereas "logs" narrows
        // it to "LogSet1".
        KT_LoginData ldata(r.user ? r.user : u"", KT_String());
        KT_DsTreeInfo info;
        ASSERT_TRUE(
            tree.get_info(info, r.type, r.server, r.user ? &ldata : nullptr, r.flags, KT_String()));
        auto got = names(info);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, r.expected) << u8(KT_String(r.server)) << " flags " << r.flags;
    }
}

TEST_F(LookupTest, NewSourceAtANamedPlaceTakesItsPasswordOnlyForTheSameServerAndUser) {
    struct Row {
        const char16_t* server;
        const char16_t* user;
        std::string pass;
    };
    // The place named in the call holds a source for ftp.example.org and "logs". The first row
    // differs from it only in the case of the server and gets the password; the others change the
    // server or the user, and the password stays empty, so it never goes to a different host or
    // account.
    const Row rows[] = {
        {u"FTP.example.org", u"logs", "stored"},
        {u"other.example.org", u"logs", ""},
        {u"ftp.example.org", u"admin", ""},
    };
    for (const Row& r : rows) {
        KT_LoginData ldata(r.user, KT_String());
        KT_DsTreeInfo info;
        // The login data is both input and output: it enters with the user and an empty password,
        // and the lookup may fill in the stored one.
        ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, r.server, &ldata, 0x20A,
                                  u"Logvane|Website3|LogSet1"));
        ASSERT_FALSE(info.list().empty());
        EXPECT_EQ(u8(ldata.pass()), r.pass)
            << u8(KT_String(r.server)) << " " << u8(KT_String(r.user));
        // The new entry stands last in the list, behind any existing matches.
        const KT_DsTreeNodeInfo& e = *info.list().back();
        EXPECT_TRUE(e.new_node());
        EXPECT_EQ(u8(e.orig()->name()), "LogSet1");
        // The place is split at its last bar: "LogSet1" becomes the name and "Logvane|Website3"
        // the location. The server keeps the spelling of the caller.
        EXPECT_EQ(u8(e.orig()->crlocation()), "Logvane|Website3");
        EXPECT_EQ(u8(e.orig()->srv()), u8(KT_String(r.server)));
    }
}

// A search that names a place picks the data source at that place, or a new one there; never
// another data source of the same server and user that sorts first (one the user made).
TEST_F(LookupTest, APlaceIsSelectedOverAnotherSourceOfTheSameServerAndUser) {
    // This source has the same server and user as "LogSet1" and comes ahead of it by name, so
    // select() picks it. Only a choice by place can reach "LogSet1".
    ASSERT_TRUE(add(tree.find(KT_DS_NODE_FTP, true), u"A mine", u"ftp.example.org", u"logs",
                    u"mine", 0));
    struct Row {
        const char16_t* place;
        bool existing;  // the source at the place, else the new entry
    };
    // Here the closing bar is optional and letter case is ignored. "Website4" does not exist, and
    // "Logvane|Website3|" names a folder instead of a source, so both lead to a new entry.
    const Row rows[] = {
        {u"Logvane|Website3|LogSet1|", true},
        {u"Logvane|Website3|LogSet1", true},
        {u"logvane|website3|logset1|", true},
        {u"Logvane|Website4|LogSet1|", false},
        {u"Logvane|Website3|", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(u8(KT_String(r.place)));
        KT_LoginData ldata(u"logs", KT_String());
        KT_DsTreeInfo info;
        ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, u"ftp.example.org", &ldata, 0x4B, r.place));
        ASSERT_NE(info.select(), nullptr);
        EXPECT_EQ(u8(info.select()->orig()->name()), "A mine") << "the plain choice";
        const KT_DsTreeNodeInfo* chosen = info.select_place();
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->new_node(), !r.existing);
        if (r.existing) {
            EXPECT_EQ(u8(chosen->orig()->name()), "LogSet1");
        }
    }
    // The stored password of the place, named the way the analyser names it.
    KT_LoginData ldata(u"logs", KT_String());
    KT_DsTreeInfo info;
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, u"ftp.example.org", &ldata, 0x20A,
                              u"Logvane|Website3|LogSet1|"));
    // "A mine" holds the password "mine", so "stored" proves that the login came from the source
    // at the place and not from the first match.
    EXPECT_EQ(u8(ldata.pass()), "stored");
}

TEST_F(LookupTest, NewSourcesFromADescription) {
    struct Row {
        KT_DS_NODE_TYPE type;
        const char16_t* user;
        const char16_t* pass;
        std::uint16_t flags;
        std::string usr;
        std::uint8_t subtype;
    };
    // An empty FTP user becomes "anonymous" and "ANONYMOUS" is brought to lower case, while an
    // empty HTTP user stays empty. Bit 0x20 gives an FTP source subtype 1 but leaves that of HTTP
    // at 0. Only 0x1C contains 0x10, so only the SFTP row expects a temporary source.
    const Row rows[] = {
        {KT_DS_NODE_FTP, u"", u"", 0x0C, "anonymous", 0},
        {KT_DS_NODE_FTP, u"ANONYMOUS", u"", 0x2C, "anonymous", 1},
        {KT_DS_NODE_FTP, u"bob", u"pw", 0x0C, "bob", 0},
        {KT_DS_NODE_SFTP, u"bob", u"pw", 0x1C, "bob", 0},
        {KT_DS_NODE_HTTP, u"", u"", 0x2C, "", 0},
    };
    for (const Row& r : rows) {
        KT_LoginData ldata(r.user, r.pass);
        KT_DsTreeInfo info;
        ASSERT_TRUE(tree.get_info(info, r.type, u"host.example", &ldata, r.flags, KT_String()));
        // No source of the fixture uses this host, so the single entry is the new one, named after
        // its server.
        ASSERT_EQ(info.list().size(), 1u);
        KT_DsTreeNode* n = info.list()[0]->orig();
        EXPECT_EQ(n->type(), r.type);
        EXPECT_EQ(u8(n->name()), "host.example");
        EXPECT_EQ(u8(n->usr()), r.usr);
        EXPECT_EQ(n->id().subtype(), r.subtype);
        EXPECT_EQ(n->opts()->temporary(), (r.flags & 0x10) != 0);
    }
    KT_DsTreeInfo info;
    // The subtype does not show security for HTTP, so it is read from the parameters. This call
    // also covers a new source without login data.
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_HTTP, u"h", nullptr, 0x2C, KT_String()));
    EXPECT_EQ(static_cast<KT_DsTreeNodeHttp*>(info.list()[0]->orig())->params_http().security(),
              1u);
}

TEST_F(LookupTest, InstancesOrderAndUses) {
    KT_DsTreeNode* site = tree.find(u"LogSet1");
    const KT_DsId ds = site->id();
    // An instance needs two things to be found: a manager in the pool and a node below its source,
    // both with the same id.
    for (std::uint32_t n : {1u, 3u}) {
        pool.mans.emplace_back(ds, n);
        KT_DsTreeNodeManInst inst(KT_FileManId(ds, n), *site->opts());
        inst.set_name(u"LogSet1");
        ASSERT_TRUE(tree.create(site, &inst, 0, false));
    }
    auto order = [](const KT_DsTreeInfo& info) {
        std::vector<std::string> out;
        for (const auto& e : info.list())
            out.push_back(u8(e->orig()->name()) + "#" + std::to_string(e->orig()->id().impl()));
        return out;
    };
    KT_DsTreeInfo info;
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, u"ftp.example.org", nullptr, 0, KT_String()));
    // Instances come before their source, the highest number first, and the source itself counts
    // as 0. The manager found is the first in this order, number 3.
    EXPECT_EQ(order(info),
              (std::vector<std::string>{"LogSet1#3", "LogSet1#1", "LogSet1#0", "Other#0"}));
    EXPECT_EQ(info.find_man().impl(), 3u);
    // Without instances; and an instance whose manager is gone is left out.
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, u"ftp.example.org", nullptr, 0x2, KT_String()));
    // The same result object is used again, so each lookup must replace the earlier list rather
    // than add to it.
    EXPECT_EQ(order(info), (std::vector<std::string>{"LogSet1#0", "Other#0"}));
    // Removes the manager added last, number 3. Its node stays in the tree, yet the next lookup
    // must skip it and begin with number 1.
    pool.mans.pop_back();
    ASSERT_TRUE(tree.get_info(info, KT_DS_NODE_FTP, u"ftp.example.org", nullptr, 0, KT_String()));
    EXPECT_EQ(order(info), (std::vector<std::string>{"LogSet1#1", "LogSet1#0", "Other#0"}));
}

}  // namespace ds_lookup_test
