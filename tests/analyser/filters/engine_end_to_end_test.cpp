// The filter text end to end: filters built with the analyser's model, handed to the engine by
// Filters_AddFilter3, and the hits the engine keeps on a small log. Every hit of the fixture has
// a byte count that is a distinct power of two, so the bytes the engine reports name exactly the
// hits it kept.
//
// The fixture (tests/data/filters/engine_end_to_end.log), bytes in brackets:
//   192.168.1.5  /index.htm 200 [1], /images/logo.gif 200 [2], /missing.htm 404 [4]
//   (Chrome: category 3 Browser, brand 6 KHTML)
//   10.0.0.7     /shop/cart.htm 200 [8], /shop/gone.gif 404 [16]   (Googlebot: 6 Search Engine)
//   10.0.3.9     /index.htm 200 [32]                               (curl: 15 Programming Library)
//   172.16.0.1   /shop/item.htm 200 [64], /about.htm 500 [128]     (Firefox: 3 Browser, brand 3)
// Query parameters come from the query column of W3C logs (engine_end_to_end_w3c.log):
//   10.0.0.1     /shop/item.asp id=7&color=red [1], /shop/item.asp id=8 [2]
//   10.0.0.2     /shop/list.asp color=blue [4], /index.htm (no query) [8]
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "analyser/filters/cls_filter.h"
#include "config_files.h"
#include "lv2dll.h"
#include "reports_run.h"

namespace {

constexpr int64_t kAllHits = 255;

std::string fixture(const char* name = "engine_end_to_end.log") {
    return std::string(LV_FILTERS_TEST_DATA) + "/" + name;
}

struct RunResult {
    std::vector<int32_t> accepted;  // Filters_AddFilter3's answer per text
    int64_t kept_bytes = -1;
    int64_t kept_hits = -1;
};

// One run of the engine over the fixture with the given filter texts.
RunResult run_engine(const std::vector<std::string>& texts,
                     const std::function<void()>& before_reading = nullptr,
                     const char* log = "engine_end_to_end.log", int64_t lines = 8) {
    RunResult r;
    const Lv2RunStats stats = reports_test::run_logs({fixture(log)}, [&] {
        FileTypes_Init();
        FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
        FileTypes_Add(".gif", LV2_CONTENT_IMAGE, 0);
        for (const std::string& t : texts) r.accepted.push_back(Filters_AddFilter3(t.c_str()));
        if (before_reading) before_reading();
    });
    EXPECT_EQ(stats.hits, lines) << "the fixture was not read whole";
    r.kept_bytes = stats.bytes_reported;
    r.kept_hits = stats.hits_reported;
    return r;
}

int popcount(int64_t v) {
    return __builtin_popcountll(static_cast<unsigned long long>(v));
}

// A filter with one test of the kind holding the patterns (default flags of the test).
std::string text_of(int action, int kind, const std::vector<std::string>& patterns) {
    ClsFilter filter;
    filter.SetAction(action);
    for (const std::string& p : patterns)
        filter.Tests().ItemById(kind)->TestPatterns().Add(p, true);
    return filter.GetFilter3String();
}

TEST(FilterTextEndToEnd, WithoutFiltersEveryHitIsKept) {
    RunResult r = run_engine({});
    EXPECT_EQ(r.kept_bytes, kAllHits);
}

TEST(FilterTextEndToEnd, IncludeAndExcludeKeepExactlyTheRightHits) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::string> patterns;
        int64_t matching;  // the bytes of the hits the test matches
    };
    const Case cases[] = {
        {"return code 404", 14, {"404"}, 4 + 16},
        {"return codes 404 and 500", 14, {"404", "500"}, 4 + 16 + 128},
        {"URL /shop/*", 8, {"/shop/*"}, 8 + 16 + 64},
        {"URL literal", 8, {"/index.htm"}, 1 + 32},
        {"directory /shop/", 9, {"/shop/"}, 8 + 16 + 64},
        {"file name", 10, {"index.htm"}, 1 + 32},
        {"IP range 10.0.*", 2, {"10.0.*"}, 8 + 16 + 32},
        {"IP range 10.0.0.?", 2, {"10.0.0.?"}, 8 + 16},
        {"IP ranges 192.168.*.* and 172.16.*",
         2,
         {"192.168.*.*", "172.16.*"},
         1 + 2 + 4 + 64 + 128},
        {"user-agent text", 3, {"*googlebot*"}, 8 + 16},
        {"content type image", 13, {"3"}, 2 + 16},
    };
    for (const Case& c : cases) {
        std::string include = text_of(ClsFilter::kInclude, c.kind, c.patterns);
        std::string exclude = text_of(ClsFilter::kExclude, c.kind, c.patterns);
        ASSERT_FALSE(include.empty()) << c.name;
        RunResult in = run_engine({include});
        EXPECT_EQ(in.accepted, std::vector<int32_t>{1}) << c.name;
        EXPECT_EQ(in.kept_bytes, c.matching) << c.name;
        EXPECT_EQ(in.kept_hits, popcount(c.matching)) << c.name;
        RunResult ex = run_engine({exclude});
        EXPECT_EQ(ex.accepted, std::vector<int32_t>{1}) << c.name;
        EXPECT_EQ(ex.kept_bytes, kAllHits - c.matching) << c.name;
        EXPECT_EQ(ex.kept_hits, 8 - popcount(c.matching)) << c.name;
    }
}

