// The run controller with a recording engine: the order in which a run hands the site, filters,
// logs and reports to the engine; the refusal of dates without logs; cancel at every stage; an
// engine error status; a report that throws; the event pump of the analysis loop; refused search
// definitions; logs that vanish; a reports folder that cannot be written; and the stages' bars.
#include "analyser/run/cls_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_search_objects.h"
#include "analyser/filters/cls_filter.h"
#include "analyser/filters/filter_tests.h"
#include "analyser/reports/run_state.h"
#include "analyser/run/run_messages.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/run/run_test_support.h"

namespace {

using reports_test::ScopedEngine;
using run_test::FakeMainWindow;
using run_test::FakeProgress;
using run_test::PassLog;
using run_test::PassReport;
using run_test::RunEngine;
using run_test::RunSite;
namespace fs = std::filesystem;

// Cuts a recorded call down to its function name: "SetOption_Long(3, 0)" becomes "SetOption_Long".
// Without a parenthesis find gives npos and the whole text is returned.
std::string Name(const std::string& call) {
    return call.substr(0, call.find('('));
}

// Gives each test a site with two logs, a recording engine bound as the program's engine, and
// fakes for the progress window, the main window and the message boxes. Tests adjust the answers
// or the site first, start a run, then read what the fakes recorded. The members are shared by all
// runs within one test, so a test that runs several times has to clear or compare against earlier
// records.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_shared<RunEngine>();
        // Answers are handed out in turn, and the last one goes on repeating. Here two batches
        // report that more lines follow and the third ends the analysis with 0.
        engine_->answers["SuperLog2_ProcessSomeLines"] = {1, 1, 0};
        engine_->answers["SuperLog2_GetBytesAnalyzed"] = {0};
        engine_->answers["SuperLog2_SetLogSetsCount"] = {1};
        engine_->answers["SuperLog2_AddLog"] = {1};
        engine_->answers["Reports_InitReport"] = {1};
        engine_->answers["Filters_AddFilter3"] = {1};
        engine_->answers["Dns2_SetCacheFullPath"] = {1};
        engine_->answers["Spam_SetCacheFullPath"] = {1};
        engine_->answers["SearchProviders_Add"] = {1};
        scoped_ = std::make_unique<ScopedEngine>(engine_);
        // The two numbers are the log's first and last time. The text length matters as well: 18
        // bytes here and 19 in the next log, 37 together, which the engine calls and the analysis
        // bar are checked against.
        site_.AddLog("day1.log", "first day's lines\n", 1000, 1400);
        site_.AddLog("day2.log", "second day's lines\n", 1500, 1900);
        site_.SaveLogSets();
    }

    // A run of three reports, "SummaryData" first in the list.
    std::shared_ptr<ClsRunSettings> ThreeReports() {
        std::vector<std::unique_ptr<IReport>> reports;
        // The reports write to the same `log_`, which is how a test sees the order across reports.
        // The numbers 0, 4 and 6 are what the engine gets in Reports_InitReport.
        reports.push_back(std::make_unique<PassReport>("SummaryData", 0, log_));
        reports.push_back(std::make_unique<PassReport>("TopUrls", 4, log_));
        reports.push_back(std::make_unique<PassReport>("TopPageViews", 6, log_));
        return RunSite::NewRun(std::move(reports));
    }

    // Drives one whole run on the program's bound engine. Log sets and settings must be in place
    // before DoRun. The log sets are only borrowed from the site, and the runner is returned so
    // that its result, failures and reports can still be read.
    std::unique_ptr<ClsRunner> Run(std::shared_ptr<ClsRunSettings> run) {
        auto runner = std::make_unique<ClsRunner>(progress_, main_);
        runner->LogSets = &site_.Site()->LogSets();
        runner->RunSettings = std::move(run);
        runner->DoRun();
        return runner;
    }

    [[nodiscard]] int LibraryCount() const { return site_.Site()->RunLibrary().Count(); }
    // Needs both a readable file and a run entry in it: a missing file and a library without runs
    // each give false.
    [[nodiscard]] bool LibraryFileHoldsARun() const {
        const auto text = platform::read_file(site_.Site()->Path_ExistingReportsXmlFile());
        return text && text->find("<RunSettings") != std::string::npos;
    }

    RunSite site_;
    std::shared_ptr<RunEngine> engine_;
    // Members are destroyed in reverse order, so the binding declared after the engine and the
    // site ends before either of them goes away.
    std::unique_ptr<ScopedEngine> scoped_;
    FakeProgress progress_;
    FakeMainWindow main_;
    std::shared_ptr<PassLog> log_ = std::make_shared<PassLog>();
    ui_test::Boxes boxes_{MsgAnswer::Ok};
};

