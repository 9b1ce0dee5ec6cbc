// ClsRunner: the run as a whole (DoRun), the progress window, recording and clean-up. The log
// preparation is in cls_runner_logs.cpp, the analysis pass in cls_runner_analysis.cpp, the save
// and create passes in cls_runner_passes.cpp.
#include "analyser/run/cls_runner.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/report_host.h"
#include "analyser/reports/run_state.h"
#include "analyser/run/allocator_arenas.h"
#include "analyser/run/elapsed_time.h"
#include "analyser/run/run_messages.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/site/site_reports.h"
#include "lv2dll.h"
#include "platform/atomic_file.h"
#include "platform/report.h"

ClsRunner::ClsRunner(IRunProgress& progress, IRunMainWindow& main_window, IEngine& engine)
    : progress_(progress),
      main_window_(main_window),
      engine_(engine),
      clock_([] { return Clock::now(); }) {}

ClsRunner::ClsRunner(IRunProgress& progress, IRunMainWindow& main_window)
    : ClsRunner(progress, main_window, Engine::Current()) {}

ClsRunner::~ClsRunner() = default;

void ClsRunner::DoRun() {
    run_succeeded_ = false;
    create_cancelled_ = false;
    failures_.clear();
    left_out_ = {};
    line_figures_ = {};
    times_ = {};
    site_ = Globals::CurrentWebsite();
    if (!RunSettings || LogSets == nullptr || site_ == nullptr) {
        ending_ = Ending::Refused;
        return;
    }
    ClsRunSettings& run = *RunSettings;

    SelectLogFiles();
    if (!CheckMemory()) {
        ending_ = Ending::Refused;
        return;
    }
    ShowProgressWindow();
    Globals::InitVersionStrings();
    // What the reports save and render with, fixed for the whole run: the engine, the mark of
    // the web, the summary hand-over, the render context. (Whether the documents wrap their URLs
    // is the run's own option, which each report reads from its run.)
    context_.emplace(SiteReports::RunContextFor(site_, engine_, summary_));
    total_log_bytes_ = 0;
    analyzed_log_bytes_ = 0;
    RunState::UnwrittenFiles().clear();

    IEngine& engine = context_->engine;
    (void)engine.Lv2_InitRun();
    SendRunOptions();
    site_->InternalReferrer().SetLv2Options(engine);
    SetStage(IRunProgress::kSetUp, 33);
    // Nothing of an earlier run reaches the summary; the report writers begin the run.
    summary_.Clear();
    ReportHost::Current().BeginReportRun();
    SetStage(IRunProgress::kSetUp, 66);
    if (run.DebugFlag) (void)engine.SetDebugFlag(1);
    if (!SiteReports::CommitRun(run, context_->mark_of_the_web)) {
        UiHooks::MessageBox(RunMessages::CommitFailed(site_->ReportsFolder), MsgButtons::Ok,
                            MsgIcon::Critical);
        HideProgressWindow();
        (void)engine.Lv2_UnInitRun();
        RemoveRunFolder();
        ending_ = Ending::CommitFailed;
        PublishLogBytes();
        return;
    }
    progress_.SetStageDone(IRunProgress::kSetUp);

    RescanLogs();
    logs_.ChooseAgain(*LogSets, run.FirstDateTime_t, run.AfterDateTime_t);
    if (!Cancelled()) DoUnzipLogs(logs_);
    ElapsedTime::Instance().Reset();
    ElapsedTime::Instance().Start();
    DoDns(logs_);

    ending_ = Ending::Stopped;
    if (!Cancelled()) {
        WriteReportSet();
        TellFailures();
        TellLogsLeftOut();
        if (run_succeeded_) {
            TellNoHitsCounted();
            RecordRun();
        }
    }
    CleanUp();
    PublishLogBytes();
    // A report set that was written but not recorded stays: the user was told where it is.
    if (ending_ != Ending::Recorded && !run_succeeded_) RemoveRunFolder();
}

