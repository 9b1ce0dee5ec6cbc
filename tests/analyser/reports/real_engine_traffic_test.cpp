// The reports on pages, files, traffic and time against the real engine, on small logs written
// here to show one rule each (directory depths, equal paths, viewing times, visit lengths, a visit
// across midnight, daylight-saving changes), on generated logs of 45 and 10 days (the day
// charts), and with all seventeen saved from one generated log, whose totals equal the engine
// driver's.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "analyser/common/content_types.h"
#include "analyser/common/lv_date.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart_model.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_writer.h"
#include "analyser/reports/run_state.h"
#include "tests/analyser/reports/real_engine_run.h"
#include "tests/analyser/reports/report_classes_support.h"

namespace {

using reports_test::LoadFile;
using reports_test::RealEngineRun;
using reports_test::Text;

// Shared by each written hit, so clients in these logs differ by address alone. The page timing
// test also depends on it being a browser that the user-agent table knows.
constexpr std::string_view kBrowser =
    "Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US; rv:1.8.0.4) Gecko/20060508 Firefox/1.5.0.4";

// A request at a UTC time, as the combined log format writes it.
struct Hit {
    std::string client;
    std::chrono::sys_seconds when;
    std::string url;
    long bytes = 1000;
};

// Builds the time from calendar parts without a time zone, so the result does not depend on the
// zone of the machine running the test.
std::chrono::sys_seconds Utc(int year, int month, int day, int hour, int minute, int second) {
    const std::chrono::sys_days date = std::chrono::year{year} / month / day;
    return date + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

// Writes one line per hit in the order given, without sorting. The offset can be a fixed +0000
// because sys_seconds is formatted as UTC. Status 200 and an empty referrer ("-") are the same for
// each line, and the URL goes in unescaped, so it must hold no spaces or quotes.
std::string LogText(const std::vector<Hit>& hits) {
    std::string text;
    for (const Hit& hit : hits)
        text += fmt::format(
            "{} - - [{:%d/%b/%Y:%H:%M:%S} +0000] \"GET {} HTTP/1.1\" 200 {} \"-\" \"{}\"\n",
            hit.client, hit.when, hit.url, hit.bytes, kBrowser);
    return text;
}

// One visit per page sequence (a client of its own each), a minute between its pages.
std::vector<Hit> Visits(const std::vector<std::vector<std::string>>& paths) {
    std::vector<Hit> hits;
    const auto start = Utc(2006, 7, 3, 10, 0, 0);
    for (std::size_t v = 0; v < paths.size(); ++v)
        for (std::size_t p = 0; p < paths[v].size(); ++p)
            hits.push_back({.client = fmt::format("192.0.2.{}", v + 1),
                            .when = start + std::chrono::minutes(p),
                            .url = paths[v][p]});
    return hits;
}

// Takes a log through the engine and the report classes and returns the saved documents, parsed
// again from disk. The engine lives only inside SaveFromLog, while the run and the reports stay in
// the fixture, so a test can still call CreateReports on them afterwards, with the engine already
// unbound.
class RealEngineTraffic : public reports_test::ReportClasses {
protected:
    // Analyses the hits with the real engine and saves the reports; the run's documents by id.
    std::map<std::string, XMLUtils::XmlDocPtr> SaveFrom(const std::vector<Hit>& hits,
                                                        const std::vector<std::string>& ids,
                                                        RealEngineRun::Setup setup = {}) {
        // The counter gives each call in a test a file of its own (access1.log, access2.log), so
        // tests that loop over cases do not overwrite an earlier log.
        const std::string log = world.dir().str(fmt::format("access{}.log", ++logs_));
        EXPECT_TRUE(platform::write_file_atomic(log, LogText(hits)));
        return SaveFromLog(log, ids, setup);
    }
    // Failures are recorded with EXPECT because the ASSERT macros return without a value and do
    // not compile in a function that returns a map. A test therefore goes on after a failed
    // analysis and reports the differences that follow from it.
    std::map<std::string, XMLUtils::XmlDocPtr> SaveFromLog(const std::string& log,
                                                           const std::vector<std::string>& ids,
                                                           RealEngineRun::Setup setup = {}) {
        run_ = world.NewRun(" 1 ", -1);
        std::map<std::string, XMLUtils::XmlDocPtr> documents;
        // Must be alive while the reports are saved below, since they take their figures from the
        // bound engine. Its destructor unbinds the engine on return; the documents are unaffected
        // because they were loaded from the files.
        RealEngineRun engine(setup);
        EXPECT_TRUE(engine.Analyse({log}));
        for (const std::string& id : ids) {
            // Reports are appended and never cleared, so reports_[i] belongs to ids[i] only for
            // the first call in a test. The chart tests rely on this and call SaveFromLog once.
            reports_.push_back(Saved(id, *run_));
            documents[id] = LoadFile(XmlOf(*run_, id));
            EXPECT_NE(documents[id], nullptr) << id;
        }
        return documents;
    }

    std::unique_ptr<ClsRunSettings> run_;
    std::vector<std::unique_ptr<IReport>> reports_;

private:
    int logs_ = 0;
};

xmlNode* Root(const XMLUtils::XmlDocPtr& doc) {
    return xmlDocGetRootElement(doc.get());
}

// Counts the selected node and the element siblings after it, without looking at their names. The
// path must therefore lead to the first of a list of like elements, such as the Result rows; when
// nothing matches the count is 0.
std::size_t Count(const XMLUtils::XmlDocPtr& doc, const char* xpath) {
    std::size_t count = 0;
    for (xmlNode* node = XMLUtils::SelectSingleNode(Root(doc), xpath); node != nullptr;
         node = xmlNextElementSibling(node))
        ++count;
    return count;
}

// ---- Top directories -------------------------------------------------------------------------

TEST_F(RealEngineTraffic, TopDirectoriesCountsEveryHitUnderThePrefixOfTheRunsDepth) {
    const auto at = Utc(2006, 7, 3, 10, 0, 0);
    // Three clients with one visit each. The repeated line separates hits from visits: it adds a
    // hit to /a/b/ but no visit.
    const std::vector<Hit> hits = {{.client = "192.0.2.1", .when = at, .url = "/a/b/c.htm"},
                                   {.client = "192.0.2.1", .when = at, .url = "/a/b/c.htm"},
                                   {.client = "192.0.2.2", .when = at, .url = "/a/x.htm"},
                                   {.client = "192.0.2.3", .when = at, .url = "/index.htm"}};
    struct Case {
        std::int32_t depth;
        const char* prefix;
        const char* hits;
        const char* visits;
    };
    // Depth 1 gathers both /a/b/c.htm hits and /a/x.htm under /a/: 3 hits by 2 clients. Depth 2
    // leaves /a/b/ with 2 hits by 1 client, since /a/x.htm lies too high. Depth 0 puts the 4 hits
    // of 3 clients under "/". A URL that is not deep enough gets no row, hence the single result
    // in each case.
    for (const Case& c :
         {Case{1, "/a/", "3", "2"}, Case{2, "/a/b/", "2", "1"}, Case{0, "/", "4", "3"}}) {
        const auto docs = SaveFrom(hits, {"TopDirectories"}, {.top_directories_depth = c.depth});
        const auto& doc = docs.at("TopDirectories");
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "1") << c.depth;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"), c.prefix) << c.depth;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@Hits"), c.hits) << c.depth;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@Visits"), c.visits) << c.depth;
    }
}

