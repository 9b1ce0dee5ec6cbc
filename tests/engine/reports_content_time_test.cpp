// Report slots, the dispatcher, top content and the time and summary reports.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "reports/content_reports.h"
#include "reports/time_reports.h"
#include "reports_run.h"
#include "time_contexts.h"

using reports_test::count;
using reports_test::line;
using reports_test::take;

namespace {

// Drives the report interface with small logs built line by line and compares rows, totals and
// refusals with figures worked out by hand; a few tests call the counting classes and helpers
// directly. A Run takes the log and the slots to enable, options and filters are set next, and
// read() does the counting. After that InitResults opens a report, NextResult hands out rows until
// it sets more to 0, and Totals gives the sums. Figures come back multiplied by 10000, which
// count() undoes. Log times are seconds from 2006-07-13 00:00 UTC.
struct TopRow {
    std::string url;
    int type;
    long long hits, visits, bytes;
};

// Collects the rows of one content report in the order the engine gives them. An empty vector has
// two causes, a report that InitResults refuses and one that opens without rows, so a test that
// must tell them apart calls InitResults itself.
std::vector<TopRow> top_rows(int index) {
    std::vector<TopRow> out;
    if (Report_TopContent_InitResults(index) == 0) return out;
    int32_t more = 1;
    for (;;) {
        Lv2TopContentRow r{};
        Report_TopContent_NextResult(&r, index, &more);
        if (!more) {
            // The call that sets more to 0 carries no row, and its url must be null. The unary
            // plus makes a copy, because EXPECT_EQ takes references and a field of a packed record
            // cannot be bound to one.
            EXPECT_EQ(+r.url, nullptr);
            break;
        }
        out.push_back(
            {take(r.url), r.content_type, count(r.hits), count(r.visits), count(r.bytes)});
    }
    return out;
}

}  // namespace

TEST(ReportSlots, InitReportBoundsAndOptions) {
    reports_test::Run run("", {});
    // LV2_REPORT_COUNT is the first index past the end, so this line and the next check both edges
    // of the range.
    EXPECT_EQ(Reports_InitReport(LV2_REPORT_COUNT, 0, 1), 0);
    EXPECT_EQ(Reports_InitReport(-1, 0, 1), 0);
    EXPECT_EQ(Reports_InitReport(LV2_REPORT_ERROR_CODES, 7, 1), 1);
    // The result is 0 for each of these fifteen pairs, so it does not tell a caller whether a
    // value was taken. The effect shows only in the counting, as the next test checks for the
    // directory depth.
    for (int id : {15, 23, 53, 16, 0})
        for (int value : {-1, 0, 7}) EXPECT_EQ(Report_SetOption_Long(id, value), 0);
}

TEST(ReportSlots, OptionsSteerTheCounting) {
    // Depth -1 is ignored (depth stays 1); BandwidthByFile alone turns TopUrls on, and disabling
    // it again does not undo that.
    std::string log = line("1.1.1.1", 0, "/a/b/c.htm");
    reports_test::Run run(log, {LV2_REPORT_TOP_DIRECTORIES, LV2_REPORT_BANDWIDTH_BY_FILE});
    // Set between building the Run and read(), since the depth has to be settled before the hits
    // are counted.
    Report_SetOption_Long(LV2_REPORT_OPT_DIRECTORY_DEPTH, -1);
    Reports_InitReport(LV2_REPORT_BANDWIDTH_BY_FILE, 0, 0);
    run.read();
    auto dirs = top_rows(15);
    ASSERT_EQ(dirs.size(), 1u);
    // Depth 1 keeps one directory of /a/b/c.htm; at depth 2 the key would be /a/b/.
    EXPECT_EQ(dirs[0].url, "/a/");
    EXPECT_EQ(Report_TopContent_InitResults(LV2_REPORT_TOP_URLS), 1);
    EXPECT_EQ(ReportBandwidthByFile_InitResults(), 1);
}

// The depth is the number of directories kept after the leading slash, and the file name is never
// part of the key. A URL with fewer directories than the depth gives an empty key: /index.htm has
// none, so depth 1 gives "" while depth 0 gives "/". URLs with an empty key get no directory row,
// as /y.htm and /z.htm show in OrdersTotalsAndBandwidthByFile.
TEST(TopContent, DirectoryKeys) {
    struct Case {
        const char* url;
        int depth;
        const char* key;
    } cases[] = {{"/images/logo.gif", 1, "/images/"},
                 {"/a/b/c.htm", 1, "/a/"},
                 {"/index.htm", 1, ""},
                 {"/index.htm", 0, "/"},
                 {"", 0, ""},
                 {"/a/b/c.htm", 2, "/a/b/"}};
    for (const Case& c : cases)
        EXPECT_EQ(lv2::reports::directory_key(c.url, c.depth), c.key) << c.url << " " << c.depth;
}

