// The stateless helpers: the display, pattern and URL text helpers, Utils and WinApi without
// windows.
#include <gtest/gtest.h>

#include "analyser/common/display_text.h"
#include "platform/message_box.h"
#include "analyser/common/pattern_text.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/url_text.h"
#include "analyser/common/utils.h"
#include "analyser/common/win_api.h"
#include "tests/analyser/common/test_env.h"

namespace {

TEST(PatternText, IsIpPattern) {
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {.text = "192.168.*.*", .expected = true}, {.text = "10.?.1", .expected = true},
        {.text = "1..2", .expected = true},        {.text = " 10.0.0.1 ", .expected = true},
        {.text = "1.2.3.4.5", .expected = false},  {.text = "www.example.com", .expected = false},
        {.text = "", .expected = false},           {.text = "   ", .expected = false},
        {.text = "-", .expected = false},
    };
    for (const Case& c : cases) EXPECT_EQ(PatternText::IsIpPattern(c.text), c.expected) << c.text;
}

TEST(TextHelpers, SmallTextHelpers) {
    EXPECT_EQ(DisplayText::CollapseSpaces("  a   b     c  "), "a b c");
    EXPECT_EQ(PatternText::EscapePatternChars("a(b)*c"), "a\\(b\\)\\*c");
    EXPECT_EQ(PatternText::EscapePatternChars("x?[y]^z|\\.$"), "x\\?\\[y\\]\\^z\\|\\\\.$");
    EXPECT_EQ(DisplayText::FileTypeDescription("gif", ""), "GIF file");
    EXPECT_EQ(DisplayText::FileTypeDescription("gif", "  Picture "), "Picture");
    EXPECT_EQ(DisplayText::AppendCommaList("htm, html", "htm"), "htm, html");
    EXPECT_EQ(DisplayText::AppendCommaList("htm, html", "ht"), "htm, html");
    EXPECT_EQ(DisplayText::AppendCommaList("htm, html", "asp"), "htm, html, asp");
    EXPECT_EQ(UrlText::StripWww("www.a.com"), "a.com");
    EXPECT_EQ(UrlText::StripWww("WWW.a.com"), "WWW.a.com");
    EXPECT_EQ(UrlText::UrlWithoutSlash("///"), "");
    EXPECT_EQ(UrlText::UrlWithoutSlash("http://a/b//"), "http://a/b");
}

