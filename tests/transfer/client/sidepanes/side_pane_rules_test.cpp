// The side panes' rules without windows: the connection picture of a state, the folder the
// caption bar writes (elided from the front until it fits), the connection part's pane sizes, the
// worker list's traffic cells and sort order, the look of log lines and the log's scroll range.
#include <gtest/gtest.h>

#include <string>

#include "core/kt_speed.h"
#include "core/kt_utf8.h"
#include "test_text.h"
#include "transfer/client/browse/side_pane_rules.h"

namespace side_pane_rules_test {

using namespace tarvex;

std::string U8(const KT_String& s) {
    return kt_utf8_from_utf16(s.view().data(), s.view().size());
}

TEST(SidePaneRules, ConnectionPictureFollowsTheStateAndTheLoginModel) {
    struct Case {
        int state;
        bool has_login;
        ConnImage image;
    };
    for (const Case& c :
         {Case{0, true, ConnImage::kDisconnected}, Case{0, false, ConnImage::kDisconnected},
          // FTP and SFTP report logins apart: connected is not yet logged in.
          Case{1, true, ConnImage::kConnected},
          // HTTP has no login of its own: a connection is all there is.
          Case{1, false, ConnImage::kLoggedIn}, Case{2, true, ConnImage::kLoggedIn},
          Case{7, true, ConnImage::kDisconnected}})
        EXPECT_EQ(ConnStateImage(c.state, c.has_login), c.image) << c.state << c.has_login;
}

TEST(SidePaneRules, CaptionPathElidesLeadingNamesUntilItFits) {
    KT_PathMan syntax(u'/');
    syntax.set_dir_pre(ku("/"));
    KT_PathDef path;
    ASSERT_TRUE(syntax.split_path(ku("/srv/logs/2026/december"), path));
    const auto fitting = [&](std::size_t room) {
        return U8(CaptionPathText(syntax, path,
                                  [room](const KT_String& text) { return text.length() <= room; }));
    };
    EXPECT_EQ(fitting(100), "[ /srv/logs/2026/december/ ]");
    EXPECT_EQ(fitting(27), "[ .../logs/2026/december/ ]");
    EXPECT_EQ(fitting(26), "[ .../2026/december/ ]");
    EXPECT_EQ(fitting(17), "[ .../december/ ]");
    // Not even "..." and the last name: nothing is drawn.
    EXPECT_EQ(fitting(10), "");
    // The root alone.
    KT_PathDef root;
    ASSERT_TRUE(syntax.split_path(ku("/"), root));
    EXPECT_EQ(U8(CaptionPathText(syntax, root, [](const KT_String&) { return true; })), "[ / ]");
}

TEST(SidePaneRules, ConnectionPartSizesDependOnTheScreenAndTheSides) {
    const ConnPaneSizes two = ConnPaneSizesFor(1600, true);
    EXPECT_EQ(two.list, -320);
    EXPECT_EQ(two.log, 400);
    const ConnPaneSizes one = ConnPaneSizesFor(1600, false);
    EXPECT_EQ(one.list, -320);
    EXPECT_EQ(one.log, 533);
    // A small screen keeps the least widths.
    const ConnPaneSizes small = ConnPaneSizesFor(800, false);
    EXPECT_EQ(small.list, -280);
    EXPECT_EQ(small.log, 370);
}

TEST(SidePaneRules, TrafficShowsTheBusierDirection) {
    GrellTraffic t = GrellTrafficTexts(5000, 100, 2048.0, 10.0);
    EXPECT_EQ(U8(t.trans), "5000");
    EXPECT_EQ(U8(t.speed), U8(KT_TransSpeedMan::conv_b(2048.0, true, false)));
    t = GrellTrafficTexts(100, 5000, 2048.0, 512.0);
    EXPECT_EQ(U8(t.trans), "5000");
    EXPECT_EQ(U8(t.speed), U8(KT_TransSpeedMan::conv_b(512.0, true, false)));
    // A tie shows the received side; no speed leaves the cell empty.
    t = GrellTrafficTexts(7, 7, 0.0, 99.0);
    EXPECT_EQ(U8(t.trans), "7");
    EXPECT_TRUE(t.speed.empty());
    // More than 32 bits of bytes.
    EXPECT_EQ(U8(GrellTrafficTexts(5'000'000'000LL, 0, 0, 0).trans), "5000000000");
}

TEST(SidePaneRules, SortingStartsDescendingAndComparesText) {
    GrellSort sort;
    sort.Click(1);
    EXPECT_EQ(sort.column, 1);
    EXPECT_TRUE(sort.descending);
    EXPECT_TRUE(sort.Before(ku("ready"), ku("Connecting")));
    sort.Click(1);
    EXPECT_FALSE(sort.descending);
    // Numbers compare as text: 100 before 20 ascending.
    EXPECT_TRUE(sort.Before(ku("100"), ku("20")));
    EXPECT_FALSE(sort.Before(ku("20"), ku("100")));
    // Case does not count.
    EXPECT_FALSE(sort.Before(ku("LIST"), ku("list")));
    EXPECT_FALSE(sort.Before(ku("list"), ku("LIST")));
    // Another column keeps the direction.
    sort.Click(3);
    EXPECT_EQ(sort.column, 3);
    EXPECT_FALSE(sort.descending);
}

TEST(SidePaneRules, LogLinesLookByKindAndErrorsAreRed) {
    struct Case {
        std::uint32_t kind;
        bool error;
        std::uint32_t pane;
        LogColour source;
        std::uint32_t colour;
        bool italic;
    };
    for (const Case& c : {
             Case{1, false, 0, LogColour::kDisabledText, 0, false},
             Case{2, false, 0, LogColour::kWindowText, 0, false},
             Case{1, false, 0x123456, LogColour::kFixed, 0x123456, false},
             Case{2, false, 0x123456, LogColour::kFixed, 0x123456, false},
             // Listing data keeps its colour even with a pane colour.
             Case{3, false, 0x123456, LogColour::kFixed, 0x22889E, false},
             Case{4, false, 0, LogColour::kFixed, 0x800000, true},
             Case{5, false, 0, LogColour::kFixed, 0x800000, true},
             Case{9, false, 0, LogColour::kFixed, 0x800000, true},
             Case{1, true, 0, LogColour::kFixed, 0x0000FF, false},
             Case{3, true, 0x123456, LogColour::kFixed, 0x0000FF, false},
             Case{4, true, 0, LogColour::kFixed, 0x0000FF, true},
         }) {
        const LogLineLook look = LogLineStyle(c.kind, c.error, c.pane);
        EXPECT_EQ(look.source, c.source) << c.kind << c.error;
        if (c.source == LogColour::kFixed) {
            EXPECT_EQ(look.colour, c.colour) << c.kind << c.error;
        }
        EXPECT_EQ(look.italic, c.italic) << c.kind;
    }
}

TEST(SidePaneRules, LogScrollRangeAndPage) {
    // 100 lines of 12 pixels in 120 pixels: 10 visible, the first shown goes up to 90.
    LogScroll s = LogScrollFor(100, 120, 12);
    EXPECT_EQ(s.range, 90);
    EXPECT_EQ(s.page, 10);
    // Everything fits: nothing scrolls, a page of at least one line.
    s = LogScrollFor(5, 120, 12);
    EXPECT_EQ(s.range, 0);
    EXPECT_EQ(s.page, 1);
    // A range smaller than a page limits the page.
    s = LogScrollFor(13, 120, 12);
    EXPECT_EQ(s.range, 3);
    EXPECT_EQ(s.page, 3);
    EXPECT_EQ(LogScrollFor(3, 0, 0).range, 3);
}

}  // namespace side_pane_rules_test