TEST(FilterTextEndToEnd, QueryParametersOfTheQueryColumn) {
    struct Case {
        std::vector<std::string> patterns;
        int64_t matching;
    };
    const Case cases[] = {
        {{"id=7"}, 1},
        {{"id"}, 1 + 2},
        {{"color=red"}, 1},
        {{"color"}, 1 + 4},
        {{"id=8", "color=blue"}, 2 + 4},
        {{"id=9"}, 0},
    };
    for (const Case& c : cases) {
        std::string include = text_of(ClsFilter::kInclude, 11, c.patterns);
        std::string exclude = text_of(ClsFilter::kExclude, 11, c.patterns);
        RunResult in = run_engine({include}, nullptr, "engine_end_to_end_w3c.log", 4);
        EXPECT_EQ(in.accepted, std::vector<int32_t>{1}) << c.patterns[0];
        EXPECT_EQ(in.kept_bytes, c.matching) << c.patterns[0];
        RunResult ex = run_engine({exclude}, nullptr, "engine_end_to_end_w3c.log", 4);
        EXPECT_EQ(ex.kept_bytes, 15 - c.matching) << c.patterns[0];
    }
}

// The engine classifies user agents with the shipped UserAgents.XML, loaded as the analyser does.
void load_user_agents() {
    lv2drive::LoadResult r = lv2drive::load_user_agents(
        std::string(LV_FILTERS_CONFIG_DIR) + "/UserAgents.XML", lv2drive::engine_sink());
    ASSERT_TRUE(r.loaded) << r.message;
    ASSERT_GT(r.rows, 0);
}

TEST(FilterTextEndToEnd, UserAgentCategoriesAndBrands) {
    struct Case {
        const char* name;
        int kind;
        std::vector<std::string> patterns;
        int64_t matching;
    };
    const Case cases[] = {
        {"category Search Engine", 19, {"6"}, 8 + 16},
        {"category Browser", 19, {"3"}, 1 + 2 + 4 + 64 + 128},
        {"categories Search Engine and Programming Library", 19, {"6", "15"}, 8 + 16 + 32},
        {"category RSS Reader", 19, {"16"}, 0},
        {"brand Firefox", 21, {"3"}, 64 + 128},
        {"brand KHTML (Safari)", 21, {"6"}, 1 + 2 + 4},
    };
    for (const Case& c : cases) {
        std::string include = text_of(ClsFilter::kInclude, c.kind, c.patterns);
        std::string exclude = text_of(ClsFilter::kExclude, c.kind, c.patterns);
        RunResult in = run_engine({include}, load_user_agents);
        EXPECT_EQ(in.accepted, std::vector<int32_t>{1}) << c.name;
        EXPECT_EQ(in.kept_bytes, c.matching) << c.name;
        RunResult ex = run_engine({exclude}, load_user_agents);
        EXPECT_EQ(ex.kept_bytes, kAllHits - c.matching) << c.name;
    }
}