// ---- Path analysis ---------------------------------------------------------------------------

TEST_F(RealEngineTraffic, PathAnalysisCountsEqualPathsTogetherAndOnePagePathsOnlyInTheTotal) {
    // The fourth visit has one page only, because the type table gives gif another content type
    // than htm. Two equal paths, one shorter path and this one make 4 visits but 2 rows.
    const auto docs = SaveFrom(Visits({{"/a.htm", "/b.htm", "/c.htm"},
                                       {"/a.htm", "/b.htm", "/c.htm"},
                                       {"/a.htm", "/b.htm"},
                                       {"/a.htm", "/logo.gif"}}),
                               {"PathAnalysis"});
    const auto& doc = docs.at("PathAnalysis");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visits"), "4") << "the one-page path counts";
    // The path with more visits comes first: a, b, c with 2 visits, then a, b with 1. A path that
    // is the beginning of another stays a row of its own.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/@Index"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/@Visits"), "2");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/VisitPath/@VisitPagesCount"), "3");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/VisitPath/VisitPage[3]/Uri2/Raw"),
              "/c.htm");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/@Visits"), "1");
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/VisitPath/VisitPage[2]/Uri2/Raw"),
              "/b.htm");

    // With depth 3 the five-page path is cut to a, b, c and so equals the second visit: one row, 2
    // visits, 3 pages.
    const auto cut = SaveFrom(Visits({{"/a.htm", "/b.htm", "/c.htm", "/d.htm", "/e.htm"},
                                      {"/a.htm", "/b.htm", "/c.htm"}}),
                              {"PathAnalysis"}, {.path_analysis_depth = 3});
    const auto& merged = cut.at("PathAnalysis");
    EXPECT_EQ(Text(merged.get(), "/ReportInfo/Totals/ResultsCount"), "1");
    EXPECT_EQ(Text(merged.get(), "/ReportInfo/Results/Result/@Visits"), "2");
    EXPECT_EQ(Text(merged.get(), "/ReportInfo/Results/Result/VisitPath/@VisitPagesCount"), "3");
}

