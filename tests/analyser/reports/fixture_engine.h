// A fake engine that serves one report's rows: read from a fixture analysis document (the rows
// its Result elements hold, the totals its Totals hold) or set by a test. Every list of the
// report classes is answered from the same rows: InitResults (1 when there are rows), NextResult
// until they run out, Totals; every table (hours, weekdays, visit lengths) answers row i for the
// index i and the totals for any other; each call is recorded, so a test can count them. The inner
// list of a two-level report is the inner rows of the outer row served last. The Summary Data
// figures come from the summary map, the Visits Summary items from visits_summary. Days are engine
// times of their midnight in UTC, which Lv2Date_localtime answers.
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
    using Texts = std::map<std::string, std::string, std::less<>>;
    struct Row {
        std::string url;  // Uri2/Raw, or Query/Raw
        Counts counts;
        // The row's own text (its phrase, version, brand name or description).
        std::string text{};
        // Every attribute as text, those of a child such as UserAgent included.
        Texts attributes{};
        // The text of each child element that is no row (Singular, Plural, UserAgent).
        Texts children{};
        // The rows nested in it, directly or in a container (Referrers, Details).
        std::vector<Row> inner{};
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
    // The rows and totals of a fixture document (every element of Results with an Index, Uri2/Raw
    // as the URL, every numeric attribute and Totals child as a count, Date as the day,
    // VisitPath's pages); the summary items from its Results and Totals. The hits Parasite Pages
    // gives apart (Totals/WithNoReferrer) come back as the engine serves them: a row "-" among the
    // others, counted in the totals. A Visits Summary document gives its Day rows, Total as the
    // totals and the other elements as the items.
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

    // The reports on referrers, search, visitors, browsers and errors.
    std::int32_t ReportReferrers_InitResults() override;
    std::optional<ReferrerRow> ReportReferrers_NextResult() override;
    ReferrerRow ReportReferrers_Totals() override;
    std::int32_t ReportOriginatingReferrers_InitResults() override;
    std::optional<ReferrerRow> ReportOriginatingReferrers_NextResult() override;
    ReferrerRow ReportOriginatingReferrers_Totals() override;
    std::int32_t ReportParasitePages_InitResults() override;
    std::optional<ParasiteRow> ReportParasitePages_NextResult() override;
    ParasiteRow ReportParasitePages_Totals() override;
    std::int32_t ReportVisitorDnsNames_InitResults() override;
    std::optional<HostRow> ReportVisitorDnsNames_NextResult() override;
    HostRow ReportVisitorDnsNames_Totals() override;
    std::int32_t ReportsDomains_InitResults(std::int32_t index) override;
    std::optional<HostRow> ReportsDomains_NextResult() override;
    HostRow ReportsDomains_Totals() override;
    std::int32_t ReportBadUrls_InitResults() override;
    std::optional<TextCountRow> ReportBadUrls_NextUrl() override;
    std::optional<TextCountRow> ReportBadUrls_NextReferrer() override;
    TextCountRow ReportBadUrls_Totals() override;
    std::int32_t ReportBadReferrers_InitResults() override;
    std::optional<BadReferrerEngineRow> ReportBadReferrers_NextSearchEngine() override;
    std::optional<TextCountRow> ReportBadReferrers_NextReferrer() override;
    Currency ReportBadReferrers_Totals() override;
    std::int32_t ReportErrors_InitResults() override;
    std::optional<ErrorCodeRow> ReportErrors_NextCode() override;
    std::optional<TextCountRow> ReportErrors_NextUrl() override;
    Currency ReportErrors_Totals() override;
    std::int32_t ReportScriptErrors_InitResults() override;
    std::optional<TextCountRow> ReportScriptErrors_NextUrl() override;
    std::optional<ScriptErrorDetailRow> ReportScriptErrors_NextQueryCodeHits() override;
    Currency ReportScriptErrors_Totals() override;
    std::int32_t ReportUserAgentCategories_InitResults() override;
    std::optional<UserAgentCategoryRow> ReportUserAgentCategories_NextResult() override;
    std::int32_t ReportUserAgentDetail_InitResults() override;
    std::optional<UserAgentRow> ReportUserAgentDetail_NextResult() override;
    std::int32_t ReportUnrecognizedUserAgents_InitResults() override;
    std::optional<UserAgentRow> ReportUnrecognizedUserAgents_NextResult() override;
    Currency ReportsUserAgents_TotalVisits() override;
    std::int32_t ReportBrowsersByBrand_InitResults() override;
    std::optional<BrowserBrandRow> ReportBrowsersByBrand_NextResult() override;
    Currency ReportBrowsersByBrand_Totals() override;
    std::int32_t ReportBrandVersions_InitResults(std::int32_t kind) override;
    std::optional<BrandVersionRow> ReportBrandVersions_NextResult() override;
    Currency ReportBrandVersions_Totals() override;
    Currency ReportNetClrSupport_AllBrandsTotals() override;
    Currency ReportNetClrSupport_MsieTotals() override;
    std::int32_t ReportSearchPhrases_InitResults() override;
    std::optional<SearchPhraseRow> ReportSearchPhrases_NextResult() override;
    SearchPhraseRow ReportSearchPhrases_Totals() override;
    std::int32_t ReportSearchEngines_InitResults() override;
    std::optional<SearchEngineRow> ReportSearchEngines_NextResult() override;
    SearchEngineRow ReportSearchEngines_Totals() override;
    std::int32_t ReportSearchProviders_InitResults() override;
    std::optional<SearchNamedRow> ReportSearchProviders_NextResult() override;
    SearchNamedRow ReportSearchProviders_Totals() override;
    std::int32_t ReportSearchEnginesPerPhrase_InitResults() override;
    std::optional<SearchPhraseOuterRow> ReportSearchEnginesPerPhrase_NextPhrase() override;
    std::optional<SearchNamedRow> ReportSearchEnginesPerPhrase_NextEngine() override;
    SearchPhraseOuterRow ReportSearchEnginesPerPhrase_Totals() override;
    std::int32_t ReportSearchProvidersPerPhrase_InitResults() override;
    std::optional<SearchPhraseOuterRow> ReportSearchProvidersPerPhrase_NextPhrase() override;
    std::optional<SearchNamedRow> ReportSearchProvidersPerPhrase_NextProvider() override;
    SearchPhraseOuterRow ReportSearchProvidersPerPhrase_Totals() override;
    std::int32_t ReportSearchPhrasesPerEngine_InitResults() override;
    std::optional<SearchNamedOuterRow> ReportSearchPhrasesPerEngine_NextEngine() override;
    std::optional<SearchPhraseRow> ReportSearchPhrasesPerEngine_NextPhrase() override;
    SearchNamedOuterRow ReportSearchPhrasesPerEngine_Totals() override;
    std::int32_t ReportSearchPhrasesPerProvider_InitResults() override;
    std::optional<SearchNamedOuterRow> ReportSearchPhrasesPerProvider_NextProvider() override;
    std::optional<SearchPhraseRow> ReportSearchPhrasesPerProvider_NextPhrase() override;
    SearchNamedOuterRow ReportSearchPhrasesPerProvider_Totals() override;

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

    // The next inner row of the outer row served last; nullptr after the last.
    const Row* NextInner(std::string_view name);

    std::size_t cursor_ = 0;
    std::size_t page_cursor_ = 0;
    const Row* outer_ = nullptr;
    std::size_t inner_cursor_ = 0;
};

}  // namespace reports_test
