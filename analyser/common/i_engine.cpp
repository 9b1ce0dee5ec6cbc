#include "analyser/common/i_engine.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/app_dirs.h"

namespace {

std::string Argument(std::string_view text) {
    return std::string(text);
}
std::string Argument(std::optional<std::string_view> text) {
    return text ? std::string(*text) : std::string("(null)");
}
std::string Argument(SearchEngineHandle handle) {
    return std::to_string(static_cast<std::uintptr_t>(handle));
}
std::string Argument(float number) {
    return std::to_string(number);
}
std::string Argument(std::int32_t number) {
    return std::to_string(number);
}
std::string Argument(std::int64_t number) {
    return std::to_string(number);
}

template <typename... Arguments>
EngineCall Call(std::string_view name, const Arguments&... arguments) {
    return EngineCall{.name = name, .arguments = {Argument(arguments)...}};
}

std::shared_ptr<IEngine>& CurrentSlot() {
    static std::shared_ptr<IEngine> engine = std::make_shared<IEngine>();
    return engine;
}

// A library installed with the program: the path in the environment variable when set, else the
// file in the folder of the running program, else ../lib/logvane/ beside that folder.
std::string InstalledLibrary(const char* environment_variable, const char* file_name) {
    if (const char* env = std::getenv(environment_variable); env != nullptr && *env != '\0')
        return env;
    const std::filesystem::path folder = platform::program_dir();
    if (folder.empty()) return {};
    std::error_code ec;
    const std::filesystem::path beside = folder / file_name;
    if (std::filesystem::is_regular_file(beside, ec)) return beside.string();
    return (folder.parent_path() / "lib" / "logvane" / file_name).string();
}

}  // namespace

namespace Engine {

IEngine& Current() {
    return *CurrentSlot();
}

void SetCurrent(std::shared_ptr<IEngine> engine) {
    CurrentSlot() = engine ? std::move(engine) : std::make_shared<IEngine>();
}

std::string TemplateLibraryPath() {
    return InstalledLibrary("LV_LV2RES_PATH", "libLv2Res.so");
}

std::string EngineLibraryPath() {
    return InstalledLibrary("LV_LV2DLL_PATH", "libLv2Dll.so");
}

}  // namespace Engine

std::int64_t IEngine::Unbound(const EngineCall& /*call*/) {
    return 0;
}