// ---- Pages viewed shortest -------------------------------------------------------------------

TEST_F(RealEngineTraffic, PagesViewedShortestGivesTheAverageAndTheMedianOfTheViews) {
    // Each visit views /p.htm for the given seconds, then /q.htm (its last page, never timed).
    const auto views = [](const std::vector<int>& seconds) {
        // One client per duration, so the views are separate visits and their times do not run
        // into each other. The gap to the /q.htm request is what the engine can take as the
        // viewing time of /p.htm.
        std::vector<Hit> hits;
        const auto start = Utc(2006, 7, 3, 10, 0, 0);
        for (std::size_t v = 0; v < seconds.size(); ++v) {
            const std::string client = fmt::format("192.0.2.{}", v + 1);
            hits.push_back({.client = client, .when = start, .url = "/p.htm"});
            hits.push_back({.client = client,
                            .when = start + std::chrono::seconds(seconds[v]),
                            .url = "/q.htm"});
        }
        return hits;
    };
    struct Case {
        std::vector<int> seconds;
        const char* views;
        const char* total;
        const char* average;
        const char* median;
    };
    // 10 + 20 + 90 is 120, over 3 views 40, and the middle value is 20. With 31 added the total is
    // 151; 151 / 4 = 37.75 is expected as 37, so the average is cut, not rounded. The sorted
    // values are 10, 20, 31, 90, and the median (20 + 31) / 2 = 25.5 becomes 25. Giving 31 last
    // shows that the order of the visits does not matter.
    for (const Case& c : {Case{{10, 20, 90}, "3", "120", "40", "20"},
                          Case{{10, 20, 90, 31}, "4", "151", "37", "25"}}) {
        // The default setup loads the user-agent table, which this test needs: views are timed for
        // known browsers.
        const auto docs = SaveFrom(views(c.seconds), {"PagesViewedShortest"});
        const auto& doc = docs.at("PagesViewedShortest");
        // One row only, because /q.htm ends each visit and so has no viewing time.
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "1") << c.views;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/Uri2/Raw"), "/p.htm");
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@PageViews"), c.views);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@TotalSeconds"), c.total);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@AverageSeconds"), c.average);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result/@MedianSeconds"), c.median);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/TotalSeconds"), c.total);
    }
}

// ---- Visit durations -------------------------------------------------------------------------

TEST_F(RealEngineTraffic, VisitLengthsFallIntoTheirMinuteClasses) {
    struct Case {
        int seconds;  // -1: one hit only
        const char* description;
    };
    // The values sit on the class borders. A class includes its lower bound and excludes its upper
    // one: 59 seconds is still "0-1" and 60 is already "1-2"; 1799 is 29 minutes 59 seconds, and
    // 1800 opens "30+".
    const std::vector<Case> cases = {{-1, "0"},   {1, "0-1"},      {59, "0-1"},
                                     {60, "1-2"}, {1799, "29-30"}, {1800, "30+"}};
    std::vector<Hit> hits;
    const auto start = Utc(2006, 7, 3, 10, 0, 0);
    for (std::size_t v = 0; v < cases.size(); ++v) {
        const std::string client = fmt::format("192.0.2.{}", v + 1);
        hits.push_back({.client = client, .when = start, .url = "/a.htm"});
        // A visit with a single hit has no length to measure and belongs to the class "0", apart
        // from "0-1", where a visit of one second goes.
        if (cases[v].seconds >= 0)
            hits.push_back({.client = client,
                            .when = start + std::chrono::seconds(cases[v].seconds),
                            .url = "/b.htm"});
    }
    const auto docs = SaveFrom(hits, {"VisitDurations"});
    const auto& doc = docs.at("VisitDurations");
    // The class "0", thirty classes of one minute from "0-1" to "29-30", and "30+" make 32. The
    // six visits fill only five of them, so empty classes must be written as rows too.
    EXPECT_EQ(Count(doc, "/ReportInfo/Results/Result"), 32U);
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/ResultsCount"), "32");
    // Also shows that a pause of exactly 1800 seconds between two hits does not split the visit;
    // otherwise there would be a seventh.
    EXPECT_EQ(Text(doc.get(), "/ReportInfo/Totals/Visits"), "6");
    std::map<std::string, int> expected;
    // Two cases share "0-1", so the expected visits are counted per class: 2 there and 1 in each
    // of the others.
    for (const Case& c : cases) ++expected[c.description];
    for (const auto& [description, visits] : expected)
        EXPECT_EQ(
            Text(
                doc.get(),
                ("/ReportInfo/Results/Result[@Description='" + description + "']/@Visits").c_str()),
            std::to_string(visits))
            << description;
}

