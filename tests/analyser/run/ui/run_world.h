// A web site for whole runs against the real engine: the run test site (run_test_support.h) with
// the engine library bound in the zone UTC, the program's run services installed, the chart
// templates, CommonFiles and the shipped user-agent, operating-system and search tables in the
// roaming folder, and the fixture logs of tests/data/run (NCSA on
// 1 March 2024, W3C on 2 March, gzipped NCSA on 3 March) scanned into its log set.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "analyser/common/services.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/reports/report_host.h"
#include "analyser/ui/run/run_harness.h"
#include "analyser/site/site_reports.h"
#include "tests/analyser/run/run_test_support.h"
#include "tests/analyser/widgets/qt_app.h"

namespace run_test {

class RunWorld {
public:
    explicit RunWorld(bool with_fixture_logs = true) {
        qt_test::App();
        std::string error;
        bound_ = EngineBinding::BindEngine(LV2DLL_LIBRARY_PATH, "UTC", error);
        EXPECT_TRUE(bound_) << error;
        if (!bound_) return;
        (void)Engine::Current().Lv2_InitProgram();
        RunHarness::InstallRunServices();
        EXPECT_TRUE(RunHarness::InstallProgramFiles(LV_CONFIG_DIR, LV_CHART_TEMPLATES_DIR,
                                                    LV_COMMON_FILES_DIR));
        // The file types of every technology, as the New Web Site wizard gives them.
        (void)site_.Site()->FileTypes.RestoreDefaults(
            true, "*", std::string(LV_CONFIG_DIR) + "/TechDefaults.XML");
        if (!with_fixture_logs) return;
        for (const auto& entry : std::filesystem::directory_iterator(FixtureFolder()))
            std::filesystem::copy_file(entry.path(),
                                       site_.LogFolder() + "/" + entry.path().filename().string());
        EXPECT_TRUE(site_.Site()->LogSets().Update(0));
        site_.SaveLogSets();
    }
    ~RunWorld() {
        if (bound_) (void)Engine::Current().Lv2_UnInitProgram();
        Services::Replace(&Services::report_host, nullptr);
    }
    RunWorld(const RunWorld&) = delete;
    RunWorld& operator=(const RunWorld&) = delete;

    [[nodiscard]] bool Bound() const { return bound_; }
    [[nodiscard]] RunSite& Site() { return site_; }

    [[nodiscard]] static std::string FixtureFolder() {
        const char* env = std::getenv("LV_TEST_DATA_DIR");
        return std::string(env != nullptr && *env != '\0' ? env : "tests/data") + "/run/site-logs";
    }

    // A run of the three fixture days with every report, HTML, Word and CSV, and charts.
    [[nodiscard]] static std::shared_ptr<ClsRunSettings> FixtureRun() {
        auto run =
            RunHarness::EveryReport(LvDate::MakeDate(2024, 3, 1), LvDate::MakeDate(2024, 3, 3));
        run->CreateDate = LvDate::AtMidnight(LvDate::MakeDate(2024, 3, 5));
        return run;
    }

private:
    RunSite site_;
    // The template library installed with the program, for the stylesheets' version texts.
    common_test::ScopedEnv template_library_{"LV_LV2RES_PATH", LV2RES_LIBRARY_PATH};
    bool bound_ = false;
};

}  // namespace run_test
