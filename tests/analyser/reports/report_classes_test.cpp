// The report classes on the frame: each of them, fed the rows of its fixture document by a fake
// engine, writes that document (the contract with the stylesheets); the rules of the row loop,
// the totals, the wrapping, the charts' points, the summary's gathering, hostile log text, and
// the failures the frame absorbs and reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyser/common/text_codec.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/cls_report_frame.h"
#include "analyser/reports/cls_series_colors.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_document_reader.h"
#include "analyser/reports/report_transforms.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/summary_top_pages.h"
#include "analyser/reports/xsl_transform.h"
#include "tests/analyser/common/test_env.h"
#include "tests/analyser/reports/fixture_engine.h"
#include "tests/analyser/reports/report_classes_support.h"
#include "tests/analyser/reports/report_world.h"

namespace {

namespace fs = std::filesystem;
using reports_test::Canonical;
using reports_test::CapturedCharts;
using reports_test::Count;
using reports_test::FixtureEngine;
using reports_test::LoadFile;
using reports_test::LoadFixture;
using reports_test::ReportClasses;
using reports_test::ReportWorld;
using reports_test::ScopedEngine;
using reports_test::Text;

// ---- The contract --------------------------------------------------------------------------

struct Contract {
    const char* id;
    const char* totals_export;  // the engine's totals function, called exactly once
};

class ReportContract : public ReportClasses, public ::testing::WithParamInterface<Contract> {};

TEST_P(ReportContract, WritesItsFixtureDocument) {
    const Contract& row = GetParam();
    const auto fixture = LoadFixture(row.id);
    ASSERT_NE(fixture, nullptr) << row.id;
    auto engine = std::make_shared<FixtureEngine>(fixture.get());
    ScopedEngine scoped(engine);
    if (std::string_view(row.id) == "SummaryData") {
        // What the other reports of the run left behind.
        SummaryTotals& totals = RunState::Summary();
        totals.Hits = engine->totals["Hits"];
        totals.PageViews = engine->totals["PageViews"];
        totals.Visits = engine->totals["Visits"];
        std::vector<SummaryTopPages::KeptTopPage> pages;
        for (xmlNode* result = XMLUtils::SelectSingleNode(xmlDocGetRootElement(fixture.get()),
                                                          "/ReportInfo/Results/TopPages/Result");
             result != nullptr; result = xmlNextElementSibling(result))
            pages.push_back(
                {.index = std::stoll(XMLUtils::GetAttribute(result, "Index", false)),
                 .page_views =
                     Count(std::stoll(XMLUtils::GetAttribute(result, "PageViews", false))),
                 .visits = Count(std::stoll(XMLUtils::GetAttribute(result, "Visits", false))),
                 .bytes = Count(std::stoll(XMLUtils::GetAttribute(result, "Bytes", false))),
                 .url = XMLUtils::GetNodeText(result, "Uri2/Raw"),
                 .split = XMLUtils::GetNodeText(result, "Uri2/Split")});
        SummaryTopPages::KeepTopPagesForSummary(std::move(pages));
    }
    if (std::string_view(row.id) == "TopLevelDomains") InstallDomainNames();
    auto run = world.NewRun();
    Saved(row.id, *run);
    const auto written = LoadFile(XmlOf(*run, row.id));
    ASSERT_NE(written, nullptr) << row.id << " wrote no well-formed document";
    EXPECT_EQ(Canonical(written.get()), Canonical(fixture.get())) << row.id;
    if (*row.totals_export != '\0') {
        EXPECT_EQ(engine->CallsTo(row.totals_export).size(), 1U) << row.id;
    }
}

INSTANTIATE_TEST_SUITE_P(ElevenReports, ReportContract,
                         ::testing::Values(Contract{"TopUrls", "Report_TopContent_Totals"},
                                           Contract{"TopPageViews", "Report_TopContent_Totals"},
                                           Contract{"TopImages", "Report_TopContent_Totals"},
                                           Contract{"TopDownloads", "Report_TopContent_Totals"},
                                           Contract{"TopScripts", "ReportTopScripts_Totals"},
                                           Contract{"TopMediaFiles", "Report_TopContent_Totals"},
                                           Contract{"TopSupportFiles", "Report_TopContent_Totals"},
                                           Contract{"EntryPages", "ReportEntryPages_Totals"},
                                           Contract{"ExitPages", "ReportExitPages_Totals"},
                                           Contract{"PagesViewedLongest",
                                                    "ReportPagesViewedLongest_Totals"},
                                           Contract{"SummaryData", ""}),
                         [](const auto& info) { return std::string(info.param.id); });

INSTANTIATE_TEST_SUITE_P(
    PagesFilesTrafficAndTime, ReportContract,
    ::testing::Values(Contract{"TopOtherFiles", "Report_TopContent_Totals"},
                      Contract{"TopPrivateFiles", "Report_TopContent_Totals"},
                      Contract{"TopWebServices", "Report_TopContent_Totals"},
                      Contract{"TopAttacks", "Report_TopContent_Totals"},
                      Contract{"TopDirectories", "Report_TopContent_Totals"},
                      Contract{"PathAnalysis", "ReportPathAnalysis_Totals"},
                      Contract{"TotalsByDay", "ReportTotalsByDay_Totals"},
                      Contract{"TotalsByHour", "ReportTotalsByHour_Totals"},
                      Contract{"TotalsByDayOfWeek", "ReportTotalsByDayOfWeek_Totals"},
                      Contract{"PagesViewedShortest", "ReportPagesViewedShortest_Totals"},
                      Contract{"BandwidthByFile", "ReportBandwidthByFile_Totals"},
                      Contract{"BandwidthByDay", "ReportBandwidthByDay_Totals"},
                      Contract{"BandwidthByHour", "ReportBandwidthByHour_Totals"},
                      Contract{"BandwidthByContentType", "ReportBandwidthByContentType_Totals"},
                      Contract{"VisitsSummary", "ReportVisitsSummary_InitResults"},
                      Contract{"VisitsPerDay", "ReportVisitsPerDay_Totals"},
                      Contract{"VisitDurations", ""}),
    [](const auto& info) { return std::string(info.param.id); });

INSTANTIATE_TEST_SUITE_P(
    ReferrersSearchVisitorsBrowsersErrors, ReportContract,
    ::testing::Values(Contract{"Referrers", "ReportReferrers_Totals"},
                      Contract{"OriginatingReferrers", "ReportOriginatingReferrers_Totals"},
                      Contract{"ParasitePages", "ReportParasitePages_Totals"},
                      Contract{"SearchPhrases", "ReportSearchPhrases_Totals"},
                      Contract{"SearchEngines", "ReportSearchEngines_Totals"},
                      Contract{"SearchProviders", "ReportSearchProviders_Totals"},
                      Contract{"SearchEnginesPerPhrase", "ReportSearchEnginesPerPhrase_Totals"},
                      Contract{"SearchProvidersPerPhrase", "ReportSearchProvidersPerPhrase_Totals"},
                      Contract{"SearchPhrasesPerEngine", "ReportSearchPhrasesPerEngine_Totals"},
                      Contract{"SearchPhrasesPerProvider", "ReportSearchPhrasesPerProvider_Totals"},
                      Contract{"AllBrowserVersions", "ReportBrandVersions_Totals"},
                      Contract{"InternetExplorerVersions", "ReportBrandVersions_Totals"},
                      Contract{"FirefoxVersions", "ReportBrandVersions_Totals"},
                      Contract{"MozillaVersions", "ReportBrandVersions_Totals"},
                      Contract{"GeckoVersions", "ReportBrandVersions_Totals"},
                      Contract{"KhtmlVersions", "ReportBrandVersions_Totals"},
                      Contract{"OperaVersions", "ReportBrandVersions_Totals"},
                      Contract{"NetClrSupport", "ReportBrandVersions_Totals"},
                      Contract{"OperatingSystemFamilies", "ReportBrandVersions_Totals"},
                      Contract{"OperatingSystemsDetail", "ReportBrandVersions_Totals"},
                      Contract{"VisitorDnsNames", "ReportVisitorDnsNames_Totals"},
                      Contract{"TopLevelDomains", "ReportsDomains_Totals"},
                      Contract{"PrimaryDomains", "ReportsDomains_Totals"},
                      Contract{"SecondaryDomains", "ReportsDomains_Totals"},
                      Contract{"UserAgentCategories", "ReportsUserAgents_TotalVisits"},
                      Contract{"UserAgentDetail", "ReportsUserAgents_TotalVisits"},
                      Contract{"UnrecognizedUserAgents", "ReportsUserAgents_TotalVisits"},
                      Contract{"BrowsersByBrand", "ReportBrowsersByBrand_Totals"},
                      Contract{"BadUrls", "ReportBadUrls_Totals"},
                      Contract{"Errors", "ReportErrors_Totals"},
                      Contract{"ScriptErrors", "ReportScriptErrors_Totals"},
                      Contract{"ErrorCodes", ""},
                      Contract{"BadReferrersFromSearchEngines", "ReportBadReferrers_Totals"}),
    [](const auto& info) { return std::string(info.param.id); });

TEST(ReportFactory, EveryReportHasAClassMadeWithItsRowAndDescription) {
    int classes = 0;
    for (const ReportRow& row : ReportTable::Rows()) {
        if (row.make == nullptr) continue;
        ++classes;
        const auto report = EngineBinding::NewReport(row.id);
        ASSERT_NE(report, nullptr) << row.id;
        EXPECT_EQ(report->Id(), row.id);
        EXPECT_EQ(report->Index(), row.index) << row.id;
        EXPECT_TRUE(report->Selected()) << row.id;
        EXPECT_EQ(report->Description().rfind("This report ", 0), 0U) << row.id;
    }
    EXPECT_EQ(classes, 61);  // every report has its class
}

// ---- Top URLs ------------------------------------------------------------------------------

TEST_F(ReportClasses, TopUrlsSkipsRowsWithoutHitsAndTakesTheEngineTotals) {
    auto engine = std::make_shared<FixtureEngine>();
    const std::string long_url = "/catalogue/section/subsection/page.htm?id=12&lang=en";
    engine->rows = {{"/a.htm", {{"Hits", Count(5)}, {"Visits", Count(2)}, {"Bytes", Count(70)}}},
                    {"/b.htm", {{"Hits", 0}, {"Visits", Count(3)}, {"Bytes", Count(100)}}},
                    {long_url, {{"Hits", Count(2)}, {"Visits", Count(1)}, {"Bytes", Count(9)}}}};
    engine->totals = {{"Hits", Count(7)}, {"Visits", Count(6)}, {"Bytes", Count(179)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    Saved("TopUrls", *run);
    const auto doc = LoadFile(XmlOf(*run, "TopUrls"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visits"), "6") << "the engine's, not a sum";
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Bytes"), "179");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/@Index"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/Uri2/Raw"), long_url);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/Uri2/Split"),
              "/catalogue/section/subsection/page.htm? id=12&lang=en");

    run->RunOptions().WrapUrls = false;  // the run's own "Wrap URLs in tables"
    Saved("TopUrls", *run);
    const auto unwrapped = LoadFile(XmlOf(*run, "TopUrls"));
    EXPECT_EQ(Text(unwrapped.get(), "/ReportInfo/Results/Result[2]/Uri2/Split"), long_url);
}

TEST_F(ReportClasses, TopUrlsWithoutRowsGetsOnlyTheNoDataPage) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    ScopedEngine scoped(std::make_shared<FixtureEngine>());
    auto run = world.NewRun(" 1  2  3 ");
    auto report = Saved("TopUrls", *run);
    const auto doc = LoadFile(XmlOf(*run, "TopUrls"));
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "0");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Hits"), "0");
    EXPECT_EQ(xmlChildElementCount(XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()),
                                                              "/ReportInfo/Results")),
              0U);

    const ReportOutcome outcome = report->CreateReports(reports_test::Context());
    EXPECT_TRUE(outcome.ok) << outcome.error;
    const std::string page =
        platform::read_file(FileOf(*run, ClsReportFormat::kHtml, "TopUrls.htm")).value_or("");
    EXPECT_NE(page.find("no data returned"), std::string::npos) << page.substr(0, 400);
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kWord, "TopUrls.doc")));
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kCsv, "TopUrls.csv")));
    EXPECT_TRUE(captured.charts.empty()) << "no chart";
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kHtml, "TopUrls.png")));
}

