// Directory entries of the three kinds: the order a listing is sorted in, equality and assignment
// across kinds, the time and size comparisons the transfer worker decides by, and the extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../../../platform/temp_dir.h"
#include "core/kt_file_data.h"
#include "core/kt_host_defaults.h"
#include "test_text.h"

namespace file_data_test {

// Builds an entry with an exact size. A time of -1 stands for unknown and leaves KT_FD_TIME unset,
// since the validity of a field is told by its flag and not by its value. The time text is "text"
// for each entry made here.
KT_FileDataExt ext(const char16_t* name, bool dir, std::int64_t size = 0, std::int64_t tm = -1,
                   const char16_t* accf = u"", const char16_t* owner = u"") {
    KT_FileDataExt e(KT_String(name), KT_String(u"text"), size, KT_String(accf), KT_String(owner),
                     KT_String(), KT_Time(tm), KT_String(), KT_String());
    // set_flags replaces the whole set, so the folder, size and time bits have to be given
    // together in one call.
    e.set_flags(static_cast<std::uint16_t>((dir ? KT_FD_DIR : 0) | KT_FD_SZ_EXACT |
                                           (tm != -1 ? KT_FD_TIME : 0)));
    return e;
}

// Sorts the way a listing does and returns the names alone, which keeps expected results short.
// The list is taken by value, so callers can sort the same entries again in another order.
std::vector<std::u16string> sorted(std::vector<KT_FileDataExt> entries, KT_SORT_FD kind,
                                   bool descending) {
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        // The direction goes into compare itself instead of reversing the result. std::stable_sort
        // needs a strict order, so an entry must not come out below itself in either direction.
        return a.compare(b, kind, descending) < 0;
    });
    std::vector<std::u16string> out;
    for (const auto& e : entries) out.emplace_back(e.name().view());
    return out;
}

// Expects three groups, and within folders and files an order that ignores case: "alpha" comes
// before "Zeta", although 'Z' has the smaller code.
TEST(FileData, ListingsSortDotsThenFoldersThenFilesEachByNameIgnoringCase) {
    const std::vector<KT_FileDataExt> listing = {
        ext(u"b.txt", false), ext(u"Zeta", true), ext(u"..", true), ext(u"A.txt", false),
        ext(u"alpha", true),  ext(u".", true)};
    const std::vector<std::u16string> up = {u".",     u"..",    u"alpha",
                                            u"Zeta", u"A.txt", u"b.txt"};
    EXPECT_EQ(sorted(listing, KT_SORT_FD_NAME, false), up);
    // Descending is the full mirror image. The groups turn round too, so files come first and "."
    // ends up last.
    std::vector<std::u16string> down(up.rbegin(), up.rend());
    EXPECT_EQ(sorted(listing, KT_SORT_FD_NAME, true), down);
}

// Where the chosen field is equal, the name decides. Results are checked as exactly 1 or -1, so
// compare must return these values and not just a number of the right sign.
TEST(FileData, SortKindsFallBackToTheName) {
    struct Case {
        const char* what;
        KT_FileDataExt a;
        KT_FileDataExt b;
        KT_SORT_FD kind;
        int expected;
    };
    KT_FileDataExt no_size = ext(u"a", false, 999);
    no_size.set_flags(0);  // the size field is not valid: it counts as 0
    // In several rows the names are in the opposite order to the field under test: "z" at time 100
    // has to come before "a" at time 200. A compare that fell back to the name too early would
    // give the wrong sign there.
    const Case cases[] = {
        {"bigger file later", ext(u"a", false, 10), ext(u"b", false, 5), KT_SORT_FD_SIZE, 1},
        {"equal sizes by name", ext(u"b", false, 5), ext(u"a", false, 5), KT_SORT_FD_SIZE, 1},
        {"invalid size is 0", no_size, ext(u"b", false, 1), KT_SORT_FD_SIZE, -1},
        {"older first", ext(u"z", false, 0, 100), ext(u"a", false, 0, 200), KT_SORT_FD_TIME, -1},
        {"equal times by name", ext(u"b", false, 0, 5), ext(u"a", false, 0, 5), KT_SORT_FD_TIME,
         1},
        {"extension ignoring case", ext(u"x.TXT", false), ext(u"a.zip", false), KT_SORT_FD_EXT,
         -1},
        {"permission texts", ext(u"z", false, 0, -1, u"-r--"), ext(u"a", false, 0, -1, u"-rw-"),
         KT_SORT_FD_ACCF, -1},
        {"owners", ext(u"a", false, 0, -1, u"", u"root"), ext(u"b", false, 0, -1, u"", u"adm"),
         KT_SORT_FD_OWNER, 1},
        {"folder before file whatever the kind", ext(u"zz", true, 0), ext(u"a", false, 1),
         KT_SORT_FD_SIZE, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.compare(c.b, c.kind, false), c.expected) << c.what;
        // Swapping the direction must negate the result, also when the decision came from the name
        // or from folder against file.
        EXPECT_EQ(c.a.compare(c.b, c.kind, true), -c.expected) << c.what << " descending";
    }
}

