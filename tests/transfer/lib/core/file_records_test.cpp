// The records of the file model that transfer journals store: directory entries, fragments and
// filters round-trip through their binary forms, damaged fragment records are refused, and the
// fragment manager cuts a file into ranges in order of their start.
#include <gtest/gtest.h>

#include <cstring>

#include "core/kt_file_data.h"
#include "core/kt_file_filter.h"
#include "core/kt_file_frag.h"
#include "core/kt_storage.h"

namespace file_records_test {

// A record holds the fields that every kind has. Permissions, link and tag are filled in here to
// show that they are left out.
TEST(FileRecords, EntryRecordKeepsItsFieldsAndNothingElse) {
    KT_FileDataExt e(u"a.txt", u"Mar 13 2005", 1234, u"-rw-r--r--", u"user", u"group",
                     KT_Time(1110672000), u"target", u"etag");
    e.set_tm(KT_Time(1110672000));
    e.set_flags(0x0070);
    KT_Stream s;
    ASSERT_TRUE(e.write_bin(s));
    // 30 fixed bytes plus two bytes for each UTF-16 unit of three texts: 5 for "a.txt", 11 for
    // "Mar 13 2005", and the display time. A display time of 17 units would give 30 + 2 * 33 = 96.
    EXPECT_EQ(s.length(), 30u + 2 * (5 + 11 + e.tm_disp().length()));
    // Read back into a plain entry, which works because the record carries nothing specific to the
    // extended kind.
    KT_FileData back;
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_EQ(back.name(), KT_String(u"a.txt"));
    EXPECT_EQ(back.tm_text(), KT_String(u"Mar 13 2005"));
    EXPECT_EQ(back.tm_disp(), e.tm_disp());
    EXPECT_EQ(back.time().impl(), 1110672000);
    EXPECT_EQ(back.size(), 1234);
    EXPECT_EQ(back.flags(), 0x0070);
    EXPECT_TRUE(back.accf().empty());
    EXPECT_TRUE(back.lnk().empty());
    EXPECT_TRUE(back.tag().empty());
}

// Reading has to take in the whole record before it changes the entry. If fields were stored as
// they arrived, the missing last byte would leave a mix of old and new values.
TEST(FileRecords, ShortEntryRecordLeavesTheEntryAlone) {
    KT_FileData e;
    KT_Stream s;
    ASSERT_TRUE(e.write_bin(s));
    s.shrink_tail(1);
    KT_FileDataExt target(u"keep", u"t", 5, u"", u"", u"", KT_Time(), u"", u"");
    EXPECT_FALSE(target.read_bin(s));
    EXPECT_EQ(target.name(), KT_String(u"keep"));
}

TEST(FileRecords, FragmentRecordRoundTripsAndChecksRejectDamage) {
    // The three offsets need more than 32 bits, so a field cut to 32 bits would not survive the
    // round trip.
    const KT_FileFrag f{.start = 0x123456789, .end = 0x223456789, .pos = 0x1A3456789};
    KT_Stream s;
    ASSERT_TRUE(f.write_bin(s));
    ASSERT_EQ(s.length(), KT_FileFrag::kRecord);
    // Reading works on a copy, because s is needed intact as the source of the damaged records
    // further down.
    KT_Stream copy(s);
    KT_FileFrag back;
    bool read = false;
    ASSERT_TRUE(back.read_bin(copy, read));
    EXPECT_TRUE(read);
    EXPECT_EQ(back.start, f.start);
    EXPECT_EQ(back.end, f.end);
    EXPECT_EQ(back.pos, f.pos);
    // The state follows from the offsets: pos lies between start and end, so the fragment is
    // partly done.
    EXPECT_EQ(back.state, KT_FRAG_PARTIAL);

    // A changed byte anywhere in the fields or the checks is found.
    for (std::size_t at : {0u, 8u, 16u, 24u, 28u}) {
        KT_Stream bad(s);
        bad.data()[at] ^= 0x01;
        KT_FileFrag g;
        EXPECT_FALSE(g.read_bin(bad, read)) << at;
        // Two results work together: false with read set means a record was there but is damaged,
        // false with read unset means no whole record was left.
        EXPECT_TRUE(read);
        EXPECT_EQ(g.state, KT_FRAG_FAILED) << at;
    }
    // A short record marks the end of the records.
    KT_Stream shorter(s);
    shorter.shrink_tail(1);
    KT_FileFrag g;
    EXPECT_FALSE(g.read_bin(shorter, read));
    EXPECT_FALSE(read);
}

// On reading, pos equal to end means complete and anything from start up to end means partial. An
// empty range (10 to 10) is refused, and so is a position beyond the end (11 of 10), even though
// both records were written without damage.
TEST(FileRecords, FragmentStatesFromTheRecord) {
    struct Case {
        KT_FileFrag frag;
        bool ok;
        KT_FRAG_STATE state;
    };
    const Case cases[] = {
        {{.start = 0, .end = 10, .pos = 0}, true, KT_FRAG_PARTIAL},
        {{.start = 0, .end = 10, .pos = 10}, true, KT_FRAG_COMPLETE},
        {{.start = 10, .end = 10, .pos = 10}, false, KT_FRAG_FAILED},
        {{.start = 0, .end = 10, .pos = 11}, false, KT_FRAG_FAILED},
    };
    for (const Case& c : cases) {
        KT_Stream s;
        ASSERT_TRUE(c.frag.write_bin(s));
        KT_FileFrag back;
        bool read = false;
        EXPECT_EQ(back.read_bin(s, read), c.ok) << c.frag.pos;
        EXPECT_EQ(back.state, c.state) << c.frag.pos;
    }
}

// Gives the ranges in the manager's own order and does not sort them, so the tests see whether
// that order is right.
std::vector<std::pair<std::int64_t, std::int64_t>> ranges(KT_FileFragMan& m) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (KT_FileFrag* f : m.frags()) out.emplace_back(f->start, f->end);
    return out;
}