// ---- Charts of the classes -------------------------------------------------------------------

TEST_F(ReportClasses, TopScriptsChartsGoodAndBadHitsWithoutTheLeadingPoint) {
    auto engine = std::make_shared<FixtureEngine>();
    engine->rows = {{"/cgi-bin/form.cgi",
                     {{"Hits", Count(5)},
                      {"GoodHits", Count(3)},
                      {"BadHits", Count(2)},
                      {"Bytes", Count(4500)}}}};
    engine->totals = {{"Hits", Count(5)}, {"GoodHits", Count(3)}, {"BadHits", Count(2)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    auto report = Saved("TopScripts", *run);
    const auto doc = LoadFile(XmlOf(*run, "TopScripts"));
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@Hits"), "5");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@GoodHits"), "3");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@BadHits"), "2");

    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    ASSERT_EQ(captured.charts.size(), 1U);
    const ChartModel& chart = captured.charts.front();
    ASSERT_EQ(chart.Points(0).size(), 1U) << "no leading empty point";
    ASSERT_EQ(chart.Points(1).size(), 1U);
    EXPECT_EQ(chart.Points(0)[0].value, 3);
    EXPECT_EQ(chart.Points(0)[0].label, "");
    EXPECT_EQ(chart.Points(0)[0].color, ClsSeriesColors::DataPointRgb(1));
    EXPECT_EQ(chart.Points(1)[0].value, 2);
    EXPECT_EQ(chart.Points(1)[0].label, "3 / 2");
    EXPECT_EQ(chart.Points(1)[0].color, chart.SeriesColor(1));
    EXPECT_EQ(chart.Title(), "Top Scripts 7/1/2006 - 7/31/2006");
    EXPECT_TRUE(chart.Finalized());
}

