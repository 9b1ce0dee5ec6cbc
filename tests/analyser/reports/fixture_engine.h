// A fake engine that serves one report's rows: read from a fixture analysis document (the rows
// its Result elements hold, the totals its Totals hold) or set by a test. Every list of the
// report classes is answered from the same rows: InitResults (1 when there are rows), NextResult
// until they run out, Totals; each call is recorded, so a test can count them. The Summary Data
// figures come from the summary map.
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
    };
    std::vector<Row> rows;
    Counts totals;
    // ReportSummaryData_GetResult items 1-5.
    std::map<std::int32_t, Currency> summary;

    FixtureEngine() = default;
    // The rows and totals of a fixture document (Uri2/Raw as the URL, every numeric attribute
    // and Totals child as a count); the summary items from its Results and Totals.
    explicit FixtureEngine(xmlDoc* fixture);

    std::int32_t Report_TopContent_InitResults(std::int32_t index) override;
    std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t index) override;
    TopContentRow Report_TopContent_Totals(std::int32_t index) override;
    std::int32_t ReportTopScripts_InitResults() override;
    std::optional<TopScriptsRow> ReportTopScripts_NextResult() override;
    TopScriptsRow ReportTopScripts_Totals() override;
    std::int32_t ReportEntryPages_InitResults() override;
    std::optional<EntryExitRow> ReportEntryPages_NextResult() override;
    EntryExitRow ReportEntryPages_Totals() override;
    std::int32_t ReportExitPages_InitResults() override;
    std::optional<EntryExitRow> ReportExitPages_NextResult() override;
    EntryExitRow ReportExitPages_Totals() override;
    std::int32_t ReportPagesViewedLongest_InitResults() override;
    std::optional<ViewingTimeRow> ReportPagesViewedLongest_NextResult() override;
    ViewingTimeRow ReportPagesViewedLongest_Totals() override;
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

    std::size_t cursor_ = 0;
};

}  // namespace reports_test
