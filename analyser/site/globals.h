// Globals: the analyser's program-wide slots: the singletons object, the program settings, the
// web site open in the main window, and the two version texts every stylesheet receives.
// Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class ClsSettings;
class ClsSingletons;
class ClsWebsite;

namespace Globals {

// Empty until ClearCurrentWebsite first runs; emptied by ReleaseSingletons.
[[nodiscard]] ClsSingletons* Singletons();
// Filled by ClsSingletons::Init; emptied by ReleaseSingletons.
[[nodiscard]] ClsSettings* Settings();
// The open web site, or nullptr: code that runs while no site is open must check.
[[nodiscard]] ClsWebsite* CurrentWebsite();
void SetCurrentWebsite(std::unique_ptr<ClsWebsite> website);
// Used by ClsSingletons::Init to fill the settings slot.
void AdoptSettings(std::unique_ptr<ClsSettings> settings);

// "major.minor.revision" of the analyser itself, set by InitVersionStrings.
extern std::string ExeVersion;
// The file version text of the template library, set by InitVersionStrings ("" when the
// library could not be loaded).
extern std::string DllVersion;
// The last run's log bytes: those handed to the engine and those it read. The run controller
// writes them once, when a run that began ends (0 for a run that read nothing).
extern std::int64_t TotalLogBytes;
extern std::int64_t AnalyzedLogBytes;

// Creates the singletons (and with them the settings and the DNS manager) when they do not exist
// yet, then closes the open web site.
void ClearCurrentWebsite();
// Refreshes ExeVersion and DllVersion; the run controller calls it when a run begins.
void InitVersionStrings();
// Empties the singletons and then the settings (program end, after the engine's
// Lv2_UnInitProgram). The open web site is closed first, since it refers to the settings.
void ReleaseSingletons();

// The analyser's own version as "major.minor.revision".
[[nodiscard]] std::string ProgramVersion();

}  // namespace Globals
