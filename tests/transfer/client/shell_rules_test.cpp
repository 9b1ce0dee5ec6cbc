// The shell's rules without windows: version texts, internet shortcuts and web links, the
// history of combo boxes, placement on the screen, the frame record and fading, sheet tabs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "transfer/client/shell/file_dlg_rules.h"
#include "transfer/client/shell/frame_settings.h"
#include "transfer/client/shell/hist_list.h"
#include "transfer/client/shell/sheet_tabs.h"
#include "transfer/client/shell/url_shortcut.h"
#include "transfer/client/shell/version_text.h"
#include "transfer/client/shell/window_rect.h"
#include "transfer/client/shell/wizard_uri.h"

namespace shell_rules_test {

using namespace tarvex;

// Pins the shell's helper functions and small value classes with literal inputs and expected
// results, so a change in behaviour fails at a named case. Pure functions run over tables of
// cases, while the classes are filled, queried and sometimes saved and loaded again. Small helpers
// build the inputs, such as a version number packed from its four parts or the stored bytes of a
// history. Times are passed in as plain numbers, so no result hangs on the wall clock. Only the
// shortcut tests touch the disk, in a temporary folder made and removed around each of them.
std::uint64_t Version(unsigned a, unsigned b, unsigned c, unsigned d) {
    // Each part is widened before its shift, because shifting a 32-bit value by 48 is undefined.
    // The parts are not masked, so one above 65535 would spill into its neighbour. Version(2, 8,
    // 1, 2) gives 0x0002000800010002.
    return (std::uint64_t{a} << 48) | (std::uint64_t{b} << 32) | (std::uint64_t{c} << 16) | d;
}

struct VersionCase {
    std::uint64_t version;
    const char* text;
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, FormatsPartsAndBuildLetter) {
    EXPECT_EQ(FormatVersion(GetParam().version), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionText,
                         ::testing::Values(VersionCase{Version(2, 8, 1, 2), "2.8.1b"},
                                           VersionCase{Version(2, 8, 1, 0), "2.8.1"},
                                           VersionCase{Version(2, 8, 0, 0), "2.8"},
                                           VersionCase{Version(2, 8, 0, 30), "2.8.0.30"},
                                           VersionCase{Version(2, 8, 0, 26), "2.8.0z"},
                                           VersionCase{Version(2, 8, 0, 1), "2.8.0a"},
                                           VersionCase{Version(2, 8, 0, 27), "2.8.0.27"},
                                           VersionCase{Version(65535, 0, 0, 0), "65535.0"}));

class Shortcut : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folder.
        // Tests within one process share the name, which works because they run one after another
        // and TearDown empties it.
        folder_ = std::filesystem::temp_directory_path() /
                  ("tarvex-shortcut-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::filesystem::path Write(const char* name, const char* text) {
        const auto path = folder_ / name;
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the path is handed to a reader.
        std::ofstream(path) << text;
        return path;
    }
    std::filesystem::path folder_;
};

TEST_F(Shortcut, AppendsParametersInOrderWithoutBlanks) {
    // The address is cut at its first blank, not closed up: " more" is gone from the expected
    // result. The first parameter is then joined with "?" and the next with "&".
    UrlShortcut shortcut(Write("a.url", "[InternetShortcut]\nURL=http://example.com/buy more\n"));
    shortcut.AddParam("a", 1);
    shortcut.AddParam("b", "x");
    EXPECT_EQ(shortcut.GetUrl(), "http://example.com/buy?a=1&b=x");
}

TEST_F(Shortcut, WithoutAddressBeforeAnEmptyLineGivesItsOwnPath) {
    const auto none = Write("none.url", "[InternetShortcut]\nIconIndex=0\n");
    EXPECT_EQ(UrlShortcut(none).GetUrl(), none.string());
    // The address is there, but the empty line before it ends the search, so the result is the
    // same as for a file with no address.
    const auto late = Write("late.url", "[InternetShortcut]\n\nURL=http://example.com/\n");
    EXPECT_EQ(UrlShortcut(late).GetUrl(), late.string());
    // A file that does not exist gives an empty text, not its own path, so callers can tell it
    // from a shortcut without an address.
    EXPECT_EQ(UrlShortcut(folder_ / "missing.url").GetUrl(), "");
}

struct LinkCase {
    const char* link;
    bool web;
};

class WebLink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(WebLink, OnlyHttpAndHttpsAddressesOpen) {
    EXPECT_EQ(IsWebLink(GetParam().link), GetParam().web) << GetParam().link;
}

INSTANTIATE_TEST_SUITE_P(
    Links, WebLink,
    ::testing::Values(LinkCase{"http://example.com/", true}, LinkCase{"HTTPS://example.com", true},
                      LinkCase{"https://example.com/a?b#c", true},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"javascript:alert(1)", false},
                      LinkCase{"mailto:a@b", false}, LinkCase{"http://", false},
                      LinkCase{"http:///etc/passwd", false}, LinkCase{"/etc/passwd", false},
                      LinkCase{"ftp://example.com/", false}, LinkCase{"", false}));