// ---- Days, midnight and daylight saving ------------------------------------------------------

TEST_F(RealEngineTraffic, AVisitAcrossMidnightCountsForTheDayItBegan) {
    // Monday 3 July 2006, 23:50, to Tuesday 00:10: 1200 seconds.
    const std::vector<Hit> hits = {
        {.client = "192.0.2.1", .when = Utc(2006, 7, 3, 23, 50, 0), .url = "/a.htm"},
        {.client = "192.0.2.1", .when = Utc(2006, 7, 4, 0, 0, 30), .url = "/b.htm"},
        {.client = "192.0.2.1", .when = Utc(2006, 7, 4, 0, 10, 0), .url = "/c.htm"}};
    // One log saved as five reports, because each of them has to assign the same visit to a day,
    // an hour or a length.
    const auto docs = SaveFrom(
        hits, {"TotalsByDay", "TotalsByHour", "VisitsSummary", "VisitsPerDay", "VisitDurations"});
    const auto& per_day = docs.at("VisitsPerDay");
    // This report has rows for days on which a visit began, so Tuesday is missing although it has
    // hits. The 1200 seconds stay whole with Monday and are not divided at midnight.
    EXPECT_EQ(Text(per_day.get(), "/ReportInfo/Totals/ResultsCount"), "1") << "no Tuesday";
    EXPECT_EQ(Text(per_day.get(), "/ReportInfo/Results/Result/@Date"), "7/3/2006");
    EXPECT_EQ(Text(per_day.get(), "/ReportInfo/Results/Result/@TotalSeconds"), "1200");

    // Hits count on the day they happen and visits on the day they begin, so Tuesday has a row
    // with 2 hits and 0 visits.
    const auto& by_day = docs.at("TotalsByDay");
    EXPECT_EQ(Text(by_day.get(), "/ReportInfo/Results/Result[1]/@Date"), "7/3/2006");
    EXPECT_EQ(Text(by_day.get(), "/ReportInfo/Results/Result[1]/@Visits"), "1");
    EXPECT_EQ(Text(by_day.get(), "/ReportInfo/Results/Result[2]/@Date"), "7/4/2006");
    EXPECT_EQ(Text(by_day.get(), "/ReportInfo/Results/Result[2]/@Hits"), "2");
    EXPECT_EQ(Text(by_day.get(), "/ReportInfo/Results/Result[2]/@Visits"), "0");

    const auto& summary = docs.at("VisitsSummary");
    // In these day results index 1 is Monday and index 2 is Tuesday.
    EXPECT_EQ(Text(summary.get(), "/ReportInfo/Results/DayResults/Day[@Index='1']/@Visits"), "1");
    EXPECT_EQ(Text(summary.get(), "/ReportInfo/Results/DayResults/Day[@Index='2']/@Visits"), "0");
    EXPECT_EQ(Text(summary.get(), "/ReportInfo/Results/DayResults/Day[@Index='2']/@Hits"), "2");
    // Monday wins with 1 visit and 1 hit over Tuesday with 2 hits and no visit, and hour 23 wins
    // over hour 0 in the same way: hits do not decide which is busiest.
    EXPECT_EQ(Text(summary.get(), "/ReportInfo/Results/BusiestDate/@Date"), "7/3/2006");
    EXPECT_EQ(Text(summary.get(), "/ReportInfo/Results/ByHour/@BusiestHourIndex"), "23");

    const auto& hours = docs.at("TotalsByHour");
    EXPECT_EQ(Text(hours.get(), "/ReportInfo/Results/Result[@HourIndex='23']/@Visits"), "1");
    EXPECT_EQ(Text(hours.get(), "/ReportInfo/Results/Result[@HourIndex='0']/@Visits"), "0");
    EXPECT_EQ(Text(hours.get(), "/ReportInfo/Results/Result[@HourIndex='0']/@Hits"), "2");
    // 1200 seconds are exactly 20 minutes, and the lower bound belongs to the class.
    EXPECT_EQ(Text(docs.at("VisitDurations").get(),
                   "/ReportInfo/Results/Result[@Description='20-21']/@Visits"),
              "1");
}