TEST(TopContent, PartialContentRuleFollowsTheAgentCategory) {
    // Three fetches of one image, one of them 206: a browser counts 2 hits, a robot 3.
    std::string log;
    // Both agents use the same address and the same times, so the agent alone separates the two
    // visits.
    for (const char* agent : {"Browser/5.0", "Robot/2.1"}) {
        log += line("1.1.1.1", 0, "/i/x.gif", 200, 10, "-", agent);
        log += line("1.1.1.1", 5, "/i/x.gif", 206, 20, "-", agent);
        log += line("1.1.1.1", 9, "/i/x.gif", 200, 30, "-", agent);
    }
    {
        reports_test::Run run(
            log, {LV2_REPORT_TOP_URLS, LV2_REPORT_TOP_IMAGES, LV2_REPORT_TOP_ATTACKS},
            {{LV2_CATEGORY_BROWSER, "*browser*"}, {LV2_CATEGORY_SEARCH_ENGINE, "*robot*"}});
        run.read();
        auto rows = top_rows(7);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].hits, 5);  // 2 for the browser visit, 3 for the robot's
        EXPECT_EQ(rows[0].visits, 2);
        // The rule drops a hit but not its bytes: each visit sends 10 + 20 + 30 = 60, the 206
        // answer included, and two visits make 120.
        EXPECT_EQ(rows[0].bytes, 120);
        EXPECT_EQ(rows[0].type, 3);
        EXPECT_TRUE(top_rows(14).empty());
        // This slot was not among those enabled for the Run, so the report cannot be opened.
        EXPECT_EQ(Report_TopContent_InitResults(LV2_REPORT_TOP_SCRIPTS), 0);
    }
}

TEST(TopContent, OrdersTotalsAndBandwidthByFile) {
    // The first address makes one visit of three hits on two pages; the other two addresses make
    // one hit each, with equal bytes, so that ties occur.
    std::string log = line("1.1.1.1", 0, "/a/b.htm", 200, 50) +
                      line("1.1.1.1", 10, "/a/c.htm", 200, 500) +
                      line("1.1.1.1", 20, "/a/b.htm", 200, 50) +
                      line("2.2.2.2", 0, "/z.htm", 200, 7) + line("3.3.3.3", 0, "/y.htm", 200, 7);
    reports_test::Run run(
        log, {LV2_REPORT_TOP_PAGE_VIEWS, LV2_REPORT_TOP_DIRECTORIES, LV2_REPORT_BANDWIDTH_BY_FILE});
    run.read();
    auto rows = top_rows(6);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].url, "/a/b.htm");
    EXPECT_EQ(rows[0].hits, 2);
    // Equal hits and visits: URL ascending.
    EXPECT_EQ(rows[1].url, "/a/c.htm");
    EXPECT_EQ(rows[2].url, "/y.htm");
    EXPECT_EQ(rows[3].url, "/z.htm");
    Lv2TopContentRow t{};
    Report_TopContent_Totals(&t, LV2_REPORT_TOP_PAGE_VIEWS);
    EXPECT_EQ(count(t.hits), 5);
    EXPECT_EQ(count(t.visits), 4);
    EXPECT_EQ(count(t.bytes), 614);
    EXPECT_EQ(+t.url, nullptr);
    // A second Totals call multiplies again.
    Report_TopContent_Totals(&t, LV2_REPORT_TOP_PAGE_VIEWS);
    // The raw field is 50,000 after the first call, which count() reads as 5, and 500,000,000
    // after the second.
    EXPECT_EQ(+t.hits, 5LL * 10000 * 10000);

    auto dirs = top_rows(15);
    ASSERT_EQ(dirs.size(), 1u);
    EXPECT_EQ(dirs[0].url, "/a/");
    // The directory takes the two hits on b.htm and the one on c.htm, but they belong to one
    // visit, so its visits stay at 1.
    EXPECT_EQ(dirs[0].hits, 3);
    EXPECT_EQ(dirs[0].visits, 1);

    // Bandwidth By File reads TopUrls (turned on by 39): bytes descending, then URL.
    ASSERT_EQ(ReportBandwidthByFile_InitResults(), 1);
    std::vector<std::string> order;
    int32_t more = 1;
    while (true) {
        Lv2TopContentRow r{};
        ReportBandwidthByFile_NextResult(&r, &more);
        if (!more) break;
        order.push_back(take(r.url));
    }
    // c.htm leads with 500 bytes, b.htm follows with 50 + 50 = 100, and the two pages of 7 bytes
    // fall back to URL order. By hits b.htm came first, so the two reports sort the same entries
    // differently.
    EXPECT_EQ(order, (std::vector<std::string>{"/a/c.htm", "/a/b.htm", "/y.htm", "/z.htm"}));
}

