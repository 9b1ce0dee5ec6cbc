// The browse windows' rules without windows: first sizes, the cascade, layout keys, the
// "BrowseSave" modes, the layout word's panes, the side of a data source, synchronised browsing,
// the saved windows' stored form and the texts a side shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/kt_utf8.h"
#include "model/kt_protocol.h"
#include "test_text.h"
#include "transfer/client/browse/browse_rules.h"
#include "transfer/client/browse/saved_windows.h"
#include "transfer/client/browse/sync_browse.h"
#include "transfer/client/browse/ui/browse_proto.h"

namespace browse_rules_test {

using namespace tarvex;

// "/a/b" as the path syntax of a server splits it: the root "/" and the names.
KT_PathDef P(const std::string& text) {
    KT_PathDef path;
    EXPECT_TRUE(path.append(ku("/")));
    std::size_t start = 1;
    while (start < text.size()) {
        const std::size_t end = text.find('/', start);
        const std::string name = text.substr(start, end == std::string::npos ? end : end - start);
        if (!name.empty()) {
            EXPECT_TRUE(path.append(ku(name)));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return path;
}
std::string Text(const KT_PathDef& path) {
    std::string text;
    for (unsigned i = 1; i < path.entries(); ++i) text += "/" + u8(path.at(i));
    return text.empty() ? "/" : text;
}

// ---- first sizes

struct SizeRow {
    int width, height;
    std::uint16_t word;
    bool right;
    BrowseSize expected;
};

TEST(BrowseRules, FirstSizeFollowsTheScreenAndTheShownPanes) {
    const SizeRow rows[] = {
        // One side on a 1600 px screen: a fifth and a third of it.
        {1600, 1200, 0x0003, false, {.tree = 320, .list = 533, .width = 853, .height = 900}},
        // Two sides get a quarter each for the lists.
        {1600, 1200, 0x0303, true, {.tree = 320, .list = 400, .width = 1440, .height = 900}},
        // Small screens keep the least widths and height.
        {1024, 600, 0x0003, false, {.tree = 280, .list = 370, .width = 650, .height = 550}},
        {1024, 600, 0x0303, true, {.tree = 260, .list = 320, .width = 1160, .height = 550}},
        // A tree alone is widened to twice the tree; the other bits do not count.
        {1600, 1200, 0x00F1, false, {.tree = 320, .list = 533, .width = 640, .height = 900}},
        {1600, 1200, 0x0000, false, {.tree = 320, .list = 533, .width = 640, .height = 900}},
        // Side 2's byte counts only with a right side; bit 15 does not count.
        {1600, 1200, 0x8202, true, {.tree = 320, .list = 400, .width = 800, .height = 900}},
        {1600, 1200, 0x0202, false, {.tree = 320, .list = 533, .width = 640, .height = 900}},
    };
    for (const SizeRow& row : rows) {
        const BrowseSize got = BrowseWindowSize(row.width, row.height, row.word, true, row.right);
        EXPECT_EQ(got.tree, row.expected.tree) << row.word;
        EXPECT_EQ(got.list, row.expected.list) << row.word;
        EXPECT_EQ(got.width, row.expected.width) << row.word;
        EXPECT_EQ(got.height, row.expected.height) << row.word;
        EXPECT_GE(got.width, 2 * got.tree);
    }
}

// A window the screen makes narrower than its panes ask: the trees give way to the lists; a window
// that fits, or one without trees, keeps what it asked for.
TEST(BrowseRules, OnANarrowScreenTheTreesGiveWayToTheLists) {
    const BrowseSize asked = BrowseWindowSize(1024, 768, 0x0303, true, true);
    ASSERT_EQ(asked.width, 1160);
    const BrowseSize narrow = NarrowBrowseSize(asked, 980, 0x0303, true, true, 150);
    EXPECT_EQ(narrow.tree, 150);
    EXPECT_EQ(narrow.list, asked.list);
    EXPECT_EQ(narrow.width, 980);
    // In proportion, each list keeps more than two thirds of its side.
    EXPECT_GT(3 * narrow.list, 2 * (narrow.tree + narrow.list));
    const BrowseSize fits = NarrowBrowseSize(asked, 1200, 0x0303, true, true, 150);
    EXPECT_EQ(fits.tree, asked.tree);
    EXPECT_EQ(fits.width, asked.width);
    const BrowseSize lists = BrowseWindowSize(1024, 768, 0x0202, true, true);
    EXPECT_EQ(NarrowBrowseSize(lists, 600, 0x0202, true, true, 150).tree, lists.tree);
    EXPECT_EQ(NarrowBrowseSize(asked, 980, 0x0303, true, true, 300).tree, asked.tree)
        << "a tree narrower than the least keeps its width";
}

// ---- the cascade

TEST(BrowseRules, CascadeStepsByTheCaptionAndStartsOverAfterTheLastWindow) {
    const WorkArea area{.left = 0, .top = 30, .right = 1600, .bottom = 1200};
    BrowseCascade cascade;
    // The first window goes to the work area's top left corner.
    auto at = cascade.Place(area, 800, 600);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 30);
    cascade.WindowCreated(24);
    at = cascade.Place(area, 800, 600);
    EXPECT_EQ(at.x, 24);
    EXPECT_EQ(at.y, 54);
    cascade.WindowCreated(24);
    at = cascade.Place(area, 800, 600);
    EXPECT_EQ(at.x, 48);
    EXPECT_EQ(at.y, 78);
    // One window of three is gone: the cascade goes on.
    cascade.WindowCreated(24);
    cascade.WindowDestroyed(2);
    at = cascade.Place(area, 800, 600);
    EXPECT_EQ(at.x, 72);
    EXPECT_EQ(at.y, 102);
    // After the last one the next window starts at the top left again.
    cascade.WindowDestroyed(0);
    at = cascade.Place(area, 800, 600);
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 30);
}

TEST(BrowseRules, AWindowThatWouldLeaveTheWorkAreaGoesBackToItsTop) {
    const WorkArea area{.left = 100, .top = 0, .right = 1100, .bottom = 800};
    BrowseCascade cascade;
    (void)cascade.Place(area, 500, 600);
    for (int i = 0; i < 8; ++i) cascade.WindowCreated(25);  // x 300, y 200
    // Its bottom would pass the work area's: back to the top, the same x.
    auto at = cascade.Place(area, 500, 700);
    EXPECT_EQ(at.x, 300);
    EXPECT_EQ(at.y, 0);
    // Its right edge would pass: the top and the left edge.
    for (int i = 0; i < 8; ++i) cascade.WindowCreated(50);  // x 700, y 400
    at = cascade.Place(area, 700, 300);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 0);
    // Taller than the work area: the top and the left edge.
    for (int i = 0; i < 4; ++i) cascade.WindowCreated(50);  // x 300, y 200
    at = cascade.Place(area, 300, 900);
    EXPECT_EQ(at.x, 100);
    EXPECT_EQ(at.y, 0);
    // Only the bottom passes for a window that fits the height: the top, the same x.
    for (int i = 0; i < 8; ++i) cascade.WindowCreated(50);  // x 500, y 400
    at = cascade.Place(area, 300, 500);
    EXPECT_EQ(at.x, 500);
    EXPECT_EQ(at.y, 0);
}

