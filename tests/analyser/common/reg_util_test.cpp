/*
 * Each registry test writes a value through RegUtil and reads it back with a typed getter,
 * checking both the conversion and the fallback for text that does not convert. An IsolatedHome at
 * the top of each of them points the settings folders at a fresh temporary tree, so it has to
 * exist before the first RegUtil call. The last test does the same for IniFiles, with a file in a
 * temporary folder of its own.
 */
#include "analyser/common/reg_util.h"

#include <gtest/gtest.h>

#include "tests/analyser/common/test_env.h"

namespace {

using RegUtil::HKEY_CURRENT_USER;
using RegUtil::HKEY_LOCAL_MACHINE;
constexpr std::string_view kKey = "Software\\Test\\Values";

TEST(RegUtil, BooleansReadFromTextOrFallBack) {
    common_test::IsolatedHome home;
    struct Case {
        const char* stored;
        bool fallback;
        bool expected;
    };
    // Where the text is a clear yes or no, the fallback is the opposite of the expected result, so
    // a getter that merely returned its fallback would fail. "maybe" appears with both fallbacks
    // to show that the answer then follows the fallback.
    const Case cases[] = {
        {.stored = "yes", .fallback = false, .expected = true},
        {.stored = "1", .fallback = false, .expected = true},
        {.stored = "-1", .fallback = false, .expected = true},
        {.stored = " True ", .fallback = false, .expected = true},
        {.stored = "no", .fallback = true, .expected = false},
        {.stored = "0", .fallback = true, .expected = false},
        {.stored = "FALSE", .fallback = true, .expected = false},
        {.stored = "maybe", .fallback = true, .expected = true},
        {.stored = "maybe", .fallback = false, .expected = false},
        {.stored = "", .fallback = true, .expected = true},
    };
    for (const Case& c : cases) {
        RegUtil::SetString(HKEY_CURRENT_USER, kKey, "Flag", c.stored);
        EXPECT_EQ(RegUtil::GetBool(HKEY_CURRENT_USER, kKey, "Flag", c.fallback), c.expected)
            << c.stored;
    }
    EXPECT_TRUE(RegUtil::GetBool(HKEY_CURRENT_USER, kKey, "Missing", true));
}

TEST(RegUtil, NumbersAreTrimmedRoundedAndCheckedForRange) {
    common_test::IsolatedHome home;
    struct Case {
        const char* stored;
        std::int32_t expected;
    };
    // Here -1 is the fallback and no readable row expects it. Halves round to the even neighbour:
    // 2.5 gives 2, but 3.5 gives 4. Trailing letters reject the whole text, so "12abc" is not read
    // as 12, and 99999999999 exceeds the 32-bit maximum of 2147483647.
    const Case cases[] = {
        {.stored = " 42 ", .expected = 42},  {.stored = "2.5", .expected = 2},
        {.stored = "3.5", .expected = 4},    {.stored = "-7", .expected = -7},
        {.stored = "12abc", .expected = -1}, {.stored = "", .expected = -1},
        {.stored = "0x10", .expected = -1},  {.stored = "99999999999", .expected = -1},
    };
    for (const Case& c : cases) {
        RegUtil::SetString(HKEY_CURRENT_USER, kKey, "N", c.stored);
        EXPECT_EQ(RegUtil::GetNumber(HKEY_CURRENT_USER, kKey, "N", -1), c.expected) << c.stored;
    }
}

TEST(RegUtil, TypesDoNotMix) {
    common_test::IsolatedHome home;
    RegUtil::SetDword(HKEY_CURRENT_USER, kKey, "D", 5);
    RegUtil::SetString(HKEY_CURRENT_USER, kKey, "S", "5");
    EXPECT_EQ(RegUtil::GetString(HKEY_CURRENT_USER, kKey, "D"), "");
    // The stored text "5" would parse as a number, yet GetDword returns the fallback 9: the stored
    // type decides, not the content.
    EXPECT_EQ(RegUtil::GetDword(HKEY_CURRENT_USER, kKey, "S", 9), 9);
    EXPECT_EQ(RegUtil::GetDword(HKEY_CURRENT_USER, kKey, "D", 9), 5);
    RegUtil::SetDword(HKEY_CURRENT_USER, kKey, "Minus", -1);
    EXPECT_EQ(RegUtil::GetDword(HKEY_CURRENT_USER, kKey, "Minus", 0), -1);
}

TEST(RegUtil, SetStringCreatesTheKeyAndTextsReadBackUnchanged) {
    common_test::IsolatedHome home;
    // Long enough to expose a reader that cuts values off at a fixed buffer size.
    const std::string long_text(5000, 'x');
    RegUtil::SetString(HKEY_LOCAL_MACHINE, "Software\\New\\Key", "Long", long_text);
    EXPECT_EQ(RegUtil::GetString(HKEY_LOCAL_MACHINE, "Software\\New\\Key", "Long"), long_text);
    RegUtil::SetString(HKEY_CURRENT_USER, kKey, "Utf8", "Z\xC3\xBCrich");
    EXPECT_EQ(RegUtil::GetString(HKEY_CURRENT_USER, kKey, "Utf8"), "Z\xC3\xBCrich");
    RegUtil::DeleteValue(HKEY_CURRENT_USER, kKey, "Utf8");
    EXPECT_EQ(RegUtil::GetString(HKEY_CURRENT_USER, kKey, "Utf8"), "");
    RegUtil::DeleteValue(HKEY_CURRENT_USER, "Software\\No\\Such", "X");  // nothing happens
}

TEST(RegUtil, DatesReadInIsoAndRegionalForm) {
    common_test::IsolatedHome home;
    using namespace std::chrono;
    const LvDate::DateTime fallback = LvDate::AtMidnight(LvDate::MakeDate(2000, 1, 1));
    const LvDate::DateTime expected =
        LvDate::AtMidnight(LvDate::MakeDate(2007, 2, 15)) + hours{14} + minutes{5} + seconds{9};
    // All four spellings mean 14:05:09 on 15 February 2007. The regional form puts the month
    // first, and 2:05:09 PM becomes hour 14.
    for (const char* text : {"2007-02-15T14:05:09", " 2007-02-15 14:05:09 ", "2/15/2007 2:05:09 PM",
                             "02/15/2007 14:05:09"}) {
        RegUtil::SetString(HKEY_CURRENT_USER, kKey, "When", text);
        EXPECT_EQ(RegUtil::GetDate(HKEY_CURRENT_USER, kKey, "When", fallback), expected) << text;
    }
    // 30 February does not exist, and "13/1/2007" has no month 13; it is not reread as 13 January.
    for (const char* text : {"2007-02-30", "13/1/2007", "yesterday", ""}) {
        RegUtil::SetString(HKEY_CURRENT_USER, kKey, "When", text);
        EXPECT_EQ(RegUtil::GetDate(HKEY_CURRENT_USER, kKey, "When", fallback), fallback) << text;
    }
}

TEST(IniFiles, ReadsDefaultsAndWritesCreatingTheFile) {
    common_test::TempDir dir;
    // The test itself never makes the folder "sub", so the first write has to succeed without it.
    const std::string file = dir.str("sub/Test.INI");
    EXPECT_EQ(IniFiles::ReadValue("S", "K", "dflt", file), "dflt");
    IniFiles::WriteValue("S", "K", "v1", file);
    IniFiles::WriteValue("S", "Other", "v2", file);
    EXPECT_EQ(IniFiles::ReadValue("S", "K", "dflt", file), "v1");
    // Section and key are found whatever their case.
    EXPECT_EQ(IniFiles::ReadValue("s", "k", "dflt", file), "v1");
    EXPECT_EQ(IniFiles::ReadValue("S", "Other", "", file), "v2");
}

}  // namespace
