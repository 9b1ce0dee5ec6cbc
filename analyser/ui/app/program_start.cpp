/*
 * Takes the program from its command line to its exit status. Main parses the arguments, installs
 * the services, claims the single instance and starts the services, in that order, because the
 * later steps show messages and reach the engine through what was installed. The demo run then
 * makes one run and releases everything itself, while the window modes build FormMain and stay in
 * the event loop. Both demos share OpenDemoSite and differ in the callback that opens the site.
 */
#include "analyser/ui/app/program_start.h"

#include <QApplication>
#include <QLatin1StringView>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "analyser/app/demo_site.h"
#include "analyser/app/single_instance.h"
#include "analyser/ui/app/feature_windows.h"
#include "analyser/ui/app/form_main.h"
#include "analyser/ui/app/ole_dnd_main.h"
#include "analyser/common/i_engine.h"
#include "analyser/common/services.h"
#include "analyser/common/time_zones/time_zones.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/ui/filters/filter_windows.h"
#include "analyser/ui/logs/tarvex_ui.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/engine_binding.h"
#include "analyser/run/cls_runner.h"
#include "analyser/ui/run/run_harness.h"
#include "analyser/ui/run/uc_new_report.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/cls_singletons.h"
#include "analyser/site/cls_website.h"
#include "analyser/site/globals.h"
#include "analyser/widgets/help_topics.h"
#include "analyser/widgets/shell_api_widgets.h"
#include "analyser/widgets/ui_hooks_widgets.h"
#include "platform/app_dirs.h"

namespace {

// The handler that was active before DropHeadlessNotices; null until Main installs the filter,
// which happens for the demo run alone.
QtMessageHandler g_previous_handler = nullptr;

// Qt's two known notices of a run without a display, which tell the user nothing: the off-screen
// platform cannot pass a window's size hints on, and without XDG_RUNTIME_DIR Qt makes a runtime
// folder of its own. Exactly these are dropped; every other message goes on as before.
void DropHeadlessNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The second notice is compared by its beginning because Qt appends the folder it chose.
    if (type == QtWarningMsg &&
        (text == QLatin1StringView("This plugin does not support propagateSizeHints()") ||
         text.startsWith(QLatin1StringView("QStandardPaths: XDG_RUNTIME_DIR not set"))))
        return;
    if (g_previous_handler != nullptr) g_previous_handler(type, context, text);
}

// The demo site, open and its logs scanned; its days, or nullopt after printing why not.
std::optional<std::pair<LvDate::Date, LvDate::Date>> OpenDemoSite(
    const std::function<bool(const std::string&)>& open) {
    ClsSettings* settings = Globals::Settings();
    std::string problem;
    const std::string id =
        settings != nullptr
            ? DemoSite::Ensure(*settings, ProgramStart::InstalledFolder("samples"), problem)
            : std::string();
    // An empty id stops the test early, so open is called only with an id that Ensure returned.
    if (id.empty() || !open(id)) {
        (void)UiHooks::MessageBox("The demo web site could not be made or opened: " + problem,
                                  MsgButtons::Ok, MsgIcon::Critical);
        return std::nullopt;
    }
    // Relies on open having made the site the current one; DemoRun's callback sets it and answers
    // false when it is null.
    ClsLogSets& sets = Globals::CurrentWebsite()->LogSets();
    (void)sets.Update(0);
    (void)sets.SaveTo(sets.Path_SettingsFile());
    // Read after Update, so the range reflects the scan just made.
    auto days = DemoSite::LogDays(sets);
    if (!days)
        (void)UiHooks::MessageBox("The demo web site's logs hold no dated lines.", MsgButtons::Ok,
                                  MsgIcon::Critical);
    return days;
}

// The wall-clock time of the run's stages, one "stage seconds" line each, on standard error.
void PrintStageTimes(const ClsRunner::StageTimes& times) {
    // Converts to fractional seconds, so a stage of 1500 ms prints as 1.500.
    const auto seconds = [](ClsRunner::Clock::duration duration) {
        return std::chrono::duration<double>(duration).count();
    };
    std::fprintf(stderr,
                 "stage rescan %.3f\nstage dns %.3f\nstage analysis %.3f\nstage save %.3f\n"
                 "stage create %.3f\nstage create_cpu %.3f\nstage flush %.3f\n",
                 seconds(times.rescan), seconds(times.dns), seconds(times.analysis),
                 seconds(times.save), seconds(times.create), seconds(times.create_cpu),
                 seconds(times.flush));
}

}  // namespace

