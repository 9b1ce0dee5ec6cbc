// The file properties sheet's permission rules without windows: the bits of access texts, the
// three-state boxes over a selection, the value and mask they give, the octal fields and the
// decision whether a permission change follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/kt_protocol.h"
#include "transfer/client/browse/file_prop_rules.h"
#include "transfer/client/browse/ui/browse_proto.h"

namespace fileprop_rules_test {

using namespace tarvex;

// The permission page of a protocol's file properties sheet, as its browse row names it.
const PermPage& PageOf(KT_DS_NODE_TYPE type) {
    return *BrowseProtocolOf(KT_Protocols::find(type))->file_prop.permissions;
}

struct SelectionCase {
    KT_DS_NODE_TYPE type;
    std::vector<std::u16string> texts;
    std::uint32_t value;
    std::uint32_t mask;
    std::vector<std::u16string> names = {};
};

class SelectionTable : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionTable, ValueAndMaskOfTheMergedBoxes) {
    const SelectionCase& c = GetParam();
    PermStates states(PageOf(c.type));
    for (std::size_t i = 0; i < c.texts.size(); ++i)
        (void)states.Merge(c.texts[i], i < c.names.size() ? c.names[i] : std::u16string());
    EXPECT_EQ(OctalText(states.value()), OctalText(c.value));
    EXPECT_EQ(OctalText(states.mask()), OctalText(c.mask));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelectionTable,
    ::testing::Values(
        // Owner execute and group/others execute differ: mixed, out of the mask.
        SelectionCase{KT_DS_NODE_SFTP, {u"-rwxr-xr-x", u"-rw-r--r--"}, 0644, 0666},
        // FTP decides set-UID, set-GID and sticky as cleared.
        SelectionCase{KT_DS_NODE_FTP, {u"-rwxr-xr-x", u"-rw-r--r--"}, 0644, 07666},
        // A lower-case s sets execute and set-UID; an upper-case S only set-UID.
        SelectionCase{KT_DS_NODE_FTP, {u"-rwsr-xr-x"}, 04755, 07777},
        SelectionCase{KT_DS_NODE_FTP, {u"-rwSr--r--"}, 04644, 07777},
        SelectionCase{KT_DS_NODE_FTP, {u"drwxrwxrwt"}, 01777, 07777},
        SelectionCase{KT_DS_NODE_SFTP, {u"drwxrwxrwt"}, 0777, 0777},
        SelectionCase{KT_DS_NODE_FTP, {u"-rwxr-s---"}, 02750, 07777},
        // Longer texts (security context ".", ACL "+") are read by their first ten characters.
        SelectionCase{KT_DS_NODE_SFTP, {u"-rw-r--r--."}, 0644, 0777},
        SelectionCase{KT_DS_NODE_FTP, {u"drwxr-x---+", u"drwxr-x---"}, 0750, 07777},
        // Too short a text contributes nothing: no box decided, nothing in the mask.
        SelectionCase{KT_DS_NODE_FTP, {u"-rw-r--r-"}, 0, 0},
        SelectionCase{KT_DS_NODE_SFTP, {u"", u"rw"}, 0, 0},
        SelectionCase{KT_DS_NODE_SFTP, {u"-rw-r--r-", u"-rw-------"}, 0600, 0777},
        // Local files: read-only is the owner's missing write permission, whatever group and
        // others may do; hidden is a leading dot.
        SelectionCase{KT_DS_NODE_STD, {u"-rw-r--r--"}, 0, 03, {u"a.txt"}},
        SelectionCase{KT_DS_NODE_STD, {u"-r--rw-rw-"}, 01, 03, {u"a.txt"}},
        SelectionCase{KT_DS_NODE_STD, {u"dr-xr-xr-x"}, 03, 03, {u".cache"}},
        SelectionCase{KT_DS_NODE_STD, {u"-rw-------", u"-r--------"}, 02, 02, {u".a", u".b"}},
        // "." and ".." are not hidden names; the short text of a file search carries R and H.
        SelectionCase{KT_DS_NODE_STD, {u"drwxr-xr-x", u"drwxr-xr-x"}, 0, 03, {u".", u".."}},
        SelectionCase{KT_DS_NODE_STD, {u"RH--"}, 03, 03, {u"x"}},
        SelectionCase{KT_DS_NODE_STD, {u"----"}, 0, 03, {u"x"}}));

TEST(LocalAttributes, OnlyTheOwnersWritePermissionChanges) {
    struct Case {
        std::uint32_t value, mask, mode_value, mode_mask;
    };
    for (const Case& c : {Case{0, 03, 0200, 0200},  // writable
                          Case{01, 03, 0, 0200},    // read-only
                          Case{02, 02, 0, 0},       // hidden alone: no mode bit
                          Case{03, 02, 0, 0},       // read-only mixed: untouched
                          Case{0, 0, 0, 0}}) {
        const LocalModeChange m = LocalModeOfAttributes(c.value, c.mask);
        EXPECT_EQ(OctalText(m.value), OctalText(c.mode_value)) << c.value << "/" << c.mask;
        EXPECT_EQ(OctalText(m.mask), OctalText(c.mode_mask)) << c.value << "/" << c.mask;
    }
}

