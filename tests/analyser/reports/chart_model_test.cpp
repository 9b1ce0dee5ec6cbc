// The chart model without Qt: loading a template with its points cleared or kept, the trimming
// operations, the message of a template that cannot be loaded, the point colours; and the small
// helpers of the report writers (date labels, Currency texts, CDATA pieces).
#include "analyser/reports/chart_model.h"
#include "analyser/common/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_series_colors.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/report_writer.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"

namespace {

// Two series of 31 points each (a month by day).
std::string MonthTemplate() {
    // The template asks for 640 x 480 on purpose: it differs from the 700 x 525 the tests expect,
    // so they can tell that loading overrides the size.
    std::string text =
        "lvchart 1\nkind bar\nsize 640 480\ntitle \"Sample\"\n"
        "series Series0 color #4F81BD\nseries Series1 color #C0504D\n";
    // Day 31 gives the value 310 and the label "7/31" at position 30, since points are addressed
    // from 0.
    for (int series = 0; series < 2; ++series)
        for (int day = 1; day <= 31; ++day)
            text += "point Series" + std::to_string(series) + " " + std::to_string(day * 10) +
                    " \"7/" + std::to_string(day) + "\"\n";
    return text;
}

// Every test starts from its own temporary folder with a freshly written template, so a test may
// change or add template files without affecting the next.
class ChartModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.str("Charts/Month.tee");
        ASSERT_TRUE(platform::write_file_atomic(path_, MonthTemplate()));
    }
    // Points of series 0 with these values (after clearing the template).
    ChartModel WithValues(const std::vector<double>& values) {
        // Clearing the template leaves one zero point in each series. DeleteRow0 takes that one
        // away too, so the chart holds exactly the given values, and none at all for an empty
        // list. Both series get the same values, which lets a test expect the same result from
        // each.
        ChartModel chart;
        EXPECT_TRUE(chart.Init(path_, true, dir_.str() + "/"));
        chart.DeleteRow0();
        for (double value : values) {
            chart.AddPoint(0, value, "p", {});
            chart.AddPoint(1, value, "q", {});
        }
        return chart;
    }

    common_test::TempDir dir_;
    std::string path_;
};

TEST_F(ChartModelTest, ClearingLeavesOneZeroPointPerSeries) {
    ChartModel chart;
    // The second argument asks for the template's points to be cleared. The third is the root
    // folder, which must end in a slash; it is used to split the path in the error message.
    ASSERT_TRUE(chart.Init(path_, true, dir_.str() + "/"));
    EXPECT_EQ(chart.Message(), "");
    EXPECT_EQ(chart.Layout().width, 700) << "every picture is 700 x 525";
    EXPECT_EQ(chart.Layout().height, 525);
    ASSERT_EQ(chart.SeriesCount(), 2U);
    for (std::size_t series = 0; series < 2; ++series) {
        ASSERT_EQ(chart.Points(series).size(), 1U);
        EXPECT_EQ(chart.Points(series)[0].value, 0);
        EXPECT_EQ(chart.Points(series)[0].label, "");
    }
}

// With the points kept, a writer overwrites them in place. Series and points count from 0, so 30
// is the last of 31 points. A position past the end is refused with false, and the chart does not
// grow to fit it.
TEST_F(ChartModelTest, KeepingTheTemplateKeepsItsPointsToSetByPosition) {
    ChartModel chart;
    ASSERT_TRUE(chart.Init(path_, false, ""));
    ASSERT_EQ(chart.Points(1).size(), 31U);
    EXPECT_EQ(chart.Points(1)[30].label, "7/31");
    EXPECT_TRUE(chart.SetValue(1, 30, 7.5));
    EXPECT_TRUE(chart.SetLabel(0, 0, "first"));
    EXPECT_FALSE(chart.SetValue(1, 31, 1)) << "no such point";
    EXPECT_FALSE(chart.SetLabel(2, 0, "x")) << "no such series";
    EXPECT_EQ(chart.Points(1)[30].value, 7.5);
    EXPECT_EQ(chart.Points(0)[0].label, "first");
    EXPECT_EQ(chart.SeriesTitle(1), "Series1");
    chart.SetSeriesTitle(1, "Bad hits");
    EXPECT_EQ(chart.SeriesTitle(1), "Bad hits");
}