// ---- layout keys and modes

TEST(BrowseRules, LayoutKeysPerPairOfDataSources) {
    const KT_DsId a(2, ku("FTP|Server"), ku("ftp.example.org"), ku("anna"));
    const KT_DsId b(1, ku("STD"), KT_String(), KT_String());
    EXPECT_EQ(u8(DsLayoutText(a)), "2: FTP|Server ftp.example.org anna");
    EXPECT_EQ(u8(DsLayoutText(KT_DsId())), "");
    const std::string alone = u8(BrowseLayoutKey(a, KT_DsId()));
    const std::string ab = u8(BrowseLayoutKey(a, b));
    const std::string ba = u8(BrowseLayoutKey(b, a));
    EXPECT_EQ(alone, "2: FTP|Server ftp.example.org anna");
    EXPECT_EQ(ab, "2: FTP|Server ftp.example.org anna, 1: STD  ");
    EXPECT_EQ(ba, "1: STD  , 2: FTP|Server ftp.example.org anna");
    // Three windows, three keys.
    EXPECT_NE(alone, ab);
    EXPECT_NE(ab, ba);
    EXPECT_NE(alone, ba);
    // A window whose left id is not valid: the right text alone, or nothing.
    EXPECT_EQ(u8(BrowseLayoutKey(KT_DsId(), b)), "1: STD  ");
    EXPECT_EQ(BrowseLayoutRegKey(BrowseLayoutKey(KT_DsId(), KT_DsId())), "");
    // A backslash of a name cannot open a key further down.
    const KT_DsId slash(2, ku("FTP|a\\b"), ku("h"), ku("u"));
    EXPECT_EQ(BrowseLayoutRegKey(DsLayoutText(slash)),
              "Software\\Kestrum\\Tarvex\\LayoutWnd-Browse\\2: FTP|a/b h u");
}

