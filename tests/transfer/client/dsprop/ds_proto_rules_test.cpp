// The FTP, HTTP and SFTP pages' rules without windows: the server address with a login typed
// into it, the LIST boxes, the data-connection buttons, port ranges, the site map and the
// cipher choice.
#include <gtest/gtest.h>

#include <string>

#include "model/kt_sftp_opts.h"
#include "transfer/client/dsprop/ds_ftp_rules.h"
#include "transfer/client/dsprop/ds_server_addr.h"
#include "transfer/client/dsprop/ds_site_map.h"
#include "transfer/client/dsprop/ds_ssh_ciphers.h"

namespace tarvex {
namespace {

// ---- server address ----------------------------------------------------------------------

TEST(DsServerAddr, LoginInTheAddressIsTakenApartAndOnlyTheHostStored) {
    // The text before the "@" is the login, split at its ":" into user and password. Here
    // "user:pw@host:2121" gives "user" and "pw", while the second colon belongs to the host and
    // its port.
    const AddressLogin login = LoginOfAddress(u"user:pw@host:2121");
    EXPECT_TRUE(login.present);
    EXPECT_EQ(login.user, u"user");
    EXPECT_EQ(login.password, u"pw");
    EXPECT_EQ(StoredServerAddress(u"user:pw@host:2121"), u"host:2121");
    // Outer blanks and the path from the first "/" are cut as well, but the port stays, so "
    // host:2121/pub/x " is stored as "host:2121".
    EXPECT_EQ(StoredServerAddress(u" host:2121/pub/x "), u"host:2121");
    // Colons inside the brackets of an IPv6 address are part of the host. The login ends at "@",
    // and the port follows the closing bracket.
    EXPECT_EQ(StoredServerAddress(u"me:pw@[::1]:2121"), u"[::1]:2121");
    EXPECT_EQ(CheckServerAddress(u"me:pw@[::1]:2121"), nullptr);
    EXPECT_FALSE(LoginOfAddress(u"host:21").present);
    // An "@" after the first "/" belongs to the path.
    EXPECT_FALSE(LoginOfAddress(u"host/a@b").present);
}

// CheckServerAddress answers null for an address it accepts and a message otherwise, so a null
// message in a row means "accepted".
TEST(DsServerAddr, CheckRefusesEmptyAddressSchemeAndBrokenHost) {
    struct Case {
        std::u16string address;
        const char16_t* message;
    };
    // Blanks alone count as an empty address, "user@" has no host left once its login is cut, and
    // a second "@" is refused although a host follows. A scheme has its own message, also when a
    // login stands behind it.
    const Case cases[] = {
        {u"host", nullptr},
        {u"user:pw@host:2121", nullptr},
        {u"10.0.0.1:990", nullptr},
        {u"", kMsgInvalidServer},
        {u"   ", kMsgInvalidServer},
        {u"user@", kMsgInvalidServer},
        {u"a@b@host", kMsgInvalidServer},
        {u"my host", kMsgInvalidServer},
        {u"ftp://host", kMsgSchemeNotAllowed},
        {u"sftp://user@host:22", kMsgSchemeNotAllowed},
    };
    for (const Case& c : cases) {
        const char16_t* got = CheckServerAddress(c.address);
        // The null case needs its own branch because a std::u16string cannot be built from a null
        // pointer. For the same reason the other branch asserts a non-null result before it
        // compares the texts.
        if (c.message == nullptr) {
            EXPECT_EQ(got, nullptr) << std::string(c.address.begin(), c.address.end());
        } else {
            ASSERT_NE(got, nullptr) << std::string(c.address.begin(), c.address.end());
            EXPECT_EQ(std::u16string(got), c.message);
        }
    }
}

// Both edit functions return the whole new address with host, port and path as they were, or
// nullopt when the address has no such part to replace.
TEST(DsServerAddr, UserAndPasswordEditsRewriteOnlyTheLoginPart) {
    EXPECT_EQ(AddressWithUser(u"user:pw@host:2121/pub", u"anna"), u"anna:pw@host:2121/pub");
    EXPECT_EQ(AddressWithUser(u"user@host", u"anna"), u"anna@host");
    // "host:21" has no login, so the user name is not put into it. Its colon leads the port and
    // must not be taken for one between user and password.
    EXPECT_EQ(AddressWithUser(u"host:21", u"anna"), std::nullopt);
    EXPECT_EQ(AddressWithPassword(u"user:pw@host", u"secret"), u"user:secret@host");
    // Without a password in the address, a password edit leaves it alone.
    EXPECT_EQ(AddressWithPassword(u"user@host", u"secret"), std::nullopt);
    // An empty password after the colon counts as no password, so "user:@host" is left alone just
    // like "user@host".
    EXPECT_EQ(AddressWithPassword(u"user:@host", u"secret"), std::nullopt);
}

TEST(DsServerAddr, LoginValuesThatWouldSplitTheAddressAreEscapedAndReadBack) {
    // The new user holds "@", ":" and "/", the three characters at which an address is split. Put
    // in as they are, they would move the ends of login and host. The test reads the value back
    // and does not fix the escaped spelling.
    const std::optional<std::u16string> with_user = AddressWithUser(u"u:pw@host", u"a@b:c/d");
    ASSERT_TRUE(with_user);
    EXPECT_EQ(StoredServerAddress(*with_user), u"host");
    EXPECT_EQ(CheckServerAddress(*with_user), nullptr);
    EXPECT_EQ(LoginOfAddress(*with_user).user, u"a@b:c/d");
    EXPECT_EQ(LoginOfAddress(*with_user).password, u"pw");

    // A "%" in the value has to come back as one "%" too, so the password "p@ss:%" is compared
    // whole after it is read back.
    const std::optional<std::u16string> with_pass = AddressWithPassword(u"u:pw@host", u"p@ss:%");
    ASSERT_TRUE(with_pass);
    EXPECT_EQ(StoredServerAddress(*with_pass), u"host");
    EXPECT_EQ(LoginOfAddress(*with_pass).password, u"p@ss:%");
}

// ---- FTP ---------------------------------------------------------------------------------

TEST(DsFtpRules, ListFlagsLoadAsBoxesAndSaveFromTheBoxesAlone) {
    // One stored byte loads into two three-state boxes. The rows show the bits: 1 is "all"
    // checked, 2 is "links" checked, 4 is the third state of "all" and 8 that of "links". A
    // checked bit outranks the third-state bit of its box, so 10 (8 + 2) loads as links checked
    // and is saved as 2.
    struct Case {
        std::uint8_t stored;
        TriState all;
        TriState links;
        std::uint8_t saved;
    };
    const Case cases[] = {
        {0, TriState::Clear, TriState::Clear, 0},
        {5, TriState::Checked, TriState::Clear, 1},  // "-a" checked wins over its third state
        {4, TriState::Third, TriState::Clear, 4},
        {10, TriState::Clear, TriState::Checked, 2},
        {8, TriState::Clear, TriState::Third, 8},
        {12, TriState::Third, TriState::Third, 12},
        {0xF3, TriState::Checked, TriState::Checked, 3},  // unknown bits are not kept
    };
    for (const Case& c : cases) {
        const ListBoxes boxes = ListBoxesOfFlags(c.stored);
        // The stream gets int{c.stored} because a std::uint8_t would be printed as a character
        // instead of a number.
        EXPECT_EQ(boxes.all, c.all) << int{c.stored};
        EXPECT_EQ(boxes.links, c.links) << int{c.stored};
        // Saving sees the boxes and not the byte they came from. That is why 0xF3 comes back as 3:
        // its upper bits have no box to carry them.
        EXPECT_EQ(ListFlagsOfBoxes(boxes), c.saved) << int{c.stored};
    }
}

TEST(DsFtpRules, ConnectionModeButtons) {
    EXPECT_EQ(ConnModeButton(KT_FTP_AUTO), 0);
    EXPECT_EQ(ConnModeButton(KT_FTP_PASSIVE), 1);
    EXPECT_EQ(ConnModeButton(KT_FTP_ACTIVE), 2);
    // A stored mode without a button shows as automatic, and a button index outside the three is
    // stored as automatic, so both directions have a defined fallback.
    EXPECT_EQ(ConnModeButton(7), 0);
    EXPECT_EQ(ConnModeOfButton(0), KT_FTP_AUTO);
    EXPECT_EQ(ConnModeOfButton(1), KT_FTP_PASSIVE);
    EXPECT_EQ(ConnModeOfButton(2), KT_FTP_ACTIVE);
    EXPECT_EQ(ConnModeOfButton(-1), KT_FTP_AUTO);
}

TEST(DsFtpRules, PortRangesThatMayBeAdded) {
    // A new range is refused when one listed range holds it whole. Partly overlapping or enclosing
    // ranges may be added, so the list is allowed to hold overlaps.
    const std::vector<KT_PortInt> listed{{.first = 1000, .last = 3000}};
    struct Case {
        unsigned first;
        unsigned last;
        bool ok;
    };
    // The bounds are 256 and 65535, both included. The last row goes one past the upper bound, and
    // the unsigned fields can hold 65536 without wrapping to 0.
    const Case cases[] = {
        {100, 200, false},    // below 256
        {256, 300, true},     // the lowest allowed port
        {2000, 2100, false},  // held by 1000-3000
        {1000, 3000, false},  // the listed range itself
        {500, 4000, true},    // holds the listed one: allowed
        {900, 1100, true},    // overlaps only
        {4000, 3999, false},  // reversed
        {60000, 65535, true}, {60000, 65536, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanAddPortRange(listed, c.first, c.last), c.ok) << c.first << "-" << c.last;
    }
    // With nothing listed no range can hold the new one, and a range of a single port, with equal
    // ends, is valid.
    EXPECT_TRUE(CanAddPortRange({}, 256, 256));
}

TEST(DsFtpRules, PortTextsAndTheStoredList) {
    // Outer blanks are ignored, but what remains must be digits throughout and no more than 65535.
    // A sign, a trailing letter or an empty text gives nullopt.
    EXPECT_EQ(ParsePort(u" 2121 "), 2121u);
    EXPECT_EQ(ParsePort(u"65535"), 65535u);
    EXPECT_EQ(ParsePort(u"65536"), std::nullopt);
    // This number does not fit into 32 bits, so a conversion that wrapped around could yield some
    // port. It has to be refused as too large.
    EXPECT_EQ(ParsePort(u"99999999999"), std::nullopt);
    EXPECT_EQ(ParsePort(u"-5"), std::nullopt);
    EXPECT_EQ(ParsePort(u"12a"), std::nullopt);
    EXPECT_EQ(ParsePort(u""), std::nullopt);

    const std::vector<KT_PortInt> ranges{{.first = 500, .last = 4000},
                                         {.first = 5000, .last = 5000}};
    // A single port is written with both ends, "5000-5000", so the stored text has one form for
    // each range.
    EXPECT_EQ(PortRangesText(ranges), u"500-4000,5000-5000");
    KT_FtpManOpts opts;
    // The record's own parser reads the text back. PortRangesText and set_port_ranges must
    // therefore agree on the form "first-last" with commas between.
    ASSERT_TRUE(opts.set_port_ranges(KT_String(PortRangesText(ranges))));
    EXPECT_EQ(opts.list_port_ranges(), ranges);
}

// ---- site map ----------------------------------------------------------------------------

TEST(DsSiteMap, LocationsEncodeByKind) {
    const KT_PathMan syntax(u'/');
    struct Case {
        std::u16string location;
        SiteMapKind kind;
        std::u16string stored;
    };
    const Case cases[] = {
        {u"/docs", SiteMapKind::DirHttp, u"/docs/."},
        {u" /docs/ ", SiteMapKind::DirHttp, u"/docs/."},
        {u"/docs/.", SiteMapKind::DirHttp, u"/docs/."},
        {u"/docs/*", SiteMapKind::DirHttp, u"/docs/."},
        {u"/docs", SiteMapKind::DirDav, u"/docs/"},
        {u"/docs/.", SiteMapKind::DirDav, u"/docs/"},
        {u"/docs", SiteMapKind::DirUnknown, u"/docs/*"},
        {u"/a/b/", SiteMapKind::File, u"/a/b"},
        {u"/a/b//", SiteMapKind::File, u"/a/b"},
        {u"/", SiteMapKind::File, u"/"},
        {u"/x.html", SiteMapKind::File, u"/x.html"},
        {u"/x/", SiteMapKind::Other, u"/x/"},
        {u"  ", SiteMapKind::File, u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeSiteMapLocation(syntax, c.location, c.kind), c.stored)
            << std::string(c.location.begin(), c.location.end());
    }
}

TEST(DsSiteMap, FormsMustBeginWithTheSeparatorAndHoldNoLineBreak) {
    EXPECT_EQ(CheckSiteMapForm(u"/docs/."), nullptr);
    EXPECT_EQ(std::u16string(CheckSiteMapForm(u"docs/.")), kMsgInvalidDocument);
    EXPECT_NE(CheckSiteMapForm(u""), nullptr);
    // Joined puts a line break between locations, so a location that held one would read as two
    // entries.
    EXPECT_NE(CheckSiteMapForm(u"/a\r\n/b"), nullptr);
}

TEST(DsSiteMap, RowsAreAddedOnceAndJoinedAsStored) {
    SiteMapList list{KT_PathMan(u'/')};
    const KT_PathMan syntax(u'/');
    const std::u16string docs = EncodeSiteMapLocation(syntax, u"/docs", SiteMapKind::DirHttp);
    // Add returns the index of the new row, or nullopt when the same stored form is already
    // listed.
    ASSERT_EQ(list.Add(docs), 0u);
    // A row keeps the path without its "." or "*" and holds the kind beside it. Joined puts the
    // mark back, so "/docs/" with kind DirHttp is written as "/docs/.".
    EXPECT_EQ(list.rows()[0].path, u"/docs/");
    EXPECT_EQ(SiteMapKindText(list.rows()[0].kind), u"Directory (HTTP)");
    EXPECT_EQ(list.Add(docs), std::nullopt);  // once only
    EXPECT_EQ(list.Add(u"/a/b"), 1u);
    EXPECT_EQ(list.rows()[1].kind, SiteMapKind::File);
    EXPECT_EQ(list.Add(u"/dav/"), 2u);
    EXPECT_EQ(list.rows()[2].kind, SiteMapKind::DirDav);
    EXPECT_EQ(list.Add(u"/u/*"), 3u);
    EXPECT_EQ(list.rows()[3].path, u"/u/");
    EXPECT_EQ(SiteMapKindText(list.rows()[3].kind), u"Directroy (Unknown)");
    EXPECT_EQ(list.Joined(), u"/docs/.\r\n/a/b\r\n/dav/\r\n/u/*");
    EXPECT_EQ(list.Find(u"/dav/"), 2u);
    // Find compares the whole stored form: "/dav/" is a directory and "/dav" would be a file, so
    // they are different entries.
    EXPECT_EQ(list.Find(u"/dav"), std::nullopt);
}

TEST(DsSiteMap, UpdateToAListedFormLeavesTheListAsItWas) {
    SiteMapList list{KT_PathMan(u'/')};
    ASSERT_TRUE(list.Add(u"/a"));
    ASSERT_TRUE(list.Add(u"/b"));
    ASSERT_TRUE(list.Add(u"/c"));
    // "/c" is already row 2, so row 0 stays "/a" and the result is its old index.
    EXPECT_EQ(list.Update(0, u"/c"), 0u);
    EXPECT_EQ(list.Joined(), u"/a\r\n/b\r\n/c");
    // An accepted update takes the row out and appends the new form at the end. Row 1 of /a, /b,
    // /c goes, "/c" moves up to 1 and the new row gets index 2.
    EXPECT_EQ(list.Update(1, u"/d/."), 2u);
    EXPECT_EQ(list.Joined(), u"/a\r\n/c\r\n/d/.");
    list.Remove(0);
    // An index past the end is ignored: two rows are left here, and both stay.
    list.Remove(7);
    EXPECT_EQ(list.Joined(), u"/c\r\n/d/.");
}

TEST(DsSiteMap, KindTextsAndEntries) {
    for (const SiteMapKind kind :
         {SiteMapKind::DirDav, SiteMapKind::DirHttp, SiteMapKind::DirUnknown, SiteMapKind::File}) {
        EXPECT_EQ(SiteMapKindOfText(SiteMapKindText(kind)), kind);
        EXPECT_FALSE(SiteMapKindEntry(kind).empty());
    }
    // A text that is not one of the kind texts maps to Other, which in turn has no entry text.
    EXPECT_EQ(SiteMapKindOfText(u"Directory (unknown type)"), SiteMapKind::Other);
    EXPECT_TRUE(SiteMapKindEntry(SiteMapKind::Other).empty());
}

// ---- SSH ciphers -------------------------------------------------------------------------

TEST(DsSshCiphers, TheWeakCiphersAreUncheckedInANewRecord) {
    const KT_SftpManOpts fresh;
    // CipherItemsOf takes the list of disabled names, so a cipher named in the record comes out
    // unchecked and the others checked.
    const std::vector<CipherItem> items = CipherItemsOf(fresh.ciphers().view());
    ASSERT_FALSE(items.empty());
    std::u16string unchecked;
    for (const CipherItem& item : items) {
        if (!item.checked) unchecked += item.name + u";";
    }
    EXPECT_EQ(unchecked, u"arcfour;des;none;");  // in table order
    EXPECT_TRUE(AnyCipherChecked(items));
    EXPECT_EQ(DisabledCiphersOf(items), u"arcfour,des,none");
}

TEST(DsSshCiphers, DisabledListRoundTripsAndAllUncheckedIsDetected) {
    // Blanks around a name are ignored, and a name missing from the table gets no item, so it is
    // gone when the list is written again.
    std::vector<CipherItem> items = CipherItemsOf(u" 3des-cbc , none,unknown-cipher");
    EXPECT_EQ(DisabledCiphersOf(items), u"3des-cbc,none");
    for (CipherItem& item : items) item.checked = true;
    // With every cipher checked the disabled list is empty, so an empty stored text means that all
    // are allowed. The opposite case, none checked, is recognised by AnyCipherChecked.
    EXPECT_EQ(DisabledCiphersOf(items), u"");
    for (CipherItem& item : items) item.checked = false;
    EXPECT_FALSE(AnyCipherChecked(items));
}

}  // namespace
}  // namespace tarvex