// Checks two hazards of local time: finding the date when a day is not 24 hours long, and
// measuring a visit while the clock jumps. The logs are in UTC; only the zone in the setup makes
// them local.
TEST_F(RealEngineTraffic, DaysKeepTheirDatesAcrossDaylightSavingChanges) {
    // Sao Paulo moved its clocks from 5 November 2006 00:00 to 01:00: that day has no midnight.
    const std::vector<Hit> brazil = {
        {.client = "192.0.2.1", .when = Utc(2006, 11, 5, 2, 30, 0), .url = "/a.htm"},  // 4th 23:30
        {.client = "192.0.2.2", .when = Utc(2006, 11, 5, 3, 30, 0), .url = "/a.htm"},  // 5th 01:30
        {.client = "192.0.2.3", .when = Utc(2006, 11, 6, 14, 0, 0), .url = "/a.htm"}};
    // The offset goes from -3 to -2 hours at 03:00 UTC on the 5th, so that day lasts 23 hours.
    // Stepping from day to day by 24 hours would miss the start of the 6th by an hour; the three
    // rows must still carry three successive dates.
    const auto days = SaveFrom(brazil, {"TotalsByDay", "BandwidthByDay", "VisitsPerDay"},
                               {.zone = "America/Sao_Paulo"});
    for (const char* id : {"TotalsByDay", "BandwidthByDay", "VisitsPerDay"}) {
        const auto& doc = days.at(id);
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[1]/@Date"), "11/4/2006") << id;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[2]/@Date"), "11/5/2006") << id;
        EXPECT_EQ(Text(doc.get(), "/ReportInfo/Results/Result[3]/@Date"), "11/6/2006") << id;
    }

    // Berlin, 26 March 2006: 01:59 CET to 03:01 CEST is a visit of two minutes.
    const std::vector<Hit> berlin = {
        {.client = "192.0.2.1", .when = Utc(2006, 3, 26, 0, 59, 0), .url = "/a.htm"},
        {.client = "192.0.2.1", .when = Utc(2006, 3, 26, 1, 1, 0), .url = "/b.htm"}};
    // The clock jumps from 02:00 to 03:00 at 01:00 UTC. Subtracting the local times 01:59 and
    // 03:01 would give 62 minutes, or 3720 seconds; the real gap is 120. The hits still belong to
    // the local hours 1 and 3.
    const auto spring =
        SaveFrom(berlin, {"VisitsPerDay", "TotalsByHour"}, {.zone = "Europe/Berlin"});
    const auto& per_day = spring.at("VisitsPerDay");
    EXPECT_EQ(Text(per_day.get(), "/ReportInfo/Results/Result/@Date"), "3/26/2006");
    EXPECT_EQ(Text(per_day.get(), "/ReportInfo/Results/Result/@TotalSeconds"), "120");
    const auto& hours = spring.at("TotalsByHour");
    EXPECT_EQ(Text(hours.get(), "/ReportInfo/Results/Result[@HourIndex='1']/@Hits"), "1");
    EXPECT_EQ(Text(hours.get(), "/ReportInfo/Results/Result[@HourIndex='3']/@Hits"), "1");
}

// The day reports of a generated log of `days` days (45, 10, one): every day a row, oldest first;
// the charts show the first 31 days, one point per series each, labelled with their days.
class GeneratedDays : public RealEngineTraffic, public ::testing::WithParamInterface<int> {};

