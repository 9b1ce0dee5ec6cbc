#include "analyser/engine/engine_library.h"

#include <dlfcn.h>

#include <type_traits>
#include <utility>

#include "analyser/common/text_codec.h"
#include "lv2dll.h"
#include "platform/bstr.h"
#include "platform/report.h"

// Every export the analyser calls, bound by name when the library is opened.
#define LV2_ANALYSER_EXPORTS(X)                    \
    X(Lv2_FreeBstr)                                \
    X(Lv2_SetReportHook)                           \
    X(Lv2_InitProgram)                             \
    X(Lv2_UnInitProgram)                           \
    X(Lv2_InitRun)                                 \
    X(Lv2_UnInitRun)                               \
    X(SetOption_Long)                              \
    X(SetOption_Int64)                             \
    X(SetOption_String)                            \
    X(SetDebugFlag)                                \
    X(Lv2_GetMemoryAsCurrency)                     \
    X(Lv2Dll_GetFileVersionBstr)                   \
    X(Reports_InitReport)                          \
    X(Report_SetOption_Long)                       \
    X(Filters_AddFilter3)                          \
    X(FileTypes_Init)                              \
    X(FileTypes_Add)                               \
    X(SpecialPaths_Init)                           \
    X(SpecialPaths_Add)                            \
    X(DefaultPageNames_Add)                        \
    X(TrackerDefs_Add)                             \
    X(SuperLog2_SetLogSetsCount)                   \
    X(SuperLog2_AddLog)                            \
    X(SuperLog2_ProcessSomeLines)                  \
    X(SuperLog2_GetBytesAnalyzed)                  \
    X(Visitors_ExpireAll)                          \
    X(GetLogFileDateRange2)                        \
    X(CountCommasSpacesAndTabs)                    \
    X(SearchProviders_Add)                         \
    X(SearchEngines_Add)                           \
    X(SearchEngine_AddHostName)                    \
    X(SearchEngine_AddVariableName)                \
    X(UserAgentTests_Add)                          \
    X(BrowserTests_Add)                            \
    X(OperatingSystems_Init)                       \
    X(OperatingSystems_Add)                        \
    X(OperatingSystems_InitDefault)                \
    X(Lv2Date_SetLocalZone)                        \
    X(Lv2Date_SetTz)                               \
    X(Lv2Date_LocalStringToUtc)                    \
    X(Lv2Date_UtcStringToUtc)                      \
    X(Lv2Date_localtime)                           \
    X(ClfStringToUtc)                              \
    X(Lv2Res_Init)                                 \
    X(Lv2Res_GetRcData)                            \
    X(Lv2Res_SaveRcDataToDisk)                     \
    X(Lv2Res_GetFileVersionBstr)                   \
    X(Lv2Res_UnInit)                               \
    X(Dns2_InitApp)                                \
    X(Dns2_SetCacheFullPath)                       \
    X(Dns2_AddToCache)                             \
    X(Dns2_CheckCache)                             \
    X(Dns2_RemovePendingLookup)                    \
    X(Dns2_ClearCache)                             \
    X(Dns2_PurgeDashes)                            \
    X(Dns2_SaveCache)                              \
    X(Dns2_GetDnsServerAddr)                       \
    X(Spam_InitApp)                                \
    X(Spam_SetCacheFullPath)                       \
    X(Spam_SetBlackMinRatio)                       \
    X(Spam_AddToCache)                             \
    X(Spam_DeleteFromCache)                        \
    X(Spam_EnumInit)                               \
    X(Spam_EnumNext)                               \
    X(Spam_SaveCache)                              \
    X(Spam_UnInitApp)                              \
    X(Report_TopContent_InitResults)               \
    X(Report_TopContent_NextResult)                \
    X(Report_TopContent_Totals)                    \
    X(ReportTopScripts_InitResults)                \
    X(ReportTopScripts_NextResult)                 \
    X(ReportTopScripts_Totals)                     \
    X(ReportBandwidthByFile_InitResults)           \
    X(ReportBandwidthByFile_NextResult)            \
    X(ReportBandwidthByFile_Totals)                \
    X(ReportTotalsByDay_InitResults)               \
    X(ReportTotalsByDay_NextResult)                \
    X(ReportTotalsByDay_Totals)                    \
    X(ReportTotalsByDayOfWeek_GetResult)           \
    X(ReportTotalsByDayOfWeek_Totals)              \
    X(ReportTotalsByHour_GetResult)                \
    X(ReportTotalsByHour_Totals)                   \
    X(ReportVisitsPerDay_InitResults)              \
    X(ReportVisitsPerDay_NextResult)               \
    X(ReportVisitsPerDay_Totals)                   \
    X(ReportBandwidthByDay_InitResults)            \
    X(ReportBandwidthByDay_NextResult)             \
    X(ReportBandwidthByDay_Totals)                 \
    X(ReportBandwidthByHour_GetResult)             \
    X(ReportBandwidthByHour_Totals)                \
    X(ReportBandwidthByContentType_InitResults)    \
    X(ReportBandwidthByContentType_NextResult)     \
    X(ReportBandwidthByContentType_Totals)         \
    X(ReportVisitDurations_GetResult)              \
    X(ReportVisitsSummary_InitResults)             \
    X(ReportVisitsSummary_GetResult)               \
    X(ReportVisitsSummary_GetResultForDayIndex)    \
    X(ReportSummaryData_Init)                      \
    X(ReportSummaryData_GetResult)                 \
    X(ReportEntryPages_InitResults)                \
    X(ReportEntryPages_NextResult)                 \
    X(ReportEntryPages_Totals)                     \
    X(ReportExitPages_InitResults)                 \
    X(ReportExitPages_NextResult)                  \
    X(ReportExitPages_Totals)                      \
    X(ReportPagesViewedLongest_InitResults)        \
    X(ReportPagesViewedLongest_NextResult)         \
    X(ReportPagesViewedLongest_Totals)             \
    X(ReportPagesViewedShortest_InitResults)       \
    X(ReportPagesViewedShortest_NextResult)        \
    X(ReportPagesViewedShortest_Totals)            \
    X(ReportPathAnalysis_InitResults)              \
    X(ReportPathAnalysis_NextResult)               \
    X(ReportPathAnalysis_NextVisitPage)            \
    X(ReportPathAnalysis_Totals)                   \
    X(ReportReferrers_InitResults)                 \
    X(ReportReferrers_NextResult)                  \
    X(ReportReferrers_Totals)                      \
    X(ReportOriginatingReferrers_InitResults)      \
    X(ReportOriginatingReferrers_NextResult)       \
    X(ReportOriginatingReferrers_Totals)           \
    X(ReportParasitePages_InitResults)             \
    X(ReportParasitePages_NextResult)              \
    X(ReportParasitePages_Totals)                  \
    X(ReportVisitorDnsNames_InitResults)           \
    X(ReportVisitorDnsNames_NextResult)            \
    X(ReportVisitorDnsNames_Totals)                \
    X(ReportsDomains_InitResults)                  \
    X(ReportsDomains_NextResult)                   \
    X(ReportsDomains_Totals)                       \
    X(ReportBadUrls_InitResults)                   \
    X(ReportBadUrls_NextUrl)                       \
    X(ReportBadUrls_NextReferrer)                  \
    X(ReportBadUrls_Totals)                        \
    X(ReportBadReferrers_InitResults)              \
    X(ReportBadReferrers_NextSearchEngine)         \
    X(ReportBadReferrers_NextReferrer)             \
    X(ReportBadReferrers_Totals)                   \
    X(ReportErrors_InitResults)                    \
    X(ReportErrors_NextCode)                       \
    X(ReportErrors_NextUrl)                        \
    X(ReportErrors_Totals)                         \
    X(ReportScriptErrors_InitResults)              \
    X(ReportScriptErrors_NextUrl)                  \
    X(ReportScriptErrors_NextQueryCodeHits)        \
    X(ReportScriptErrors_Totals)                   \
    X(ReportUserAgentCategories_InitResults)       \
    X(ReportUserAgentCategories_NextResult)        \
    X(ReportUserAgentDetail_InitResults)           \
    X(ReportUserAgentDetail_NextResult)            \
    X(ReportUnrecognizedUserAgents_InitResults)    \
    X(ReportUnrecognizedUserAgents_NextResult)     \
    X(ReportsUserAgents_TotalVisits)               \
    X(ReportBrowsersByBrand_InitResults)           \
    X(ReportBrowsersByBrand_NextResult)            \
    X(ReportBrowsersByBrand_Totals)                \
    X(ReportBrandVersions_InitResults)             \
    X(ReportBrandVersions_NextResult)              \
    X(ReportBrandVersions_Totals)                  \
    X(ReportNetClrSupport_AllBrandsTotals)         \
    X(ReportNetClrSupport_MsieTotals)              \
    X(ReportSearchPhrases_InitResults)             \
    X(ReportSearchPhrases_NextResult)              \
    X(ReportSearchPhrases_Totals)                  \
    X(ReportSearchEngines_InitResults)             \
    X(ReportSearchEngines_NextResult)              \
    X(ReportSearchEngines_Totals)                  \
    X(ReportSearchProviders_InitResults)           \
    X(ReportSearchProviders_NextResult)            \
    X(ReportSearchProviders_Totals)                \
    X(ReportSearchEnginesPerPhrase_InitResults)    \
    X(ReportSearchEnginesPerPhrase_NextPhrase)     \
    X(ReportSearchEnginesPerPhrase_NextEngine)     \
    X(ReportSearchEnginesPerPhrase_Totals)         \
    X(ReportSearchProvidersPerPhrase_InitResults)  \
    X(ReportSearchProvidersPerPhrase_NextPhrase)   \
    X(ReportSearchProvidersPerPhrase_NextProvider) \
    X(ReportSearchProvidersPerPhrase_Totals)       \
    X(ReportSearchPhrasesPerEngine_InitResults)    \
    X(ReportSearchPhrasesPerEngine_NextEngine)     \
    X(ReportSearchPhrasesPerEngine_NextPhrase)     \
    X(ReportSearchPhrasesPerEngine_Totals)         \
    X(ReportSearchPhrasesPerProvider_InitResults)  \
    X(ReportSearchPhrasesPerProvider_NextProvider) \
    X(ReportSearchPhrasesPerProvider_NextPhrase)   \
    X(ReportSearchPhrasesPerProvider_Totals)

