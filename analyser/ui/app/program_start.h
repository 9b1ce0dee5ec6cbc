// ProgramStart: how the analyser program `logvane2006` starts and ends, shared by its main
// function and the tests.
//
//   logvane2006             the main window, reopening the last web site
//   logvane2006 --demo      the same, then opens the web site "Demo" (made on first use from the
//                           sample logs installed with the program) and runs every report over
//                           the logs' days
//   logvane2006 --demo-run  the demo's run without a window; prints the path of the report set's
//                           Html/index.htm and ends (status 0 when the run was recorded); with
//                           LV_RUN_TIMES set in the environment, also the time of each stage
//                           on standard error ("stage <name> <seconds>")
//   logvane2006 --help      prints the usage, options and exit status (kUsage) and ends, with
//                           no window and no display needed
//
// Files installed with the program are found in share/logvane beside its bin folder: config
// (the shipped tables), charts (chart templates), CommonFiles and samples (the demo's logs); the
// build tree is laid out the same way.
#pragma once

#include <memory>
#include <string>

#include "analyser/common/services.h"

class FormMain;
class ProgramDrops;
class SingleInstance;

namespace ProgramStart {

inline constexpr const char* kAlreadyRunning =
    "Logvane 2006 is already running. Please switch to the copy that is already running.";

// What --help prints on standard output.
inline constexpr const char* kUsage =
    "usage: logvane2006 [--demo | --demo-run | --help]\n"
    "\n"
    "The web-server log analyser. Without an argument it opens its main window with the web\n"
    "site used last. One copy runs per user: a second start brings the first to the front.\n"
    "\n"
    "  --demo      open the main window, then the web site \"Demo\" (made on first use from the\n"
    "              sample logs installed with the program) and run every report over the logs'\n"
    "              days\n"
    "  --demo-run  the demo's run without a window: print the path of the report set's\n"
    "              Html/index.htm and end; with LV_RUN_TIMES set, also the time of each stage\n"
    "              on standard error (\"stage <name> <seconds>\")\n"
    "  --help      show this text\n"
    "\n"
    "Exit status:\n"
    "  0  the program ended normally, or the demo run was recorded\n"
    "  1  another copy is running, the engine could not start, or the demo run failed\n"
    "  2  an unknown argument\n";

enum class Mode { Window, Demo, DemoRun, Help };

// The mode the arguments ask for (Window without any); false, with the reason, for an unknown one.
[[nodiscard]] bool ParseArguments(int argc, char** argv, Mode& mode, std::string& problem);

// True when this copy may run: it holds the instance lock (or the lock cannot be used at all).
// When another copy runs, asks it to come to the front, shows the "already running" message and
// answers false; nothing else is written.
[[nodiscard]] bool TakeInstance(SingleInstance& instance);

// The folder of installed files named name ("config", "charts", "CommonFiles", "samples").
[[nodiscard]] std::string InstalledFolder(const std::string& name);

// The program's services (services.h), assembled once at start-up: the installed engine
// (EngineBinding::OpenAtStartUp; none, with the reason in engine_error, when it cannot be bound),
// the message boxes on the console (on_console: the demo run) or in windows, the desktop
// questions, the run services (report host, chart renderer), the filter windows' host and, for a
// program with its main window (drops given), the other features' windows, the transfer client's
// Qt waits and the main window's drops.
[[nodiscard]] Services AssembleServices(bool on_console, const std::shared_ptr<ProgramDrops>& drops,
                                        std::string& engine_error);
// What the program does with its installed services before its first window: the singletons
// made, the engine put in the machine's zone and initialised, the DNS manager's event loop, and
// the shipped tables, chart templates and CommonFiles copied into the roaming folder where
// missing. False (after telling the user engine_error) when the services hold no engine.
[[nodiscard]] bool StartServices(const std::string& engine_error);
// The engine's program-wide state released and the singletons ended (the window's shutdown does
// this itself).
void ReleaseServices();

// The demo in the main window: opens the demo site (made first when missing), scans its logs,
// selects their days in the New Report Set view and, with run, starts a run of every report over
// them. False, after telling the user, when the site cannot be made or its logs hold no dates.
bool ShowDemo(FormMain& window, bool run);
// The demo without a window: prints the report set's index.htm; 0 when the run was recorded.
[[nodiscard]] int DemoRun();

// The whole program; the main function's result.
[[nodiscard]] int Main(int argc, char** argv);

}  // namespace ProgramStart
