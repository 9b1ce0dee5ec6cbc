/*
 * Starts analysis runs without a main window and prepares what they need. The static methods
 * change the installed services by copying the record, adding to it and installing the copy, so
 * entries set earlier stay in place. Run joins the settings, the open site's log sets and a
 * progress window in a runner and returns once the run has ended. The runner gets this object as
 * its main window, whose calls end in plain counters and flags.
 */
#include "analyser/ui/run/run_harness.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/logs/qt/qt_event_loop.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/run/run_days.h"
#include "analyser/ui/run/form_running.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"

RunHarness::RunHarness() : form_(std::make_unique<FormRunning>()) {}

// Defined here because the header only declares FormRunning, and the unique_ptr needs the complete
// type to delete it.
RunHarness::~RunHarness() = default;

void RunHarness::AddRunServices(Services& services) {
    services.report_host = SiteReports::ProgramReportHost();
    services.chart_renderer = ChartRenderer::ExportPng;
}

void RunHarness::UseQtEventLoop() {
    // Without singletons there is no DNS manager to set up, and the call does nothing.
    if (ClsSingletons* singletons = Globals::Singletons())
        singletons->DnsMgr()->SetEventLoop(std::make_shared<QtEventLoop>());
}

void RunHarness::InstallRunServices() {
    Services services = Services::Current();
    AddRunServices(services);
    Services::Install(std::move(services));
    UseQtEventLoop();
}

bool RunHarness::InstallProgramFiles(const std::string& tables_folder,
                                     const std::string& chart_templates_folder,
                                     const std::string& common_files_folder, bool only_missing) {
    namespace fs = std::filesystem;
    ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return false;
    // A file skipped because it exists is not an error, so with only_missing a kept file counts as
    // success.
    const fs::copy_options mode =
        only_missing ? fs::copy_options::skip_existing : fs::copy_options::overwrite_existing;
    std::error_code error;
    // The error code is shared by the copies, but each call clears it on success, so an earlier
    // failure does not spoil a later result.
    const auto copy_folder = [&error, mode](const std::string& from, const std::string& to) {
        fs::create_directories(to, error);
        fs::copy(from, to, fs::copy_options::recursive | mode, error);
        return !error;
    };
    bool ok = true;
    for (const auto& [name, target] :
         {std::pair{"UserAgents.XML", settings->Path_UserAgentsXmlFile()},
          std::pair{"OperatingSystems.XML", settings->Path_OperatingSystemsXmlFile()},
          std::pair{"Search.xml", settings->Path_SearchObjectsFile()},
          std::pair{"TechDefaults.XML", settings->Path_TechDefaultsXmlFile()},
          std::pair{"Domains.XML", settings->Path_DomainsFile()}}) {
        fs::copy_file(tables_folder + "/" + name, target, mode, error);
        // A failed table does not stop the others; it only turns the final answer to false.
        ok = !error && ok;
    }
    // Must follow the copying, or the settings would go on using the definitions read before.
    settings->ReloadSearchObjects();
    // The copy stands left of && so that it runs even when something before it failed.
    ok = copy_folder(chart_templates_folder, SiteReports::ChartsFolderWithSlash()) && ok;
    return copy_folder(common_files_folder,
                       settings->AppDataRoamingDirWithSlash() + "CommonFiles") &&
           ok;
}

void RunHarness::AddConsoleAnswers(Services& services) {
    services.message_box = [](std::string_view prompt, MsgButtonSet, MsgIcon, std::string_view,
                              std::string_view) {
        // The prompt is a view without a sure end, so its length limits what is printed.
        std::printf("message: %.*s\n", static_cast<int>(prompt.size()), prompt.data());
        return MsgAnswer::Ok;
    };
    services.open_url = [](std::string_view) {};
}

void RunHarness::AnswerOnConsole() {
    Services services = Services::Current();
    AddConsoleAnswers(services);
    Services::Install(std::move(services));
}

std::shared_ptr<ClsRunSettings> RunHarness::EveryReport(const LvDate::Date& first,
                                                        const LvDate::Date& last) {
    auto run = std::make_shared<ClsRunSettings>();
    RunDays::Set(*run, first, last);
    run->CreateDate = LvDate::Now();
    run->ResultsCount = 25;
    run->RunOptions().CreateCharts = true;
    run->ReportFormats().ApplySelectionsText(" 1  2  3 ");
    run->Filters = std::make_shared<ClsFilters>();
    return run;
}

std::unique_ptr<ClsRunner> RunHarness::Run(std::shared_ptr<ClsRunSettings> run) {
    auto runner = std::make_unique<ClsRunner>(progress_ != nullptr ? *progress_ : *form_, *this);
    ClsWebsite* site = Globals::CurrentWebsite();
    // With no site open the runner gets a null pointer for its log sets.
    runner->LogSets = site != nullptr ? &site->LogSets() : nullptr;
    runner->RunSettings = std::move(run);
    runner->DoRun();
    return runner;
}

void RunHarness::HandleListLogsRefill() {
    // A request counts once: the flag is cleared here, so a second call without a new
    // SetRefillListLogs(true) adds nothing.
    if (!RefillListLogs) return;
    ++ListLogsRefills;
    RefillListLogs = false;
}
