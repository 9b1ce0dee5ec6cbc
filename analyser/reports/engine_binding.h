// EngineBinding: the analyser's module between it and the analysis engine, one job a header. This
// one binds the engine library at start-up (EngineLibrary), which the program puts in its
// services (Engine::Current), and reads the version of the template library installed with the
// program. The other jobs, which this header gathers for the callers that use several:
// report_factory.h (report objects from the report table), engine_dates.h (local dates and engine
// times), engine_tables.h (the user-agent, browser and operating-system tables) and
// summary_top_pages.h (ResetSummaryTotals, for reports saved outside a run).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analyser/reports/engine_dates.h"
#include "analyser/reports/engine_tables.h"
#include "analyser/reports/report_factory.h"
#include "analyser/reports/summary_top_pages.h"

class IEngine;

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

// The file version of the template library installed with the program; "" when it cannot be
// loaded (then nothing is released either).
[[nodiscard]] std::string ResDllVersion();

}  // namespace EngineBinding