TEST_F(RunnerTest, ACompletedRunIsRecordedWithItsFiltersAndOpensTheIndexPage) {
    auto run = ThreeReports();
    auto filter = std::make_shared<ClsFilter>();
    filter->SetAction(ClsFilter::kExclude);
    filter->SetName("No robots");
    run->Filters->Add(filter, true);
    const auto runner = Run(run);

    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    // SummaryData is first in the list but comes last in both passes, and the create pass starts
    // only when every report has been saved.
    EXPECT_EQ(log_->lines, (std::vector<std::string>{"save TopUrls", "save TopPageViews",
                                                     "save SummaryData", "create TopUrls",
                                                     "create TopPageViews", "create SummaryData"}));
    ASSERT_EQ(LibraryCount(), 1);
    // Library items count from 1.
    EXPECT_FALSE(site_.Site()->RunLibrary().Item(1)->Incomplete);
    EXPECT_TRUE(LibraryFileHoldsARun());
    const auto filters = platform::read_file(site_.Site()->Path_FilterLibraryXmlFile());
    ASSERT_TRUE(filters.has_value());
    EXPECT_NE(filters->find("No robots"), std::string::npos);
    EXPECT_EQ(main_.completed, 1);
    EXPECT_EQ(main_.refills, 1);
    // The main window is hidden for the run and brought back at its end, once each.
    EXPECT_EQ(main_.visibility, (std::vector<bool>{false, true}));
    ASSERT_EQ(boxes_.opened.size(), 1u);
    EXPECT_EQ(boxes_.opened[0], run->Path_RunRootFolderWithSlash() + "Html/index.htm");
    // The streamed text is evaluated only when the check fails, so shown[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].prompt;

    // Stage 5 counts 1, 2, 3 of 3 and is done; stage 6 the same counts, left at its last value.
    EXPECT_EQ(
        progress_.StageEvents(5),
        (std::vector<std::string>{"max 5 3", "value 5 1", "value 5 2", "value 5 3", "done 5"}));
    EXPECT_EQ(progress_.StageEvents(6),
              (std::vector<std::string>{"max 6 3", "value 6 1", "value 6 2", "value 6 3"}));
    EXPECT_EQ(progress_.StageEvents(0),
              (std::vector<std::string>{"value 0 33", "value 0 66", "done 0"}));
    EXPECT_EQ(progress_.StageEvents(7), (std::vector<std::string>{"value 7 50", "done 7"}));
    EXPECT_EQ(progress_.events.front(), "show");
    EXPECT_EQ(progress_.events.back(), "hide");
}

TEST_F(RunnerTest, EveryReportIsSavedAndCreatedWithTheRunsContext) {
    std::vector<std::unique_ptr<IReport>> reports;
    auto top_urls = std::make_unique<PassReport>("TopUrls", 4, log_);
    // The reference is taken before the pointer is moved. Moving hands over ownership but leaves
    // the object where it is, so `seen` stays valid for as long as the runner holds the run
    // settings.
    const PassReport& seen = *top_urls;
    reports.push_back(std::move(top_urls));
    const auto runner = Run(RunSite::NewRun(std::move(reports)));

    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    EXPECT_EQ(seen.saved_with_engine, engine_.get()) << "the engine bound when the run began";
    EXPECT_EQ(seen.created_xsl_folder, site_.Site()->XslTemplates().Path_WithSlash());
    EXPECT_EQ(seen.created_exe_version, Globals::ProgramVersion());
    EXPECT_TRUE(seen.created_with_stylesheets) << "the create pass's stylesheet cache";
}

// A runner made with an engine of its own runs on that one alone: the reports' context, every
// stage and the log sources it drives (the internal referrer, the re-scan's dating of a new log,
// the DNS cache, the spam cache); the program's engine hears nothing but the question for the
// installed template library's version, which the program's version texts show (Lv2Res_). The
// reports' context also carries the run's mark of the web, from its site's home page.
TEST_F(RunnerTest, ARunnerMadeWithAnEngineDrivesEverythingWithIt) {
    auto own = std::make_shared<RunEngine>();
    // The answers are copied before the run starts, so both engines would reply alike and only the
    // recorded calls tell which one was asked.
    own->answers = engine_->answers;
    const std::string folder = site_.Site()->LogSets().Item(1)->Path();
    // This log is on disk but not in the saved log set, so the re-scan has to ask for its dates.
    // That is what produces the GetLogFileDateRange2 call looked for below.
    ASSERT_TRUE(platform::write_file_atomic(folder + "/day3.log", "a log the re-scan finds\n"));
    std::vector<std::unique_ptr<IReport>> reports;
    auto top_urls = std::make_unique<PassReport>("TopUrls", 4, log_);
    const PassReport& seen = *top_urls;
    reports.push_back(std::move(top_urls));
    // The runner takes the engine by reference. `own` is declared earlier in the test and so
    // outlives it.
    ClsRunner runner(progress_, main_, *own);
    runner.LogSets = &site_.Site()->LogSets();
    runner.RunSettings = RunSite::NewRun(std::move(reports));
    runner.DoRun();

    ASSERT_EQ(runner.Result(), ClsRunner::Ending::Recorded);
    EXPECT_EQ(seen.saved_with_engine, own.get());
    EXPECT_EQ(seen.saved_with_mark, "(0023)http://www.example.com/ ");
    for (const std::string& call : engine_->calls)
        EXPECT_EQ(Name(call).rfind("Lv2Res_", 0), 0U) << call << " asked of the program's engine";
    const auto called = [&](const std::string& name) {
        return std::any_of(own->calls.begin(), own->calls.end(),
                           [&](const std::string& call) { return Name(call) == name; });
    };
    for (const char* name : {"Lv2_InitRun", "SetOption_String", "GetLogFileDateRange2",
                             "Dns2_InitApp", "Spam_InitApp", "SuperLog2_ProcessSomeLines",
                             "Lv2_UnInitRun"})
        EXPECT_TRUE(called(name)) << name;
}

