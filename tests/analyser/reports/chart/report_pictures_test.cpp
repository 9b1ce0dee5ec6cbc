// A report rendered with real pictures: HTML, Word and CSV of a run with the row limit 25 and
// charts on; the chart drawn once into Html and copied unchanged into Word, 700 x 525; the
// stylesheet parameters; and a run without a row limit.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <string>

#include "analyser/common/services.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/engine_binding.h"
#include "tests/analyser/reports/chart/gui_app.h"
#include "tests/analyser/reports/fixture_engine.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;
using reports_test::FixtureEngine;
using reports_test::ReportWorld;
using reports_test::ScopedEngine;

// The chart renderer is a process-wide service, so the fixture puts its own in before each test
// and takes it out afterwards. It still draws real pictures, so one run can be checked by its
// point counts and by its PNG files.
class ReportPictures : public ::testing::Test {
protected:
    void SetUp() override {
        chart_test::App();
        // The real renderer, counting the points of every chart it draws.
        Services::Replace(&Services::chart_renderer,
                          [this](const ChartModel& chart, const std::string& path) {
                              // Each call adds one entry, so the length of drawn is the number of
                              // drawings and the entry is the point count of the first series. The
                              // lambda holds this fixture's address, so TearDown has to remove it
                              // before the fixture dies.
                              drawn.push_back(chart.Points(0).size());
                              return ChartRenderer::ExportPng(chart, path);
                          });
        // The test stylesheet goes in after the generated set, under the name TopUrls-htm.xsl, so
        // that the HTML report carries the rows=...;chart=... text the tests search for.
        world.InstallStylesheets(LV_GENERATED_XSL_DIR);
        world.InstallStylesheet(LV_REPORTS_TEST_DATA "/report-transforms/params.xsl",
                                "TopUrls-htm.xsl");
    }
    void TearDown() override { Services::Replace(&Services::chart_renderer, nullptr); }

    // TopUrls of the fixture (40 rows) saved and created in a run.
    std::unique_ptr<ClsRunSettings> Created(std::string_view formats, std::int32_t limit) {
        // The fixture engine stays installed until this function returns, so it covers both the
        // saving and the creation of the reports.
        ScopedEngine engine(
            std::make_shared<FixtureEngine>(reports_test::LoadFixture("TopUrls").get()));
        auto run = world.NewRun(formats, limit);
        auto report = EngineBinding::NewReport("TopUrls");
        report->InitRun(*run);
        // The analysis is saved before the reports are created from it. EXPECT is used because an
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(report->SaveAnalysisToDisk(reports_test::Context()).ok);
        EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
        return run;
    }
    static std::string Path(const ClsRunSettings& run, std::int32_t format, const char* name) {
        return run.Path_RunSubFolderWithSlash(format) + name;
    }

    ReportWorld world;
    std::vector<std::size_t> drawn;
};

TEST_F(ReportPictures, HtmlWordAndCsvWithARowLimit) {
    // The formats are numbers set between blanks: 1 is HTML, 2 is Word and 3 is CSV.
    const auto run = Created(" 1  2  3 ", 25);
    const std::string html = Path(*run, ClsReportFormat::kHtml, "TopUrls.htm");
    const std::string word = Path(*run, ClsReportFormat::kWord, "TopUrls.doc");
    const std::string csv = Path(*run, ClsReportFormat::kCsv, "TopUrls.csv");
    for (const std::string& file : {html, word, csv}) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_NE(platform::read_file(html).value_or("").find("rows=25;chart=1"), std::string::npos);
    EXPECT_NE(platform::read_file(csv).value_or("").find("/products/item40.htm"), std::string::npos)
        << "the CSV lists every row";

    ASSERT_EQ(drawn.size(), 1U) << "drawn once";
    EXPECT_EQ(drawn.front(), 26U) << "the blank point and 25 rows";
    const auto html_png = platform::read_file(Path(*run, ClsReportFormat::kHtml, "TopUrls.png"));
    const auto word_png = platform::read_file(Path(*run, ClsReportFormat::kWord, "TopUrls.png"));
    ASSERT_TRUE(html_png && word_png);
    // Equal bytes together with a single drawing show that Word received a copy of the HTML
    // picture.
    EXPECT_EQ(*html_png, *word_png);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(html_png->data()),
                                     static_cast<int>(html_png->size()), "PNG"));
    EXPECT_EQ(picture.size(), QSize(700, 525));
    EXPECT_FALSE(fs::exists(Path(*run, ClsReportFormat::kCsv, "TopUrls.png")));
}

TEST_F(ReportPictures, WithoutARowLimit) {
    // A limit of -1 means no limit for the table, which then shows all 40 rows, while the chart
    // still stops at 25 points plus the blank one.
    const auto run = Created(" 1 ", -1);
    EXPECT_NE(platform::read_file(Path(*run, ClsReportFormat::kHtml, "TopUrls.htm"))
                  .value_or("")
                  .find("rows=40;chart=1"),
              std::string::npos);
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn.front(), 26U) << "at most 25 points after the blank one";
}

TEST_F(ReportPictures, FiveRowsChartFivePoints) {
    (void)Created(" 2 ", 5);
    ASSERT_EQ(drawn.size(), 1U) << "Word alone draws its own chart";
    // The blank point comes on top of the limit: 1 + 5 = 6.
    EXPECT_EQ(drawn.front(), 6U);
}

}  // namespace