// Bucket 0 is for visits of zero seconds. Above that the bucket is the whole minutes plus one,
// capped at 31: 59 seconds give 0 + 1 = 1, 60 give 2, 1799 give 29 + 1 = 30, and from 1800 on it
// stays 31.
TEST(TimeReports, BucketsAndMedians) {
    struct B {
        long seconds;
        int bucket;
    } buckets[] = {{0, 0}, {1, 1}, {50, 1}, {59, 1}, {60, 2}, {1799, 30}, {1800, 31}, {7200, 31}};
    for (const B& b : buckets)
        EXPECT_EQ(lv2::reports::duration_bucket(b.seconds), b.bucket) << b.seconds;
    // With an even number of durations the median is the mean of the middle two, (20 + 30) / 2 =
    // 25; with none it is 0.
    struct M {
        std::vector<long> durations;
        long median;
    } medians[] = {{{10, 20, 30, 40}, 25}, {{5, 7, 100}, 7}, {{}, 0}, {{3}, 3}};
    for (const M& m : medians) {
        // The histogram maps a duration to how often it occurs, so the median is found by counting
        // through the keys in ascending order, and the number of visits is passed alongside.
        std::map<std::int64_t, std::int32_t> h;
        for (long d : m.durations) ++h[d];
        EXPECT_EQ(lv2::reports::histogram_median(h, static_cast<long>(m.durations.size())),
                  m.median);
    }
}

TEST(TimeReports, SummaryDurationsWhateverReportsAreChosen) {
    // Four visits of 10, 20, 30 and 40 seconds; only TopUrls and SummaryData are enabled.
    std::string log;
    const char* ips[] = {"1.0.0.1", "1.0.0.2", "1.0.0.3", "1.0.0.4"};
    // Two hits per address, the second 10, 20, 30 or 40 seconds after the first; a visit's
    // duration is the time between its first and last hit.
    for (int i = 0; i < 4; ++i)
        log += line(ips[i], 0, "/a.htm") + line(ips[i], 10 * (i + 1), "/b.htm");
    reports_test::Run run(log, {LV2_REPORT_SUMMARY_DATA, LV2_REPORT_TOP_URLS});
    run.read();
    ASSERT_EQ(ReportSummaryData_Init(), 1);
    int32_t ok = 0;
    EXPECT_EQ(count(ReportSummaryData_GetResult(1, &ok)), 4);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(count(ReportSummaryData_GetResult(2, &ok)), 4);
    EXPECT_EQ(count(ReportSummaryData_GetResult(3, &ok)), 0);
    // Index 4 is the average, 100 / 4 = 25, and index 5 the median, (20 + 30) / 2 = 25.
    EXPECT_EQ(count(ReportSummaryData_GetResult(4, &ok)), 25);
    EXPECT_EQ(count(ReportSummaryData_GetResult(5, &ok)), 25);
    // Index 6 is past the last figure. The value cannot show that, since index 3 gives 0 as well;
    // ok does.
    EXPECT_EQ(ReportSummaryData_GetResult(6, &ok), 0);
    EXPECT_EQ(ok, 0);
}

