/*
 * Checks the conversions between raw bytes, UTF-8 text, Latin-1 and code points. The rule behind
 * most cases is that valid UTF-8 passes unchanged, while other input is read as Latin-1, one
 * character per byte.
 */
#include "analyser/common/text_codec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, ValidUtf8IsKeptAndOtherBytesReadAsLatin1) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // In the refused rows every byte becomes its own character: C0 AF turns into U+00C0 and
    // U+00AF, written as C3 80 C2 AF.
    const Case cases[] = {
        {.bytes = "plain", .text = "plain"},
        {.bytes = "caf\xC3\xA9", .text = "caf\xC3\xA9"},                // UTF-8 kept
        {.bytes = "caf\xE9", .text = "caf\xC3\xA9"},                    // Latin-1 e acute
        {.bytes = "\xC3", .text = "\xC3\x83"},                          // truncated sequence
        {.bytes = "\xC0\xAF", .text = "\xC3\x80\xC2\xAF"},              // overlong form refused
        {.bytes = "\xED\xA0\x80", .text = "\xC3\xAD\xC2\xA0\xC2\x80"},  // surrogate refused
    };
    for (const Case& c : cases) EXPECT_EQ(TextCodec::BytesToText(c.bytes), c.text) << c.bytes;
}

TEST(TextCodec, Latin1BytesSurviveTheRoundTrip) {
    std::string all;
    // Starts at 1, so the zero byte is left out. The 255 bytes together are not valid UTF-8, which
    // forces the Latin-1 reading and keeps each character at or below U+00FF, where it maps back
    // to one byte.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::string text = TextCodec::BytesToText(all);
    EXPECT_TRUE(TextCodec::IsValidUtf8(text));
    EXPECT_EQ(TextCodec::TextToLatin1(text), all);
}

TEST(TextCodec, FilterPatternGetsALatin1VariantOnlyWhenItDiffersAndFits) {
    EXPECT_EQ(TextCodec::LatinVariantOfPattern("/caf\xC3\xA9*"), std::string("/caf\xE9*"));
    // A pure ASCII pattern has the same bytes in both encodings, so there is no variant to return.
    EXPECT_FALSE(TextCodec::LatinVariantOfPattern("/ascii*").has_value());
    EXPECT_FALSE(TextCodec::LatinVariantOfPattern("/\xE2\x82\xAC").has_value());  // euro sign
    EXPECT_EQ(TextCodec::TextToEngineBytes("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(TextCodec, XmlSafeTextDropsForbiddenCharacters) {
    // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would
    // be one escape. The length 8 counts a, 01, b, tab, c, 1F, d and newline.
    EXPECT_EQ(TextCodec::XmlSafeText(std::string("a\x01"
                                                 "b\tc\x1F"
                                                 "d\n",
                                                 8)),
              "ab\tcd\n");
    EXPECT_EQ(TextCodec::XmlSafeText("x\xEF\xBF\xBEy"), "xy");  // U+FFFE
    EXPECT_EQ(TextCodec::XmlSafeText("\xE9"), "\xC3\xA9");
}

TEST(TextCodec, CodePointsRoundTrip) {
    // Characters of one, two, three and four bytes: ten bytes, four code points.
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(TextCodec::ToCodePoints(text).size(), 4u);
    EXPECT_EQ(TextCodec::FromCodePoints(TextCodec::ToCodePoints(text)), text);
}

}  // namespace
