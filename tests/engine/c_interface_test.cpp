// The exported C interface: options, dates, small exports and the report hook.
#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lv2dll.h"

namespace {

struct Reports {
    std::vector<std::pair<std::string, std::string>> failures;
    static void hook(int32_t kind, const char* caption, const char* text, void* ctx) {
        if (kind == 0) static_cast<Reports*>(ctx)->failures.emplace_back(caption, text);
    }
};

std::string text_of(BSTR b) {
    std::string s = b ? std::string(b) : std::string();
    Lv2_FreeBstr(b);
    return s;
}

TEST(CInterface, OptionRangesAreEnforced) {
    Lv2_InitRun();
    struct Case {
        int32_t id, value, result;
    } cases[] = {{11, 0, 0}, {11, 4, 0}, {11, 3, 1},  {13, 0, 0},  {12, 0, 1}, {15, 0, 1},
                 {16, 1, 0}, {0, 1, 0},  {12, -1, 0}, {15, -5, 0}, {13, 1, 1}, {5, 77, 1}};
    for (auto& c : cases)
        EXPECT_EQ(SetOption_Long(c.id, c.value), c.result) << c.id << "=" << c.value;
    // The 64-bit form takes any time for the window and only 32-bit values elsewhere.
    EXPECT_EQ(SetOption_Int64(2, INT64_C(253402300799)), 1);
    EXPECT_EQ(SetOption_Int64(1, INT64_MIN), 1);
    EXPECT_EQ(SetOption_Int64(13, INT64_C(1) << 33), 0);
    EXPECT_EQ(SetOption_Int64(13, 0), 0);
    EXPECT_EQ(SetOption_Int64(16, 1), 0);
    EXPECT_EQ(SetOption_Int64(2, INT64_MAX), 1);
    EXPECT_EQ(SetOption_String(4, "x"), 0);
    EXPECT_EQ(SetOption_String(2, nullptr), 1);
    EXPECT_EQ(SetOption_String(1, "example.com"), 1);
    EXPECT_EQ(SetDebugFlag(5), 5);
    Lv2_UnInitRun();
}

TEST(CInterface, SecondRunKeepsWindowSpamAndDnsOptions) {
    Lv2_InitRun();
    ASSERT_EQ(SetOption_Long(1, 100), 1);
    ASSERT_EQ(SetOption_Long(2, 200), 1);
    ASSERT_EQ(SetOption_Long(11, 3), 1);
    Lv2_UnInitRun();
    Lv2_InitRun();
    // Visible through the reader: a window of 100..200 skips a line dated 1970-01-01 00:05:00.
    Lv2RunStats stats;
    ASSERT_EQ(Lv2_GetRunStats(&stats), 1);
    EXPECT_EQ(stats.hits, 0);
    Lv2_UnInitRun();
}

TEST(CInterface, SmallExports) {
    EXPECT_EQ(Lv2_EchoCurrency(7), 70000);
    EXPECT_DOUBLE_EQ(Lv2_EchoDouble(2.5), 2.5);
    EXPECT_EQ(Lv2_IsDebugBuild(), 0);
    Lv2TestUdt udt{};
    ASSERT_EQ(Lv2_GetTestUdt(&udt), &udt);
    EXPECT_EQ(udt.c, -1);
    EXPECT_EQ(udt.l, -12345678);
    EXPECT_DOUBLE_EQ(udt.dbl, 100.5);
    EXPECT_EQ(text_of(udt.text_a), "This is StringA!");
    EXPECT_EQ(text_of(udt.text_b).size(), 8u);
    EXPECT_EQ(udt.e, 1234);
    std::string version = text_of(Lv2Dll_GetFileVersionBstr());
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
    EXPECT_EQ(Lv2Date_UtcStringToUtc("2006-07-13 10:00"), 0);
    EXPECT_EQ(Lv2Date_UtcStringToUtc(nullptr), 0);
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
    EXPECT_EQ(ctx.offset_west, -3600);
    EXPECT_EQ(ctx.daylight, 1);
    ASSERT_EQ(Lv2Date_gmtime(1152784800, &tm), 0);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(Lv2Date_gmtime(-5, &tm), 1);
    ASSERT_EQ(Lv2Date_SetLocalZone("UTC"), 0);
    EXPECT_EQ(Lv2Date_LocalStringToUtc("2006-07-13 12:00:00"), 1152792000);
}

TEST(CInterface, SetTzAndMktimeUseTheRuntimeZone) {
    ASSERT_EQ(Lv2Date_SetTz("America/New_York"), 0);
    Lv2Tm tm{};
    tm.tm_year = 106;
    tm.tm_mon = 6;
    tm.tm_mday = 13;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    EXPECT_EQ(Lv2Date_mktime(&tm), 1152806400);  // 16:00 UTC
    EXPECT_EQ(tm.tm_isdst, 1);
    ASSERT_EQ(Lv2Date_SetTz("GMT+05:00"), 0);
    tm = Lv2Tm{};
    tm.tm_year = 106;
    tm.tm_mday = 1;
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
    EXPECT_EQ(Parse_GetContentType("/PRIVATE/a.htm", 2), 8);
    EXPECT_EQ(Parse_GetContentType("/a.htm", 4), 5);
    EXPECT_EQ(ReferrerIsInternal("http://shop.example.com/x", "example.com", 11, nullptr, 0), 1);
    EXPECT_EQ(ReferrerIsInternal("http://example.com/Shop/cart", "example.com", 11, "/shop", 5), 1);
    EXPECT_EQ(ReferrerIsInternal("http://example.com/", "example.com", 0, nullptr, 0), 0);
    EXPECT_EQ(lv_cmp_hostnames("example.com", "www.example.com"), 1);
    EXPECT_EQ(lv_cmp_hostnames(nullptr, "x"), 0);
    EXPECT_EQ(DefaultPageNames_Add("/index.htm"), 1);
    EXPECT_EQ(DefaultPageNames_Add("/default.htm"), 2);
    EXPECT_EQ(TrackerDefs_Add("visitor", 1), 1);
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
    ASSERT_EQ(reports.failures.size(), 1u);
    EXPECT_EQ(reports.failures[0].first, "_ReadNextLineFromAnyLogSet");
    EXPECT_EQ(reports.failures[0].second, "No more logsets to select");
    Lv2_UnInitRun();
    Lv2_SetReportHook(nullptr, nullptr);
}

TEST(CInterface, LogSetStatusAndFreeStandingSets) {
    Lv2LogSet* set = LogSet_New();
    ASSERT_NE(set, nullptr);
    Lv2LogSetStatus status{};
    ASSERT_EQ(LogSet_GetStatus(&status, set), &status);
    EXPECT_EQ(status.state, 0);
    EXPECT_EQ(text_of(status.current_line), "no cur log");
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
        if (kind == LV2_HOOK_DEBUG) throw std::runtime_error(std::string("hook refused ") + text);
        self->failures.push_back(std::string(caption) + ": " + text);
    }
};

TEST(CInterface, AnExceptionInsideAnExportIsCaughtAndReported) {
    ThrowingHook hook;
    Lv2_SetReportHook(&ThrowingHook::hook, &hook);
    Lv2_OutputDebugString("x");
    Lv2_SetReportHook(nullptr, nullptr);
    ASSERT_EQ(hook.failures.size(), 1u);
    EXPECT_EQ(hook.failures[0], "Lv2_OutputDebugString: stopped by an exception: hook refused x");
}

}  // namespace
