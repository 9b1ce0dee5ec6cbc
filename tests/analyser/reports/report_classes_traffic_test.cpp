// The report classes on pages, files, traffic and time, fed by the fake engine or by analysis
// files written here: the row rules, the charts each class fills (by position for the day, hour
// and weekday reports), the values and dates a chart cannot read, the Visits Summary's shape and
// formats, the reports without rows, and hostile log text. The engine's own counting is tested
// against the real engine (real_engine_traffic_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/cls_report_format.h"
#include "analyser/reports/cls_report_visits.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/xsl_parameters.h"
#include "tests/analyser/reports/fixture_engine.h"
#include "tests/analyser/reports/real_engine_run.h"
#include "tests/analyser/reports/report_classes_support.h"

namespace {

namespace fs = std::filesystem;
using reports_test::Count;
using reports_test::FixtureEngine;
using reports_test::LoadFile;
using reports_test::LoadFixture;
using reports_test::ScopedEngine;
using reports_test::Text;

// An analysis file of the shape the create pass reads.
std::string Document(std::string_view totals, std::string_view results) {
    // Both fragments go in as they stand, so callers must pass well-formed XML. Braces inside them
    // are harmless, because fmt interprets only the template's own.
    return fmt::format(
        R"(<ReportInfo Version="1"><Totals>{}</Totals><Results>{}</Results></ReportInfo>)", totals,
        results);
}

// Labels come out in point order, so comparing the whole vector checks their number, order and
// text at once.
std::vector<std::string> Labels(const ChartModel& chart, std::size_t series) {
    std::vector<std::string> labels;
    for (const auto& point : chart.Points(series)) labels.push_back(point.label);
    return labels;
}

// Tests compare these with ==, so the expected numbers must match to the last bit, as 524288 /
// 1048576 = 0.5 does.
std::vector<double> Values(const ChartModel& chart, std::size_t series) {
    std::vector<double> values;
    for (const auto& point : chart.Points(series)) values.push_back(point.value);
    return values;
}

// Runs one report up to its chart by either of two ways: ChartOf skips the engine and writes the
// analysis file itself, FixtureChart lets the report save one from a fixture first. Both leave the
// run and the report in the members, so a test can go on using report_, and a second call replaces
// them. The pointer returned leads into captured.charts, so read it before the next call adds a
// chart.
class TrafficReports : public reports_test::ReportClasses {
protected:
    // The report's create pass over an analysis file written as given; its chart.
    const ChartModel* ChartOf(const std::string& id, const std::string& document,
                              std::int32_t row_limit = 25) {
        run_ = world.NewRun(" 1 ", row_limit);
        report_ = EngineBinding::NewReport(id);
        report_->InitRun(*run_);
        // The file has to be in place before CreateReports, which takes its rows from it; no
        // engine is set up on this way.
        EXPECT_TRUE(platform::write_file_atomic(XmlOf(*run_, id), document));
        // Charts pile up over a test, so the count is taken first. Without it, a report that draws
        // nothing would hand back the chart of the one before.
        const std::size_t before = captured.charts.size();
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(report_->CreateReports(reports_test::Context()).ok) << id;
        return captured.charts.size() > before ? &captured.charts.back() : nullptr;
    }
    // The fixture's rows saved by the report, then its create pass; its chart.
    const ChartModel* FixtureChart(const std::string& id, std::int32_t row_limit = 25) {
        // The document from LoadFixture is a temporary whose owner is gone after this statement,
        // so the engine has to take what it needs while it is constructed. The scope covers both
        // the save and the create pass.
        ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture(id).get()));
        run_ = world.NewRun(" 1 ", row_limit);
        report_ = Saved(id, *run_);
        const std::size_t before = captured.charts.size();
        EXPECT_TRUE(report_->CreateReports(reports_test::Context()).ok) << id;
        return captured.charts.size() > before ? &captured.charts.back() : nullptr;
    }

    // Declared before report_, so it is destroyed after the report that was set up with it.
    std::unique_ptr<ClsRunSettings> run_;
    std::unique_ptr<IReport> report_;
};

