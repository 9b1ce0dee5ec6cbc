// The chart-template format: the shipped templates, the parser's errors and a round trip.

#include <gtest/gtest.h>

#include <string>

#include "library_handle.h"
#include "report_ids.h"
#include "templates/chart_template.h"

using lv2res::ChartKind;
using lv2res::parse_chart_template;

namespace {

// Turns the chart name of the report table into the enum the parser yields. A name other than
// "pie" or "hbar" falls through to Bar, so a misspelt or new kind in the table is compared as a
// bar chart and shows up as a kind mismatch in the test below.
ChartKind kind_of(std::string_view name) {
    if (name == "pie") return ChartKind::Pie;
    if (name == "hbar") return ChartKind::HorizontalBar;
    return ChartKind::Bar;
}

const char* const kMinimal = "lvchart 1\nkind bar\nsize 700 525\nseries Series0 color #112233\n";

}  // namespace

// Walks the report table and skips reports whose chart is null. The ASSERT lines end the whole
// test at the first template that is absent or does not parse, since the checks after them
// dereference the result; the EXPECT lines let the walk go on.
TEST(ChartTemplates, EveryChartedReportShipsAValidTemplate) {
    for (const auto& r : lv2res_test::kReports) {
        if (!r.chart) continue;
        const std::string name = std::string(r.id) + ".tee";
        const auto text = lv2res_test::library().text(name.c_str());
        ASSERT_TRUE(text) << name;
        const auto parsed = parse_chart_template(*text);
        ASSERT_TRUE(parsed.chart) << name << ": " << parsed.error;
        EXPECT_EQ(parsed.chart->kind, kind_of(r.chart)) << name;
        EXPECT_EQ(parsed.chart->width, 700) << name;
        EXPECT_EQ(parsed.chart->height, 525) << name;
        // The report table states how many series the chart has. Table and template therefore
        // change together: adding a series to one alone fails here.
        ASSERT_EQ(parsed.chart->series.size(), static_cast<std::size_t>(r.series)) << name;
        for (std::size_t i = 0; i < parsed.chart->series.size(); ++i) {
            // Series are numbered from zero without gaps in the shipped files: the second one must
            // be Series1, although the parser itself would accept Series2 in its place.
            EXPECT_EQ(parsed.chart->series[i].name, "Series" + std::to_string(i)) << name;
            EXPECT_FALSE(parsed.chart->series[i].points.empty()) << name;
        }
    }
}

TEST(ChartTemplates, TemplatesWhoseLabelsTheChartsKeepHoldThem) {
    struct Case {
        const char* name;
        std::vector<std::string> labels;
    };
    // Builds 32 labels: "0", then the thirty ranges "0-1" (k = 1) to "29-30" (k = 30), then "30+".
    // The next test expects the same 32 points of VisitDurations.tee.
    std::vector<std::string> durations{"0"};
    for (int k = 1; k <= 30; ++k) durations.push_back(std::to_string(k - 1) + "-" + std::to_string(k));
    durations.push_back("30+");
    // Builds 24 labels in clock order: "12am", "1am" to "11am", "12pm", "1pm" to "11pm". Noon and
    // midnight are added outside the loops because 12 comes before 1 in both halves.
    std::vector<std::string> hours{"12am"};
    for (int h = 1; h <= 11; ++h) hours.push_back(std::to_string(h) + "am");
    hours.push_back("12pm");
    for (int h = 1; h <= 11; ++h) hours.push_back(std::to_string(h) + "pm");
    const std::vector<std::string> weekdays{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const Case cases[] = {
        {"SummaryData.tee", {"Hits", "Page views", "Visits", "Visitors"}},
        {"VisitsSummary.tee", weekdays},
        {"VisitDurations.tee", durations},
        {"TotalsByHour.tee", hours},
        {"BandwidthByHour.tee", hours},
        {"TotalsByDayOfWeek.tee", weekdays},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_chart_template(*lv2res_test::library().text(c.name));
        ASSERT_TRUE(parsed.chart) << c.name;
        std::vector<std::string> labels;
        // Only the first series is read. The vectors are compared whole, so a label that is
        // missing, extra or out of order fails as much as a misspelt one.
        for (const auto& p : parsed.chart->series[0].points) labels.push_back(p.label);
        EXPECT_EQ(labels, c.labels) << c.name;
    }
}

// Where rows are matched to points by position, a series with fewer points than its neighbour
// would leave rows without one. The count is therefore checked in each series, not just the first:
// 24 for the hour charts, 7 for the weekday charts.
TEST(ChartTemplates, TemplatesFilledByPositionHoldAPointForEveryRowInEverySeries) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"TotalsByDay.tee", 31},  {"VisitsPerDay.tee", 31},      {"BandwidthByDay.tee", 31},
        {"TotalsByHour.tee", 24}, {"BandwidthByHour.tee", 24},   {"TotalsByDayOfWeek.tee", 7},
        {"VisitsSummary.tee", 7}, {"VisitDurations.tee", 32}};
    for (const auto& [name, points] : cases) {
        const auto parsed = parse_chart_template(*lv2res_test::library().text(name));
        ASSERT_TRUE(parsed.chart) << name;
        for (const auto& series : parsed.chart->series) EXPECT_EQ(series.points.size(), points) << name;
    }
}

