// Running totals of byte counts that a journal read back can make as large as it likes (a
// damaged or altered file): each sum is held at the largest value instead of wrapping round.
#pragma once

#include <cstdint>
#include <limits>

// a + b, held at the int64 limit it would pass.
[[nodiscard]] inline std::int64_t kt_add_sat(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// a - b, held at the int64 limit it would pass.
[[nodiscard]] inline std::int64_t kt_sub_sat(std::int64_t a, std::int64_t b) {
    std::int64_t diff = 0;
    if (!__builtin_sub_overflow(a, b, &diff)) return diff;
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}
