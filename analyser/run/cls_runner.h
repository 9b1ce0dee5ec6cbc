// ClsRunner: one analysis run, from the dates the user chose to the report set recorded in the
// web site's report library. The main window (or the run harness) makes one per run, sets
// RunSettings and LogSets and calls DoRun, which moves through the eight stages of the progress
// window:
//
//   0 set up         engine options, the run folder (ClsRunSettings::Commit)
//   2 re-scan logs   every log folder brought up to date (ClsLogSets::Update); then the run
//                    chooses the logs it reads (RunLogs, run_logs.h)
//   1 unzip logs     the chosen archive entries into the unzipped-log cache
//   3 DNS lookup     optional: client addresses of the chosen logs resolved ahead of the analysis
//   4 analyze logs   the site, filters, logs and reports handed to the engine in a fixed order,
//                    then every log line read
//   5 save results   every selected report writes its XML document ("SummaryData" last)
//   6 create reports every selected report is rendered into the chosen formats with its chart
//                    ("SummaryData" last; then Html/index.htm is opened in the browser)
//   7 clean up       the engine's run state freed (its DNS and spam caches saved)
//
// A run that gets past the run folder's commit always reaches stage 7. It is recorded
// (ReportSets.xml, and its filters in FilterLibrary.xml) when the analysis and the save pass got
// through: marked Incomplete when a report failed or the user cancelled during the create pass,
// since some of its files are then missing. A cancel before the create pass, an engine error or
// logs that cannot be read record nothing.
//
// Reports are isolated from each other: a report that fails (or throws) in either pass is noted,
// the others go on, and one message lists the failures at the end. Stylesheets are compiled once
// per run and reused for every report and format.
//
// The controller holds no window: it reports progress, and lets the program handle its events,
// through IRunProgress and IRunMainWindow (run_windows.h). It works on the program's open web
// site, settings and DNS manager (Globals) on the user-interface thread, with the engine it was
// made with (the program's), and hands every report the run's context (run_context.h), built
// when the run begins, which carries that engine and the run's mark of the web: the reports reach
// the engine only through it, and the create pass's worker threads read only that context and
// their reports' own run and files. The log sources the run drives get the same engine from it:
// the re-scan's dating (ClsLogSets::Update), the DNS manager's cache and lookups (ClsDnsMgr::Init,
// Init_Lookups, SaveCache), the pre-scan reader (LogParser), the spam cache (SpamMgr::InitSpam)
// and the internal referrer (ClsInternalReferrer::SetLv2Options).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analyser/common/lv_date.h"
#include "analyser/reports/deferred_effects.h"
#include "analyser/reports/i_report.h"
#include "analyser/reports/run_context.h"
#include "analyser/run/run_logs.h"
#include "analyser/run/run_messages.h"
#include "analyser/run/run_windows.h"

class ClsLogSets;
class ClsRunSettings;
class ClsWebsite;
class IEngine;

class ClsRunner {
public:
    using Clock = std::chrono::steady_clock;

    // How a run ended.
    enum class Ending {
        NotRun,        // DoRun was not called
        Refused,       // no log data for the dates, or the user declined the memory warning
        CommitFailed,  // the run folder could not be made
        Stopped,       // cancelled before the create pass, or the analysis could not be done
        Recorded,      // in the report library (see ClsRunSettings::Incomplete)
    };

    // Wall-clock time of the stages and the stylesheets of the create pass, for the benchmark.
    struct StageTimes {
        Clock::duration rescan{};
        Clock::duration dns{};
        Clock::duration analysis{};  // the hand-over to the engine and the reading of the lines
        Clock::duration save{};
        Clock::duration create{};
        Clock::duration create_cpu{};      // processor time of all the create pass's threads
        Clock::duration flush{};           // the files of both passes flushed to disk at the end
        long stylesheet_compilations = 0;  // during the create pass
        int stylesheets_used = 0;  // different stylesheets the create pass compiled (not the
                                   // CSV ones it wrote natively, NativeCsv)
    };

    // Lines the engine reads per call.
    static constexpr std::int32_t kLinesPerCall = 10;
    // Byte counts pass to and from the engine as currency values: fixed point, four decimals.
    static constexpr std::int64_t kCurrencyScale = 10000;
    // How often the analysis lets the program handle its events: about 30 ms, however many
    // lines that takes, so the engine is not interrupted every few lines of a fast log.
    static constexpr std::chrono::milliseconds kPumpInterval{30};

    // A runner whose runs (and stages called on their own) use the engine given; it must outlive
    // the runner.
    ClsRunner(IRunProgress& progress, IRunMainWindow& main_window, IEngine& engine);
    // The same with the program's engine (Engine::Current) as the runner is made: the main window,
    // the run harness and tests make a runner just before its run.
    ClsRunner(IRunProgress& progress, IRunMainWindow& main_window);
    ClsRunner(const ClsRunner&) = delete;
    ClsRunner& operator=(const ClsRunner&) = delete;
    ~ClsRunner();

    // The run: dates, reports, formats, options, filters and comments. Shared with the report
    // library once it is recorded.
    std::shared_ptr<ClsRunSettings> RunSettings;
    // The open web site's log sets.
    ClsLogSets* LogSets = nullptr;