TEST_F(RunnerTest, TheEngineGetsEverythingInItsOrder) {
    ClsWebsite& site = *site_.Site();
    // The lists are emptied before one known entry is added, because entries already there would
    // bring further calls and the exact comparison at the end would fail.
    site.PathTypes.Clear();
    auto path = std::make_shared<ClsPathType>();
    path->Path = "/private/*";
    path->ContentType = 8;
    site.PathTypes.Add(path);
    site.FileTypes.Clear();
    auto type = std::make_shared<ClsFileType>();
    // The extension reaches the engine in small letters: .HTM is sent as .htm.
    type->SetExt(".HTM");
    type->SetContentType(2);
    site.FileTypes.Add(type);
    site.UseTrackers = true;
    // A comma-separated list becomes one call per name with the blanks trimmed. User trackers are
    // sent with kind 1 and session trackers with kind 2.
    site.UserTrackers = "uid, visitor";
    site.SessionTrackers = "sid";
    // Names are separated by blanks, and each is sent with a slash in front, as /index.htm and
    // /default.asp.
    site.SetDefaultPageNames("index.htm default.asp");
    ClsSearchObjects& search = Globals::Settings()->SearchObjects();
    search.Clear();
    // Clearing removes the providers too. The Other provider has to be back before an engine
    // refers to provider 1, or the definition would have no provider to belong to.
    search.EnsureOtherProviderExists();
    auto engine_definition = std::make_shared<ClsSearchEngine>();
    engine_definition->EngineName = "Finder";
    engine_definition->ProviderId = 1;
    engine_definition->ServerNames.SetAsJoinedString("www.finder.test");
    engine_definition->QueryVariables.SetAsJoinedString("q");
    search.Engines().Append(engine_definition);
    engine_->answers["SearchProviders_Add"] = {1};
    // The engine's answer is the handle for the names that follow: 77 must come back as the first
    // argument of the host name and variable calls.
    engine_->answers["SearchEngines_Add"] = {77};
    engine_->answers["SearchEngine_AddHostName"] = {1};
    engine_->answers["SearchEngine_AddVariableName"] = {1};
    // The file is written before the run so that the user-agent table holds exactly one entry,
    // sent as UserAgentTests_Add(3, mozilla).
    ASSERT_TRUE(platform::write_file_atomic(
        Globals::Settings()->Path_UserAgentsXmlFile(),
        "<UserAgentsAndBrowsers><UserAgents><UserAgent Category=\"3\">mozilla</UserAgent>"
        "</UserAgents><Browsers/></UserAgentsAndBrowsers>"));
    auto run = ThreeReports();
    auto filter = std::make_shared<ClsFilter>();
    (void)filter->Tests().ItemById(8)->TestPatterns().Add("/admin/*", true);
    run->Filters->Add(filter, true);
    (void)Run(run);

    std::vector<std::string> order;
    for (const std::string& call : engine_->calls) {
        // Calls of these families are left out of the exact list; the position of two of them is
        // checked separately below.
        const std::string name = Name(call);
        if (name.rfind("Dns2_", 0) == 0 || name.rfind("Spam_", 0) == 0 ||
            name.rfind("Lv2Date_", 0) == 0 || name.rfind("Lv2Res_", 0) == 0 ||
            name.rfind("OperatingSystems_", 0) == 0 || name == "Lv2_GetMemoryAsCurrency" ||
            name == "SuperLog2_GetBytesAnalyzed")
            continue;
        // Only neighbours that are equal are merged. The three batches of lines, with the byte
        // queries between them already skipped, shrink to one SuperLog2_ProcessSomeLines(10).
        if (order.empty() || order.back() != call) order.push_back(call);
    }
    // Lv2_InitRun and Lv2_UnInitRun enclose everything else. Each log is sent with its size in
    // bytes, 18 and 19, and its time span. The reports are announced in list order, 0 first,
    // unlike the save and create passes, where SummaryData comes last.
    const std::vector<std::string> expected = {
        "Lv2_InitRun()",
        "SetOption_Long(3, 0)",
        "SetOption_Long(5, 1)",
        "SetOption_Long(6, 0)",
        "SetOption_Long(7, 0)",
        "SetOption_Long(8, 1)",
        "SetOption_Long(9, 1)",
        "SetOption_Long(10, 60)",
        "SetOption_String(1, example.com)",
        "SetOption_String(2, (null))",
        "Filters_AddFilter3(" + filter->GetFilter3String() + ")",
        "FileTypes_Init()",
        "SpecialPaths_Init()",
        "SpecialPaths_Add(/private/*, 8)",
        "FileTypes_Add(.htm, 2, 0)",
        "TrackerDefs_Add(uid, 1)",
        "TrackerDefs_Add(visitor, 1)",
        "TrackerDefs_Add(sid, 2)",
        "SetOption_Long(14, -1)",
        "DefaultPageNames_Add(/index.htm)",
        "DefaultPageNames_Add(/default.asp)",
        "SetOption_Int64(1, 0)",
        "SetOption_Int64(2, -1)",
        "SetOption_Long(4, 0)",
        "SetOption_Long(11, 1)",
        "SetOption_Long(15, 30)",
        "Report_SetOption_Long(15, 1)",
        "Report_SetOption_Long(23, 20)",
        "Report_SetOption_Long(53, 0)",
        "SuperLog2_SetLogSetsCount(1)",
        "SuperLog2_AddLog(0, " + site_.LogFolder() + "/day1.log, 18, 1000, 1400)",
        "SuperLog2_AddLog(0, " + site_.LogFolder() + "/day2.log, 19, 1500, 1900)",
        "Reports_InitReport(0, 25, -1)",
        "Reports_InitReport(4, 25, -1)",
        "Reports_InitReport(6, 25, -1)",
        "SearchProviders_Add(Other, )",
        "SearchEngines_Add(1, Finder, , 0, 0, *)",
        "SearchEngine_AddHostName(77, www.finder.test)",
        "SearchEngine_AddVariableName(77, q)",
        "UserAgentTests_Add(3, mozilla)",
        "SuperLog2_ProcessSomeLines(10)",
        "Visitors_ExpireAll()",
        "Lv2_GetRunStats()",
        "Lv2_UnInitRun()"};
    // The operating-system table comes between the content types and the trackers.
    const int os = engine_->FirstCall("OperatingSystems_Init");
    // FirstCall gives -1 for a call that was not made, so lying after a call known to be in the
    // list also proves that the table was sent.
    EXPECT_GT(os, engine_->FirstCall("FileTypes_Add"));
    EXPECT_LT(os, engine_->FirstCall("TrackerDefs_Add"));
    // The referrer-spam cache comes after the user agents, before the lines.
    EXPECT_GT(engine_->FirstCall("Spam_InitApp"), engine_->FirstCall("UserAgentTests_Add"));
    EXPECT_LT(engine_->FirstCall("Spam_InitApp"), engine_->FirstCall("SuperLog2_ProcessSomeLines"));
    EXPECT_EQ(order, expected);
}