// When one side has no time, there are no two moments to compare, so sorting falls back to the
// time texts. cmp_tm asks another question, whether the times agree, and its second argument says
// how to treat a time that is not marked valid.
TEST(FileData, OneUnknownTimeComparesTheTimeTexts) {
    KT_FileDataExt a = ext(u"a", false, 0, 100);
    KT_FileDataExt b(KT_String(u"b"), KT_String(u"Jan 01"), 0, KT_String(), KT_String(),
                     KT_String(), KT_Time(), KT_String(), KT_String());
    // "text" orders after "Jan 01" in code-unit order, whatever the names say.
    EXPECT_GT(a.compare(b, KT_SORT_FD_TIME, false), 0);
    EXPECT_FALSE(a.cmp_tm(b));
    // Passing false is lenient: an unknown time counts as agreeing. With true, as in the next
    // check, the same pair counts as different.
    EXPECT_TRUE(a.cmp_tm(b, false)) << "b's time is not marked valid";
    EXPECT_FALSE(a.cmp_tm(b, true));
}

// A listed entry shows its time in the form chosen for file lists, at first the short
// representation (the locale's short date and time, as every window shows a moment), not the
// C library's "%c" that spells the weekday and month out; without a time, its time text.
TEST(FileData, AListedEntryShowsItsTimeInTheChosenForm) {
    // setlocale returns a pointer to storage that a later call may overwrite, so the name is
    // copied into a string before the locale is changed.
    const std::string saved = std::setlocale(LC_TIME, nullptr);
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    // The chosen form is shared by all entries in the process, so the old value is kept and put
    // back at the end, as is the locale.
    const unsigned form = KT_FileData::tm_form_sel();
    KT_FileData::set_tm_form_sel(0);
    // The arguments run day, month, year, hour, minute, second. The expected texts are local time
    // as well, so the test does not depend on the time zone.
    const KT_Time at(17, 12, 2026, 7, 43, 12);
    EXPECT_EQ(u8(ext(u"access.log", false, 5, at.impl()).tm_disp()), "12/17/26 07:43:12");
    // Ties the display to as_short_str, so the two cannot drift apart even if the short form
    // changes.
    EXPECT_EQ(u8(ext(u"access.log", false, 5, at.impl()).tm_disp()), u8(at.as_short_str()));
    KT_FileData::set_tm_form_sel(3);  // "%H:%M:%S %d.%m.%Y"
    EXPECT_EQ(u8(ext(u"access.log", false, 5, at.impl()).tm_disp()), "07:43:12 17.12.2026");
    EXPECT_EQ(u8(ext(u"access.log", false).tm_disp()), "text") << "no time: the listing's text";
    KT_FileData::set_tm_form_sel(form);
    std::setlocale(LC_TIME, saved.c_str());
}

// An order by permissions needs a text on both sides. With a plain entry on one side the names
// decide, whichever side that is; if the two directions disagreed, the sort would have no
// consistent order.
TEST(FileData, PermissionSortsNeedTwoEntriesThatCarryThem) {
    const KT_FileDataExt a = ext(u"b", false, 0, -1, u"-rw-");
    KT_FileData plain(KT_String(u"a"), false);
    // Against a plain entry, permission texts decide nothing: the names do.
    EXPECT_GT(a.compare(plain, KT_SORT_FD_ACCF, false), 0);
    EXPECT_LT(plain.compare(a, KT_SORT_FD_ACCF, false), 0);
}

// Equality between different kinds looks at the common fields, so an owner counts between two
// extended entries but not against a plain one.
TEST(FileData, EqualityLooksAtWhatBothKindsCarry) {
    const KT_FileDataExt a = ext(u"a", false, 5, 10, u"-rw-", u"root");
    KT_FileDataExt same = a;
    same.set_tm(KT_Time(99));  // tm and display time take no part
    EXPECT_TRUE(a == same);
    KT_FileDataExt other_owner = ext(u"a", false, 5, 10, u"-rw-", u"adm");
    EXPECT_FALSE(a == other_owner);
    // A plain entry with the same common fields equals it either way round.
    KT_FileData plain;
    // assign copies the fields the target has room for, so the plain entry takes the name, size
    // and flags and drops permissions and owner.
    plain.assign(a);
    EXPECT_TRUE(plain.accf().empty()) << "a plain entry takes no permission text";
    EXPECT_TRUE(a == plain);
    EXPECT_TRUE(plain == a);
    // WebDAV entries compare their locks' tokens.
    KT_FileDataDav d1(KT_String(u"r"), false);
    KT_FileDataDav d2(KT_String(u"r"), false);
    d1.add(KT_FileDavLock(KT_String(u"opaquelocktoken:1"), {}, {}, {}, {}));
    EXPECT_FALSE(d1 == d2);
    // Assigning between two WebDAV entries brings the locks along, after which the pair that
    // differed by one lock is equal.
    d2.assign(d1);
    EXPECT_TRUE(d1 == d2);
    EXPECT_TRUE(d2.locked(KT_String()));
}