TEST(TimeReports, VisitOverMidnight) {
    // Hits at 23:59:30 and 00:00:20: one visit on the first date, one hit on each date, 50
    // seconds in bucket 1 on the first date.
    std::string log = line("1.1.1.1", 86370, "/a.htm") + line("1.1.1.1", 86420, "/b.htm", 200, 5);
    reports_test::Run run(
        log, {LV2_REPORT_TOTALS_BY_DAY, LV2_REPORT_VISITS_PER_DAY, LV2_REPORT_VISIT_DURATIONS,
              LV2_REPORT_BANDWIDTH_BY_DAY, LV2_REPORT_BANDWIDTH_BY_HOUR,
              LV2_REPORT_BANDWIDTH_BY_CONTENT_TYPE, LV2_REPORT_VISITS_SUMMARY});
    run.read();
    ASSERT_EQ(ReportTotalsByDay_InitResults(), 1);
    int32_t more = 0;
    Lv2TotalsByDayRow d1{}, d2{}, d3{};
    ReportTotalsByDay_NextResult(&d1, &more);
    ReportTotalsByDay_NextResult(&d2, &more);
    // The third call runs past the two dates and only serves to set more to 0.
    ReportTotalsByDay_NextResult(&d3, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(+d1.date, 1152748800);  // 2006-07-13 00:00 UTC
    EXPECT_EQ(count(d1.hits), 1);
    EXPECT_EQ(count(d1.visits), 1);
    EXPECT_EQ(count(d2.hits), 1);
    // A visit belongs to the date of its first hit, so the second date has a hit and a page view
    // but no visit.
    EXPECT_EQ(count(d2.visits), 0);
    EXPECT_EQ(count(d2.page_views), 1);
    ASSERT_EQ(ReportVisitsPerDay_InitResults(), 1);
    Lv2VisitsPerDayRow v{};
    ReportVisitsPerDay_NextResult(&v, &more);
    EXPECT_EQ(count(v.visits), 1);
    EXPECT_EQ(count(v.visitors), 1);
    EXPECT_EQ(count(v.total_seconds), 50);
    Lv2Currency visits = 0, pages = 0;
    ReportVisitDurations_GetResult(1, &visits, &pages);
    EXPECT_EQ(count(visits), 1);
    EXPECT_EQ(count(pages), 2);
    ReportVisitDurations_GetResult(-1, &visits, &pages);
    EXPECT_EQ(count(visits), 1);
    // Both hits' bytes fall on the first date's visit entry (the visit is held there) except
    // the second, which is on its own date's entry.
    ASSERT_EQ(ReportBandwidthByDay_InitResults(), 1);
    Lv2BandwidthByDayRow b1{}, b2{};
    ReportBandwidthByDay_NextResult(&b1, &more);
    ReportBandwidthByDay_NextResult(&b2, &more);
    EXPECT_EQ(count(b1.bytes_sent), 100);
    EXPECT_EQ(count(b2.bytes_sent), 5);
    Lv2Currency received = 0, sent = 0;
    EXPECT_EQ(ReportBandwidthByHour_GetResult(23, &received, &sent), 1);
    EXPECT_EQ(count(sent), 100);
    // Hours run from 0 to 23, so 24 is refused.
    EXPECT_EQ(ReportBandwidthByHour_GetResult(24, &received, &sent), 0);
    EXPECT_EQ(count(ReportBandwidthByHour_Totals(&received, &sent)), 105);
    // Bytes by content type: built once, the second build is empty.
    ASSERT_EQ(ReportBandwidthByContentType_InitResults(), 1);
    Lv2BandwidthByContentTypeRow c{};
    ReportBandwidthByContentType_NextResult(&c, &more);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(+c.content_type, 2);
    EXPECT_EQ(count(c.bytes_sent), 105);
    ReportBandwidthByContentType_InitResults();
    ReportBandwidthByContentType_NextResult(&c, &more);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(ReportVisitsSummary_InitResults(), 256);
    int32_t ok = 0;
    EXPECT_EQ(count(ReportVisitsSummary_GetResult(2, &ok)), 1);  // Thursday is a weekday
    // Weekdays count from 0 for Sunday, so Thursday is 4.
    EXPECT_EQ(count(ReportVisitsSummary_GetResult(7, &ok)), 4);
    // The summary hands out its date scaled by 10000 like its other figures, while the date in a
    // TotalsByDay row is plain seconds.
    EXPECT_EQ(ReportVisitsSummary_GetResult(11, &ok), 1152748800LL * 10000);
}

// Sets the weekday counts directly and builds a fresh family for each case, so no result carries
// over. In the first case days 1 and 2 tie at 9 and day 1 wins, while day 6 is lowest with 1. In
// the second, day 0 itself is the highest. With all days at 0 both answers are day 0.
TEST(TimeReports, BusiestAndSlowestDayKeepTheEarlierOnTies) {
    struct Case {
        std::array<std::int64_t, 7> visits;
        std::int64_t busiest, slowest;
    } cases[] = {{{5, 9, 9, 2, 2, 7, 1}, 1, 6},
                 {{10, 9, 9, 2, 2, 7, 1}, 0, 6},
                 {{0, 0, 0, 0, 0, 0, 0}, 0, 0}};
    for (const Case& c : cases) {
        lv2::reports::ReportSlots slots;
        lv2::TimeContexts zones;
        lv2::reports::TimeFamily f(slots, zones);
        f.dow_visits = c.visits;
        EXPECT_EQ(f.visits_summary(), 256);
        EXPECT_EQ(f.summary[7], c.busiest);
        EXPECT_EQ(f.summary[8], c.slowest);
    }
}

TEST(TimeReports, VisitorsPerDay) {
    // 1.1.1.1: two visits on the first day (two hours apart), one on the next day.
    std::string log = line("1.1.1.1", 0, "/a.htm") + line("1.1.1.1", 7200, "/a.htm") +
                      line("1.1.1.1", 86400 + 100, "/a.htm");
    reports_test::Run run(log, {LV2_REPORT_VISITS_PER_DAY});
    run.read();
    ASSERT_EQ(ReportVisitsPerDay_InitResults(), 1);
    int32_t more = 0;
    Lv2VisitsPerDayRow d1{}, d2{};
    ReportVisitsPerDay_NextResult(&d1, &more);
    ReportVisitsPerDay_NextResult(&d2, &more);
    EXPECT_EQ(count(d1.visits), 2);
    EXPECT_EQ(count(d1.visitors), 1);
    EXPECT_EQ(count(d2.visits), 1);
    EXPECT_EQ(count(d2.visitors), 1);
    Lv2VisitsPerDayRow t{};
    ReportVisitsPerDay_NextResult(&t, &more);
    EXPECT_EQ(more, 0);
    ReportVisitsPerDay_Totals(&t);
    // The sum of the daily visitors, 1 + 1, not the number of different visitors: the log has a
    // single address.
    EXPECT_EQ(count(t.visitors), 2);
    EXPECT_EQ(count(t.visits), 3);
}

TEST(TopContent, DirectoryKeysAreInternedOncePerDirectory) {
    // Many visits over a few URLs in two directories: the family holds two directory keys, not
    // one per hit.
    lv2::reports::ReportSlots slots;
    // The slot is enabled before init_all() and before any visit is counted.
    slots.slot(LV2_REPORT_TOP_DIRECTORIES).enabled = 1;
    lv2::reports::ContentFamily family(slots);
    family.init_all();
    // Each hit keeps a pointer to its entry here, so the array has to outlive the hits.
    lv2::UrlEntry urls[] = {{.text = "/a/1.htm", .content_type = 2},
                            {.text = "/a/2.htm", .content_type = 2},
                            {.text = "/b/c/3.gif", .content_type = 3}};
    lv2::HitPool pool;
    lv2::Visitor visitor;
    for (int visit = 1; visit <= 200; ++visit) {
        // One Visitor object serves all rounds; the new number makes each round a visit of its
        // own.
        visitor.visit_number = visit;
        for (const lv2::UrlEntry& u : urls) {
            lv2::Hit hit;
            hit.url = &u;
            hit.bytes = 10;
            visitor.hits.push_back(hit, pool);
        }
        family.count_visit(visitor);
        // Without this the next count_visit() would count the earlier rounds' hits again.
        visitor.hits.clear(pool);
    }
    // 600 hits give just /a/ and /b/; at the default depth of 1, /b/c/3.gif falls under /b/.
    EXPECT_EQ(family.directory_key_count(), 2u);
    ASSERT_TRUE(family.init_results(LV2_REPORT_TOP_DIRECTORIES));
    const lv2::reports::ContentEntry* a = family.list(LV2_REPORT_TOP_DIRECTORIES).next();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->url->text, "/a/");
    // Two of the three URLs lie in /a/, so 200 rounds give 400 hits but 200 visits.
    EXPECT_EQ(a->hits, 400);
    EXPECT_EQ(a->visits, 200);
    family.uninit_all();
}

