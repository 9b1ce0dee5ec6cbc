// Entry pages (18), exit pages (19), page viewing times (16, 17) and path analysis (23). All
// look only at visits whose agent is in the Browser category; enabling any of them turns agent
// classification on (dispatcher), so they count whatever else is chosen.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <absl/types/span.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "reports/dispatcher.h"
#include "reports/results.h"
#include "reports/text_ranks.h"

namespace lv2::reports {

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
    absl::Span<const UrlEntry* const> pages;  // held by the family's page store
    std::int64_t visits = 0;
    std::size_t hash = 0;  // of pages, kept so the index never hashes a stored path again
};

// The figures of a row that add up into its report's totals.
[[nodiscard]] inline std::array<std::int64_t, 1> page_counts(const PageVisits& e) {
    return {e.visits};
}
[[nodiscard]] inline std::array<std::int64_t, 2> viewing_counts(const ViewingEntry& e) {
    return {e.page_views, e.seconds};
}
[[nodiscard]] inline std::array<std::int64_t, 1> path_counts(const PathEntry& e) {
    return {e.visits};
}
using PageList = ResultList<PageVisits, page_counts>;
using ViewingList = ResultList<ViewingEntry, viewing_counts>;
using PathList = ResultList<PathEntry, path_counts>;

// The median of viewing times (reordered in place): n odd the middle one, n even the mean of
// the two middle ones (whole division); 0 for none.
[[nodiscard]] std::int64_t viewing_median(std::vector<std::uint32_t>& times);

class PageFamily final : public ReportFamily {
public:
    explicit PageFamily(const ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const UrlEntry*, PageVisits> entry_pages, exit_pages;
    bool entry_init_results() { return page_init(entry_pages, entry_list); }
    bool exit_init_results() { return page_init(exit_pages, exit_list); }
    PageList entry_list, exit_list;

    CountedTable<const UrlEntry*, ViewingEntry> viewing;
    bool viewing_init(bool longest);
    ViewingList longest_list, shortest_list;

    // A path's pages and their hash. The index holds entry pointers (8 bytes a slot) and
    // compares the entries' own page lists; growing it reuses the kept hashes.
    struct PathKey {
        absl::Span<const UrlEntry* const> pages;
        std::size_t hash = 0;
    };
    struct PathKeyHash {
        using is_transparent = void;
        std::size_t operator()(const PathKey& k) const { return k.hash; }
        std::size_t operator()(const PathEntry* e) const { return e->hash; }
    };
    struct PathKeyEq {
        using is_transparent = void;
        bool operator()(const PathEntry* a, const PathEntry* b) const {
            return a->hash == b->hash && a->pages == b->pages;
        }
        bool operator()(const PathKey& k, const PathEntry* e) const {
            return k.hash == e->hash && k.pages == e->pages;
        }
        bool operator()(const PathEntry* e, const PathKey& k) const { return (*this)(k, e); }
    };
    std::deque<PathEntry> paths;
    absl::flat_hash_set<PathEntry*, PathKeyHash, PathKeyEq> path_index;
    // Path analysis: the paths by visits, and after each path row its pages.
    bool path_init_results();
    // The next path (nullptr at the end); its pages become the current ones.
    const PathEntry* next_path();
    // The current path's next page (nullptr past its last), and its n-th page from 1.
    const UrlEntry* next_page();
    const UrlEntry* page_of_path(std::int32_t n) const;
    PathList path_list;

private:
    bool page_init(CountedTable<const UrlEntry*, PageVisits>& table, PageList& list);
    // The lists sort by their counts, then by URL text (see TextRanks).
    template <class Entries>
    void place_texts(const Entries& entries);

    const PathEntry* current_path_ = nullptr;
    std::size_t page_cursor_ = 0;
    // Copies pages into the page store; the copy never moves.
    absl::Span<const UrlEntry* const> store_path(const std::vector<const UrlEntry*>& pages);

    const ReportSlots& slots_;
    bool viewing_stale_ = true;  // averages and medians need working out again
    // The distinct pages of the stored paths (path_rank.generation marks them); ranking them by
    // text once lets the path order compare numbers instead of texts.
    std::uint32_t path_generation_ = 0;
    Generations path_generations_;
    TextRanks text_ranks_{&UrlEntry::page_text_rank};
    std::vector<const UrlEntry*> path_pages_;
    // Gives every page of the stored paths its rank by text (path_rank.index).
    void rank_path_pages();

    std::vector<const UrlEntry*> path_scratch_;
    // Blocks filled up to their reserved size only, so stored pages never move.
    std::vector<std::vector<const UrlEntry*>> path_store_;
};

}  // namespace lv2::reports