// A top-content bar is labelled with its address once, as the table shows it, not with the row's
// whole text (the address, then the same address as wrapped for the table).
TEST_F(ReportClasses, TopContentBarsAreLabelledWithTheirAddressOnce) {
    auto engine = std::make_shared<FixtureEngine>();
    const std::string deep = "/a-rather-long-directory-name/and-a-page-whose-name-wraps-too.html";
    engine->rows = {{"/images/", {{"Hits", Count(5)}, {"Visits", Count(2)}, {"Bytes", Count(70)}}},
                    {deep, {{"Hits", Count(2)}, {"Visits", Count(1)}, {"Bytes", Count(9)}}}};
    engine->totals = {{"Hits", Count(7)}, {"Visits", Count(3)}, {"Bytes", Count(79)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    const auto labels = [&](const char* id) {
        captured.charts.clear();
        auto report = Saved(id, *run);
        EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok) << id;
        std::vector<std::string> shown;
        if (!captured.charts.empty())
            for (const auto& point : captured.charts.front().Points(0))
                shown.push_back(point.label);
        return shown;
    };
    for (const char* id : {"TopUrls", "TopImages", "TopDownloads", "TopMediaFiles",
                           "TopSupportFiles", "TopPrivateFiles", "TopWebServices", "TopOtherFiles",
                           "TopAttacks", "TopDirectories"}) {
        EXPECT_EQ(labels(id), (std::vector<std::string>{"", "/images/", deep})) << id;
        // The long address is wrapped in the table, so its row's whole text differs from it.
        const auto doc = LoadFile(XmlOf(*run, id));
        EXPECT_NE(Text(doc.get(), "/ReportInfo/Results/Result[2]/Uri2/Split"), deep) << id;
    }
}

TEST_F(ReportClasses, PagesViewedLongestChartsMinutesLabelledAsHms) {
    auto engine = std::make_shared<FixtureEngine>();
    engine->rows = {{"/long.htm",
                     {{"PageViews", Count(1)},
                      {"TotalSeconds", Count(360000)},
                      {"AverageSeconds", Count(360000)},
                      {"MedianSeconds", Count(360000)}}},
                    {"/page.htm",
                     {{"PageViews", Count(2)},
                      {"TotalSeconds", Count(180)},
                      {"AverageSeconds", Count(90)},
                      {"MedianSeconds", Count(90)}}}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    auto report = Saved("PagesViewedLongest", *run);
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    ASSERT_EQ(captured.charts.size(), 1U);
    const auto& points = captured.charts.front().Points(0);
    ASSERT_EQ(points.size(), 3U) << "the blank point, then one per page";
    EXPECT_EQ(points[0].value, 0);
    EXPECT_EQ(points[1].value, 6000);
    EXPECT_EQ(points[1].label, "100:00:00");
    EXPECT_EQ(points[2].value, 1.5);
    EXPECT_EQ(points[2].label, "00:01:30");
}

TEST_F(ReportClasses, EntryPagesAloneBeginsWithTheSavedFromUrlMark) {
    auto engine = std::make_shared<FixtureEngine>(LoadFixture("EntryPages").get());
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    Saved("EntryPages", *run);
    Saved("ExitPages", *run);
    const auto entry = LoadFile(XmlOf(*run, "EntryPages"));
    const auto exit = LoadFile(XmlOf(*run, "ExitPages"));
    ASSERT_TRUE(entry && exit);
    ASSERT_EQ(entry->children->type, XML_COMMENT_NODE);
    EXPECT_EQ(reports_test::NodeContent(entry->children),
              "saved from url=(0023)http://www.example.com/");
    EXPECT_EQ(Text(entry.get(), "/ReportInfo/General/Domain/SavedFromUrl"),
              "http://www.example.com/");
    ASSERT_EQ(exit->children->type, XML_COMMENT_NODE);
    EXPECT_EQ(reports_test::NodeContent(exit->children),
              "Generated by Logvane 2006, do not edit by hand!");
    EXPECT_EQ(XMLUtils::SelectSingleNode(xmlDocGetRootElement(exit.get()),
                                         "/ReportInfo/General/Domain/SavedFromUrl"),
              nullptr);
    EXPECT_EQ(Text(entry.get(), "/ReportInfo/Totals/Visits"),
              Text(exit.get(), "/ReportInfo/Totals/Visits"));
}

// ---- Summary data ----------------------------------------------------------------------------

TEST_F(ReportClasses, SummaryGathersTheRunAndNeverAnotherRunsPages) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    auto engine = std::make_shared<FixtureEngine>(LoadFixture("TopUrls").get());
    engine->summary = {
        {1, Count(15)}, {2, Count(10)}, {3, Count(5)}, {4, Count(41)}, {5, Count(20)}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun(" 1  2  3 ");
    Saved("TopPageViews", *run);  // 40 rows: the first ten are kept
    SummaryTotals& totals = RunState::Summary();
    totals.Hits = Count(4521);  // what Totals By Day Of Week and Visits Summary leave
    totals.PageViews = Count(987);
    totals.Visits = Count(234);
    auto summary = Saved("SummaryData", *run);
    const auto doc = LoadFile(XmlOf(*run, "SummaryData"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Days"), "31");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Hits"), "4521");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visitors"), "15");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/AverageVisitDuration"), "41");
    xmlNode* last = xmlLastElementChild(
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()), "/ReportInfo/Totals"));
    ASSERT_NE(last, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(last->name), "ResultsCount");
    EXPECT_EQ(reports_test::NodeContent(last), "10");
    EXPECT_EQ(xmlChildElementCount(XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()),
                                                              "/ReportInfo/Results/TopPages")),
              10U);
    EXPECT_EQ(RunState::Summary().VisitorsOnce, Count(10));

    EXPECT_TRUE(summary->CreateReports(reports_test::Context()).ok);
    EXPECT_TRUE(fs::exists(FileOf(*run, ClsReportFormat::kHtml, "SummaryData.htm")));
    EXPECT_TRUE(fs::exists(FileOf(*run, ClsReportFormat::kWord, "SummaryData.doc")));
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kCsv, "SummaryData.csv")));
    ASSERT_FALSE(captured.charts.empty());
    const auto& bars = captured.charts.front().Points(0);
    ASSERT_EQ(bars.size(), 4U) << "the template's four bars";
    EXPECT_EQ(bars[0].label, "Hits");
    EXPECT_EQ(bars[0].value, 4521);
    EXPECT_EQ(bars[3].label, "Visitors");
    EXPECT_EQ(bars[3].value, 15);

    // Run A saved Top Page Views but no summary; run B saves a summary without Top Page Views.
    Saved("TopPageViews", *run);
    EngineBinding::ResetSummaryTotals();
    auto next_run = world.NewRun();
    Saved("SummaryData", *next_run);
    const auto next = LoadFile(XmlOf(*next_run, "SummaryData"));
    EXPECT_EQ(xmlChildElementCount(XMLUtils::SelectSingleNode(xmlDocGetRootElement(next.get()),
                                                              "/ReportInfo/Results/TopPages")),
              0U);
    EXPECT_EQ(Text(next.get(), "/ReportInfo/Totals/Hits"), "0");
}

