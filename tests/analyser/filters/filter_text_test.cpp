// The filter text as the engine reads it: every kind written by the analyser is read back, by
// the engine's reading rules and the shared table alone, as the kind, flags and values meant.
#include <gtest/gtest.h>

#include "analyser/filters/cls_filter.h"
#include "analyser/filters/test_kinds.h"
#include "filter_text_decoder.h"
#include "filter_text_format.h"
#include "filters_test_support.h"

namespace {

using namespace filters_test;

struct KindCase {
    int id;
    std::vector<std::string> patterns;
    int engine_kind;
    std::vector<std::string> engine_patterns;  // pattern kinds
    std::vector<int> engine_numbers;           // set kinds
};

TEST(FilterTextContract, EveryKindArrivesAsMeant) {
    const KindCase cases[] = {
        {2, {"10.0.*", "*.example.org"}, 2, {"10.0.*", "*.example.org"}, {}},
        {3, {"Mozilla/4.0 (compatible; MSIE 6.0)", "Gr\xC3\xBC\xC3\x9F"}, 3,
         {"Mozilla/4.0 (compatible; MSIE 6.0)", "Gr\xC3\xBC\xC3\x9F", "Gr\xFC\xDF"}, {}},
        {4, {"bob"}, 4, {"bob"}, {}},
        {5, {"/index.htm"}, 5, {"/index.htm"}, {}},
        {6, {"/bye.htm"}, 6, {"/bye.htm"}, {}},
        {7, {"http://www.google.*/*"}, 7, {"http://www.google.*/*"}, {}},
        {8, {"/shop/*"}, 8, {"/shop/*"}, {}},
        {9, {"/images/"}, 9, {"/images/*"}, {}},
        {10, {"default.htm", "/a/b.htm"}, 8, {"*/default.htm", "/a/b.htm"}, {}},
        {11, {"id=7"}, 11, {"id=7"}, {}},
        {13, {"2", "10", "11"}, 13, {}, {2, 10}},
        {14, {"404", "200"}, 14, {}, {404, 200}},
        {18, {"http://ref.example.com/*"}, 18, {"http://ref.example.com/*"}, {}},
        {19, {"3", "18"}, 19, {}, {3, 18}},
        {20, {"www.example.com"}, 20, {"www.example.com"}, {}},
        {21, {"2", "7"}, 21, {}, {2, 7}},
    };
    for (const auto& c : cases) {
        for (const int action : {ClsFilter::kInclude, ClsFilter::kExclude}) {
            ClsFilter filter;
            filter.SetAction(action);
            ITest* test = filter.Tests().ItemById(c.id);
            for (const auto& p : c.patterns) test->TestPatterns().Add(p, true);
            test->SetCaseSensitive(true);
            test->SetUseWildcards(false);
            const std::string text = filter.GetFilter3String();
            const auto decoded = DecodeFilterText(text);
            ASSERT_TRUE(decoded) << Visible(text);
            EXPECT_EQ(decoded->include, action == ClsFilter::kInclude);
            ASSERT_EQ(decoded->tests.size(), 1U) << "kind " << c.id << ": " << Visible(text);
            const DecodedTest& read = decoded->tests[0];
            EXPECT_EQ(read.kind, c.engine_kind);
            EXPECT_TRUE(read.case_sensitive);
            EXPECT_FALSE(read.wildcards);
            EXPECT_EQ(read.patterns, c.engine_patterns) << "kind " << c.id;
            EXPECT_EQ(read.numbers, c.engine_numbers) << "kind " << c.id;
        }
    }
}

TEST(FilterTextContract, AllKindsInOneFilterKeepTheirOrder) {
    ClsFilter filter;
    for (const auto& test : filter.Tests()) test->SetAsSingleLine("1");
    const auto decoded = DecodeFilterText(filter.GetFilter3String());
    ASSERT_TRUE(decoded);
    std::vector<int> kinds;
    for (const auto& test : decoded->tests) kinds.push_back(test.kind);
    // Kind 10 arrives as 8; the return-code 1 is out of its range and kept as an empty set.
    EXPECT_EQ(kinds, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 8, 11, 13, 14, 18, 19, 20, 21}));
}

TEST(FilterTextContract, TheSharedTableAgreesWithTheTestKinds) {
    ASSERT_EQ(FilterTextFormat::kTestKinds.size(), TestKinds::All().size());
    for (std::size_t i = 0; i < TestKinds::All().size(); ++i)
        EXPECT_EQ(FilterTextFormat::kTestKinds[i].id, TestKinds::All()[i].id);
    for (int id : {0, 1, 12, 15, 16, 17, 22, 99}) EXPECT_EQ(FilterTextFormat::FindTestKind(id), nullptr);
    static_assert(FilterTextFormat::FindTestKind(10)->stored_as == 8);
    static_assert(FilterTextFormat::IsForbiddenByte(0x1F) && !FilterTextFormat::IsForbiddenByte(' '));
}

TEST(FilterTextContract, NoPatternCanBreakTheLayout) {
    // Whatever reaches a test (typed lines, drops, files), a value never holds a separator, so the
    // engine always reads exactly the tests that were written.
    ClsFilter filter;
    ITest* agent = filter.Tests().ItemById(3);
    (void)agent->MergeDroppedValue("x\x1E\x1D\x1E" "14sw\x1F" "200\x1F\x1E");
    agent->SetAsSingleLine("a\x1F" "b c");
    agent->TestPatterns().Add("d\x1D", true);
    (void)agent->TestPatterns().UpdateItemString(1, "\x1E");
    const auto decoded = DecodeFilterText(filter.GetFilter3String());
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->tests.size(), 1U);
    EXPECT_EQ(decoded->tests[0].patterns, (std::vector<std::string>{"c"}));
}

TEST(FilterTextContract, TheEngineRefusesWhatTheAnalyserNeverSends) {
    EXPECT_FALSE(DecodeFilterText(""));
    EXPECT_FALSE(DecodeFilterText("n"));
    const auto bare = DecodeFilterText(GS + "x" + GS);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->include);
    EXPECT_TRUE(bare->tests.empty());
    // A kind without a test and a block without its opening US are dropped; the rest is kept.
    const auto partial = DecodeFilterText(GS + "n" + GS + RS + "12iw" + US + "a" + US + RS + GS +
                                          RS + "08iwX" + RS + GS + RS + "14iw" + US + "404" + US +
                                          "99" + US + "511" + US + RS + GS);
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->tests.size(), 1U);
    EXPECT_EQ(partial->tests[0].numbers, (std::vector<int>{404}));
}

}  // namespace
