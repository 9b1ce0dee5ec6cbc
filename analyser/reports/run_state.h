// What a run leaves in the program for the report writers: the mark of the web of the report
// pages and the summary totals that the summary-side reports hand to the Summary Data report.
// Everything here runs on the user-interface thread.
#pragma once

#include <string>
#include <string_view>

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
// "(" + the home-page URL's length as four digits + ")" + the URL + " "; set by the run controller
// when a run begins (MarkOfTheWebFor), empty before the first run.
extern std::string RunMarkOfTheWeb;
[[nodiscard]] std::string MarkOfTheWebFor(std::string_view full_url);

// The program's one record; EngineBinding::ResetSummaryTotals clears it when a run begins.
[[nodiscard]] SummaryTotals& Summary();
}  // namespace RunState