TEST_F(ReportClasses, SummaryRewrapsKeptPagesFromTheirTrimmedUrl) {
    ScopedEngine scoped(std::make_shared<FixtureEngine>());
    const std::string padded = " /shop/catalogue/section/books/children/item.htm ";
    SummaryTopPages::KeepTopPagesForSummary(
        {{.index = 1, .url = padded, .split = padded},
         {.index = 2, .url = "   ", .split = "kept as written"}});
    auto run = world.NewRun();
    Saved("SummaryData", *run);
    const auto doc = LoadFile(XmlOf(*run, "SummaryData"));
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/TopPages/Result[1]/Uri2/Raw"), padded);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/TopPages/Result[1]/Uri2/Split"),
              "/shop/catalogue/section/books/children/ item.htm");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/TopPages/Result[2]/Uri2/Split"),
              "kept as written");
}

// ---- Bad input -------------------------------------------------------------------------------

TEST_F(ReportClasses, HostileLogTextGivesAWellFormedDocument) {
    // The bytes of the log: not UTF-8, so the binding reads them as Latin-1.
    const std::string bytes =
        "/a]]>b<&c\x01"
        "d\xE9.htm\r]]>";
    const std::string text = TextCodec::BytesToText(bytes);
    auto engine = std::make_shared<FixtureEngine>();
    engine->rows = {{text, {{"Hits", Count(1)}, {"Visits", Count(1)}, {"Bytes", Count(1)}}}};
    ScopedEngine scoped(engine);
    auto run = world.NewRun();
    Saved("TopUrls", *run);
    const auto doc = LoadFile(XmlOf(*run, "TopUrls"));
    ASSERT_NE(doc, nullptr) << platform::read_file(XmlOf(*run, "TopUrls")).value_or("");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"), TextCodec::XmlSafeText(text));
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"),
              "/a]]>b<&cd\xC3\xA9.htm\r]]>");
}