// Builds a history as it is stored: for each record the text, then its time, with no count in
// front. A reader therefore finds the end only by running out of bytes.
std::string Stored(const std::vector<std::pair<std::u16string, std::int64_t>>& records) {
    KT_Stream stream;
    for (const auto& [text, time] : records) {
        EXPECT_TRUE(KT_String(std::u16string_view(text)).write_bin(stream));
        EXPECT_TRUE(KT_Time(time).write_bin(stream));
    }
    // The length is passed explicitly because the bytes may contain zeros, which would end a plain
    // C string early.
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.length());
}

TEST(HistList, LoadKeepsTheEmptyEntryAndThe29NewestTexts) {
    std::vector<std::pair<std::u16string, std::int64_t>> records{{u"", 50}};
    // The texts are single characters from "A" to "h", all different, so no record is dropped as a
    // duplicate. Their times run from 100 to 139.
    for (int i = 0; i < 40; ++i)
        records.emplace_back(u"t" + std::u16string(1, static_cast<char16_t>(u'A' + i)), 100 + i);
    HistList list;
    // The stored empty entry has time 50 but comes back with the load time 1000, which puts it
    // first. The 29 places left go to times 139 down to 111, and the eleven older texts, 100 to
    // 110, fall out.
    list.Load(Stored(records), 1000);
    ASSERT_EQ(list.items().size(), HistList::kMaxEntries);
    EXPECT_EQ(list.items()[0].text, u"");
    EXPECT_EQ(list.items()[0].time, 1000);
    EXPECT_EQ(list.items()[1].time, 139);  // newest stored first
    EXPECT_EQ(list.items().back().time, 111);
}

TEST(HistList, AddingAHeldTextKeepsItsPlaceAndTime) {
    HistList list;
    // After loading, the order is the empty entry (30), "new" (20), "old" (10), so "old" sits at
    // index 2.
    list.Load(Stored({{u"old", 10}, {u"new", 20}}), 30);
    // False means nothing was added: "old" neither moves to the front nor takes the time 40. A
    // text not yet held goes in front, even ahead of the empty entry.
    EXPECT_FALSE(list.Add(u"old", 40));
    EXPECT_EQ(list.items()[2].text, u"old");
    EXPECT_EQ(list.items()[2].time, 10);
    EXPECT_TRUE(list.Add(u"next", 40));
    EXPECT_EQ(list.items()[0].text, u"next");
}

TEST(HistList, EqualTimesAreOrderedByText) {
    HistList list;
    // The records are stored out of order on purpose, so the expected a, b, c can only come from
    // sorting. Index 0 is the empty entry, newer with its time of 30.
    list.Load(Stored({{u"b", 10}, {u"c", 10}, {u"a", 10}}), 30);
    ASSERT_EQ(list.items().size(), 4u);
    EXPECT_EQ(list.items()[1].text, u"a");
    EXPECT_EQ(list.items()[2].text, u"b");
    EXPECT_EQ(list.items()[3].text, u"c");
}

