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
        EXPECT_TRUE(platform::is_valid_utf8(platform::bytes_to_text(c.bytes))) << c.bytes;
    }
}

TEST(Utf8, EveryByteHasItsOwnLatin1Character) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const std::string text = platform::latin1_to_utf8(all);
    EXPECT_TRUE(platform::is_valid_utf8(text));
    EXPECT_EQ(text.size(), 128u + 2 * 128u);
}

}  // namespace