// ---- What the frame absorbs and reports ------------------------------------------------------

class ThrowingEngine : public FixtureEngine {
public:
    std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t) override {
        throw std::runtime_error("the engine went away");
    }
};

TEST_F(ReportClasses, AFailingSaveIsReportedAndKeepsTheOldFile) {
    auto run = world.NewRun();
    ASSERT_TRUE(platform::write_file_atomic(XmlOf(*run, "TopUrls"), "<old/>"));
    auto engine = std::make_shared<ThrowingEngine>();
    engine->rows.resize(1);
    ScopedEngine scoped(engine);
    auto report = EngineBinding::NewReport("TopUrls");
    report->InitRun(*run);
    const ReportOutcome outcome = report->SaveAnalysisToDisk(reports_test::Context());
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("the engine went away"), std::string::npos) << outcome.error;
    EXPECT_EQ(platform::read_file(XmlOf(*run, "TopUrls")), "<old/>");
    for (const auto& entry : fs::directory_iterator(run->Path_XmlSubFolderWithSlash()))
        EXPECT_EQ(entry.path().filename(), "TopUrls.xml") << "nothing left behind";

    fs::remove_all(run->Path_XmlSubFolderWithSlash());
    ScopedEngine other(std::make_shared<FixtureEngine>());
    const ReportOutcome no_folder = report->SaveAnalysisToDisk(reports_test::Context());
    EXPECT_FALSE(no_folder.ok);
    EXPECT_NE(no_folder.error.find("XML"), std::string::npos) << no_folder.error;
}

TEST_F(ReportClasses, AnUnreadableFileIsReportedNotRenderedAsNoData) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    auto run = world.NewRun();
    auto report = EngineBinding::NewReport("TopImages");
    report->InitRun(*run);
    ASSERT_TRUE(platform::write_file_atomic(XmlOf(*run, "TopImages"), "<ReportInfo><Tot"));
    const ReportOutcome outcome = report->CreateReports(reports_test::Context());
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.error.find("TopImages.xml"), std::string::npos) << outcome.error;
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kHtml, "TopImages.htm")));
    EXPECT_EQ(platform::read_file(XmlOf(*run, "TopImages")), "<ReportInfo><Tot") << "kept";

    fs::remove(XmlOf(*run, "TopImages"));
    EXPECT_FALSE(report->CreateReports(reports_test::Context()).ok) << "a missing file too";
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kHtml, "TopImages.htm")));
}

TEST_F(ReportClasses, AFailedChartExportIsDrawnAgainForTheNextFormat) {
    ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("TopImages").get()));
    auto run = world.NewRun(" 1  2 ");
    auto report = Saved("TopImages", *run);
    captured.fail_next = true;
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    ASSERT_EQ(captured.paths.size(), 2U) << "HTML failed, so Word draws its own";
    EXPECT_EQ(captured.paths[0], FileOf(*run, ClsReportFormat::kHtml, "TopImages.png"));
    EXPECT_EQ(captured.paths[1], FileOf(*run, ClsReportFormat::kWord, "TopImages.png"));
    EXPECT_FALSE(fs::exists(captured.paths[0]));
    EXPECT_TRUE(fs::exists(captured.paths[1]));
}

TEST_F(ReportClasses, AChartIsDrawnOnceAndCopiedIntoTheOtherFormat) {
    ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("TopImages").get()));
    auto run = world.NewRun(" 1  2  3 ");
    auto report = Saved("TopImages", *run);
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    ASSERT_EQ(captured.charts.size(), 1U);
    EXPECT_EQ(platform::read_file(FileOf(*run, ClsReportFormat::kWord, "TopImages.png")), "PNG");
    EXPECT_FALSE(fs::exists(FileOf(*run, ClsReportFormat::kCsv, "TopImages.png")));
    const auto& points = captured.charts.front().Points(0);
    ASSERT_EQ(points.size(), 7U) << "the blank point and six rows";
    EXPECT_EQ(points[1].value, 980);
    EXPECT_EQ(points[1].label, "/products/item1.htm") << "the address once";
    EXPECT_EQ(points[6].color, ClsSeriesColors::DataPointRgb(6));
}

TEST_F(ReportClasses, AMissingTemplateStillGivesAPictureWithTheMessage) {
    fs::remove(world.ChartsFolder() + "TopImages.tee");
    ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("TopImages").get()));
    auto run = world.NewRun(" 1  2 ");
    auto report = Saved("TopImages", *run);
    EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
    ASSERT_EQ(captured.charts.size(), 1U);
    const std::vector<std::string> lines = captured.charts.front().MessageLines();
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[0], "Error!");
    EXPECT_EQ(lines[5], "  Charts/TopImages.tee");
    EXPECT_TRUE(fs::exists(FileOf(*run, ClsReportFormat::kWord, "TopImages.png")));
}

