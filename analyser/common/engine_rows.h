// The records the engine's functions fill, as the analyser sees them: texts already decoded
// (TextCodec::BytesToText), counts as Currency (value x 10000), times as engine times (seconds
// since 1970-01-01 00:00:00 UTC). The engine's reserved fields are left out. Each record mirrors
// one record of the engine's public headers (engine/include/lv2dll_*.h), which say what the
// fields mean.
#pragma once

#include <cstdint>
#include <string>

using EngineTime = std::int64_t;  // seconds since 1970-01-01 00:00:00 UTC
using Currency = std::int64_t;    // value x 10000

// The C runtime's broken-down time: month 0-11, years since 1900, Sunday = 0.
struct BrokenDownTime {
    std::int32_t tm_sec = 0;
    std::int32_t tm_min = 0;
    std::int32_t tm_hour = 0;
    std::int32_t tm_mday = 0;
    std::int32_t tm_mon = 0;
    std::int32_t tm_year = 0;
    std::int32_t tm_wday = 0;
    std::int32_t tm_yday = 0;
    std::int32_t tm_isdst = 0;
};

struct MemoryFigures {
    Currency available_physical = 0;
    Currency available_virtual = 0;
    Currency total_virtual = 0;
};

struct LogFileDateRange {
    std::int32_t result = 0;
    EngineTime first = 0;
    EngineTime last = 0;
};

struct SeparatorCounts {
    std::int32_t result = 0;
    std::int32_t commas = 0;
    std::int32_t spaces = 0;
    std::int32_t tabs = 0;
};

struct SpamCacheEntry {
    std::string host_pattern;
    std::string path_pattern;  // "" for any path
    std::int32_t black_count = 0;
    std::int32_t white_count = 0;
    std::int32_t verdict = 0;
    std::int32_t mode = 0;
    std::int32_t conclusion = 0;
};

// ---- Report rows ----------------------------------------------------------------------------

struct TopContentRow {
    std::string url;
    std::int32_t content_type = 0;
    Currency hits = 0;
    Currency visits = 0;
    Currency bytes = 0;
};

struct TopScriptsRow {
    std::string url;
    Currency hits = 0;
    Currency good_hits = 0;
    Currency bad_hits = 0;
    Currency bytes = 0;
};

struct EntryExitRow {
    std::string url;
    Currency visits = 0;
};

struct ViewingTimeRow {
    std::string url;
    Currency page_views = 0;
    Currency total_seconds = 0;
    Currency average_seconds = 0;
    Currency median_seconds = 0;
};

struct PathRow {
    Currency visits = 0;
    std::int32_t page_count = 0;
};

struct TimeTripleRow {
    Currency hits = 0;
    Currency visits = 0;
    Currency page_views = 0;
};

struct TotalsByDayRow {
    EngineTime date = 0;  // the day's local midnight
    Currency hits = 0;
    Currency visits = 0;
    Currency page_views = 0;
};

struct VisitsPerDayRow {
    EngineTime date = 0;
    Currency visits = 0;
    Currency visitors = 0;
    Currency total_seconds = 0;
};

struct BandwidthByDayRow {
    EngineTime date = 0;
    Currency bytes_received = 0;
    Currency bytes_sent = 0;
};

struct BandwidthByContentTypeRow {
    std::int32_t content_type = 0;
    Currency bytes_received = 0;
    Currency bytes_sent = 0;
};

struct BandwidthPair {
    Currency received = 0;
    Currency sent = 0;
};

struct VisitDurationResult {
    Currency visits = 0;
    Currency page_views = 0;
};

struct DayVisitsResult {
    Currency hits = 0;
    Currency visits = 0;
    Currency visitors = 0;
};

struct ReferrerRow {
    std::string referrer;
    Currency count1 = 0;
    Currency count2 = 0;
};

struct ParasiteRow {
    std::string referrer;
    Currency hits = 0;
    Currency bytes = 0;
};

// Visitor DNS names and the domain reports (address empty for the domains).
struct HostRow {
    std::string name;
    std::string address;
    Currency visits = 0;
    Currency hits = 0;
};

struct TextCountRow {
    std::string text;
    Currency count = 0;
};

struct BadReferrerEngineRow {
    std::string name;
    std::string home;
    Currency search_hits = 0;
    Currency bad_referrer_hits = 0;
};

struct ErrorCodeRow {
    std::int32_t status = 0;
    Currency count = 0;
};

struct ScriptErrorDetailRow {
    std::string query;
    std::int32_t status = 0;
    Currency count = 0;
};

struct UserAgentCategoryRow {
    std::string singular;
    std::string plural;
    std::int32_t category = 0;
    Currency visits = 0;
};

struct UserAgentRow {
    std::string text;
    std::int32_t category = 0;
    std::int32_t brand = 0;
    Currency visits = 0;
};

struct BrowserBrandRow {
    std::string name;
    std::int32_t brand = 0;
    Currency visits = 0;
};

struct BrandVersionRow {
    std::string text;
    Currency visits = 0;
    std::int32_t brand = 0;
};

struct SearchPhraseRow {
    std::string phrase;
    Currency hits = 0;
};

struct SearchEngineRow {
    std::string name;
    std::string home;
    Currency hits = 0;
    Currency bad_referrer_hits = 0;
};

struct SearchNamedRow {
    std::string name;
    std::string home;
    Currency hits = 0;
};

struct SearchPhraseOuterRow {
    std::string phrase;
    Currency hits = 0;
    std::int32_t count = 0;
};

struct SearchNamedOuterRow {
    std::string name;
    std::string home;
    Currency hits = 0;
    std::int32_t count = 0;
};