TEST(ChartTemplates, TopScriptsStacksTwoSeriesWithColoursOfTheirOwn) {
    const auto parsed = parse_chart_template(*lv2res_test::library().text("TopScripts.tee"));
    ASSERT_TRUE(parsed.chart);
    EXPECT_TRUE(parsed.chart->stacked);
    // Must stop the test when it fails, because the next line indexes both series.
    ASSERT_EQ(parsed.chart->series.size(), 2u);
    EXPECT_NE(parsed.chart->series[0].color, parsed.chart->series[1].color);
}

TEST(ChartTemplateParser, ReadsEveryDirective) {
    // The text mixes CRLF and LF line ends, puts comments ahead of the version line, indents one,
    // and leaves a quote open inside another, which must not count as unclosed text. It also uses
    // the optional forms: an axis title without quotes, a title font without a weight, and a point
    // without a colour.
    const auto parsed = parse_chart_template(
        "# comment with \"quotes\", one unclosed: \"\r\n"
        "  # an indented one\n"
        "lvchart 1\r\n"
        "kind hbar\n"
        "size 640 480\n"
        "title \"Top \\\"Pages\\\" \\\\ 7/1/2006\"\n"
        "title-font \"DejaVu Sans\" 14\n"
        "background #FFFFFF #00ff10\n"
        "legend bottom\n"
        "stacked yes\n"
        "axis bottom \"URL\"\n"
        "axis left Hits\n"
        "series Series0 color #4F81BD\n"
        "series Series2 color #000001\n"
        "point Series0 12.5 \"a b\" #010203\n"
        "point Series2 -3 \"\"\n");
    ASSERT_TRUE(parsed.chart) << parsed.error;
    const auto& c = *parsed.chart;
    EXPECT_EQ(c.kind, ChartKind::HorizontalBar);
    EXPECT_EQ(c.width, 640);
    EXPECT_EQ(c.title, "Top \"Pages\" \\ 7/1/2006");
    EXPECT_EQ(c.title_font_points, 14);
    EXPECT_FALSE(c.title_font_bold);
    // The second colour of the background line, #00ff10, read as hex pairs: 00 is 0, ff is 255, 10
    // is 16. Its lower-case digits show that both cases are accepted.
    EXPECT_EQ(c.background_gradient_end, (lv2res::Rgb{0, 255, 16}));
    EXPECT_EQ(c.legend, lv2res::LegendPlace::Bottom);
    EXPECT_TRUE(c.stacked);
    ASSERT_TRUE(c.left_axis);
    EXPECT_EQ(c.left_axis->title, "Hits");
    ASSERT_EQ(c.series.size(), 2u);
    EXPECT_EQ(c.series[0].points[0].value, 12.5);
    EXPECT_EQ(c.series[0].points[0].label, "a b");
    EXPECT_EQ(c.series[0].points[0].color, (lv2res::Rgb{1, 2, 3}));
    // Index 1 holds Series2, since the text declares no Series1: the position follows the
    // declarations, not the number in the name.
    EXPECT_EQ(c.series[1].points[0].value, -3);
}