struct Lv2Exports {
#define LV2_DECLARE_EXPORT(name) decltype(&::name) name = nullptr;
    LV2_ANALYSER_EXPORTS(LV2_DECLARE_EXPORT)
#undef LV2_DECLARE_EXPORT
};

namespace {

using FreeBstr = decltype(&::Lv2_FreeBstr);

// A text argument as the engine takes it: a NUL-terminated copy, or a null pointer.
class CText {
public:
    explicit CText(std::optional<std::string> text) : text_(std::move(text)) {}
    [[nodiscard]] const char* get() const { return text_ ? text_->c_str() : nullptr; }

private:
    std::optional<std::string> text_;
};

CText Text(std::string_view text) {
    return CText(TextCodec::TextToEngineBytes(text));
}
CText Bytes(std::string_view bytes) {
    return CText(std::string(bytes));
}
CText OptionalText(std::optional<std::string_view> text) {
    return CText(text ? std::optional<std::string>(TextCodec::TextToEngineBytes(*text))
                      : std::nullopt);
}

Lv2SearchEngineHandle* Handle(SearchEngineHandle handle) {
    return reinterpret_cast<Lv2SearchEngineHandle*>(static_cast<std::uintptr_t>(handle));
}

// The engine's bytes as text; the BSTR is freed.
std::string TakeText(BSTR text, FreeBstr free_bstr) {
    std::string out = TextCodec::BytesToText(platform::bstr_view(text));
    if (text != nullptr) free_bstr(text);
    return out;
}

// ---- The engine's records as the analyser's rows (texts taken and freed) -------------------

TopContentRow Take(Lv2TopContentRow& r, FreeBstr f) {
    return {.url = TakeText(r.url, f),
            .content_type = r.content_type,
            .hits = r.hits,
            .visits = r.visits,
            .bytes = r.bytes};
}
TopScriptsRow Take(Lv2TopScriptsRow& r, FreeBstr f) {
    return {.url = TakeText(r.url, f),
            .hits = r.hits,
            .good_hits = r.good_hits,
            .bad_hits = r.bad_hits,
            .bytes = r.bytes};
}
EntryExitRow Take(Lv2EntryExitRow& r, FreeBstr f) {
    return {.url = TakeText(r.url, f), .visits = r.visits};
}
ViewingTimeRow Take(Lv2ViewingTimeRow& r, FreeBstr f) {
    return {.url = TakeText(r.url, f),
            .page_views = r.page_views,
            .total_seconds = r.total_seconds,
            .average_seconds = r.average_seconds,
            .median_seconds = r.median_seconds};
}
PathRow Take(Lv2PathRow& r, FreeBstr /*f*/) {
    return {.visits = r.visits, .page_count = r.page_count};
}
TotalsByDayRow Take(Lv2TotalsByDayRow& r, FreeBstr /*f*/) {
    return {.date = r.date, .hits = r.hits, .visits = r.visits, .page_views = r.page_views};
}
TimeTripleRow Take(Lv2TimeTripleRow& r, FreeBstr /*f*/) {
    return {.hits = r.hits, .visits = r.visits, .page_views = r.page_views};
}
VisitsPerDayRow Take(Lv2VisitsPerDayRow& r, FreeBstr /*f*/) {
    return {.date = r.date,
            .visits = r.visits,
            .visitors = r.visitors,
            .total_seconds = r.total_seconds};
}
BandwidthByDayRow Take(Lv2BandwidthByDayRow& r, FreeBstr /*f*/) {
    return {.date = r.date, .bytes_received = r.bytes_received, .bytes_sent = r.bytes_sent};
}
BandwidthByContentTypeRow Take(Lv2BandwidthByContentTypeRow& r, FreeBstr /*f*/) {
    return {.content_type = r.content_type,
            .bytes_received = r.bytes_received,
            .bytes_sent = r.bytes_sent};
}
ReferrerRow Take(Lv2ReferrerRow& r, FreeBstr f) {
    return {.referrer = TakeText(r.referrer, f), .count1 = r.count1, .count2 = r.count2};
}
ParasiteRow Take(Lv2ParasiteRow& r, FreeBstr f) {
    return {.referrer = TakeText(r.referrer, f), .hits = r.hits, .bytes = r.bytes};
}
HostRow Take(Lv2HostRow& r, FreeBstr f) {
    return {.name = TakeText(r.name, f),
            .address = TakeText(r.address, f),
            .visits = r.visits,
            .hits = r.hits};
}
TextCountRow Take(Lv2ReservedTextCountRow& r, FreeBstr f) {
    return {.text = TakeText(r.text, f), .count = r.count};
}
TextCountRow Take(Lv2TextCountReservedRow& r, FreeBstr f) {
    return {.text = TakeText(r.text, f), .count = r.count};
}
BadReferrerEngineRow Take(Lv2BadReferrerEngineRow& r, FreeBstr f) {
    return {.name = TakeText(r.name, f),
            .home = TakeText(r.home, f),
            .search_hits = r.search_hits,
            .bad_referrer_hits = r.bad_referrer_hits};
}
ErrorCodeRow Take(Lv2ErrorCodeRow& r, FreeBstr /*f*/) {
    return {.status = r.status, .count = r.count};
}
ScriptErrorDetailRow Take(Lv2ScriptErrorDetailRow& r, FreeBstr f) {
    return {.query = TakeText(r.query, f), .status = r.status, .count = r.count};
}
UserAgentCategoryRow Take(Lv2UserAgentCategoryRow& r, FreeBstr f) {
    return {.singular = TakeText(r.singular, f),
            .plural = TakeText(r.plural, f),
            .category = r.category,
            .visits = r.visits};
}
UserAgentRow Take(Lv2UserAgentRow& r, FreeBstr f) {
    return {
        .text = TakeText(r.text, f), .category = r.category, .brand = r.brand, .visits = r.visits};
}
BrowserBrandRow Take(Lv2BrowserBrandRow& r, FreeBstr f) {
    return {.name = TakeText(r.name, f), .brand = r.brand, .visits = r.visits};
}
BrandVersionRow Take(Lv2BrandVersionRow& r, FreeBstr f) {
    return {.text = TakeText(r.text, f), .visits = r.visits, .brand = r.brand};
}
SearchPhraseRow Take(Lv2SearchPhraseRow& r, FreeBstr f) {
    return {.phrase = TakeText(r.phrase, f), .hits = r.hits};
}
SearchEngineRow Take(Lv2SearchEngineRow& r, FreeBstr f) {
    return {.name = TakeText(r.name, f),
            .home = TakeText(r.home, f),
            .hits = r.hits,
            .bad_referrer_hits = r.bad_referrer_hits};
}
SearchNamedRow Take(Lv2SearchNamedRow& r, FreeBstr f) {
    return {.name = TakeText(r.name, f), .home = TakeText(r.home, f), .hits = r.hits};
}
SearchPhraseOuterRow Take(Lv2SearchPhraseOuterRow& r, FreeBstr f) {
    return {.phrase = TakeText(r.phrase, f), .hits = r.hits, .count = r.count};
}
SearchNamedOuterRow Take(Lv2SearchNamedOuterRow& r, FreeBstr f) {
    return {
        .name = TakeText(r.name, f), .home = TakeText(r.home, f), .hits = r.hits, .count = r.count};
}
SpamCacheEntry Take(SpamCacheEntryRecord& r, FreeBstr f) {
    return {.host_pattern = TakeText(r.host_pattern, f),
            .path_pattern = TakeText(r.path_pattern, f),
            .black_count = r.black_count,
            .white_count = r.white_count,
            .verdict = r.verdict,
            .mode = r.mode,
            .conclusion = r.conclusion};
}

// ---- Iterators: the row while the engine's more-flag is set --------------------------------

template <typename Record>
using RowOf = decltype(Take(std::declval<Record&>(), FreeBstr{}));

template <typename Record>
std::optional<RowOf<Record>> NextRow(Record* (*next)(Record*, std::int32_t*), FreeBstr f) {
    Record record{};
    std::int32_t more = 0;
    next(&record, &more);
    auto row = Take(record, f);
    if (more == 0) return std::nullopt;
    return row;
}

template <typename Record>
std::optional<RowOf<Record>> NextRowAt(Record* (*next)(Record*, std::int32_t, std::int32_t*),
                                       std::int32_t index, FreeBstr f) {
    Record record{};
    std::int32_t more = 0;
    next(&record, index, &more);
    auto row = Take(record, f);
    if (more == 0) return std::nullopt;
    return row;
}

template <typename Record>
RowOf<Record> Totals(Record* (*totals)(Record*), FreeBstr f) {
    Record record{};
    totals(&record);
    return Take(record, f);
}

template <typename Record>
RowOf<Record> TotalsAt(Record* (*totals)(Record*, std::int32_t), std::int32_t index, FreeBstr f) {
    Record record{};
    totals(&record, index);
    return Take(record, f);
}

// The engine's failures and debug texts reach the analyser's own report hook.
void ForwardEngineReport(std::int32_t kind, const char* caption, const char* text,
                         void* /*context*/) {
    const std::string_view message = text != nullptr ? text : "";
    if (kind == 0)
        platform::report_failure(caption != nullptr ? caption : "Lv2Dll", message);
    else
        platform::report_debug(message);
}

template <typename Fn>
void Bind(void* handle, const char* name, Fn& slot, std::string& missing) {
    slot = reinterpret_cast<Fn>(::dlsym(handle, name));
    if (slot == nullptr && missing.empty()) missing = name;
}

}  // namespace

