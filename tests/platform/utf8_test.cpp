/*
 * Checks the UTF-8 helpers from both ends: whole texts are judged valid or converted from Latin-1,
 * and single sequences are decoded and encoded. The tables cover the malformed kinds a lenient
 * decoder would let through, such as overlong forms, surrogates and values above U+10FFFF.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, ValidUtf8IsKeptAndAnyOtherTextIsReadAsLatin1) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string text;
    };
    // One bad byte makes the whole text Latin-1: in "x\xD8\xA8\xD8" the pair D8 A8 would be a
    // valid letter, but the lone D8 after it means that all three bytes are converted singly.
    const Case cases[] = {
        {"plain /a.html", true, "plain /a.html"},
        {"", true, ""},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true,
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"/caf\xE9.html", false, "/caf\xC3\xA9.html"},                    // a Latin-1 byte
        {"x\xD8\xA8\xD8", false, "x\xC3\x98\xC2\xA8\xC3\x98"},            // cut inside a letter
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},                          // overlong "/"
        {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xC2\x80"},              // a surrogate
        {"\xF4\x90\x80\x80", false, "\xC3\xB4\xC2\x90\xC2\x80\xC2\x80"},  // above U+10FFFF
        {"\xFF", false, "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(platform::bytes_to_text(c.bytes), c.text) << c.bytes;
        // Whatever the input was, the converted text is valid UTF-8.
        EXPECT_TRUE(platform::is_valid_utf8(platform::bytes_to_text(c.bytes))) << c.bytes;
    }
}

TEST(Utf8, EveryByteHasItsOwnLatin1Character) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string text = platform::latin1_to_utf8(all);
    EXPECT_TRUE(platform::is_valid_utf8(text));
    // Bytes 0 to 127 stay one byte long and the other 128 take two each: 128 + 256 = 384.
    EXPECT_EQ(text.size(), 128u + 2 * 128u);
}

TEST(Utf8Decode, OneSequenceAtATime) {
    struct Row {
        std::string bytes;
        long cp;        // -1: malformed
        // A malformed sequence leaves the position where it was, so a caller has to step past the
        // bad byte itself.
        std::size_t i;  // position afterwards
    };
    const Row rows[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9x", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xC3", -1, 0},              // truncated
        {"\xE2\x82", -1, 0},          // truncated
        {"\xC0\xAF", -1, 0},          // overlong '/'
        {"\xE0\x80\xAF", -1, 0},      // overlong
        {"\xED\xA0\x80", -1, 0},      // encoded surrogate
        {"\xF4\x90\x80\x80", -1, 0},  // above U+10FFFF
        {"\x80", -1, 0},              // stray continuation byte
        {"\xC3\x28", -1, 0},          // continuation missing
        {"\xFF", -1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.bytes);
        std::size_t i = 0;
        // For C3 A9 the low bits 3 and 0x29 combine to 3 * 64 + 41 = 233, which is 0xE9, and i
        // moves from 0 to 2.
        EXPECT_EQ(platform::decode_utf8(r.bytes, i), r.cp);
        EXPECT_EQ(i, r.i);
    }
}

TEST(Utf8Decode, ValidityAndRoundTrip) {
    EXPECT_TRUE(platform::is_valid_utf8(""));
    EXPECT_TRUE(platform::is_valid_utf8("plain \xC3\xA9t\xC3\xA9"));
    EXPECT_FALSE(platform::is_valid_utf8("caf\xE9"));
    // The lowest and highest code points of each length from one to four bytes, where a wrong
    // limit would show.
    for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        std::string s;
        platform::append_utf8(s, cp);
        std::size_t i = 0;
        EXPECT_EQ(platform::decode_utf8(s, i), static_cast<long>(cp));
        // The decoder must use up exactly the bytes that append_utf8 wrote.
        EXPECT_EQ(i, s.size());
    }
}

}  // namespace
