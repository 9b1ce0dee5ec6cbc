// The exported C interface: options, dates, small exports and the report hook.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2dll.h"
#include "reports_run.h"
#include "test_files.h"

namespace {

// Calls the library's exported C functions and checks their return codes, out-parameters, records
// and strings. Tests that read logs set options after Lv2_InitRun, read, and copy the statistics
// before Lv2_UnInitRun closes the run. The analysis window and the spam check outlive a run, so
// tests that change them also put them back. Failure messages arrive through the report hook,
// whose context pointer leads back to a collecting object on the test's stack, so the hook is
// removed before that object goes away.
struct Reports {
    std::vector<std::pair<std::string, std::string>> failures;
    static void hook(int32_t kind, const char* caption, const char* text, void* ctx) {
        // Other kinds pass by unrecorded, so the size of failures counts failures alone.
        if (kind == LV2_HOOK_FAILURE)
            static_cast<Reports*>(ctx)->failures.emplace_back(caption, text);
    }
};

// Takes ownership of b: the text is copied first and the BSTR freed after, so a string may be
// passed here only once. Null becomes an empty string, which a caller can't tell from an empty
// text.
std::string text_of(BSTR b) {
    std::string s = b ? std::string(b) : std::string();
    Lv2_FreeBstr(b);
    return s;
}

TEST(CInterface, OptionRangesAreEnforced) {
    Lv2_InitRun();
    struct Case {
        // The result is the setter's return value: 1 for accepted, 0 for refused. The rows sit on
        // the edges of the ranges: redirect mode 3 passes and 4 doesn't, redirect hits start at 1
        // while redirect seconds start at 0, and ids 0 and LV2_OPT_COUNT are refused as lying
        // outside the options.
        int32_t id, value, result;
    } cases[] = {
        {LV2_OPT_REDIRECT_MODE, 0, 0},
        {LV2_OPT_REDIRECT_MODE, 4, 0},
        {LV2_OPT_REDIRECT_MODE, 3, 1},
        {LV2_OPT_REDIRECT_HITS, 0, 0},
        {LV2_OPT_REDIRECT_SECONDS, 0, 1},
        {LV2_OPT_VISIT_TIMEOUT, 0, 1},
        {LV2_OPT_COUNT, 1, 0},
        {0, 1, 0},
        {LV2_OPT_REDIRECT_SECONDS, -1, 0},
        {LV2_OPT_VISIT_TIMEOUT, -5, 0},
        {LV2_OPT_REDIRECT_HITS, 1, 1},
        {LV2_OPT_SLASH_IS_PAGE, 77, 1},
    };
    for (auto& c : cases)
        EXPECT_EQ(SetOption_Long(c.id, c.value), c.result) << c.id << "=" << c.value;
    // The 64-bit form takes any time for the window and only 32-bit values elsewhere.
    EXPECT_EQ(SetOption_Int64(LV2_OPT_WINDOW_END, INT64_C(253402300799)), 1);
    EXPECT_EQ(SetOption_Int64(LV2_OPT_WINDOW_START, INT64_MIN), 1);
    // 1 << 33 is 8589934592, which doesn't fit in 32 bits. It has to be refused as a whole and not
    // cut down to its low half.
    EXPECT_EQ(SetOption_Int64(LV2_OPT_REDIRECT_HITS, INT64_C(1) << 33), 0);
    EXPECT_EQ(SetOption_Int64(LV2_OPT_REDIRECT_HITS, 0), 0);
    EXPECT_EQ(SetOption_Int64(LV2_OPT_COUNT, 1), 0);
    // This also replaces the 253402300799 set above. The window is kept after the run, so both of
    // its ends are left wide open for later tests.
    EXPECT_EQ(SetOption_Int64(LV2_OPT_WINDOW_END, INT64_MAX), 1);
    EXPECT_EQ(SetOption_String(LV2_TEXT_OPT_KEPT + 1, "x"), 0);
    // A null text is accepted for this option, whereas an id past LV2_TEXT_OPT_KEPT is refused
    // whatever the text.
    EXPECT_EQ(SetOption_String(LV2_TEXT_OPT_INTERNAL_PREFIX, nullptr), 1);
    EXPECT_EQ(SetOption_String(LV2_TEXT_OPT_SITE_DOMAIN, "example.com"), 1);
    EXPECT_EQ(SetDebugFlag(5), 5);
    Lv2_UnInitRun();
}

// The analysis window and the spam check are kept from run to run (Lv2_InitRun resets the other
// options): a second run that sets neither still reads with both.
TEST(CInterface, SecondRunKeepsTheWindowAndTheSpamCheck) {
    engine_test::TempDir dir;
    ASSERT_NE(Spam_InitApp(), 0);
    ASSERT_EQ(Spam_AddToCache(LV2_SPAM_ALWAYS, 0, 0, "spam.example", nullptr), 1);
    std::string spam = engine_test::clf_line("10.0.0.1", 150);
    spam.replace(spam.find("\"-\""), 3, "\"http://www.spam.example/x\"");
    const std::string log = dir.write("a.log", spam + engine_test::clf_line("10.0.0.2", 160) +
                                                   engine_test::clf_line("10.0.0.3", 300));
    Lv2Date_SetLocalZone("UTC");
    // This first run reads no log. It exists only to set the three options that the second run
    // must still have.
    Lv2_InitRun();
    ASSERT_EQ(SetOption_Long(LV2_OPT_WINDOW_START, 100), 1);
    ASSERT_EQ(SetOption_Long(LV2_OPT_WINDOW_END, 200), 1);
    ASSERT_EQ(SetOption_Long(LV2_OPT_SPAM_CHECK, 1), 1);
    Lv2_UnInitRun();

    Lv2_InitRun();
    reports_test::read_logs({log});
    // Copied while the run is still open, so the checks can follow Lv2_UnInitRun.
    const Lv2RunStats stats = reports_test::run_stats();
    Lv2_UnInitRun();
    // Hits count the spam line at 150 too, since it lies inside the window 100 to 200. Only its
    // visit is held back, which leaves one of the two visits reported.
    EXPECT_EQ(stats.hits, 2);                            // 150 and 160
    EXPECT_EQ(stats.skipped[LV2_SKIP_AFTER_WINDOW], 1);  // 300
    EXPECT_EQ(stats.visits_reported, 1);                 // not the spam referrer's visit
    ASSERT_EQ(Spam_UnInitApp(), 1);
    // Kept for the tests after this one too: put them back.
    SetOption_Int64(LV2_OPT_WINDOW_START, INT64_MIN);
    SetOption_Int64(LV2_OPT_WINDOW_END, INT64_MAX);
    SetOption_Long(LV2_OPT_SPAM_CHECK, 0);
}

// With the window set, a line past its end is skipped and counted and the log reads on: a wrong
// server clock's line, and a request written after a later one at the window's end.
TEST(CInterface, LinesPastTheWindowEndDoNotEndTheLog) {
    engine_test::TempDir dir;
    using engine_test::clf_line;
    // The times step out of the window and back in twice: 110, 80000, 150, 203, 198. If reading
    // stopped at the first line past 200, only the hit at 110 would be counted.
    const std::string log =
        dir.write("a.log", clf_line("10.0.0.1", 110) + clf_line("10.0.0.1", 80000) +
                               clf_line("10.0.0.2", 150) + clf_line("10.0.0.3", 203) +
                               clf_line("10.0.0.4", 198));
    Lv2Date_SetLocalZone("UTC");
    Lv2_InitRun();
    ASSERT_EQ(SetOption_Long(LV2_OPT_WINDOW_START, 100), 1);
    ASSERT_EQ(SetOption_Long(LV2_OPT_WINDOW_END, 200), 1);
    reports_test::read_logs({log});
    const Lv2RunStats stats = reports_test::run_stats();
    Lv2_UnInitRun();
    // Lv2_InitRun wouldn't clear the window, so a later test would silently lose its lines outside
    // 100 to 200 without these two calls.
    SetOption_Int64(LV2_OPT_WINDOW_START, INT64_MIN);
    SetOption_Int64(LV2_OPT_WINDOW_END, INT64_MAX);
    EXPECT_EQ(stats.hits, 3);                            // 110, 150 and 198
    EXPECT_EQ(stats.skipped[LV2_SKIP_AFTER_WINDOW], 2);  // 80000 and 203
    // Skipped lines don't move the last time: it is 198, although 80000 and 203 were read before
    // that line.
    EXPECT_EQ(stats.last_time, 198);
}

// The options of content types and redirect pruning, set through SetOption_Long, change what a
// run reads: each case is read with the option on and off.
TEST(CInterface, ContentAndRedirectOptionsEndToEnd) {
    using reports_test::line;
    // What one run showed. The defaults stand for a run without any Top URLs row, which is what
    // the ignored-request cases expect: an empty url and type 0. The defaulted comparison lets one
    // EXPECT_EQ check all the fields.
    struct Seen {
        std::int64_t hits = 0, ignored = 0, pruned = 0;
        std::string url = {};  // the first Top URLs row
        std::int32_t type = 0;
        bool operator==(const Seen&) const = default;
    };
    struct Case {
        const char* what;
        int32_t option;
        std::string log;
        Seen on, off;  // the run with the option 1 (or the value named), and with 0
        // Switches use 1 and 0. The redirect cases name two limits instead, one just wide enough
        // for their log and one too narrow.
        int32_t on_value = 1;
        int32_t off_value = 0;
    };
    // The first half of both pruning cases: a 302 at second 0 whose referrer a later request
    // repeats. With the seconds option that request comes at second 5, inside a limit of 10 but
    // not of 4. With the hits option it is the third line after the redirect, inside a limit of 3
    // but not of 2. A pruned redirect still counts as a hit.
    const std::string redirect = line("1.1.1.1", 0, "/old.htm", 302, 10, "http://r.example/");
    const Case cases[] = {
        {.what = "a URL ending in / is a page",
         .option = LV2_OPT_SLASH_IS_PAGE,
         .log = line("1.1.1.1", 0, "/docs/"),
         .on = {.hits = 1, .url = "/docs/", .type = LV2_CONTENT_PAGE},
         .off = {.hits = 1, .url = "/docs/", .type = LV2_CONTENT_OTHER}},
        {.what = "methods other than GET, HEAD and POST are ignored",
         .option = LV2_OPT_IGNORE_OTHER_METHODS,
         .log = line("1.1.1.1", 0, "/a.htm", 200, 10, "-", "A", "PUT"),
         .on = {.ignored = 1},
         .off = {.hits = 1, .url = "/a.htm", .type = LV2_CONTENT_PAGE}},
        {.what = "HEAD requests are ignored",
         .option = LV2_OPT_IGNORE_HEAD,
         .log = line("1.1.1.1", 0, "/a.htm", 200, 10, "-", "A", "HEAD"),
         .on = {.ignored = 1},
         .off = {.hits = 1, .url = "/a.htm", .type = LV2_CONTENT_PAGE}},
        {.what = "POST requests are scripts",
         .option = LV2_OPT_POST_IS_SCRIPT,
         .log = line("1.1.1.1", 0, "/a.htm", 200, 10, "-", "A", "POST"),
         .on = {.hits = 1, .url = "/a.htm", .type = LV2_CONTENT_SCRIPT},
         .off = {.hits = 1, .url = "/a.htm", .type = LV2_CONTENT_PAGE}},
        {.what = "a redirect is pruned when its referrer comes back within the seconds",
         .option = LV2_OPT_REDIRECT_SECONDS,
         .log = redirect + line("1.1.1.1", 5, "/new.htm", 200, 20, "http://r.example/"),
         .on = {.hits = 2, .pruned = 1, .url = "/new.htm", .type = LV2_CONTENT_PAGE},
         .off = {.hits = 2, .url = "/new.htm", .type = LV2_CONTENT_PAGE},
         .on_value = 10,
         .off_value = 4},
        {.what = "a redirect is pruned when its referrer comes back within the hits",
         .option = LV2_OPT_REDIRECT_HITS,
         .log = redirect + line("1.1.1.1", 1, "/x.gif") + line("1.1.1.1", 2, "/y.gif") +
                line("1.1.1.1", 3, "/new.htm", 200, 20, "http://r.example/"),
         .on = {.hits = 4, .pruned = 1, .url = "/new.htm", .type = LV2_CONTENT_PAGE},
         .off = {.hits = 4, .url = "/new.htm", .type = LV2_CONTENT_PAGE},
         .on_value = 3,
         .off_value = 2},
        {.what = "default page names are cut from URLs",
         .option = LV2_OPT_TRIM_DEFAULT_PAGES,
         .log = line("1.1.1.1", 0, "/shop/index.htm"),
         .on = {.hits = 1, .url = "/shop/", .type = LV2_CONTENT_PAGE},
         .off = {.hits = 1, .url = "/shop/index.htm", .type = LV2_CONTENT_PAGE}},
    };
    engine_test::TempDir dir;
    for (const Case& c : cases) {
        // Each case writes the same file name again, and both of its runs read that one file.
        const std::string log = dir.write("a.log", c.log);
        for (const bool on : {true, false}) {
            Seen seen;
            const Lv2RunStats stats = reports_test::run_logs(
                {log},
                [&] {
                    FileTypes_Init();
                    FileTypes_Add(".htm", LV2_CONTENT_PAGE, 0);
                    FileTypes_Add(".gif", LV2_CONTENT_IMAGE, 0);
                    DefaultPageNames_Add("/index.htm");
                    Reports_InitReport(LV2_REPORT_TOP_URLS, 0, 1);
                    // A failed ASSERT leaves only this lambda, not the test, so the run would
                    // still go on and the comparison below would report as well.
                    ASSERT_EQ(SetOption_Long(c.option, on ? c.on_value : c.off_value), 1);
                },
                [&] {
                    // With no rows there is nothing to fetch, and seen keeps its empty url and
                    // type 0.
                    if (Report_TopContent_InitResults(LV2_REPORT_TOP_URLS) == 0) return;
                    Lv2TopContentRow row{};
                    int32_t more = 0;
                    Report_TopContent_NextResult(&row, LV2_REPORT_TOP_URLS, &more);
                    seen.url = text_of(row.url);
                    seen.type = row.content_type;
                    // The remaining rows aren't compared, but each brings a string that the caller
                    // has to free, so they are read until more drops to 0.
                    while (more != 0) {
                        Report_TopContent_NextResult(&row, LV2_REPORT_TOP_URLS, &more);
                        Lv2_FreeBstr(row.url);
                    }
                });
            seen.hits = stats.hits;
            seen.ignored = stats.skipped[LV2_SKIP_IGNORED];
            seen.pruned = stats.redirects_pruned;
            const Seen& expected = on ? c.on : c.off;
            // The fields are spelled out because Seen has no stream operator, and GoogleTest would
            // otherwise print it as raw bytes.
            EXPECT_EQ(seen, expected) << c.what << (on ? " (on)" : " (off)") << ": " << seen.hits
                                      << " hits, " << seen.ignored << " ignored, " << seen.pruned
                                      << " pruned, '" << seen.url << "' type " << seen.type;
        }
    }
}

TEST(CInterface, SmallExports) {
    // A currency value is an integer counting ten-thousandths, so 7 becomes 7 * 10000 = 70000.
    EXPECT_EQ(Lv2_EchoCurrency(7), 70000);
    EXPECT_DOUBLE_EQ(Lv2_EchoDouble(2.5), 2.5);
    EXPECT_EQ(Lv2_IsDebugBuild(), 0);
    Lv2TestUdt udt{};
    ASSERT_EQ(Lv2_GetTestUdt(&udt), &udt);
    EXPECT_EQ(udt.c, -1);
    EXPECT_EQ(udt.l, -12345678);
    EXPECT_DOUBLE_EQ(udt.dbl, 100.5);
    // Both texts of the record belong to the caller. text_of frees them while checking, so neither
    // may be used again afterwards.
    EXPECT_EQ(text_of(udt.text_a), "This is StringA!");
    EXPECT_EQ(text_of(udt.text_b).size(), 8u);
    EXPECT_EQ(udt.e, 1234);
    std::string version = text_of(Lv2Dll_GetFileVersionBstr());
    // Three dots mean a version of four parts. The numbers themselves are left unchecked, so a new
    // version doesn't break the test.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3);
    EXPECT_EQ(Lv2_PredictMemorySuccess(Lv2_EchoCurrency(1)), 0);
    EXPECT_EQ(Lv2_PredictMemorySuccess(-10000), 0);
    Lv2Currency phys = 0, virt = 0, total = 0;
    EXPECT_EQ(Lv2_GetMemoryAsCurrency(&phys, &virt, &total), total);
    EXPECT_GT(phys, 0);
    EXPECT_GE(virt, phys);
    EXPECT_EQ(Pool_WalkInit(42), 42);
    void* block = Lv2_Malloc(16);
    EXPECT_NE(block, nullptr);
    Lv2_Free(block);
}

TEST(CInterface, DateTexts) {
    EXPECT_EQ(Lv2Date_UtcStringToUtc("2006-07-13 10:00:00"), 1152784800);
    EXPECT_EQ(Lv2Date_UtcStringToUtc("2006-07-13T10:00:00"), 1152784800);
    // The seconds are required. 0 is the answer for a text that can't be read, as it is for null.
    EXPECT_EQ(Lv2Date_UtcStringToUtc("2006-07-13 10:00"), 0);
    EXPECT_EQ(Lv2Date_UtcStringToUtc(nullptr), 0);
    // 13:55:36 at -0700 is 20:55:36 UTC, so the zone is added back. The next function returns that
    // zone alone, as seconds west of UTC: 7 * 3600 = 25200.
    EXPECT_EQ(ClfStringToUtc("10/Oct/2000:13:55:36 -0700"), 971211336);
    EXPECT_EQ(ClfStringToUtc(""), 0);
    EXPECT_EQ(ClfStringToLocalSecondsBehind("10/Oct/2000:13:55:36 -0700"), 25200);
    EXPECT_EQ(Lv2Date_SetTz(nullptr), 1);
}

TEST(CInterface, LocalZoneConversions) {
    ASSERT_EQ(Lv2Date_SetLocalZone("No/Such_Zone"), -1);
    ASSERT_EQ(Lv2Date_SetLocalZone("Europe/Berlin"), 0);
    EXPECT_EQ(Lv2Date_LocalStringToUtc("2006-07-13 12:00:00"), 1152784800);  // summer: UTC+2
    Lv2Tm tm{};
    ASSERT_EQ(Lv2Date_localtime(1152784800, &tm), 0);
    EXPECT_EQ(tm.tm_hour, 12);
    EXPECT_EQ(tm.tm_isdst, 1);
    TimeZoneContext ctx{};
    TimeZoneContext_Save(&ctx);
    // The offset is that of standard time, UTC+1, and negative because it lies east. Summer time
    // isn't included in it, although the date converted above had tm_isdst 1; daylight only says
    // that the zone has such a time.
    EXPECT_EQ(ctx.offset_west, -3600);
    EXPECT_EQ(ctx.daylight, 1);
    ASSERT_EQ(Lv2Date_gmtime(1152784800, &tm), 0);
    EXPECT_EQ(tm.tm_hour, 10);
    // Times before 1970 are refused with 1, where success is 0.
    EXPECT_EQ(Lv2Date_gmtime(-5, &tm), 1);
    ASSERT_EQ(Lv2Date_SetLocalZone("UTC"), 0);
    // The same text read as UTC comes out 7200 seconds later than under Berlin's summer time.
    EXPECT_EQ(Lv2Date_LocalStringToUtc("2006-07-13 12:00:00"), 1152792000);
}

TEST(CInterface, SetTzAndMktimeUseTheRuntimeZone) {
    ASSERT_EQ(Lv2Date_SetTz("America/New_York"), 0);
    Lv2Tm tm{};
    // The fields count as in the C library: years from 1900 and months from 0, so 106, 6 and 13
    // are 13 July 2006.
    tm.tm_year = 106;
    tm.tm_mon = 6;
    tm.tm_mday = 13;
    tm.tm_hour = 12;
    // -1 leaves it to the zone whether summer time applies. The call writes its finding back,
    // hence the 1 checked below.
    tm.tm_isdst = -1;
    EXPECT_EQ(Lv2Date_mktime(&tm), 1152806400);  // 16:00 UTC
    EXPECT_EQ(tm.tm_isdst, 1);
    ASSERT_EQ(Lv2Date_SetTz("GMT+05:00"), 0);
    tm = Lv2Tm{};
    tm.tm_year = 106;
    tm.tm_mday = 1;
    // The sign follows the POSIX manner: "GMT+05:00" lies five hours behind UTC, so local midnight
    // of 1 January 2006 is 05:00 UTC. Reading it as east would be ten hours off.
    EXPECT_EQ(Lv2Date_mktime(&tm), 1136073600 + 5 * 3600);
    EXPECT_EQ(Lv2Date_SetTz(""), 0);
}

TEST(CInterface, ClassificationExports) {
    Lv2_InitRun();
    FileTypes_Init();
    EXPECT_EQ(FileTypes_Add(".htm", 2, 0), 1);
    EXPECT_EQ(FileTypes_Add(nullptr, 2, 0), 0);
    SpecialPaths_Init();
    EXPECT_EQ(SpecialPaths_Add("/private/*", 8), 1);
    EXPECT_EQ(Parse_GetContentType("/a/B.HTM", 2), 2);
    // The special path wins over the .htm suffix, giving 8 and not 2, and like the suffix it is
    // matched without regard to case.
    EXPECT_EQ(Parse_GetContentType("/PRIVATE/a.htm", 2), 8);
    EXPECT_EQ(Parse_GetContentType("/a.htm", 4), 5);
    // The numbers after the texts are their lengths, 11 for "example.com" and 5 for "/shop". A
    // length of 0 makes the domain match nothing, even with a valid pointer.
    EXPECT_EQ(ReferrerIsInternal("http://shop.example.com/x", "example.com", 11, nullptr, 0), 1);
    EXPECT_EQ(ReferrerIsInternal("http://example.com/Shop/cart", "example.com", 11, "/shop", 5), 1);
    EXPECT_EQ(ReferrerIsInternal("http://example.com/", "example.com", 0, nullptr, 0), 0);
    EXPECT_EQ(lv_cmp_hostnames("example.com", "www.example.com"), 1);
    EXPECT_EQ(lv_cmp_hostnames(nullptr, "x"), 0);
    // Returns how many names are held so far, 1 and then 2, and not a plain success flag.
    EXPECT_EQ(DefaultPageNames_Add("/index.htm"), 1);
    EXPECT_EQ(DefaultPageNames_Add("/default.htm"), 2);
    EXPECT_EQ(TrackerDefs_Add("visitor", 1), 1);
    // Started at -1 so that a counter the call never wrote would show up. The empty text must then
    // set them to 0, not leave the earlier ones.
    int32_t c = -1, s = -1, t = -1;
    EXPECT_EQ(CountCommasSpacesAndTabs("a, b\tc", &c, &s, &t), 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(CountCommasSpacesAndTabs("", &c, &s, &t), 1);
    EXPECT_EQ(c + s + t, 0);
    EXPECT_EQ(CountCommasSpacesAndTabs(nullptr, &c, &s, &t), 0);
    Lv2_UnInitRun();
}

TEST(CInterface, ReadingWithoutFilesReportsAndStops) {
    Reports reports;
    Lv2_SetReportHook(&Reports::hook, &reports);
    Lv2_InitRun();
    EXPECT_EQ(SuperLog2_ProcessSomeLines(10), 0);
    EXPECT_EQ(SuperLog2_ProcessSomeLines(0), 0);
    // Both calls return 0, but the failure is reported just once.
    ASSERT_EQ(reports.failures.size(), 1u);
    EXPECT_EQ(reports.failures[0].first, "_ReadNextLineFromAnyLogSet");
    EXPECT_EQ(reports.failures[0].second, "No more logsets to select");
    Lv2_UnInitRun();
    // The hook holds the address of the local reports, so it must be taken out before the test
    // returns.
    Lv2_SetReportHook(nullptr, nullptr);
}

TEST(CInterface, LogSetStatusAndFreeStandingSets) {
    Lv2LogSet* set = LogSet_New();
    ASSERT_NE(set, nullptr);
    Lv2LogSetStatus status{};
    ASSERT_EQ(LogSet_GetStatus(&status, set), &status);
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(text_of(status.current_line), "no cur log");
    // The path is a second string owned by the caller. It isn't checked here, only freed.
    Lv2_FreeBstr(status.current_path);
    EXPECT_EQ(SuperLog2_OpenNextLog(set), 0);
    LogSet_Free(set);
}

// A report hook that throws from inside an export: the export catches it at its boundary, reports
// it under its own name and returns normally.
struct ThrowingHook {
    std::vector<std::string> failures;
    static void hook(int32_t kind, const char* caption, const char* text, void* ctx) {
        auto* self = static_cast<ThrowingHook*>(ctx);
        // Throws for debug output only. The export's own failure report comes back through this
        // same hook, so that kind has to be recorded normally.
        if (kind == LV2_HOOK_DEBUG) throw std::runtime_error(std::string("hook refused ") + text);
        self->failures.push_back(std::string(caption) + ": " + text);
    }
};

TEST(CInterface, AnExceptionInsideAnExportIsCaughtAndReported) {
    ThrowingHook hook;
    Lv2_SetReportHook(&ThrowingHook::hook, &hook);
    // The text goes to the hook as debug output, the hook throws, and the export catches that and
    // calls the hook a second time with the failure checked below.
    Lv2_OutputDebugString("x");
    Lv2_SetReportHook(nullptr, nullptr);
    ASSERT_EQ(hook.failures.size(), 1u);
    EXPECT_EQ(hook.failures[0], "Lv2_OutputDebugString: stopped by an exception: hook refused x");
}

}  // namespace
