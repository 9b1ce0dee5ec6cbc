// The chart renderer: every chart kind of the templates drawn at 700 x 525 with the points in
// their colours, a chart whose template could not be loaded drawn blank with its message, and
// the PNG file.
#include "analyser/reports/chart/chart_renderer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <string>

#include "analyser/reports/cls_series_colors.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/reports/chart/gui_app.h"

namespace {

// Pixels of exactly this colour.
int Count(const QImage& image, const QColor& color) {
    // QColor::rgb() reports every colour as opaque, so alpha plays no part in the comparison. A
    // pixel blended at a smoothed edge differs from the pure colour and is not counted, which is
    // why the tests ask for minimum counts rather than exact areas.
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == color.rgb()) ++found;
    return found;
}

// Sharing its name with the Qt namespace is legal: a call finds this function, while in Qt::white
// the lookup before the :: ignores functions.
QColor Qt(const lv2res::Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// A failed load is recorded by EXPECT_TRUE but does not stop the caller, which still gets the
// chart. With clear false the template's own points stay, as the SummaryData case needs.
ChartModel FromTemplate(const std::string& id, bool clear) {
    ChartModel chart;
    EXPECT_TRUE(chart.Init(std::string(LV_CHART_TEMPLATES_DIR) + "/" + id + ".tee", clear, ""));
    chart.SetTitle(id + " 7/1/2006 - 7/31/2006");
    return chart;
}

// Values fall with the rank: 1000, 500, 333.3 and so on. The colour index starts at 1 like the
// rank, so a test can look for point i by DataPointRgb(i).
void AddRanked(ChartModel& chart, int points) {
    for (int i = 1; i <= points; ++i)
        chart.AddPoint(0, 1000.0 / i, "/products/item" + std::to_string(i) + ".htm",
                       ClsSeriesColors::DataPointRgb(i));
}

class ChartRendererTest : public ::testing::Test {
protected:
    // Qt needs a GUI application object before text can be drawn, even on an image. This runs
    // before each test of the fixture.
    void SetUp() override { chart_test::App(); }
};

TEST_F(ChartRendererTest, EveryKindDrawsItsPointsInTheirColours) {
    struct Case {
        const char* id;
        int points;
    };
    for (const Case& c : {Case{"TopUrls", 25}, Case{"TopMediaFiles", 10}, Case{"TopDownloads", 6},
                          Case{"EntryPages", 3}}) {
        ChartModel chart = FromTemplate(c.id, true);
        AddRanked(chart, c.points);
        chart.Finalize();
        const QImage image = ChartRenderer::Render(chart);
        EXPECT_EQ(image.size(), QSize(700, 525)) << c.id;
        // Only the first ten colours are looked for: with 25 points, the last value is 1000 / 25 =
        // 40, a small share beside the first.
        for (int i = 1; i <= std::min(c.points, 10); ++i)
            EXPECT_GT(Count(image, Qt(ClsSeriesColors::DataPointRgb(i))), 20)
                << c.id << " point " << i;
    }
}

TEST_F(ChartRendererTest, StackedSeriesAndKeptTemplatePoints) {
    ChartModel scripts = FromTemplate("TopScripts", true);
    scripts.AddPoint(0, 3, "", ClsSeriesColors::DataPointRgb(1));
    scripts.AddPoint(1, 2, "3 / 2", scripts.SeriesColor(1));
    // Called once both points are in; the pixel counts below expect both of them to survive it.
    scripts.DeleteRow0();
    const QImage stacked = ChartRenderer::Render(scripts);
    EXPECT_GT(Count(stacked, Qt(ClsSeriesColors::DataPointRgb(1))), 100);
    EXPECT_GT(Count(stacked, Qt(scripts.SeriesColor(1))), 100);

    ChartModel summary = FromTemplate("SummaryData", false);
    // Stops the test if the template did not supply four points, since the loop then overwrites
    // them by index with 400, 300, 200 and 100.
    ASSERT_EQ(summary.Points(0).size(), 4U);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(summary.SetValue(0, i, 100.0 * (4 - i)));
    EXPECT_GT(Count(ChartRenderer::Render(summary), Qt(summary.SeriesColor(0))), 1000);
}

// The tallest bar reaches the top of its scale (1,000 on a 0 to 1,000 scale, 50,000 on a 0 to
// 50,000 one): the plot keeps room over it (beside it for horizontal bars) for its value.
TEST_F(ChartRendererTest, EveryValueIsWrittenInsideThePlot) {
    struct Case {
        const char* id;
        double most;
        int points;
    };
    for (const Case& c : {Case{"TopUrls", 1000, 10}, Case{"TopUrls", 50000, 10},
                          Case{"TopImages", 10, 3}, Case{"PagesViewedLongest", 1000, 10},
                          Case{"PagesViewedShortest", 50000, 5}}) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.most));
        ChartModel chart = FromTemplate(c.id, true);
        // Rounding gives whole values: a most of 10 with three points yields 10, 5 and 3. The
        // first point always equals most, so it is the one that reaches the top of the scale.
        for (int i = 1; i <= c.points; ++i)
            chart.AddPoint(0, std::round(c.most / i), "/page" + std::to_string(i) + ".htm",
                           ClsSeriesColors::DataPointRgb(i));
        chart.Finalize();
        ChartRenderer::BarGeometry geometry;
        (void)ChartRenderer::Render(chart, &geometry);
        // Without this check an empty list would pass, because the loop below would have nothing
        // to test.
        ASSERT_EQ(geometry.values.size(), static_cast<std::size_t>(c.points));
        for (const QRectF& value : geometry.values)
            EXPECT_TRUE(geometry.plot.contains(value))
                << "value at (" << value.left() << ", " << value.top() << ") - (" << value.right()
                << ", " << value.bottom() << "), plot (" << geometry.plot.left() << ", "
                << geometry.plot.top() << ") - (" << geometry.plot.right() << ", "
                << geometry.plot.bottom() << ")";
    }
}

TEST_F(ChartRendererTest, AChartWithAMessageIsBlankWithItsText) {
    ChartModel chart;
    // Init returns false for the missing template, yet the chart must still be fit to render.
    EXPECT_FALSE(chart.Init("/nowhere/Charts/TopUrls.tee", true, "/nowhere/"));
    const QImage image = ChartRenderer::Render(chart);
    EXPECT_EQ(image.size(), QSize(700, 525));
    const int white = Count(image, QColor(Qt::white));
    // Of 367,500 pixels more than 330,750 must be white; the next check requires at least one that
    // is not.
    EXPECT_GT(white, 700 * 525 * 9 / 10) << "blank";
    EXPECT_LT(white, 700 * 525) << "with text";
    // The text stands at the top left; the lower half stays blank.
    EXPECT_EQ(Count(image.copy(0, 300, 700, 225), QColor(Qt::white)), 700 * 225);
}

TEST_F(ChartRendererTest, ExportWritesAPngOfTheChartsSize) {
    common_test::TempDir dir;
    ChartModel chart = FromTemplate("TopImages", true);
    AddRanked(chart, 5);
    const std::string path = dir.str("TopImages.png");
    ASSERT_TRUE(ChartRenderer::ExportPng(chart, path));
    QImage read;
    ASSERT_TRUE(read.load(QString::fromStdString(path), "PNG"));
    EXPECT_EQ(read.size(), QSize(700, 525));
    // /proc/version is a file, not a folder, so nothing can be created beneath it, whatever rights
    // the test runs with.
    EXPECT_FALSE(ChartRenderer::ExportPng(chart, "/proc/version/x.png"));
}

}  // namespace
