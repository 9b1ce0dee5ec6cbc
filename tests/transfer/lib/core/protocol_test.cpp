// The protocol table: every scheme finds its protocol with its security and default port (the
// same as the URI layer's), unknown schemes and words are refused, and each row's factories make
// objects of its own kind, so a row copied for a new protocol and left half-changed fails here.
#include <gtest/gtest.h>

#include <set>

#include "core/kt_uri.h"
#include "model/kt_ds_groups.h"
#include "model/kt_fman_opts.h"
#include "model/kt_protocol.h"
#include "test_text.h"

namespace {

struct SchemeCase {
    const char16_t* scheme;
    KT_DS_NODE_TYPE type;
    bool secured;
    std::uint16_t port;
};

constexpr SchemeCase kSchemeCases[] = {
    {.scheme = u"FTP", .type = KT_DS_NODE_FTP, .secured = false, .port = 21},
    {.scheme = u"ftps", .type = KT_DS_NODE_FTP, .secured = true, .port = 990},
    {.scheme = u" Http ", .type = KT_DS_NODE_HTTP, .secured = false, .port = 80},
    {.scheme = u"HTTPS", .type = KT_DS_NODE_HTTP, .secured = true, .port = 443},
    {.scheme = u"sftp", .type = KT_DS_NODE_SFTP, .secured = true, .port = 22},
};

}  // namespace

TEST(ProtocolTest, EverySchemeFindsItsProtocolAndDefaultPort) {
    for (const SchemeCase& c : kSchemeCases) {
        const std::string name = u8(KT_String(c.scheme));
        bool secured = !c.secured;
        const KT_Protocol* p = KT_Protocols::find_scheme(KT_String(c.scheme), &secured);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->type, c.type) << name;
        EXPECT_EQ(secured, c.secured) << name;
        const KT_ProtocolScheme& s = c.secured && p->secure.name ? p->secure : p->plain;
        EXPECT_EQ(s.port, c.port) << name;
        // The URI layer keeps its own table of default ports: the two must agree.
        KT_String uri_scheme = KT_String(c.scheme).trim();
        std::uint16_t uri_port = 0;
        KT_UriMan::conv_prot(uri_scheme, uri_port);
        EXPECT_EQ(uri_port, s.port) << name;
        EXPECT_EQ(u8(uri_scheme), u8(p->scheme(false))) << name;
    }
}

TEST(ProtocolTest, EverySchemeOfTheTableIsCovered) {
    std::set<std::string> listed;
    for (const SchemeCase& c : kSchemeCases) listed.insert(u8(KT_String(c.scheme).trim().upper()));
    for (const KT_Protocol& p : KT_Protocols::all()) {
        for (const KT_ProtocolScheme* s : {&p.plain, &p.secure}) {
            if (!s->name) continue;
            EXPECT_TRUE(listed.count(u8(KT_String(s->name)))) << u8(KT_String(s->name));
            EXPECT_NE(s->port, 0) << u8(KT_String(s->name));
        }
    }
}

TEST(ProtocolTest, UnknownSchemesAndWordsAreRefused) {
    for (const char16_t* scheme : {u"", u"  ", u"gopher", u"file", u"TARVEX", u"STD", u"FTPSX",
                                   u"FT", u"WEBDAV"}) {
        bool secured = true;
        EXPECT_EQ(KT_Protocols::find_scheme(KT_String(scheme), &secured), nullptr)
            << u8(KT_String(scheme));
        EXPECT_TRUE(secured) << "a refused scheme leaves the flag alone";
    }
    for (const char16_t* word : {u"", u"ftp", u"FTPS", u"GROUP|FTP", u"FAVORITE"})
        EXPECT_EQ(KT_Protocols::find_word(KT_String(word)), nullptr) << u8(KT_String(word));
    for (const KT_DS_NODE_TYPE type :
         {KT_DS_NODE_NONE, KT_DS_NODE_GRP, KT_DS_NODE_GRP_DS, KT_DS_NODE_MAN_INST,
          KT_DS_NODE_FVRT, KT_DS_NODE_TVX})
        EXPECT_EQ(KT_Protocols::find(type), nullptr) << type;
    EXPECT_EQ(KT_Protocols::find_man(static_cast<KT_FILE_MAN_TYPE>(0)), nullptr);
}

