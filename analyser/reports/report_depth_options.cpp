/*
 * Passes a run's two depths to an engine, by default the current one.
 */
#include "analyser/reports/report_depth_options.h"

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_run_options.h"

namespace ReportDepthOptions {

void Send(IEngine& engine, const ClsRunOptions& options) {
    (void)engine.Report_SetOption_Long(kTopDirectoriesDepth, options.TopDirectoriesDepth);
    (void)engine.Report_SetOption_Long(kPathAnalysisDepth, options.PathAnalysisDepth);
}

void Send(const ClsRunOptions& options) {
    Send(Engine::Current(), options);
}

}  // namespace ReportDepthOptions