TEST(ReportSlots, HitsFailingTheFiltersAreCountedNowhere) {
    // An exclude filter on URLs /b*: the hit /b.gif of the first visit is counted nowhere, not
    // even in bytes; the second visit (only /b.htm) reaches no accumulator.
    constexpr char GS = '\x1D', RS = '\x1E', US = '\x1F';
    // The characters are listed one by one because a hex escape in a string literal takes in each
    // hex digit that follows: \x1E and 08 written together would be read as one longer escape.
    std::string filter{GS, 'x', GS, RS, '0', '8', 'i', 'w', US};
    filter += std::string("/b*") + US + RS + GS;
    std::string log = line("1.1.1.1", 0, "/a.htm", 200, 10) +
                      line("1.1.1.1", 5, "/b.gif", 200, 500) + line("2.2.2.2", 0, "/b.htm", 200, 7);
    reports_test::Run run(log, {LV2_REPORT_SUMMARY_DATA, LV2_REPORT_TOTALS_BY_DAY_OF_WEEK,
                                LV2_REPORT_TOP_URLS, LV2_REPORT_BANDWIDTH_BY_HOUR});
    // Added before read(), as the filter is applied while the hits are counted.
    ASSERT_EQ(Filters_AddFilter3(filter.c_str()), 1);
    run.read();
    auto rows = top_rows(4);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].url, "/a.htm");
    Lv2TimeTripleRow week{};
    ReportTotalsByDayOfWeek_Totals(&week);
    EXPECT_EQ(count(week.visits), 1);
    EXPECT_EQ(count(week.hits), 1);
    Lv2Currency received = 0, sent = 0;
    // Only the 10 bytes of /a.htm remain; the 500 and the 7 belong to filtered hits.
    EXPECT_EQ(count(ReportBandwidthByHour_Totals(&received, &sent)), 10);
    ReportSummaryData_Init();
    int32_t ok = 0;
    EXPECT_EQ(count(ReportSummaryData_GetResult(1, &ok)), 1);
    // The duration still runs to the visit's last hit, whatever that hit's filter result.
    EXPECT_EQ(count(ReportSummaryData_GetResult(4, &ok)), 5);
}