TEST_F(RunnerTest, DatesWithoutLogsAreRefusedBeforeAnyWindow) {
    auto run = ThreeReports();
    // The logs cover times 1000 to 1900, so a window from 5000 to 6000 meets neither of them.
    run->FirstDateTime_t = 5000;
    run->AfterDateTime_t = 6000;
    const auto runner = Run(run);
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Refused);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt.rfind(
                  "Logvane cannot find any log files which contain data for the selected date "
                  "range. Please select a valid date range.\n\n",
                  0),
              0u);
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Exclamation);
    EXPECT_TRUE(progress_.events.empty());
    EXPECT_EQ(engine_->FirstCall("Lv2_InitRun"), -1);
    // A refused run must leave no trace: no engine start, no progress window and no folder for run
    // 1.
    EXPECT_FALSE(fs::exists(site_.Site()->ReportsFolder + "/1"));
    EXPECT_EQ(main_.refills, 0);
}

TEST_F(RunnerTest, CancelAtEachStageRecordsOnlyDuringTheCreatePass) {
    struct Case {
        int stage;
        bool recorded;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{3, false}, Case{4, false},
                          Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE("cancel at stage " + std::to_string(c.stage));
        FakeProgress progress;
        FakeMainWindow main;
        const std::string stage = " " + std::to_string(c.stage);
        // An event reads like "value 5 2", so the stage is the number after the first blank; for
        // "value 7 50" the search for " 5" does find a place, but not at the first blank. Events
        // without a blank, such as show and hide, need the first test, because both searches would
        // give npos and count as equal. Status texts are left out.
        progress.on_event = [&](const std::string& event) {
            if (event.find(' ') != std::string::npos && event.find(stage) == event.find(' ') &&
                event.rfind("status", 0) != 0)
                progress.cancelled = true;
        };
        // The engine is shared by the six runs, so its calls are cleared to let the checks below
        // count one run only.
        engine_->calls.clear();
        // Recorded runs stay in the library from one case to the next, which is why the growth is
        // compared and not the total.
        const int before = LibraryCount();
        ClsRunner runner(progress, main);
        runner.LogSets = &site_.Site()->LogSets();
        runner.RunSettings = ThreeReports();
        runner.DoRun();

        EXPECT_EQ(LibraryCount() - before, c.recorded ? 1 : 0);
        EXPECT_EQ(runner.Result(),
                  c.recorded ? ClsRunner::Ending::Recorded : ClsRunner::Ending::Stopped);
        if (c.recorded) {
            EXPECT_TRUE(runner.RunSettings->Incomplete);
            EXPECT_TRUE(LibraryFileHoldsARun());
        }
        EXPECT_EQ(main.completed, c.recorded ? 1 : 0);
        // The clean-up always runs: the bar, the engine, the window, the Log Files view.
        EXPECT_TRUE(progress.Saw("value 7 50"));
        EXPECT_TRUE(progress.Saw("done 7"));
        EXPECT_EQ(engine_->CallsTo("Lv2_UnInitRun").size(), 1u);
        EXPECT_EQ(progress.events.back(), "hide");
        EXPECT_EQ(main.refills, 1);
        // No analysis after a cancel before it; no save after a cancel before the save pass.
        EXPECT_EQ(engine_->FirstCall("SuperLog2_ProcessSomeLines") != -1, c.stage >= 4);
    }
    // Every cancelled run's index page stays closed.
    EXPECT_TRUE(boxes_.opened.empty());
}