// ---- Top lists -------------------------------------------------------------------------------

TEST_F(TrafficReports, TopPrivateFilesLeavesOutTheRowWithoutHits) {
    auto engine = std::make_shared<FixtureEngine>();
    // Hits fall from 99 to 70, and row 11 alone has none. Its visits and bytes stay above zero, so
    // the missing hits are the only reason to drop it.
    for (int i = 1; i <= 30; ++i)
        engine->rows.push_back({fmt::format("/private/file{}.pdf", i),
                                {{"Hits", Count(i == 11 ? 0 : 100 - i)},
                                 {"Visits", Count(10)},
                                 {"Bytes", Count(1000)}}});
    engine->totals = {{"Hits", Count(2500)}, {"Visits", Count(300)}, {"Bytes", Count(30000)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    Saved("TopPrivateFiles", *run);
    const std::string file = XmlOf(*run, "TopPrivateFiles");

    const std::string counted = world.dir().str("count.out");
    // Counting the elements with an outside tool checks what was really written, apart from the
    // ResultsCount the report states about itself. The test needs xmllint at this path.
    ASSERT_TRUE(reports_test::RunProgram(
        {"/usr/bin/xmllint", "--xpath", "count(/ReportInfo/Results/Result)", file}, counted));
    // The output is trimmed before the comparison, and an unreadable file becomes an empty text,
    // which fails here.
    EXPECT_EQ(TextCodec::TrimSpace(platform::read_file(counted).value_or("")), "29");

    const auto doc = LoadFile(file);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "29");
    // The index counts the rows written, not the engine's rows: with the latter, the last one
    // would be 30.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[29]/@Index"), "29") << "no gap";
    // With file11 left out, file12 moves up to position 11; XPath positions start at 1.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[11]/Uri2/Raw"), "/private/file12.pdf");
    ASSERT_EQ(doc->children->type, XML_COMMENT_NODE) << "the comment comes first";
    std::vector<std::string> parts;
    // Walks the element children only, so white space and comments between the parts do not
    // matter, but their order does.
    for (xmlNode* part = xmlFirstElementChild(xmlDocGetRootElement(doc.get())); part != nullptr;
         part = xmlNextElementSibling(part))
        parts.emplace_back(reinterpret_cast<const char*>(part->name));
    EXPECT_EQ(parts, (std::vector<std::string>{"General", "Totals", "Results"}));
}

TEST_F(TrafficReports, TopDirectoriesKeepsItsOptionsText) {
    const auto report = EngineBinding::NewReport("TopDirectories");
    EXPECT_TRUE(report->HasOptions());
    EXPECT_EQ(report->OptionsStr(), "1");
    // A text other than the default is set first; otherwise the check after Init would pass even
    // if Init did nothing.
    report->SetOptionsStr("2");
    report->Init();
    EXPECT_EQ(report->OptionsStr(), "1");
    // A report without options of its own answers with an empty text.
    EXPECT_EQ(EngineBinding::NewReport("TopAttacks")->OptionsStr(), "");
}

// ---- Charts filled by position ---------------------------------------------------------------

TEST_F(TrafficReports, DayChartsTakeZeroForACountThatDoesNotReadAndNoLabelForABadDate) {
    struct Case {
        const char* id;
        const char* rows;  // three days; the second with an unreadable count and date
        std::vector<double> first_series;
    };
    // The middle row is the broken one, with good rows on both sides. Its counts fail in different
    // ways: a word, an empty text, and 1e999, which is beyond the range of a double. Bandwidth is
    // charted in megabytes, so 2097152 bytes become 2 and 524288 become 0.5.
    const Case cases[] = {
        {"TotalsByDay",
         R"(<Result Index="1" Date="7/1/2006" Hits="12" PageViews="3" Visits="2"/>
            <Result Index="2" Date="13/45/2006" Hits="many" PageViews="4" Visits="1"/>
            <Result Index="3" Date="7/3/2006" Hits="7" PageViews="5" Visits="3"/>)",
         {12, 0, 7}},
        {"BandwidthByDay",
         R"(<Result Index="1" Date="7/1/2006" BytesSent="2097152" BytesReceived="0"/>
            <Result Index="2" Date="not a date" BytesSent="" BytesReceived="0"/>
            <Result Index="3" Date="7/3/2006" BytesSent="524288" BytesReceived="0"/>)",
         {2, 0, 0.5}},
        {"VisitsPerDay",
         R"(<Result Index="1" Date="7/1/2006" Visits="9" Visitors="8" TotalSeconds="1"/>
            <Result Index="2" Date="" Visits="1e999" Visitors="8" TotalSeconds="1"/>
            <Result Index="3" Date="7/3/2006" Visits="4" Visitors="3" TotalSeconds="1"/>)",
         {9, 0, 4}},
    };
    for (const Case& c : cases) {
        const ChartModel* chart = ChartOf(c.id, Document("<ResultsCount>3</ResultsCount>", c.rows));
        ASSERT_NE(chart, nullptr) << c.id;
        // The first value differs from zero in each case, so a reading carried over from the row
        // before would show as 12, 2 or 9.
        EXPECT_EQ(Values(*chart, 0), c.first_series) << c.id << ": never the previous value";
        // The bad date costs only its own label; the third day keeps its place and its text.
        EXPECT_EQ(Labels(*chart, 0), (std::vector<std::string>{"7/1", "", "7/3"})) << c.id;
        // The other series need all three points too, or their later days would shift against the
        // first series. Series 0 is already covered by the comparison of its values.
        for (std::size_t s = 1; s < chart->SeriesCount(); ++s)
            EXPECT_EQ(chart->Points(s).size(), 3U) << c.id << " series " << s << " is cut";
        // The rows end on 7/3 but the title on 7/31, so the period in the title cannot come from
        // the rows.
        EXPECT_EQ(chart->Title(), report_->Title() + " 7/1/2006 - 7/31/2006") << c.id;
    }
}