TEST(ReportSums, ByteCountsSaturateInsteadOfGoingNegative) {
    // 1100 hits of 2^53 bytes each pass 2^63: every sum and its Currency scaling hold at the
    // largest value. A bytes column past 2^53 counts as 0 and is counted as bad.
    std::string log;
    // 2^63 / 2^53 = 1024, so the 1024th hit is the first to take the sum past INT64_MAX and the
    // rest must leave it there. One second between hits keeps them in a single visit.
    for (long i = 0; i < 1100; ++i) log += line("1.1.1.1", i, "/big.zip", 200, 1L << 53);
    // The bytes column is 2^64 + 1, which would come out as 1 if the parser let it wrap round in
    // 64 bits.
    log +=
        "3.3.3.3 - - [13/Jul/2006:00:00:00 +0000] \"GET /x.htm HTTP/1.1\" 200 "
        "18446744073709551617 \"-\" \"Agent/1.0\"\n";
    reports_test::Run run(log, {LV2_REPORT_TOP_URLS, LV2_REPORT_BANDWIDTH_BY_HOUR});
    run.read();
    const Lv2RunStats stats = run.stats();
    // The line with the bad bytes column still counts as a hit; only its bytes are lost.
    EXPECT_EQ(stats.hits, 1101);
    EXPECT_EQ(stats.hit_bytes, INT64_MAX);
    EXPECT_EQ(stats.bytes_reported, INT64_MAX);
    EXPECT_EQ(stats.bad_bytes, 1);
    ASSERT_EQ(Report_TopContent_InitResults(LV2_REPORT_TOP_URLS), 1);
    Lv2TopContentRow row{};
    int32_t more = 0;
    Report_TopContent_NextResult(&row, LV2_REPORT_TOP_URLS, &more);
    EXPECT_EQ(reports_test::take(row.url), "/big.zip");
    EXPECT_EQ(Lv2Currency{row.bytes}, INT64_MAX);  // a copy: the record is packed
    // Runs through the remaining rows, freeing the text each call hands over.
    while (more != 0) {
        Report_TopContent_NextResult(&row, LV2_REPORT_TOP_URLS, &more);
        Lv2_FreeBstr(row.url);
    }
    Lv2TopContentRow totals{};
    Report_TopContent_Totals(&totals, LV2_REPORT_TOP_URLS);
    EXPECT_EQ(Lv2Currency{totals.bytes}, INT64_MAX);
    Lv2Currency received = 0, sent = 0;
    EXPECT_EQ(ReportBandwidthByHour_Totals(&received, &sent), INT64_MAX);
    EXPECT_GE(sent, 0);
}
