// Entry pages (18), exit pages (19), page viewing times (16, 17) and path analysis (23). All
// look only at visits whose agent is in the Browser category; enabling any of them turns agent
// classification on (dispatcher), so they count whatever else is chosen.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/types/span.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "reports/dispatcher.h"
#include "reports/results.h"

namespace lv2::reports {

inline constexpr std::int32_t kCategoryBrowser = 3;

// Whether a hit is a navigation hit (Page, Script or Download, kept by the filters).
[[nodiscard]] bool is_navigation_hit(const Hit& hit);

struct PageVisits {
    const UrlEntry* url = nullptr;
    std::int64_t visits = 0;
};

struct ViewingEntry {
    const UrlEntry* url = nullptr;
    std::int64_t page_views = 0;
    std::int64_t seconds = 0;
    std::int64_t average = 0;
    std::int64_t median = 0;
    std::vector<std::uint32_t> times;
};

struct PathEntry {
    std::vector<const UrlEntry*> pages;
    std::int64_t visits = 0;
};

// The median of viewing times (sorted in place): n odd the middle one, n even the mean of the
// two middle ones (whole division); 0 for none.
[[nodiscard]] std::int64_t viewing_median(std::vector<std::uint32_t>& times);

class PageFamily final : public ReportFamily {
public:
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const UrlEntry*, PageVisits> entry_pages, exit_pages;
    SortedResults<PageVisits> entry_results, exit_results;
    RunningTotals<1> entry_totals, exit_totals;

    CountedTable<const UrlEntry*, ViewingEntry> viewing;
    SortedResults<ViewingEntry> longest_results, shortest_results;
    RunningTotals<2> longest_totals, shortest_totals;
    bool viewing_init(bool longest);

    std::deque<PathEntry> paths;
    // Keyed by a view of the entry's own page list (entries never move), so a new path costs
    // one copy of its pages, not two.
    absl::flat_hash_map<absl::Span<const UrlEntry* const>, PathEntry*> path_index;
    SortedResults<PathEntry> path_results;
    RunningTotals<1> path_totals;
    const PathEntry* current_path = nullptr;
    std::size_t page_cursor = 0;

private:
    std::vector<const UrlEntry*> path_scratch_;
};

PageFamily& page_family();

}  // namespace lv2::reports