TEST(BrowseRules, BrowseSaveModes) {
    struct Row {
        std::uint32_t value;
        bool load_save, apply_frame;
    };
    for (const Row row :
         {Row{0, false, false}, Row{1, true, true}, Row{2, true, false}, Row{7, true, false}}) {
        const BrowseSaveMode mode = BrowseSaveModeOf(row.value);
        EXPECT_EQ(mode.load_save, row.load_save) << row.value;
        EXPECT_EQ(mode.apply_frame, row.apply_frame) << row.value;
    }
}

// ---- the layout word

TEST(BrowseRules, PanesOfTheLayoutWord) {
    using B = BrowsePane;
    EXPECT_EQ(PanesOfMask(0x08), (std::vector<B>{B::kConnections, B::kProtocolLog}));
    EXPECT_EQ(PanesOfMask(0x1F), (std::vector<B>{B::kTree, B::kList, B::kConnections,
                                                 B::kProtocolLog, B::kSubrequests}));
    EXPECT_EQ(PanesOfMask(0x60), std::vector<B>{});
    EXPECT_EQ(FirstPaneOfMask(0x00), B::kTree);
    EXPECT_EQ(FirstPaneOfMask(0x12), B::kList);
    // 0x8102: side 1 its list only, side 2 its tree only, side 2 on the left.
    const std::uint16_t word = 0x8102;
    EXPECT_EQ(SideByte(word, 1), 0x02);
    EXPECT_EQ(SideByte(word, 2), 0x01);
    EXPECT_TRUE(word & kLayoutSwapSides);
    EXPECT_FALSE(IsListHidden(word, 1));
    EXPECT_TRUE(IsListHidden(word, 2));
    EXPECT_FALSE(IsListHidden(word, 0));
    EXPECT_FALSE(IsListHidden(word, 3));
}

