// The data-source window's rules without windows: the saved tree state, the quick-connect
// history and checks, and the wizards' address and proxy rules.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/kt_init.h"
#include "core/kt_login.h"
#include "core/kt_storage.h"
#include "core/kt_utf8.h"
#include "transfer/client/dstree/quick_conn.h"
#include "transfer/client/dstree/tree_state.h"
#include "transfer/client/dstree/wiz_rules.h"

namespace dstree_rules_test {

using tarvex::DsTreeState;
using tarvex::QuickConnError;
using tarvex::QuickConnHistory;
using tarvex::QuickConnItem;
using tarvex::WizardProtocol;

std::string S(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

// The connection wizard's protocol of a scheme word.
WizardProtocol Wizard(const char16_t* word) {
    return tarvex::WizardProtocolOf(KT_String(word)).value_or(WizardProtocol());
}

KT_FileManId Id(const char16_t* name, std::uint32_t impl = 0) {
    return {KT_DsId(2, KT_String(name), KT_String(u"HOST"), KT_String()), impl};
}

TEST(DsTreeStateRecord, RoundTripsAndRefusesDamageWhole) {
    DsTreeState state;
    state.selected = Id(u"SEL", 3);
    state.vscroll = -7;
    state.hscroll = 123456;
    state.expanded = {Id(u"A"), Id(u"B")};
    const std::optional<std::string> bytes = state.Encode();
    ASSERT_TRUE(bytes);
    const std::optional<DsTreeState> back = DsTreeState::Decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->selected == state.selected);
    EXPECT_EQ(back->vscroll, -7);
    EXPECT_EQ(back->hscroll, 123456);
    ASSERT_EQ(back->expanded.size(), 2u);
    EXPECT_TRUE(back->expanded[1] == Id(u"B"));

    // Every cut inside a field is refused; the cuts between whole fields (after the positions
    // and after the first expanded id) are records of their own.
    DsTreeState shorter = state;
    shorter.expanded.pop_back();
    const std::size_t one_id = shorter.Encode()->size();
    shorter.expanded.clear();
    const std::size_t head = shorter.Encode()->size();
    for (std::size_t cut = 0; cut < bytes->size(); ++cut)
        EXPECT_EQ(DsTreeState::Decode(bytes->substr(0, cut)).has_value(),
                  cut == head || cut == one_id)
            << cut;
    EXPECT_FALSE(DsTreeState::Decode(*bytes + '\0'));
    EXPECT_FALSE(DsTreeState::Decode(std::string(DsTreeState::kMaxBytes + 1, '\0')));
}

TEST(DsTreeStateRecord, AnEmptyTreeSavesAnEmptyIdAndTwoPositions) {
    const std::optional<std::string> bytes = DsTreeState().Encode();
    ASSERT_TRUE(bytes);
    const auto back = DsTreeState::Decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->selected.valid());
    EXPECT_TRUE(back->expanded.empty());
}

TEST(DsTreeStateRecord, TooManyExpandedIdsAreDroppedNotWrittenUnreadable) {
    DsTreeState state;
    for (int i = 0; i < 2000; ++i) state.expanded.push_back(Id(u"SOME-LONGER-NAME"));
    const std::optional<std::string> bytes = state.Encode();
    ASSERT_TRUE(bytes);
    EXPECT_LE(bytes->size(), DsTreeState::kMaxBytes);
    const auto back = DsTreeState::Decode(*bytes);
    ASSERT_TRUE(back);
    EXPECT_GT(back->expanded.size(), 100u);
    EXPECT_LT(back->expanded.size(), 2000u);
}

class QuickConn : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool started = kt_init(u"C.UTF-8");
        ASSERT_TRUE(started);
        key_ = KT_LoginData::bf_key();
    }
    void TearDown() override { KT_LoginData::set_bf_key(key_); }

    static QuickConnItem Item(const std::u16string& address, std::int64_t when,
                              const char16_t* pass = u"") {
        QuickConnItem item;
        item.address = KT_String(std::u16string_view(address));
        item.user = KT_String(u"me");
        item.pass = KT_String(pass);
        item.anonymous = false;
        item.temporary = false;
        item.last_use = KT_Time(when);
        return item;
    }
    KT_String key_;
};

