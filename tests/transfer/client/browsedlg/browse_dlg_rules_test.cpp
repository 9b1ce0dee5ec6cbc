/*
 * Checks the rules behind the browse dialogs with no window open: bookmark entries, folder paths,
 * lock tokens, file list columns and filter sizes. Each test feeds literal values to plain
 * functions or to a chooser built on the spot, so the tests share no state and need no order. The
 * bookmark check is also held against what the list itself accepts, and column orders are parsed
 * and written back as text, so one comparison covers both directions.
 */
#include "transfer/client/browse/browse_dlg_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace browse_dlg_rules_test {

using namespace tarvex;

KT_BookmarkMan TwoBookmarks() {
    KT_BookmarkMan list;
    list.add(u"home", u"/home/user");
    list.add(u"www", u"/var/www");
    return list;
}

TEST(BookmarkCheckTest, RefusesEmptyPartsAndTakenNames) {
    const KT_BookmarkMan list = TwoBookmarks();
    struct Case {
        const char16_t* name;
        const char16_t* dir;
        BookmarkCheck expected;
    } const cases[] = {
        {u"logs", u"/var/log", BookmarkCheck::kOk},
        {u"", u"/var/log", BookmarkCheck::kEmptyName},
        {u"  \t", u"/var/log", BookmarkCheck::kEmptyName},
        {u"logs", u"", BookmarkCheck::kEmptyDirectory},
        {u"logs", u" \r\n", BookmarkCheck::kEmptyDirectory},
        {u"www", u"/srv", BookmarkCheck::kDuplicateName},
        {u"WWW", u"/srv", BookmarkCheck::kOk},  // names compare with case
    };
    // Each round adds to a fresh copy, so an accepted "logs" can't turn a later case into a
    // duplicate.
    for (const Case& c : cases) {
        EXPECT_EQ(CheckBookmark(list, c.name, c.dir), c.expected);
        // Whatever the check lets through the list takes; what it refuses the list would drop.
        KT_BookmarkMan copy = list;
        EXPECT_EQ(copy.add(c.name, c.dir), c.expected == BookmarkCheck::kOk);
    }
    EXPECT_STREQ(BookmarkCheckText(BookmarkCheck::kDuplicateName),
                 "A bookmark with the given name already exists.");
}

TEST(ChdirPathTest, ConvertsBothSeparators) {
    EXPECT_EQ(ChdirPath(u"a\\b/c\\", u'/'), KT_String(u"a/b/c/"));
    EXPECT_EQ(ChdirPath(u"/pub/x\\y", u'\\'), KT_String(u"\\pub\\x\\y"));
    EXPECT_EQ(ChdirPath(u"", u'/'), KT_String());
}

TEST(UnlockTest, OneLockNeedsNoDialogTwoDo) {
    const KT_FileDavLock a(u"opaquelocktoken:a", u"me", u"exclusive", u"0", u"");
    const KT_FileDavLock b(u"opaquelocktoken:b", u"", u"shared", u"0", u"Second-60");
    // The result is an optional: no locks gives an empty string that is still a value, while two
    // locks give no value at all, which means the user has to choose.
    EXPECT_EQ(UnlockTokensWithoutDialog({}), KT_String());
    EXPECT_EQ(UnlockTokensWithoutDialog({a}), KT_String(u"opaquelocktoken:a"));
    EXPECT_FALSE(UnlockTokensWithoutDialog({a, b}).has_value());
}