TEST_F(TrafficReports, HourChartsSetTheTemplatesTwentyFourPointsAndKeepItsLabels) {
    const ChartModel* chart = FixtureChart("BandwidthByHour");
    ASSERT_NE(chart, nullptr);
    // These sizes are asserted, not just expected, because the lines below index into the series
    // and points.
    ASSERT_EQ(chart->SeriesCount(), 2U);
    EXPECT_EQ(chart->SeriesTitle(0), "MBytes Sent");
    EXPECT_EQ(chart->SeriesTitle(1), "MBytes Received");
    ASSERT_EQ(chart->Points(0).size(), 24U);
    ASSERT_EQ(chart->Points(1).size(), 24U);
    // The position is the hour: 0 is 12am, 13 is 1pm and 23 is 11pm.
    EXPECT_EQ(chart->Points(0)[0].label, "12am");
    EXPECT_EQ(chart->Points(0)[13].label, "1pm");
    EXPECT_EQ(chart->Points(0)[23].label, "11pm");
    // 105000 bytes are about 0.1 megabytes; the value is not rounded to a few decimals here.
    EXPECT_DOUBLE_EQ(chart->Points(0)[1].value, 105000 / 1048576.0);
    EXPECT_EQ(chart->Points(1)[1].value, 0) << "no bytes received";
    EXPECT_EQ(chart->Title(), "Bandwidth By Hour 7/1/2006 - 7/31/2006");

    // The row limit of 5 is far below 24, so a limit applied to this chart would cut it at once.
    const ChartModel* totals = FixtureChart("TotalsByHour", 5);
    ASSERT_NE(totals, nullptr);
    EXPECT_EQ(totals->Points(0).size(), 24U) << "whatever the row limit";
    EXPECT_EQ(totals->Points(0)[23].value, 330);
    EXPECT_EQ(totals->Points(1)[23].value, 7) << "visits; page views are not charted";
}