TEST(HistList, ADamagedRecordEndsTheReadingWithWhatWasRead) {
    std::string bytes = Stored({{u"kept", 10}, {u"cut", 20}});
    // A record's time is written last, so dropping three bytes leaves the second record incomplete
    // while the first stays whole.
    bytes.resize(bytes.size() - 3);
    HistList list;
    list.Load(bytes, 30);
    ASSERT_EQ(list.items().size(), 2u);
    EXPECT_EQ(list.items()[1].text, u"kept");

    HistList oversized;
    // One byte over the limit is enough for the stored bytes to give no entries, leaving just the
    // empty one that loading adds.
    oversized.Load(std::string(HistList::kMaxStoredBytes + 1, '\0'), 30);
    EXPECT_EQ(oversized.items().size(), 1u);
}

TEST(HistList, SavedHistoryReadsBackInTheSameOrder) {
    HistList list;
    list.Load(std::nullopt, 100);
    EXPECT_TRUE(list.Add(u"one", 101));
    EXPECT_TRUE(list.Add(u"two", 102));
    const auto saved = list.Save();
    ASSERT_TRUE(saved);
    HistList back;
    // The load time matters here: the empty entry takes it, and 100 is older than 101 and 102, so
    // that entry stays last. A later time, as in the test with 1000, would move it to the front.
    back.Load(saved, 100);  // the stored empty entry is a duplicate of the new one
    ASSERT_EQ(back.items().size(), 3u);
    EXPECT_EQ(back.items()[0].text, u"two");
    EXPECT_EQ(back.items()[1].text, u"one");
    EXPECT_EQ(back.items()[2].text, u"");
}

// The four numbers are the left, top, right and bottom edges, not a position and a size.
struct RectCase {
    WinRect stored;
    WinRect fitted;
};

class ScreenFit : public ::testing::TestWithParam<RectCase> {};

TEST_P(ScreenFit, KeepsA30PixelCornerOnA1024By768Screen) {
    EXPECT_EQ(FitToScreen(GetParam().stored, 1024, 768), GetParam().fitted);
}

// A window is moved just far enough to leave 30 pixels in view, and its size is kept. Left edge
// 1500 becomes 1024 - 30 = 994, and the width of 400 puts the right edge at 1394. Right edge 10 is
// raised to 30, so the left moves from -500 to -480. A window of 10 by 5 is first of all too
// small, and grows to 30 by 30.
INSTANTIATE_TEST_SUITE_P(
    Rects, ScreenFit,
    ::testing::Values(RectCase{{100, 100, 500, 400}, {100, 100, 500, 400}},  // on screen: unchanged
                      RectCase{{1500, 100, 1900, 400},
                               {994, 100, 1394, 400}},  // beyond the right edge
                      RectCase{{-500, 100, 10, 400}, {-480, 100, 30, 400}},    // left of the screen
                      RectCase{{100, 900, 500, 1100}, {100, 738, 500, 938}},   // below the screen
                      RectCase{{100, 100, 110, 105}, {100, 100, 130, 130}}));  // narrower than 30

struct AreaCase {
    const char* what;
    WinRect area;  // a screen's available area
    WinRect stored;
    WinRect inside;
};

