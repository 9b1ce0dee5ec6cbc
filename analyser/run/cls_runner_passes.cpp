// ClsRunner: the save pass (stage 5) and the create pass (stage 6). Each walks the run's reports
// twice, first every report but "SummaryData", then "SummaryData", which collects what the others
// leave behind. A report that fails is noted and the pass goes on with the next one.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <numeric>
#include <system_error>
#include <vector>

#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/common/xslt_sandbox.h"
#include "analyser/logs/cls_local_fso.h"
#include "analyser/reports/cls_report_formats.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/report_categories.h"
#include "analyser/reports/run_state.h"
#include "analyser/run/allocator_arenas.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/run/ordered_workers.h"
#include "analyser/run/run_messages.h"
#include "platform/atomic_file.h"
#include "platform/report.h"
#include "platform/semaphore.h"

namespace {

constexpr int kPassGroups[] = {1, 2};
constexpr std::size_t kNoJob = static_cast<std::size_t>(-1);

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

// What the reports created at once may hold of their analysis documents together, in bytes of the
// files (a document's tree takes several times its file): a large document held whole then
// leaves no room for others beside it.
constexpr std::uintmax_t kCreateHeldBudget = std::uintmax_t{8} << 20;

// The processor time the program's threads used so far.
ClsRunner::Clock::duration ProcessCpuTime() {
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return {};
    return std::chrono::duration_cast<ClsRunner::Clock::duration>(
        std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec));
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
            if (ReportCategories::ReportPassGroup(*report) != group) continue;
            if (FeedsSummaryOnly(*report)) {
                const ReportOutcome outcome = Guarded(*report, "reading for the summary", [&] {
                    return report->FeedSummary(*context_);
                });
                if (!outcome.ok) NoteFailure(*report, outcome.error);
                continue;
            }
            if (!report->Selected()) continue;
            progress_.SetStatusText(report->Title());
            SetStage(IRunProgress::kSave, ++started_reports);
            Pump();
            const ReportOutcome outcome =
                Guarded(*report, "saving", [&] { return report->SaveAnalysisToDisk(*context_); });
            if (!outcome.ok) NoteFailure(*report, outcome.error);
        }
    }
    EndStage(IRunProgress::kSave);
    times_.save = Clock::now() - started;
    return !Cancelled();
}

bool ClsRunner::FeedsSummaryOnly(const IReport& report) const {
    if (report.Selected() || !report.FeedsSummary()) return false;
    const IReport* summary = RunSettings->Reports().Item("SummaryData");
    return summary != nullptr && summary->Selected();
}

bool ClsRunner::CreateReportsPass() {
    if (Cancelled()) return false;
    const auto started = Clock::now();
    const auto cpu_started = ProcessCpuTime();
    // The arenas grow by whole heaps while the pass runs (allocator_arenas.h).
    const AllocatorArenas::ArenaPadding padding;
    // Each stylesheet is compiled once for the whole pass, whatever the reports and formats.
    XsltSandbox::StylesheetCache stylesheets;
    const long compilations_before = XsltSandbox::Compilations();
    // The run's context with the pass's stylesheets: the worker threads read nothing else.
    RunContext context = *context_;
    context.render.stylesheets = &stylesheets;
    // The runs of rows that the reports render apart, held at once across the pass: one for every
    // two worker threads (the others create the smaller reports meanwhile), whatever the number of
    // large documents rendering.
    platform::Semaphore row_run_places(std::max(2, OrderedWorkers::ThreadsForMachine() / 2));
    context.render.row_run_places = &row_run_places;
    ClsReports& reports = RunSettings->Reports();
    progress_.SetStageMax(IRunProgress::kCreate, reports.SelectedCount());
    std::int32_t started_reports = 0;
    for (const int group : kPassGroups) {
        std::vector<IReport*> group_reports;
        for (const auto& report : reports)
            if (ReportCategories::ReportPassGroup(*report) == group && report->Selected())
                group_reports.push_back(report.get());
        CreateGroup(group_reports, context, started_reports);
    }
    if (create_cancelled_) progress_.SetStageCancelled(IRunProgress::kCreate);
    progress_.SetStatusText({});
    times_.create = Clock::now() - started;
    times_.create_cpu = ProcessCpuTime() - cpu_started;
    times_.stylesheet_compilations = XsltSandbox::Compilations() - compilations_before;
    times_.stylesheets_used = stylesheets.Size();
    return true;
}

ClsRunner::CreateResult ClsRunner::CreateOne(IReport& report, const RunContext& context) {
    CreateResult result;
    result.outcome = result.effects.Collect(
        [&] { return Guarded(report, "creating", [&] { return report.CreateReports(context); }); });
    return result;
}