TEST_F(ChartModelTest, Trimming) {
    struct Case {
        const char* what;
        std::vector<double> values;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*apply)(ChartModel&);
        std::vector<double> left;
    };
    // The row count has three special cases: more rows than there are points changes nothing, 0
    // empties the series, and -1 means no limit. The zeros in the DeleteZeroRows case stand first,
    // side by side and last, so a loop that skips a neighbour after a removal, or misses an end,
    // would fail.
    const std::vector<Case> cases = {
        {"KeepOnlyNRows 25 of 10 points",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         [](ChartModel& c) { c.KeepOnlyNRows(25); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"KeepOnlyNRows 3", {1, 2, 3, 4, 5}, [](ChartModel& c) { c.KeepOnlyNRows(3); }, {1, 2, 3}},
        {"KeepOnlyNRows 0", {1, 2}, [](ChartModel& c) { c.KeepOnlyNRows(0); }, {}},
        {"KeepOnlyNRows -1", {1, 2}, [](ChartModel& c) { c.KeepOnlyNRows(-1); }, {1, 2}},
        {"DeleteZeroRows", {0, 4, 0, 0, 5, 0}, [](ChartModel& c) { c.DeleteZeroRows(); }, {4, 5}},
        {"DeleteRow0", {7, 8}, [](ChartModel& c) { c.DeleteRow0(); }, {8}},
        {"DeleteRow0 of nothing", {}, [](ChartModel& c) { c.DeleteRow0(); }, {}},
    };
    for (const Case& c : cases) {
        // Trimming changes the chart, so each case builds a new one. Both series are then
        // compared, because an operation that trimmed just one would leave points and labels out
        // of step.
        ChartModel chart = WithValues(c.values);
        c.apply(chart);
        for (std::size_t series = 0; series < 2; ++series) {
            std::vector<double> left;
            for (const auto& point : chart.Points(series)) left.push_back(point.value);
            EXPECT_EQ(left, c.left) << c.what << ", series " << series;
        }
    }
}

// A failed load still leaves a usable object: no series, the standard picture size and a message
// that can be shown in place of the chart.
TEST_F(ChartModelTest, AMissingTemplateLeavesTheMessageThatNamesIt) {
    const std::string roaming = dir_.str() + "/";
    ChartModel chart;
    EXPECT_FALSE(chart.Init(roaming + "Charts/Gone.tee", true, roaming));
    EXPECT_EQ(chart.SeriesCount(), 0U);
    EXPECT_EQ(chart.Layout().width, 700);
    const std::vector<std::string> expected = {
        "Error!",
        " ",
        "The following chart template file could not be loaded:",
        " ",
        roaming,
        "  Charts/Gone.tee",
        " ",
        "To re-install the chart templates, open the Tools menu,",
        "choose the Options... menu item, then click on the",
        "'Chart Templates' tab and follow the instructions."};
    // The path is shown in two parts, the root folder on one line and the rest of the path,
    // indented, on the next. The rest is therefore at index 5.
    EXPECT_EQ(chart.MessageLines(), expected);
    // Message joins the lines with line feeds: "Error!" is 6 characters, then a line feed, a blank
    // and a line feed make 9.
    EXPECT_EQ(chart.Message().substr(0, 9), "Error!\n \n");

    // This file exists but is not accepted as a template, and the user gets the same message as
    // for a missing one.
    ASSERT_TRUE(platform::write_file_atomic(roaming + "Charts/Broken.tee", "lvchart 2\n"));
    EXPECT_FALSE(chart.Init(roaming + "Charts/Broken.tee", false, roaming));
    EXPECT_EQ(chart.MessageLines()[5], "  Charts/Broken.tee");
    // The same object is loaded again after two failures, so text left over from them would show
    // here.
    ASSERT_TRUE(chart.Init(path_, true, roaming));
    EXPECT_EQ(chart.Message(), "") << "Init clears the message";
}

// The first half relies on no renderer being installed, so tests that install one must take it out
// again. Without one the export answers false instead of failing harder.
TEST_F(ChartModelTest, ExportNeedsARenderer) {
    ChartModel chart;
    ASSERT_TRUE(chart.Init(path_, true, ""));
    EXPECT_FALSE(ChartExport::HasRenderer());
    EXPECT_FALSE(chart.ExportAsPng(dir_.str("out.png"), ChartExport::Installed()));
    std::string seen;
    Services::Replace(&Services::chart_renderer,
                      [&seen](const ChartModel& c, const std::string& path) {
                          seen = c.Title() + " -> " + path;
                          return true;
                      });
    chart.SetTitle("Top URLs 7/1/2006 - 7/31/2006");
    EXPECT_TRUE(chart.ExportAsPng("x.png", ChartExport::Installed()));
    EXPECT_EQ(seen, "Top URLs 7/1/2006 - 7/31/2006 -> x.png");
    Services::Replace(&Services::chart_renderer, nullptr);
}