// Takes the expected labels from the saved TotalsByDay document and then compares the charts of
// the three reports with them, so document and chart are held to the same days.
TEST_P(GeneratedDays, DayChartsShowTheFirst31DaysLabelledMonthAndDay) {
    const int days = GetParam();
    const std::string log = world.dir().str("days.log");
    ASSERT_TRUE(reports_test::RunProgram(
        {LOGGEN_PATH, "-n", std::to_string(days * 200), "--days", std::to_string(days), "-o", log},
        world.dir().str("gen.out")));
    struct DayReport {
        const char* id;
        std::size_t series;
    };
    // The order must match the ids passed to SaveFromLog below, because a report is later found in
    // reports_ by its position in this array.
    const DayReport reports[] = {{"TotalsByDay", 3}, {"VisitsPerDay", 2}, {"BandwidthByDay", 2}};
    const auto docs = SaveFromLog(log, {"TotalsByDay", "VisitsPerDay", "BandwidthByDay"});
    const auto& by_day = docs.at("TotalsByDay");
    // An ASSERT, since the labels built from these rows are the reference for the charts below.
    ASSERT_EQ(Count(by_day, "/ReportInfo/Results/Result"), static_cast<std::size_t>(days));
    std::vector<std::string> labels;
    std::optional<LvDate::Date> previous;
    for (xmlNode* row = XMLUtils::SelectSingleNode(Root(by_day), "/ReportInfo/Results/Result");
         row != nullptr; row = xmlNextElementSibling(row)) {
        const std::string date = XMLUtils::GetAttribute(row, "Date", false);
        const std::optional<LvDate::Date> day = DateText::ParseGeneralDate(date);
        // Has to stop the test on failure: the optional is dereferenced in the next comparison.
        ASSERT_TRUE(day) << date;
        // The first row has no predecessor. For the others, a date exactly one day later rules out
        // gaps, duplicates and a wrong order at once.
        if (previous) {
            EXPECT_EQ(LvDate::AddDays(*previous, 1), *day) << "oldest first, each day";
        }
        previous = day;
        labels.push_back(DateText::ChartDayLabel(date));
    }
    // Cuts 45 labels to 31. The min keeps a shorter list as it is; a plain resize to 31 would pad
    // 10 labels with empty ones.
    labels.resize(std::min<std::size_t>(labels.size(), 31));

    for (const DayReport& report : reports) {
        // Charts of the earlier reports stay in the list, so the new one is recognised by the
        // count growing by exactly one and is then the last.
        const std::size_t before = captured.charts.size();
        // The address difference is the index of the report in the array, and so its place in
        // reports_.
        EXPECT_TRUE(reports_[&report - reports]->CreateReports(reports_test::Context()).ok)
            << report.id;
        ASSERT_EQ(captured.charts.size(), before + 1) << report.id;
        const ChartModel& chart = captured.charts.back();
        // Stops here on a mismatch, because the loop below asks for the points of each expected
        // series by index.
        ASSERT_EQ(chart.SeriesCount(), report.series) << report.id;
        for (std::size_t s = 0; s < report.series; ++s)
            EXPECT_EQ(chart.Points(s).size(), labels.size()) << report.id << " series " << s;
        std::vector<std::string> shown;
        // The labels are compared for the first series only; for the others the number of points
        // is enough.
        for (const auto& point : chart.Points(0)) shown.push_back(point.label);
        EXPECT_EQ(shown, labels) << report.id;
    }
}

// 45 days exceed the 31 of a chart, 10 stay below them, and one day gives a single point per
// series.
INSTANTIATE_TEST_SUITE_P(FortyFiveTenAndOneDays, GeneratedDays, ::testing::Values(45, 10, 1));

// ---- All seventeen against the engine driver -------------------------------------------------

// Where a document keeps a total and what the driver calls it.
struct DriverTotal {
    const char* xpath;  // in the document
    const char* key;    // in the driver's totals
};
// The id serves three times: for the report class to save, for the document in the map and for the
// report in the driver's output.
struct DriverCheck {
    const char* id;
    std::vector<DriverTotal> totals;
};

// The static tables are built on the first call and live until the program ends, so the returned
// reference stays valid. Reports with the same totals share a list. Adding a report here is enough
// to have it saved and compared, because the test takes its ids from this table.
const std::vector<DriverCheck>& DriverChecks() {
    static const std::vector<DriverTotal> content = {{"/ReportInfo/Totals/Hits", "hits"},
                                                     {"/ReportInfo/Totals/Visits", "visits"},
                                                     {"/ReportInfo/Totals/Bytes", "bytes"}};
    static const std::vector<DriverTotal> time = {{"/ReportInfo/Totals/Hits", "hits"},
                                                  {"/ReportInfo/Totals/PageViews", "page_views"},
                                                  {"/ReportInfo/Totals/Visits", "visits"}};
    // For reports that keep sent and received bytes apart. BandwidthByFile is not one of them: its
    // totals are hits, visits and bytes, so it uses the content list.
    static const std::vector<DriverTotal> bytes = {
        {"/ReportInfo/Totals/BytesSent", "bytes_sent"},
        {"/ReportInfo/Totals/BytesReceived", "bytes_received"}};
    static const std::vector<DriverCheck> checks = {
        {"TotalsByDayOfWeek", time},
        {"TotalsByDay", time},
        {"TotalsByHour", time},
        {"TopPrivateFiles", content},
        {"TopWebServices", content},
        {"TopOtherFiles", content},
        {"TopAttacks", content},
        {"TopDirectories", content},
        {"PagesViewedShortest",
         {{"/ReportInfo/Totals/PageViews", "page_views"},
          {"/ReportInfo/Totals/TotalSeconds", "total_seconds"}}},
        {"VisitsSummary",
         {{"/ReportInfo/Totals/WeekDays/@Hits", "weekday_hits"},
          {"/ReportInfo/Totals/WeekDays/@Visits", "weekday_visits"},
          {"/ReportInfo/Totals/WeekEndDays/@Visitors", "weekend_visitors"},
          {"/ReportInfo/Results/ByDay/@BusiestDayIndex", "busiest_day"},
          {"/ReportInfo/Results/ByHour/@SlowestHourIndex", "slowest_hour"},
          {"/ReportInfo/Results/BusiestDate/@Visits", "busiest_date_visits"}}},
        {"VisitsPerDay",
         {{"/ReportInfo/Totals/Visits", "visits"}, {"/ReportInfo/Totals/Visitors", "visitors"}}},
        {"VisitDurations",
         {{"/ReportInfo/Totals/Visits", "visits"}, {"/ReportInfo/Totals/PageViews", "page_views"}}},
        {"PathAnalysis", {{"/ReportInfo/Totals/Visits", "visits"}}},
        {"BandwidthByContentType", bytes},
        {"BandwidthByFile", content},
        {"BandwidthByDay", bytes},
        {"BandwidthByHour", bytes}};
    return checks;
}