// Copying from another kind overwrites the common fields and leaves the target's own ones as they
// were, so an entry can end up with the new name and its old permission text.
TEST(FileData, AssignTakesTheOwnFieldsOnlyFromTheSameKind) {
    KT_FileDataExt target = ext(u"t", false, 1, -1, u"-rwx", u"me");
    KT_FileDataDav dav(KT_String(u"d"), true);
    target.assign(dav);
    EXPECT_EQ(target.name(), u"d");
    EXPECT_TRUE(target.is_dir());
    EXPECT_EQ(target.accf(), u"-rwx") << "kept: the source carries none";
    // With the same kind as source, permissions and owner are overwritten too.
    target.assign(ext(u"n", false, 2, -1, u"----", u"you"));
    EXPECT_EQ(target.accf(), u"----");
    EXPECT_EQ(target.owner(), u"you");
    // clone works through the base class and must give the real kind. A copy made by slicing would
    // report the plain type and lose the extra fields.
    const std::unique_ptr<KT_FileData> copy = target.clone();
    EXPECT_EQ(copy->type(), KT_FD_TYPE_EXT);
    EXPECT_EQ(dav.clone()->type(), KT_FD_TYPE_DAV);
}

// update_exp is called through the base class on entries of both kinds. An extended entry takes
// the new permission text, here with the execute bits added.
TEST(FileData, PermissionChangesReachOnlyEntriesThatCarryPermissions) {
    KT_FileDataExt e = ext(u"f", false, 0, -1, u"-rw-r--r--");
    KT_FileDataExt changed = ext(u"f", false, 0, -1, u"-rwxr-xr-x");
    changed.set_accf(changed.accf());
    e.update_exp(&changed, 2);
    EXPECT_EQ(e.accf(), u"-rwxr-xr-x");
    // The same call on a plain entry has to be accepted and change nothing, so callers need not
    // check the kind first.
    KT_FileData plain(KT_String(u"f"), false);
    plain.update_exp(&changed, 2);
    EXPECT_TRUE(plain.accf().empty());
}

// size(false) gives exact sizes and 0 for others; size(true) also accepts an estimate. The stored
// number stays the same, and the flags decide what is shown.
TEST(FileData, SizesAndFragments) {
    KT_FileDataExt e = ext(u"f", false, 4096);
    EXPECT_EQ(e.size(false), 4096);
    EXPECT_FALSE(e.multifrag());
    e.add_flags(KT_FD_MULTI_FRAG);
    EXPECT_TRUE(e.multifrag());
    // This drops the exact bit, because set_flags replaces the set while add_flags above added to
    // it. The fragment bit is still present, yet multifrag() turns false.
    e.set_flags(KT_FD_SZ_ESTIMATED | KT_FD_MULTI_FRAG);
    EXPECT_EQ(e.size(false), 0);
    EXPECT_EQ(e.size(true), 4096);
    EXPECT_FALSE(e.multifrag()) << "only an exact size is cut into parts";
    KT_FileDataExt other = ext(u"g", false, 10);
    // The sizes are 4096 and 10. The lenient form lets them pass because one is an estimate, and
    // the strict form reports the difference.
    EXPECT_TRUE(e.cmp_size(other, false)) << "e's size is not exact";
    EXPECT_FALSE(e.cmp_size(other, true));
    EXPECT_TRUE(ext(u"a", false, 10).cmp_size(other, true));
}

TEST(FileData, Extensions) {
    const struct {
        const char16_t* name;
        // The extension is what follows the last dot, so "a.tar.gz" gives "gz" and a trailing dot
        // gives nothing. A leading dot counts as well, which makes "profile" the extension of
        // ".profile".
        const char16_t* ext;
    } cases[] = {{u"a.tar.gz", u"gz"}, {u"README", u""}, {u"end.", u""}, {u".profile", u"profile"}};
    for (const auto& c : cases)
        EXPECT_EQ(KT_FileData(KT_String(c.name), false).fext(), KT_String(c.ext))
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
}

// The mark means "has a sub-folder", not "has any entry": a folder holding just a file is not
// marked, and a missing one gives false like an empty one.
TEST(FileData, TheLibrarysOwnTestMarksALocalFolderWithASubFolder) {
    namespace fs = std::filesystem;
    platform_test::TempDir dir;
    const fs::path& root = dir.path();
    fs::create_directories(root / "with" / "inner");
    fs::create_directories(root / "files");
    std::ofstream(root / "files" / "a.txt") << "a";
    const std::pair<const char*, bool> cases[] = {
        {"with", true}, {"files", false}, {"missing", false}};
    for (const auto& [name, marked] : cases) {
        EXPECT_EQ(kt_local_dir_nempty(ku((root / name).string())), marked) << name;
    }
}

}  // namespace file_data_test