TEST(PermStates, UndecidedBoxesStayOutOfTheMask) {
    PermStates s(PageOf(KT_DS_NODE_FTP));
    EXPECT_EQ(s.value(), 0u);
    EXPECT_EQ(s.mask(), 0u);
    s.set_state(0, PermBoxState::kCleared);
    s.set_state(1, PermBoxState::kSet);
    EXPECT_EQ(s.value(), 0200u);
    EXPECT_EQ(s.mask(), 0600u);
}

TEST(PermStates, ValueAndMaskSetTheBoxesAndComeBackTheSame) {
    PermStates s(PageOf(KT_DS_NODE_SFTP));
    s.SetFromValueMask(0755, 0777);
    EXPECT_EQ(s.state(0), PermBoxState::kSet);
    EXPECT_EQ(s.state(4), PermBoxState::kCleared);  // group write
    EXPECT_EQ(s.state(5), PermBoxState::kSet);      // group execute
    EXPECT_EQ(s.value(), 0755u);
    EXPECT_EQ(s.mask(), 0777u);
    s.SetFromValueMask(0755, 0);
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s.state(i), PermBoxState::kMixed) << i;
    EXPECT_EQ(s.value(), 0u);
    // Value bits outside the mask are not kept.
    s.SetFromValueMask(0777, 0700);
    EXPECT_EQ(s.value(), 0700u);
    EXPECT_EQ(s.mask(), 0700u);
}

TEST(PermStates, BoxesFollowTheScreenOrderOfEachPage) {
    EXPECT_EQ(PermBoxesOf(PageOf(KT_DS_NODE_FTP)).size(), 12u);
    EXPECT_EQ(PermBoxesOf(PageOf(KT_DS_NODE_SFTP)).size(), 9u);
    EXPECT_EQ(PermBoxesOf(PageOf(KT_DS_NODE_STD)).size(), 2u);
    EXPECT_EQ(AllPermBits(PageOf(KT_DS_NODE_FTP)), 07777u);
    EXPECT_EQ(AllPermBits(PageOf(KT_DS_NODE_SFTP)), 0777u);
    EXPECT_EQ(AllPermBits(PageOf(KT_DS_NODE_STD)), 03u);
}

TEST(OctalFields, ParseTheOctalPrefixAndWriteWithoutALeadingZero) {
    EXPECT_EQ(ParseOctalPrefix(u"755"), 0755u);
    EXPECT_EQ(ParseOctalPrefix(u"0644"), 0644u);
    EXPECT_EQ(ParseOctalPrefix(u" 64x9"), 064u);
    EXPECT_EQ(ParseOctalPrefix(u"89"), 0u);
    EXPECT_EQ(ParseOctalPrefix(u""), 0u);
    EXPECT_EQ(ParseOctalPrefix(u"-7"), 0u);
    // An overlong text keeps its low 32 bits instead of overflowing.
    EXPECT_EQ(ParseOctalPrefix(u"77777777777777777777"), 0xFFFFFFFFu);
    EXPECT_EQ(OctalText(0), "0");
    EXPECT_EQ(OctalText(0644), "644");
    EXPECT_EQ(OctalText(07666), "7666");
}

struct ChangeCase {
    std::uint32_t start_value, start_mask, value, mask;
    bool changed;
};

class ChangeTable : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTable, DecidedFromTheEditedRecordAgainstTheStart) {
    const ChangeCase& c = GetParam();
    EXPECT_EQ(PermissionsChanged(c.start_value, c.start_mask, c.value, c.mask), c.changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeTable,
                         ::testing::Values(
                             // Nothing edited: no request, whatever the listing said.
                             ChangeCase{0644, 0777, 0644, 0777, false},
                             ChangeCase{0644, 0666, 0644, 0666, false},
                             ChangeCase{0, 0, 0, 0, false},
                             // A box changed or newly decided.
                             ChangeCase{0644, 0777, 0600, 0777, true},
                             ChangeCase{0644, 0666, 0644, 0777, true},
                             ChangeCase{0644, 0666, 0744, 0766, true},
                             // Bits outside the mask are not a change.
                             ChangeCase{0644, 0666, 0645, 0666, false}));

TEST(CommonText, SharedByAllOrEmpty) {
    EXPECT_EQ(CommonText({u"ftp", u"ftp"}), u"ftp");
    EXPECT_EQ(CommonText({u"ftp", u"root"}), u"");
    EXPECT_EQ(CommonText({}), u"");
}

}  // namespace fileprop_rules_test
