// Dating a log file: the first and the last request time without reading the file whole. The
// head is read until a line carries a date; the tail is read backwards in 2000-byte windows.
// Dates are recognised by the shape of each column, so one routine serves every layout.
#pragma once

#include <cstdint>
#include <string_view>

#include "time_zone.h"

namespace lv2 {

// Result of dating one line.
struct LineDate {
    bool found = false;
    std::int64_t time = 0;
};

enum class ZoneDecision { kOpen, kOwnZone, kLocal };

// Dates one line (exposed for tests and the fuzzer).
[[nodiscard]] LineDate date_of_line(std::string_view line, ZoneDecision decision,
                                    ZoneCursor& local);

// Fills first and last (0 when no dated line); false when the file cannot be opened.
[[nodiscard]] bool date_log_file(const char* path, std::int64_t file_size, ZoneCursor& local,
                                 std::int64_t& first, std::int64_t& last);

}  // namespace lv2