// ---- Loading only the rows the pages show
// --------------------------------------------------------

TEST(ReportDocumentReader, CutsResultsToTheRowsAsked) {
    common_test::TempDir dir;
    const std::string path = dir.str("TopUrls.xml");
    ASSERT_TRUE(fs::copy_file(LV_REPORTS_TEST_DATA "/reports/TopUrls.xml", path));
    std::string error;
    const auto cut = ReportDocumentReader::Load(path, 25, error);
    ASSERT_NE(cut, nullptr) << error;
    const auto whole = ReportDocumentReader::Load(path, -1, error);
    ASSERT_NE(whole, nullptr) << error;
    xmlNode* cut_results =
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(cut.get()), "/ReportInfo/Results");
    EXPECT_EQ(xmlChildElementCount(cut_results), 25U);
    EXPECT_EQ(Text(cut.get(), "/ReportInfo/Results/Result[25]/Uri2/Split"),
              Text(whole.get(), "/ReportInfo/Results/Result[25]/Uri2/Split"));
    EXPECT_EQ(Text(cut.get(), "/ReportInfo/Totals/ResultsCount"), "40") << "the totals stay";
    EXPECT_EQ(Text(cut.get(), "/ReportInfo/General/Domain/Name"), "Example & Sons Shop");
    EXPECT_EQ(XMLUtils::GetAttribute(xmlDocGetRootElement(cut.get()), "Version", false), "1");
    EXPECT_EQ(xmlChildElementCount(XMLUtils::SelectSingleNode(xmlDocGetRootElement(whole.get()),
                                                              "/ReportInfo/Results")),
              40U);

    ASSERT_TRUE(platform::write_file_atomic(path, "<ReportInfo><Totals>"));
    EXPECT_EQ(ReportDocumentReader::Load(path, 25, error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReportDocumentReader::Load(dir.str("missing.xml"), -1, error), nullptr);
    EXPECT_EQ(error, "No such file or directory");
}

// Line ends in a CDATA section (a file not written by the writer, which never puts a CR there):
// the cut document has the whole one's, as XML reads them ("\r\n" and a lone "\r" are "\n").
TEST(ReportDocumentReader, ACutDocumentReadsCDataLineEndsAsTheWholeOneDoes) {
    common_test::TempDir dir;
    const std::string path = dir.str("Hand.xml");
    ASSERT_TRUE(platform::write_file_atomic(
        path,
        "<ReportInfo><General><Comments><![CDATA[one\r\ntwo\rthree]]></Comments></General>\n"
        "<Results>\n<Result Index=\"1\"><Uri2><Raw><![CDATA[/a\rb]]></Raw><Split>x<![CDATA["
        "c\r\nd]]></Split></Uri2></Result>\n<Result Index=\"2\"><Uri2><Raw><![CDATA[/e]]>"
        "</Raw></Uri2></Result>\n</Results></ReportInfo>\n"));
    std::string error;
    const auto cut = ReportDocumentReader::Load(path, 1, error);
    ASSERT_NE(cut, nullptr) << error;
    const auto whole = ReportDocumentReader::Load(path, -1, error);
    ASSERT_NE(whole, nullptr) << error;
    for (const char* at : {"/ReportInfo/General/Comments", "/ReportInfo/Results/Result[1]/Uri2/Raw",
                           "/ReportInfo/Results/Result[1]/Uri2/Split"}) {
        EXPECT_EQ(Text(cut.get(), at), Text(whole.get(), at)) << at;
        EXPECT_EQ(Text(cut.get(), at).find('\r'), std::string::npos) << at;
    }
    EXPECT_EQ(Text(cut.get(), "/ReportInfo/General/Comments"), "one\ntwo\nthree");
    EXPECT_EQ(Text(cut.get(), "/ReportInfo/Results/Result[1]/Uri2/Split"), "xc\nd");
}

TEST_F(ReportClasses, APageIsTheSameWhetherTheRowsItDoesNotShowWereLoaded) {
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("TopUrls").get()));
    auto html_only = world.NewRun(" 1 ", 10);  // the 30 rows after the 25 charted ones are left
    auto with_csv = world.NewRun(" 1  3 ", 10);
    EXPECT_TRUE(Saved("TopUrls", *html_only)->CreateReports(reports_test::Context()).ok);
    EXPECT_TRUE(Saved("TopUrls", *with_csv)->CreateReports(reports_test::Context()).ok);
    const auto page = [](const ClsRunSettings& run) {
        return platform::read_file(FileOf(run, ClsReportFormat::kHtml, "TopUrls.htm"))
            .value_or("no page");
    };
    EXPECT_EQ(page(*html_only), page(*with_csv));
    EXPECT_NE(page(*html_only).find("/products/item10.htm"), std::string::npos);
    ASSERT_EQ(captured.charts.size(), 2U);
    EXPECT_EQ(captured.charts[0].Points(0), captured.charts[1].Points(0));
}

