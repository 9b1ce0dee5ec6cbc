// IEngine: every call the analyser makes into the analysis engine, as one C++ interface. The
// program binds the engine library to it (EngineLibrary, analyser/reports); tests put a fake in
// its place (Engine::SetCurrent), so that everything the analyser hands the engine can be
// recorded and every answer scripted.
//
// Members carry the names of the engine's exports; their contracts are those of the engine's
// public headers (engine/include/lv2dll*.h). What crosses here is the analyser's own:
//  * names, patterns and other texts are UTF-8 text; the binding turns them into the engine's
//    bytes (TextCodec::TextToEngineBytes). File paths and the filter text are bytes and pass
//    unchanged;
//  * texts that come back are text already (TextCodec::BytesToText, once, in the binding); the
//    template library's resources come back as their raw bytes;
//  * an iterator's Next member answers the row, or nullopt where the engine sets its more-flag
//    to 0; a Totals member answers the totals record.
//
// Every member has a fallback, used when a derived engine does not override it: it hands the
// call to Unbound and answers the engine's "nothing" (0, "", nullopt, an empty record; a number
// is what Unbound answers). So the analyser runs, calling nothing, before an engine is bound, and
// a fake overrides only what it answers and sees every other call in Unbound.
//
// Single-threaded like the engine itself: call from the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/engine_rows.h"

// The engine's string options (SetOption_String).
enum class StringOptionId : std::int32_t {
    SiteHostName = 1,        // the site's host: referrers from it or its sub-domains are internal
    InternalPathPrefix = 2,  // what an internal referrer's path must begin with (none: any path)
};

// The flag of Dns2_AddToCache: an entry saved with the cache file, or one kept for this run only.
inline constexpr std::int32_t kDnsEntrySaved = 0;
inline constexpr std::int32_t kDnsEntryThisRunOnly = 1;

// A search engine made by SearchEngines_Add, valid until the run ends; None for null.
enum class SearchEngineHandle : std::uintptr_t { None = 0 };

// One call as a fallback sees it: the export's name and its arguments as text (numbers in
// decimal, texts unchanged, a null text as "(null)").
struct EngineCall {
    std::string_view name;
    std::vector<std::string> arguments;
};

class IEngine {
public:
    virtual ~IEngine() = default;

    // ---- Program, run and options ------------------------------------------------------------
    virtual std::int32_t Lv2_InitProgram();
    virtual std::int32_t Lv2_UnInitProgram();
    virtual std::int32_t Lv2_InitRun();
    virtual std::int32_t Lv2_UnInitRun();
    virtual std::int32_t SetOption_Long(std::int32_t id, std::int32_t value);
    // The 64-bit form, for the analysis window's two ends (UTC seconds past 2038).
    virtual std::int32_t SetOption_Int64(std::int32_t id, std::int64_t value);
    // id: a StringOptionId. nullopt hands the engine a null pointer (no text).
    virtual std::int32_t SetOption_String(std::int32_t id, std::optional<std::string_view> text);
    virtual std::int32_t SetDebugFlag(std::int32_t value);
    virtual MemoryFigures Lv2_GetMemoryAsCurrency();
    virtual std::string Lv2Dll_GetFileVersionBstr();

    // ---- Report slots and the site's lists ---------------------------------------------------
    virtual std::int32_t Reports_InitReport(std::int32_t index, std::int32_t number,
                                            std::int32_t selected);
    virtual std::int32_t Report_SetOption_Long(std::int32_t id, std::int32_t value);
    // filter_text: the bytes of ClsFilter::GetFilter3String, unchanged.
    virtual std::int32_t Filters_AddFilter3(std::string_view filter_text);
    virtual std::int32_t FileTypes_Init();
    virtual std::int32_t FileTypes_Add(std::string_view pattern, std::int32_t content_type,
                                       std::int32_t can_be_script);
    virtual std::int32_t SpecialPaths_Init();
    virtual std::int32_t SpecialPaths_Add(std::string_view pattern, std::int32_t content_type);
    virtual std::int32_t DefaultPageNames_Add(std::string_view name);
    virtual std::int32_t TrackerDefs_Add(std::string_view name, std::int32_t kind);

