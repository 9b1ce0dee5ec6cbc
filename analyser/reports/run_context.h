// RunContext: what one run hands the work it starts. Built on the user-interface thread when the
// run begins (SiteReports::RunContextFor) and handed to every report's save and create; from then
// on it is only read, but for the summary hand-over, which the save pass writes. The create pass's
// worker threads read only it, the report's own run and files: never the open web site, the
// program's installed slots or other program-wide state.
#pragma once

#include <string>

#include "analyser/common/i_engine.h"
#include "analyser/reports/report_render_context.h"
#include "analyser/reports/summary_hand_over.h"

struct RunContext {
    // The engine the run analyses with (the program's bound engine when the run began).
    IEngine& engine;
    // The run's mark of the web (RunState::SiteMarkOfTheWeb of the site's home page when the run
    // began, "" without one): the header of every analysis document (Domain/MarkOfTheWeb), the
    // HTML format's tableAct.htc and the library page of the run carry it.
    std::string mark_of_the_web{};
    // The site's stylesheet folder, the roaming and chart folders, the version texts, the chart
    // renderer and, in the create pass, the run's stylesheet cache.
    ReportRenderContext render{};
    // What the reports that feed the Summary Data report hand it in the save pass (on the
    // user-interface thread only): the run's own record; a context built outside a run shares the
    // standing one (SummaryHandOver::Standing).
    SummaryHandOver& summary = SummaryHandOver::Standing();
};
