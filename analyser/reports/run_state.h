// What a run leaves in the program for the report writers: the mark of the web of the report
// pages and the summary totals that the summary-side reports hand to the Summary Data report.
// Everything here runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/engine_rows.h"

// The figures the Summary Data report shows and other reports write during the save pass
// (Currency, as the engine delivers them). A member whose writing report is not saved in a run
// stays 0.
struct SummaryTotals {
    Currency Hits = 0;
    Currency PageViews = 0;
    Currency Visits = 0;
    Currency Visitors = 0;
    Currency VisitorsOnce = 0;
    Currency VisitorsMultiple = 0;
    Currency AverageVisitDuration = 0;
    Currency MedianVisitDuration = 0;
};

namespace RunState {
// "(" + the home-page URL's length with at least four digits + ")" + the URL + " "; set by the
// run controller when a run begins (MarkOfTheWebFor), empty before the first run.
extern std::string RunMarkOfTheWeb;
[[nodiscard]] std::string MarkOfTheWebFor(std::string_view full_url);

// The program's one record; EngineBinding::ResetSummaryTotals clears it when a run begins.
[[nodiscard]] SummaryTotals& Summary();

// The pages and files of the report passes that could not be written (a full disk, a folder that
// went away), in the order they failed. The transforms add to it; the run controller reads it
// after each report to name the files to the user; cleared when a run begins. Each thread has a
// list of its own: the create pass moves what a worker thread adds to the run's (its own).
[[nodiscard]] std::vector<std::string>& UnwrittenFiles();
}  // namespace RunState
