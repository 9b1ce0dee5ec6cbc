// Excerpts of real (anonymised) logs through the C interface: the figures the engine gives for
// them, and the faults they once showed. The excerpts live in tests/data/engine/real/.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "lv2dll.h"
#include "reports_run.h"
#include "test_files.h"

using reports_test::count;
using reports_test::take;

namespace {

struct FileType {
    const char* ext;
    int32_t content_type;
};
constexpr FileType kSiteTypes[] = {{".html", 2}, {".css", 7}, {".png", 3}, {".ico", 3}};

// The excerpts as one log set, in the order given, with the file types of their sites.
class FixtureRun : public reports_test::Run {
public:
    FixtureRun(std::initializer_list<const char*> names, std::initializer_list<int> slots)
        : Run(paths(names), slots, {{LV2_CATEGORY_BROWSER, "*Mozilla*"}}) {
        for (const auto& [ext, type] : kSiteTypes) FileTypes_Add(ext, type, 0);
        read();
        stats = Run::stats();
    }
    Lv2RunStats stats{};

private:
    static std::vector<std::string> paths(std::initializer_list<const char*> names) {
        std::vector<std::string> out;
        for (const char* n : names) out.push_back(engine_test::fixture(std::string("real/") + n));
        return out;
    }
};

std::int64_t skipped(const Lv2RunStats& s) {
    std::int64_t n = 0;
    for (std::int64_t k : s.skipped) n += k;
    return n;
}

TEST(RealLogs, NcsaCommonWithCrlfEndsAndHostNames) {
    FixtureRun run({"common_monitorware_crlf.log"}, {LV2_REPORT_SECONDARY_DOMAINS});
    const Lv2RunStats& s = run.stats;
    EXPECT_EQ(s.lines_read, 12);
    EXPECT_EQ(skipped(s), 0);
    EXPECT_EQ(s.hits, 12);
    EXPECT_EQ(s.hits_by_status[200], 9);
    EXPECT_EQ(s.hits_by_status[401], 1);
    EXPECT_EQ(s.hits_by_status[404], 1);
    EXPECT_EQ(s.hits_by_status[302], 1);
    EXPECT_EQ(s.visitors, 3);             // an address and two host names, no agent column
    EXPECT_EQ(s.first_time, 1078721816);  // 2004-03-07 20:56:56 -0800
    EXPECT_EQ(s.last_time, 1078872623);   // 2004-03-09 14:50:23 -0800
    // Host names in the client column give their domains (an address that was not looked up
    // counts under "-").
    ASSERT_EQ(ReportsDomains_InitResults(LV2_REPORT_SECONDARY_DOMAINS), 1);
    Lv2HostRow row{};
    int32_t more = 0;
    ReportsDomains_NextResult(&row, &more);
    ASSERT_EQ(more, 1);
    take(row.address);
    EXPECT_EQ(take(row.name), "-");
    EXPECT_EQ(count(row.hits), 6);
    ReportsDomains_NextResult(&row, &more);
    take(row.address);
    EXPECT_EQ(take(row.name), ".shawcable.net");
    EXPECT_EQ(count(row.hits), 5);
    ReportsDomains_NextResult(&row, &more);
    take(row.address);
    EXPECT_EQ(take(row.name), "h65.bc.ca");
}

TEST(RealLogs, W3cFieldSetsThatChangeBetweenFilesAndALogWithoutStatus) {
    // Two days of one server: the first day's log has no sc-status column and repeats its
    // directive block three times, the second day's has the full IIS 6 field set.
    FixtureRun run({"w3c_iis6_no_status.log", "w3c_iis6_full_fields.log"}, {});
    const Lv2RunStats& s = run.stats;
    EXPECT_EQ(s.lines_read, 30);
    EXPECT_EQ(s.skipped[LV2_SKIP_DIRECTIVE], 16);
    EXPECT_EQ(skipped(s), 16);
    EXPECT_EQ(s.lines_by_layout[4], 14);
    EXPECT_EQ(s.hits_by_status[0], 4);  // no status column: status 0
    EXPECT_EQ(s.hits_by_status[200], 1);
    EXPECT_EQ(s.hits_by_status[501], 9);
    EXPECT_EQ(s.hit_bytes, 200 + 9 * 138);  // sc-bytes of the second day
    EXPECT_EQ(s.first_time, 1237057076);    // 2009-03-14 18:57:56
    EXPECT_EQ(s.last_time, 1240005656);     // 2009-04-17 22:00:56
}

TEST(RealLogs, LinesOutOfOrderWithinAVisitNeverGiveNegativeTimes) {
    // Two browser visits whose later lines carry earlier seconds, as the server wrote them:
    // 10:05:35 ... 10:05:08 (a page and its images) and a page at 10:05:48 followed by a page
    // at 10:05:18. Durations and viewing times across them are 0, never negative.
    FixtureRun run({"combined_elastic_out_of_order.log"},
                   {LV2_REPORT_SUMMARY_DATA, LV2_REPORT_PAGES_VIEWED_LONGEST,
                    LV2_REPORT_VISITS_PER_DAY, LV2_REPORT_VISIT_DURATIONS});
    EXPECT_EQ(run.stats.hits, 8);
    EXPECT_EQ(run.stats.visits_reported, 2);
    ASSERT_EQ(ReportSummaryData_Init(), 1);
    int32_t ok = 0;
    EXPECT_EQ(count(ReportSummaryData_GetResult(4, &ok)), 0);  // average visit duration
    EXPECT_EQ(count(ReportSummaryData_GetResult(5, &ok)), 0);  // median
    ASSERT_EQ(ReportVisitsPerDay_InitResults(), 1);
    Lv2VisitsPerDayRow day{};
    int32_t more = 0;
    ReportVisitsPerDay_NextResult(&day, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(count(day.visits), 2);
    EXPECT_EQ(count(day.total_seconds), 0);
    Lv2Currency visits = 0, page_views = 0;
    ReportVisitDurations_GetResult(0, &visits, &page_views);
    EXPECT_EQ(count(visits), 2);
    ASSERT_EQ(ReportPagesViewedLongest_InitResults(), 1);
    Lv2ViewingTimeRow page{};
    ReportPagesViewedLongest_NextResult(&page, &more);
    ASSERT_EQ(more, 1);
    EXPECT_EQ(take(page.url), "/");
    EXPECT_EQ(count(page.page_views), 1);
    EXPECT_EQ(count(page.total_seconds), 0);
}

}  // namespace