TEST(FilterTextEndToEnd, TheWorkedExampleAndCombinedFilters) {
    // An include filter whose address test holds 192.168.1.5 and 10.0.0.* and whose return-code
    // test holds 404: both tests must match.
    ClsFilter example;
    example.SetAction(ClsFilter::kInclude);
    example.Tests().ItemById(2)->TestPatterns().Add("192.168.1.5", true);
    example.Tests().ItemById(2)->TestPatterns().Add("10.0.0.*", true);
    example.Tests().ItemById(14)->TestPatterns().Add("404", true);
    EXPECT_EQ(example.GetFilter3String(),
              "\x1Dn\x1D\x1E"
              "02iw\x1F"
              "192.168.1.5\x1F"
              "10.0.0.*\x1F\x1E\x1D\x1E"
              "14iw\x1F"
              "404\x1F\x1E\x1D");
    EXPECT_EQ(run_engine({example.GetFilter3String()}).kept_bytes, 4 + 16);
    // Include /shop/* but exclude return code 404: 8 and 64.
    std::string shop = text_of(ClsFilter::kInclude, 8, {"/shop/*"});
    std::string no_404 = text_of(ClsFilter::kExclude, 14, {"404"});
    EXPECT_EQ(run_engine({shop, no_404}).kept_bytes, 8 + 64);
    // Two include filters: either may match.
    std::string curl = text_of(ClsFilter::kInclude, 3, {"curl/*"});
    EXPECT_EQ(run_engine({shop, curl}).kept_bytes, 8 + 16 + 32 + 64);
}

TEST(FilterTextEndToEnd, ServerNameIsAcceptedAndNeverMatches) {
    std::string include = text_of(ClsFilter::kInclude, 20, {"*"});
    std::string exclude = text_of(ClsFilter::kExclude, 20, {"*"});
    RunResult in = run_engine({include});
    EXPECT_EQ(in.accepted, std::vector<int32_t>{1});
    EXPECT_EQ(in.kept_bytes, 0);
    RunResult ex = run_engine({exclude});
    EXPECT_EQ(ex.accepted, std::vector<int32_t>{1});
    EXPECT_EQ(ex.kept_bytes, kAllHits);
}

TEST(FilterTextEndToEnd, TextsTheEngineCannotEvaluateAreRefusedAndChangeNothing) {
    std::string no_404 = text_of(ClsFilter::kExclude, 14, {"404"});
    // A kind the analyser never writes, and a value list without its opening separator, each
    // in an exclude filter: refused whole, so they cannot turn into "exclude everything".
    std::string kind12 =
        "\x1Dx\x1D\x1E"
        "12iw\x1F"
        "a\x1F\x1E\x1D";
    std::string no_list =
        "\x1Dx\x1D\x1E"
        "08iw/index.htm\x1F\x1E\x1D";
    RunResult r = run_engine({no_404, kind12, no_list, "", "n\x1D"});
    EXPECT_EQ(r.accepted, (std::vector<int32_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(r.kept_bytes, kAllHits - 4 - 16);
    // Outside a run nothing is added.
    EXPECT_EQ(Filters_AddFilter3(no_404.c_str()), 0);
    EXPECT_EQ(Filters_AddFilter3(nullptr), 0);
}

TEST(FilterTextEndToEnd, FiltersDoNotOutliveTheirRun) {
    std::string no_404 = text_of(ClsFilter::kExclude, 14, {"404"});
    EXPECT_EQ(run_engine({no_404}).kept_bytes, kAllHits - 20);
    EXPECT_EQ(run_engine({}).kept_bytes, kAllHits);
}

}  // namespace
