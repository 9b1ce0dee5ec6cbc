/*
 * Puts named answers and plain true or false over the engine's numeric results, each call going
 * straight through to IEngine. ContentRows holds the engine by reference, so the engine must
 * outlive it, and its constructor already starts the engine's list.
 */
#include "analyser/engine/engine_calls.h"

namespace EngineCalls {

DnsCheck CheckDnsCache(IEngine& engine, std::string_view address) {
    return static_cast<DnsCheck>(engine.Dns2_CheckCache(address));
}

bool AddTracker(IEngine& engine, std::string_view cookie_name, TrackerKind kind) {
    return engine.TrackerDefs_Add(cookie_name, static_cast<std::int32_t>(kind)) != LV2_FAILURE;
}

bool AddLog(IEngine& engine, const LogToAdd& log) {
    return engine.SuperLog2_AddLog(log.set_index, log.path, log.size,
                                   static_cast<std::int32_t>(log.first_time),
                                   static_cast<std::int32_t>(log.last_time)) != LV2_FAILURE;
}

bool AddFilter(IEngine& engine, std::string_view filter_text) {
    // Only the success value counts as taken here, whereas AddTracker and AddLog accept everything
    // but the failure value.
    return engine.Filters_AddFilter3(filter_text) == LV2_SUCCESS;
}

ContentRows::ContentRows(IEngine& engine, std::int32_t report_index)
    : engine_(engine),
      index_(report_index),
      any_(engine.Report_TopContent_InitResults(report_index) != LV2_FAILURE) {}

std::optional<TopContentRow> ContentRows::Next() {
    return engine_.Report_TopContent_NextResult(index_);
}

TopContentRow ContentRows::Totals() {
    return engine_.Report_TopContent_Totals(index_);
}

}  // namespace EngineCalls
