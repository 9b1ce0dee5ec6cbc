/*
 * Checks strings that carry their own byte count, and amounts stored as whole numbers of 1/10000.
 * A string is allocated, read through its count and freed by the matching functions; counts are
 * scaled into amounts and back.
 */
#include "platform/bstr.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Bstr, HoldsBytesUnchangedWithCountAndTerminator) {
    // The length is explicit because the literal holds a NUL in the middle.
    const std::string bytes("caf\xE9\0x\xFF", 7);  // Latin-1, an embedded NUL, a high byte
    BSTR text = platform::bstr_alloc(bytes);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(platform::bstr_len(text), 7u);
    EXPECT_EQ(platform::bstr_view(text), bytes);
    // The terminator lies behind the counted bytes and is not part of the 7.
    EXPECT_EQ(text[7], '\0');
    platform::bstr_free(text);
}

TEST(Bstr, EmptyAndNullAreSafe) {
    BSTR empty = platform::bstr_alloc("");
    // An empty string is a real allocation, not null, and has to be freed too.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(platform::bstr_len(empty), 0u);
    EXPECT_STREQ(empty, "");
    platform::bstr_free(empty);

    EXPECT_EQ(platform::bstr_len(nullptr), 0u);
    EXPECT_TRUE(platform::bstr_view(nullptr).empty());
    platform::bstr_free(nullptr);
}

TEST(Currency, ScalesCountsAndSaturates) {
    struct Case {
        std::int64_t count;
        platform::Currency expected;
    };
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    // The largest count that still fits is 922337203685477; one more would overflow when
    // multiplied by 10000, so the result stops at the limit.
    const Case cases[] = {
        {0, 0},
        {1, 10000},
        {-3, -30000},
        {5'000'000'000LL, 50'000'000'000'000LL},  // beyond 32 bits
        {kMax / 10000, (kMax / 10000) * 10000},
        {kMax / 10000 + 1, kMax},
        {kMin, kMin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::currency_from_count(c.count), c.expected) << c.count;
    }
    EXPECT_EQ(platform::count_from_currency(platform::currency_from_count(123456789)), 123456789);
}

}  // namespace