void ClsRunner::RemoveRunFolder() {
    const std::string folder = RunSettings->Path_RunRootFolderWithSlash();
    if (folder.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(FileUtils::DirWithoutSlash(folder), error);
    if (error)
        platform::report_debug("the run folder " + folder +
                               " could not be removed: " + error.message());
}

void ClsRunner::PublishLogBytes() const {
    Globals::TotalLogBytes = total_log_bytes_;
    Globals::AnalyzedLogBytes = analyzed_log_bytes_;
}

void ClsRunner::WriteReportSet() {
    // The documents, pages and pictures are flushed to disk in two batches rather than two
    // flushes for each of several hundred files: the analysis documents while the create pass
    // renders them (the disk and the processors work at once), the rest before the run is
    // recorded.
    platform::DeferredSync files;
    run_succeeded_ = AnalyzeLogs();
    std::string documents_error;
    bool documents_flushed = true;
    std::optional<std::jthread> documents;
    if (run_succeeded_) {
        try {
            documents.emplace([&, batch = platform::DeferredSync::Current()] {
                const platform::JoinedDeferredSync joined(batch);
                documents_flushed = files.Sync(&documents_error);
            });
        } catch (const std::system_error&) {
            // No thread: the documents are flushed with the pages below.
        }
    }
    if (run_succeeded_) run_succeeded_ = CreateReportsPass();
    std::string error;
    const auto flushing = Clock::now();
    documents.reset();
    bool flushed = files.Sync(&error);
    times_.flush = Clock::now() - flushing;
    if (!documents_flushed) {
        flushed = false;
        error = documents_error;
    }
    if (!flushed)
        failures_.push_back("The files of the report set could not be written to disk: " + error);
}

void ClsRunner::SendRunOptions() {
    IEngine& engine = RunEngine();
    const ClsRunSettings& run = *RunSettings;
    const auto flag = [](bool on, std::int32_t true_value) { return on ? true_value : 0; };
    (void)engine.SetOption_Long(LV2_OPT_RESOLVE_DNS, flag(run.RunOptions().DoDnsLookups, -1));
    (void)engine.SetOption_Long(LV2_OPT_SLASH_IS_PAGE, 1);
    (void)engine.SetOption_Long(LV2_OPT_IGNORE_OTHER_METHODS, flag(site_->IgnoreExtended, 1));
    (void)engine.SetOption_Long(LV2_OPT_IGNORE_HEAD, flag(site_->IgnoreHead, 1));
    (void)engine.SetOption_Long(LV2_OPT_POST_IS_SCRIPT, flag(site_->PostForcesScript, 1));
    (void)engine.SetOption_Long(LV2_OPT_SPAM_CHECK, flag(site_->IgnoreSpamReferrers, 1));
    (void)engine.SetOption_Long(
        LV2_OPT_DNS_DAYS, Globals::Settings() != nullptr ? Globals::Settings()->DnsDays() : 60);
}

void ClsRunner::RecordRun() {
    ClsRunSettings& run = *RunSettings;
    run.Incomplete = create_cancelled_ || !failures_.empty();
    ClsRunLibrary& library = site_->RunLibrary();
    library.AddSorted(RunSettings);
    if (!SiteReports::CommitLibrary(*site_, context_->mark_of_the_web)) {
        // The library in memory stays as the file is, so nothing shows a run the file lacks.
        for (std::int32_t position = 1; position <= library.Count(); ++position)
            if (library.Item(position) == &run) library.Remove(position);
        UiHooks::MessageBox(RunMessages::LibraryNotSaved(run.Path_RunRootFolderWithSlash(),
                                                         site_->Path_ExistingReportsXmlFile()),
                            MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (run.Filters) {
        site_->FilterLibrary.AddFilters(*run.Filters);
        if (!site_->FilterLibrary.Commit(site_->Path_FilterLibraryXmlFile()))
            UiHooks::MessageBox(
                RunMessages::FilterLibraryNotSaved(site_->Path_FilterLibraryXmlFile()),
                MsgButtons::Ok, MsgIcon::Exclamation);
    }
    ending_ = Ending::Recorded;
}

void ClsRunner::CleanUp() {
    if (ending_ == Ending::Recorded) main_window_.RunCompleted();
    SetStage(IRunProgress::kCleanUp, 50);
    (void)context_->engine.Lv2_UnInitRun();
    // The engine's run state and the reports' documents are gone: what they held goes back to
    // the system.
    AllocatorArenas::ReturnFreedMemory();
    progress_.SetStageDone(IRunProgress::kCleanUp);
    ElapsedTime::Instance().Stop();
    HideProgressWindow();
    main_window_.HandleListLogsRefill();
}

void ClsRunner::ShowProgressWindow() {
    progress_.ShowForRun(main_window_.Left(), main_window_.Top());
    main_window_.SetVisible(false);
    progress_.ProcessEvents();
}

void ClsRunner::HideProgressWindow() {
    main_window_.SetVisible(true);
    progress_.HideAfterRun();
    progress_.ProcessEvents();
}

void ClsRunner::SetStage(int stage, std::int32_t value) {
    // Every bar write lets the program handle its events, so it counts as the pump's turn.
    progress_.SetStageValue(stage, value);
    last_pump_ = clock_();
}

void ClsRunner::EndStage(int stage) {
    if (Cancelled())
        progress_.SetStageCancelled(stage);
    else
        progress_.SetStageDone(stage);
}

void ClsRunner::Pump() {
    progress_.ProcessEvents();
    last_pump_ = clock_();
}

bool ClsRunner::Cancelled() const {
    return progress_.Cancelled();
}
