// Figures the engine keeps about its own run: what was read, what was skipped and why, and
// what became hits, visitors and visits. Read by the driver and by tests.
#pragma once

#include <array>
#include <cstdint>

#include "logs/layout.h"
#include "lv2dll.h"

namespace lv2 {

// Hits are counted per status code 100 to 599; slot 0 takes those without one or with another.
[[nodiscard]] constexpr int status_slot(std::int32_t status) {
    return status >= 100 && status < LV2_STATUS_SLOTS ? status : 0;
}

struct RunStats {
    std::int64_t lines_read = 0;       // physical lines, cut ones included
    std::int64_t lines_truncated = 0;  // longer than the line limit: skipped as too long
    std::int64_t read_errors = 0;      // files that failed or vanished while being read
    std::int64_t files_opened = 0;
    std::int64_t files_failed = 0;  // files that could not be opened
    std::array<std::int64_t, LV2_SKIP_REASONS> skipped{};
    std::array<std::int64_t, LV2_LAYOUT_SLOTS> lines_by_layout{};  // parsed lines per kind
    std::int64_t hits = 0;
    std::int64_t hit_bytes = 0;
    std::array<std::int64_t, LV2_STATUS_SLOTS> hits_by_status{};
    std::int64_t visitors = 0;
    std::int64_t visits_closed = 0;
    std::int64_t visits_reported = 0;
    std::int64_t hits_reported = 0;
    std::int64_t bytes_reported = 0;
    std::int64_t redirects_pruned = 0;
    std::int64_t hits_held = 0;       // hits of open visits now
    std::int64_t hits_held_peak = 0;  // the most hits open visits held at once
    std::int64_t first_time = 0;  // earliest and latest hit time (0 when there is no hit)
    std::int64_t last_time = 0;
    std::int64_t read_buffer_bytes = 0;       // held by the log sets now
    std::int64_t read_buffer_bytes_peak = 0;  // the most they held at once
    std::int64_t bad_bytes = 0;  // lines whose bytes column was past kMaxBytesField (read as 0)
};

}  // namespace lv2