    // The whole run. Needs RunSettings, LogSets and an open web site.
    void DoRun();
    // Stage 1: makes sure every archive entry of the logs has its copy in the unzipped-log cache.
    // An entry whose copy cannot be made is left out of the logs; the entries left out are named
    // in one message.
    void DoUnzipLogs(RunLogs& logs);
    // Stage 3: loads the DNS cache; with DNS lookups on, reads every one of the logs whose scan is
    // out of date with the pre-scan reader, queues a reverse lookup for each address the engine's
    // cache does not know, waits at most the lookup time-out for the answers and saves the cache.
    void DoDns(const RunLogs& logs);
    // The log sets' re-scan progress: stage 2's percentage and the folder being scanned. A count
    // of 0 leaves the bar as it is.
    void LogSets_LogSetsUpdateProgress(const std::string& folder, std::int32_t index,
                                       std::int32_t count);

    [[nodiscard]] Ending Result() const { return ending_; }
    [[nodiscard]] const StageTimes& Times() const { return times_; }
    // The reports that failed in this run, one line each ("" when none).
    [[nodiscard]] const std::vector<std::string>& ReportFailures() const { return failures_; }
    // The clock of the analysis loop's event pump (tests give one of their own).
    void SetClock(std::function<Clock::time_point()> clock) { clock_ = std::move(clock); }

private:
    // Set-up and the log files (stages 0-3).
    void SelectLogFiles();
    [[nodiscard]] bool CheckMemory();
    void SendRunOptions();
    void RescanLogs();
    void DnsScanLogs(const RunLogs& logs);
    void DnsScanLog(const RunLog& log, std::int64_t& scanned, std::int64_t total);
    [[nodiscard]] bool DnsScanFile(const std::string& path, std::int64_t size,
                                   std::int64_t first_time, std::int64_t last_time,
                                   std::int64_t& scanned, std::int64_t total);
    void WaitForDnsAnswers();
    void SetDnsBar(std::int64_t scanned, std::int64_t total);

    // Stages 4 to 6: the analysis with the save pass, then the create pass; the files written are
    // flushed to disk together at the end.
    void WriteReportSet();

    // The analysis pass (stage 4).
    [[nodiscard]] bool AnalyzeLogs();
    void SendFilters();
    void SendContentTypes();
    void SendTrackers();
    void SendDefaultPageNames();
    [[nodiscard]] bool RegisterLogFiles(const RunLogs& logs);
    // Whether the path lies in a log folder the re-scan could not list: such files are named with
    // their folder alone.
    [[nodiscard]] bool InUnreadableFolder(const std::string& path) const;
    void InitReports();
    void SendSearchEngines();
    [[nodiscard]] bool ReadAllLines();
    void Pump();

    // The save and create passes (stages 5 and 6).
    // A report the run does not write but whose figures the Summary Data report it writes shows:
    // analysed by the engine and read for the summary only.
    [[nodiscard]] bool FeedsSummaryOnly(const IReport& report) const;
    [[nodiscard]] bool SaveAnalysesPass();
    [[nodiscard]] bool CreateReportsPass();
    // What creating one report gave, kept for the user-interface thread to tell.
    struct CreateResult {
        ReportOutcome outcome;
        DeferredEffects effects;
    };
    [[nodiscard]] static CreateResult CreateOne(IReport& report, const RunContext& context);
    void CreateGroup(const std::vector<IReport*>& group, const RunContext& context,
                     std::int32_t& started_reports);
    void TellCreated(const IReport& report, CreateResult result);
    void OpenReportWhenDone(const IReport& report);
    void NoteFailure(const IReport& report, const std::string& why);
    void TellFailures();
    void TellLogsLeftOut();
    // When the logs' lines gave no hit, why they were passed over, and which logs they were.
    void TellNoHitsCounted();

    // Recording and clean-up.
    void RecordRun();
    void CleanUp();
    // Deletes the run's folder and what was written into it: the run records nothing.
    void RemoveRunFolder();
    // The run's log bytes into the program's figures, once the run ends.
    void PublishLogBytes() const;
    void ShowProgressWindow();
    void HideProgressWindow();
    void SetStage(int stage, std::int32_t value);
    // The stage's bar at its end: done, or cancelled when Cancel stopped it.
    void EndStage(int stage);
    [[nodiscard]] bool Cancelled() const;
    // The run's engine (the one the runner was made with).
    [[nodiscard]] IEngine& RunEngine() const { return engine_; }

    IRunProgress& progress_;
    IRunMainWindow& main_window_;
    ClsWebsite* site_ = nullptr;
    // The engine the run analyses with (RunEngine). The run's context carries it to the reports.
    IEngine& engine_;
    // What the reports hand the Summary Data report in this run; the context carries it.
    SummaryHandOver summary_;
    // Built when the run begins (after the progress window shows) and handed to every report.
    std::optional<RunContext> context_;
    Ending ending_ = Ending::NotRun;
    StageTimes times_;
    std::function<Clock::time_point()> clock_;
    Clock::time_point last_pump_{};

    bool run_succeeded_ = false;
    bool create_cancelled_ = false;
    LvDate::DateTime dns_scan_start_time_{};
    bool log_sets_changed_ = false;
    // The logs the run reads: those the dates covered when the run was started (the memory check
    // weighs them), chosen again once the log sets have been re-scanned.
    RunLogs logs_;
    // The log folders the re-scan could not list and the chosen files that could not be opened,
    // named once when the run ends.
    RunMessages::LeftOutLogs left_out_;
    // The engine's figures of the lines the analysis read.
    RunLineFigures line_figures_;
    // The run's log bytes: those handed to the engine and those it has read so far. The program's
    // figures (Globals::TotalLogBytes, AnalyzedLogBytes) get them once, when the run ends.
    std::int64_t total_log_bytes_ = 0;
    std::int64_t analyzed_log_bytes_ = 0;
    std::int32_t dns_percent_ = -1;
    std::vector<std::string> failures_;
};