// The TopUrls fixture with its rows repeated until there are `rows` of them, numbered on.
XMLUtils::XmlDocPtr ManyRows(long rows) {
    auto doc = LoadFixture("TopUrls");
    xmlNode* results =
        XMLUtils::SelectSingleNode(xmlDocGetRootElement(doc.get()), "/ReportInfo/Results");
    std::vector<xmlNode*> originals;
    for (xmlNode* row = results->children; row != nullptr; row = row->next)
        if (row->type == XML_ELEMENT_NODE) originals.push_back(row);
    for (long index = static_cast<long>(originals.size()) + 1; index <= rows; ++index) {
        xmlNode* copy = xmlDocCopyNode(
            originals[static_cast<std::size_t>(index) % originals.size()], doc.get(), 1);
        xmlSetProp(copy, BAD_CAST "Index", BAD_CAST std::to_string(index).c_str());
        xmlAddChild(results, copy);
    }
    return doc;
}

TEST_F(ReportClasses, ALargeDocumentRendersAsOneRenderedFormatByFormat) {
    // 2 MB and more: the formats at once, each on a copy; 16 MB and more with a CSV: loaded in
    // parts, the pages from the first, the CSV part by part. Every file is what the whole document
    // rendered through the same stylesheet gives.
    world.InstallStylesheets(LV_GENERATED_XSL_DIR);
    for (const long rows : {15000L, 110000L}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        ScopedEngine scoped(std::make_shared<FixtureEngine>(ManyRows(rows).get()));
        for (const char* formats : {" 1  2  3 ", " 1  2 "}) {
            auto run = world.NewRun(formats);
            auto report = Saved("TopUrls", *run);
            const std::string xml = XmlOf(*run, "TopUrls");
            ASSERT_GE(fs::file_size(xml), rows > 20000 ? 16U << 20 : 2U << 20);
            ASSERT_TRUE(report->CreateReports(reports_test::Context()).ok);
            std::string error;
            const auto whole = ReportDocumentReader::Load(xml, -1, error);
            ASSERT_NE(whole, nullptr) << error;
            for (const ClsReportFormat& format : run->ReportFormats()) {
                if (!format.Selected) continue;
                const std::string made =
                    FileOf(*run, format.Id(), std::string("TopUrls") + format.DotExt());
                const std::string expected = world.dir().str("expected" + format.DotExt());
                ASSERT_TRUE(ReportTransforms::TransformReport(
                    whole.get(), format, expected, *report, reports_test::RenderContext()));
                EXPECT_EQ(platform::read_file(made), platform::read_file(expected))
                    << formats << " " << made;
            }
        }
    }
}

// ---- Stylesheet parameters -------------------------------------------------------------------

class ProbedParameters : public ReportClasses {
protected:
    // The HTML page of TopImages rendered through a stylesheet that prints its parameters.
    std::string Probe(std::int32_t results_count, bool charts) {
        world.InstallStylesheet(LV_REPORTS_TEST_DATA "/report-transforms/params.xsl",
                                "TopImages-htm.xsl");
        ScopedEngine scoped(std::make_shared<FixtureEngine>(LoadFixture("TopImages").get()));
        auto run = world.NewRun(" 1 ", results_count, charts);
        auto report = Saved("TopImages", *run);
        EXPECT_TRUE(report->CreateReports(reports_test::Context()).ok);
        return platform::read_file(FileOf(*run, ClsReportFormat::kHtml, "TopImages.htm"))
            .value_or("");
    }
};

TEST_F(ProbedParameters, RowsCountAndIncludeChart) {
    EXPECT_NE(Probe(25, true).find("rows=25;chart=1"), std::string::npos);
    EXPECT_NE(Probe(-1, true).find("rows=6;chart=1"), std::string::npos) << "the file's count";
    EXPECT_NE(Probe(-1, false).find("rows=6;chart=0"), std::string::npos);
    captured.fail_next = true;
    EXPECT_NE(Probe(10, true).find("rows=10;chart=0"), std::string::npos)
        << "no picture, no chart box";
}

