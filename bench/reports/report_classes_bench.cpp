// The Top URLs report class with 100,000 and 1,000,000 rows and Bandwidth By File with 100,000
// (made-up URLs), and Path Analysis over a generated log of 1,000,000 lines analysed by the real
// engine: the save pass (engine rows streamed into the analysis file) and the create pass (the
// file loaded, the chart drawn and the pages rendered with a row limit of 25: HTML, Word and CSV,
// or HTML alone), each timed as one step, with the peak memory of the step.
//
// Counters: rows/s; peak_MiB, the process's peak resident memory during the step (VmHWM, reset
// before the step through /proc/self/clear_refs); grown_MiB, that peak above the resident memory
// at the step's start. The save pass keeps one row at a time, so its grown_MiB stays flat as the
// rows grow; the create pass holds the whole document while it renders the CSV of every row, and
// only the rows its pages show when no CSV is made.
//
// Run: build/release/bench/reports/report_classes_bench (a few minutes for the million rows).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "analyser/common/content_types.h"
#include "analyser/common/i_engine.h"

#include "analyser/common/services.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/i_report.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "platform/atomic_file.h"
#include "tests/analyser/common/run_program.h"

namespace {

namespace fs = std::filesystem;

// An engine whose top-content list has `rows` URLs, made up as they are read (no list in
// memory), most hits first.
class ManyUrlsEngine : public IEngine {
public:
    explicit ManyUrlsEngine(std::int64_t rows) : rows_(rows) {}

    std::int32_t Report_TopContent_InitResults(std::int32_t /*index*/) override {
        next_ = 0;
        totals_ = {};
        return rows_ > 0 ? 1 : 0;
    }
    std::optional<TopContentRow> Report_TopContent_NextResult(std::int32_t /*index*/) override {
        if (next_ >= rows_) return std::nullopt;
        const std::int64_t i = next_++;
        TopContentRow row{
            .url = fmt::format("/catalogue/section{}/item{}.htm?lang=en&ref=home", i % 97, i),
            .content_type = 2,
            .hits = (rows_ - i + 1) * 10000,
            .visits = ((rows_ - i) / 2 + 1) * 10000,
            .bytes = (rows_ - i) * 15370000};
        totals_.hits += row.hits;
        totals_.visits += row.visits;
        totals_.bytes += row.bytes;
        return row;
    }
    TopContentRow Report_TopContent_Totals(std::int32_t /*index*/) override { return totals_; }
    // Bandwidth By File reads the same list.
    std::int32_t ReportBandwidthByFile_InitResults() override {
        return Report_TopContent_InitResults(0);
    }
    std::optional<TopContentRow> ReportBandwidthByFile_NextResult() override {
        return Report_TopContent_NextResult(0);
    }
    TopContentRow ReportBandwidthByFile_Totals() override { return totals_; }

private:
    std::int64_t rows_;
    std::int64_t next_ = 0;
    TopContentRow totals_;
};

// Isolated program folders, the sample web site with the generated stylesheets and the chart
// templates, the program's report host and the Qt chart renderer.
class World {
public:
    World() : home_(fs::temp_directory_path() / fmt::format("lv-report-bench-{}", ::getpid())) {
        fs::create_directories(home_ / "runtime");
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        ::setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home_ / "runtime").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "report_classes_bench";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);

        Globals::ClearCurrentWebsite();
        auto site = std::make_unique<ClsWebsite>(Globals::Settings());
        site->SetId("Website1");
        site->Title = "Example Shop";
        site->HomePageUrl.SetFullUrl("http://www.example.com/");
        const std::string xsl = SiteReports::XslFolderWithSlash(*site);
        Globals::SetCurrentWebsite(std::move(site));
        Copy(LV_GENERATED_XSL_DIR, xsl);
        Copy(LV_CHART_TEMPLATES_DIR, SiteReports::ChartsFolderWithSlash());
        Services::Replace(&Services::report_host, SiteReports::ProgramReportHost());
        Services::Replace(&Services::chart_renderer, ChartRenderer::ExportPng);
    }
    ~World() {
        Globals::ReleaseSingletons();
        std::error_code error;
        fs::remove_all(home_, error);
    }

    // The program folders' root (temporary, removed at the end).
    [[nodiscard]] std::string Folder() const { return home_.string(); }

    // A committed run of the formats (" 1  2  3 " for HTML, Word and CSV), a row limit of 25 and
    // charts.
    std::unique_ptr<ClsRunSettings> NewRun(const char* formats) {
        auto run = std::make_unique<ClsRunSettings>();
        run->FirstDate = LvDate::MakeDate(2006, 7, 1);
        run->LastDate = LvDate::MakeDate(2006, 7, 31);
        run->ResultsCount = 25;
        run->RunOptions().CreateCharts = true;
        run->ReportFormats().ApplySelectionsText(formats);
        RunFolderPlace place;
        place.reports_folder = (home_ / "Reports").string();
        place.common_files_folder = LV_COMMON_FILES_DIR;
        fs::create_directories(place.reports_folder);
        (void)run->Commit(place);
        return run;
    }

