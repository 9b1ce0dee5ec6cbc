/*
 * Forwards the top-page calls to the standing record, so all callers share one set of kept rows,
 * and resets that record together with the report host's run state.
 */
#include "analyser/reports/summary_top_pages.h"

#include <utility>

#include "analyser/reports/report_host.h"

namespace SummaryTopPages {

void KeepTopPagesForSummary(std::vector<KeptTopPage> pages) {
    SummaryHandOver::Standing().KeepTopPages(std::move(pages));
}

std::vector<KeptTopPage> TakeSavedTopPages() {
    return SummaryHandOver::Standing().TakeTopPages();
}

void ClearSavedTopPages() {
    // The totals stay: only the pages are dropped.
    (void)SummaryHandOver::Standing().TakeTopPages();
}

bool HasSavedTopPages() {
    return SummaryHandOver::Standing().HasTopPages();
}

}  // namespace SummaryTopPages

namespace EngineBinding {

void ResetSummaryTotals() {
    // Drops the totals as well as the pages, unlike ClearSavedTopPages.
    SummaryHandOver::Standing().Clear();
    ReportHost::Current().BeginReportRun();
}

}  // namespace EngineBinding
