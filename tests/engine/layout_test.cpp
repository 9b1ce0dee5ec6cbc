// Layout recognition from header lines and from the delimiters of the first data line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/layout.h"

namespace {

// Feeds header lines the way the reader classifies them and returns the layout.
lv2::Layout feed(const std::vector<std::string>& lines) {
    // One layout is carried through all lines, because a #Software line changes how a later
    // #Fields line is read.
    lv2::Layout layout;
    for (const std::string& l : lines) {
        // A # line goes to both parsers, WebSTAR first, since both formats use such directives.
        // Lines of any other shape are passed over.
        if (l[0] == '#') {
            lv2::parse_webstar_directive(l, layout);
            lv2::parse_w3c_directive(l, layout);
        } else if (l.rfind("!!", 0) == 0) {
            lv2::parse_webstar_directive(l, layout);
        } else if (l.rfind("format=", 0) == 0) {
            lv2::parse_netscape_header(l, layout);
        }
    }
    return layout;
}

TEST(Layout, HeaderLinesGiveFieldCodes) {
    // The same field can give another letter under another format: RESULT becomes k for WebSTAR
    // and r for other W3C logs. An unknown field is held as ? only when a known one follows:
    // s-sitename before c-ip gives S39?h, but after it nothing is added and the result is S39h.
    struct Case {
        std::vector<std::string> lines;
        std::string format;
        lv2::LayoutKind kind;
    } cases[] = {
        {{"#Software: Microsoft Internet Information Services 6.0",
          "#Fields: date time c-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes "
          "cs(User-Agent) cs(Referer)"},
         "S39htxercaf",
         lv2::LayoutKind::kW3cIis},
        {{"#Software: Microsoft Internet Information Services 6.0",
          "#Fields: date time s-sitename c-ip"},
         "S39?h",
         lv2::LayoutKind::kW3cIis},
        {{"#Software: Microsoft Internet Information Services 6.0",
          "#Fields: date time c-ip s-sitename s-port"},
         "S39h",
         lv2::LayoutKind::kW3cIis},
        {{"!!LOG_FORMAT DATE TIME RESULT HOSTNAME URL BYTES_SENT AGENT REFERER"},
         "T59khxcaf",
         lv2::LayoutKind::kWebstar},
        {{"#Fields: DATE TIME RESULT HOSTNAME URL BYTES_SENT AGENT REFERER"},
         "T39rhxcaf",
         lv2::LayoutKind::kW3cOther},
        {{"!!LOG_FORMAT COMMON_LOG_FORMAT"}, "Shmw1qrcfaz", lv2::LayoutKind::kWebstar},
        {{"#Software: WebSTAR/2.1", "#Fields: date TIME result hostname cs(host)"},
         "T29kh",
         lv2::LayoutKind::kWebstar21},
        {{"format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] "
          "\"%Req->reqpb.clf-request%\" "
          "%Req->srvhdrs.clf-status% %Req->srvhdrs.content-length%"},
         "Sh?w1qrc",
         lv2::LayoutKind::kNetscape},
        {{"#Fields: nothing known"}, "T", lv2::LayoutKind::kW3cOther},
    };
    for (auto& c : cases) {
        lv2::Layout layout = feed(c.lines);
        // Even a #Fields line with no known name sets this, leaving the format as a lone T.
        EXPECT_TRUE(layout.known) << c.format;
        EXPECT_EQ(layout.format, c.format);
        EXPECT_EQ(layout.kind, c.kind) << c.format;
    }
}

TEST(Layout, HSphereDatesAreLocal) {
    lv2::Layout layout = feed({"#Software: H-Sphere log plugin", "#Fields: date time c-ip"});
    // The letters equal those of an IIS log with the same fields, so only the flag below tells
    // that the dates are local.
    EXPECT_EQ(layout.format, "S39h");
    EXPECT_TRUE(layout.local_dates);
}

TEST(Layout, NetscapeLineWithTabIsIgnored) {
    lv2::Layout layout = feed({"format=%Ses->client.ip%\t%SYSDATE%"});
    EXPECT_FALSE(layout.known);
}

TEST(Layout, OverlongHeaderIsCut) {
    std::string fields = "#Fields:";
    // Each repeated field would add one more letter, so 400 of them run past the limit and the
    // format stops exactly at it.
    for (int i = 0; i < 400; ++i) fields += " c-ip";
    lv2::Layout layout = feed({"#Software: Microsoft Internet Information Services 6.0", fields});
    EXPECT_EQ(layout.format.size(), lv2::kMaxLayoutLetters);
}

// Tabs outweigh spaces: 5 tabs followed by 30 spaces still give a tab layout. With spaces alone, 6
// are enough for the common log layout and 5 are refused.
TEST(Layout, DelimiterCountsChooseAFixedLayout) {
    struct Case {
        std::string line;
        bool ok;
        std::string format;
    } cases[] = {
        {std::string(16, ',') + "x", true, "Chw29v?m??cr?txefa"},
        {std::string(12, '\t'), true, "T4h?mwtuf?arc?"},
        {std::string(5, '\t') + std::string(30, ' '), true, "T29khxc"},
        {"a b c d e f g", true, "Shmw1qrcfaz"},
        {"a b c d e f", false, ""},
    };
    for (auto& c : cases) {
        // A new layout for each line, so that a refused line shows an empty format and not the one
        // chosen before it.
        lv2::Layout layout;
        EXPECT_EQ(lv2::detect_by_delimiters(c.line, layout), c.ok);
        EXPECT_EQ(layout.format, c.format);
    }
}

}  // namespace