TEST(Utils, FormatBytes) {
    struct Case {
        std::int64_t bytes;
        int decimals;
        const char* expected;
    };
    const Case cases[] = {
        {.bytes = 0, .decimals = 2, .expected = "0 bytes"},
        {.bytes = 1, .decimals = 2, .expected = "1 byte"},
        {.bytes = -1, .decimals = 2, .expected = "-1 byte"},
        {.bytes = 512, .decimals = 2, .expected = "512 bytes"},
        {.bytes = 513, .decimals = 0, .expected = "1 KB"},
        {.bytes = 600, .decimals = 2, .expected = "0.59 KB"},
        {.bytes = 1536, .decimals = 1, .expected = "1.5 KB"},
        {.bytes = 1536, .decimals = 0, .expected = "2 KB"},
        {.bytes = 2560, .decimals = 0, .expected = "2 KB"},
        {.bytes = 1073741824, .decimals = 1, .expected = "1 GB"},
        {.bytes = -1536, .decimals = 1, .expected = "-1.5 KB"},
        {.bytes = 1099511627776LL, .decimals = 0, .expected = "1 TB"},
        {.bytes = 922337203685477LL, .decimals = 2, .expected = "0.82 PB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::FormatBytes(c.bytes * 10000, c.decimals), c.expected) << c.bytes;
    EXPECT_EQ(Utils::FormatBytes(1536 * 10000LL, 1, ','), "1,5 KB");
}

TEST(Utils, LeadingNumber) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {.text = "8080abc", .expected = 8080}, {.text = " 12 ", .expected = 12},
        {.text = "abc", .expected = 0},        {.text = "0x10", .expected = 0},
        {.text = "2.5", .expected = 2},        {.text = "-3.5x", .expected = -4},
        {.text = "inf", .expected = 0},        {.text = "99999999999", .expected = 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::LeadingNumber(c.text), c.expected) << c.text;
}

TEST(Utils, CompareVersions) {
    EXPECT_EQ(Utils::CompareVersions("1.0.0.12", "1.0.0.9"), 1);
    EXPECT_EQ(Utils::CompareVersions("2.9", "2.10"), 2);
    EXPECT_EQ(Utils::CompareVersions("", ""), 0);
    EXPECT_EQ(Utils::CompareVersions("1.2", ""), -1);
    EXPECT_EQ(Utils::CompareVersions("1.2", "1.2.0"), -1);
    EXPECT_EQ(Utils::CompareVersions("1.x", "1.0"), 0);
    EXPECT_EQ(Utils::CompareVersions(" 3.1b ", "3.1"), 0);
}

TEST(Utils, BooleansAndChecks) {
    EXPECT_TRUE(Utils::StrToBool(" TRUE ", false));
    EXPECT_FALSE(Utils::StrToBool("false", true));
    EXPECT_TRUE(Utils::StrToBool("-1", false));
    EXPECT_FALSE(Utils::StrToBool("0", true));
    EXPECT_TRUE(Utils::StrToBool("yes", true));  // not a Boolean text: the default
    EXPECT_FALSE(Utils::StrToBool("yes", false));
    EXPECT_FALSE(Utils::StrToBool("", false));
    EXPECT_FALSE(Utils::CheckToBool(2));
    EXPECT_TRUE(Utils::CheckToBool(1));
    EXPECT_EQ(Utils::ToggleSortOrder(0), 1);
    EXPECT_EQ(Utils::ToggleSortOrder(9), 0);
}

TEST(Utils, UrlEncodeFtpUrlAndReverseName) {
    EXPECT_EQ(Utils::UrlEncode("a b-c", false), "a%20b%2Dc");
    EXPECT_EQ(Utils::UrlEncode("a b-c", true), "a+b%2Dc");
    EXPECT_EQ(Utils::UrlEncode("\n_~", false), "%0A%5F%7E");
    EXPECT_EQ(Utils::UrlEncode("\xC3\xA9", false), "%C3%A9");
    EXPECT_EQ(Utils::MakeFtpUrl(" Ftp.Example.COM ", false, "joe", "pa ss", "logs", true),
              "ftp://joe:pa%20ss@ftp.example.com/logs/");
    EXPECT_EQ(Utils::MakeFtpUrl("h", true, "joe", "pw", "", false), "ftp://h/");
    EXPECT_EQ(Utils::MakeFtpUrl("h", false, "joe", "", "/a", false), "ftp://joe@h/a");
    EXPECT_EQ(Utils::MakeFtpUrl(" ", false, "joe", "pw", "", false), "");
    EXPECT_EQ(Utils::ReverseDnsName("10.1.2.3"), "3.2.1.10.in-addr.arpa");
    EXPECT_EQ(Utils::ReverseDnsName("10.1"), "");
}

TEST(Utils, WindowPositionsRestoreOnlyTwoNumbers) {
    common_test::IsolatedHome home;
    float left = 7;
    float top = 8;
    EXPECT_FALSE(Utils::RestoreFormPosition("Pos_Main", left, top));
    Utils::SavePosition(Utils::PositionValueName("Main"), -1280, 100);
    ASSERT_TRUE(Utils::RestoreFormPosition("Pos_Main", left, top));
    EXPECT_EQ(left, -1280.0f);
    EXPECT_EQ(top, 100.0f);
    for (const char* bad : {"5", "1,2,3"}) {
        RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_X", bad);
        EXPECT_FALSE(Utils::RestoreFormPosition("Pos_X", left, top)) << bad;
    }
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "Pos_X", "abc,12");
    left = 3;
    EXPECT_TRUE(Utils::RestoreFormPosition("Pos_X", left, top));
    EXPECT_EQ(left, 3.0f);
    EXPECT_EQ(top, 12.0f);
}

TEST(Utils, ReplaceCollectionItemKeepsThePosition) {
    std::vector<std::string> items = {"a", "b", "c"};
    Utils::ReplaceCollectionItem(items, 3, std::string("z"));
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b", "z"}));
    Utils::ReplaceCollectionItem(items, 0, std::string("q"));
    EXPECT_EQ(items.size(), 3u);
}

