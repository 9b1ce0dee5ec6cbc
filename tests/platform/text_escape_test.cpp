/*
 * Checks that escaping turns any bytes into text on a single line and that unescaping gives the
 * same bytes back, or nothing when an escape is malformed.
 */
#include "platform/text_escape.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEscape, EveryByteRoundTripsOnOneLine) {
    std::string all;
    // The counter is an int because a char could not reach 256 to end the loop.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string escaped = platform::escape_text(all);
    EXPECT_EQ(escaped.find('\n'), std::string::npos);
    EXPECT_EQ(escaped.find('\t'), std::string::npos);
    EXPECT_EQ(platform::unescape_text(escaped), all);
}

TEST(TextEscape, KnownForms) {
    struct Case {
        std::string bytes;
        std::string escaped;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a\\b", "a\\\\b"},
        {"tab\there", "tab\\there"},
        {"cr\r\nlf", "cr\\r\\nlf"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"\x1f\x7f", "\\x1f\\x7f"},
        {"\xC3\xA9", "\xC3\xA9"},  // UTF-8 stays readable
    };
    // Each pair is checked in both directions.
    for (const Case& c : cases) {
        EXPECT_EQ(platform::escape_text(c.bytes), c.escaped);
        EXPECT_EQ(platform::unescape_text(c.escaped), c.bytes);
    }
}

TEST(TextEscape, MalformedEscapesAreRefused) {
    // A backslash at the end, an unknown letter, and \x followed by fewer than two hex digits or
    // by a character that is not one.
    for (const char* bad : {"\\", "abc\\", "\\q", "\\x", "\\x4", "\\xG0", "\\x0g"}) {
        EXPECT_FALSE(platform::unescape_text(bad).has_value()) << bad;
    }
}

}  // namespace