TEST_F(QuickConn, HistoryRoundTripsWithPasswordsUnderTheKeySetting) {
    QuickConnHistory history;
    history.Add(Item(u"ftp://one.example.org", 100, u"s3cret"));
    history.Add(Item(u"sftp://two.example.org:2222", 200));
    const std::optional<std::string> bytes = history.Save();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->find(std::string("s\0"
                                      "3\0"
                                      "c\0",
                                      6)),
              std::string::npos);  // never in the clear

    QuickConnHistory back;
    ASSERT_TRUE(back.Load(*bytes));
    ASSERT_EQ(back.items().size(), 2u);
    EXPECT_EQ(back.items()[0].address, KT_String(u"sftp://two.example.org:2222"));
    EXPECT_EQ(back.items()[1].pass, KT_String(u"s3cret"));
    EXPECT_FALSE(back.items()[1].anonymous);

    // Another pass phrase setting reads another password: the key is the setting's.
    KT_LoginData::set_bf_key(KT_String(u"a different pass phrase"));
    QuickConnHistory other;
    ASSERT_TRUE(other.Load(*bytes));
    EXPECT_NE(other.items()[1].pass, KT_String(u"s3cret"));
}

TEST_F(QuickConn, AHistoryOfTenKilobytesLoads) {
    QuickConnHistory history;
    for (int i = 0; i < 50; ++i) {
        std::u16string address = u"ftp://host-" + std::u16string(60, u'x') + u"-";
        address += static_cast<char16_t>(u'a' + i % 26);
        address += static_cast<char16_t>(u'a' + i / 26);
        address += u".example.org/some/long/path";
        history.Add(Item(address, 1000 + i, u"password"));
    }
    const std::optional<std::string> bytes = history.Save();
    ASSERT_TRUE(bytes);
    ASSERT_GT(bytes->size(), 10u * 1024u);
    QuickConnHistory back;
    ASSERT_TRUE(back.Load(*bytes));
    EXPECT_EQ(back.items().size(), 50u);
}

TEST_F(QuickConn, FiftyOneAddressesKeepTheFiftyNewest) {
    QuickConnHistory history;
    for (int i = 0; i < 51; ++i)
        history.Add(Item(u"ftp://h" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                             std::u16string(1, static_cast<char16_t>(u'0' + i / 26)),
                         1000 + i));
    ASSERT_EQ(history.items().size(), QuickConnHistory::kMaxEntries);
    EXPECT_EQ(history.Find(KT_String(u"ftp://hA0")), -1);  // the oldest went
    EXPECT_EQ(history.Find(KT_String(u"ftp://hY1")), 0);   // the newest first
}

TEST_F(QuickConn, TheSameAddressTwiceLeavesOneEntryWithTheNewerLogin) {
    QuickConnHistory history;
    history.Add(Item(u"ftp://Site.example.org", 100, u"old"));
    history.Add(Item(u"  FTP://SITE.EXAMPLE.ORG ", 200, u"new"));
    ASSERT_EQ(history.items().size(), 1u);
    EXPECT_EQ(history.items()[0].pass, KT_String(u"new"));
    EXPECT_EQ(history.Find(KT_String(u"ftp://site.example.org")), -1);  // Find is exact but case
    EXPECT_EQ(history.Find(KT_String(u"  FTP://site.example.org ")), 0);
}

TEST_F(QuickConn, ADamagedHistoryIsRefusedWhole) {
    QuickConnHistory history;
    history.Add(Item(u"ftp://one.example.org", 100, u"pw"));
    history.Add(Item(u"ftp://two.example.org", 200, u"pw"));
    const std::string bytes = *history.Save();
    QuickConnHistory back;
    EXPECT_FALSE(back.Load(bytes.substr(0, bytes.size() - 3)));
    EXPECT_TRUE(back.items().empty());
    EXPECT_FALSE(back.Load(bytes + "x"));
    // A flag byte other than 0 or 1.
    KT_Stream one;
    QuickConnItem item = Item(u"ftp://x", 1);
    ASSERT_TRUE(item.address.write_bin(one) && item.user.write_bin(one) &&
                KT_String().write_bin(one) && one.write_le(std::uint8_t{2}) &&
                one.write_le(std::uint8_t{0}) && item.last_use.write_bin(one));
    EXPECT_FALSE(back.Load(std::string(reinterpret_cast<const char*>(one.data()), one.length())));
    // A password that is no enciphered value.
    KT_Stream two;
    ASSERT_TRUE(item.address.write_bin(two) && item.user.write_bin(two) &&
                KT_String(u"plain").write_bin(two) && two.write_le(std::uint8_t{0}) &&
                two.write_le(std::uint8_t{0}) && item.last_use.write_bin(two));
    EXPECT_FALSE(back.Load(std::string(reinterpret_cast<const char*>(two.data()), two.length())));
    EXPECT_TRUE(back.Load(""));
}