TEST_F(RunnerTest, AnEngineErrorStatusEndsTheRunUnrecorded) {
    // Two batches go on and the third returns -3. A negative status ends the loop like 0 does, but
    // the run counts as stopped, and the three calls checked below show that no further batch is
    // tried.
    engine_->answers["SuperLog2_ProcessSomeLines"] = {1, 1, -3};
    const auto runner = Run(ThreeReports());
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
    EXPECT_EQ(LibraryCount(), 0);
    EXPECT_FALSE(fs::exists(site_.Site()->Path_ExistingReportsXmlFile()));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, RunMessages::EngineStatus(-3));
    EXPECT_NE(boxes_.shown[0].prompt.find("-3"), std::string::npos);
    EXPECT_EQ(engine_->CallsTo("SuperLog2_ProcessSomeLines").size(), 3u);
    EXPECT_TRUE(log_->lines.empty()) << "nothing saved";
    // The engine is closed even though the run failed; otherwise it would stay open for the next
    // run.
    EXPECT_EQ(engine_->CallsTo("Lv2_UnInitRun").size(), 1u);
    EXPECT_EQ(main_.completed, 0);
}

TEST_F(RunnerTest, AFailingReportLeavesTheOthersAndMarksTheRunIncomplete) {
    std::vector<std::unique_ptr<IReport>> reports;
    auto throwing = std::make_unique<PassReport>("TopUrls", 4, log_);
    // The two failures sit in different passes: this report throws while it is saved, the next one
    // is saved but fails when its page is created. The reports after them must come through both
    // passes regardless.
    throwing->throw_in_save = true;
    auto broken = std::make_unique<PassReport>("TopImages", 7, log_);
    broken->fail_create = true;
    reports.push_back(std::move(throwing));
    reports.push_back(std::move(broken));
    reports.push_back(std::make_unique<PassReport>("TopPageViews", 6, log_));
    reports.push_back(std::make_unique<PassReport>("SummaryData", 0, log_));
    auto run = RunSite::NewRun(std::move(reports));
    const auto runner = Run(run);

    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    EXPECT_TRUE(run->Incomplete);
    const std::string xml = run->Path_XmlSubFolderWithSlash();
    EXPECT_FALSE(fs::exists(xml + "TopUrls.xml"));
    EXPECT_TRUE(fs::exists(xml + "TopPageViews.xml"));
    EXPECT_TRUE(fs::exists(xml + "SummaryData.xml"));
    EXPECT_TRUE(fs::exists(run->Path_RunSubFolderWithSlash(1) + "TopPageViews.htm"));
    ASSERT_EQ(boxes_.shown.size(), 1u) << "one message for both failures";
    const std::string& message = boxes_.shown[0].prompt;
    // A failure of the save pass carries the word "saving:" after the title, one of the create
    // pass only the title and the reason.
    EXPECT_NE(message.find("TopUrls title: saving: the disk went away"), std::string::npos);
    EXPECT_NE(message.find("TopImages title: the stylesheet is broken"), std::string::npos);
    ASSERT_EQ(runner->ReportFailures().size(), 2u);
    const auto library = platform::read_file(site_.Site()->Path_ExistingReportsXmlFile());
    ASSERT_TRUE(library.has_value());
    EXPECT_NE(library->find("Incomplete=\"True\""), std::string::npos);
    // The library page says so.
    EXPECT_NE(platform::read_file(site_.Site()->Path_LibraryToC()).value_or("").find("Incomplete:"),
              std::string::npos);
}

