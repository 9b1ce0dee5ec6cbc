// The common parameter record, file sets and the file specification.
#include "journal_fixture.h"
#include "model/kt_trans_file_set.h"
#include "test_text.h"

namespace journal_params_test {

using journal_test::path_of;
using journal_test::TestParams;

TEST(JournalParams, DefaultRecord) {
    TestParams p;
    KT_Stream out;
    ASSERT_TRUE(p.write_bin(out));
    const std::string b = bytes_of(out);
    // The 17 bytes are 4 zeros, 1 zero, 8 bytes of 0xFF and 4 zeros. The 0xFF bytes are the unset
    // start time, which must read back as not valid.
    const std::string head =
        std::string(4, '\0') + '\0' + std::string(8, '\xFF') + std::string(4, '\0');
    EXPECT_EQ(b.substr(0, 17), head);
    // The name is a fixed field of 258 bytes, that is 129 UTF-16 units, one more than the 128 that
    // set_name keeps.
    EXPECT_EQ(b.size(), 17 + KT_FileFilter::kRecord + 258);
    TestParams q;
    // A name set beforehand shows that reading an empty name really clears the old one.
    q.set_name(u"x");
    KT_Stream in(out);
    ASSERT_TRUE(q.read_bin(in));
    EXPECT_TRUE(q.name().empty());
    EXPECT_FALSE(q.tm_start().valid());
}

TEST(JournalParams, RoundTripAndNameLimit) {
    TestParams p;
    p.set_forced_exec(KT_FEXEC_ON);
    p.set_no_hist(true);
    p.set_tm_start(KT_Time(1700000000));
    p.set_id_ret(u"/home/u/result.txt");
    // Two units over the limit: the setter cuts the name silently, so the record written below
    // already holds the short form.
    p.set_name(KT_String(std::u16string(130, u'n')));
    EXPECT_EQ(p.name().length(), 128u);
    KT_FileFilter f;
    f.set_recursive(false);
    p.set_filter(f);
    KT_Stream out;
    ASSERT_TRUE(p.write_bin(out));
    TestParams q;
    ASSERT_TRUE(q.read_bin(out));
    EXPECT_EQ(q.forced_exec(), KT_FEXEC_ON);
    EXPECT_TRUE(q.no_hist());
    EXPECT_EQ(q.tm_start().impl(), 1700000000);
    EXPECT_EQ(q.id_ret(), p.id_ret());
    EXPECT_EQ(q.name(), p.name());
    // Equality covers the filter alone, so this line checks the filter and the lines above must
    // check the other fields one by one.
    EXPECT_TRUE(q == p);
}

TEST(JournalParams, AForcedExecutionValueBeyondTheStatesAsksItsQuestions) {
    TestParams p;
    KT_Stream out;
    ASSERT_TRUE(p.write_bin(out));
    // The first byte of the record belongs to the forced execution state. An unknown 9 falls back
    // to KT_FEXEC_OFF instead of failing the read.
    out.data()[0] = 9;
    ASSERT_TRUE(p.read_bin(out));
    EXPECT_EQ(p.forced_exec(), KT_FEXEC_OFF);
}

TEST(JournalParams, EqualityLooksAtTheFilterOnly) {
    TestParams a;
    TestParams b;
    a.set_name(u"one");
    b.set_name(u"two");
    b.set_no_hist(true);
    // Different names and history flags do not count; the records become unequal only once a
    // filter differs.
    EXPECT_TRUE(a == b);
    KT_FileFilter f;
    f.set_recursive(false);
    b.set_filter(f);
    EXPECT_FALSE(a == b);
}

TEST(JournalParams, InheritTakesTheTreeFilterWithoutThePassOthersBit) {
    KT_FileFilter tree;
    tree.set_apply(KT_FF_APPLY_FILES | KT_FF_PASS_OTHERS);
    struct Case {
        bool uses;
        bool for_requests;
        bool taken;
    };
    // The filter is taken when the manager uses one and it is meant for requests; with either
    // switch off the record keeps the filter it had.
    const Case cases[] = {
        {.uses = true, .for_requests = true, .taken = true},
        {.uses = true, .for_requests = false, .taken = false},
        {.uses = false, .for_requests = true, .taken = false},
    };
    for (const Case& c : cases) {
        TestParams p;
        const KT_FileFilter before = p.filter();
        p.inherit_filter(c.uses, c.for_requests, tree);
        if (!c.taken) {
            EXPECT_TRUE(p.filter() == before);
            continue;
        }
        // Both elements must have lost KT_FF_PASS_OTHERS while KT_FF_APPLY_FILES stays.
        for (unsigned i = 0; i < 2; ++i) EXPECT_EQ(p.filter().elem(i).apply(), KT_FF_APPLY_FILES);
    }
}

TEST(JournalFileSet, EmptinessEqualityAndRoundTrip) {
    KT_TransFileSet none;
    EXPECT_TRUE(none.empty());
    KT_TransFileSet folder_only;
    folder_only.set_path(path_of({u"/", u"srv"}));
    // A path alone makes the set non-empty, even with no names in it.
    EXPECT_FALSE(folder_only.empty());

    KT_TransFileSet ab = folder_only;
    ASSERT_TRUE(ab.add(u"a"));
    ASSERT_TRUE(ab.add(u"b"));
    // Built from the same folder with the same two names, so their order is all that can make the
    // sets unequal.
    KT_TransFileSet ba = folder_only;
    ASSERT_TRUE(ba.add(u"b"));
    ASSERT_TRUE(ba.add(u"a"));
    EXPECT_FALSE(ab == ba) << "order matters";

    KT_Stream out;
    ASSERT_TRUE(ab.write_bin(out));
    KT_TransFileSet back;
    ASSERT_TRUE(back.read_bin(out));
    EXPECT_TRUE(back == ab);
}

TEST(JournalFileSet, AStreamCutInsideTheThirdNameKeepsTwo) {
    KT_TransFileSet s;
    s.set_path(path_of({u"/", u"d"}));
    for (const char16_t* n : {u"one", u"two", u"three"}) ASSERT_TRUE(s.add(n));
    KT_Stream out;
    ASSERT_TRUE(s.write_bin(out));
    // The stored count still promises three names, but the last one is three bytes short. The read
    // fails and leaves the two complete names in the list, so a caller must go by the result and
    // not by the list.
    out.shrink_tail(3);
    KT_TransFileSet back;
    EXPECT_FALSE(back.read_bin(out));
    ASSERT_EQ(back.list_files().list_count(), 2u);
    EXPECT_EQ(back.list_files().at(1), KT_String(u"two"));
}

TEST(JournalFileSet, AHugeCountWithoutNamesFailsQuickly) {
    KT_Stream out;
    ASSERT_TRUE(KT_PathDef().write_bin(out));
    // Built by hand: an empty path, then a 32-bit count of 4294967295 and nothing behind it. The
    // reader must stop at the first missing name and must not make room for the count in advance.
    ASSERT_TRUE(out.write_le(std::uint32_t{0xFFFFFFFF}));
    KT_TransFileSet back;
    EXPECT_FALSE(back.read_bin(out));
    EXPECT_EQ(back.list_files().list_count(), 0u);
}

TEST(JournalFileSpec, TwoStepsFillBothSides) {
    KT_FileSpec spec;
    EXPECT_FALSE(spec.id_man_src().valid());
    EXPECT_FALSE(spec.id_man_dst().valid());
    EXPECT_TRUE(spec.set_src().empty());
    const KT_FileManId src(KT_DsId(2, u"ftp.example.org", u"user", u""), 1);
    const KT_FileManId dst(KT_DsId(1, u"local", u"", u""), 1);
    // The source has to be set first: set_src with arguments resets the whole specification, while
    // set_dst touches its own side only.
    spec.set_src(src, path_of({u"/", u"pub"}));
    ASSERT_TRUE(spec.add_src(u"a.log"));
    spec.set_dst(dst, path_of({u"/", u"home"}));
    ASSERT_TRUE(spec.add_dst(u"b.log"));
    EXPECT_TRUE(spec.id_man_src() == src) << "set_dst keeps the source side";
    EXPECT_EQ(spec.set_src().list_files().list_count(), 1u);
    // The second call drops the destination as well, its manager going back to a default id and
    // its file set to empty.
    spec.set_src(src, path_of({u"/", u"other"}));
    EXPECT_TRUE(spec.set_dst().empty()) << "set_src starts over";
    EXPECT_TRUE(spec.id_man_dst() == KT_FileManId());
}

}  // namespace journal_params_test
