// SummaryTopPages: the top pages the Top Page Views report hands to the Summary Data report within
// a run (saved before it, since SummaryData is saved last).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyser/common/engine_rows.h"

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
// Keeps the first kKeptTopPages of pages for the summary report, replacing what was kept.
void KeepTopPagesForSummary(std::vector<KeptTopPage> pages);
// The kept rows, handed over once: nothing is kept afterwards (empty when nothing was kept).
[[nodiscard]] std::vector<KeptTopPage> TakeSavedTopPages();
// Forgets the kept rows; every run begins so, so a summary never lists another run's pages.
void ClearSavedTopPages();
[[nodiscard]] bool HasSavedTopPages();

}  // namespace SummaryTopPages