// The later range is added first to show that fragments are kept by start and not by time of
// adding. The gaps 100 to 300 and 400 to 500 are then filled up to the file size.
TEST(FileFragMan, CoverFillsTheGapsInOrder) {
    KT_FileFragMan m;
    ASSERT_TRUE(m.add(KT_FRAG_COMPLETE, 300, 400));
    ASSERT_TRUE(m.add(KT_FRAG_COMPLETE, 0, 100));
    ASSERT_TRUE(m.cover(500));
    using R = std::vector<std::pair<std::int64_t, std::int64_t>>;
    EXPECT_EQ(ranges(m), (R{{0, 100}, {100, 300}, {300, 400}, {400, 500}}));
    KT_FileFragMan empty;
    ASSERT_TRUE(empty.cover(500));
    EXPECT_EQ(ranges(empty), (R{{0, 500}}));
}

TEST(FileFragMan, NextCutsPendingRangesAndPrefersPartialOnes) {
    using R = std::vector<std::pair<std::int64_t, std::int64_t>>;
    KT_FileFragMan m;
    ASSERT_TRUE(m.cover(1000000));
    KT_FileFrag* f = nullptr;
    // next cuts the pending range: the first 102400 bytes become a fragment of their own and the
    // remaining 897600 stay pending behind it.
    ASSERT_TRUE(m.next(f));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->start, 0);
    EXPECT_EQ(f->end, KT_FileFragMan::kMinSize);
    EXPECT_EQ(ranges(m), (R{{0, 102400}, {102400, 1000000}}));
    f->state = KT_FRAG_TRANS;
    f->pos = 100;

    KT_FileFragMan p;
    ASSERT_TRUE(p.add(KT_FRAG_PENDING, 0, KT_FileFragMan::kMinSize));
    // Leaves 102400 to 200000 without a fragment, which matters for all_done below.
    ASSERT_TRUE(p.add(
        KT_FileFrag{.start = 200000, .end = 900000, .pos = 300000, .state = KT_FRAG_PARTIAL}));
    ASSERT_TRUE(p.next(f));
    EXPECT_EQ(f->start, 200000) << "a partial fragment goes first, whole";
    EXPECT_EQ(f->end, 900000);
    // The pointer leads to the manager's own fragment, so setting the state here is how a caller
    // reports progress; the next call to next depends on it.
    f->state = KT_FRAG_COMPLETE;
    ASSERT_TRUE(p.next(f));
    EXPECT_EQ(f->end, KT_FileFragMan::kMinSize) << "a pending fragment of the minimum size whole";
    f->state = KT_FRAG_COMPLETE;
    ASSERT_TRUE(p.next(f));
    // Running out of work is no failure: next still returns true, and the null pointer says there
    // is nothing to hand out.
    EXPECT_EQ(f, nullptr);
    // True despite the uncovered gap, because the fragments held are judged and not the file as a
    // whole. Call cover first when the whole file matters.
    EXPECT_TRUE(p.all_done());
    // Complete fragments count in full, whatever pos says: 700000 + 102400 = 802400, although the
    // first one's pos is still 300000.
    EXPECT_EQ(p.done_size(), 900000 - 200000 + KT_FileFragMan::kMinSize);
}