TEST(UnlockTest, RowTextsAndChosenTokens) {
    const KT_FileDavLock no_owner(u"t1", u"", u"exclusive", u"0", u"Second-60");
    const KT_FileDavLock no_scope(u"t2", u"me", u"", u"0", u"");
    const KT_FileDavLock no_timeout(u"t3", u"me", u"exclusive", u"0", u"");
    const KT_FileDavLock full(u"t4", u"me", u"shared", u"0", u"Infinite");
    // Without an owner or a scope the row shows the bare token, and a timeout is dropped with the
    // rest: t1 has Second-60 but doesn't show it. A missing timeout alone just shortens the
    // brackets.
    EXPECT_EQ(LockRowText(no_owner), KT_String(u"t1"));
    EXPECT_EQ(LockRowText(no_scope), KT_String(u"t2"));
    EXPECT_EQ(LockRowText(no_timeout), KT_String(u"t3 (exclusive, me)"));
    EXPECT_EQ(LockRowText(full), KT_String(u"t4 (shared, me, Infinite)"));

    const std::vector<KT_FileDavLock> locks{no_owner, no_scope, no_timeout};
    // Tokens come out in the order of the locks, not of the choice: {2, 0} gives t1 before t3.
    // Indexes outside the list, such as 5 and -1, are skipped.
    EXPECT_EQ(JoinLockTokens(locks, {2, 0}), KT_String(u"t1\r\nt3"));
    EXPECT_EQ(JoinLockTokens(locks, {5, -1, 1}), KT_String(u"t2"));
    EXPECT_EQ(JoinLockTokens(locks, {}), KT_String());
}

TEST(FileListColumnsTest, DefaultsAndStoredForm) {
    EXPECT_EQ(ColumnOrderText(DefaultColumnOrder()), "0123");
    const int widths[] = {200, 80, 180, 100};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(FileListColumnAt(i).width, widths[i]) << i;
    EXPECT_STREQ(FileListColumnAt(4).title, "Permissions");

    struct Case {
        const char* text;
        const char* order;
    } const cases[] = {
        {"0123", "0123"}, {"3104", "3104"}, {"00112", "012"},
        {"0x9-5", "05"},  {"123", "0123"},  {"", "0123"},
    };
    // Repeats, non-digits and numbers of no column fall out, so "0x9-5" leaves "05". A text
    // without column 0 still yields an order that starts with it.
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnOrderText(ColumnOrderOfText(c.text)), c.order) << c.text;
    }
}

TEST(ColumnChooserTest, NameStaysAndHiddenColumnsAreNotOffered) {
    // An HTTP side hides Permissions, User and Group; the order still names Permissions.
    ColumnChooser chooser({0, 4, 1}, {4, 5, 6});
    EXPECT_EQ(chooser.available(), (std::vector<int>{2, 3}));
    EXPECT_EQ(chooser.selected(), (std::vector<int>{0, 1}));
    EXPECT_EQ(chooser.order(), (std::vector<int>{0, 4, 1}));

    EXPECT_FALSE(chooser.CanHide(0));
    chooser.Show(3);
    chooser.Hide(1);
    // Column 4 keeps its place although this side hides it, so editing the order here doesn't lose
    // it. Column 1, once hidden, goes to the end of the available ones, after 2.
    EXPECT_EQ(chooser.order(), (std::vector<int>{0, 4, 3}));
    EXPECT_EQ(chooser.available(), (std::vector<int>{2, 1}));
    chooser.Hide(0);  // refused
    EXPECT_EQ(chooser.selected(), (std::vector<int>{0, 3}));
    chooser.Show(5);  // not offered by the side
    EXPECT_EQ(chooser.order(), (std::vector<int>{0, 4, 3}));

    ColumnChooser only_name({0}, {});
    EXPECT_FALSE(only_name.CanHide(0));
    // Showing a column that is already selected must not list it twice.
    only_name.Show(0);
    EXPECT_EQ(only_name.order(), (std::vector<int>{0}));
}

TEST(FilterSizeTest, SixtyFourBitSizes) {
    EXPECT_EQ(ParseFilterSize(u"0"), 0);
    EXPECT_EQ(ParseFilterSize(u" 4294967296 "), 4294967296LL);  // beyond 32 bits
    EXPECT_EQ(ParseFilterSize(u"9223372036854775807"), INT64_MAX);
    // The last text is INT64_MAX plus one: it must be refused, not wrapped or clamped.
    for (const char16_t* bad : {u"", u" ", u"-1", u"1e3", u"12a", u"9223372036854775808"}) {
        EXPECT_FALSE(ParseFilterSize(bad).has_value()) << std::u16string(bad).size();
    }
}

}  // namespace browse_dlg_rules_test