TEST_F(ReportClasses, AllRowsWithoutAResultsCountAsksForEveryRow) {
    auto run = world.NewRun(" 1 ", -1);
    auto report = EngineBinding::NewReport("EntryPages");
    report->InitRun(*run);
    ASSERT_TRUE(platform::write_file_atomic(XmlOf(*run, "EntryPages"),
                                            "<ReportInfo><Totals/><Results/></ReportInfo>"));
    report->LoadAnalysisFromDisk();
    XslParameters parameters;
    report->AddParameters(parameters, ClsReportFormat::Standard(ClsReportFormat::kCsv));
    ASSERT_NE(parameters.Find("RowsCount"), nullptr);
    EXPECT_EQ(*parameters.Find("RowsCount"), "999999");
    EXPECT_EQ(*parameters.Find("IncludeChart"), "1") << "charts on; CSV carries none";
}

}  // namespace
// A document whose file goes on with zero bytes after it (a file system that lost the end of a
// write keeps its length and reads zeros there) loads cut exactly when it loads whole: libxml2's
// parser takes a zero byte after the document for the end of the file, which its streaming reader
// did not. A zero byte inside the document spoils it both ways; a UTF-16 document, whose zero
// bytes are halves of its characters, loads both ways.
TEST(ReportDocumentReader, ZeroBytesEndADocumentCutAsTheyEndItWhole) {
    const std::string doc =
        "<ReportInfo><Results><Result Index=\"1\"/><Result Index=\"2\"/></Results></ReportInfo>";
    std::string utf16 = "\xFF\xFE";
    for (const char c : doc + "\n") utf16 += std::string{c, '\0'};
    const struct {
        std::string bytes;
        bool loads;
    } cases[] = {
        {doc + "\n" + std::string(64, '\0'), true},
        {doc + std::string(1, '\0') + "<after/>", true},
        {doc.substr(0, 30) + std::string(1, '\0') + doc.substr(30), false},
        {std::string(1, '\0') + doc, false},
        {utf16, true},
    };
    for (const auto& c : cases) {
        common_test::TempDir dir;
        const std::string path = dir.str("Zeros.xml");
        ASSERT_TRUE(platform::write_file_atomic(path, c.bytes));
        std::string error;
        const auto whole = ReportDocumentReader::Load(path, -1, error);
        EXPECT_EQ(whole != nullptr, c.loads) << error;
        const auto cut = ReportDocumentReader::Load(path, 1, error);
        EXPECT_EQ(cut != nullptr, c.loads) << error;
        if (!whole || !cut) continue;
        const auto rows = [](xmlDoc* d) {
            return xmlChildElementCount(
                XMLUtils::SelectSingleNode(xmlDocGetRootElement(d), "/ReportInfo/Results"));
        };
        EXPECT_EQ(rows(cut.get()), 1U);
        EXPECT_EQ(rows(whole.get()), 2U);
    }
}
// Bytes that are not UTF-8 (an overlong form, a surrogate) in a document read as UTF-8 spoil it
// whole and cut alike, also in a row the cut leaves out, where the reader passes some of them.
TEST(ReportDocumentReader, BytesThatAreNotUtf8SpoilADocumentCutAsWhole) {
    const std::string bad = "\xC0\xA4";
    const auto doc = [](const std::string& head, const std::string& second_row) {
        return head + "<ReportInfo><Results><Result Index=\"1\"/>" + second_row +
               "</Results></ReportInfo>\n";
    };
    const struct {
        std::string bytes;
        bool loads;
    } cases[] = {
        {doc("", "<Result Index=\"2\"><Raw><![CDATA[a" + bad + "]]></Raw></Result>"), false},
        {doc("<?xmv v?>\n", "<Result Index=\"2\"><Raw><![CDATA[a" + bad + "]]></Raw></Result>"),
         false},
        {doc("", "<Result Index=\"2\" Name=\"a" + bad + "\"/>"), false},
        {doc("", "<Result Index=\"2\">a" + bad + "</Result>"), false},
        {doc("", "<Result Index=\"2\"><Raw><![CDATA[caf\xC3\xA9]]></Raw></Result>"), true},
        {doc("", "<Result Index=\"2\"><Raw><![CDATA[a\xE0\x81\x81]]></Raw></Result>"), false},
        {doc("", "<Result Index=\"2\"><Raw><![CDATA[a\xED\xA0\x80]]></Raw></Result>"), false},
        // Declared otherwise, the same bytes are characters of that encoding.
        {doc("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n",
             "<Result Index=\"2\"><Raw><![CDATA[a" + bad + "]]></Raw></Result>"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        common_test::TempDir dir;
        const std::string path = dir.str("Bytes.xml");
        ASSERT_TRUE(platform::write_file_atomic(path, c.bytes));
        std::string error;
        EXPECT_EQ(ReportDocumentReader::Load(path, -1, error) != nullptr, c.loads) << error;
        EXPECT_EQ(ReportDocumentReader::Load(path, 1, error) != nullptr, c.loads) << error;
    }
}
// A character the reader's blocks cut in two is still one character: whatever the padding before
// it, a two- and a four-byte character load in a cut document, and a bad byte after them spoils it.
TEST(ReportDocumentReader, ACharacterAcrossTheReadersBlocksIsStillUtf8) {
    for (std::size_t pad = 3990; pad < 4130; ++pad) {
        for (const bool bad : {false, true}) {
            SCOPED_TRACE(std::to_string(pad) + (bad ? " bad" : ""));
            const std::string bytes =
                "<ReportInfo><Results><Result Index=\"1\"/><Result Index=\"2\"><Raw><![CDATA[" +
                std::string(pad, 'p') + "caf\xC3\xA9 \xF0\x9D\x84\x9E" + (bad ? "\xC0\xA4" : "") +
                "]]></Raw></Result></Results></ReportInfo>\n";
            common_test::TempDir dir;
            const std::string path = dir.str("Blocks.xml");
            ASSERT_TRUE(platform::write_file_atomic(path, bytes));
            std::string error;
            EXPECT_EQ(ReportDocumentReader::Load(path, 1, error) != nullptr, !bad) << error;
        }
    }
}
// A row cut from a document written out reads as the same row of the whole document: the cut
// keeps the encoding the file declares, so characters beyond ASCII in an attribute are written
// as they stand, not as character references.
TEST(ReportDocumentReader, ACutRowIsWrittenOutAsTheWholeDocumentsRow) {
    common_test::TempDir dir;
    const std::string path = dir.str("Wide.xml");
    ASSERT_TRUE(platform::write_file_atomic(
        path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ReportInfo><Results><Result "
              "Index=\"1\" Name=\"caf\xC3\xA9 \xF0\x9F\x8D\xB5\"/></Results></ReportInfo>\n"));
    std::string error;
    const auto whole = ReportDocumentReader::Load(path, -1, error);
    ASSERT_NE(whole, nullptr) << error;
    const auto cut = ReportDocumentReader::Load(path, 1, error);
    ASSERT_NE(cut, nullptr) << error;
    const auto row = [](xmlDoc* d) {
        xmlNode* rows = XMLUtils::SelectSingleNode(xmlDocGetRootElement(d), "/ReportInfo/Results");
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlNodeDump(buffer, d, xmlFirstElementChild(rows), 0, 0);
        std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        return text;
    };
    EXPECT_EQ(row(cut.get()), row(whole.get()));
    EXPECT_NE(row(cut.get()).find("caf\xC3\xA9"), std::string::npos) << row(cut.get());
}