TEST_F(QuickConn, ConnectChecksTheLoginByScheme) {
    struct Row {
        const char16_t* address;
        const char16_t* user;
        const char16_t* pass;
        bool anonymous;
        std::optional<QuickConnError> expected;
    };
    const Row rows[] = {
        {u"  ", u"", u"", true, QuickConnError::BadAddress},
        {u"ftp.example.org", u"", u"", true, std::nullopt},
        {u"ftp.example.org", u"", u"", false, QuickConnError::MissingLogin},
        {u"ftp.example.org", u" me ", u"", false, std::nullopt},
        {u"http://web.example.org", u"", u"pw", false, QuickConnError::MissingLogin},
        {u"http://web.example.org", u"", u"", false, std::nullopt},
        {u"HTTPS://web.example.org", u"me", u"pw", false, std::nullopt},
        {u"sftp://ssh.example.org", u"", u"", false, QuickConnError::MissingLogin},
        // Anonymous is no login for SFTP.
        {u"sftp://ssh.example.org", u"", u"", true, QuickConnError::MissingLogin},
    };
    for (const Row& row : rows)
        EXPECT_EQ(tarvex::CheckQuickConnect(KT_String(row.address), KT_String(row.user),
                                            KT_String(row.pass), row.anonymous),
                  row.expected)
            << std::string(KT_String(row.address).view().begin(),
                           KT_String(row.address).view().end());
}

TEST(WizardRules, ServerPageFollowsAddressProtocolAndPort) {
    tarvex::WizardServer page;
    page.address = KT_String(u"sftp://files.example.org");
    page.AddressEdited();
    EXPECT_EQ(page.protocol, Wizard(u"SFTP"));
    EXPECT_EQ(S(page.port), "22");

    page.protocol = Wizard(u"FTP");
    page.port = KT_String(u"21");
    page.address = KT_String(u"host.example.org:2121");
    page.AddressEdited();
    EXPECT_EQ(page.protocol, Wizard(u"FTP"));
    EXPECT_EQ(S(page.port), "2121");

    page.address = KT_String(u"ftp://u:p@host.example.org:2121/pub/dir");
    page.ProtocolChosen(Wizard(u"HTTPS"));
    EXPECT_EQ(S(page.address), "https://host.example.org:2121/pub/dir");
    EXPECT_EQ(S(page.port), "2121");

    page.port = KT_String(u" 8443 ");
    page.PortEdited();
    EXPECT_EQ(S(page.address), "https://host.example.org:8443/pub/dir");

    tarvex::WizardServer plain;
    plain.address = KT_String(u"plain.example.org");
    plain.ProtocolChosen(Wizard(u"HTTP"));
    EXPECT_EQ(S(plain.port), "80");
    EXPECT_EQ(S(plain.Uri(false)), "http://plain.example.org");
}

TEST(WizardRules, LoginPageNeedsAUserExceptForHttpOrAnonymous) {
    EXPECT_TRUE(tarvex::WizardLoginComplete(KT_String(u"HTTP"), KT_String(), false));
    EXPECT_FALSE(tarvex::WizardLoginComplete(KT_String(u"FTP"), KT_String(), false));
    EXPECT_TRUE(tarvex::WizardLoginComplete(KT_String(u"FTP"), KT_String(), true));
    EXPECT_TRUE(tarvex::WizardLoginComplete(KT_String(u"SFTP"), KT_String(u"me"), false));
}

