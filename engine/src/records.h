// The engine's records of one accepted request (Hit) and of one client with its open visit
// (Visitor), and the interned URL and referrer entries that hits point to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "time_zone.h"

namespace lv2 {

struct UrlEntry {
    std::string_view text;
    std::int32_t content_type = 0;  // fixed by the first hit of this text
    std::int32_t url_type = 0;      // the URL-only classification, computed once (0: not yet)
};

struct ReferrerEntry {
    std::string_view text;
    bool is_internal = false;
};

struct Hit {
    const UrlEntry* url = nullptr;
    const ReferrerEntry* referrer = nullptr;
    std::int64_t time = 0;
    BrokenDownTime local_time;
    std::int32_t status = 0;
    std::int32_t method = 2;
    std::uint64_t bytes = 0;
    std::string_view user_name;   // interned; empty when the line had none
    std::string_view query_text;  // interned; kept only when a filter tests query parameters
    std::string_view cookie;      // interned cookie column; empty when none
    bool is_success = false;
    bool is_served = false;
    bool is_redirect = false;
    bool is_kept = true;
    std::vector<std::string> user_tracker_values;
    std::vector<std::string> other_tracker_values;
};

enum VisitorState : std::int32_t { kVisitorCreated = 1, kVisitorActive = 2, kVisitorClosed = 3 };

struct UserAgentInfo {
    std::string_view text;  // interned
    std::int32_t category = 0;
    std::int32_t brand = 0;
};

struct Visitor {
    std::string_view ip_or_host;  // interned
    std::string dns_name;
    bool has_dns_name = false;
    UserAgentInfo user_agent;
    std::int32_t track_key = 0;
    std::int32_t state = kVisitorCreated;
    std::int32_t visit_count = 0;
    std::int64_t first_hit_time = 0;
    std::int64_t last_hit_time = 0;
    std::int64_t timeout_time = 0;
    std::int32_t last_counted_day = -123;
    std::vector<Hit> hits;
    std::int32_t kept_hit_count = 0;
    std::int32_t visit_number = 0;
    bool is_spam = false;
    bool is_reported = false;
    // Bookkeeping of the time-out index: the generation of the visitor's live index entry.
    std::uint32_t index_generation = 0;
    std::int64_t indexed_time = INT64_MAX;
};

}  // namespace lv2