// A stored window on a screen that shrank (or a second screen gone) comes back wholly inside the
// available area: moved in, and shrunk to the area where it is larger.
TEST(InsideArea, BringsAStoredWindowWhollyInsideTheAvailableArea) {
    const WinRect small{0, 0, 1024, 768};
    const WinRect panel{0, 30, 800, 600};  // a panel across the top
    // Size is limited first, then position. {200, 100, 1400, 300} is 1200 wide, so it is cut to
    // 1024 and starts at 0, while its height of 200 stays. {100, 10, 500, 700} is 690 high, but
    // only 570 fit between 30 and 600. {1200, 900, 1800, 1300} fits as 600 by 400 and is moved
    // until its right and bottom edges meet 800 and 600.
    const AreaCase cases[] = {
        {"inside: unchanged", small, {100, 100, 500, 400}, {100, 100, 500, 400}},
        {"touching the edges: unchanged", small, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
        {"partly past the right", small, {900, 100, 1300, 400}, {624, 100, 1024, 400}},
        {"partly past the bottom", small, {100, 600, 500, 900}, {100, 468, 500, 768}},
        {"wholly on a screen to the right", small, {1500, 200, 1900, 500}, {624, 200, 1024, 500}},
        {"left of and above the screen", small, {-300, -50, 100, 250}, {0, 0, 400, 300}},
        {"larger than the screen", small, {-10, -10, 1910, 1190}, {0, 0, 1024, 768}},
        {"wider only, past the right", small, {200, 100, 1400, 300}, {0, 100, 1024, 300}},
        {"under the panel", panel, {100, 0, 500, 300}, {100, 30, 500, 330}},
        {"taller than below the panel", panel, {100, 10, 500, 700}, {100, 30, 500, 600}},
        {"from a large screen to a smaller one", panel, {1200, 900, 1800, 1300},
         {200, 200, 800, 600}},
    };
    for (const AreaCase& c : cases) EXPECT_EQ(InsideArea(c.stored, c.area), c.inside) << c.what;
}

TEST(FrameRecord, RoundTripsAndReadsASpeedOf0As1) {
    KT_Stream stream;
    const FrameRecord written{
        .always_on_top = true, .mode = 2, .min_opacity = 90, .speed = 0, .hold_seconds = 12};
    ASSERT_TRUE(WriteFrameRecord(stream, written));
    // One byte for the flag and four for each of the four numbers. Stored records rely on this
    // layout, so a changed size means old ones no longer read correctly.
    EXPECT_EQ(stream.length(), 17u);
    FrameRecord read;
    ASSERT_TRUE(ReadFrameRecord(stream, read));
    EXPECT_TRUE(read.always_on_top);
    EXPECT_EQ(read.mode, 2u);
    EXPECT_EQ(read.min_opacity, 90u);
    EXPECT_EQ(read.speed, 1u);
    EXPECT_EQ(read.hold_seconds, 12u);
}

TEST(FrameRecord, AShortRecordStopsAtTheMissingFieldAndKeepsTheRest) {
    KT_Stream stream;
    ASSERT_TRUE(WriteFrameRecord(
        stream,
        {.always_on_top = false, .mode = 1, .min_opacity = 77, .speed = 3, .hold_seconds = 9}));
    KT_Stream cut;
    // Seven bytes are the flag (1), the mode (4) and two of the minimum's four.
    ASSERT_TRUE(cut.append(stream.data(), 7));  // topmost, mode, part of the minimum
    FrameRecord read;
    EXPECT_FALSE(ReadFrameRecord(cut, read));
    EXPECT_EQ(read.mode, 1u);
    // From here on the values are the record's defaults, not the written 77, 3 and 9: a field that
    // cannot be read whole is left untouched, while the mode read before it stays.
    EXPECT_EQ(read.min_opacity, 40u);
    EXPECT_EQ(read.speed, 1u);
    EXPECT_EQ(read.hold_seconds, 5u);
}

TEST(Fading, PeriodFollowsTheSpeed) {
    // The periods fit 750 divided by the speed, rounded down and held to at most 250: speed 4
    // gives 187 and speed 50 gives 15. Speed 0 must give a period as well, not a division by zero.
    const std::pair<std::uint32_t, int> cases[] = {{0, 250}, {1, 250}, {2, 250}, {3, 250},
                                                   {4, 187}, {10, 75}, {50, 15}};
    for (const auto& [speed, period] : cases) EXPECT_EQ(FadePeriodMs(speed), period) << speed;
}

TEST(Fading, StepsDownBy5ToTheFloorOf40AndComesBackWhenThePointerIsInside) {
    EXPECT_EQ(FadeStep(255, 10, false, true), 250);
    // 43 - 5 would be 38, below the fixed floor of 40, which wins over the smaller minimum of 10.
    // With a minimum of 100, 102 stops at 100 instead of 97.
    EXPECT_EQ(FadeStep(43, 10, false, true), 40);
    EXPECT_EQ(FadeStep(40, 10, false, true), 40);
    EXPECT_EQ(FadeStep(102, 100, false, true), 100);
    EXPECT_EQ(FadeStep(120, 40, false, false), 120);  // still holding
    // The way back is a single jump to 255, not steps of 5, and it wins even when the last
    // argument would allow fading.
    EXPECT_EQ(FadeStep(40, 40, true, true), 255);
}

TEST(SheetTabs, TotalWidthSubtractsTheOverlaps) {
    SheetTabs tabs(false);
    EXPECT_EQ(tabs.TotalWidth(), 0);
    tabs.Add("a", 1, 40, true);
    tabs.Add("b", 2, 60, true);
    tabs.Add("c", 3, 50, true);
    // Each tab is its title plus 20, neighbours overlap by 7 (14 for two joints), and 4 is added
    // for the row as a whole.
    EXPECT_EQ(tabs.TotalWidth(), 60 + 80 + 70 - 14 + 4);
    EXPECT_EQ(tabs.TotalWidth(), 200);
    EXPECT_EQ(tabs.active_id(), 1);
}

TEST(SheetTabs, EqualWidthModeWidensEarlierTabsToTheWidestTitle) {
    SheetTabs tabs(true);
    tabs.Add("All", 32795, 20, true);
    tabs.Add("Favorites", 32799, 60, true);
    // "All" was 20 + 20 = 40 wide until "Favorites" needed 60 + 20 = 80. The narrow "X" added
    // later gets the same 80.
    EXPECT_EQ(tabs.tabs()[0].width, 80);
    EXPECT_EQ(tabs.tabs()[1].width, 80);
    tabs.Add("X", 1, 5, true);
    EXPECT_EQ(tabs.tabs()[2].width, 80);
}

TEST(SheetTabs, TheOverlapBelongsToTheLeftTab) {
    SheetTabs tabs(false);
    tabs.Add("a", 1, 40, false);  // 2 .. 62
    tabs.Add("b", 2, 40, false);  // 55 .. 115
    // 58 lies in both tabs, since the second starts 7 before the first ends.
    EXPECT_EQ(tabs.HitTest(58, 5), std::optional<std::size_t>(0));
    EXPECT_EQ(tabs.HitTest(70, 5), std::optional<std::size_t>(1));
    // 70 is within the second tab across, but 20 is outside it in height. In the next check 200 is
    // beyond the last tab's end at 115.
    EXPECT_EQ(tabs.HitTest(70, 20), std::nullopt);
    EXPECT_EQ(tabs.HitTest(200, 5), std::nullopt);
}

TEST(FileDialogRules, TheDefaultExtensionIsTheFirstPatternAfterItsDot) {
    // The extension starts after the first dot, so "*.log.gz" keeps both of its parts. A pattern
    // without a dot is taken whole, and a filter without a pattern gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"Data sources (*.ds)|*.ds|All files|*.*||", "ds"},
        {"Logs|*.log.gz|", "log.gz"},
        {"Makefiles|Makefile||", "Makefile"},
        {"No pattern|", ""},
        {"", ""},
    };
    for (const auto& [filter, extension] : cases)
        EXPECT_EQ(DefaultExtensionFromFilter(filter), extension) << filter;
    const auto pairs = FilterPairs("Data sources|*.ds|All files|*.*||");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, "All files");
    EXPECT_EQ(pairs[1].second, "*.*");
}