TEST(FileFragMan, FindAtAndDoneSize) {
    KT_FileFragMan m;
    ASSERT_TRUE(m.add(KT_FileFrag{.start = 100, .end = 200, .pos = 150}));
    ASSERT_TRUE(m.add(KT_FileFrag{.start = 0, .end = 100, .pos = 100, .state = KT_FRAG_COMPLETE}));
    KT_FileFrag* f = nullptr;
    ASSERT_TRUE(m.find_at(100, f));
    // Ranges include their start and exclude their end, so offset 100 belongs to the second
    // fragment and offset 200 to none.
    EXPECT_EQ(f->start, 100);
    EXPECT_FALSE(m.find_at(200, f));
    // The complete fragment counts 100 bytes and the other one pos minus start, 150 - 100 = 50.
    EXPECT_EQ(m.done_size(), 150);
    EXPECT_FALSE(m.all_done());
}

// Uses EXPECT for the mask because the ASSERT macros return without a value and so cannot be used
// in a function that returns one.
KT_FileFilterElem elem(const char16_t* masks, KT_FF_INTRPR_TYPE t, std::uint8_t apply) {
    KT_FileFilterElem e;
    EXPECT_TRUE(e.set_str_patt(masks));
    e.set_intrpr(t);
    e.set_apply(apply);
    return e;
}

TEST(FileFilter, Masks) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool case_sensitive;
        bool match;
    };
    // In a filter "*.*" asks for a real dot, so "noext" fails. The last mask has many stars
    // against a long run of 'a' with no 'b': a matcher that tried each split for each star would
    // run practically without end.
    const Case cases[] = {
        {u"*.txt", u"A.TXT", false, true},
        {u"*.txt", u"A.TXT", true, false},
        {u"*.*", u"noext", false, false},
        {u"", u"", true, true},
        {u"*", u"", true, true},
        {u"**", u"", true, false},
        {u"a?c", u"abc", true, true},
        {u"a?c", u"ac", true, false},
        {u"*a*b", u"xxaxxb", true, true},
        {u"*a*b", u"xxaxxbx", true, false},
        {u"*a*a*a*a*a*a*a*a*a*b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KT_FileFilterElem::matches(c.mask, c.name, c.case_sensitive), c.match)
            << std::string(c.mask, c.mask + std::char_traits<char16_t>::length(c.mask));
    }
}

TEST(FileFilter, EntriesThroughIncludeAndExclude) {
    KT_FileData file(u"a.log", false);
    file.set_flags(KT_FD_SZ_EXACT);
    KT_FileData dir(u"logs", true);
    KT_FileFilter f;
    EXPECT_TRUE(f.matches(dir, true, false)) << "inactive elements pass everything";
    // The element says exclude, but slot 0 is the include slot and stays one. Here the mask
    // therefore selects log files instead of removing them.
    f.set_elem(0, elem(u"*.log", KT_FF_EXCLUDE, KT_FF_APPLY_FILES));
    EXPECT_EQ(f.elem(0).intrpr(), KT_FF_INCLUDE) << "set_elem keeps the interpretation";
    EXPECT_TRUE(f.matches(file, true, false));
    EXPECT_FALSE(f.matches(dir, true, false)) << "an include of files only rejects folders";
    EXPECT_TRUE(f.matches(dir, true, true)) << "unless a walk passes folders";
    // elem returns the filter's own element, so this changes the filter in place.
    // KT_FF_PASS_OTHERS lets through the entries to which the element does not apply, here the
    // folders.
    f.elem(0).set_apply(KT_FF_APPLY_FILES | KT_FF_PASS_OTHERS);
    EXPECT_TRUE(f.matches(dir, true, false));
    // Slot 1 excludes. "a.log" passes the include and is then taken out again, so both slots must
    // agree before an entry passes.
    f.elem(1).set_str_patt(u"a.*");
    // Set to true beforehand, so the false afterwards must come from the call.
    bool descend = true;
    EXPECT_FALSE(f.matches(file, true, false, &descend));
    EXPECT_FALSE(descend);

    KT_FileFilterElem sized;
    sized.set_test_sz(true);
    sized.set_sz_from(1);
    sized.set_sz_to(10);
    KT_FileData approx(u"x", false);
    approx.set_flags(KT_FD_SZ_ESTIMATED);
    // The size test cannot be decided on an estimate, so the entry is rejected rather than let
    // through on a guess.
    EXPECT_FALSE(sized.matches(approx, true, false)) << "an approximate size fails a size test";

    KT_FileFilter flat;
    flat.set_recursive(false);
    descend = true;
    // The third argument would let folders pass during a walk, but a filter that is not recursive
    // overrides it and also stops the descent.
    EXPECT_FALSE(flat.matches(dir, true, true, &descend)) << "nothing set, not recursive";
    EXPECT_FALSE(descend);
}