TEST_F(TrafficReports, TheWeekdayPieHasNoEmptySlice) {
    std::string rows;
    // Hits are 100 plus the day index, so each value tells which day it belongs to. Day 3,
    // Wednesday, gets none.
    for (int day = 0; day < 7; ++day)
        rows += fmt::format(R"(<Result DayIndex="{}" Hits="{}" PageViews="1" Visits="1"/>)", day,
                            day == 3 ? 0 : 100 + day);
    const ChartModel* chart =
        ChartOf("TotalsByDayOfWeek", Document("<ResultsCount>7</ResultsCount>", rows));
    ASSERT_NE(chart, nullptr);
    // The label has to go together with its value: Thursday must still stand beside 104, not move
    // to Wednesday's place.
    EXPECT_EQ(Labels(*chart, 0), (std::vector<std::string>{"Sunday", "Monday", "Tuesday",
                                                           "Thursday", "Friday", "Saturday"}));
    EXPECT_EQ(Values(*chart, 0), (std::vector<double>{100, 101, 102, 104, 105, 106}));
}

TEST_F(TrafficReports, VisitDurationsChartEachClassByItsIndex) {
    const ChartModel* chart = FixtureChart("VisitDurations", 1);
    ASSERT_NE(chart, nullptr);
    // The run's row limit is 1, yet all 32 classes are charted.
    ASSERT_EQ(chart->Points(0).size(), 32U);
    EXPECT_EQ(chart->Points(0)[0].value, 60);
    EXPECT_EQ(chart->Points(0)[0].label, "0");
    EXPECT_EQ(chart->Points(0)[29].value, 2);
    EXPECT_EQ(chart->Points(0)[31].label, "30+");
    EXPECT_EQ(chart->Points(0)[31].value, 0);

    std::vector<std::string> descriptions;
    // Class 0 stands alone as "0", class 1 is "0-1", class 30 is "29-30", and the last, 31, is the
    // open one, "30+".
    for (std::int32_t bucket = 0; bucket < ClsReportVisitDurations::kBuckets; ++bucket)
        descriptions.push_back(ClsReportVisitDurations::BucketDescription(bucket));
    EXPECT_EQ(descriptions.front(), "0");
    EXPECT_EQ(descriptions[1], "0-1");
    EXPECT_EQ(descriptions[30], "29-30");
    EXPECT_EQ(descriptions.back(), "30+");

    XslParameters parameters;
    // The analysis is loaded again from the saved file before the parameters are asked for.
    report_->LoadAnalysisFromDisk();
    report_->AddParameters(parameters, ClsReportFormat::Standard(ClsReportFormat::kHtml));
    EXPECT_EQ(parameters.Find("RowsCount"), nullptr) << "its page shows every class";
    EXPECT_NE(parameters.Find("IncludeChart"), nullptr);
}

// ---- Charts that add points ------------------------------------------------------------------