TEST(WinApi, FitRectToMonitor) {
    const WinApi::Rect work{.left = 0, .top = 0, .right = 1024, .bottom = 740};
    WinApi::Rect wide{.left = 300, .top = 10, .right = 1500, .bottom = 110};
    WinApi::FitRectToMonitor(wide, work);
    EXPECT_EQ(wide, (WinApi::Rect{.left = 0, .top = 10, .right = 1200, .bottom = 110}));
    WinApi::Rect inside{.left = 10, .top = 20, .right = 110, .bottom = 120};
    const WinApi::Rect before = inside;
    WinApi::FitRectToMonitor(inside, work);
    EXPECT_EQ(inside, before);
    WinApi::Rect gone{.left = -1280, .top = 900, .right = -1080, .bottom = 1000};
    WinApi::FitRectToMonitor(gone, work);
    EXPECT_EQ(gone, (WinApi::Rect{.left = 0, .top = 640, .right = 200, .bottom = 740}));
}

TEST(WinApi, NumbersAndNames) {
    EXPECT_EQ(WinApi::CurrencyToLong(3000000000LL * 10000), 2147483647);
    EXPECT_EQ(WinApi::CurrencyToLong(-3000000000LL * 10000), -2147483647 - 1);
    EXPECT_EQ(WinApi::CurrencyToLong(25000), 2);
    EXPECT_EQ(WinApi::CurrencyToLong(35000), 4);
    EXPECT_EQ(WinApi::OpacityAlpha(0), 0);
    EXPECT_EQ(WinApi::OpacityAlpha(50), 128);
    EXPECT_EQ(WinApi::OpacityAlpha(100), 255);
    EXPECT_EQ(WinApi::OpacityAlpha(150), 255);
    EXPECT_EQ(WinApi::DriveTypeName(0), "Unknown");
    EXPECT_EQ(WinApi::DriveTypeName(1), "None");
    EXPECT_EQ(WinApi::DriveTypeName(5), "CD/DVD");
    EXPECT_EQ(WinApi::DriveType(""), 1);
    EXPECT_EQ(WinApi::DriveType("/no/such/path/anywhere"), 1);
    EXPECT_TRUE(WinApi::DriveExists("/"));
    EXPECT_EQ(WinApi::StripFileNameChars(" My: Site/<1> "), "My Site1");
    EXPECT_EQ(MsgSilencedAnswer(MsgButtons::Ok), MsgAnswer::Ok);
    EXPECT_EQ(MsgSilencedAnswer(MsgButtons::OkCancel), MsgAnswer::Ok);
    EXPECT_EQ(MsgSilencedAnswer(MsgButtons::YesNo), MsgAnswer::Yes);
    EXPECT_EQ(MsgSilencedAnswer(MsgButtons::YesNoCancel), std::nullopt);
}

TEST(WinApi, MemorySizesKeepFiguresBeyond32BitsAndCapVirtualByTheLimit) {
    const WinApi::MemorySizes big = WinApi::MemorySizesFromMeminfo(
        "MemTotal:       16000000 kB\nMemAvailable:    8000000 kB\n"
        "SwapTotal:       1000 kB\nSwapFree:        1000 kB\n",
        0);
    EXPECT_EQ(big.total_physical, 16000000ull * 1024);
    EXPECT_EQ(big.available_physical, 8000000ull * 1024);
    EXPECT_EQ(big.total_virtual, 16001000ull * 1024);
    EXPECT_EQ(big.available_virtual, 8001000ull * 1024);
    const WinApi::MemorySizes limited =
        WinApi::MemorySizesFromMeminfo("MemTotal: 1024 kB\nMemAvailable: 512 kB\n", 100000);
    EXPECT_EQ(limited.total_physical, 1048576u);
    EXPECT_EQ(limited.total_virtual, 100000u);
    EXPECT_EQ(limited.available_virtual, 100000u);
    EXPECT_GT(WinApi::GetWorkingSet().current, 0u);
}

TEST(WinApi, TempFileName) {
    const std::string kept = WinApi::TempFileName("BRNX", false);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(std::filesystem::path(kept).filename().string().substr(0, 3), "BRN");
    EXPECT_TRUE(kept.ends_with(".tmp"));
    std::filesystem::remove(kept);
    const std::string freed = WinApi::TempFileName("BRN", true);
    ASSERT_FALSE(freed.empty());
    EXPECT_FALSE(std::filesystem::exists(freed));
}

}  // namespace
