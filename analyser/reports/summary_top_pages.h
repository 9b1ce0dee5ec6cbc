// SummaryTopPages: the top pages the Top Page Views report hands to the Summary Data report, in
// the standing record of the contexts built outside a run (SummaryHandOver::Standing: the report
// tests, the tools that save reports one by one). A run hands them over in its own record.
#pragma once

#include <vector>

#include "analyser/reports/summary_hand_over.h"

namespace SummaryTopPages {

// Keeps the first kKeptTopPages of pages for the summary report, replacing what was kept.
void KeepTopPagesForSummary(std::vector<KeptTopPage> pages);
// The kept rows, handed over once: nothing is kept afterwards (empty when nothing was kept).
[[nodiscard]] std::vector<KeptTopPage> TakeSavedTopPages();
// Forgets the kept rows; every run begins so, so a summary never lists another run's pages.
void ClearSavedTopPages();
[[nodiscard]] bool HasSavedTopPages();

}  // namespace SummaryTopPages

namespace EngineBinding {

// What the tests and tools that save reports outside a run call when they begin one: the standing
// record's summary totals become 0, no top pages of an earlier run are kept, and the report host
// begins the run for the report writers (ReportInfo::BeginReportRun: the stylesheet problems, the
// version texts). The run controller begins its own record instead.
void ResetSummaryTotals();

}  // namespace EngineBinding