TEST(ChartTemplateParser, RefusesBadInputNamingTheLine) {
    const std::string base = kMinimal;
    struct Case {
        std::string text;
        std::string error_part;
    };
    const Case cases[] = {
        {"", "no 'lvchart 1'"},
        {"kind bar\n", "first directive must be 'lvchart 1'"},
        {"lvchart 2\n", "unsupported format version"},
        {"lvchart 1\nsize 700 525\nseries Series0 color #000000\n", "missing 'kind'"},
        {"lvchart 1\nkind bar\nseries Series0 color #000000\n", "missing 'size'"},
        {"lvchart 1\nkind bar\nsize 700 525\n", "no 'series'"},
        {base + "kind pie\n", "'kind' given twice at line 5"},
        {"lvchart 1\nkind donut\n", "unknown chart kind 'donut' (bar, hbar or pie) at line 2"},
        {base + "size 0 525\n", "bad size"},
        {base + "size 700 99999\n", "bad size"},
        {base + "size 700\n", "'size' takes 2 values at line 5"},
        {base + "colour red\n", "unknown keyword 'colour' at line 5"},
        {base + "title \"open\n", "quoted text is not closed at line 5"},
        {base + "title \"a\\n\"\n", "bad escape"},
        {base + "title \"a\"b\n", "no blank after quoted text"},
        {base + "series Series3 color #000000\n", "is not Series0, Series1 or Series2"},
        {base + "series Series0 color #000000\n", "declared twice"},
        {base + "series Series1 colour #000000\n", "expected 'color'"},
        {base + "series Series1 color red\n", "colour 'red' is not #RRGGBB"},
        {base + "series Series1 color #12345G\n", "is not #RRGGBB"},
        {base + "point Series1 1 \"x\"\n", "undeclared series 'Series1'"},
        {base + "point Series0 abc \"x\"\n", "'abc' is not a number"},
        {base + "point Series0 inf \"x\"\n", "is not a number"},
        {base + "point Series0 1\n", "'point' takes 3 to 4 values"},
        {base + "legend left\n", "unknown legend place"},
        {base + "stacked maybe\n", "yes or no"},
        {base + "axis top \"x\"\n", "unknown axis 'top'"},
        {"lvchart 1\nkind pie\nsize 700 525\nseries Series0 color #000000\naxis left \"x\"\n", "a pie chart has no axes"},
        {base + std::string("title \"a\0b\"\n", 12), "NUL byte at line 5"},
        {base + "lvchart 1\n", "given twice"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_chart_template(c.text);
        EXPECT_FALSE(parsed.chart) << c.text;
        // Searches for a part of the message, so the wording around it may change freely; the line
        // number is checked only in rows whose expected part includes it.
        EXPECT_NE(parsed.error.find(c.error_part), std::string::npos) << "got: " << parsed.error << "\nfor: " << c.text;
    }
}

// Parses, formats and parses again, then compares the two parsed charts rather than the texts.
// Comments and spacing in a shipped file thus do not matter, but a field that the formatter drops
// or rounds does.
TEST(ChartTemplateParser, FormattedTemplatesReadBackUnchanged) {
    for (const auto& r : lv2res_test::kReports) {
        if (!r.chart) continue;
        const std::string name = std::string(r.id) + ".tee";
        const auto first = parse_chart_template(*lv2res_test::library().text(name.c_str()));
        ASSERT_TRUE(first.chart) << name;
        const auto second = parse_chart_template(lv2res::format_chart_template(*first.chart));
        ASSERT_TRUE(second.chart) << second.error;
        EXPECT_EQ(*second.chart, *first.chart) << name;
    }
}