TEST_F(TrafficReports, PagesViewedShortestChartsMinutesLabelledHoursMinutesSeconds) {
    // Only AverageSeconds is unreadable in the second row, while its total and median are 1. The
    // expected zero therefore shows that the chart takes the average; either of the others would
    // give 00:00:01.
    const ChartModel* chart = ChartOf(
        "PagesViewedShortest",
        Document("<ResultsCount>2</ResultsCount>",
                 R"(<Result Index="1" PageViews="1" TotalSeconds="3725" AverageSeconds="3725"
                            MedianSeconds="3725"><Uri2><Raw>/a.htm</Raw><Split>/a.htm</Split></Uri2></Result>
                    <Result Index="2" PageViews="1" TotalSeconds="1" AverageSeconds="?"
                            MedianSeconds="1"><Uri2><Raw>/b.htm</Raw><Split>/b.htm</Split></Uri2></Result>)"));
    ASSERT_NE(chart, nullptr);
    // Points are added after the blank one at position 0, so row 1 of the file is point 1 of the
    // chart.
    ASSERT_EQ(chart->Points(0).size(), 3U) << "the blank first position stays";
    EXPECT_EQ(chart->Points(0)[0].label, "");
    // 3725 seconds are 3600 + 120 + 5, so the label reads 01:02:05 while the value is about 62.08
    // minutes.
    EXPECT_DOUBLE_EQ(chart->Points(0)[1].value, 3725 / 60.0);
    EXPECT_EQ(chart->Points(0)[1].label, "01:02:05");
    EXPECT_EQ(chart->Points(0)[2].value, 0);
    EXPECT_EQ(chart->Points(0)[2].label, "00:00:00");
}

TEST_F(TrafficReports, BandwidthByFileChartsMegabytesToFourDecimals) {
    const ChartModel* chart = ChartOf(
        "BandwidthByFile",
        Document(
            "<ResultsCount>1</ResultsCount>",
            R"(<Result Index="1" Hits="1" Visits="1" Bytes="1234567"><Uri2><Raw>/big.zip</Raw><Split>/big.zip</Split></Uri2></Result>)"));
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Points(0).size(), 2U);
    // 1234567 / 1048576 is about 1.17737. The exact comparison holds only if the value itself is
    // rounded, not just its display.
    EXPECT_EQ(chart->Points(0)[1].value, 1.1774);
    // Raw and Split hold the same address in this row, and the label must not repeat it.
    EXPECT_EQ(chart->Points(0)[1].label, "/big.zip") << "the address once";
}

TEST_F(TrafficReports, TheContentTypePieNamesItsSlicesInThePluralWithoutABlankOne) {
    const ChartModel* chart = FixtureChart("BandwidthByContentType", 3);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(Labels(*chart, 0), (std::vector<std::string>{"Pages", "Images", "Web services"}))
        << "the row limit, no blank slice";
    // These are plain byte counts, not converted to megabytes as in the report by file.
    EXPECT_EQ(Values(*chart, 0), (std::vector<double>{5000000, 2000000, 1000}));
    // A limit of -1 lets the chart go on past the third slice to the last row.
    const ChartModel* all = FixtureChart("BandwidthByContentType", -1);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(Labels(*all, 0).back(), "Unknown") << "42 is no content type";
}

// ---- Visits Summary --------------------------------------------------------------------------

TEST_F(TrafficReports, VisitsSummaryIsRenderedWithoutAResultsCountButNeverAsCsv) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("VisitsSummary").get()));
    // The same format list gives the fixed tables a CSV file in the test of reports without rows,
    // so the CSV missing here is this report's own rule. The row limit of 1 is there to show that
    // it does not cut the weekday chart.
    auto run = world.NewRun(" 1  2  3 ", 1);
    auto report = Saved("VisitsSummary", *run);
    // The save pass also leaves the visits in the summary shared through RunState, so this can be
    // checked only after Saved.
    EXPECT_EQ(RunState::Summary().Visits, Count(231));
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    const std::string page =
        platform::read_file(FileOf(*run, ClsReportFormat::kHtml, "VisitsSummary.htm")).value_or("");
    EXPECT_EQ(page.find("no data returned"), std::string::npos);
    // This also catches a page that was never written: it reads as empty text, which would pass
    // the check above.
    EXPECT_NE(page.find("Saturday"), std::string::npos);
    EXPECT_TRUE(fs::exists(FileOf(*run, ClsReportFormat::kWord, "VisitsSummary.doc")));
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kCsv, "VisitsSummary.csv")));
    ASSERT_EQ(captured.charts.size(), 1U);
    EXPECT_EQ(Values(captured.charts[0], 0), (std::vector<double>{30, 31, 32, 33, 34, 35, 36}))
        << "every weekday, whatever the row limit";
    EXPECT_EQ(Labels(captured.charts[0], 0).front(), "Sunday");
}