TEST_F(RunnerTest, TheLoopLetsEventsRunEvery30MsAndACancelStopsItAtTheNextCall) {
    engine_->answers["SuperLog2_ProcessSomeLines"] = {1};  // lines never end by themselves
    // Time is simulated: it starts at zero and moves 1 ms with each batch. Batch number and
    // milliseconds are therefore the same figure, and the test does not depend on the speed of the
    // machine.
    auto now = ClsRunner::Clock::time_point{};
    int lines_calls = 0;
    std::vector<int> pumped_at;
    engine_->on_lines = [&] {
        ++lines_calls;
        now += std::chrono::milliseconds(1);
    };
    bool in_analysis = false;
    progress_.on_event = [&](const std::string& event) {
        // Events are also processed during other stages, so only those between the start and the
        // end of stage 4 are noted.
        if (event == "max 4 100") in_analysis = true;
        if (event == "done 4" || event == "cancelled 4") in_analysis = false;
    };
    progress_.on_process_events = [&] {
        if (!in_analysis) return;
        pumped_at.push_back(lines_calls);
        // The first batch writes the bar at 1 ms and the 30 ms are counted from there, so the
        // fourth pump falls after batch 1 + 4 x 30 = 121. The cancel set here is seen before batch
        // 122.
        if (pumped_at.size() == 4) progress_.cancelled = true;
    };
    auto runner = std::make_unique<ClsRunner>(progress_, main_);
    runner->SetClock([&] { return now; });
    runner->LogSets = &site_.Site()->LogSets();
    runner->RunSettings = ThreeReports();
    runner->DoRun();

    // The first batch writes the bar (0%), which lets events run too; then every 30 ms.
    EXPECT_EQ(pumped_at, (std::vector<int>{31, 61, 91, 121}));
    EXPECT_EQ(lines_calls, 121) << "no batch after the cancel";
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
    // Open visitors are closed once even after a cancel.
    EXPECT_EQ(engine_->CallsTo("Visitors_ExpireAll").size(), 1u);
    // The bar is written once (the percentage never changes) and ends as cancelled, not done.
    EXPECT_EQ(progress_.StageEvents(4),
              (std::vector<std::string>{"max 4 100", "value 4 0", "cancelled 4"}));
}

TEST_F(RunnerTest, TheAnalysisBarIsWrittenOnlyWhenItsPercentageChanges) {
    engine_->answers["SuperLog2_ProcessSomeLines"] = {1, 1, 1, 1, 0};
    // 37 bytes in all; 0, 0, 10, 37, 37 read after each batch (Currency).
    engine_->answers["SuperLog2_GetBytesAnalyzed"] = {0, 0, 100000, 370000, 370000};
    (void)Run(ThreeReports());
    // Five readings give 0, 0, 27, 100, 100 percent, but only three writes, since a repeated
    // percentage is skipped.
    EXPECT_EQ(progress_.StageEvents(4),
              (std::vector<std::string>{"max 4 100", "value 4 0", "value 4 27", "value 4 100",
                                        "done 4"}));
}

TEST_F(RunnerTest, ARefusedSearchEngineSkipsItsNamesAndAllErrorsMakeOneMessage) {
    ClsSearchObjects& search = Globals::Settings()->SearchObjects();
    search.Clear();
    search.EnsureOtherProviderExists();
    for (const char* name : {"Refused", "Orphan", "Taken"}) {
        auto definition = std::make_shared<ClsSearchEngine>();
        definition->EngineName = name;
        // Provider 99 does not exist, so Orphan is turned down by the run itself and never reaches
        // the engine.
        definition->ProviderId = std::string(name) == "Orphan" ? 99 : 1;
        definition->ServerNames.SetAsJoinedString(std::string(name) + ".test");
        definition->QueryVariables.SetAsJoinedString("q");
        search.Engines().Append(definition);
    }
    engine_->answers["SearchProviders_Add"] = {1};
    // The first answer, 0, refuses the engine Refused. As Orphan is not sent, the second answer
    // goes to Taken, which gets the handle 55.
    engine_->answers["SearchEngines_Add"] = {0, 55};
    // The refused host name does not end the work on Taken: its variable name is still added
    // afterwards.
    engine_->answers["SearchEngine_AddHostName"] = {0};
    engine_->answers["SearchEngine_AddVariableName"] = {1};
    (void)Run(ThreeReports());

    EXPECT_EQ(engine_->CallsTo("SearchEngine_AddHostName"),
              (std::vector<std::string>{"SearchEngine_AddHostName(55, Taken.test)"}));
    EXPECT_EQ(engine_->CallsTo("SearchEngine_AddVariableName"),
              (std::vector<std::string>{"SearchEngine_AddVariableName(55, q)"}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    // The errors keep the order of the definitions and mix all three kinds: a refused engine, a
    // missing provider and a refused host name.
    EXPECT_EQ(boxes_.shown[0].prompt,
              RunMessages::SearchDefinitionsRefused({"Error adding engine Refused",
                                                     "Orphan Provider should not be Nothing",
                                                     "Error adding host name Taken.test"}));
}

TEST_F(RunnerTest, LogsThatVanishOrShrinkAreNamedAndTheOthersAreRead) {
    // After the re-scan, before the analysis.
    progress_.on_event = [&](const std::string& event) {
        // The end of stage 3 is the gap this test needs: the log list is already settled, but the
        // files have not been handed to the engine. The return inside ASSERT_TRUE leaves only this
        // lambda, not the test.
        if (event != "done 3") return;
        fs::remove(site_.LogFolder() + "/day1.log");
        ASSERT_TRUE(platform::write_file_atomic(site_.LogFolder() + "/day2.log", "short\n"));
    };
    const auto runner = Run(ThreeReports());
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt,
              RunMessages::LogFilesChanged(
                  {site_.LogFolder() + "/day1.log no longer exists.",
                   site_.LogFolder() + "/day2.log is shorter than when the report set was "
                                       "started."}));
    // The shorter log is read as it is now.
    EXPECT_EQ(engine_->CallsTo("SuperLog2_AddLog"),
              (std::vector<std::string>{"SuperLog2_AddLog(0, " + site_.LogFolder() +
                                        "/day2.log, 6, 1500, 1900)"}));
}

// Logs whose lines give no hit (not a web server's access log, or dates the engine cannot read)
// still make the report set, but the user is told why every report is empty and which logs were
// read; lines passed over beside counted hits, or logs of directives only, say nothing.
TEST_F(RunnerTest, LinesThatGiveNoHitAreExplainedWithTheLogsRead) {
    struct Case {
        RunLineFigures figures;
        bool told;
    };
    // In the first case the 4 bad dates and 3 lines outside the window account for all 7 lines,
    // with no hit. The second has one hit beside 6 bad dates. The third read 4 lines and passed
    // over none for a listed reason, so there is nothing to explain.
    for (const Case& c :
         {Case{.figures = {.result = 1, .lines_read = 7, .bad_date = 4, .outside_window = 3},
         .told = true},
          Case{.figures = {.result = 1, .lines_read = 7, .hits = 1, .bad_date = 6}, .told = false},
          Case{.figures = {.result = 1, .lines_read = 4}, .told = false}}) {
        SCOPED_TRACE(std::to_string(c.figures.lines_read) + " lines, " +
                     std::to_string(c.figures.hits) + " hits");
        // The boxes are shared by the three runs, so an explanation from the first would otherwise
        // count against the next.
        boxes_.shown.clear();
        engine_->line_figures = c.figures;
        engine_->answers["SuperLog2_ProcessSomeLines"] = {0};
        const auto runner = Run(ThreeReports());
        EXPECT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
        if (!c.told) {
            EXPECT_TRUE(boxes_.shown.empty()) << boxes_.shown[0].prompt;
            continue;
        }
        ASSERT_EQ(boxes_.shown.size(), 1u);
        const std::string& text = boxes_.shown[0].prompt;
        // Both sides of this comparison rest on the same message function, so it proves the
        // figures and the log names passed to it; the fragments checked next pin down the wording
        // itself.
        EXPECT_EQ(text, RunMessages::NoHitsCounted(c.figures, {site_.LogFolder() + "/day1.log",
                                                               site_.LogFolder() + "/day2.log"}));
        for (const std::string& part :
             {"7 lines were read from\n" + site_.LogFolder() + "/day1.log\n",
              std::string("4 with a date that could not be read\n"),
              std::string("3 outside the dates of the report set")})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
        EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Exclamation);
    }
}