void ClsRunner::CreateGroup(const std::vector<IReport*>& group, const RunContext& context,
                            std::int32_t& started_reports) {
    // The reports that allow it are created on worker threads, several at once, the largest
    // first; the others, in their turn, here. Everything the user sees (the bar, the
    // messages, the failures, the index page) happens here, in the pass's order, as each report's
    // turn comes and its creation has ended.
    std::vector<CreateResult> results(group.size());
    std::vector<OrderedWorkers::Job> jobs;
    std::vector<std::uintmax_t> sizes;  // of the jobs' analysis documents
    OrderedWorkers::Budget budget{.weights = {}, .total = kCreateHeldBudget};
    std::vector<std::size_t> job_of(group.size(), kNoJob);
    const std::string xml_folder = RunSettings->Path_XmlSubFolderWithSlash();
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!group[i]->CreatesOnAnyThread()) continue;
        job_of[i] = jobs.size();
        jobs.emplace_back(
            [&results, &group, &context, i] { results[i] = CreateOne(*group[i], context); });
        std::error_code error;
        const std::uintmax_t size =
            std::filesystem::file_size(xml_folder + group[i]->Id() + ".xml", error);
        sizes.push_back(error ? 0 : size);
        budget.weights.push_back(group[i]->CreateHeldBytes(context));
    }
    // The largest documents take longest: they start first, so that no thread is left with a
    // long one at the end.
    std::vector<std::size_t> start_order(jobs.size());
    std::iota(start_order.begin(), start_order.end(), std::size_t{0});
    std::stable_sort(start_order.begin(), start_order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
    // The workers' pages join this thread's batch of writes, flushed once before the run is
    // recorded.
    OrderedWorkers workers(std::move(jobs), std::move(start_order),
                           OrderedWorkers::ThreadsForMachine(),
                           [batch = platform::DeferredSync::Current()](const auto& share) {
                               const platform::JoinedDeferredSync joined(batch);
                               share();
                           },
                           std::move(budget));
    const auto pump_while_waiting = [this, &workers] {
        Pump();
        if (Cancelled()) workers.Stop();
    };
    for (std::size_t i = 0; i < group.size(); ++i) {
        IReport& report = *group[i];
        // The run's folder exists and keeps what was created: the run is recorded, marked
        // incomplete.
        if (Cancelled()) {
            workers.Stop();
            create_cancelled_ = true;
            continue;
        }
        progress_.SetStatusText(report.Title());
        SetStage(IRunProgress::kCreate, ++started_reports);
        Pump();
        if (job_of[i] == kNoJob) {
            results[i] = CreateOne(report, context);
        } else if (!workers.Wait(job_of[i], pump_while_waiting, kPumpInterval)) {
            create_cancelled_ = true;  // stopped before it started
            continue;
        }
        TellCreated(report, std::move(results[i]));
    }
}

void ClsRunner::TellCreated(const IReport& report, CreateResult result) {
    const std::vector<std::string>& unwritten = result.effects.UnwrittenFiles();
    if (result.outcome.ok && !unwritten.empty())
        result.outcome =
            ReportOutcome::Failed(report.Title() + ": could not write " + unwritten.front());
    result.effects.Replay();
    if (!result.outcome.ok)
        NoteFailure(report, result.outcome.error);
    else
        OpenReportWhenDone(report);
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

void ClsRunner::TellLogsLeftOut() {
    if (left_out_.Empty()) return;
    ElapsedTime::Instance().Stop();
    UiHooks::MessageBox(RunMessages::LogsLeftOut(left_out_, false), MsgButtons::Ok,
                        MsgIcon::Exclamation);
    ElapsedTime::Instance().Start();
}

void ClsRunner::TellNoHitsCounted() {
    std::vector<std::string> logs;
    for (const RunLog& log : logs_) {
        const std::string& name = log.IsArchiveEntry() ? log.file->FullPath() : log.path;
        if (std::ranges::find(logs, name) == logs.end()) logs.push_back(name);
    }
    const std::string text = RunMessages::NoHitsCounted(line_figures_, logs);
    if (text.empty()) return;
    ElapsedTime::Instance().Stop();
    UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Exclamation);
    ElapsedTime::Instance().Start();
}

void ClsRunner::TellFailures() {
    if (failures_.empty()) return;
    ElapsedTime::Instance().Stop();
    UiHooks::MessageBox(RunMessages::ReportsFailed(failures_), MsgButtons::Ok,
                        MsgIcon::Exclamation);
    ElapsedTime::Instance().Start();
}
