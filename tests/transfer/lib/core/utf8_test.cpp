#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/kt_string_std.h"
#include "core/kt_utf8.h"
#include "log_capture.h"

namespace utf8_test {

TEST(Utf8, EncodeCarriesBytesAndDecodeReverses) {
    const KT_String e = utf8_encode(u"\u00e9");
    ASSERT_EQ(e.length(), 2u);
    EXPECT_EQ(e.data(0), 0xFFC3);
    EXPECT_EQ(e.data(1), 0xFFA9);
    EXPECT_EQ(utf8_decode(e), u"\u00e9");
    EXPECT_TRUE(utf8_decode(KT_String()).empty());
    const KT_String pair(u"a\U0001F600b");
    EXPECT_EQ(kt_low_bytes(utf8_encode(pair)),
              "a\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(utf8_decode(utf8_encode(pair)), pair);
    const KT_String lone(u"x\xD800");
    EXPECT_EQ(utf8_encode(lone), lone) << "an encoding failure returns the input";
}

TEST(Utf8, StrictDecoding) {
    struct Row {
        std::string bytes;
        bool ok;
    };
    const Row rows[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xC3", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},
        {"\x80", false},
        {"\xF0\x9F\x98\x80", true},
        {std::string("a\0b", 3), true},
    };
    for (const auto& r : rows) {
        std::u16string out = u"keep";
        EXPECT_EQ(kt_utf8_decode(reinterpret_cast<const unsigned char*>(r.bytes.data()),
                                 r.bytes.size(), out),
                  r.ok)
            << r.bytes;
        if (!r.ok) {
            EXPECT_EQ(out, u"keep");
        }
    }
}

TEST(Utf8, FallbackToLocaleBytes) {
    // In the C locale a byte above 0x7F does not convert and gives 0.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "C");
    const KT_String s = utf8_to_str("a\xE9z", 3);
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.data(0), u'a');
    EXPECT_EQ(s.data(2), u'z');
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(KtStringStd, LocaleConversion) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_ALL, "C");
    const KT_StringStd s(u"A\u0141z");
    EXPECT_EQ(std::string(s.data(), s.length()), "AAz")
        << "an unrepresentable character keeps its low byte";
    KT_StringStd copy = s;
    EXPECT_EQ(copy.data(), s.data());
    EXPECT_EQ(s.data(9), 0);
    if (std::setlocale(LC_ALL, "C.UTF-8")) {
        const KT_StringStd u(u"\u00e9");
        EXPECT_EQ(std::string(u.data(), u.length()), "\xC3\xA9");
    }
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(KT_StringStd(nullptr).length(), 0u);
    EXPECT_STREQ(KT_StringStd(u"").data(), "");
}

}  // namespace utf8_test
