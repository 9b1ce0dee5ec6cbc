/*
 * Carries totals and top page rows from one report to another in a record whose rows can be taken
 * only once.
 */
#include "analyser/reports/summary_hand_over.h"

#include <utility>

void SummaryHandOver::KeepTopPages(std::vector<SummaryTopPages::KeptTopPage> pages) {
    if (pages.size() > SummaryTopPages::kKeptTopPages) pages.resize(SummaryTopPages::kKeptTopPages);
    top_pages_ = std::move(pages);
}

std::vector<SummaryTopPages::KeptTopPage> SummaryHandOver::TakeTopPages() {
    std::vector<SummaryTopPages::KeptTopPage> pages =
        std::move(top_pages_).value_or(std::vector<SummaryTopPages::KeptTopPage>{});
    // A moved-from optional still holds a value, so without the reset HasTopPages would go on
    // answering true.
    top_pages_.reset();
    return pages;
}

void SummaryHandOver::Clear() {
    totals = SummaryTotals{};
    top_pages_.reset();
}

SummaryHandOver& SummaryHandOver::Standing() {
    static SummaryHandOver standing;
    return standing;
}