// Brings a driver's total to a whole number for comparison with the document. Integers pass
// unchanged, without a detour through double that could lose digits; fractions are rounded, halves
// away from zero, so 2.5 gives 3. A value that is not a number throws.
long long DriverNumber(const nlohmann::json& value) {
    return value.is_number_integer() ? value.get<long long>() : std::llround(value.get<double>());
}

TEST_F(RealEngineTraffic, AllSeventeenFromOneLogCarryTheDriversTotals) {
    const std::string log = world.dir().str("access.log");
    ASSERT_TRUE(reports_test::RunProgram({LOGGEN_PATH, "-n", "20000", "--days", "3", "-o", log},
                                         world.dir().str("gen.out")));
    // The user agents must be on here because SaveFromLog uses the default setup, which loads
    // them; otherwise the two sides would time different page views.
    std::map<std::string, nlohmann::json> driver =
        reports_test::DriverReports(log, world.dir().str(""), /*user_agents=*/true);
    ASSERT_FALSE(driver.empty()) << "the driver failed";
    std::vector<std::string> ids;
    for (const DriverCheck& check : DriverChecks()) ids.emplace_back(check.id);
    const auto docs = SaveFromLog(log, ids);

    for (const DriverCheck& check : DriverChecks()) {
        // A report the driver did not print is inserted as null by the subscript, and its "totals"
        // is null too. The ASSERT below then names the missing report instead of an exception
        // ending the test.
        const nlohmann::json& totals = driver[check.id]["totals"];
        ASSERT_TRUE(totals.is_object()) << check.id;
        // Compares numbers, not text. A node missing from the document gives no digits, and stoll
        // then throws, so an absent total cannot pass as 0.
        for (const DriverTotal& total : check.totals)
            EXPECT_EQ(std::stoll(Text(docs.at(check.id).get(), total.xpath)),
                      DriverNumber(totals.at(total.key)))
                << check.id << " " << total.xpath;
    }
    // Equal totals would also hold if both sides had counted nothing; this and the next check rule
    // that out.
    EXPECT_GT(std::stoll(Text(docs.at("TotalsByDay").get(), "/ReportInfo/Totals/Hits")), 0);
    EXPECT_GT(
        std::stoll(Text(docs.at("PagesViewedShortest").get(), "/ReportInfo/Totals/ResultsCount")),
        0)
        << "browsers were timed";
    // The three time reports count the same hits; the summary got its figures.
    for (const char* id : {"TotalsByDay", "TotalsByHour"})
        EXPECT_EQ(Text(docs.at(id).get(), "/ReportInfo/Totals/Hits"),
                  Text(docs.at("TotalsByDayOfWeek").get(), "/ReportInfo/Totals/Hits"))
            << id;
    // RunState::Summary() is shared state outside the documents, so it is read after the reports
    // of this run were saved. Its numbers go through CurrencyText to be compared with the document
    // as text.
    EXPECT_EQ(CurrencyText(RunState::Summary().Hits),
              Text(docs.at("TotalsByDayOfWeek").get(), "/ReportInfo/Totals/Hits"));
    EXPECT_EQ(CurrencyText(RunState::Summary().PageViews),
              Text(docs.at("TotalsByDayOfWeek").get(), "/ReportInfo/Totals/PageViews"));
    EXPECT_EQ(CurrencyText(RunState::Summary().Visits),
              Text(docs.at("VisitsSummary").get(), "/ReportInfo/Totals/Total/@Visits"));
    // An hour without traffic has its row too, so the count is 24 whatever the log holds.
    for (const char* id : {"TotalsByHour", "BandwidthByHour"}) {
        EXPECT_EQ(Count(docs.at(id), "/ReportInfo/Results/Result"), 24U) << id;
        EXPECT_EQ(Text(docs.at(id).get(), "/ReportInfo/Totals/ResultsCount"), "24") << id;
    }
    // The engine counts no bytes received.
    for (const char* id : {"BandwidthByDay", "BandwidthByHour", "BandwidthByContentType"}) {
        EXPECT_EQ(Text(docs.at(id).get(), "/ReportInfo/Totals/BytesReceived"), "0") << id;
        // The rows are checked as well as the total, so a figure in a single row does not go
        // unnoticed.
        for (xmlNode* row =
                 XMLUtils::SelectSingleNode(Root(docs.at(id)), "/ReportInfo/Results/Result");
             row != nullptr; row = xmlNextElementSibling(row))
            EXPECT_EQ(XMLUtils::GetAttribute(row, "BytesReceived", false), "0") << id;
    }
}

