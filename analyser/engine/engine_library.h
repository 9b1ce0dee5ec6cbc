// EngineLibrary: the analysis engine libLv2Dll.so bound by name, as the analyser's IEngine.
//
// Open loads the library from the given path (the copy installed with the program) and looks up
// every export the analyser calls, by name, before anything is called: a library that lacks one
// is refused whole with a message naming the first missing export, so the program can stop at
// start-up instead of failing in the middle of a run. Texts cross as the interface says
// (TextCodec, once, here); every text the engine hands out is freed with its Lv2_FreeBstr. The
// engine's failure and debug texts go to the analyser's report hook (platform/report.h).
#pragma once

#include <memory>
#include <string>

#include "analyser/common/i_engine.h"

struct Lv2Exports;

class EngineLibrary final : public IEngine {
public:
    // The bound library, or nullptr with a message in error ("cannot load ...", "... lacks the
    // export 'Name'").
    [[nodiscard]] static std::unique_ptr<EngineLibrary> Open(const std::string& path,
                                                             std::string& error);
    // Made by Open only (Lv2Exports is private to the binding).
    EngineLibrary(std::string path, void* handle, std::unique_ptr<Lv2Exports> exports);
    ~EngineLibrary() override;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

    std::int32_t Lv2_InitProgram() override;
    std::int32_t Lv2_UnInitProgram() override;
    std::int32_t Lv2_InitRun() override;
    std::int32_t Lv2_UnInitRun() override;
    std::int32_t SetOption_Long(std::int32_t id, std::int32_t value) override;
    std::int32_t SetOption_Int64(std::int32_t id, std::int64_t value) override;
    std::int32_t SetOption_String(std::int32_t id, std::optional<std::string_view> text) override;
    std::int32_t SetDebugFlag(std::int32_t value) override;
    MemoryFigures Lv2_GetMemoryAsCurrency() override;
    std::string Lv2Dll_GetFileVersionBstr() override;
    std::int32_t Reports_InitReport(std::int32_t index, std::int32_t number,
                                    std::int32_t selected) override;
    std::int32_t Report_SetOption_Long(std::int32_t id, std::int32_t value) override;
    std::int32_t Filters_AddFilter3(std::string_view filter_text) override;
    std::int32_t FileTypes_Init() override;
    std::int32_t FileTypes_Add(std::string_view pattern, std::int32_t content_type,
                               std::int32_t can_be_script) override;
    std::int32_t SpecialPaths_Init() override;
    std::int32_t SpecialPaths_Add(std::string_view pattern, std::int32_t content_type) override;
    std::int32_t DefaultPageNames_Add(std::string_view name) override;
    std::int32_t TrackerDefs_Add(std::string_view name, std::int32_t kind) override;
    std::int32_t SuperLog2_SetLogSetsCount(std::int32_t count) override;
    std::int32_t SuperLog2_AddLog(std::int32_t set_index, std::string_view path,
                                  std::int64_t file_size, std::int32_t first_time,
                                  std::int32_t last_time) override;
    std::int32_t SuperLog2_ProcessSomeLines(std::int32_t count) override;
    Currency SuperLog2_GetBytesAnalyzed() override;
    std::int32_t Visitors_ExpireAll() override;
    LogFileDateRange GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                          std::string_view zone) override;
    SeparatorCounts CountCommasSpacesAndTabs(std::string_view line) override;
    std::int32_t SearchProviders_Add(std::string_view name,
                                     std::string_view home_page_url) override;
    SearchEngineHandle SearchEngines_Add(std::int32_t provider_number, std::string_view name,
                                         std::string_view home_page_url, std::int32_t method,
                                         std::int32_t path_part_index,
                                         std::optional<std::string_view> path_prefix) override;
    std::int32_t SearchEngine_AddHostName(SearchEngineHandle engine,
                                          std::string_view host_name) override;
    std::int32_t SearchEngine_AddVariableName(SearchEngineHandle engine,
                                              std::string_view variable) override;
    std::int32_t UserAgentTests_Add(std::int32_t category, std::string_view pattern) override;
    std::int32_t BrowserTests_Add(std::int32_t brand, std::string_view brand_pattern,
                                  std::string_view version_marker) override;
    std::int32_t OperatingSystems_Init() override;
    std::int32_t OperatingSystems_Add(std::string_view substring, std::string_view family,
                                      std::string_view detail) override;
    std::int32_t OperatingSystems_InitDefault() override;
    std::int32_t Lv2Date_SetLocalZone(std::string_view zone) override;
    std::int32_t Lv2Date_SetTz(std::string_view zone) override;
    EngineTime Lv2Date_LocalStringToUtc(std::string_view text) override;
    EngineTime Lv2Date_UtcStringToUtc(std::string_view text) override;
    std::int32_t Lv2Date_localtime(EngineTime time, BrokenDownTime& out) override;
    EngineTime ClfStringToUtc(std::string_view text) override;
    bool Lv2Res_Init(std::string_view library_path) override;
    std::optional<std::string> Lv2Res_GetRcData(std::string_view name) override;
    std::int32_t Lv2Res_SaveRcDataToDisk(std::string_view name, std::string_view path) override;
    std::string Lv2Res_GetFileVersionBstr() override;
    std::int32_t Lv2Res_UnInit() override;
    EngineTime Dns2_InitApp() override;
    std::int32_t Dns2_SetCacheFullPath(std::string_view path) override;
    std::int32_t Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                 EngineTime expiry, std::int32_t flag) override;
    std::int32_t Dns2_CheckCache(std::string_view address) override;
    std::int32_t Dns2_RemovePendingLookup(std::string_view address) override;
    std::int32_t Dns2_ClearCache() override;
    std::int32_t Dns2_PurgeDashes() override;
    std::int32_t Dns2_SaveCache() override;
    std::string Dns2_GetDnsServerAddr(std::int32_t n) override;
    std::int32_t Spam_InitApp() override;
    std::int32_t Spam_SetCacheFullPath(std::string_view path) override;
    std::int32_t Spam_SetBlackMinRatio(float ratio) override;
    std::int32_t Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                 std::string_view host_pattern,
                                 std::string_view path_pattern) override;
    std::int32_t Spam_DeleteFromCache(std::string_view host_pattern,
                                      std::string_view path_pattern) override;
    std::int32_t Spam_EnumInit() override;
    std::optional<SpamCacheEntry> Spam_EnumNext() override;
    std::int32_t Spam_SaveCache() override;
    std::int32_t Spam_UnInitApp() override;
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
    std::int32_t ReportSummaryData_Init() override;
    std::optional<Currency> ReportSummaryData_GetResult(std::int32_t item) override;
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
    std::string path_;
    void* handle_;
    std::unique_ptr<Lv2Exports> exports_;
};