std::int32_t IEngine::Lv2_InitProgram() {
    return static_cast<std::int32_t>(Unbound(Call("Lv2_InitProgram")));
}
std::int32_t IEngine::Lv2_UnInitProgram() {
    return static_cast<std::int32_t>(Unbound(Call("Lv2_UnInitProgram")));
}
std::int32_t IEngine::Lv2_InitRun() {
    return static_cast<std::int32_t>(Unbound(Call("Lv2_InitRun")));
}
std::int32_t IEngine::Lv2_UnInitRun() {
    return static_cast<std::int32_t>(Unbound(Call("Lv2_UnInitRun")));
}
std::int32_t IEngine::SetOption_Long(std::int32_t id, std::int32_t value) {
    return static_cast<std::int32_t>(Unbound(Call("SetOption_Long", id, value)));
}
std::int32_t IEngine::SetOption_Int64(std::int32_t id, std::int64_t value) {
    return static_cast<std::int32_t>(Unbound(Call("SetOption_Int64", id, value)));
}
std::int32_t IEngine::SetOption_String(std::int32_t id, std::optional<std::string_view> text) {
    return static_cast<std::int32_t>(Unbound(Call("SetOption_String", id, text)));
}
std::int32_t IEngine::SetDebugFlag(std::int32_t value) {
    return static_cast<std::int32_t>(Unbound(Call("SetDebugFlag", value)));
}
MemoryFigures IEngine::Lv2_GetMemoryAsCurrency() {
    (void)Unbound(Call("Lv2_GetMemoryAsCurrency"));
    return {};
}
std::string IEngine::Lv2Dll_GetFileVersionBstr() {
    (void)Unbound(Call("Lv2Dll_GetFileVersionBstr"));
    return {};
}
std::int32_t IEngine::Reports_InitReport(std::int32_t index, std::int32_t number,
                                         std::int32_t selected) {
    return static_cast<std::int32_t>(Unbound(Call("Reports_InitReport", index, number, selected)));
}
std::int32_t IEngine::Report_SetOption_Long(std::int32_t id, std::int32_t value) {
    return static_cast<std::int32_t>(Unbound(Call("Report_SetOption_Long", id, value)));
}
std::int32_t IEngine::Filters_AddFilter3(std::string_view filter_text) {
    return static_cast<std::int32_t>(Unbound(Call("Filters_AddFilter3", filter_text)));
}
std::int32_t IEngine::FileTypes_Init() {
    return static_cast<std::int32_t>(Unbound(Call("FileTypes_Init")));
}
std::int32_t IEngine::FileTypes_Add(std::string_view pattern, std::int32_t content_type,
                                    std::int32_t can_be_script) {
    return static_cast<std::int32_t>(
        Unbound(Call("FileTypes_Add", pattern, content_type, can_be_script)));
}
std::int32_t IEngine::SpecialPaths_Init() {
    return static_cast<std::int32_t>(Unbound(Call("SpecialPaths_Init")));
}
std::int32_t IEngine::SpecialPaths_Add(std::string_view pattern, std::int32_t content_type) {
    return static_cast<std::int32_t>(Unbound(Call("SpecialPaths_Add", pattern, content_type)));
}
std::int32_t IEngine::DefaultPageNames_Add(std::string_view name) {
    return static_cast<std::int32_t>(Unbound(Call("DefaultPageNames_Add", name)));
}
std::int32_t IEngine::TrackerDefs_Add(std::string_view name, std::int32_t kind) {
    return static_cast<std::int32_t>(Unbound(Call("TrackerDefs_Add", name, kind)));
}
std::int32_t IEngine::SuperLog2_SetLogSetsCount(std::int32_t count) {
    return static_cast<std::int32_t>(Unbound(Call("SuperLog2_SetLogSetsCount", count)));
}
std::int32_t IEngine::SuperLog2_AddLog(std::int32_t set_index, std::string_view path,
                                       std::int64_t file_size, std::int32_t first_time,
                                       std::int32_t last_time) {
    return static_cast<std::int32_t>(
        Unbound(Call("SuperLog2_AddLog", set_index, path, file_size, first_time, last_time)));
}
std::int32_t IEngine::SuperLog2_ProcessSomeLines(std::int32_t count) {
    return static_cast<std::int32_t>(Unbound(Call("SuperLog2_ProcessSomeLines", count)));
}
Currency IEngine::SuperLog2_GetBytesAnalyzed() {
    return static_cast<Currency>(Unbound(Call("SuperLog2_GetBytesAnalyzed")));
}
std::int32_t IEngine::Visitors_ExpireAll() {
    return static_cast<std::int32_t>(Unbound(Call("Visitors_ExpireAll")));
}
LogFileDateRange IEngine::GetLogFileDateRange2(std::string_view path, std::int64_t file_size,
                                               std::string_view zone) {
    (void)Unbound(Call("GetLogFileDateRange2", path, file_size, zone));
    return {};
}
SeparatorCounts IEngine::CountCommasSpacesAndTabs(std::string_view line) {
    (void)Unbound(Call("CountCommasSpacesAndTabs", line));
    return {};
}
std::int32_t IEngine::SearchProviders_Add(std::string_view name, std::string_view home_page_url) {
    return static_cast<std::int32_t>(Unbound(Call("SearchProviders_Add", name, home_page_url)));
}
SearchEngineHandle IEngine::SearchEngines_Add(std::int32_t provider_number, std::string_view name,
                                              std::string_view home_page_url, std::int32_t method,
                                              std::int32_t path_part_index,
                                              std::optional<std::string_view> path_prefix) {
    return static_cast<SearchEngineHandle>(
        Unbound(Call("SearchEngines_Add", provider_number, name, home_page_url, method,
                     path_part_index, path_prefix)));
}
std::int32_t IEngine::SearchEngine_AddHostName(SearchEngineHandle engine,
                                               std::string_view host_name) {
    return static_cast<std::int32_t>(Unbound(Call("SearchEngine_AddHostName", engine, host_name)));
}
std::int32_t IEngine::SearchEngine_AddVariableName(SearchEngineHandle engine,
                                                   std::string_view variable) {
    return static_cast<std::int32_t>(
        Unbound(Call("SearchEngine_AddVariableName", engine, variable)));
}
std::int32_t IEngine::UserAgentTests_Add(std::int32_t category, std::string_view pattern) {
    return static_cast<std::int32_t>(Unbound(Call("UserAgentTests_Add", category, pattern)));
}
std::int32_t IEngine::BrowserTests_Add(std::int32_t brand, std::string_view brand_pattern,
                                       std::string_view version_marker) {
    return static_cast<std::int32_t>(
        Unbound(Call("BrowserTests_Add", brand, brand_pattern, version_marker)));
}
std::int32_t IEngine::OperatingSystems_Init() {
    return static_cast<std::int32_t>(Unbound(Call("OperatingSystems_Init")));
}
std::int32_t IEngine::OperatingSystems_Add(std::string_view substring, std::string_view family,
                                           std::string_view detail) {
    return static_cast<std::int32_t>(
        Unbound(Call("OperatingSystems_Add", substring, family, detail)));
}
std::int32_t IEngine::OperatingSystems_InitDefault() {
    return static_cast<std::int32_t>(Unbound(Call("OperatingSystems_InitDefault")));
}
std::int32_t IEngine::Lv2Date_SetLocalZone(std::string_view zone) {
    return static_cast<std::int32_t>(Unbound(Call("Lv2Date_SetLocalZone", zone)));
}
std::int32_t IEngine::Lv2Date_SetTz(std::string_view zone) {
    return static_cast<std::int32_t>(Unbound(Call("Lv2Date_SetTz", zone)));
}
EngineTime IEngine::Lv2Date_LocalStringToUtc(std::string_view text) {
    return static_cast<EngineTime>(Unbound(Call("Lv2Date_LocalStringToUtc", text)));
}
EngineTime IEngine::Lv2Date_UtcStringToUtc(std::string_view text) {
    return static_cast<EngineTime>(Unbound(Call("Lv2Date_UtcStringToUtc", text)));
}
std::int32_t IEngine::Lv2Date_localtime(EngineTime time, BrokenDownTime& /*out*/) {
    return static_cast<std::int32_t>(Unbound(Call("Lv2Date_localtime", time)));
}
EngineTime IEngine::ClfStringToUtc(std::string_view text) {
    return static_cast<EngineTime>(Unbound(Call("ClfStringToUtc", text)));
}
bool IEngine::Lv2Res_Init(std::string_view library_path) {
    return Unbound(Call("Lv2Res_Init", library_path)) != 0;
}
std::optional<std::string> IEngine::Lv2Res_GetRcData(std::string_view name) {
    (void)Unbound(Call("Lv2Res_GetRcData", name));
    return {};
}
std::int32_t IEngine::Lv2Res_SaveRcDataToDisk(std::string_view name, std::string_view path) {
    return static_cast<std::int32_t>(Unbound(Call("Lv2Res_SaveRcDataToDisk", name, path)));
}
std::string IEngine::Lv2Res_GetFileVersionBstr() {
    (void)Unbound(Call("Lv2Res_GetFileVersionBstr"));
    return {};
}
std::int32_t IEngine::Lv2Res_UnInit() {
    return static_cast<std::int32_t>(Unbound(Call("Lv2Res_UnInit")));
}
EngineTime IEngine::Dns2_InitApp() {
    return static_cast<EngineTime>(Unbound(Call("Dns2_InitApp")));
}
std::int32_t IEngine::Dns2_SetCacheFullPath(std::string_view path) {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_SetCacheFullPath", path)));
}
std::int32_t IEngine::Dns2_AddToCache(std::string_view address, std::string_view host_name,
                                      EngineTime expiry, std::int32_t flag) {
    return static_cast<std::int32_t>(
        Unbound(Call("Dns2_AddToCache", address, host_name, expiry, flag)));
}
std::int32_t IEngine::Dns2_CheckCache(std::string_view address) {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_CheckCache", address)));
}
std::int32_t IEngine::Dns2_RemovePendingLookup(std::string_view address) {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_RemovePendingLookup", address)));
}
std::int32_t IEngine::Dns2_ClearCache() {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_ClearCache")));
}
std::int32_t IEngine::Dns2_PurgeDashes() {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_PurgeDashes")));
}
std::int32_t IEngine::Dns2_SaveCache() {
    return static_cast<std::int32_t>(Unbound(Call("Dns2_SaveCache")));
}
std::string IEngine::Dns2_GetDnsServerAddr(std::int32_t n) {
    (void)Unbound(Call("Dns2_GetDnsServerAddr", n));
    return {};
}
std::int32_t IEngine::Spam_InitApp() {
    return static_cast<std::int32_t>(Unbound(Call("Spam_InitApp")));
}
std::int32_t IEngine::Spam_SetCacheFullPath(std::string_view path) {
    return static_cast<std::int32_t>(Unbound(Call("Spam_SetCacheFullPath", path)));
}
std::int32_t IEngine::Spam_SetBlackMinRatio(float ratio) {
    return static_cast<std::int32_t>(Unbound(Call("Spam_SetBlackMinRatio", ratio)));
}
std::int32_t IEngine::Spam_AddToCache(std::int32_t mode, std::int32_t black, std::int32_t white,
                                      std::string_view host_pattern,
                                      std::string_view path_pattern) {
    return static_cast<std::int32_t>(
        Unbound(Call("Spam_AddToCache", mode, black, white, host_pattern, path_pattern)));
}
std::int32_t IEngine::Spam_DeleteFromCache(std::string_view host_pattern,
                                           std::string_view path_pattern) {
    return static_cast<std::int32_t>(
        Unbound(Call("Spam_DeleteFromCache", host_pattern, path_pattern)));
}
std::int32_t IEngine::Spam_EnumInit() {
    return static_cast<std::int32_t>(Unbound(Call("Spam_EnumInit")));
}
std::optional<SpamCacheEntry> IEngine::Spam_EnumNext() {
    (void)Unbound(Call("Spam_EnumNext"));
    return {};
}
std::int32_t IEngine::Spam_SaveCache() {
    return static_cast<std::int32_t>(Unbound(Call("Spam_SaveCache")));
}
std::int32_t IEngine::Spam_UnInitApp() {
    return static_cast<std::int32_t>(Unbound(Call("Spam_UnInitApp")));
}
std::int32_t IEngine::Report_TopContent_InitResults(std::int32_t index) {
    return static_cast<std::int32_t>(Unbound(Call("Report_TopContent_InitResults", index)));
}
std::optional<TopContentRow> IEngine::Report_TopContent_NextResult(std::int32_t index) {
    (void)Unbound(Call("Report_TopContent_NextResult", index));
    return {};
}
TopContentRow IEngine::Report_TopContent_Totals(std::int32_t index) {
    (void)Unbound(Call("Report_TopContent_Totals", index));
    return {};
}
std::int32_t IEngine::ReportTopScripts_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportTopScripts_InitResults")));
}
std::optional<TopScriptsRow> IEngine::ReportTopScripts_NextResult() {
    (void)Unbound(Call("ReportTopScripts_NextResult"));
    return {};
}
TopScriptsRow IEngine::ReportTopScripts_Totals() {
    (void)Unbound(Call("ReportTopScripts_Totals"));
    return {};
}
std::int32_t IEngine::ReportBandwidthByFile_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBandwidthByFile_InitResults")));
}
std::optional<TopContentRow> IEngine::ReportBandwidthByFile_NextResult() {
    (void)Unbound(Call("ReportBandwidthByFile_NextResult"));
    return {};
}
TopContentRow IEngine::ReportBandwidthByFile_Totals() {
    (void)Unbound(Call("ReportBandwidthByFile_Totals"));
    return {};
}
std::int32_t IEngine::ReportTotalsByDay_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportTotalsByDay_InitResults")));
}
std::optional<TotalsByDayRow> IEngine::ReportTotalsByDay_NextResult() {
    (void)Unbound(Call("ReportTotalsByDay_NextResult"));
    return {};
}
TotalsByDayRow IEngine::ReportTotalsByDay_Totals() {
    (void)Unbound(Call("ReportTotalsByDay_Totals"));
    return {};
}
TimeTripleRow IEngine::ReportTotalsByDayOfWeek_GetResult(std::int32_t day) {
    (void)Unbound(Call("ReportTotalsByDayOfWeek_GetResult", day));
    return {};
}
TimeTripleRow IEngine::ReportTotalsByDayOfWeek_Totals() {
    (void)Unbound(Call("ReportTotalsByDayOfWeek_Totals"));
    return {};
}
TimeTripleRow IEngine::ReportTotalsByHour_GetResult(std::int32_t hour) {
    (void)Unbound(Call("ReportTotalsByHour_GetResult", hour));
    return {};
}
TimeTripleRow IEngine::ReportTotalsByHour_Totals() {
    (void)Unbound(Call("ReportTotalsByHour_Totals"));
    return {};
}
std::int32_t IEngine::ReportVisitsPerDay_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportVisitsPerDay_InitResults")));
}
std::optional<VisitsPerDayRow> IEngine::ReportVisitsPerDay_NextResult() {
    (void)Unbound(Call("ReportVisitsPerDay_NextResult"));
    return {};
}
VisitsPerDayRow IEngine::ReportVisitsPerDay_Totals() {
    (void)Unbound(Call("ReportVisitsPerDay_Totals"));
    return {};
}
std::int32_t IEngine::ReportBandwidthByDay_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBandwidthByDay_InitResults")));
}
std::optional<BandwidthByDayRow> IEngine::ReportBandwidthByDay_NextResult() {
    (void)Unbound(Call("ReportBandwidthByDay_NextResult"));
    return {};
}
BandwidthByDayRow IEngine::ReportBandwidthByDay_Totals() {
    (void)Unbound(Call("ReportBandwidthByDay_Totals"));
    return {};
}
BandwidthPair IEngine::ReportBandwidthByHour_GetResult(std::int32_t hour) {
    (void)Unbound(Call("ReportBandwidthByHour_GetResult", hour));
    return {};
}
BandwidthPair IEngine::ReportBandwidthByHour_Totals() {
    (void)Unbound(Call("ReportBandwidthByHour_Totals"));
    return {};
}
std::int32_t IEngine::ReportBandwidthByContentType_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBandwidthByContentType_InitResults")));
}
std::optional<BandwidthByContentTypeRow> IEngine::ReportBandwidthByContentType_NextResult() {
    (void)Unbound(Call("ReportBandwidthByContentType_NextResult"));
    return {};
}
BandwidthByContentTypeRow IEngine::ReportBandwidthByContentType_Totals() {
    (void)Unbound(Call("ReportBandwidthByContentType_Totals"));
    return {};
}
VisitDurationResult IEngine::ReportVisitDurations_GetResult(std::int32_t bucket) {
    (void)Unbound(Call("ReportVisitDurations_GetResult", bucket));
    return {};
}
std::int32_t IEngine::ReportVisitsSummary_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportVisitsSummary_InitResults")));
}
std::optional<Currency> IEngine::ReportVisitsSummary_GetResult(std::int32_t item) {
    (void)Unbound(Call("ReportVisitsSummary_GetResult", item));
    return {};
}
DayVisitsResult IEngine::ReportVisitsSummary_GetResultForDayIndex(std::int32_t day) {
    (void)Unbound(Call("ReportVisitsSummary_GetResultForDayIndex", day));
    return {};
}
std::int32_t IEngine::ReportSummaryData_Init() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSummaryData_Init")));
}
std::optional<Currency> IEngine::ReportSummaryData_GetResult(std::int32_t item) {
    (void)Unbound(Call("ReportSummaryData_GetResult", item));
    return {};
}
std::int32_t IEngine::ReportEntryPages_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportEntryPages_InitResults")));
}
std::optional<EntryExitRow> IEngine::ReportEntryPages_NextResult() {
    (void)Unbound(Call("ReportEntryPages_NextResult"));
    return {};
}
EntryExitRow IEngine::ReportEntryPages_Totals() {
    (void)Unbound(Call("ReportEntryPages_Totals"));
    return {};
}
std::int32_t IEngine::ReportExitPages_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportExitPages_InitResults")));
}
std::optional<EntryExitRow> IEngine::ReportExitPages_NextResult() {
    (void)Unbound(Call("ReportExitPages_NextResult"));
    return {};
}
EntryExitRow IEngine::ReportExitPages_Totals() {
    (void)Unbound(Call("ReportExitPages_Totals"));
    return {};
}
std::int32_t IEngine::ReportPagesViewedLongest_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportPagesViewedLongest_InitResults")));
}
std::optional<ViewingTimeRow> IEngine::ReportPagesViewedLongest_NextResult() {
    (void)Unbound(Call("ReportPagesViewedLongest_NextResult"));
    return {};
}
ViewingTimeRow IEngine::ReportPagesViewedLongest_Totals() {
    (void)Unbound(Call("ReportPagesViewedLongest_Totals"));
    return {};
}
std::int32_t IEngine::ReportPagesViewedShortest_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportPagesViewedShortest_InitResults")));
}
std::optional<ViewingTimeRow> IEngine::ReportPagesViewedShortest_NextResult() {
    (void)Unbound(Call("ReportPagesViewedShortest_NextResult"));
    return {};
}
ViewingTimeRow IEngine::ReportPagesViewedShortest_Totals() {
    (void)Unbound(Call("ReportPagesViewedShortest_Totals"));
    return {};
}
std::int32_t IEngine::ReportPathAnalysis_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportPathAnalysis_InitResults")));
}
std::optional<PathRow> IEngine::ReportPathAnalysis_NextResult() {
    (void)Unbound(Call("ReportPathAnalysis_NextResult"));
    return {};
}
std::optional<std::string> IEngine::ReportPathAnalysis_NextVisitPage() {
    (void)Unbound(Call("ReportPathAnalysis_NextVisitPage"));
    return {};
}
PathRow IEngine::ReportPathAnalysis_Totals() {
    (void)Unbound(Call("ReportPathAnalysis_Totals"));
    return {};
}
std::int32_t IEngine::ReportReferrers_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportReferrers_InitResults")));
}
std::optional<ReferrerRow> IEngine::ReportReferrers_NextResult() {
    (void)Unbound(Call("ReportReferrers_NextResult"));
    return {};
}
ReferrerRow IEngine::ReportReferrers_Totals() {
    (void)Unbound(Call("ReportReferrers_Totals"));
    return {};
}
std::int32_t IEngine::ReportOriginatingReferrers_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportOriginatingReferrers_InitResults")));
}
std::optional<ReferrerRow> IEngine::ReportOriginatingReferrers_NextResult() {
    (void)Unbound(Call("ReportOriginatingReferrers_NextResult"));
    return {};
}
ReferrerRow IEngine::ReportOriginatingReferrers_Totals() {
    (void)Unbound(Call("ReportOriginatingReferrers_Totals"));
    return {};
}
std::int32_t IEngine::ReportParasitePages_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportParasitePages_InitResults")));
}
std::optional<ParasiteRow> IEngine::ReportParasitePages_NextResult() {
    (void)Unbound(Call("ReportParasitePages_NextResult"));
    return {};
}
ParasiteRow IEngine::ReportParasitePages_Totals() {
    (void)Unbound(Call("ReportParasitePages_Totals"));
    return {};
}
std::int32_t IEngine::ReportVisitorDnsNames_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportVisitorDnsNames_InitResults")));
}
std::optional<HostRow> IEngine::ReportVisitorDnsNames_NextResult() {
    (void)Unbound(Call("ReportVisitorDnsNames_NextResult"));
    return {};
}
HostRow IEngine::ReportVisitorDnsNames_Totals() {
    (void)Unbound(Call("ReportVisitorDnsNames_Totals"));
    return {};
}
std::int32_t IEngine::ReportsDomains_InitResults(std::int32_t index) {
    return static_cast<std::int32_t>(Unbound(Call("ReportsDomains_InitResults", index)));
}
std::optional<HostRow> IEngine::ReportsDomains_NextResult() {
    (void)Unbound(Call("ReportsDomains_NextResult"));
    return {};
}
HostRow IEngine::ReportsDomains_Totals() {
    (void)Unbound(Call("ReportsDomains_Totals"));
    return {};
}
std::int32_t IEngine::ReportBadUrls_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBadUrls_InitResults")));
}
std::optional<TextCountRow> IEngine::ReportBadUrls_NextUrl() {
    (void)Unbound(Call("ReportBadUrls_NextUrl"));
    return {};
}
std::optional<TextCountRow> IEngine::ReportBadUrls_NextReferrer() {
    (void)Unbound(Call("ReportBadUrls_NextReferrer"));
    return {};
}
TextCountRow IEngine::ReportBadUrls_Totals() {
    (void)Unbound(Call("ReportBadUrls_Totals"));
    return {};
}
std::int32_t IEngine::ReportBadReferrers_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBadReferrers_InitResults")));
}
std::optional<BadReferrerEngineRow> IEngine::ReportBadReferrers_NextSearchEngine() {
    (void)Unbound(Call("ReportBadReferrers_NextSearchEngine"));
    return {};
}
std::optional<TextCountRow> IEngine::ReportBadReferrers_NextReferrer() {
    (void)Unbound(Call("ReportBadReferrers_NextReferrer"));
    return {};
}
Currency IEngine::ReportBadReferrers_Totals() {
    return static_cast<Currency>(Unbound(Call("ReportBadReferrers_Totals")));
}
std::int32_t IEngine::ReportErrors_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportErrors_InitResults")));
}
std::optional<ErrorCodeRow> IEngine::ReportErrors_NextCode() {
    (void)Unbound(Call("ReportErrors_NextCode"));
    return {};
}
std::optional<TextCountRow> IEngine::ReportErrors_NextUrl() {
    (void)Unbound(Call("ReportErrors_NextUrl"));
    return {};
}
Currency IEngine::ReportErrors_Totals() {
    return static_cast<Currency>(Unbound(Call("ReportErrors_Totals")));
}
std::int32_t IEngine::ReportScriptErrors_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportScriptErrors_InitResults")));
}
std::optional<TextCountRow> IEngine::ReportScriptErrors_NextUrl() {
    (void)Unbound(Call("ReportScriptErrors_NextUrl"));
    return {};
}
std::optional<ScriptErrorDetailRow> IEngine::ReportScriptErrors_NextQueryCodeHits() {
    (void)Unbound(Call("ReportScriptErrors_NextQueryCodeHits"));
    return {};
}
Currency IEngine::ReportScriptErrors_Totals() {
    return static_cast<Currency>(Unbound(Call("ReportScriptErrors_Totals")));
}
std::int32_t IEngine::ReportUserAgentCategories_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportUserAgentCategories_InitResults")));
}
std::optional<UserAgentCategoryRow> IEngine::ReportUserAgentCategories_NextResult() {
    (void)Unbound(Call("ReportUserAgentCategories_NextResult"));
    return {};
}
std::int32_t IEngine::ReportUserAgentDetail_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportUserAgentDetail_InitResults")));
}
std::optional<UserAgentRow> IEngine::ReportUserAgentDetail_NextResult() {
    (void)Unbound(Call("ReportUserAgentDetail_NextResult"));
    return {};
}
std::int32_t IEngine::ReportUnrecognizedUserAgents_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportUnrecognizedUserAgents_InitResults")));
}
std::optional<UserAgentRow> IEngine::ReportUnrecognizedUserAgents_NextResult() {
    (void)Unbound(Call("ReportUnrecognizedUserAgents_NextResult"));
    return {};
}
Currency IEngine::ReportsUserAgents_TotalVisits() {
    return static_cast<Currency>(Unbound(Call("ReportsUserAgents_TotalVisits")));
}
std::int32_t IEngine::ReportBrowsersByBrand_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportBrowsersByBrand_InitResults")));
}
std::optional<BrowserBrandRow> IEngine::ReportBrowsersByBrand_NextResult() {
    (void)Unbound(Call("ReportBrowsersByBrand_NextResult"));
    return {};
}
Currency IEngine::ReportBrowsersByBrand_Totals() {
    return static_cast<Currency>(Unbound(Call("ReportBrowsersByBrand_Totals")));
}
std::int32_t IEngine::ReportBrandVersions_InitResults(std::int32_t kind) {
    return static_cast<std::int32_t>(Unbound(Call("ReportBrandVersions_InitResults", kind)));
}
std::optional<BrandVersionRow> IEngine::ReportBrandVersions_NextResult() {
    (void)Unbound(Call("ReportBrandVersions_NextResult"));
    return {};
}
Currency IEngine::ReportBrandVersions_Totals() {
    return static_cast<Currency>(Unbound(Call("ReportBrandVersions_Totals")));
}
Currency IEngine::ReportNetClrSupport_AllBrandsTotals() {
    return static_cast<Currency>(Unbound(Call("ReportNetClrSupport_AllBrandsTotals")));
}
Currency IEngine::ReportNetClrSupport_MsieTotals() {
    return static_cast<Currency>(Unbound(Call("ReportNetClrSupport_MsieTotals")));
}
std::int32_t IEngine::ReportSearchPhrases_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchPhrases_InitResults")));
}
std::optional<SearchPhraseRow> IEngine::ReportSearchPhrases_NextResult() {
    (void)Unbound(Call("ReportSearchPhrases_NextResult"));
    return {};
}
SearchPhraseRow IEngine::ReportSearchPhrases_Totals() {
    (void)Unbound(Call("ReportSearchPhrases_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchEngines_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchEngines_InitResults")));
}
std::optional<SearchEngineRow> IEngine::ReportSearchEngines_NextResult() {
    (void)Unbound(Call("ReportSearchEngines_NextResult"));
    return {};
}
SearchEngineRow IEngine::ReportSearchEngines_Totals() {
    (void)Unbound(Call("ReportSearchEngines_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchProviders_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchProviders_InitResults")));
}
std::optional<SearchNamedRow> IEngine::ReportSearchProviders_NextResult() {
    (void)Unbound(Call("ReportSearchProviders_NextResult"));
    return {};
}
SearchNamedRow IEngine::ReportSearchProviders_Totals() {
    (void)Unbound(Call("ReportSearchProviders_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchEnginesPerPhrase_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchEnginesPerPhrase_InitResults")));
}
std::optional<SearchPhraseOuterRow> IEngine::ReportSearchEnginesPerPhrase_NextPhrase() {
    (void)Unbound(Call("ReportSearchEnginesPerPhrase_NextPhrase"));
    return {};
}
std::optional<SearchNamedRow> IEngine::ReportSearchEnginesPerPhrase_NextEngine() {
    (void)Unbound(Call("ReportSearchEnginesPerPhrase_NextEngine"));
    return {};
}
SearchPhraseOuterRow IEngine::ReportSearchEnginesPerPhrase_Totals() {
    (void)Unbound(Call("ReportSearchEnginesPerPhrase_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchProvidersPerPhrase_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchProvidersPerPhrase_InitResults")));
}
std::optional<SearchPhraseOuterRow> IEngine::ReportSearchProvidersPerPhrase_NextPhrase() {
    (void)Unbound(Call("ReportSearchProvidersPerPhrase_NextPhrase"));
    return {};
}
std::optional<SearchNamedRow> IEngine::ReportSearchProvidersPerPhrase_NextProvider() {
    (void)Unbound(Call("ReportSearchProvidersPerPhrase_NextProvider"));
    return {};
}
SearchPhraseOuterRow IEngine::ReportSearchProvidersPerPhrase_Totals() {
    (void)Unbound(Call("ReportSearchProvidersPerPhrase_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchPhrasesPerEngine_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchPhrasesPerEngine_InitResults")));
}
std::optional<SearchNamedOuterRow> IEngine::ReportSearchPhrasesPerEngine_NextEngine() {
    (void)Unbound(Call("ReportSearchPhrasesPerEngine_NextEngine"));
    return {};
}
std::optional<SearchPhraseRow> IEngine::ReportSearchPhrasesPerEngine_NextPhrase() {
    (void)Unbound(Call("ReportSearchPhrasesPerEngine_NextPhrase"));
    return {};
}
SearchNamedOuterRow IEngine::ReportSearchPhrasesPerEngine_Totals() {
    (void)Unbound(Call("ReportSearchPhrasesPerEngine_Totals"));
    return {};
}
std::int32_t IEngine::ReportSearchPhrasesPerProvider_InitResults() {
    return static_cast<std::int32_t>(Unbound(Call("ReportSearchPhrasesPerProvider_InitResults")));
}
std::optional<SearchNamedOuterRow> IEngine::ReportSearchPhrasesPerProvider_NextProvider() {
    (void)Unbound(Call("ReportSearchPhrasesPerProvider_NextProvider"));
    return {};
}
std::optional<SearchPhraseRow> IEngine::ReportSearchPhrasesPerProvider_NextPhrase() {
    (void)Unbound(Call("ReportSearchPhrasesPerProvider_NextPhrase"));
    return {};
}
SearchNamedOuterRow IEngine::ReportSearchPhrasesPerProvider_Totals() {
    (void)Unbound(Call("ReportSearchPhrasesPerProvider_Totals"));
    return {};
}