TEST(RunMessages, NoHitsCountedNamesTheFirstThreeLogsAndCountsTheRest) {
    const RunLineFigures one_line{.result = 1, .lines_read = 1, .unknown_layout = 1};
    // Of five logs three are named and the other two only counted. A single line takes the
    // singular, "1 line was read", and reasons with a count of 0 are left out of the list.
    EXPECT_EQ(RunMessages::NoHitsCounted(one_line, {"/l/a", "/l/b", "/l/c", "/l/d", "/l/e"}),
              "No request could be counted from the logs, so the reports of this report set are "
              "empty.\n\n1 line was read from\n/l/a\n/l/b\n/l/c\nand 2 more\n\nLines passed "
              "over:\n1 in a layout that was not recognised\n\nPlease check that the log folder "
              "holds the access logs of a web server.");
}

TEST_F(RunnerTest, NoLogLeftToReadEndsTheRunUnrecorded) {
    progress_.on_event = [&](const std::string& event) {
        if (event != "done 3") return;
        fs::remove(site_.LogFolder() + "/day1.log");
        fs::remove(site_.LogFolder() + "/day2.log");
    };
    const auto runner = Run(ThreeReports());
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::Stopped);
    // The first box names the two vanished logs; the second says that nothing is left, and the run
    // stops before any line is processed.
    ASSERT_EQ(boxes_.shown.size(), 2u);
    EXPECT_EQ(boxes_.shown[1].prompt, "No log files for given date range.");
    EXPECT_EQ(LibraryCount(), 0);
    EXPECT_EQ(engine_->FirstCall("SuperLog2_ProcessSomeLines"), -1);
}

TEST_F(RunnerTest, AReportsFolderThatCannotBeWrittenIsNamedAndNothingRecorded) {
    // A file where the reports folder should be: no run folder can be made in it.
    const std::string folder = site_.dir().str("NotAFolder");
    ASSERT_TRUE(platform::write_file_atomic(folder, "x"));
    site_.Site()->ReportsFolder = folder;
    const auto runner = Run(ThreeReports());
    EXPECT_EQ(runner->Result(), ClsRunner::Ending::CommitFailed);
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].prompt, RunMessages::CommitFailed(folder));
    EXPECT_EQ(boxes_.shown[0].icon, MsgIcon::Critical);
    // The failure comes after the engine was started, so it still has to be closed and the
    // progress window hidden on this shorter way out.
    EXPECT_EQ(engine_->CallsTo("Lv2_UnInitRun").size(), 1u);
    EXPECT_EQ(progress_.events.back(), "hide");
    EXPECT_EQ(main_.refills, 0) << "the early return does not refill the Log Files view";
    EXPECT_EQ(LibraryCount(), 0);
    EXPECT_TRUE(log_->lines.empty());
}