namespace ProgramStart {

// Arguments are read left to right and a later mode replaces an earlier one: "--demo --demo-run"
// gives DemoRun. The loop stops at --help, so "--help --demo" gives Help. On failure problem holds
// the message and mode should not be used.
bool ParseArguments(int argc, char** argv, Mode& mode, std::string& problem) {
    mode = Mode::Window;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--demo") {
            mode = Mode::Demo;
        } else if (argument == "--demo-run") {
            mode = Mode::DemoRun;
        } else if (argument == "--help" || argument == "-h") {
            // Whatever else the line holds, the usage is all it gets.
            mode = Mode::Help;
            return true;
        } else {
            problem = "unknown argument: " + std::string(argument) +
                      " (use --demo or --demo-run, or none; --help tells more)";
            return false;
        }
    }
    return true;
}

bool TakeInstance(SingleInstance& instance) {
    switch (instance.Acquire()) {
        case SingleInstance::Start::First:
        case SingleInstance::Start::Failed:
            // Without a usable lock folder the program still runs: one copy is the common case.
            return true;
        case SingleInstance::Start::AlreadyRunning:
            (void)SingleInstance::Tell(instance.Folder(), SingleInstance::kActivate);
            (void)UiHooks::MessageBox(kAlreadyRunning, MsgButtons::Ok, MsgIcon::Exclamation);
            return false;
    }
    // Reached only for a value outside the three cases, and then the start is refused.
    return false;
}

// Goes up one level from the program's folder: a program in /opt/x/bin with the name "config"
// gives /opt/x/share/logvane/config. An empty name gives the logvane folder itself with a trailing
// slash. The result is empty when the program's folder is unknown.
std::string InstalledFolder(const std::string& name) {
    const std::filesystem::path program = platform::program_dir();
    if (program.empty()) return {};
    return (program.parent_path() / "share" / "logvane" / name).string();
}

Services AssembleServices(bool on_console, const std::shared_ptr<ProgramDrops>& drops,
                          std::string& engine_error) {
    Services services;
    // A failure here is not reported yet: the services are returned without an engine and
    // StartServices shows the reason once message boxes are installed.
    services.engine = EngineBinding::OpenAtStartUp(engine_error);
    if (on_console)
        RunHarness::AddConsoleAnswers(services);
    else
        UiHooks::AddWidgetUiHooks(services);
    ShellApi::AddDesktopQuestions(services);
    RunHarness::AddRunServices(services);
    services.filter_host = FilterWindows::ProgramHost();
    if (drops) {
        services.main_window_dialogs = std::make_shared<FeatureWindows>();
        services.waits = TarvexUi::QtWaitHooks();
        ProgramDrops::AddTo(services, drops);
    }
    return services;
}

bool StartServices(const std::string& engine_error) {
    Globals::ClearCurrentWebsite();
    TimeZones::Init();
    // Must come before the first use of Engine::Current below, which needs an installed engine.
    if (!Services::Current().engine) {
        EngineBinding::ShowStartUpFailure(engine_error);
        return false;
    }
    // Uses the zone that TimeZones::Init determined above, so the two calls cannot change places.
    EngineBinding::SetLocalZone(Engine::Current(), TimeZones::CurrentZone().RuntimeTz);
    (void)Engine::Current().Lv2_InitProgram();
    RunHarness::UseQtEventLoop();
    // A failed copy only warns; start-up goes on and still answers true.
    if (!RunHarness::InstallProgramFiles(InstalledFolder("config"), InstalledFolder("charts"),
                                         InstalledFolder("CommonFiles"), true))
        (void)UiHooks::MessageBox(
            "Some of the program's files could not be copied into your data folder from " +
                InstalledFolder("") + ". Reports may miss their charts or tables.",
            MsgButtons::Ok, MsgIcon::Exclamation);
    return true;
}

// Needs an installed engine, so it may be called only after StartServices succeeded.
void ReleaseServices() {
    (void)Engine::Current().Lv2_UnInitProgram();
    Globals::ReleaseSingletons();
}