TEST(FileFilter, RecordRoundTripsIn1113Bytes) {
    KT_FileFilter f;
    f.set_recursive(false);
    KT_FileFilterElem& inc = f.elem(0);
    ASSERT_TRUE(inc.set_str_patt(u"*.txt, *.log"));
    ASSERT_TRUE(inc.set_str_cont(u"needle"));
    inc.set_case_sens(true);
    inc.set_test_tm(true);
    inc.set_tm_from(KT_Time(1000));
    inc.set_tm_to(KT_Time(2000));
    inc.set_test_sz(true);
    // A negative limit and one beyond 32 bits check that both limits are stored as signed 64-bit
    // values.
    inc.set_sz_from(-5);
    inc.set_sz_to(0x123456789);
    inc.set_apply(7);
    f.elem(1).set_str_patt(u"*.tmp");
    KT_Stream s;
    ASSERT_TRUE(f.write_bin(s));
    ASSERT_EQ(s.length(), KT_FileFilter::kRecord);
    // Checked as a plain number beside the constant, because stored journals rely on the layout:
    // changing kRecord alone must not pass unnoticed.
    ASSERT_EQ(s.length(), 1113u);
    KT_FileFilter back;
    // Set wrongly on purpose. set_elem would keep this value, whereas reading a record has to
    // replace it.
    back.elem(1).set_intrpr(KT_FF_INCLUDE);
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_TRUE(back == f);
    // The blank after the comma is removed when the masks are set, so the stored list is already
    // in its tidy form.
    EXPECT_EQ(back.elem(0).str_patt(), KT_String(u"*.txt,*.log"));
    EXPECT_EQ(back.elem(1).intrpr(), KT_FF_EXCLUDE) << "the interpretation comes from the record";
}

TEST(FileFilter, LongMaskListsAreCutInTheRecord) {
    std::u16string masks;
    // 30 masks of seven units, comma included, make about 210 units. The record keeps 128: 18
    // whole masks (126 units) and the first two units of the next, so the cut can fall inside a
    // mask.
    for (int i = 0; i < 30; ++i) masks += u"*.ext" + std::u16string(1, u'a' + i % 26) + u",";
    KT_FileFilterElem e;
    ASSERT_TRUE(e.set_str_patt(KT_String(std::u16string_view(masks))));
    KT_Stream s;
    ASSERT_TRUE(e.write_bin(s));
    // The record has the same length however long the list is, which is why a long one has to be
    // cut.
    ASSERT_EQ(s.length(), KT_FileFilterElem::kRecord);
    KT_FileFilterElem back;
    ASSERT_TRUE(back.read_bin(s));
    EXPECT_EQ(back.str_patt(), e.str_patt().part(0, 128));
}

TEST(FileFilter, ContentOfABuffer) {
    KT_FileFilterElem e;
    // Without a search text each buffer passes.
    EXPECT_TRUE(e.matches_content("abc", 3));
    ASSERT_TRUE(e.set_str_cont(u"Needle"));
    // Case is ignored until set_case_sens is called. The length, 13, counts the characters without
    // the closing zero.
    EXPECT_TRUE(e.matches_content("a needle here", 13));
    e.set_case_sens(true);
    EXPECT_FALSE(e.matches_content("a needle here", 13));
    EXPECT_TRUE(e.matches_content("a Needle here", 13));
}

}  // namespace file_records_test