TEST(WizardRules, ProxyListsProposeTheSystemProxy) {
    const tarvex::SystemProxy single = tarvex::ParseProxyList(KT_String(u"proxy.lan:3128"));
    EXPECT_TRUE(single.use_proxy);
    EXPECT_EQ(single.kind, tarvex::ProxyKind::Http);
    EXPECT_EQ(S(single.address), "proxy.lan");
    EXPECT_EQ(S(single.port), "3128");

    const tarvex::SystemProxy socks =
        tarvex::ParseProxyList(KT_String(u"socks=s.lan:1080 ftp=f:1"));
    EXPECT_EQ(socks.kind, tarvex::ProxyKind::Socks4);
    EXPECT_EQ(S(socks.address), "s.lan");

    const tarvex::SystemProxy both =
        tarvex::ParseProxyList(KT_String(u"socks=s.lan:1080  http=h.lan"));
    EXPECT_EQ(both.kind, tarvex::ProxyKind::Http);
    EXPECT_EQ(S(both.address), "h.lan");
    EXPECT_EQ(S(both.port), "8080");

    EXPECT_FALSE(tarvex::ParseProxyList(KT_String(u"ftp=f:1")).use_proxy);
    EXPECT_FALSE(tarvex::ProxyLoginComplete(KT_String(u"  "), KT_String(u"pw")));
    EXPECT_TRUE(tarvex::ProxyLoginComplete(KT_String(), KT_String()));
}

TEST(WizardRules, TheEnvironmentsProxyIsProposedAsTheProxyPagesReadIt) {
    struct Row {
        std::map<std::string, std::string> vars;
        bool use_proxy;
        tarvex::ProxyKind kind;
        std::string address, port, user, pass;
    };
    const Row rows[] = {
        {{{"http_proxy", "http://pu:pp@proxy.lan:3128/"}},
         true, tarvex::ProxyKind::Http, "proxy.lan", "3128", "pu", "pp"},
        // Logins are percent-decoded; the default port follows the kind.
        {{{"HTTP_PROXY", "socks5h://u%40x:p%3Aw%C3%A9@10.0.0.1"}},
         true, tarvex::ProxyKind::Socks5, "10.0.0.1", "1080", "u@x", "p:w\u00e9"},
        {{{"all_proxy", "socks://s.lan:1081"}}, true, tarvex::ProxyKind::Socks4, "s.lan", "1081",
         "", ""},
        // The wizard sets up plain connections: https_proxy is not theirs.
        {{{"https_proxy", "http://secure:1"}, {"all_proxy", "socks4a://any:2"}},
         true, tarvex::ProxyKind::Socks4, "any", "2", "", ""},
        {{{"http_proxy", "http://proxy.lan:3128"}, {"no_proxy", "*"}},
         false, tarvex::ProxyKind::Http, "", "8080", "", ""},
        {{{"http_proxy", "ftp://proxy.lan:21"}}, false, tarvex::ProxyKind::Http, "", "8080", "",
         ""},
        {{{"http_proxy", "http://proxy.lan:70000"}}, false, tarvex::ProxyKind::Http, "", "8080",
         "", ""},
        {{{"http_proxy", "http://u:%FF@proxy.lan"}}, false, tarvex::ProxyKind::Http, "", "8080",
         "", ""},
        {{}, false, tarvex::ProxyKind::Http, "", "8080", "", ""},
    };
    for (const Row& row : rows) {
        const tarvex::EnvReader env = [&row](const char* name) -> const char* {
            const auto found = row.vars.find(name);
            return found == row.vars.end() ? nullptr : found->second.c_str();
        };
        const std::string where = row.vars.empty() ? "(none)" : row.vars.begin()->second;
        const tarvex::SystemProxy proxy = tarvex::SystemProxyFromEnv(env);
        EXPECT_EQ(proxy.use_proxy, row.use_proxy) << where;
        EXPECT_EQ(proxy.kind, row.kind) << where;
        EXPECT_EQ(S(proxy.address), row.address) << where;
        EXPECT_EQ(S(proxy.port), row.port) << where;
        EXPECT_EQ(S(proxy.user), row.user) << where;
        EXPECT_EQ(S(proxy.pass), row.pass) << where;
    }
}

}  // namespace dstree_rules_test
