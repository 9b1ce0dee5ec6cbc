// RunHarness: starts analysis runs of the open web site without the main window, for tests, the
// benchmark and the window pictures; the main window starts its runs the same way. It stands in
// for the main window (IRunMainWindow: it only counts what the main window would do) and owns the
// progress window, FormRunning, which the runs share.
//
// A run needs the program's engine bound (EngineBinding), singletons and settings made, a web
// site open and a QApplication; AddRunServices adds to a services record what the program puts
// there for runs besides the engine (InstallRunServices, for tests and tools, adds it to the
// installed record).
#pragma once

#include <memory>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/run/cls_runner.h"
#include "analyser/run/run_windows.h"

class ClsRunSettings;
class FormRunning;
struct Services;

class RunHarness final : public IRunMainWindow {
public:
    RunHarness();
    ~RunHarness() override;
    RunHarness(const RunHarness&) = delete;
    RunHarness& operator=(const RunHarness&) = delete;

    // The report host of the open web site and the chart renderer (services.h: report_host,
    // chart_renderer).
    static void AddRunServices(Services& services);
    // For the program's DNS manager, the Qt event loop its lookups run on.
    static void UseQtEventLoop();
    // The installed services with AddRunServices, then UseQtEventLoop (tests and tools).
    static void InstallRunServices();
    // What the program's set-up puts in the roaming folder, from the folders it is installed from:
    // the shipped tables (user agents, operating systems, search definitions, technology
    // defaults, domain names; the search definitions are loaded again), the chart templates and
    // CommonFiles. With only_missing (the program's start) a file the user's folder holds already
    // is kept. False when one cannot be copied.
    static bool InstallProgramFiles(const std::string& tables_folder,
                                    const std::string& chart_templates_folder,
                                    const std::string& common_files_folder,
                                    bool only_missing = false);
    // For runs nobody watches (the demo run, the benchmark, the window pictures): every message
    // box is printed on standard output and answered OK, addresses to open are ignored
    // (message_box, open_url).
    static void AddConsoleAnswers(Services& services);
    // The installed services with AddConsoleAnswers (tests and tools).
    static void AnswerOnConsole();

    // A run of every report over the days, in HTML, Word and CSV with charts and 25 rows per
    // report, without filters; made now.
    [[nodiscard]] static std::shared_ptr<ClsRunSettings> EveryReport(const LvDate::Date& first,
                                                                     const LvDate::Date& last);

    // Runs the report set on the open web site's log sets and answers the finished runner (its
    // Result, Times and RunSettings).
    std::unique_ptr<ClsRunner> Run(std::shared_ptr<ClsRunSettings> run);

    [[nodiscard]] FormRunning& Form() const { return *form_; }
    // The progress the runs report to: the form unless a test gives another (nullptr: the form).
    void SetProgress(IRunProgress* progress) { progress_ = progress; }

    // What the main window was told.
    int RunsCompleted = 0;
    int ListLogsRefills = 0;
    bool RefillListLogs = false;
    bool MainVisible = true;

    // IRunMainWindow.
    [[nodiscard]] int Left() const override { return 0; }
    [[nodiscard]] int Top() const override { return 0; }
    void SetVisible(bool visible) override { MainVisible = visible; }
    void SetRefillListLogs(bool refill) override { RefillListLogs = refill; }
    void HandleListLogsRefill() override;
    void RunCompleted() override { ++RunsCompleted; }

private:
    std::unique_ptr<FormRunning> form_;
    IRunProgress* progress_ = nullptr;
};