// A data source's side is its protocol's browse row, found by the kind of its id: the side class
// layouts store; every protocol of the library has one, and no other kind gives a side.
TEST(BrowseRules, SideOfADataSourceIsItsProtocolsRow) {
    const struct {
        KT_DS_NODE_TYPE type;
        const char* side_class;
    } rows[] = {
        {KT_DS_NODE_STD, "tarvex::CBrowseStd"},
        {KT_DS_NODE_FTP, "tarvex::CBrowseFtp"},
        {KT_DS_NODE_SFTP, "tarvex::CBrowseSftp"},
        {KT_DS_NODE_HTTP, "tarvex::CBrowseHttp"},
    };
    for (const auto& row : rows) {
        const BrowseProtocol* side = BrowseProtocolOf(KT_DsId(row.type, ku("a"), {}, {}));
        ASSERT_NE(side, nullptr) << row.side_class;
        EXPECT_EQ(side->type, row.type);
        EXPECT_STREQ(side->side_class, row.side_class);
    }
    EXPECT_EQ(BrowseProtocolOf(KT_DsId()), nullptr);
    EXPECT_EQ(BrowseProtocolOf(KT_DsId(KT_DS_NODE_GRP, ku("a"), {}, {})), nullptr);
    for (const KT_Protocol& protocol : KT_Protocols::all()) {
        const BrowseProtocol* side = BrowseProtocolOf(&protocol);
        ASSERT_NE(side, nullptr) << protocol.type;
        EXPECT_EQ(side->type, protocol.type);
    }
}

// ---- synchronised browsing

struct SyncRow {
    const char* from;
    const char* to;
    const char* other;
    std::optional<std::string> expected;
};

TEST(BrowseRules, SynchronisedBrowsing) {
    const SyncRow rows[] = {
        // Down: the other side goes down by the same names.
        {"/r", "/r/a", "/x", "/x/a"},
        {"/r", "/r/a/b", "/x", "/x/a/b"},
        // Up: only while the other side stands in a folder of the name being left.
        {"/r/a", "/r", "/x/a", "/x"},
        {"/r/a", "/r", "/y", std::nullopt},
        // Across: up by what was left, down by what is new.
        {"/r/a", "/r/b", "/x/a", "/x/b"},
        {"/r/a/c", "/r/b", "/x/a/c", "/x/b"},
        // Up as far as the root, then down again.
        {"/q/a", "/r/b", "/x/a", "/r/b"},
        {"/r/a/b", "/r", "/x/b", "/"},
        // The other side at its root never follows, and never climbs above it.
        {"/r", "/r/a", "/", std::nullopt},
        {"/r/a/b", "/r", "/b", std::nullopt},
        {"/r/a", "/r/a", "/x/a", "/x/a"},
    };
    for (const SyncRow& row : rows) {
        const auto got = SyncBrowsePath(P(row.from), P(row.to), P(row.other), true);
        ASSERT_EQ(got.has_value(), row.expected.has_value())
            << row.from << " -> " << row.to << " with " << row.other;
        if (got) {
            EXPECT_EQ(Text(*got), *row.expected) << row.from << " -> " << row.to;
        }
    }
    // Going up compares the last names exactly.
    EXPECT_FALSE(SyncBrowsePath(P("/r/a"), P("/r"), P("/x/A"), false).has_value());
    // Paths of another root kind (a prefix on one of them) are not followed.
    KT_PathDef prefixed = P("/r/a");
    ASSERT_TRUE(prefixed.prepend(ku("C:"), true));
    EXPECT_FALSE(SyncBrowsePath(P("/r"), prefixed, P("/x"), true).has_value());
}

// ---- saved windows