private:
    static void Copy(const std::string& from, const std::string& to) {
        fs::create_directories(to);
        for (const auto& entry : fs::directory_iterator(from))
            fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
    }

    fs::path home_;
    std::unique_ptr<QGuiApplication> app_;
};

World& TheWorld() {
    static World world;
    return world;
}

// Gives freed memory back to the system, resets the peak resident memory and answers the resident
// memory now (bytes), so a step is not charged with what an earlier one left.
std::uint64_t StartMemoryStep() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return WinApi::GetWorkingSet().current;
}

void ReportMemory(benchmark::State& state, std::uint64_t before) {
    const std::uint64_t peak = WinApi::GetWorkingSet().peak;
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1048576.0;
    state.counters["grown_MiB"] =
        static_cast<double>(peak > before ? peak - before : 0) / 1048576.0;
}

// The save pass of one report from the engine now current, timed as one step; rows is the number
// of rows it reads (for rows/s).
void TimedSave(benchmark::State& state, const std::string& id, ClsRunSettings& run, double rows) {
    std::uint64_t before = 0;
    for (auto _ : state) {
        auto report = EngineBinding::NewReport(id);
        report->InitRun(run);
        before = StartMemoryStep();
        const ReportOutcome outcome = report->SaveAnalysisToDisk(
            SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current()));
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
    }
    ReportMemory(state, before);
    state.counters["rows/s"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MiB"] =
        static_cast<double>(fs::file_size(run.Path_XmlSubFolderWithSlash() + id + ".xml")) /
        1048576.0;
}

// The create pass of one report over the file its save wrote, timed as one step.
void TimedCreate(benchmark::State& state, IReport& report, double rows) {
    std::uint64_t before = 0;
    const RunContext context =
        SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current());
    for (auto _ : state) {
        before = StartMemoryStep();
        const ReportOutcome outcome = report.CreateReports(context);
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
    }
    ReportMemory(state, before);
    state.counters["rows/s"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

// A list of state.range(0) made-up URLs: Top URLs or Bandwidth By File.
void SaveUrlList(benchmark::State& state, const char* id) {
    World& world = TheWorld();
    const std::int64_t rows = state.range(0);
    Services::Replace(&Services::engine, std::make_shared<ManyUrlsEngine>(rows));
    auto run = world.NewRun(" 1 ");
    TimedSave(state, id, *run, static_cast<double>(rows));
    Services::Replace(&Services::engine, nullptr);
}

void CreateUrlList(benchmark::State& state, const char* id, const char* formats) {
    World& world = TheWorld();
    const std::int64_t rows = state.range(0);
    Services::Replace(&Services::engine, std::make_shared<ManyUrlsEngine>(rows));
    auto run = world.NewRun(formats);
    auto report = EngineBinding::NewReport(id);
    report->InitRun(*run);
    if (!report
             ->SaveAnalysisToDisk(
                 SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current()))
             .ok)
        state.SkipWithError("the save failed");
    TimedCreate(state, *report, static_cast<double>(rows));
    Services::Replace(&Services::engine, nullptr);
}

BENCHMARK_CAPTURE(SaveUrlList, TopUrls, "TopUrls")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateUrlList, TopUrlsHtmlWordCsv, "TopUrls", " 1  2  3 ")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateUrlList, TopUrlsHtml, "TopUrls", " 1 ")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SaveUrlList, BandwidthByFile, "BandwidthByFile")
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateUrlList, BandwidthByFileHtmlWordCsv, "BandwidthByFile", " 1  2  3 ")
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// ---- Path analysis of a generated log ----------------------------------------------------------