    // ---- Log sets and the analysis -----------------------------------------------------------
    virtual std::int32_t SuperLog2_SetLogSetsCount(std::int32_t count);
    virtual std::int32_t SuperLog2_AddLog(std::int32_t set_index, std::string_view path,
                                          std::int64_t file_size, std::int32_t first_time,
                                          std::int32_t last_time);
    virtual std::int32_t SuperLog2_ProcessSomeLines(std::int32_t count);
    virtual Currency SuperLog2_GetBytesAnalyzed();
    virtual std::int32_t Visitors_ExpireAll();
    // result 1 when the file could be opened, with the first and last time of its dated lines
    // (0 when none). zone: accepted and not used by the engine.
    virtual LogFileDateRange GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                                  std::string_view zone);
    virtual SeparatorCounts CountCommasSpacesAndTabs(std::string_view line);

    // ---- Search definitions ------------------------------------------------------------------
    virtual std::int32_t SearchProviders_Add(std::string_view name, std::string_view home_page_url);
    virtual SearchEngineHandle SearchEngines_Add(std::int32_t provider_number,
                                                 std::string_view name,
                                                 std::string_view home_page_url,
                                                 std::int32_t method, std::int32_t path_part_index,
                                                 std::optional<std::string_view> path_prefix);
    virtual std::int32_t SearchEngine_AddHostName(SearchEngineHandle engine,
                                                  std::string_view host_name);
    virtual std::int32_t SearchEngine_AddVariableName(SearchEngineHandle engine,
                                                      std::string_view variable);

    // ---- User agents, browsers, operating systems --------------------------------------------
    virtual std::int32_t UserAgentTests_Add(std::int32_t category, std::string_view pattern);
    virtual std::int32_t BrowserTests_Add(std::int32_t brand, std::string_view brand_pattern,
                                          std::string_view version_marker);
    virtual std::int32_t OperatingSystems_Init();
    virtual std::int32_t OperatingSystems_Add(std::string_view substring, std::string_view family,
                                              std::string_view detail);
    virtual std::int32_t OperatingSystems_InitDefault();

    // ---- Dates and zones ---------------------------------------------------------------------
    virtual std::int32_t Lv2Date_SetLocalZone(std::string_view zone);
    virtual std::int32_t Lv2Date_SetTz(std::string_view zone);
    // Log-line dates as engine times: "yyyy-mm-dd hh:mm:ss" read in the engine's local zone or as
    // UTC, and the common-log form "dd/Mon/yyyy:hh:mm:ss +hhmm"; 0 for a text of another form.
    virtual EngineTime Lv2Date_LocalStringToUtc(std::string_view text);
    virtual EngineTime Lv2Date_UtcStringToUtc(std::string_view text);
    // 0 with out filled; 1 when the time cannot be converted (out untouched).
    virtual std::int32_t Lv2Date_localtime(EngineTime time, BrokenDownTime& out);
    virtual EngineTime ClfStringToUtc(std::string_view text);

    // ---- Template library --------------------------------------------------------------------
    virtual bool Lv2Res_Init(std::string_view library_path);
    // The resource's bytes up to its first NUL; nullopt when there is none of that name.
    virtual std::optional<std::string> Lv2Res_GetRcData(std::string_view name);
    virtual std::int32_t Lv2Res_SaveRcDataToDisk(std::string_view name, std::string_view path);
    virtual std::string Lv2Res_GetFileVersionBstr();
    virtual std::int32_t Lv2Res_UnInit();

    // ---- Reverse-DNS cache -------------------------------------------------------------------
    // Creates the cache at the first call and answers the engine's "now".
    virtual EngineTime Dns2_InitApp();
    // The file the cache is saved to; 0 when refused.
    virtual std::int32_t Dns2_SetCacheFullPath(std::string_view path);
    // host_name "-" for an address without one; expiry 1 = now + the cache's lifetime; flag
    // kDnsEntrySaved or kDnsEntryThisRunOnly.
    virtual std::int32_t Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                         EngineTime expiry, std::int32_t flag);
    virtual std::int32_t Dns2_CheckCache(std::string_view address);
    virtual std::int32_t Dns2_RemovePendingLookup(std::string_view address);
    virtual std::int32_t Dns2_ClearCache();
    // Drops the failed names ("-").
    virtual std::int32_t Dns2_PurgeDashes();
    // 2 + the lines written; 0 when the file cannot be written.
    virtual std::int32_t Dns2_SaveCache();
    // The n-th (from 1) name server of the system; "" when there is none.
    virtual std::string Dns2_GetDnsServerAddr(std::int32_t n);

    // ---- Referrer-spam cache -----------------------------------------------------------------
    virtual std::int32_t Spam_InitApp();
    virtual std::int32_t Spam_SetCacheFullPath(std::string_view path);
    virtual std::int32_t Spam_SetBlackMinRatio(float ratio);
    virtual std::int32_t Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                         std::string_view host_pattern,
                                         std::string_view path_pattern);
    virtual std::int32_t Spam_DeleteFromCache(std::string_view host_pattern,
                                              std::string_view path_pattern);
    // The cache's entries in its order (host, then path); Spam_EnumInit answers 0 when it holds
    // none.
    virtual std::int32_t Spam_EnumInit();
    virtual std::optional<SpamCacheEntry> Spam_EnumNext();
    virtual std::int32_t Spam_SaveCache();
    virtual std::int32_t Spam_UnInitApp();

    // ---- Content, time and bandwidth reports -------------------------------------------------
    virtual std::int32_t Report_TopContent_InitResults(std::int32_t index);
    virtual std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t index);
    virtual TopContentRow Report_TopContent_Totals(std::int32_t index);
    virtual std::int32_t ReportTopScripts_InitResults();
    virtual std::optional<TopScriptsRow> ReportTopScripts_NextResult();
    virtual TopScriptsRow ReportTopScripts_Totals();
    virtual std::int32_t ReportBandwidthByFile_InitResults();
    virtual std::optional<TopContentRow> ReportBandwidthByFile_NextResult();
    virtual TopContentRow ReportBandwidthByFile_Totals();
    virtual std::int32_t ReportTotalsByDay_InitResults();
    virtual std::optional<TotalsByDayRow> ReportTotalsByDay_NextResult();
    virtual TotalsByDayRow ReportTotalsByDay_Totals();
    virtual TimeTripleRow ReportTotalsByDayOfWeek_GetResult(std::int32_t day);
    virtual TimeTripleRow ReportTotalsByDayOfWeek_Totals();
    virtual TimeTripleRow ReportTotalsByHour_GetResult(std::int32_t hour);
    virtual TimeTripleRow ReportTotalsByHour_Totals();
    virtual std::int32_t ReportVisitsPerDay_InitResults();
    virtual std::optional<VisitsPerDayRow> ReportVisitsPerDay_NextResult();
    virtual VisitsPerDayRow ReportVisitsPerDay_Totals();
    virtual std::int32_t ReportBandwidthByDay_InitResults();
    virtual std::optional<BandwidthByDayRow> ReportBandwidthByDay_NextResult();
    virtual BandwidthByDayRow ReportBandwidthByDay_Totals();
    virtual BandwidthPair ReportBandwidthByHour_GetResult(std::int32_t hour);
    virtual BandwidthPair ReportBandwidthByHour_Totals();
    virtual std::int32_t ReportBandwidthByContentType_InitResults();
    virtual std::optional<BandwidthByContentTypeRow> ReportBandwidthByContentType_NextResult();
    virtual BandwidthByContentTypeRow ReportBandwidthByContentType_Totals();
    virtual VisitDurationResult ReportVisitDurations_GetResult(std::int32_t bucket);
    virtual std::int32_t ReportVisitsSummary_InitResults();
    virtual std::optional<Currency> ReportVisitsSummary_GetResult(std::int32_t item);
    virtual DayVisitsResult ReportVisitsSummary_GetResultForDayIndex(std::int32_t day);
    virtual std::int32_t ReportSummaryData_Init();
    virtual std::optional<Currency> ReportSummaryData_GetResult(std::int32_t item);

    // ---- Page, visit and path reports --------------------------------------------------------
    virtual std::int32_t ReportEntryPages_InitResults();
    virtual std::optional<EntryExitRow> ReportEntryPages_NextResult();
    virtual EntryExitRow ReportEntryPages_Totals();
    virtual std::int32_t ReportExitPages_InitResults();
    virtual std::optional<EntryExitRow> ReportExitPages_NextResult();
    virtual EntryExitRow ReportExitPages_Totals();
    virtual std::int32_t ReportPagesViewedLongest_InitResults();
    virtual std::optional<ViewingTimeRow> ReportPagesViewedLongest_NextResult();
    virtual ViewingTimeRow ReportPagesViewedLongest_Totals();
    virtual std::int32_t ReportPagesViewedShortest_InitResults();
    virtual std::optional<ViewingTimeRow> ReportPagesViewedShortest_NextResult();
    virtual ViewingTimeRow ReportPagesViewedShortest_Totals();
    virtual std::int32_t ReportPathAnalysis_InitResults();
    virtual std::optional<PathRow> ReportPathAnalysis_NextResult();
    // The next page of the path of the row read last.
    virtual std::optional<std::string> ReportPathAnalysis_NextVisitPage();
    virtual PathRow ReportPathAnalysis_Totals();

    // ---- Referrer, visitor-name and domain reports -------------------------------------------
    virtual std::int32_t ReportReferrers_InitResults();
    virtual std::optional<ReferrerRow> ReportReferrers_NextResult();
    virtual ReferrerRow ReportReferrers_Totals();
    virtual std::int32_t ReportOriginatingReferrers_InitResults();
    virtual std::optional<ReferrerRow> ReportOriginatingReferrers_NextResult();
    virtual ReferrerRow ReportOriginatingReferrers_Totals();
    virtual std::int32_t ReportParasitePages_InitResults();
    virtual std::optional<ParasiteRow> ReportParasitePages_NextResult();
    virtual ParasiteRow ReportParasitePages_Totals();
    virtual std::int32_t ReportVisitorDnsNames_InitResults();
    virtual std::optional<HostRow> ReportVisitorDnsNames_NextResult();
    virtual HostRow ReportVisitorDnsNames_Totals();
    virtual std::int32_t ReportsDomains_InitResults(std::int32_t index);
    virtual std::optional<HostRow> ReportsDomains_NextResult();
    virtual HostRow ReportsDomains_Totals();

    // ---- Error reports (two-level lists) -----------------------------------------------------
    virtual std::int32_t ReportBadUrls_InitResults();
    virtual std::optional<TextCountRow> ReportBadUrls_NextUrl();
    virtual std::optional<TextCountRow> ReportBadUrls_NextReferrer();
    virtual TextCountRow ReportBadUrls_Totals();
    virtual std::int32_t ReportBadReferrers_InitResults();
    virtual std::optional<BadReferrerEngineRow> ReportBadReferrers_NextSearchEngine();
    virtual std::optional<TextCountRow> ReportBadReferrers_NextReferrer();
    virtual Currency ReportBadReferrers_Totals();
    virtual std::int32_t ReportErrors_InitResults();
    virtual std::optional<ErrorCodeRow> ReportErrors_NextCode();
    virtual std::optional<TextCountRow> ReportErrors_NextUrl();
    virtual Currency ReportErrors_Totals();
    virtual std::int32_t ReportScriptErrors_InitResults();
    virtual std::optional<TextCountRow> ReportScriptErrors_NextUrl();
    virtual std::optional<ScriptErrorDetailRow> ReportScriptErrors_NextQueryCodeHits();
    virtual Currency ReportScriptErrors_Totals();

    // ---- User-agent, browser and operating-system reports ------------------------------------
    virtual std::int32_t ReportUserAgentCategories_InitResults();
    virtual std::optional<UserAgentCategoryRow> ReportUserAgentCategories_NextResult();
    virtual std::int32_t ReportUserAgentDetail_InitResults();
    virtual std::optional<UserAgentRow> ReportUserAgentDetail_NextResult();
    virtual std::int32_t ReportUnrecognizedUserAgents_InitResults();
    virtual std::optional<UserAgentRow> ReportUnrecognizedUserAgents_NextResult();
    virtual Currency ReportsUserAgents_TotalVisits();
    virtual std::int32_t ReportBrowsersByBrand_InitResults();
    virtual std::optional<BrowserBrandRow> ReportBrowsersByBrand_NextResult();
    virtual Currency ReportBrowsersByBrand_Totals();
    virtual std::int32_t ReportBrandVersions_InitResults(std::int32_t kind);
    virtual std::optional<BrandVersionRow> ReportBrandVersions_NextResult();
    virtual Currency ReportBrandVersions_Totals();
    virtual Currency ReportNetClrSupport_AllBrandsTotals();
    virtual Currency ReportNetClrSupport_MsieTotals();

    // ---- Search reports ----------------------------------------------------------------------
    virtual std::int32_t ReportSearchPhrases_InitResults();
    virtual std::optional<SearchPhraseRow> ReportSearchPhrases_NextResult();
    virtual SearchPhraseRow ReportSearchPhrases_Totals();
    virtual std::int32_t ReportSearchEngines_InitResults();
    virtual std::optional<SearchEngineRow> ReportSearchEngines_NextResult();
    virtual SearchEngineRow ReportSearchEngines_Totals();
    virtual std::int32_t ReportSearchProviders_InitResults();
    virtual std::optional<SearchNamedRow> ReportSearchProviders_NextResult();
    virtual SearchNamedRow ReportSearchProviders_Totals();
    virtual std::int32_t ReportSearchEnginesPerPhrase_InitResults();
    virtual std::optional<SearchPhraseOuterRow> ReportSearchEnginesPerPhrase_NextPhrase();
    virtual std::optional<SearchNamedRow> ReportSearchEnginesPerPhrase_NextEngine();
    virtual SearchPhraseOuterRow ReportSearchEnginesPerPhrase_Totals();
    virtual std::int32_t ReportSearchProvidersPerPhrase_InitResults();
    virtual std::optional<SearchPhraseOuterRow> ReportSearchProvidersPerPhrase_NextPhrase();
    virtual std::optional<SearchNamedRow> ReportSearchProvidersPerPhrase_NextProvider();
    virtual SearchPhraseOuterRow ReportSearchProvidersPerPhrase_Totals();
    virtual std::int32_t ReportSearchPhrasesPerEngine_InitResults();
    virtual std::optional<SearchNamedOuterRow> ReportSearchPhrasesPerEngine_NextEngine();
    virtual std::optional<SearchPhraseRow> ReportSearchPhrasesPerEngine_NextPhrase();
    virtual SearchNamedOuterRow ReportSearchPhrasesPerEngine_Totals();
    virtual std::int32_t ReportSearchPhrasesPerProvider_InitResults();
    virtual std::optional<SearchNamedOuterRow> ReportSearchPhrasesPerProvider_NextProvider();
    virtual std::optional<SearchPhraseRow> ReportSearchPhrasesPerProvider_NextPhrase();
    virtual SearchNamedOuterRow ReportSearchPhrasesPerProvider_Totals();

protected:
    // Every member a derived engine does not override ends here; the answer becomes the
    // member's number (members answering text or rows ignore it). The base answers 0.
    virtual std::int64_t Unbound(const EngineCall& call);
};

namespace Engine {

// The engine the analyser calls: the bound library once the program has bound it, a fake in
// tests, and until then an engine whose every member is the fallback (calls nothing).
[[nodiscard]] IEngine& Current();
// nullptr returns to the unbound engine.
void SetCurrent(std::shared_ptr<IEngine> engine);

// The template library the analyser hands to the engine's loader: the copy installed with the
// program ($LV_LV2RES_PATH when set, else libLv2Res.so in the folder of the running program, else
// ../lib/logvane/libLv2Res.so beside it). Never a file in a folder that downloads can write to.
[[nodiscard]] std::string TemplateLibraryPath();
// The analysis engine the program binds: the copy installed with the program, found as the
// template library is ($LV_LV2DLL_PATH, libLv2Dll.so beside the program, ../lib/logvane/).
[[nodiscard]] std::string EngineLibraryPath();

}  // namespace Engine