TEST(BrowseRules, SavedWindowsRoundTripAndDamage) {
    const KT_FileManId ftp(KT_DsId(2, ku("FTP|s"), ku("h"), ku("u")), 3);
    const KT_FileManId local(KT_DsId(1, ku("STD"), {}, {}), 1);
    const std::vector<SavedBrowseWindow> windows = {
        {.left = ftp, .right = local, .layout = 0x8303},
        {.left = local, .right = KT_FileManId(), .layout = 0x0003},
    };
    const auto bytes = WriteSavedWindows(windows);
    ASSERT_TRUE(bytes.has_value());
    bool complete = false;
    auto read = ReadSavedWindows(*bytes, complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(read.size(), 2U);
    EXPECT_TRUE(read[0].left == ftp);
    EXPECT_TRUE(read[0].right == local);
    EXPECT_EQ(read[0].layout, 0x8303);
    EXPECT_FALSE(read[1].right.valid());
    // No windows: a count of 0.
    EXPECT_EQ(*WriteSavedWindows({}), std::string(4, '\0'));
    // A record cut short keeps the ones before it and says so.
    read = ReadSavedWindows(std::string_view(*bytes).substr(0, bytes->size() - 1), complete);
    EXPECT_FALSE(complete);
    EXPECT_EQ(read.size(), 1U);
    // A huge count with no records behind it.
    read = ReadSavedWindows(std::string("\xff\xff\xff\x7f", 4), complete);
    EXPECT_FALSE(complete);
    EXPECT_TRUE(read.empty());
    // A value over 1 MiB is ignored.
    std::string big = *bytes;
    big.resize(kSavedWindowsCap + 1, '\0');
    read = ReadSavedWindows(big, complete);
    EXPECT_TRUE(complete);
    EXPECT_TRUE(read.empty());
}

// ---- colours

TEST(BrowseRules, LightenedColoursKeepTheirHueWithinRange) {
    // Black becomes an even grey.
    const std::uint32_t grey = LightenColor(0x000000, 70);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    EXPECT_EQ(grey & 0xFF, 179U);
    // Near white every component stops at 255.
    EXPECT_EQ(LightenColor(0xF0F0F0, 70), 0xFFFFFFU);
    // Red stays red: only its red component can grow, and it is limited.
    EXPECT_EQ(LightenColor(0x0000FF, 20), 0x0101FFU);
}

TEST(BrowseRules, EntryColoursFollowTheListingState) {
    struct Row {
        std::uint32_t status;
        bool link, focus;
        int listing;
        std::uint32_t expected;
    };
    const std::uint32_t pane = 0x112233;
    const std::uint32_t given = 0x445566;
    const Row rows[] = {
        {.status = 1, .link = false, .focus = false, .listing = 0, .expected = 0x0000FF},
        {.status = 2, .link = false, .focus = true, .listing = 0, .expected = 0x4080FF},
        {.status = 3, .link = false, .focus = false, .listing = 0, .expected = 0x00B000},
        {.status = 0, .link = true, .focus = false, .listing = 0, .expected = 0x00A0A0},
        {.status = 0, .link = false, .focus = false, .listing = 0, .expected = pane},
        {.status = 0, .link = false, .focus = true, .listing = 0, .expected = given},
        {.status = 0,
         .link = false,
         .focus = false,
         .listing = 2,
         .expected = LightenColor(pane, 70)},
        {.status = 0,
         .link = false,
         .focus = false,
         .listing = 3,
         .expected = LightenColor(pane, 50)},
        {.status = 1,
         .link = false,
         .focus = false,
         .listing = 3,
         .expected = LightenColor(0x0000FF, 15)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EntryTextColor(row.status, row.link, given, pane, row.focus, row.listing),
                  row.expected)
            << row.status << " " << row.listing;
}

// ---- texts

TEST(BrowseRules, ControlCharactersAreShownInert) {
    const std::u16string evil = u"srv\x1b[2J\x07\r\n\x7f\x85\u202Eend";
    const KT_String shown = InertText(KT_String(std::u16string_view(evil)));
    EXPECT_EQ(std::u16string(shown.view()), u"srv\u241b[2J\u2407\u240d\u240a\u2421\ufffd\ufffdend");
    for (const char16_t c : shown.view()) {
        EXPECT_GE(c, 0x20);
        EXPECT_NE(c, 0x7F);
    }
    EXPECT_EQ(u8(InertText(ku("plain name"))), "plain name");
}

TEST(BrowseRules, LocalShortcutsAreShownWithoutTheirEnding) {
    struct Row {
        const char* name;
        bool local;
        const char* shown;
    };
    const Row rows[] = {
        {"Report.LNK", true, "Report"},
        {"a.lnk", true, "a"},
        {".lnk", true, ".lnk"},
        {"x.lnk.txt", true, "x.lnk.txt"},
        {"Report.lnk", false, "Report.lnk"},
    };
    for (const Row& row : rows) EXPECT_EQ(u8(DisplayName(ku(row.name), row.local)), row.shown);
}

// Black lightened by 20 % of white's length is grey 52 (the vector grows from sqrt(3) to about
// 90); white stays white; a pure colour keeps its hue.
TEST(BrowseRules, LighteningMovesAColourTowardsWhite) {
    EXPECT_EQ(LightenColour(0x000000, 20), 0x343434U);
    EXPECT_EQ(LightenColour(0x000000, 70), 0xB3B3B3U);
    EXPECT_EQ(LightenColour(0x0000FF, 15), 0x0101FFU);
    EXPECT_EQ(LightenColour(0x808080, 50), 0xFFFFFFU);
    EXPECT_EQ(LightenColour(0xFFFFFF, 20), 0xFFFFFFU);
}

TEST(BrowseRules, EntriesAreColouredByTheirStateAndTheFolderListing) {
    struct Row {
        int state;
        bool link;
        bool focus;
        int listing;
        std::uint32_t colour;
    };
    constexpr std::uint32_t kPassed = 0x123456;
    constexpr std::uint32_t kLayout = 0x000000;
    const Row rows[] = {
        {1, false, false, 0, 0x0000FF},  // failed: red
        {2, true, false, 0, 0x4080FF},   // queued: orange, before the link rule
        {3, false, true, 0, 0x00B000},   // being listed: green, focus or not
        {0, true, false, 0, 0x00A0A0},   // a link
        {0, false, false, 0, kLayout},   // the layout's colour
        {0, false, true, 0, kPassed},    // a focused row keeps the colour it has
        {1, false, false, 3, 0x0101FF},  // the folder being listed: the small amount
        {0, false, false, 2, 0xB3B3B3},  // queued: the large amount of the layout colour
        {0, false, false, 3, 0x808080},
    };
    for (const Row& row : rows)
        EXPECT_EQ(EntryTextColour(row.state, row.link, kPassed, kLayout, row.focus, row.listing),
                  row.colour)
            << row.state << " " << row.link << " " << row.focus << " " << row.listing;
}

// The status bar's message pane keeps an error with its count in front and draws it without.
TEST(BrowseRules, StatusPaneTextsCarryTheErrorCount) {
    EXPECT_EQ(u8(StatusPaneText(0, ku("Ready"))), "Ready");
    EXPECT_EQ(u8(StatusPaneText(1, ku("Listing failed."))), "\r\n1\r\nListing failed.");
    EXPECT_EQ(u8(StatusPaneText(12, ku(""))), "\r\n12\r\n");
    const struct {
        std::string kept;
        std::string shown;
        bool error;
    } cases[] = {
        {"\r\n1\r\nListing failed.", "Listing failed.", true},
        {"\r\n0\r\nNot an error", "Not an error", false},
        {"\r\n007\r\nseven", "seven", true},
        {"\r\n12\r\n", "", true},
        {"Ready", "Ready", false},
        // No number between the pairs, no second pair, or one pair only: drawn as it is.
        {"\r\n\r\nx", "\r\n\r\nx", false},
        {"\r\n1 no end", "\r\n1 no end", false},
        {"line\r\n1\r\nx", "line\r\n1\r\nx", false},
        // A count that is not a number reads as 0; the text after it stays whole.
        {"\r\nab\r\nx\r\ny", "x\r\ny", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        const StatusPaneLine line = ParseStatusPaneText(ku(c.kept));
        EXPECT_EQ(u8(line.text), c.shown) << c.kept;
        EXPECT_EQ(line.error, c.error) << c.kept;
    }
    // What the window keeps for an error comes back as that error.
    const StatusPaneLine again = ParseStatusPaneText(StatusPaneText(3, ku("lost")));
    EXPECT_EQ(u8(again.text), "lost");
    EXPECT_TRUE(again.error);
}

}  // namespace browse_rules_test
