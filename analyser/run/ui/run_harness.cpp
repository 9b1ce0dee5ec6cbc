/*
 * Performs a report run without the program's main window: the harness passes itself to ClsRunner
 * as the main window, and either its own FormRunning or the substitute in progress_ as the
 * progress window. InstallRunServices and AnswerOnConsole set up hooks that a run relies on, so
 * they belong before Run. EveryReport builds settings that can then be handed to Run.
 */
#include "analyser/run/ui/run_harness.h"

#include <cstdio>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/filters/cls_filters.h"
#include "analyser/logs/qt_event_loop.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/site_reports.h"
#include "analyser/run/run_days.h"
#include "analyser/run/ui/form_running.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"

RunHarness::RunHarness() : form_(std::make_unique<FormRunning>()) {}

RunHarness::~RunHarness() = default;

void RunHarness::InstallRunServices() {
    SiteReports::InstallReportHost();
    ChartRenderer::Install();
    if (ClsSingletons* singletons = Globals::Singletons())
        singletons->DnsMgr()->SetEventLoop(std::make_shared<QtEventLoop>());
}

void RunHarness::AnswerOnConsole() {
    UiHooks::SetMessageBox(
        [](std::string_view prompt, int, int, std::string_view, std::string_view) {
            // A string_view need not end in a zero byte, so its length is passed as the precision
            // of %.*s.
            std::printf("message: %.*s\n", static_cast<int>(prompt.size()), prompt.data());
            return WinApi::vbOK;
        });
    UiHooks::SetOpenUrl([](std::string_view) {});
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
    // LogSets points into the current web site, so that site must stay open while the returned
    // runner uses it.
    runner->LogSets = site != nullptr ? &site->LogSets() : nullptr;
    runner->RunSettings = std::move(run);
    runner->DoRun();
    return runner;
}

void RunHarness::HandleListLogsRefill() {
    if (!RefillListLogs) return;
    ++ListLogsRefills;
    // Clearing the flag makes a second call without a new request leave the count alone.
    RefillListLogs = false;
}
