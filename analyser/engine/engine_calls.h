// EngineCalls: the typed calls feature code makes into the engine, above the binding (IEngine).
// Answers and kinds are enum classes with the engine's own numbers (engine/include/lv2dll*.h), so
// callers compare names rather than numbers; a log file is handed over as one record; a content
// report's rows are read by the report's index.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analyser/common/i_engine.h"
#include "lv2dll.h"

namespace EngineCalls {

// What the reverse-DNS cache knows of an address (Dns2_CheckCache).
enum class DnsCheck : std::int32_t {
    Empty = LV2_DNS_CHECK_EMPTY,               // empty or missing text
    NotAddress = LV2_DNS_CHECK_NOT_ADDRESS,    // not an address in dotted form
    Cached = LV2_DNS_CHECK_CACHED,             // a good entry exists, whatever its expiry
    Pending = LV2_DNS_CHECK_PENDING,           // a lookup was started before
    StartLookup = LV2_DNS_CHECK_START_LOOKUP,  // now pending: resolve it and report the answer
};
[[nodiscard]] DnsCheck CheckDnsCache(IEngine& engine, std::string_view address);

// What a tracking cookie follows (TrackerDefs_Add).
enum class TrackerKind : std::int32_t {
    User = LV2_TRACKER_USER,
    Session = LV2_TRACKER_SESSION,
};
// True when the engine took the cookie name.
bool AddTracker(IEngine& engine, std::string_view cookie_name, TrackerKind kind);

// A log file of a log set as the engine reads it: its bytes' path, its size and the times of its
// first and last dated lines (engine times; 0 when it has none).
struct LogToAdd {
    std::int32_t set_index = 0;
    std::string_view path;
    std::int64_t size = 0;
    EngineTime first_time = 0;
    EngineTime last_time = 0;
};
// SuperLog2_AddLog: true when the engine took the file. The engine keeps the times as 32-bit
// values it never reads, so they cross cut to 32 bits.
bool AddLog(IEngine& engine, const LogToAdd& log);

// Filters_AddFilter3: true when the engine took the filter text.
bool AddFilter(IEngine& engine, std::string_view filter_text);

// The rows of one of the content reports (LV2_REPORT_TOP_URLS to LV2_REPORT_TOP_DIRECTORIES but
// Top Scripts) by the report's index, read as the engine serves them: one row at a time, so a
// report of many rows is never held whole. Made once per run (it prepares the engine's list).
class ContentRows {
public:
    ContentRows(IEngine& engine, std::int32_t report_index);

    // Whether the engine has rows for the report.
    [[nodiscard]] bool Any() const { return any_; }
    // The next row; nullopt after the last.
    [[nodiscard]] std::optional<TopContentRow> Next();
    // The report's totals; call once, after the last row.
    [[nodiscard]] TopContentRow Totals();

private:
    IEngine& engine_;
    std::int32_t index_;
    bool any_;
};

}  // namespace EngineCalls