std::unique_ptr<EngineLibrary> EngineLibrary::Open(const std::string& path, std::string& error) {
    (void)::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "The analysis engine " + path +
                " could not be loaded: " + (why != nullptr ? why : "unknown error");
        return nullptr;
    }
    auto exports = std::make_unique<Lv2Exports>();
    std::string missing;
#define LV2_BIND_EXPORT(name) Bind(handle, #name, exports->name, missing);
    LV2_ANALYSER_EXPORTS(LV2_BIND_EXPORT)
#undef LV2_BIND_EXPORT
    if (!missing.empty()) {
        ::dlclose(handle);
        error = "The analysis engine " + path + " lacks the export '" + missing +
                "'. Please re-install the program.";
        return nullptr;
    }
    exports->Lv2_SetReportHook(&ForwardEngineReport, nullptr);
    return std::make_unique<EngineLibrary>(path, handle, std::move(exports));
}

EngineLibrary::EngineLibrary(std::string path, void* handle, std::unique_ptr<Lv2Exports> exports)
    : path_(std::move(path)), handle_(handle), exports_(std::move(exports)) {}

EngineLibrary::~EngineLibrary() {
    exports_->Lv2_SetReportHook(nullptr, nullptr);
    ::dlclose(handle_);
}

// ---- Members whose shape differs from the export's ------------------------------------------