bool ShowDemo(FormMain& window, bool run) {
    const auto days = OpenDemoSite(
        [&window](const std::string& id) { return window.TryToOpenWebsite(id, true); });
    if (!days) return false;
    window.NewReportMain()->SelectDateRange(days->first, days->second);
    // The run's settings are built from days directly, not read back from the selection. The
    // result of starting the run is ignored, so true means only that the site was opened and its
    // days selected.
    if (run) (void)window.CreateButtonClicked(RunHarness::EveryReport(days->first, days->second));
    return true;
}

int DemoRun() {
    const auto days = OpenDemoSite([](const std::string& id) {
        Globals::SetCurrentWebsite(Globals::Singletons()->OpenWebsiteBySubfolderBaseExt(id));
        return Globals::CurrentWebsite() != nullptr;
    });
    if (!days) return 1;
    // Declared before the runner and therefore destroyed after it.
    RunHarness harness;
    const std::unique_ptr<ClsRunner> runner =
        harness.Run(RunHarness::EveryReport(days->first, days->second));
    // Any ending other than Recorded counts as failure, and then no path is printed.
    if (runner->Result() != ClsRunner::Ending::Recorded) {
        std::fprintf(stderr, "logvane2006: the demo run was not recorded\n");
        return 1;
    }
    std::printf("%s\n", (runner->RunSettings->Path_RunSubFolderWithSlash(1) + "index.htm").c_str());
    // Only the variable's presence counts, so an empty value also turns the times on. They go to
    // standard error, which leaves the path alone on standard output.
    if (std::getenv("LV_RUN_TIMES") != nullptr) PrintStageTimes(runner->Times());
    return 0;
}

int Main(int argc, char** argv) {
    Mode mode = Mode::Window;
    std::string problem;
    if (!ParseArguments(argc, argv, mode, problem)) {
        std::fprintf(stderr, "logvane2006: %s\n", problem.c_str());
        return 2;
    }
    // Answered before QApplication exists, which is why no display is needed. A failed write gives
    // status 1.
    if (mode == Mode::Help) return std::fputs(kUsage, stdout) < 0 ? 1 : 0;
    // The demo run shows no window; a display is not needed, and its output is the result and
    // real problems only.
    if (mode == Mode::DemoRun) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The handler and the platform variable must both be set before QApplication is
        // constructed, since its constructor loads the platform plugin. The variable replaces any
        // value the user had set.
        g_previous_handler = qInstallMessageHandler(DropHeadlessNotices);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("logvane2006"));
    // The program's services, assembled and installed once; the demo run has no windows.
    const auto drops = mode == Mode::DemoRun ? nullptr : std::make_shared<ProgramDrops>();
    std::string engine_error;
    // Installed before TakeInstance and StartServices, as both may show messages through these
    // hooks. AssembleServices fills engine_error by reference, and StartServices uses it later.
    Services::Install(AssembleServices(mode == Mode::DemoRun, drops, engine_error));
    HelpTopics::InstallHelpKey();

    // Declared before main_window, which is handed a reference to it, so the instance outlives the
    // window.
    SingleInstance instance;
    if (!TakeInstance(instance)) return 1;
    if (!StartServices(engine_error)) return 1;
    if (mode == Mode::DemoRun) {
        const int status = DemoRun();
        // No FormMain exists in this mode to do the release at its shutdown, so it is done here,
        // whether the run succeeded or not.
        ReleaseServices();
        return status;
    }

    auto main_window = std::make_unique<FormMain>();
    drops->Attach(main_window->Drops());
    // The transfer client's waits keep this window's events running and centre over it.
    TarvexUi::SetWaitOwner(main_window.get());
    main_window->ListenForOtherCopies(instance);
    main_window->Load();
    main_window->show();
    // A zero timer fires once the event loop runs, so the window is shown before the demo starts.
    // With the window as context object, the call is dropped if the window is destroyed first.
    if (mode == Mode::Demo)
        QTimer::singleShot(0, main_window.get(),
                           [window = main_window.get()] { (void)ShowDemo(*window, true); });
    const int status = QApplication::exec();
    // Widgets must be destroyed while the QApplication still exists, so the window goes before
    // Main returns.
    main_window.reset();
    return status;
}

}  // namespace ProgramStart