TEST_F(TrafficReports, VisitsSummaryWithoutADayNamesTheRunsFirstDay) {
    // Both -1 and 0 count as no day. The report must fall back to the start of the run's period
    // and not turn either number into a date.
    for (const EngineTime no_day : {EngineTime{-1}, EngineTime{0}}) {
        auto engine = std::make_shared<FixtureEngine>();
        engine->visits_summary = {{11, Count(no_day)}, {13, Count(no_day)}};
        ScopedEngine scoped(engine);
        auto run = world.NewRun();
        Saved("VisitsSummary", *run);
        const auto doc = LoadFile(XmlOf(*run, "VisitsSummary"));
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/BusiestDate/@Date"), "7/1/2006") << no_day;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/SlowestDate/@Visits"), "0") << no_day;
        // Day indexes start at 0 and XPath positions at 1, so the seventh day has index 6. All
        // seven days are written even though the engine gave no visits for them.
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/DayResults/Day[7]/@Index"), "6");
        // The node itself is looked up, because the element has to be absent and not merely empty.
        EXPECT_EQ(XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()),
                                             "/ReportInfo/Totals/ResultsCount"),
                  nullptr);
    }
}

// ---- Path analysis ---------------------------------------------------------------------------

TEST_F(TrafficReports, PathAnalysisLeavesOutAPageWithoutUrlAndPathsOfOnePage) {
    auto engine = std::make_shared<FixtureEngine>();
    // One row for each rule: a path with a blank page in the middle, a path of one page, a path
    // without visits, and an ordinary path. Only the first and the last are written.
    engine->rows = {
        {.url = {}, .counts = {{"Visits", Count(3)}}, .pages = {"/a.htm", "", "/c.htm"}},
        {.url = {}, .counts = {{"Visits", Count(2)}}, .pages = {"/only.htm"}},
        {.url = {}, .counts = {{"Visits", 0}}, .pages = {"/x.htm", "/y.htm"}},
        {.url = {}, .counts = {{"Visits", Count(1)}}, .pages = {"/a.htm", "/b.htm"}}};
    engine->totals = {{"Visits", Count(6)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun(" 1  2 ");
    auto report = Saved("PathAnalysis", *run);
    const auto doc = LoadFile(XmlOf(*run, "PathAnalysis"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    // The total stays the engine's 6, although the path of one page with its 2 visits is left out
    // of the rows.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visits"), "6");
    // The count still includes the blank page: it says 3 while only two VisitPage elements follow,
    // and the second of them keeps index 3.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/VisitPath/@VisitPagesCount"), "3");
    EXPECT_EQ(xmlChildElementCount(XMLUtils::SelectSingleNode(
                  xmlDocGetRootElement(doc.get()), "/ReportInfo/Results/Result[1]/VisitPath")),
              2U);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/VisitPath/VisitPage[2]/@Index"), "3");
    // The engine's fourth row becomes the second result, so indexes run on without gaps for paths
    // left out.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/@Index"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/VisitPath/VisitPage[2]/Uri2/Raw"),
              "/b.htm");
    // 3 pages for the first path and 2 for the last make 5. The pages of the paths left out must
    // not be fetched at all.
    EXPECT_EQ(engine->CallsTo("ReportPathAnalysis_NextVisitPage").size(), 5U)
        << "as many pages as each written path has";

    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    EXPECT_TRUE(captured.charts.empty()) << "no chart";
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kHtml, "PathAnalysis.png")));
}

// ---- Reports without rows --------------------------------------------------------------------

