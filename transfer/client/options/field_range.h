// Range checks of the numeric fields of the option pages: a field holds digits (or a real number
// where the page says so) within the page's stated range. A refused field gets the message shown
// to the user; the page keeps the focus on it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex::options {

struct IntRange {
    std::int64_t min;
    std::int64_t max;
};

// The ranges of the options sheet's fields.
inline constexpr IntRange kLogDelDaysRange{.min = 0, .max = 999};
inline constexpr IntRange kBandwidthRange{.min = 0, .max = 32767};  // KB/s, 0 no limit
inline constexpr IntRange kParallelRequestsRange{.min = 1, .max = 999};
inline constexpr IntRange kRetriesRange{.min = 0, .max = 9999};
inline constexpr IntRange kHistoryDaysRange{.min = 1, .max = 99};
inline constexpr IntRange kHistoryMaxRange{.min = 1, .max = 999};

// A whole number of `text` (blanks around it allowed) within the range; nullopt otherwise.
[[nodiscard]] std::optional<std::int64_t> ParseInt(std::string_view text, IntRange range);
// A real number (digits with at most one decimal point) within the range; nullopt otherwise.
[[nodiscard]] std::optional<double> ParseReal(std::string_view text, IntRange range);

// "Please enter an integer between 0 and 999." / "Please enter a number between 0 and 32767."
[[nodiscard]] std::string IntRangeMessage(IntRange range);
[[nodiscard]] std::string RealRangeMessage(IntRange range);

}  // namespace tarvex::options
