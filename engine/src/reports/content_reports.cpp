/*
 * Counts the kept hits of each visit into per-report tables and turns those tables into sorted
 * lists on request. count_visit() finds or creates the entries of a hit's URL and adds to them;
 * the init_results methods later rank the URL texts and build the list that the rows are read
 * from. Entry pointers are cached per URL in url_slots_, and a URL's slot number counts only while
 * its generation equals url_generation_. Clearing the tables must therefore also change the
 * generation, as uninit_all() does.
 */
#include "reports/content_reports.h"

#include <tuple>

#include "site_lists.h"

namespace lv2::reports {

// count_visit() uses the answer to decide whether this visitor's 206 responses count as hits; a
// category not listed gives false.
bool is_interactive_category(std::int32_t category) {
    switch (category) {
        case 3:
        case 4:
        case 5:
        case 8:
        case 10:
        case 13:
        case 15:
        case 16:
        case 17:
        case 18:
            return true;
        default:
            return false;
    }
}

// Returns the URL up to and including its slash number depth + 1. For "/a/b.html", depth 0 gives
// "/", depth 1 gives "/a/", and depth 2 gives an empty key because there is no third slash. The
// sum is made in 64 bits so that the largest depth does not overflow.
std::string_view directory_key(std::string_view url, std::int32_t depth) {
    std::int64_t needed = static_cast<std::int64_t>(depth) + 1;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '/' && --needed == 0) return url.substr(0, i + 1);
    }
    return {};
}

void ContentFamily::init_all() {
    uninit_all();
}

void ContentFamily::uninit_all() {
    for (auto& t : tables_) t.clear();
    for (auto& l : lists_) l.clear();
    scripts_.clear();
    scripts_list.clear();
    bandwidth_list.clear();
    // A new generation makes every URL's cached slot stale at once.
    url_generation_ = url_generations_.next();
    url_slots_ = {};
    text_ranks_.clear();
    // The index keys and the directory entries are views into directory_texts_, so all three have
    // to be emptied together.
    directory_index_ = {};
    directory_urls_ = {};
    directory_texts_.clear();
}

ContentEntry& ContentFamily::entry(std::int32_t slot, const UrlEntry* key) {
    return tables_[static_cast<std::size_t>(slot)].find_or_create(key, [](const UrlEntry* k) {
        ContentEntry n;
        n.url = k;
        return n;
    });
}

ContentEntry* ContentFamily::directory_entry(const UrlEntry* url, std::int32_t depth) {
    std::string_view key = directory_key(url->text, depth);
    if (key.empty()) return nullptr;
    const UrlEntry* dir;
    // The index gives each directory text one UrlEntry, so that hits on different URLs in a
    // directory reach the same table entry.
    auto it = directory_index_.find(key);
    if (it != directory_index_.end()) {
        dir = it->second;
    } else {
        std::string_view stored = directory_texts_.intern(key);
        // The index keeps a pointer to this element, so directory_urls_ must not move its elements
        // as it grows. The content type is that of the first URL seen in the directory.
        directory_urls_.push_back(UrlEntry{stored, url->content_type, 0});
        dir = &directory_urls_.back();
        directory_index_.emplace(stored, dir);
    }
    return &entry(LV2_REPORT_TOP_DIRECTORIES, dir);
}

void ContentFamily::count_hit(ContentEntry& e, std::int32_t slot, const Hit& hit, bool skip_206,
                              std::int32_t visit_number) {
    // A file fetched in pieces answers 206 for each piece. With skip_206 these add no hit, but
    // their bytes and the visit still count: three such pieces of 100 bytes give 0 hits, 1 visit
    // and 300 bytes. The attacks report counts them as hits all the same.
    if (!(skip_206 && hit.status == 206 && slot != LV2_REPORT_TOP_ATTACKS)) ++e.hits;
    add_bytes(e.bytes, hit.bytes);
    // Comparing with the last visit alone is enough because count_visit() takes all hits of one
    // visit in a single call.
    if (e.last_visit != visit_number) {
        ++e.visits;
        e.last_visit = visit_number;
    }
}

