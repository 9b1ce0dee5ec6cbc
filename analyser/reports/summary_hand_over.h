// SummaryHandOver: what the reports that feed the Summary Data report hand it within one run: the
// totals of Totals By Day Of Week and Visits Summary, and the first pages of Top Page Views. The
// save pass writes it on the user-interface thread, Summary Data last; the run owns one record
// and its context carries it (RunContext::summary), so no report hands another anything through
// process state and a new run begins with an empty record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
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

namespace SummaryTopPages {

// One row of the Top Page Views report as the summary report lists it.
struct KeptTopPage {
    std::int64_t index = 0;
    Currency page_views = 0;
    Currency visits = 0;
    Currency bytes = 0;
    std::string url;    // the Raw text
    std::string split;  // the Split text as the Top Page Views report wrote it
};
// The most rows kept.
inline constexpr std::size_t kKeptTopPages = 10;

}  // namespace SummaryTopPages

class SummaryHandOver {
public:
    SummaryTotals totals{};

    // Keeps the first kKeptTopPages of pages for the summary report, replacing what was kept.
    void KeepTopPages(std::vector<SummaryTopPages::KeptTopPage> pages);
    // The kept rows, handed over once: nothing is kept afterwards (empty when nothing was kept).
    [[nodiscard]] std::vector<SummaryTopPages::KeptTopPage> TakeTopPages();
    [[nodiscard]] bool HasTopPages() const { return top_pages_.has_value(); }
    // Forgets the totals and the kept rows.
    void Clear();

    // The record of the contexts built outside a run (the report tests, the tools that save
    // reports one by one), which RunState::Summary and SummaryTopPages reach.
    [[nodiscard]] static SummaryHandOver& Standing();

private:
    std::optional<std::vector<SummaryTopPages::KeptTopPage>> top_pages_;
};