TEST(ProtocolTest, EachRowIsFoundByEveryKeyAndMakesItsOwnKind) {
    std::set<int> types;
    std::set<std::uint32_t> man_types;
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const std::string word = u8(KT_String(p.word));
        EXPECT_TRUE(types.insert(p.type).second) << word << ": a kind listed twice";
        EXPECT_TRUE(man_types.insert(p.man_type).second) << word << ": a manager kind twice";
        EXPECT_EQ(KT_Protocols::find(p.type), &p) << word;
        EXPECT_EQ(KT_Protocols::find_man(p.man_type), &p) << word;
        EXPECT_EQ(KT_Protocols::find_word(KT_String(p.word)), &p) << word;
        ASSERT_NE(p.name, nullptr) << word;
        if (p.plain.name) {
            EXPECT_EQ(KT_Protocols::find_scheme(KT_String(p.plain.name)), &p) << word;
        }

        ASSERT_NE(p.new_source, nullptr) << word;
        const std::unique_ptr<KT_DsTreeNode> source = p.new_source();
        ASSERT_NE(source, nullptr) << word;
        EXPECT_EQ(source->type(), p.type) << word;
        EXPECT_EQ(u8(source->save_type()), word);
        ASSERT_NE(source->params(), nullptr) << word;
        EXPECT_EQ(source->params()->type(), p.man_type) << word;

        ASSERT_NE(p.new_opts, nullptr) << word;
        EXPECT_NE(p.new_opts(), nullptr) << word;

        // A server protocol has a group; the local computer has neither group nor scheme.
        const bool server = p.can(KT_PROTO_CAP_SERVER);
        EXPECT_EQ(p.new_group != nullptr, server) << word;
        EXPECT_EQ(p.group_name != nullptr, server) << word;
        EXPECT_EQ(p.plain.name != nullptr, server) << word;
        if (!p.new_group) continue;
        const std::unique_ptr<KT_DsTreeNodeGrp> group = p.new_group(nullptr);
        ASSERT_NE(group, nullptr) << word;
        EXPECT_EQ(group->type_grp(), p.type) << word;
        EXPECT_EQ(u8(group->save_type_grp()), word);
    }
    EXPECT_TRUE(types.count(KT_DS_NODE_STD)) << "the engine treats the local computer as one";
}

// A caller takes a node as a protocol's source or group only when the row says it is of its class:
// each row knows its own source and group and no other protocol's, and a group is no source.
TEST(ProtocolTest, EachRowTellsItsOwnSourceAndGroupClassesApart) {
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const std::string word = u8(KT_String(p.word));
        ASSERT_NE(p.is_source, nullptr) << word;
        EXPECT_EQ(p.is_group != nullptr, p.new_group != nullptr) << word;
        EXPECT_FALSE(p.is_source(nullptr)) << word;
        for (const KT_Protocol& other : KT_Protocols::all()) {
            const bool same = &other == &p;
            const std::string pair = word + " asked of " + u8(KT_String(other.word));
            const std::unique_ptr<KT_DsTreeNode> source = other.new_source();
            EXPECT_EQ(p.is_source(source.get()), same) << pair;
            if (p.is_group) {
                EXPECT_FALSE(p.is_group(source.get())) << pair;
            }
            if (!other.new_group) continue;
            const std::unique_ptr<KT_DsTreeNodeGrp> group = other.new_group(nullptr);
            EXPECT_FALSE(p.is_source(group.get())) << pair;
            if (p.is_group) {
                EXPECT_EQ(p.is_group(group.get()), same) << pair;
            }
        }
    }
}

// A data source made from a description is secured as the description says, and says so when
// asked (the automatic update keeps its data source on HTTPS that way): SFTP always, the local
// computer never.
TEST(ProtocolTest, EachSourceIsSecuredAsItsDescriptionSays) {
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const bool server = p.can(KT_PROTO_CAP_SERVER);
        for (const bool secure : {false, true}) {
            const std::string what = u8(KT_String(p.word)) + (secure ? " secured" : " plain");
            const std::unique_ptr<KT_DsTreeNode> node = p.new_source();
            node->describe(KT_String(u"host.example"), nullptr, secure);
            EXPECT_EQ(node->secured(), server && (secure || p.plain_is_secure)) << what;
            EXPECT_EQ(u8(node->srv()), server ? "host.example" : "") << what;
        }
    }
}

// The main window's "new data source" commands take the node a user starts from the row: only a
// server protocol has one, and of its own kind.
TEST(ProtocolTest, AUserStartsDataSourcesOfServerProtocolsOnly) {
    for (const KT_Protocol& p : KT_Protocols::all()) {
        const std::string word = u8(KT_String(p.word));
        const bool server = p.can(KT_PROTO_CAP_SERVER);
        EXPECT_EQ(p.new_user_source != nullptr, server) << word;
        // The engine takes the one protocol without a server for the local file system.
        EXPECT_EQ(p.can(KT_PROTO_CAP_LOCAL), !server) << word;
        if (!p.new_user_source) continue;
        const std::unique_ptr<KT_DsTreeNode> node = p.new_user_source();
        ASSERT_NE(node, nullptr) << word;
        EXPECT_EQ(node->type(), p.type) << word;
    }
}
