// EngineBinding: the analyser's module between it and the analysis engine. It binds the engine
// library at start-up (EngineLibrary) and makes it the program's engine (Engine::Current), makes
// report objects from the report table (NewReport), and holds the few procedures that sit between
// the analyser and the engine: the template library's version, the reset of the summary totals,
// the conversions between local dates and engine times and the loading of the user-agent, browser
// and operating-system tables.
//
// Dates and engine times convert in the engine's local zone, which the program sets when it binds
// the engine: the machine's zone as the system zone database names it
// (TimeZones::CurrentZone().RuntimeTz, from QTimeZone); tests set one of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/common/engine_rows.h"
#include "analyser/common/lv_date.h"

class IEngine;
class IReport;

namespace EngineBinding {

// Binds the engine library at path and makes its local zone local_zone (an IANA name; "" keeps
// the process's own). nullptr, with the reason in error (naming a missing export), when the
// library cannot be bound.
[[nodiscard]] std::shared_ptr<IEngine> OpenEngine(const std::string& path,
                                                  std::string_view local_zone, std::string& error);
// Makes the engine's local zone local_zone ("" leaves it).
void SetLocalZone(IEngine& engine, std::string_view local_zone);
// OpenEngine, then the engine of the installed services (tests and tools; the program puts the
// engine in the services it assembles). False, and nothing changed, when it cannot be bound.
[[nodiscard]] bool BindEngine(const std::string& path, std::string_view local_zone,
                              std::string& error);
// What the program does at start-up: binds the installed engine (Engine::EngineLibraryPath),
// its zone set once the time zones are read (SetLocalZone). When that fails the program shows
// the reason with the critical icon (ShowStartUpFailure) and stops.
[[nodiscard]] std::shared_ptr<IEngine> OpenAtStartUp(std::string& error);
void ShowStartUpFailure(const std::string& error);

// A new object of the report with exactly this id (letter case counts), selected; nullptr for any
// other text.
[[nodiscard]] std::unique_ptr<IReport> NewReport(std::string_view id);

// The file version of the template library installed with the program; "" when it cannot be
// loaded (then nothing is released either).
[[nodiscard]] std::string ResDllVersion();
// What the run controller calls when a run begins, before anything is analysed or saved: the
// summary totals become 0, no top pages of an earlier run are kept, and the report host begins
// the run for the report writers (ReportInfo::BeginReportRun: the mark of the web, the stylesheet
// problems, the version texts).
void ResetSummaryTotals();

// A local wall-clock time as an engine time, daylight saving decided by the engine's zone rules.
[[nodiscard]] EngineTime LocalDateToUtc(const LvDate::DateTime& local);
[[nodiscard]] inline EngineTime DateToUtc(const LvDate::DateTime& local) {
    return LocalDateToUtc(local);
}
[[nodiscard]] EngineTime LocalDateToUtc(IEngine& engine, const LvDate::DateTime& local);
// An engine time as the local wall-clock time.
[[nodiscard]] LvDate::DateTime TimeToLocalDate(EngineTime time);
[[nodiscard]] LvDate::DateTime TimeToLocalDate(IEngine& engine, EngineTime time);
[[nodiscard]] LvDate::DateTime TmToDate(const BrokenDownTime& tm);
[[nodiscard]] LvDate::DateTime TimeToZoneDate(EngineTime time);
// "2006-07-13 02:05:09 PM": the local time on the 12-hour clock with AM or PM.
[[nodiscard]] std::string FormatTimeInZone(EngineTime time);

// What a table load handed over.
struct TableLoad {
    bool loaded = false;  // the file was read and parsed
    int rows = 0;         // rows handed to the engine
};
// OperatingSystems_Init, then every OperatingSystem row of the file in order; a file that cannot
// be loaded gives the engine's built-in rows (OperatingSystems_InitDefault) instead.
TableLoad LoadOperatingSystems(IEngine& engine, const std::string& path);
TableLoad LoadOperatingSystems(const std::string& path);
// Every UserAgent row, then every Browser row of the file, in order; a file that cannot be loaded
// hands over nothing. Call after the reports are registered with the engine.
TableLoad LoadUserAgents(IEngine& engine, const std::string& path);
// The two loads to the program's engine (Engine::Current).
TableLoad LoadUserAgents(const std::string& path);

}  // namespace EngineBinding