MemoryFigures EngineLibrary::Lv2_GetMemoryAsCurrency() {
    MemoryFigures figures;
    exports_->Lv2_GetMemoryAsCurrency(&figures.available_physical, &figures.available_virtual,
                                      &figures.total_virtual);
    return figures;
}

LogFileDateRange EngineLibrary::GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                                     std::string_view zone) {
    LogFileDateRange range;
    range.result = exports_->GetLogFileDateRange2(Bytes(path).get(), file_size, &range.first,
                                                  &range.last, Text(zone).get());
    return range;
}

SeparatorCounts EngineLibrary::CountCommasSpacesAndTabs(std::string_view line) {
    SeparatorCounts counts;
    counts.result = exports_->CountCommasSpacesAndTabs(Bytes(line).get(), &counts.commas,
                                                       &counts.spaces, &counts.tabs);
    return counts;
}

SearchEngineHandle EngineLibrary::SearchEngines_Add(std::int32_t provider_number,
                                                    std::string_view name,
                                                    std::string_view home_page_url,
                                                    std::int32_t method,
                                                    std::int32_t path_part_index,
                                                    std::optional<std::string_view> path_prefix) {
    Lv2SearchEngineHandle* handle =
        exports_->SearchEngines_Add(provider_number, Text(name).get(), Text(home_page_url).get(),
                                    method, path_part_index, OptionalText(path_prefix).get());
    return static_cast<SearchEngineHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

std::int32_t EngineLibrary::Lv2Date_localtime(EngineTime time, BrokenDownTime& out) {
    Lv2Tm tm{};
    const std::int32_t result = exports_->Lv2Date_localtime(time, &tm);
    if (result == 0)
        out = {.tm_sec = tm.tm_sec,
               .tm_min = tm.tm_min,
               .tm_hour = tm.tm_hour,
               .tm_mday = tm.tm_mday,
               .tm_mon = tm.tm_mon,
               .tm_year = tm.tm_year,
               .tm_wday = tm.tm_wday,
               .tm_yday = tm.tm_yday,
               .tm_isdst = tm.tm_isdst};
    return result;
}

bool EngineLibrary::Lv2Res_Init(std::string_view library_path) {
    return exports_->Lv2Res_Init(Bytes(library_path).get()) != 0;
}

std::optional<std::string> EngineLibrary::Lv2Res_GetRcData(std::string_view name) {
    BSTR data = exports_->Lv2Res_GetRcData(Text(name).get());
    if (data == nullptr) return std::nullopt;
    std::string bytes(platform::bstr_view(data));
    exports_->Lv2_FreeBstr(data);
    return bytes;
}

std::optional<SpamCacheEntry> EngineLibrary::Spam_EnumNext() {
    SpamCacheEntryRecord record{};
    std::int32_t more = 0;
    exports_->Spam_EnumNext(&record, &more);
    SpamCacheEntry entry = Take(record, exports_->Lv2_FreeBstr);
    if (more == 0) return std::nullopt;
    return entry;
}

BandwidthPair EngineLibrary::ReportBandwidthByHour_GetResult(std::int32_t hour) {
    BandwidthPair pair;
    (void)exports_->ReportBandwidthByHour_GetResult(hour, &pair.received, &pair.sent);
    return pair;
}

BandwidthPair EngineLibrary::ReportBandwidthByHour_Totals() {
    BandwidthPair pair;
    (void)exports_->ReportBandwidthByHour_Totals(&pair.received, &pair.sent);
    return pair;
}

VisitDurationResult EngineLibrary::ReportVisitDurations_GetResult(std::int32_t bucket) {
    VisitDurationResult result;
    (void)exports_->ReportVisitDurations_GetResult(bucket, &result.visits, &result.page_views);
    return result;
}

std::optional<Currency> EngineLibrary::ReportVisitsSummary_GetResult(std::int32_t item) {
    std::int32_t ok = 0;
    const Currency value = exports_->ReportVisitsSummary_GetResult(item, &ok);
    if (ok == 0) return std::nullopt;
    return value;
}

DayVisitsResult EngineLibrary::ReportVisitsSummary_GetResultForDayIndex(std::int32_t day) {
    DayVisitsResult result;
    result.visitors = exports_->ReportVisitsSummary_GetResultForDayIndex(
        day, &result.hits, &result.visits, &result.visitors);
    return result;
}

std::optional<Currency> EngineLibrary::ReportSummaryData_GetResult(std::int32_t item) {
    std::int32_t ok = 0;
    const Currency value = exports_->ReportSummaryData_GetResult(item, &ok);
    if (ok == 0) return std::nullopt;
    return value;
}

std::optional<std::string> EngineLibrary::ReportPathAnalysis_NextVisitPage() {
    std::int32_t more = 0;
    std::string page =
        TakeText(exports_->ReportPathAnalysis_NextVisitPage(&more), exports_->Lv2_FreeBstr);
    if (more == 0) return std::nullopt;
    return page;
}

// ---- Members that forward as they stand ----------------------------------------------------

std::int32_t EngineLibrary::Lv2_InitProgram() {
    return exports_->Lv2_InitProgram();
}
std::int32_t EngineLibrary::Lv2_UnInitProgram() {
    return exports_->Lv2_UnInitProgram();
}
std::int32_t EngineLibrary::Lv2_InitRun() {
    return exports_->Lv2_InitRun();
}
std::int32_t EngineLibrary::Lv2_UnInitRun() {
    return exports_->Lv2_UnInitRun();
}
std::int32_t EngineLibrary::SetOption_Long(std::int32_t id, std::int32_t value) {
    return exports_->SetOption_Long(id, value);
}
std::int32_t EngineLibrary::SetOption_String(std::int32_t id,
                                             std::optional<std::string_view> text) {
    return exports_->SetOption_String(id, OptionalText(text).get());
}
std::int32_t EngineLibrary::SetDebugFlag(std::int32_t value) {
    return exports_->SetDebugFlag(value);
}
std::string EngineLibrary::Lv2Dll_GetFileVersionBstr() {
    return TakeText(exports_->Lv2Dll_GetFileVersionBstr(), exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::Reports_InitReport(std::int32_t index, std::int32_t number,
                                               std::int32_t selected) {
    return exports_->Reports_InitReport(index, number, selected);
}
std::int32_t EngineLibrary::SetOption_Int64(std::int32_t id, std::int64_t value) {
    return exports_->SetOption_Int64(id, value);
}
std::int32_t EngineLibrary::Report_SetOption_Long(std::int32_t id, std::int32_t value) {
    return exports_->Report_SetOption_Long(id, value);
}
std::int32_t EngineLibrary::Filters_AddFilter3(std::string_view filter_text) {
    return exports_->Filters_AddFilter3(Bytes(filter_text).get());
}
std::int32_t EngineLibrary::FileTypes_Init() {
    return exports_->FileTypes_Init();
}
std::int32_t EngineLibrary::FileTypes_Add(std::string_view pattern, std::int32_t content_type,
                                          std::int32_t can_be_script) {
    return exports_->FileTypes_Add(Text(pattern).get(), content_type, can_be_script);
}
std::int32_t EngineLibrary::SpecialPaths_Init() {
    return exports_->SpecialPaths_Init();
}
std::int32_t EngineLibrary::SpecialPaths_Add(std::string_view pattern, std::int32_t content_type) {
    return exports_->SpecialPaths_Add(Text(pattern).get(), content_type);
}
std::int32_t EngineLibrary::DefaultPageNames_Add(std::string_view name) {
    return exports_->DefaultPageNames_Add(Text(name).get());
}
std::int32_t EngineLibrary::TrackerDefs_Add(std::string_view name, std::int32_t kind) {
    return exports_->TrackerDefs_Add(Text(name).get(), kind);
}
std::int32_t EngineLibrary::SuperLog2_SetLogSetsCount(std::int32_t count) {
    return exports_->SuperLog2_SetLogSetsCount(count);
}
std::int32_t EngineLibrary::SuperLog2_AddLog(std::int32_t set_index, std::string_view path,
                                             std::int64_t file_size, std::int32_t first_time,
                                             std::int32_t last_time) {
    return exports_->SuperLog2_AddLog(set_index, Bytes(path).get(), file_size, first_time,
                                      last_time);
}
std::int32_t EngineLibrary::SuperLog2_ProcessSomeLines(std::int32_t count) {
    return exports_->SuperLog2_ProcessSomeLines(count);
}
Currency EngineLibrary::SuperLog2_GetBytesAnalyzed() {
    return exports_->SuperLog2_GetBytesAnalyzed();
}
std::int32_t EngineLibrary::Visitors_ExpireAll() {
    return exports_->Visitors_ExpireAll();
}
std::int32_t EngineLibrary::SearchProviders_Add(std::string_view name,
                                                std::string_view home_page_url) {
    return exports_->SearchProviders_Add(Text(name).get(), Text(home_page_url).get());
}
std::int32_t EngineLibrary::SearchEngine_AddHostName(SearchEngineHandle engine,
                                                     std::string_view host_name) {
    return exports_->SearchEngine_AddHostName(Handle(engine), Text(host_name).get());
}
std::int32_t EngineLibrary::SearchEngine_AddVariableName(SearchEngineHandle engine,
                                                         std::string_view variable) {
    return exports_->SearchEngine_AddVariableName(Handle(engine), Text(variable).get());
}
std::int32_t EngineLibrary::UserAgentTests_Add(std::int32_t category, std::string_view pattern) {
    return exports_->UserAgentTests_Add(category, Text(pattern).get());
}
std::int32_t EngineLibrary::BrowserTests_Add(std::int32_t brand, std::string_view brand_pattern,
                                             std::string_view version_marker) {
    return exports_->BrowserTests_Add(brand, Text(brand_pattern).get(), Text(version_marker).get());
}
std::int32_t EngineLibrary::OperatingSystems_Init() {
    return exports_->OperatingSystems_Init();
}
std::int32_t EngineLibrary::OperatingSystems_Add(std::string_view substring,
                                                 std::string_view family, std::string_view detail) {
    return exports_->OperatingSystems_Add(Text(substring).get(), Text(family).get(),
                                          Text(detail).get());
}
std::int32_t EngineLibrary::OperatingSystems_InitDefault() {
    return exports_->OperatingSystems_InitDefault();
}
std::int32_t EngineLibrary::Lv2Date_SetLocalZone(std::string_view zone) {
    return exports_->Lv2Date_SetLocalZone(Text(zone).get());
}
std::int32_t EngineLibrary::Lv2Date_SetTz(std::string_view zone) {
    return exports_->Lv2Date_SetTz(Text(zone).get());
}
EngineTime EngineLibrary::Lv2Date_LocalStringToUtc(std::string_view text) {
    return exports_->Lv2Date_LocalStringToUtc(Text(text).get());
}
EngineTime EngineLibrary::Lv2Date_UtcStringToUtc(std::string_view text) {
    return exports_->Lv2Date_UtcStringToUtc(Text(text).get());
}
EngineTime EngineLibrary::ClfStringToUtc(std::string_view text) {
    return exports_->ClfStringToUtc(Text(text).get());
}
std::int32_t EngineLibrary::Lv2Res_SaveRcDataToDisk(std::string_view name, std::string_view path) {
    return exports_->Lv2Res_SaveRcDataToDisk(Text(name).get(), Bytes(path).get());
}
std::string EngineLibrary::Lv2Res_GetFileVersionBstr() {
    return TakeText(exports_->Lv2Res_GetFileVersionBstr(), exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::Lv2Res_UnInit() {
    return exports_->Lv2Res_UnInit();
}
EngineTime EngineLibrary::Dns2_InitApp() {
    return exports_->Dns2_InitApp();
}
std::int32_t EngineLibrary::Dns2_SetCacheFullPath(std::string_view path) {
    return exports_->Dns2_SetCacheFullPath(Bytes(path).get());
}
std::int32_t EngineLibrary::Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                            EngineTime expiry, std::int32_t flag) {
    return exports_->Dns2_AddToCache(Text(address).get(), Text(host_name).get(), expiry, flag);
}
std::int32_t EngineLibrary::Dns2_CheckCache(std::string_view address) {
    return exports_->Dns2_CheckCache(Text(address).get());
}
std::int32_t EngineLibrary::Dns2_RemovePendingLookup(std::string_view address) {
    return exports_->Dns2_RemovePendingLookup(Text(address).get());
}
std::int32_t EngineLibrary::Dns2_ClearCache() {
    return exports_->Dns2_ClearCache();
}
std::int32_t EngineLibrary::Dns2_PurgeDashes() {
    return exports_->Dns2_PurgeDashes();
}
std::int32_t EngineLibrary::Dns2_SaveCache() {
    return exports_->Dns2_SaveCache();
}
std::string EngineLibrary::Dns2_GetDnsServerAddr(std::int32_t n) {
    return TakeText(exports_->Dns2_GetDnsServerAddr(n), exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::Spam_InitApp() {
    return exports_->Spam_InitApp();
}
std::int32_t EngineLibrary::Spam_SetCacheFullPath(std::string_view path) {
    return exports_->Spam_SetCacheFullPath(Bytes(path).get());
}
std::int32_t EngineLibrary::Spam_SetBlackMinRatio(float ratio) {
    return exports_->Spam_SetBlackMinRatio(ratio);
}
std::int32_t EngineLibrary::Spam_AddToCache(std::int32_t mode, std::int32_t black,
                                            std::int32_t white, std::string_view host_pattern,
                                            std::string_view path_pattern) {
    return exports_->Spam_AddToCache(mode, black, white, Text(host_pattern).get(),
                                     Text(path_pattern).get());
}
std::int32_t EngineLibrary::Spam_DeleteFromCache(std::string_view host_pattern,
                                                 std::string_view path_pattern) {
    return exports_->Spam_DeleteFromCache(Text(host_pattern).get(), Text(path_pattern).get());
}
std::int32_t EngineLibrary::Spam_EnumInit() {
    return exports_->Spam_EnumInit();
}
std::int32_t EngineLibrary::Spam_SaveCache() {
    return exports_->Spam_SaveCache();
}
std::int32_t EngineLibrary::Spam_UnInitApp() {
    return exports_->Spam_UnInitApp();
}
std::int32_t EngineLibrary::Report_TopContent_InitResults(std::int32_t index) {
    return exports_->Report_TopContent_InitResults(index);
}
std::optional<TopContentRow> EngineLibrary::Report_TopContent_NextResult(std::int32_t index) {
    return NextRowAt(exports_->Report_TopContent_NextResult, index, exports_->Lv2_FreeBstr);
}
TopContentRow EngineLibrary::Report_TopContent_Totals(std::int32_t index) {
    return TotalsAt(exports_->Report_TopContent_Totals, index, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportTopScripts_InitResults() {
    return exports_->ReportTopScripts_InitResults();
}
std::optional<TopScriptsRow> EngineLibrary::ReportTopScripts_NextResult() {
    return NextRow(exports_->ReportTopScripts_NextResult, exports_->Lv2_FreeBstr);
}
TopScriptsRow EngineLibrary::ReportTopScripts_Totals() {
    return Totals(exports_->ReportTopScripts_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportBandwidthByFile_InitResults() {
    return exports_->ReportBandwidthByFile_InitResults();
}
std::optional<TopContentRow> EngineLibrary::ReportBandwidthByFile_NextResult() {
    return NextRow(exports_->ReportBandwidthByFile_NextResult, exports_->Lv2_FreeBstr);
}
TopContentRow EngineLibrary::ReportBandwidthByFile_Totals() {
    return Totals(exports_->ReportBandwidthByFile_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportTotalsByDay_InitResults() {
    return exports_->ReportTotalsByDay_InitResults();
}
std::optional<TotalsByDayRow> EngineLibrary::ReportTotalsByDay_NextResult() {
    return NextRow(exports_->ReportTotalsByDay_NextResult, exports_->Lv2_FreeBstr);
}
TotalsByDayRow EngineLibrary::ReportTotalsByDay_Totals() {
    return Totals(exports_->ReportTotalsByDay_Totals, exports_->Lv2_FreeBstr);
}
TimeTripleRow EngineLibrary::ReportTotalsByDayOfWeek_GetResult(std::int32_t day) {
    return TotalsAt(exports_->ReportTotalsByDayOfWeek_GetResult, day, exports_->Lv2_FreeBstr);
}
TimeTripleRow EngineLibrary::ReportTotalsByDayOfWeek_Totals() {
    return Totals(exports_->ReportTotalsByDayOfWeek_Totals, exports_->Lv2_FreeBstr);
}
TimeTripleRow EngineLibrary::ReportTotalsByHour_GetResult(std::int32_t hour) {
    return TotalsAt(exports_->ReportTotalsByHour_GetResult, hour, exports_->Lv2_FreeBstr);
}
TimeTripleRow EngineLibrary::ReportTotalsByHour_Totals() {
    return Totals(exports_->ReportTotalsByHour_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportVisitsPerDay_InitResults() {
    return exports_->ReportVisitsPerDay_InitResults();
}
std::optional<VisitsPerDayRow> EngineLibrary::ReportVisitsPerDay_NextResult() {
    return NextRow(exports_->ReportVisitsPerDay_NextResult, exports_->Lv2_FreeBstr);
}
VisitsPerDayRow EngineLibrary::ReportVisitsPerDay_Totals() {
    return Totals(exports_->ReportVisitsPerDay_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportBandwidthByDay_InitResults() {
    return exports_->ReportBandwidthByDay_InitResults();
}
std::optional<BandwidthByDayRow> EngineLibrary::ReportBandwidthByDay_NextResult() {
    return NextRow(exports_->ReportBandwidthByDay_NextResult, exports_->Lv2_FreeBstr);
}
BandwidthByDayRow EngineLibrary::ReportBandwidthByDay_Totals() {
    return Totals(exports_->ReportBandwidthByDay_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportBandwidthByContentType_InitResults() {
    return exports_->ReportBandwidthByContentType_InitResults();
}
std::optional<BandwidthByContentTypeRow> EngineLibrary::ReportBandwidthByContentType_NextResult() {
    return NextRow(exports_->ReportBandwidthByContentType_NextResult, exports_->Lv2_FreeBstr);
}
BandwidthByContentTypeRow EngineLibrary::ReportBandwidthByContentType_Totals() {
    return Totals(exports_->ReportBandwidthByContentType_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportVisitsSummary_InitResults() {
    return exports_->ReportVisitsSummary_InitResults();
}
std::int32_t EngineLibrary::ReportSummaryData_Init() {
    return exports_->ReportSummaryData_Init();
}
std::int32_t EngineLibrary::ReportEntryPages_InitResults() {
    return exports_->ReportEntryPages_InitResults();
}
std::optional<EntryExitRow> EngineLibrary::ReportEntryPages_NextResult() {
    return NextRow(exports_->ReportEntryPages_NextResult, exports_->Lv2_FreeBstr);
}
EntryExitRow EngineLibrary::ReportEntryPages_Totals() {
    return Totals(exports_->ReportEntryPages_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportExitPages_InitResults() {
    return exports_->ReportExitPages_InitResults();
}
std::optional<EntryExitRow> EngineLibrary::ReportExitPages_NextResult() {
    return NextRow(exports_->ReportExitPages_NextResult, exports_->Lv2_FreeBstr);
}
EntryExitRow EngineLibrary::ReportExitPages_Totals() {
    return Totals(exports_->ReportExitPages_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportPagesViewedLongest_InitResults() {
    return exports_->ReportPagesViewedLongest_InitResults();
}
std::optional<ViewingTimeRow> EngineLibrary::ReportPagesViewedLongest_NextResult() {
    return NextRow(exports_->ReportPagesViewedLongest_NextResult, exports_->Lv2_FreeBstr);
}
ViewingTimeRow EngineLibrary::ReportPagesViewedLongest_Totals() {
    return Totals(exports_->ReportPagesViewedLongest_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportPagesViewedShortest_InitResults() {
    return exports_->ReportPagesViewedShortest_InitResults();
}
std::optional<ViewingTimeRow> EngineLibrary::ReportPagesViewedShortest_NextResult() {
    return NextRow(exports_->ReportPagesViewedShortest_NextResult, exports_->Lv2_FreeBstr);
}
ViewingTimeRow EngineLibrary::ReportPagesViewedShortest_Totals() {
    return Totals(exports_->ReportPagesViewedShortest_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportPathAnalysis_InitResults() {
    return exports_->ReportPathAnalysis_InitResults();
}
std::optional<PathRow> EngineLibrary::ReportPathAnalysis_NextResult() {
    return NextRow(exports_->ReportPathAnalysis_NextResult, exports_->Lv2_FreeBstr);
}
PathRow EngineLibrary::ReportPathAnalysis_Totals() {
    return Totals(exports_->ReportPathAnalysis_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportReferrers_InitResults() {
    return exports_->ReportReferrers_InitResults();
}
std::optional<ReferrerRow> EngineLibrary::ReportReferrers_NextResult() {
    return NextRow(exports_->ReportReferrers_NextResult, exports_->Lv2_FreeBstr);
}
ReferrerRow EngineLibrary::ReportReferrers_Totals() {
    return Totals(exports_->ReportReferrers_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportOriginatingReferrers_InitResults() {
    return exports_->ReportOriginatingReferrers_InitResults();
}
std::optional<ReferrerRow> EngineLibrary::ReportOriginatingReferrers_NextResult() {
    return NextRow(exports_->ReportOriginatingReferrers_NextResult, exports_->Lv2_FreeBstr);
}
ReferrerRow EngineLibrary::ReportOriginatingReferrers_Totals() {
    return Totals(exports_->ReportOriginatingReferrers_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportParasitePages_InitResults() {
    return exports_->ReportParasitePages_InitResults();
}
std::optional<ParasiteRow> EngineLibrary::ReportParasitePages_NextResult() {
    return NextRow(exports_->ReportParasitePages_NextResult, exports_->Lv2_FreeBstr);
}
ParasiteRow EngineLibrary::ReportParasitePages_Totals() {
    return Totals(exports_->ReportParasitePages_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportVisitorDnsNames_InitResults() {
    return exports_->ReportVisitorDnsNames_InitResults();
}
std::optional<HostRow> EngineLibrary::ReportVisitorDnsNames_NextResult() {
    return NextRow(exports_->ReportVisitorDnsNames_NextResult, exports_->Lv2_FreeBstr);
}
HostRow EngineLibrary::ReportVisitorDnsNames_Totals() {
    return Totals(exports_->ReportVisitorDnsNames_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportsDomains_InitResults(std::int32_t index) {
    return exports_->ReportsDomains_InitResults(index);
}
std::optional<HostRow> EngineLibrary::ReportsDomains_NextResult() {
    return NextRow(exports_->ReportsDomains_NextResult, exports_->Lv2_FreeBstr);
}
HostRow EngineLibrary::ReportsDomains_Totals() {
    return Totals(exports_->ReportsDomains_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportBadUrls_InitResults() {
    return exports_->ReportBadUrls_InitResults();
}
std::optional<TextCountRow> EngineLibrary::ReportBadUrls_NextUrl() {
    return NextRow(exports_->ReportBadUrls_NextUrl, exports_->Lv2_FreeBstr);
}
std::optional<TextCountRow> EngineLibrary::ReportBadUrls_NextReferrer() {
    return NextRow(exports_->ReportBadUrls_NextReferrer, exports_->Lv2_FreeBstr);
}
TextCountRow EngineLibrary::ReportBadUrls_Totals() {
    return Totals(exports_->ReportBadUrls_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportBadReferrers_InitResults() {
    return exports_->ReportBadReferrers_InitResults();
}
std::optional<BadReferrerEngineRow> EngineLibrary::ReportBadReferrers_NextSearchEngine() {
    return NextRow(exports_->ReportBadReferrers_NextSearchEngine, exports_->Lv2_FreeBstr);
}
std::optional<TextCountRow> EngineLibrary::ReportBadReferrers_NextReferrer() {
    return NextRow(exports_->ReportBadReferrers_NextReferrer, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportBadReferrers_Totals() {
    return exports_->ReportBadReferrers_Totals();
}
std::int32_t EngineLibrary::ReportErrors_InitResults() {
    return exports_->ReportErrors_InitResults();
}
std::optional<ErrorCodeRow> EngineLibrary::ReportErrors_NextCode() {
    return NextRow(exports_->ReportErrors_NextCode, exports_->Lv2_FreeBstr);
}
std::optional<TextCountRow> EngineLibrary::ReportErrors_NextUrl() {
    return NextRow(exports_->ReportErrors_NextUrl, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportErrors_Totals() {
    return exports_->ReportErrors_Totals();
}
std::int32_t EngineLibrary::ReportScriptErrors_InitResults() {
    return exports_->ReportScriptErrors_InitResults();
}
std::optional<TextCountRow> EngineLibrary::ReportScriptErrors_NextUrl() {
    return NextRow(exports_->ReportScriptErrors_NextUrl, exports_->Lv2_FreeBstr);
}
std::optional<ScriptErrorDetailRow> EngineLibrary::ReportScriptErrors_NextQueryCodeHits() {
    return NextRow(exports_->ReportScriptErrors_NextQueryCodeHits, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportScriptErrors_Totals() {
    return exports_->ReportScriptErrors_Totals();
}
std::int32_t EngineLibrary::ReportUserAgentCategories_InitResults() {
    return exports_->ReportUserAgentCategories_InitResults();
}
std::optional<UserAgentCategoryRow> EngineLibrary::ReportUserAgentCategories_NextResult() {
    return NextRow(exports_->ReportUserAgentCategories_NextResult, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportUserAgentDetail_InitResults() {
    return exports_->ReportUserAgentDetail_InitResults();
}
std::optional<UserAgentRow> EngineLibrary::ReportUserAgentDetail_NextResult() {
    return NextRow(exports_->ReportUserAgentDetail_NextResult, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportUnrecognizedUserAgents_InitResults() {
    return exports_->ReportUnrecognizedUserAgents_InitResults();
}
std::optional<UserAgentRow> EngineLibrary::ReportUnrecognizedUserAgents_NextResult() {
    return NextRow(exports_->ReportUnrecognizedUserAgents_NextResult, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportsUserAgents_TotalVisits() {
    return exports_->ReportsUserAgents_TotalVisits();
}
std::int32_t EngineLibrary::ReportBrowsersByBrand_InitResults() {
    return exports_->ReportBrowsersByBrand_InitResults();
}
std::optional<BrowserBrandRow> EngineLibrary::ReportBrowsersByBrand_NextResult() {
    return NextRow(exports_->ReportBrowsersByBrand_NextResult, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportBrowsersByBrand_Totals() {
    return exports_->ReportBrowsersByBrand_Totals();
}
std::int32_t EngineLibrary::ReportBrandVersions_InitResults(std::int32_t kind) {
    return exports_->ReportBrandVersions_InitResults(kind);
}
std::optional<BrandVersionRow> EngineLibrary::ReportBrandVersions_NextResult() {
    return NextRow(exports_->ReportBrandVersions_NextResult, exports_->Lv2_FreeBstr);
}
Currency EngineLibrary::ReportBrandVersions_Totals() {
    return exports_->ReportBrandVersions_Totals();
}
Currency EngineLibrary::ReportNetClrSupport_AllBrandsTotals() {
    return exports_->ReportNetClrSupport_AllBrandsTotals();
}
Currency EngineLibrary::ReportNetClrSupport_MsieTotals() {
    return exports_->ReportNetClrSupport_MsieTotals();
}
std::int32_t EngineLibrary::ReportSearchPhrases_InitResults() {
    return exports_->ReportSearchPhrases_InitResults();
}
std::optional<SearchPhraseRow> EngineLibrary::ReportSearchPhrases_NextResult() {
    return NextRow(exports_->ReportSearchPhrases_NextResult, exports_->Lv2_FreeBstr);
}
SearchPhraseRow EngineLibrary::ReportSearchPhrases_Totals() {
    return Totals(exports_->ReportSearchPhrases_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchEngines_InitResults() {
    return exports_->ReportSearchEngines_InitResults();
}
std::optional<SearchEngineRow> EngineLibrary::ReportSearchEngines_NextResult() {
    return NextRow(exports_->ReportSearchEngines_NextResult, exports_->Lv2_FreeBstr);
}
SearchEngineRow EngineLibrary::ReportSearchEngines_Totals() {
    return Totals(exports_->ReportSearchEngines_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchProviders_InitResults() {
    return exports_->ReportSearchProviders_InitResults();
}
std::optional<SearchNamedRow> EngineLibrary::ReportSearchProviders_NextResult() {
    return NextRow(exports_->ReportSearchProviders_NextResult, exports_->Lv2_FreeBstr);
}
SearchNamedRow EngineLibrary::ReportSearchProviders_Totals() {
    return Totals(exports_->ReportSearchProviders_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchEnginesPerPhrase_InitResults() {
    return exports_->ReportSearchEnginesPerPhrase_InitResults();
}
std::optional<SearchPhraseOuterRow> EngineLibrary::ReportSearchEnginesPerPhrase_NextPhrase() {
    return NextRow(exports_->ReportSearchEnginesPerPhrase_NextPhrase, exports_->Lv2_FreeBstr);
}
std::optional<SearchNamedRow> EngineLibrary::ReportSearchEnginesPerPhrase_NextEngine() {
    return NextRow(exports_->ReportSearchEnginesPerPhrase_NextEngine, exports_->Lv2_FreeBstr);
}
SearchPhraseOuterRow EngineLibrary::ReportSearchEnginesPerPhrase_Totals() {
    return Totals(exports_->ReportSearchEnginesPerPhrase_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchProvidersPerPhrase_InitResults() {
    return exports_->ReportSearchProvidersPerPhrase_InitResults();
}
std::optional<SearchPhraseOuterRow> EngineLibrary::ReportSearchProvidersPerPhrase_NextPhrase() {
    return NextRow(exports_->ReportSearchProvidersPerPhrase_NextPhrase, exports_->Lv2_FreeBstr);
}
std::optional<SearchNamedRow> EngineLibrary::ReportSearchProvidersPerPhrase_NextProvider() {
    return NextRow(exports_->ReportSearchProvidersPerPhrase_NextProvider, exports_->Lv2_FreeBstr);
}
SearchPhraseOuterRow EngineLibrary::ReportSearchProvidersPerPhrase_Totals() {
    return Totals(exports_->ReportSearchProvidersPerPhrase_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchPhrasesPerEngine_InitResults() {
    return exports_->ReportSearchPhrasesPerEngine_InitResults();
}
std::optional<SearchNamedOuterRow> EngineLibrary::ReportSearchPhrasesPerEngine_NextEngine() {
    return NextRow(exports_->ReportSearchPhrasesPerEngine_NextEngine, exports_->Lv2_FreeBstr);
}
std::optional<SearchPhraseRow> EngineLibrary::ReportSearchPhrasesPerEngine_NextPhrase() {
    return NextRow(exports_->ReportSearchPhrasesPerEngine_NextPhrase, exports_->Lv2_FreeBstr);
}
SearchNamedOuterRow EngineLibrary::ReportSearchPhrasesPerEngine_Totals() {
    return Totals(exports_->ReportSearchPhrasesPerEngine_Totals, exports_->Lv2_FreeBstr);
}
std::int32_t EngineLibrary::ReportSearchPhrasesPerProvider_InitResults() {
    return exports_->ReportSearchPhrasesPerProvider_InitResults();
}
std::optional<SearchNamedOuterRow> EngineLibrary::ReportSearchPhrasesPerProvider_NextProvider() {
    return NextRow(exports_->ReportSearchPhrasesPerProvider_NextProvider, exports_->Lv2_FreeBstr);
}
std::optional<SearchPhraseRow> EngineLibrary::ReportSearchPhrasesPerProvider_NextPhrase() {
    return NextRow(exports_->ReportSearchPhrasesPerProvider_NextPhrase, exports_->Lv2_FreeBstr);
}
SearchNamedOuterRow EngineLibrary::ReportSearchPhrasesPerProvider_Totals() {
    return Totals(exports_->ReportSearchPhrasesPerProvider_Totals, exports_->Lv2_FreeBstr);
}