// Runs a program with its arguments (no shell); true when it ended with status 0.
bool RunProgram(std::vector<std::string> arguments) {
    return common_test::RunProgram(std::move(arguments), "/dev/null");
}

// A log of `lines` lines made by loggen, analysed once per process by the real engine (browser
// visits have paths: the program's user agents are handed over), which stays bound for the path
// analysis saves and ends its run before the program's singletons go.
class AnalysedLog {
public:
    explicit AnalysedLog(std::int64_t lines) { ok_ = Analyse(lines); }
    ~AnalysedLog() {
        IEngine& engine = Engine::Current();
        (void)engine.Lv2_UnInitRun();
        (void)engine.Lv2_UnInitProgram();
        Services::Replace(&Services::engine, nullptr);
    }
    AnalysedLog(const AnalysedLog&) = delete;
    AnalysedLog& operator=(const AnalysedLog&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }

private:
    static bool Analyse(std::int64_t lines) {
        const std::string log = TheWorld().Folder() + "/generated.log";
        if (!RunProgram({LOGGEN_PATH, "-n", std::to_string(lines), "--days", "30", "-o", log}))
            return false;
        std::string error;
        if (!EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error)) return false;
        IEngine& engine = Engine::Current();
        if (engine.Lv2_InitProgram() != 1 || engine.Lv2_InitRun() != 1) return false;
        (void)engine.FileTypes_Init();
        (void)engine.SpecialPaths_Init();
        const int page = ContentTypes::ContentTypeFromName("Page");
        for (const char* type : {".html", ".htm", ".php"})
            (void)engine.FileTypes_Add(type, page, 0);
        (void)engine.DefaultPageNames_Add("/index.html");
        const std::int32_t path_analysis = ReportTable::FindExact("PathAnalysis")->index;
        (void)engine.Reports_InitReport(path_analysis, path_analysis, 1);
        if (!EngineBinding::LoadUserAgents(LV_USER_AGENTS_PATH).loaded) return false;
        if (engine.SuperLog2_SetLogSetsCount(1) != 1 ||
            engine.SuperLog2_AddLog(0, log, static_cast<std::int64_t>(fs::file_size(log)), 0, 0) !=
                1)
            return false;
        while (engine.SuperLog2_ProcessSomeLines(100000) == 1) {
        }
        (void)engine.Visitors_ExpireAll();
        return true;
    }

    bool ok_ = false;
};

bool Analysed(std::int64_t lines) {
    static const AnalysedLog analysed(lines);
    return analysed.ok();
}

std::int64_t PathRows(const ClsRunSettings& run) {
    const auto doc = XMLUtils::ParseXml(
        platform::read_file(run.Path_XmlSubFolderWithSlash() + "PathAnalysis.xml").value_or(""));
    return doc ? std::stoll("0" + XMLUtils::GetNodeText(xmlDocGetRootElement(doc.get()),
                                                        "/ReportInfo/Totals/ResultsCount"))
               : 0;
}

void SavePathAnalysis(benchmark::State& state) {
    if (!Analysed(state.range(0))) {
        state.SkipWithError("the generated log could not be analysed");
        return;
    }
    auto run = TheWorld().NewRun(" 1 ");
    TimedSave(state, "PathAnalysis", *run, static_cast<double>(state.range(0)));
    state.counters["paths"] = static_cast<double>(PathRows(*run));
}

void CreatePathAnalysis(benchmark::State& state, const char* formats) {
    if (!Analysed(state.range(0))) {
        state.SkipWithError("the generated log could not be analysed");
        return;
    }
    auto run = TheWorld().NewRun(formats);
    auto report = EngineBinding::NewReport("PathAnalysis");
    report->InitRun(*run);
    if (!report
             ->SaveAnalysisToDisk(
                 SiteReports::RunContextFor(Globals::CurrentWebsite(), Engine::Current()))
             .ok)
        state.SkipWithError("the save failed");
    TimedCreate(state, *report, static_cast<double>(PathRows(*run)));
}

// Lines of the log (not rows: the paths are what the engine finds in them).
BENCHMARK(SavePathAnalysis)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreatePathAnalysis, HtmlWordCsv, " 1  2  3 ")
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreatePathAnalysis, Html, " 1 ")
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