TEST_F(TrafficReports, ListsWithoutRowsGetTheNoDataPageAndTablesKeepTheirRows) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    struct Case {
        const char* id;
        const char* results_count;  // what an empty engine leaves
    };
    // Lists have as many rows as the engine returns, here none. The reports by hour, weekday and
    // duration have a fixed number of rows, which they write even when nothing was counted.
    const Case cases[] = {
        {"TotalsByDay", "0"},         {"VisitsPerDay", "0"},           {"BandwidthByDay", "0"},
        {"BandwidthByFile", "0"},     {"BandwidthByContentType", "0"}, {"PathAnalysis", "0"},
        {"PagesViewedShortest", "0"}, {"TopOtherFiles", "0"},          {"TotalsByHour", "24"},
        {"BandwidthByHour", "24"},    {"TotalsByDayOfWeek", "7"},      {"VisitDurations", "32"}};
    for (const Case& c : cases) {
        ScopedEngine scoped(std::make_shared<FixtureEngine>());
        auto run = world.NewRun(" 1  2  3 ");
        auto report = Saved(c.id, *run);
        const auto doc = LoadFile(XmlOf(*run, c.id));
        ASSERT_NE(doc, nullptr) << c.id;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), c.results_count) << c.id;
        // Charts of the earlier cases are still in the list, so only growth shows that this report
        // drew one.
        const std::size_t charts = captured.charts.size();
        EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok) << c.id;
        const std::string page =
            platform::read_file(FileOf(*run, ClsReportFormat::kHtml, std::string(c.id) + ".htm"))
                .value_or("");
        // This one flag decides all three results: an empty list gets the no data page, no CSV
        // file and no chart, and a fixed table the opposite. The weekday table is thus expected to
        // hand over its chart even with nothing counted.
        const bool empty = std::string_view(c.results_count) == "0";
        EXPECT_EQ(page.find("no data returned") != std::string::npos, empty) << c.id;
        EXPECT_EQ(fs::exists(FileOf(*run, ClsReportFormat::kCsv, std::string(c.id) + ".csv")),
                  !empty)
            << c.id;
        EXPECT_EQ(captured.charts.size() > charts,
                  !empty && std::string_view(c.id) != "PathAnalysis")
            << c.id;
    }
}

// ---- Bad input -------------------------------------------------------------------------------

TEST_F(TrafficReports, HostileLogTextGivesWellFormedDocuments) {
    // Each part is trouble for XML: ]]> would end a CDATA section, < and & are markup, \x01 is not
    // allowed in XML 1.0, \xE9 followed by a dot is not valid UTF-8, and a parser turns a bare \r
    // into a line feed. The literal is split after \x01 because a hex escape takes every hex digit
    // that follows, so the d would become part of it.
    const std::string bytes =
        "/a]]>b<&c\x01"
        "d\xE9.htm\r]]>";
    const std::string url = TextCodec::BytesToText(bytes);
    // The expected text is the cleaned one, since the raw characters cannot all survive in an XML
    // file.
    const std::string safe = TextCodec::XmlSafeText(url);
    struct Case {
        const char* id;
        const char* raw;  // where the URL lands
    };
    const Case cases[] = {
        {"TopAttacks", "/ReportInfo/Results/Result/Uri2/Raw"},
        {"TopDirectories", "/ReportInfo/Results/Result/Uri2/Raw"},
        {"BandwidthByFile", "/ReportInfo/Results/Result/Uri2/Raw"},
        {"PagesViewedShortest", "/ReportInfo/Results/Result/Uri2/Raw"},
        {"PathAnalysis", "/ReportInfo/Results/Result/VisitPath/VisitPage/Uri2/Raw"}};
    for (const Case& c : cases) {
        auto engine = std::make_shared<FixtureEngine>();
        // One row serves every report: each count is 1, so no rule about missing hits or visits
        // drops it, and two pages keep the path from being left out as too short.
        engine->rows = {
            {.url = url,
             .counts = {{"Hits", Count(1)}, {"PageViews", Count(1)}, {"Visits", Count(1)}},
             .pages = {url, url}}};
        ScopedEngine scoped(engine);
        auto run = world.NewRun();
        Saved(c.id, *run);
        const auto doc = LoadFile(XmlOf(*run, c.id));
        // A null document means that the parser refused the file, so the message shows the whole
        // text that was written.
        ASSERT_NE(doc, nullptr) << c.id << ": "
                                << platform::read_file(XmlOf(*run, c.id)).value_or("");
        EXPECT_EQ(Text(doc.get(), c.raw), safe) << c.id;
    }
}

}  // namespace
