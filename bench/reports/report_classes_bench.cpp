// The Top URLs report class with 100,000 and 1,000,000 rows: the save pass (engine rows streamed
// into the analysis file) and the create pass (the file loaded, the chart drawn and the pages
// rendered with a row limit of 25: HTML, Word and CSV, or HTML alone), each timed as one step,
// with the peak memory of the step.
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

#include <fmt/format.h>

#include "analyser/common/i_engine.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/i_report.h"
#include "analyser/reports/run_state.h"
#include "analyser/reports/site_reports.h"
#include "analyser/reports/xsl_transform.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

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
        const std::string xsl = XslLib::XslFolderWithSlash(*site);
        Globals::SetCurrentWebsite(std::move(site));
        Copy(LV_GENERATED_XSL_DIR, xsl);
        Copy(LV_CHART_TEMPLATES_DIR, SiteReports::ChartsFolderWithSlash());
        SiteReports::InstallReportHost();
        ChartRenderer::Install();
        XMLUtils::UrlWrapOn = true;
    }
    ~World() {
        Globals::ReleaseSingletons();
        std::error_code error;
        fs::remove_all(home_, error);
    }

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

void SaveTopUrls(benchmark::State& state) {
    World& world = TheWorld();
    const std::int64_t rows = state.range(0);
    Engine::SetCurrent(std::make_shared<ManyUrlsEngine>(rows));
    auto run = world.NewRun(" 1 ");
    std::uint64_t before = 0;
    for (auto _ : state) {
        auto report = EngineBinding::NewReport("TopUrls");
        report->InitRun(*run);
        before = StartMemoryStep();
        const ReportOutcome outcome = report->SaveAnalysisToDisk();
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
    }
    ReportMemory(state, before);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MiB"] =
        static_cast<double>(fs::file_size(run->Path_XmlSubFolderWithSlash() + "TopUrls.xml")) /
        1048576.0;
    Engine::SetCurrent(nullptr);
}

void CreateTopUrls(benchmark::State& state, const char* formats) {
    World& world = TheWorld();
    const std::int64_t rows = state.range(0);
    Engine::SetCurrent(std::make_shared<ManyUrlsEngine>(rows));
    auto run = world.NewRun(formats);
    auto report = EngineBinding::NewReport("TopUrls");
    report->InitRun(*run);
    if (!report->SaveAnalysisToDisk().ok) state.SkipWithError("the save failed");
    std::uint64_t before = 0;
    for (auto _ : state) {
        before = StartMemoryStep();
        const ReportOutcome outcome = report->CreateReports();
        if (!outcome.ok) state.SkipWithError(outcome.error.c_str());
    }
    ReportMemory(state, before);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    Engine::SetCurrent(nullptr);
}

BENCHMARK(SaveTopUrls)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateTopUrls, HtmlWordCsv, " 1  2  3 ")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(CreateTopUrls, Html, " 1 ")
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