void ContentFamily::count_visit(const Visitor& visitor) {
    const ReportSlots& table = slots_;
    const bool top_urls = table.enabled(LV2_REPORT_TOP_URLS);
    const bool directories = table.enabled(LV2_REPORT_TOP_DIRECTORIES);
    const bool scripts = table.enabled(LV2_REPORT_TOP_SCRIPTS);
    bool any_type = false;
    for (std::int32_t s = LV2_REPORT_TOP_OTHER_FILES; s <= LV2_REPORT_TOP_ATTACKS; ++s)
        if (s != LV2_REPORT_TOP_SCRIPTS && table.enabled(s)) any_type = true;
    if (!top_urls && !directories && !scripts && !any_type) return;
    const bool interactive = is_interactive_category(visitor.user_agent.category);
    const std::int32_t depth = table.options().directory_depth;
    const std::int32_t visit = visitor.visit_number;
    if (url_generation_ == 0) url_generation_ = url_generations_.next();
    // The counters of a visit's URLs sit in tables far apart: ask for the URLs' slots and the
    // entries they point at before counting, so those cache misses overlap.
    for (const Hit& hit : visitor.hits) {
        // A slot number from an older generation may lie past the end of url_slots_, so it must
        // not be used as an index. Prefetching a pointer that is still null does no harm.
        if (hit.url == nullptr || hit.url->content_generation != url_generation_) continue;
        const UrlSlots& u = url_slots_[hit.url->content_slot];
        __builtin_prefetch(u.top);
        __builtin_prefetch(u.type);
    }
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept || hit.url == nullptr) continue;
        const std::int32_t type = hit.url->content_type;
        if (hit.url->content_generation != url_generation_) {
            hit.url->content_generation = url_generation_;
            hit.url->content_slot = static_cast<std::uint32_t>(url_slots_.size());
            url_slots_.emplace_back();
        }
        // Taken after emplace_back(), which could move the slots; nothing further down in the loop
        // adds one.
        UrlSlots& u = url_slots_[hit.url->content_slot];
        if (top_urls) {
            // The pointer is kept for later hits and visits, so the table must keep its entries in
            // place while it grows.
            if (u.top == nullptr) u.top = &entry(LV2_REPORT_TOP_URLS, hit.url);
            count_hit(*u.top, LV2_REPORT_TOP_URLS, hit, interactive, visit);
        }
        // Types 1 to 10 map to slots 5 to 14. A hit of another type still counts for its URL and
        // its directory.
        if (type >= 1 && type <= 10) {
            const std::int32_t slot = 4 + type;
            if (slot == LV2_REPORT_TOP_SCRIPTS) {
                if (scripts) {
                    ScriptEntry& e = scripts_.find_or_create(hit.url, [](const UrlEntry* k) {
                        ScriptEntry n;
                        n.url = k;
                        return n;
                    });
                    ++e.hits;
                    // Every hit is either good or bad, so the two add up to hits: 304 is good, 404
                    // is bad. A 206 is not left out here, whoever the visitor is.
                    if (hit.status >= 200 && hit.status <= 399) {
                        ++e.good;
                    } else {
                        ++e.bad;
                    }
                    add_bytes(e.bytes, hit.bytes);
                }
            } else if (table.enabled(slot)) {
                if (u.type == nullptr) u.type = &entry(slot, hit.url);
                count_hit(*u.type, slot, hit, interactive, visit);
            }
        }
        if (directories) {
            // The directory is looked up again only when the depth differs from the cached one;
            // no_directory also remembers a lookup that found none.
            if (u.depth != depth) {
                u.directory = directory_entry(hit.url, depth);
                u.no_directory = u.directory == nullptr;
                u.depth = depth;
            }
            if (!u.no_directory)
                count_hit(*u.directory, LV2_REPORT_TOP_DIRECTORIES, hit, interactive, visit);
        }
    }
}

// Top Scripts lies inside the index range but has its own entry type and table, so it is excluded.
// The callers rely on this check before they index by report.
bool ContentFamily::is_top_content(std::int32_t index) {
    return index >= LV2_REPORT_TOP_URLS && index <= LV2_REPORT_TOP_DIRECTORIES &&
           index != LV2_REPORT_TOP_SCRIPTS;
}

template <class Entries>
void ContentFamily::place_texts(const Entries& entries) {
    // The callback offers the URLs of all tables and of the scripts, not just of the entries being
    // listed.
    text_ranks_.place(entries, [this](auto&& add) {
        for (const Table& t : tables_)
            for (const ContentEntry& e : t.entries()) add(e.url);
        for (const ScriptEntry& e : scripts_.entries()) add(e.url);
    });
}

bool ContentFamily::init_results(std::int32_t index) {
    if (!is_top_content(index)) return false;
    ContentList& l = list(index);
    // Cleared before the empty check, so that a false result leaves no rows of an earlier call
    // behind.
    l.clear();
    Table& table = tables_[static_cast<std::size_t>(index)];
    if (table.empty()) return false;
    place_texts(table.entries());
    // Most hits first, then most visits, then by URL text.
    return l.build_by_key(table.entries(), [this](const ContentEntry& e) {
        // The counts are negated to put the largest first: 10 hits sort as -10, ahead of 7 as -7.
        // The text ranks must have been placed by then.
        return std::tuple(-e.hits, -e.visits, text_ranks_.of(e.url));
    });
}

bool ContentFamily::scripts_init_results() {
    scripts_list.clear();
    if (scripts_.empty()) return false;
    place_texts(scripts_.entries());
    return scripts_list.build_by_key(scripts_.entries(), [this](const ScriptEntry& e) {
        return std::tuple(-e.hits, -e.good, -e.bad, text_ranks_.of(e.url));
    });
}

bool ContentFamily::bandwidth_init_results() {
    bandwidth_list.clear();
    // Has no table of its own: it sorts the Top URLs entries by bytes, so it stays empty unless
    // count_visit() ran with the Top URLs report enabled.
    Table& table = tables_[LV2_REPORT_TOP_URLS];
    if (table.empty()) return false;
    place_texts(table.entries());
    return bandwidth_list.build_by_key(table.entries(), [this](const ContentEntry& e) {
        return std::pair(-e.bytes, text_ranks_.of(e.url));
    });
}

}  // namespace lv2::reports