TEST(FileDialogRules, TheStartingNameDependsOnTheKindAndTheFolder) {
    // Only a path ending in a separator is completed; one that already names a file comes back
    // unchanged. With the second argument true the added name is "Unknown", even when the third is
    // false, and a backslash counts as a separator too.
    EXPECT_EQ(InitialFileName("/srv/logs/", false, true), "/srv/logs/*");
    EXPECT_EQ(InitialFileName("/srv/logs/a.log", false, true), "/srv/logs/a.log");
    EXPECT_EQ(InitialFileName("/srv/none/", false, false), "");
    EXPECT_EQ(InitialFileName("/srv/logs/", true, false), "/srv/logs/Unknown");
    EXPECT_EQ(InitialFileName("C:\\logs\\", true, false), "C:\\logs\\Unknown");
    EXPECT_EQ(InitialFileName("/srv/new.ds", true, false), "/srv/new.ds");
}

std::string Narrow(const std::u16string& text) {
    // Each 16-bit unit is cut to one char, which is right only for ASCII, as in the texts used
    // here.
    return std::string(text.begin(), text.end());
}

// The wizard's protocol of a scheme word.
WizardProtocol Wizard(const char16_t* word) {
    const std::optional<WizardProtocol> protocol = WizardProtocolOf(KT_String(word));
    // ASSERT_TRUE cannot be used in a function that returns a value, so an unknown word is
    // reported here and the first row stands in, letting the test go on without an exception.
    EXPECT_TRUE(protocol.has_value()) << Narrow(word);
    return protocol.value_or(WizardProtocolAt(0));
}

