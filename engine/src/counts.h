// Sums of counts that a log can make as large as it likes: byte columns of up to 2^53 each, added
// over millions of hits. Every sum is held at the largest value instead of wrapping round to a
// negative one.
#pragma once

#include <cstdint>

namespace lv2 {

// The largest bytes field the engine reads; a larger one is a broken or hostile column.
inline constexpr std::uint64_t kMaxBytesField = std::uint64_t{1} << 53;

// a + b, held at INT64_MAX (or INT64_MIN) instead of wrapping.
[[nodiscard]] inline std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? INT64_MAX : INT64_MIN;
}

// Adds a hit's bytes (at most kMaxBytesField) to a sum.
inline void add_bytes(std::int64_t& sum, std::uint64_t bytes) {
    sum = saturating_add(sum, static_cast<std::int64_t>(bytes));
}

}  // namespace lv2
