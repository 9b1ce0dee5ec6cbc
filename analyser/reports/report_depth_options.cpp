#include "analyser/reports/report_depth_options.h"

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_run_options.h"

namespace ReportDepthOptions {

void Send(const ClsRunOptions& options) {
    IEngine& engine = Engine::Current();
    (void)engine.Report_SetOption_Long(kTopDirectoriesDepth, options.TopDirectoriesDepth);
    (void)engine.Report_SetOption_Long(kPathAnalysisDepth, options.PathAnalysisDepth);
}

}  // namespace ReportDepthOptions