TEST_F(RunnerTest, RunOptionsReachTheEngine) {
    auto run = ThreeReports();
    run->RunOptions().DoDnsLookups = true;
    run->RunOptions().ShowQueryStrings = true;
    run->RunOptions().NetClrAllBrands = true;
    run->RunOptions().TopDirectoriesDepth = 3;
    run->DebugFlag = true;
    site_.Site()->SetDefaultPageNames("");
    site_.Site()->UseTrackers = false;
    // The tracker name is set on purpose while trackers are off: the switch alone must keep
    // TrackerDefs_Add from being called.
    site_.Site()->UserTrackers = "uid";
    RegUtil::SetDword(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, "RedirectSecondsDelta", 0);
    RegUtil::SetDword(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey,
                      "RedirectVisitHitIndexDelta", 0);
    (void)Run(run);
    const auto options = engine_->CallsTo("SetOption_Long");
    const auto sent = [&](const std::string& call) {
        return std::find(options.begin(), options.end(), call) != options.end();
    };
    // Options 3 and 4 are 0 in the order test and -1 here, the value sent for true; report option
    // 53 uses 1 for the same purpose.
    EXPECT_TRUE(sent("SetOption_Long(3, -1)"));
    EXPECT_TRUE(sent("SetOption_Long(4, -1)"));
    EXPECT_TRUE(sent("SetOption_Long(14, 0)")) << "no default page names";
    // Both registry values are 0, yet only option 12 is sent with it. In the order test, which
    // sets neither value, neither option appears.
    EXPECT_TRUE(sent("SetOption_Long(12, 0)"));
    EXPECT_FALSE(sent("SetOption_Long(13, 0)"));
    EXPECT_TRUE(engine_->CallsTo("DefaultPageNames_Add").empty());
    EXPECT_TRUE(engine_->CallsTo("TrackerDefs_Add").empty());
    EXPECT_EQ(engine_->CallsTo("SetDebugFlag"), (std::vector<std::string>{"SetDebugFlag(1)"}));
    // The list is compared whole: the directory depth of 3 arrives as option 15, option 23 keeps
    // its 20, and no other report option is sent.
    const auto report_options = engine_->CallsTo("Report_SetOption_Long");
    EXPECT_EQ(report_options, (std::vector<std::string>{"Report_SetOption_Long(15, 3)",
                                                        "Report_SetOption_Long(23, 20)",
                                                        "Report_SetOption_Long(53, 1)"}));
}

TEST_F(RunnerTest, TheAnalysisWindowKeepsDatesPast2038) {
    // The window's ends go to the engine in 64 bits: a 32-bit value would wrap to 1901 and the
    // engine would take no line at all.
    constexpr std::int64_t kStart = std::int64_t{1} << 32;
    // The two answers are the start of the window and the start of the day after it. The engine
    // gets the last second inside the window, so 1 is taken off the second answer: 86400 becomes
    // 86399.
    engine_->answers["Lv2Date_LocalStringToUtc"] = {kStart, kStart + 86400};
    (void)Run(ThreeReports());
    EXPECT_EQ(engine_->CallsTo("SetOption_Int64"),
              (std::vector<std::string>{"SetOption_Int64(1, " + std::to_string(kStart) + ")",
                                        "SetOption_Int64(2, " + std::to_string(kStart + 86399) +
                                            ")"}));
}

TEST(RunState, TheMarkOfTheWebKeepsTheWholeLength) {
    // Short lengths are padded to four digits: "http:" has 5 characters and gives 0005.
    EXPECT_EQ(RunState::MarkOfTheWebFor("http:"), "(0005)http: ");
    // The address before the filler has 23 characters, so 12345 - 23 more make exactly 12345. Four
    // digits are a minimum, not a limit: the fifth must not be cut off.
    const std::string long_url = "http://www.example.com/" + std::string(12345 - 23, 'a');
    EXPECT_EQ(RunState::MarkOfTheWebFor(long_url).substr(0, 7), "(12345)");
}

TEST(RunMessages, WaitingTextsCountSecondsAndLookups) {
    EXPECT_EQ(RunMessages::WaitingForLookups(35, 3),
              "Waiting for DNS lookups to finish (35 seconds / 3 lookups pending)");
    // Seconds and lookups choose singular or plural each for itself; only 1 is singular, and 0
    // takes the plural.
    EXPECT_EQ(RunMessages::WaitingForLookups(1, 1),
              "Waiting for DNS lookups to finish (1 second / 1 lookup pending)");
    EXPECT_EQ(RunMessages::WaitingForLookups(0, 0),
              "Waiting for DNS lookups to finish (0 seconds / 0 lookups pending)");
}

}  // namespace
