// A whole run through the run harness, as the user starts it: a web site whose log folder holds
// one generated log of 1,000,000 lines (tools/loggen, seven days), scanned; the shipped
// user-agent, operating-system and search tables; every report in HTML, Word and CSV with charts
// and 25 rows; the progress window off screen.
//
// Printed: the time of each stage (rescan, analysis, save, create; for the create pass, whose
// threads share the machine with whatever else runs, also their processor time), the peak
// resident memory of the run (VmHWM, reset before it), the stylesheet compilations of the create
// pass against the different stylesheets it used, and the gate: the create pass takes less time
// than the analysis.
//
// Reports whose class is not registered yet write nothing; the figures grow as classes arrive.
//
// Run: build/release/bench/analyser/run/run_bench (about a minute; the log is made first). With
// LV_RUN_BENCH_KEEP set, the bench's folder (the report set under Reports/) is kept and named, to
// compare the files two builds write.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/report_table.h"
#include "analyser/ui/run/run_harness.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "tests/analyser/common/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLines = 1'000'000;
constexpr int kDays = 7;

void CopyFolder(const std::string& from, const std::string& to) {
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from))
        fs::copy_file(entry.path(), fs::path(to) / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
}

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// Isolated program folders, the engine bound, and the web site with its generated log.
class World {
public:
    World() : home_(fs::temp_directory_path() / ("lv-run-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(home_ / "runtime");
        fs::permissions(home_ / "runtime", fs::perms::owner_all);
        for (const auto& [name, folder] :
             {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
              std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_RUNTIME_DIR", "runtime"},
              std::pair{"LV_MACHINE_CONFIG_DIR", "machine"}})
            ::setenv(name, (home_ / folder).c_str(), 1);
        ::setenv("LV_LV2RES_PATH", LV2RES_LIBRARY_PATH, 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "run_bench";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);

        Globals::ClearCurrentWebsite();
        std::string error;
        ok_ = EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error);
        if (!ok_) {
            error_ = "the engine library: " + error;
            return;
        }
        (void)Engine::Current().Lv2_InitProgram();
        RunHarness::AnswerOnConsole();

        ClsSettings& settings = *Globals::Settings();
        if (!RunHarness::InstallProgramFiles(LV_CONFIG_DIR, LV_CHART_TEMPLATES_DIR,
                                             LV_COMMON_FILES_DIR)) {
            ok_ = false;
            error_ = "the program's files could not be installed";
            return;
        }

        auto made = std::make_unique<ClsWebsite>(&settings);
        made->Title = "Example Shop";
        made->SetHomePageUrl("http://www.example.com/");
        made->ReportsFolder = (home_ / "Reports").string();
        fs::create_directories(made->ReportsFolder);
        ok_ = made->Realize();
        Globals::SetCurrentWebsite(
            Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(made->Id()));
        ClsWebsite* site = Globals::CurrentWebsite();
        ok_ = ok_ && site != nullptr;
        if (!ok_) {
            error_ = "the web site could not be made";
            return;
        }
        // The file types of every technology, as the New Web Site wizard gives them.
        (void)site->FileTypes.RestoreDefaults(true, "*",
                                              std::string(LV_CONFIG_DIR) + "/TechDefaults.XML");
        CopyFolder(LV_GENERATED_XSL_DIR, site->XslTemplates().Path_WithSlash());
        const fs::path logs = home_ / "logs";
        fs::create_directories(logs);
        ok_ = common_test::RunProgram({LOGGEN_PATH, "-n", std::to_string(kLines), "--days",
                                       std::to_string(kDays), "-o", (logs / "access.log").string()},
                                      "/dev/null");
        if (!ok_) {
            error_ = "loggen failed";
            return;
        }
        site->LogSets().AddFolder(logs.string());
        (void)site->LogSets().Update(0);
        (void)site->LogSets().SaveTo(site->LogSets().Path_SettingsFile());
        // The new log goes to disk now, so the run's flush is not charged with it.
        ::sync();
        RunHarness::InstallRunServices();
    }
    ~World() {
        if (ok_) (void)Engine::Current().Lv2_UnInitProgram();
        Services::Replace(&Services::report_host, nullptr);
        Globals::ReleaseSingletons();
        Services::Replace(&Services::engine, nullptr);
        if (std::getenv("LV_RUN_BENCH_KEEP") != nullptr) {
            std::printf("Kept: %s\n", home_.c_str());
            return;
        }
        std::error_code error;
        fs::remove_all(home_, error);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    [[nodiscard]] bool Ok() const { return ok_; }
    [[nodiscard]] const std::string& Error() const { return error_; }

private:
    fs::path home_;
    std::unique_ptr<QApplication> app_;
    bool ok_ = false;
    std::string error_;
};

void WholeRun(benchmark::State& state) {
    World world;
    if (!world.Ok()) {
        state.SkipWithError(world.Error().c_str());
        return;
    }
    int classes = 0;
    for (const ReportRow& row : ReportTable::Rows()) classes += row.make != nullptr ? 1 : 0;
    RunHarness harness;
    for (auto _ : state) {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const LvDate::Date first = LvDate::MakeDate(2024, 3, 1);
        const auto runner =
            harness.Run(RunHarness::EveryReport(first, LvDate::AddDays(first, kDays - 1)));
        if (runner->Result() != ClsRunner::Ending::Recorded) {
            state.SkipWithError("the run was not recorded");
            return;
        }
        const ClsRunner::StageTimes& times = runner->Times();
        const double peak_mib = static_cast<double>(WinApi::GetWorkingSet().peak) / 1048576.0;
        // The create pass with its share of the final flush: all of it, to be safe.
        const auto create = times.create + times.flush;
        const bool gate = create < times.analysis;
        state.counters["rescan_s"] = Seconds(times.rescan);
        state.counters["analysis_s"] = Seconds(times.analysis);
        state.counters["save_s"] = Seconds(times.save);
        state.counters["create_s"] = Seconds(times.create);
        state.counters["create_cpu_s"] = Seconds(times.create_cpu);
        state.counters["flush_s"] = Seconds(times.flush);
        state.counters["peak_MiB"] = peak_mib;
        state.counters["compilations"] = static_cast<double>(times.stylesheet_compilations);
        state.counters["stylesheets"] = times.stylesheets_used;
        state.counters["report_classes"] = classes;
        std::printf(
            "\nWhole run of %lld lines (%.1f MiB read), %d of 61 report classes registered, HTML, "
            "Word and CSV with charts:\n"
            "  rescan   %8.3f s\n  analysis %8.3f s\n  save     %8.3f s\n  create   %8.3f s "
            "(processor time of its threads %.3f s)\n"
            "  flush    %8.3f s (the files left to flush at the end; the documents go during "
            "create)\n"
            "  peak memory %.1f MiB\n"
            "  stylesheet compilations %ld for %d stylesheets (%s)\n"
            "  gate: the create pass (with the flush) takes less time than the analysis: %s\n\n",
            static_cast<long long>(kLines),
            static_cast<double>(Globals::AnalyzedLogBytes) / 1048576.0, classes,
            Seconds(times.rescan), Seconds(times.analysis), Seconds(times.save),
            Seconds(times.create), Seconds(times.create_cpu), Seconds(times.flush), peak_mib,
            times.stylesheet_compilations, times.stylesheets_used,
            times.stylesheet_compilations == times.stylesheets_used ? "one each" : "NOT one each",
            gate ? "PASS" : "FAIL");
        std::fflush(stdout);
    }
}

BENCHMARK(WholeRun)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
