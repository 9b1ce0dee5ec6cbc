#include "analyser/run/ui/run_harness.h"

#include "analyser/logs/qt_event_loop.h"
#include "analyser/reports/chart/chart_renderer.h"
#include "analyser/reports/site_reports.h"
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

std::unique_ptr<ClsRunner> RunHarness::Run(std::shared_ptr<ClsRunSettings> run) {
    auto runner = std::make_unique<ClsRunner>(progress_ != nullptr ? *progress_ : *form_, *this);
    ClsWebsite* site = Globals::CurrentWebsite();
    runner->LogSets = site != nullptr ? &site->LogSets() : nullptr;
    runner->RunSettings = std::move(run);
    runner->DoRun();
    return runner;
}

void RunHarness::HandleListLogsRefill() {
    if (!RefillListLogs) return;
    ++ListLogsRefills;
    RefillListLogs = false;
}
