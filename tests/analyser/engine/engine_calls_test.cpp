// The typed calls above the binding: the engine's answers as names, the kinds and records handed
// over, and a content report's rows read by its index.
#include "analyser/engine/engine_calls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/analyser/reports/recording_engine.h"

namespace {

using reports_test::RecordingEngine;

// Runs the EngineCalls functions against a fake engine that notes each call as text and gives back
// numbers scripted under the export's name. Each test therefore checks two sides: what the caller
// gets, and exactly which arguments reached the engine. Reports are read through ContentRows, for
// which a small subclass of the fake supplies the rows.
TEST(EngineCallsTest, DnsCacheAnswersAreNamed) {
    struct Case {
        std::int64_t answer;
        EngineCalls::DnsCheck expected;
    };
    for (const Case& c :
         {Case{0, EngineCalls::DnsCheck::Empty}, Case{1, EngineCalls::DnsCheck::NotAddress},
          Case{2, EngineCalls::DnsCheck::Cached}, Case{3, EngineCalls::DnsCheck::Pending},
          Case{4, EngineCalls::DnsCheck::StartLookup}}) {
        // A new fake for each case, so that the recorded calls hold just the one made here.
        RecordingEngine fake;
        fake.answers["Dns2_CheckCache"] = {c.answer};
        EXPECT_EQ(EngineCalls::CheckDnsCache(fake, "10.0.0.1"), c.expected) << c.answer;
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"Dns2_CheckCache(10.0.0.1)"}));
    }
}

TEST(EngineCallsTest, TrackersLogsAndFiltersGoOverAsTheEngineTakesThem) {
    RecordingEngine fake;
    // Scripted answers are used up in order: the first tracker gets 1 and succeeds, the second
    // gets 0 and fails.
    fake.answers["TrackerDefs_Add"] = {1, 0};
    fake.answers["SuperLog2_AddLog"] = {1};
    fake.answers["Filters_AddFilter3"] = {1, 0, 2};
    EXPECT_TRUE(EngineCalls::AddTracker(fake, "uid", EngineCalls::TrackerKind::User));
    EXPECT_FALSE(EngineCalls::AddTracker(fake, "PHPSESSID", EngineCalls::TrackerKind::Session));
    // Times past 2038 cross cut to 32 bits, as the engine keeps them.
    EXPECT_TRUE(EngineCalls::AddLog(fake, {.set_index = 1,
                                           .path = "/logs/a.log",
                                           .size = 5000000000,
                                           .first_time = 1152792309,
                                           .last_time = 4294967296 + 5}));
    EXPECT_TRUE(EngineCalls::AddFilter(fake, "f1"));
    EXPECT_FALSE(EngineCalls::AddFilter(fake, "f2"));
    EXPECT_FALSE(EngineCalls::AddFilter(fake, "f3")) << "only 1 is success";
    // User crosses as 1 and Session as 2. The last time, 4294967296 + 5, is 2^32 + 5, so its low
    // 32 bits leave 5, while the size of 5000000000 crosses whole.
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{
                  "TrackerDefs_Add(uid, 1)", "TrackerDefs_Add(PHPSESSID, 2)",
                  "SuperLog2_AddLog(1, /logs/a.log, 5000000000, 1152792309, 5)",
                  "Filters_AddFilter3(f1)", "Filters_AddFilter3(f2)", "Filters_AddFilter3(f3)"}));
}

// A fake serving two rows of Top URLs.
class TwoRows : public RecordingEngine {
public:
    std::int32_t Report_TopContent_InitResults(std::int32_t index) override {
        // Overriding replaces the fake's own version, so the call has to be recorded here for the
        // list of calls to be complete.
        Record({"Report_TopContent_InitResults", {std::to_string(index)}});
        return 1;
    }
    std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t index) override {
        Record({"Report_TopContent_NextResult", {std::to_string(index)}});
        // Comes after Record, so the call that finds the end is noted too.
        if (served_ == 2) return std::nullopt;
        // The braced fields are evaluated in the order written, so served_ is already raised when
        // hits is computed: the first row is "/1" with 10000 hits, the second "/2" with 20000.
        return TopContentRow{.url = "/" + std::to_string(++served_), .hits = served_ * 10000};
    }

private:
    int served_ = 0;
};

TEST(EngineCallsTest, ContentRowsAreReadOneAtATimeByTheReportsIndex) {
    TwoRows fake;
    // Creating the object starts the report; InitResults appears just once in the calls below, and
    // Any() adds none.
    EngineCalls::ContentRows rows(fake, LV2_REPORT_TOP_URLS);
    EXPECT_TRUE(rows.Any());
    std::vector<std::string> urls;
    while (std::optional<TopContentRow> row = rows.Next()) urls.push_back(row->url);
    EXPECT_EQ(urls, (std::vector<std::string>{"/1", "/2"}));
    EXPECT_EQ(rows.Totals().hits, 0);
    // Two rows take three NextResult calls, the last one finding the end. Each call carries 4, the
    // index of the Top URLs report.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{
                              "Report_TopContent_InitResults(4)", "Report_TopContent_NextResult(4)",
                              "Report_TopContent_NextResult(4)", "Report_TopContent_NextResult(4)",
                              "Report_TopContent_Totals(4)"}));

    // Nothing is scripted for this fake, so the report starts without rows and Any() is false.
    RecordingEngine empty;
    EXPECT_FALSE(EngineCalls::ContentRows(empty, LV2_REPORT_TOP_IMAGES).Any());
}

}  // namespace