TEST(WizardUri, SchemeAndPortComeFromThePageOnlyWhereTheAddressHasNone) {
    struct Case {
        const char16_t* address;
        WizardProtocol protocol;
        const char16_t* port;
        bool with_login;
        const char* uri;
    };
    // A port equal to the protocol's own is left out, so SFTP with 22 shows none, while " 2222 "
    // is trimmed and shown. An address with its own scheme and port keeps both, whatever the page
    // says. The login in an address survives only when with_login is set.
    const Case cases[] = {
        {u"example.com", Wizard(u"SFTP"), u"22", false, "sftp://example.com"},
        {u"example.com", Wizard(u"SFTP"), u" 2222 ", false, "sftp://example.com:2222"},
        {u"ftp://example.com:2121/logs", Wizard(u"SFTP"), u"22", false,
         "ftp://example.com:2121/logs"},
        {u"example.com/dav", Wizard(u"HTTPS"), u"443", false, "https://example.com/dav"},
        {u"anna:pw@example.com", Wizard(u"FTP"), u"21", true, "ftp://anna:pw@example.com"},
        {u"anna:pw@example.com", Wizard(u"FTP"), u"21", false, "ftp://example.com"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(WizardUri(c.address, c.protocol, c.port, c.with_login)), c.uri)
            << Narrow(c.address);
}

// The wizard's row of each protocol, from the library's table: its place in the list, its word
// and port, and what its login page offers.
TEST(WizardUri, EachProtocolRowAnswersForItsLoginPage) {
    const struct {
        WizardProtocol protocol;
        const char* scheme;
        const char* port;
        bool anonymous;
        bool login_optional;
    } rows[] = {
        {Wizard(u"FTP"), "FTP", "21", true, false},
        {Wizard(u"FTPS"), "FTPS", "990", true, false},
        {Wizard(u"HTTP"), "HTTP", "80", false, true},
        {Wizard(u"HTTPS"), "HTTPS", "443", false, true},
        {Wizard(u"SFTP"), "SFTP", "22", false, false},
    };
    // The list shows every row, in the table's order.
    ASSERT_EQ(WizardProtocolCount(), static_cast<int>(std::size(rows)));
    // Indexing rows by the library's count is valid only because the assertion above has already
    // stopped the test if the two differ.
    for (int i = 0; i < WizardProtocolCount(); ++i)
        EXPECT_EQ(WizardProtocolIndex(rows[i].protocol), i);
    for (const auto& row : rows) {
        EXPECT_EQ(Narrow(WizardScheme(row.protocol)), row.scheme);
        EXPECT_EQ(Narrow(WizardDefaultPort(row.protocol)), row.port) << row.scheme;
        EXPECT_EQ(WizardOffersAnonymous(row.protocol), row.anonymous) << row.scheme;
        EXPECT_EQ(WizardLoginOptional(row.protocol), row.login_optional) << row.scheme;
    }
}

}  // namespace shell_rules_test
