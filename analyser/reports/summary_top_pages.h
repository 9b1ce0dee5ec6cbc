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