// Saves three reports, draws their charts and compares the points with the rows of the same run's
// documents. The fixture is new for each test, so both the chart list and reports_ start empty and
// share the order of ids.
TEST_F(RealEngineTraffic, ChartsOfOneRunShowWhatTheirDocumentsHold) {
    const std::string log = world.dir().str("access.log");
    ASSERT_TRUE(reports_test::RunProgram({LOGGEN_PATH, "-n", "5000", "--days", "3", "-o", log},
                                         world.dir().str("gen.out")));
    const std::vector<std::string> ids = {"TotalsByDayOfWeek", "BandwidthByContentType",
                                          "BandwidthByFile"};
    const auto docs = SaveFromLog(log, ids);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(reports_[i]->CreateReports(reports_test::Context()).ok);
    // Exactly three also shows that saving a report draws no chart; only CreateReports does.
    ASSERT_EQ(captured.charts.size(), 3U);

    // Three days: three weekday slices, none empty.
    const auto& weekdays = captured.charts[0].Points(0);
    // Three days in a row fall on three different weekdays, and the weekdays without hits get no
    // slice.
    EXPECT_EQ(weekdays.size(), 3U);
    for (const auto& slice : weekdays) EXPECT_GT(slice.value, 0) << slice.label;

    const auto& types = captured.charts[1].Points(0);
    // Stops on unequal counts, because the loop below moves through slices and rows in step and
    // would otherwise run past the last row.
    ASSERT_EQ(types.size(), Count(docs.at("BandwidthByContentType"), "/ReportInfo/Results/Result"));
    xmlNode* type_row = XMLUtils::SelectSingleNode(Root(docs.at("BandwidthByContentType")),
                                                   "/ReportInfo/Results/Result");
    for (const auto& slice : types) {
        // The document holds the type as a number and the chart shows its display name, so the
        // number is translated before comparing.
        const int type = std::stoi(XMLUtils::GetAttribute(type_row, "ContentType", false));
        EXPECT_EQ(slice.label, ContentTypes::ContentTypeDisplayName(type, true));
        EXPECT_FALSE(slice.label.empty());
        EXPECT_GT(slice.value, 0) << slice.label;
        type_row = xmlNextElementSibling(type_row);
    }

    const auto& files = captured.charts[2].Points(0);
    ASSERT_EQ(files.size(), 26U) << "the blank bar, then 25 files";
    xmlNode* file_row =
        XMLUtils::SelectSingleNode(Root(docs.at("BandwidthByFile")), "/ReportInfo/Results/Result");
    // Starts at 1 to pass over the blank bar, while file_row starts at the first row: bar i
    // belongs to row i.
    for (std::size_t i = 1; i < files.size(); ++i, file_row = xmlNextElementSibling(file_row)) {
        const double bytes = std::stod(XMLUtils::GetAttribute(file_row, "Bytes", false));
        // The bars are in units of 1048576 bytes, rounded to four decimals: 1500000 bytes are
        // 1.430511..., drawn as 1.4305. Without the same rounding here the values would differ
        // from the fifth decimal on.
        EXPECT_DOUBLE_EQ(files[i].value, std::round(bytes / 1048576.0 * 10000.0) / 10000.0);
    }
}

}  // namespace
