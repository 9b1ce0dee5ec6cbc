/*
 * Counts where browser visits begin and end, how long their pages are viewed and which paths they
 * take, then sorts these figures into result lists. Each reported visit passes through
 * count_visit, which fills a table for every group of enabled reports. An init method then empties
 * its list, ranks the URL texts and builds the rows, so it must run after counting and before rows
 * are read. Path rows have a second level: next_path sets the current path, and next_page and
 * page_of_path read from it. Ranks for paths are written on the URL entries themselves, with a
 * generation number to tell which marks are current.
 */
#include "reports/page_reports.h"

#include <algorithm>
#include <tuple>

#include "site_lists.h"
#include "visits/visits.h"

namespace lv2::reports {

// Other content types are passed over: in a visit of image, page A, image, page A is both entry
// and exit page.
bool is_navigation_hit(const Hit& hit) {
    if (!hit.is_kept || hit.url == nullptr) return false;
    const std::int32_t t = hit.url->content_type;
    return t == LV2_CONTENT_PAGE || t == LV2_CONTENT_SCRIPT || t == LV2_CONTENT_DOWNLOAD;
}

// For {10, 40, 20, 30}, upper is the third place and holds 30, the largest value before it is 20,
// and the result is 25. For {5, 8} whole division gives 6.
std::int64_t viewing_median(std::vector<std::uint32_t>& times) {
    const std::size_t n = times.size();
    if (n == 0) return 0;
    // Partitioning around the middle is enough; no full sort.
    const auto upper = times.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(times.begin(), upper, times.end());
    if (n % 2 == 1) return *upper;
    // The partition leaves nothing larger than *upper in front of it, so the maximum of that half
    // is the lower middle value.
    const std::uint32_t lower = *std::max_element(times.begin(), upper);
    // Widened before adding, since the sum of two 32-bit values may not fit in 32 bits.
    return (static_cast<std::int64_t>(lower) + *upper) / 2;
}

void PageFamily::init_all() {
    entry_pages.clear();
    exit_pages.clear();
    entry_list.clear();
    exit_list.clear();
    viewing.clear();
    viewing_stale_ = true;
    longest_list.clear();
    shortest_list.clear();
    // The index points into paths, and the paths point into path_store_, so these are emptied
    // together.
    path_index = {};
    paths = {};
    // A new generation outdates the marks left on URL entries by earlier counting without visiting
    // those entries.
    path_generation_ = path_generations_.next();
    text_ranks_.clear();
    path_pages_ = {};
    path_store_ = {};
    path_list.clear();
    current_path_ = nullptr;
    page_cursor_ = 0;
}

template <class Entries>
void PageFamily::place_texts(const Entries& entries) {
    // The sort keys read these ranks, so placing must come before build_by_key. The callback
    // offers the pages of all three tables, not just those of the list being built.
    text_ranks_.place(entries, [this](auto&& add) {
        for (const PageVisits& e : entry_pages.entries()) add(e.url);
        for (const PageVisits& e : exit_pages.entries()) add(e.url);
        for (const ViewingEntry& e : viewing.entries()) add(e.url);
    });
}

bool PageFamily::page_init(CountedTable<const UrlEntry*, PageVisits>& table, PageList& list) {
    list.clear();
    if (table.empty()) return false;
    place_texts(table.entries());
    // Most visits first, then by URL text.
    return list.build_by_key(table.entries(), [this](const PageVisits& e) {
        // Negated so that ascending keys put large counts first: 9 visits (-9) sort ahead of 4
        // (-4), and equal counts fall back to the text rank.
        return std::pair(-e.visits, text_ranks_.of(e.url));
    });
}

namespace {

PageVisits make_page(const UrlEntry* url) {
    PageVisits p;
    p.url = url;
    return p;
}

}  // namespace

// A visit adds at most one entry page and one exit page, which are the same page when it has a
// single navigation hit.
void PageFamily::count_visit(const Visitor& visitor) {
    if (visitor.user_agent.category != LV2_CATEGORY_BROWSER) return;
    const ReportSlots& t = slots_;
    if (t.enabled(LV2_REPORT_ENTRY_PAGES) || t.enabled(LV2_REPORT_EXIT_PAGES)) {
        const Hit* first = nullptr;
        const Hit* last = nullptr;
        for (const Hit& h : visitor.hits) {
            if (!is_navigation_hit(h)) continue;
            if (first == nullptr) first = &h;
            last = &h;
        }
        if (first != nullptr && t.enabled(LV2_REPORT_ENTRY_PAGES))
            ++entry_pages.find_or_create(first->url, make_page).visits;
        if (last != nullptr && t.enabled(LV2_REPORT_EXIT_PAGES))
            ++exit_pages.find_or_create(last->url, make_page).visits;
    }
    if (t.enabled(LV2_REPORT_PAGES_VIEWED_LONGEST) || t.enabled(LV2_REPORT_PAGES_VIEWED_SHORTEST)) {
        // A counted page waits for the next Page or Script hit, whatever that hit's filter
        // result and status; only one page can be waiting at a time.
        const Hit* waiting = nullptr;
        for (const Hit& h : visitor.hits) {
            const std::int32_t type = h.url ? h.url->content_type : 0;
            if (type != LV2_CONTENT_PAGE && type != LV2_CONTENT_SCRIPT) continue;
            if (waiting != nullptr) {
                ViewingEntry& e = viewing.find_or_create(
                    waiting->url,
                    [](const UrlEntry* u) {
                        ViewingEntry v;
                        v.url = u;
                        return v;
                    },
                    waiting->url->viewing_slot);
                // The new time makes the stored average and median out of date for both viewing
                // lists.
                viewing_stale_ = true;
                const std::int64_t seconds = elapsed_seconds(waiting->time, h.time);
                ++e.page_views;
                e.seconds += seconds;
                // Single times are kept in 32 bits and capped there; the sum above takes the
                // uncapped value.
                e.times.push_back(
                    static_cast<std::uint32_t>(std::min<std::int64_t>(seconds, UINT32_MAX)));
                waiting = nullptr;
            }
            // The hit that ended one wait may start the next: pages A at 0 s, B at 20 s and C at
            // 50 s give A 20 s and B 30 s. C gets no view, as nothing follows it. A script ends a
            // wait but never starts one.
            if (type == LV2_CONTENT_PAGE && h.is_kept && h.status >= 200 && h.status <= 399)
                waiting = &h;
        }
    }
    if (t.enabled(LV2_REPORT_PATH_ANALYSIS)) {
        // The visit's pages (navigation hits, at most the option's count, at least the first)
        // in a buffer that is reused, so a known path costs no allocation.
        const std::size_t limit = static_cast<std::size_t>(std::max(t.options().path_pages, 1));
        path_scratch_.clear();
        for (const Hit& h : visitor.hits) {
            if (!is_navigation_hit(h)) continue;
            path_scratch_.push_back(h.url);
            if (path_scratch_.size() >= limit) break;
        }
        // The probe refers to the scratch buffer, which the next visit overwrites, so a new path
        // is stored from a copy made by store_path.
        const PathKey probe{absl::MakeConstSpan(path_scratch_),
                            absl::HashOf(absl::MakeConstSpan(path_scratch_))};
        auto it = path_index.find(probe);
        PathEntry* p;
        if (it != path_index.end()) {
            p = *it;
        } else {
            paths.push_back(PathEntry{store_path(path_scratch_), 0, probe.hash});
            // Adding at the end of a deque leaves its other elements in place, so the pointers
            // held by path_index stay valid.
            p = &paths.back();
            if (path_generation_ == 0) path_generation_ = path_generations_.next();
            for (const UrlEntry* page : p->pages) {
                // A page already marked is in path_pages_, so it is listed once however many paths
                // contain it.
                if (page->path_rank.generation == path_generation_) continue;
                page->path_rank.generation = path_generation_;
                path_pages_.push_back(page);
            }
            // Inserted once pages and hash are final, because the set finds entries by them;
            // visits may go on changing.
            path_index.insert(p);
        }
        ++p->visits;
    }
}

absl::Span<const UrlEntry* const> PageFamily::store_path(
    const std::vector<const UrlEntry*>& pages) {
    constexpr std::size_t kBlock = 16384;
    // A path never spans two blocks: with 4 places left, a path of 6 pages opens a new block and
    // the 4 stay unused. A path longer than kBlock gets a block of its own size. Growing the outer
    // vector moves the blocks' handles but not their buffers, so earlier spans hold.
    if (path_store_.empty() ||
        path_store_.back().capacity() - path_store_.back().size() < pages.size()) {
        path_store_.emplace_back();
        path_store_.back().reserve(std::max(kBlock, pages.size()));
    }
    std::vector<const UrlEntry*>& block = path_store_.back();
    const std::size_t at = block.size();
    block.insert(block.end(), pages.begin(), pages.end());
    return absl::MakeConstSpan(block.data() + at, pages.size());
}

void PageFamily::rank_path_pages() {
    place_by_text(path_pages_, &UrlEntry::path_rank);
}

bool PageFamily::viewing_init(bool longest) {
    ViewingList& results = longest ? longest_list : shortest_list;
    results.clear();
    if (viewing.empty()) return false;
    // Both lists share the averages and medians; they change only when visits are counted.
    if (viewing_stale_) {
        for (ViewingEntry& e : viewing.entries()) {
            // Whole division: 100 seconds over 3 views give 33.
            e.average = e.page_views > 0 ? e.seconds / e.page_views : 0;
            e.median = viewing_median(e.times);
        }
        viewing_stale_ = false;
    }
    place_texts(viewing.entries());
    // Longest (or shortest) average first, then median, then most page views, then by URL text.
    if (longest) {
        return results.build_by_key(viewing.entries(), [this](const ViewingEntry& e) {
            return std::tuple(-e.average, -e.median, -e.page_views, text_ranks_.of(e.url));
        });
    }
    // Page views stay negated here, so among equal averages and medians the page viewed more often
    // leads in both lists.
    return results.build_by_key(viewing.entries(), [this](const ViewingEntry& e) {
        return std::tuple(e.average, e.median, -e.page_views, text_ranks_.of(e.url));
    });
}

bool PageFamily::path_init_results() {
    path_list.clear();
    current_path_ = nullptr;
    page_cursor_ = 0;
    if (paths.empty()) return false;
    // Pages compare by their texts; equal ranks are the same page (texts are distinct).
    rank_path_pages();
    // Ties on visits go to the longer path, then to the first differing page: A, B, C comes before
    // A, C, B. Equal lengths are settled before the loop, so one index serves both paths.
    return path_list.build(paths, [](const PathEntry& a, const PathEntry& b) {
        if (a.visits != b.visits) return a.visits > b.visits;
        if (a.pages.size() != b.pages.size()) return a.pages.size() > b.pages.size();
        for (std::size_t i = 0; i < a.pages.size(); ++i) {
            const std::uint32_t ra = a.pages[i]->path_rank.index;
            const std::uint32_t rb = b.pages[i]->path_rank.index;
            if (ra != rb) return ra < rb;
        }
        return false;
    });
}

// At the end of the list the current path becomes nullptr, and the page methods then return
// nothing.
const PathEntry* PageFamily::next_path() {
    current_path_ = path_list.next();
    page_cursor_ = 0;
    return current_path_;
}

const UrlEntry* PageFamily::next_page() {
    if (current_path_ == nullptr || page_cursor_ >= current_path_->pages.size()) return nullptr;
    return current_path_->pages[page_cursor_++];
}

const UrlEntry* PageFamily::page_of_path(std::int32_t n) const {
    // Numbers below 1 are turned away first, so the cast to an unsigned type never meets a
    // negative value.
    if (current_path_ == nullptr || n < 1 ||
        static_cast<std::size_t>(n) > current_path_->pages.size())
        return nullptr;
    return current_path_->pages[static_cast<std::size_t>(n) - 1];
}

}  // namespace lv2::reports
