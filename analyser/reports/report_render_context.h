// ReportRenderContext: what a report needs to render its document besides the run (whose output
// formats and folders are in ClsRunSettings): the folders it reads stylesheets and chart templates
// from, the version texts every stylesheet receives, the chart renderer and the run's stylesheet
// cache. Built on the
// user-interface thread when a run begins (SiteReports::RenderContextFor) and only read from then
// on, also by the create pass's worker threads, several at once; nothing in it reaches the open
// web site or the program's slots.
#pragma once

#include <string>

#include "analyser/common/xslt_sandbox.h"
#include "analyser/reports/chart_model.h"
#include "platform/semaphore.h"

struct ReportRenderContext {
    // The web site's stylesheet folder, ending in "/"; "" when no site is open (nothing is
    // rendered).
    std::string xsl_folder{};
    // The program's roaming folder and its chart templates' folder, each ending in "/"; "" when
    // unknown (a chart then carries the message of a missing template).
    std::string roaming_folder{};
    std::string charts_folder{};
    // The stylesheets' "ExeVersion" (the analyser's) and "DllVersion" (the template library's).
    std::string exe_version{};
    std::string dll_version{};
    // Draws the report pictures; empty draws none.
    ChartExport::Renderer chart_renderer{};
    // The run's compiled stylesheets and their rows-apart marks (the create pass opens it);
    // nullptr compiles every stylesheet at every transform, as outside a run.
    XsltSandbox::StylesheetCache* stylesheets = nullptr;
    // The places for runs of rows that the pass's reports render apart at once (the create pass
    // opens them, so that the documents' runs held at once stay bounded whatever the number of
    // reports rendering); nullptr for no bound.
    platform::Semaphore* row_run_places = nullptr;
};
