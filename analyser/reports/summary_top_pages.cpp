#include "analyser/reports/summary_top_pages.h"

#include <optional>
#include <utility>

namespace SummaryTopPages {

namespace {

std::optional<std::vector<KeptTopPage>>& KeptPages() {
    static std::optional<std::vector<KeptTopPage>> kept;
    return kept;
}

}  // namespace

void KeepTopPagesForSummary(std::vector<KeptTopPage> pages) {
    if (pages.size() > kKeptTopPages) pages.resize(kKeptTopPages);
    KeptPages() = std::move(pages);
}

std::vector<KeptTopPage> TakeSavedTopPages() {
    std::vector<KeptTopPage> pages = std::move(KeptPages()).value_or(std::vector<KeptTopPage>{});
    KeptPages().reset();
    return pages;
}

void ClearSavedTopPages() {
    KeptPages().reset();
}

bool HasSavedTopPages() {
    return KeptPages().has_value();
}

}  // namespace SummaryTopPages
