// The two run options the engine applies to reports while it counts: the directory depth of Top
// Directories (ClsRunOptions::TopDirectoriesDepth) and the most pages of a Path Analysis path
// (ClsRunOptions::PathAnalysisDepth). The report classes never read them; the run controller sends
// them once per run, after the engine's run has begun (it resets both then) and before the
// reports are registered and the first line is read.
#pragma once

#include <cstdint>

#include "lv2dll.h"

class ClsRunOptions;
class IEngine;

namespace ReportDepthOptions {

// The ids of Report_SetOption_Long: the engine numbers of the two reports.
inline constexpr std::int32_t kTopDirectoriesDepth = LV2_REPORT_OPT_DIRECTORY_DEPTH;
inline constexpr std::int32_t kPathAnalysisDepth = LV2_REPORT_OPT_PATH_PAGES;

// Hands both depths to the run's engine (a negative depth is ignored by the engine, which keeps
// its default).
void Send(IEngine& engine, const ClsRunOptions& options);
// The same to the program's engine (Engine::Current).
void Send(const ClsRunOptions& options);

}  // namespace ReportDepthOptions
