// A fake engine that serves one report's rows: read from a fixture analysis document (the rows
// its Result elements hold, the totals its Totals hold) or set by a test. Every list of the
// report classes is answered from the same rows: InitResults (1 when there are rows), NextResult
// until they run out, Totals; every table (hours, weekdays, visit lengths) answers row i for the
// index i and the totals for any other; each call is recorded, so a test can count them. The
// Summary Data figures come from the summary map, the Visits Summary items from visits_summary.
// Days are engine times of their midnight in UTC, which Lv2Date_localtime answers.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/analyser/reports/recording_engine.h"

namespace reports_test {

// A whole count as Currency.
[[nodiscard]] constexpr Currency Count(std::int64_t value) {
    return value * 10000;
}

class FixtureEngine : public RecordingEngine {
public:
    // Counts by the names the documents use: Hits or PageViews, Visits, Bytes, GoodHits,
    // BadHits, TotalSeconds, AverageSeconds, MedianSeconds (Currency).
    using Counts = std::map<std::string, Currency, std::less<>>;
    struct Row {
        std::string url;
        Counts counts;
        EngineTime day = 0;  // the Date attribute's day, as its midnight (UTC)
        // Path Analysis: the page URLs of the path, in order; "" for a page the engine has no
        // URL for. NextResult's page count is the number of pages.
        std::vector<std::string> pages = {};
    };
    std::vector<Row> rows;
    Counts totals;
    // ReportSummaryData_GetResult items 1-5.
    std::map<std::int32_t, Currency> summary;
    // ReportVisitsSummary_GetResult items 1-14 (the days 11 and 13 as Currency engine times).
    std::map<std::int32_t, Currency> visits_summary;

    FixtureEngine() = default;
    // The rows and totals of a fixture document (Uri2/Raw as the URL, every numeric attribute
    // and Totals child as a count, Date as the day, VisitPath's pages); the summary items from
    // its Results and Totals. A Visits Summary document gives its Day rows, Total as the totals
    // and the other elements as the items.
    explicit FixtureEngine(xmlDoc* fixture);

    // The midnight (UTC) of a date text as FormatGeneralDate writes it; 0 when it is no date.
    [[nodiscard]] static EngineTime DayTime(std::string_view date_text);
    std::int32_t Lv2Date_localtime(EngineTime time, BrokenDownTime& out) override;

    std::int32_t Report_TopContent_InitResults(std::int32_t index) override;
    std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t index) override;
    TopContentRow Report_TopContent_Totals(std::int32_t index) override;
    std::int32_t ReportTopScripts_InitResults() override;
    std::optional<TopScriptsRow> ReportTopScripts_NextResult() override;
    TopScriptsRow ReportTopScripts_Totals() override;
    std::int32_t ReportBandwidthByFile_InitResults() override;
    std::optional<TopContentRow> ReportBandwidthByFile_NextResult() override;
    TopContentRow ReportBandwidthByFile_Totals() override;
    std::int32_t ReportTotalsByDay_InitResults() override;
    std::optional<TotalsByDayRow> ReportTotalsByDay_NextResult() override;
    TotalsByDayRow ReportTotalsByDay_Totals() override;
    TimeTripleRow ReportTotalsByDayOfWeek_GetResult(std::int32_t day) override;
    TimeTripleRow ReportTotalsByDayOfWeek_Totals() override;
    TimeTripleRow ReportTotalsByHour_GetResult(std::int32_t hour) override;
    TimeTripleRow ReportTotalsByHour_Totals() override;
    std::int32_t ReportVisitsPerDay_InitResults() override;
    std::optional<VisitsPerDayRow> ReportVisitsPerDay_NextResult() override;
    VisitsPerDayRow ReportVisitsPerDay_Totals() override;
    std::int32_t ReportBandwidthByDay_InitResults() override;
    std::optional<BandwidthByDayRow> ReportBandwidthByDay_NextResult() override;
    BandwidthByDayRow ReportBandwidthByDay_Totals() override;
    BandwidthPair ReportBandwidthByHour_GetResult(std::int32_t hour) override;
    BandwidthPair ReportBandwidthByHour_Totals() override;
    std::int32_t ReportBandwidthByContentType_InitResults() override;
    std::optional<BandwidthByContentTypeRow> ReportBandwidthByContentType_NextResult() override;
    BandwidthByContentTypeRow ReportBandwidthByContentType_Totals() override;
    VisitDurationResult ReportVisitDurations_GetResult(std::int32_t bucket) override;
    std::int32_t ReportVisitsSummary_InitResults() override;
    std::optional<Currency> ReportVisitsSummary_GetResult(std::int32_t item) override;
    DayVisitsResult ReportVisitsSummary_GetResultForDayIndex(std::int32_t day) override;
    std::int32_t ReportEntryPages_InitResults() override;
    std::optional<EntryExitRow> ReportEntryPages_NextResult() override;
    EntryExitRow ReportEntryPages_Totals() override;
    std::int32_t ReportExitPages_InitResults() override;
    std::optional<EntryExitRow> ReportExitPages_NextResult() override;
    EntryExitRow ReportExitPages_Totals() override;
    std::int32_t ReportPagesViewedLongest_InitResults() override;
    std::optional<ViewingTimeRow> ReportPagesViewedLongest_NextResult() override;
    ViewingTimeRow ReportPagesViewedLongest_Totals() override;
    std::int32_t ReportPagesViewedShortest_InitResults() override;
    std::optional<ViewingTimeRow> ReportPagesViewedShortest_NextResult() override;
    ViewingTimeRow ReportPagesViewedShortest_Totals() override;
    std::int32_t ReportPathAnalysis_InitResults() override;
    std::optional<PathRow> ReportPathAnalysis_NextResult() override;
    std::optional<std::string> ReportPathAnalysis_NextVisitPage() override;
    PathRow ReportPathAnalysis_Totals() override;
    std::int32_t ReportSummaryData_Init() override;
    std::optional<Currency> ReportSummaryData_GetResult(std::int32_t item) override;

private:
    std::int32_t Init(std::string_view name, std::vector<std::string> arguments = {});
    const Row* Next(std::string_view name, std::vector<std::string> arguments = {});
    void Totals(std::string_view name, std::vector<std::string> arguments = {});
    std::optional<EntryExitRow> NextPage(std::string_view name);
    [[nodiscard]] Currency Total(std::string_view name) const;
    // The first count of a top-content row: Hits, or PageViews for Top Page Views.
    [[nodiscard]] static Currency FirstCount(const Counts& counts);
    // The counts of table row `index`, the totals for an index without a row.
    [[nodiscard]] const Counts& TableRow(std::string_view name, std::int32_t index);
    std::optional<ViewingTimeRow> NextViewingTime(std::string_view name);
    [[nodiscard]] ViewingTimeRow ViewingTimeTotals(std::string_view name);
    void ReadVisitsSummary(xmlNode* results, xmlNode* totals);

    std::size_t cursor_ = 0;
    std::size_t page_cursor_ = 0;
};

}  // namespace reports_test
