/*
 * Checks the printf-like output of kt_format against literal UTF-16 texts. A table pairs each call
 * with its expected result, and the calls run while the table is built, before the first
 * comparison. Besides ordinary conversions, it pins down the results for missing arguments,
 * mismatched types, unknown conversions and an oversized width.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/kt_format.h"
#include "core/kt_string.h"

namespace format_test {

TEST(KtFormat, Conversions) {
    struct Row {
        std::u16string got;
        std::u16string expected;
    };
    // The value needs more than 32 bits, so a 64-bit conversion that cut it would print other
    // digits.
    const std::int64_t big = 0x123456789ALL;
    // Short sizes cut the argument: %hd turns 70000 into 70000 - 65536 = 4464, and %hhu turns 257
    // into 1.
    const Row rows[] = {
        {kt_format(u"%d|%5d|%-5d|%05d", 42, 42, 42, -42), u"42|   42|42   |-0042"},
        {kt_format(u"%u %x %X %o", 255u, 255, 255, 8), u"255 ff FF 10"},
        {kt_format(u"%02x%02X", 10, 171), u"0aAB"},
        {kt_format(u"%ld %lu", -7L, 7UL), u"-7 7"},
        {kt_format(u"%I64d %I64u %016I64x", big, big, big),
         u"78187493530 78187493530 000000123456789a"},
        {kt_format(u"%lld %llu", -1LL, 18446744073709551615ULL), u"-1 18446744073709551615"},
        {kt_format(u"%d", -1LL), u"-1"},
        {kt_format(u"%u", -1), u"4294967295"},
        {kt_format(u"%hd %hhu", 70000, 257), u"4464 1"},
        {kt_format(u"%s and %s", u"utf16", KT_String(u"kt")), u"utf16 and kt"},
        {kt_format(u"[%5s][%-5s][%.2s]", u"ab", u"ab", u"abcdef"), u"[   ab][ab   ][ab]"},
        {kt_format(u"%hs", "eight"), u"eight"},
        {kt_format(u"%c%c", u'\u00e9', 'x'), u"\u00e9x"},
        {kt_format(u"%f %.2f %e", 1.5, 2.0, 1000.0), u"1.500000 2.00 1.000000e+03"},
        {kt_format(u"%*d|%.*s", 4, 7, 1, u"xyz"), u"   7|x"},
        {kt_format(u"100%% %d", 1), u"100% 1"},
        {kt_format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {kt_format(u"missing %d %s"), u"missing  "},
        {kt_format(u"%d", u"text"), u"0"},
        {kt_format(u"%d", 3.9), u"3"},
        {kt_format(u"%q", 1), u"%q"},
        {kt_format(u"tail %"), u"tail %"},
        {kt_format(u"%n%d", 5), u""},
        {kt_format(u"\u00e9 %s", u"\u20ac"), u"\u00e9 \u20ac"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].got, rows[i].expected) << "row " << i;
    }
}

TEST(KtFormat, HugeWidthIsClipped) {
    const std::u16string s = kt_format(u"%999999999d", 1);
    // The bound limits the padding, while the last character shows that clipping spares the value.
    EXPECT_LE(s.size(), 70000u);
    EXPECT_EQ(s.back(), u'1');
}

}  // namespace format_test