TEST(ClsSeriesColors, PointColours) {
    struct Row {
        long point;
        lv2res::Rgb rgb;
        const char* hex;
    };
    // Points 1 to 10 have their own colours. Numbers outside that range, here 11, 0 and -3, share
    // one grey.
    for (const Row& row : {Row{1, {255, 153, 0}, "FF9900"}, Row{2, {102, 0, 51}, "660033"},
                           Row{3, {153, 0, 51}, "990033"}, Row{4, {0, 36, 81}, "002451"},
                           Row{5, {0, 102, 153}, "006699"}, Row{6, {94, 96, 69}, "5E6045"},
                           Row{7, {153, 153, 102}, "999966"}, Row{8, {153, 102, 102}, "996666"},
                           Row{9, {204, 153, 153}, "CC9999"}, Row{10, {102, 102, 102}, "666666"},
                           Row{11, {153, 153, 153}, "999999"}, Row{0, {153, 153, 153}, "999999"},
                           Row{-3, {153, 153, 153}, "999999"}}) {
        EXPECT_EQ(ClsSeriesColors::DataPointRgb(row.point), row.rgb) << row.point;
        EXPECT_EQ(ClsSeriesColors::DataPointColorAsHex(row.point), row.hex) << row.point;
        // The numeric colour keeps red in the lowest byte, the reverse of the hex text. Point 1 is
        // 255 + 256 * 153 + 0 = 39423, while its text is FF9900.
        EXPECT_EQ(ClsSeriesColors::DataPointColor(row.point),
                  row.rgb.r + 256U * row.rgb.g + 65536U * row.rgb.b);
    }
}

TEST(ReportWriterHelpers, DatesReadBackForChartLabels) {
    EXPECT_EQ(DateText::FormatGeneralDate(LvDate::MakeDate(2006, 7, 31)), "7/31/2006");
    struct Row {
        const char* text;
        const char* label;
    };
    // Both the month/day/year form and the year-month-day form are read, and the label drops the
    // year and leading zeros: 2006-07-04 becomes 7/4. Impossible dates, trailing characters and
    // empty text give an empty label, not an error.
    for (const Row& row :
         {Row{"7/31/2006", "7/31"}, Row{"12/1/2006", "12/1"}, Row{"2006-07-04", "7/4"},
          Row{"13/45/2006", ""}, Row{"", ""}, Row{"7/31/2006x", ""}, Row{"garbage", ""}})
        EXPECT_EQ(DateText::ChartDayLabel(row.text), row.label) << row.text;
    // The leap day checks that formatting and parsing agree on a date that exists only in some
    // years.
    EXPECT_EQ(
        DateText::ParseGeneralDate(DateText::FormatGeneralDate(LvDate::MakeDate(2004, 2, 29))),
        LvDate::MakeDate(2004, 2, 29));
}

TEST(ReportWriterHelpers, CurrencyTexts) {
    struct Row {
        std::int64_t currency;
        const char* text;
    };
    // A Currency is a whole number of ten-thousandths: 125000 / 10000 = 12.5. Trailing zeros and a
    // bare decimal point are dropped, but the zero before the point stays, as in -0.5. The LL
    // keeps 1234567 * 10000 from overflowing a 32-bit int.
    for (const Row& row :
         {Row{0, "0"}, Row{10000, "1"}, Row{1234567 * 10000LL, "1234567"}, Row{125000, "12.5"},
          Row{-5000, "-0.5"}, Row{-20000, "-2"}, Row{1, "0.0001"}})
        EXPECT_EQ(CurrencyText(row.currency), row.text) << row.currency;
}

TEST(ReportWriterHelpers, CDataPieces) {
    struct Row {
        const char* text;
        std::vector<std::pair<std::string, bool>> pieces;
    };
    // A CDATA section cannot contain "]]>", so the text is cut between "]]" and ">" and goes on in
    // a new section. A carriage return is marked false, to be written outside CDATA, because an
    // XML parser turns a literal one into a line feed. Empty text still gives one empty piece.
    for (const Row& row :
         {Row{"", {{"", true}}}, Row{"plain", {{"plain", true}}},
          Row{"a]]>b", {{"a]]", true}, {">b", true}}},
          Row{"a\rb", {{"a", true}, {"\r", false}, {"b", true}}}, Row{"\r", {{"\r", false}}},
          Row{"]]>]]>", {{"]]", true}, {">]]", true}, {">", true}}}}) {
        std::vector<std::pair<std::string, bool>> got;
        for (const XMLUtils::CDataPiece& piece : XMLUtils::CDataPieces(row.text))
            got.emplace_back(std::string(piece.text), piece.cdata);
        EXPECT_EQ(got, row.pieces) << row.text;
    }
}

}  // namespace
