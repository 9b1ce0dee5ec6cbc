// ClsRunner: the save pass (stage 5) and the create pass (stage 6). Each walks the run's reports
// twice, first every report but "SummaryData", then "SummaryData", which collects what the others
// leave behind. A report that fails is noted and the pass goes on with the next one.
#include <exception>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/run_state.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/run/run_messages.h"
#include "platform/report.h"

namespace {

constexpr int kPassGroups[] = {1, 2};

// The report's pass step, with an exception that escaped it (a report must not let one out)
// turned into a failure.
template <typename Step>
ReportOutcome Guarded(const IReport& report, std::string_view what, Step&& step) {
    try {
        return step();
    } catch (const std::exception& error) {
        return ReportOutcome::Failed(report.Title() + ": " + std::string(what) + ": " +
                                     error.what());
    } catch (...) {
        return ReportOutcome::Failed(report.Title() + ": " + std::string(what) + ": unknown error");
    }
}

}  // namespace

bool ClsRunner::SaveAnalysesPass() {
    const auto started = Clock::now();
    ClsReports& reports = RunSettings->Reports();
    progress_.SetStageMax(IRunProgress::kSave, reports.SelectedCount());
    std::int32_t started_reports = 0;
    for (const int group : kPassGroups) {
        for (const auto& report : reports) {
            if (Cancelled()) continue;
            if (LvUtils::ReportPassGroup(*report) != group || !report->Selected()) continue;
            progress_.SetStatusText(report->Title());
            SetStage(IRunProgress::kSave, ++started_reports);
            Pump();
            const ReportOutcome outcome =
                Guarded(*report, "saving", [&] { return report->SaveAnalysisToDisk(); });
            if (!outcome.ok) NoteFailure(*report, outcome.error);
        }
    }
    progress_.SetStageDone(IRunProgress::kSave);
    times_.save = Clock::now() - started;
    return !Cancelled();
}

bool ClsRunner::CreateReportsPass() {
    if (Cancelled()) return false;
    const auto started = Clock::now();
    // Each stylesheet is compiled once for the whole pass, whatever the reports and formats.
    const XsltSandbox::StylesheetCache stylesheets;
    const long compilations_before = XsltSandbox::Compilations();
    ClsReports& reports = RunSettings->Reports();
    progress_.SetStageMax(IRunProgress::kCreate, reports.GetSelectedCount());
    std::int32_t started_reports = 0;
    for (const int group : kPassGroups) {
        for (const auto& report : reports) {
            if (LvUtils::ReportPassGroup(*report) != group || !report->Selected()) continue;
            // The run's folder exists and keeps what was created: the run is recorded, marked
            // incomplete.
            if (Cancelled()) {
                create_cancelled_ = true;
                continue;
            }
            progress_.SetStatusText(report->Title());
            SetStage(IRunProgress::kCreate, ++started_reports);
            Pump();
            std::vector<std::string>& unwritten = RunState::UnwrittenFiles();
            const std::size_t unwritten_before = unwritten.size();
            ReportOutcome outcome =
                Guarded(*report, "creating", [&] { return report->CreateReports(); });
            for (std::size_t i = unwritten_before; outcome.ok && i < unwritten.size(); ++i)
                outcome =
                    ReportOutcome::Failed(report->Title() + ": could not write " + unwritten[i]);
            if (!outcome.ok)
                NoteFailure(*report, outcome.error);
            else
                OpenReportWhenDone(*report);
        }
    }
    progress_.SetStatusText({});
    times_.create = Clock::now() - started;
    times_.stylesheet_compilations = XsltSandbox::Compilations() - compilations_before;
    times_.stylesheets_used = stylesheets.Size();
    return true;
}

void ClsRunner::OpenReportWhenDone(const IReport& report) {
    if (report.Id() != "SummaryData" || Cancelled() || !run_succeeded_) return;
    const ClsReportFormat* html = RunSettings->ReportFormats().ItemById(ClsReportFormat::kHtml);
    if (html == nullptr || !html->Selected) return;
    UiHooks::OpenUrl(html->Path_RunSubFolderWithSlash() + "index.htm");
}

void ClsRunner::NoteFailure(const IReport& report, const std::string& why) {
    const std::string line = why.empty() ? report.Title() + ": failed" : why;
    platform::report_debug(line);
    failures_.push_back(line);
}

void ClsRunner::TellFailures() {
    if (failures_.empty()) return;
    ElapsedTime::Instance().Stop();
    UiHooks::MessageBox(RunMessages::ReportsFailed(failures_), WinApi::vbOKOnly,
                        WinApi::vbExclamation);
    ElapsedTime::Instance().Start();
}
