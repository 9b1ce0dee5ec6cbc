// C exports of the entry, exit, viewing-time and path reports, the referrer, host and domain
// reports, and the error reports.
#include <algorithm>

#include "classify/search.h"
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/error_reports.h"
#include "reports/origin_reports.h"
#include "reports/page_reports.h"

using namespace lv2::reports;

namespace {

// Walks the page, path, referrer, host and error reports for C callers: InitResults sorts a list
// and clears its sums, NextResult hands out one row and adds it to the sums, and the Totals calls
// convert those sums. Path and error reports have two levels, where taking an outer row makes its
// pages, referrers, URLs or details the current inner list. All of this state sits in the report
// families of the engine instance. Bad URLs, Bad Referrers and Errors even share one inner list,
// so their walks must not be interleaved. Strings placed in records belong to the caller.
ReportSet& reports() {
    return lv2::Engine::instance().reports();
}

// More belongs to the row just returned: it is 1 together with the last row and turns 0 on the
// call after it.
void set_more(int32_t* more, bool value) {
    if (more != nullptr) *more = value ? 1 : 0;
}

// Lets rows and comparisons handle an entry without a URL; it counts as empty text.
std::string_view url_of(const lv2::UrlEntry* u) {
    return u ? u->text : std::string_view{};
}

// Most visits first, with the URL text deciding ties so that equal counts don't change places
// between runs. Pages with 7, 9 and 7 visits come out as 9, then the two sevens by text.
bool page_order(const PageVisits& a, const PageVisits& b) {
    if (a.visits != b.visits) return a.visits > b.visits;
    return text_less(url_of(a.url), url_of(b.url));
}

int32_t page_init(lv2::reports::CountedTable<const lv2::UrlEntry*, PageVisits>& table,
                  SortedResults<PageVisits>& results, RunningTotals<1>& totals) {
    // Sums and rows are cleared before the empty test, so an empty table can't leave the rows of
    // an earlier run to be walked.
    totals.reset();
    results.clear();
    if (table.empty()) return 0;
    return results.build(table.entries(), page_order) ? 1 : 0;
}

Lv2EntryExitRow* page_next(Lv2EntryExitRow* record, int32_t* more,
                           SortedResults<PageVisits>& results, RunningTotals<1>& totals) {
    // Taken whether or not there is a record, so a null record moves the walk on by one page.
    const PageVisits* e = results.next();
    if (record != nullptr) {
        *record = Lv2EntryExitRow{};
        if (e != nullptr) {
            record->url = text_bstr(url_of(e->url), true);
            record->visits = currency(e->visits);
        }
    }
    // The sum grows by each fetched row, hence page_totals gives the visits of the pages walked so
    // far, not of the whole table.
    if (e != nullptr) totals.add(0, e->visits);
    set_more(more, e != nullptr);
    return record;
}

Lv2EntryExitRow* page_totals(Lv2EntryExitRow* record, RunningTotals<1>& totals) {
    if (record == nullptr) return record;
    *record = Lv2EntryExitRow{};
    record->visits = totals.to_currency()[0];
    record->reserved = 5;
    return record;
}

Lv2ViewingTimeRow* viewing_next(Lv2ViewingTimeRow* record, int32_t* more,
                                SortedResults<ViewingEntry>& results, RunningTotals<2>& totals) {
    const ViewingEntry* e = results.next();
    if (record != nullptr) {
        *record = Lv2ViewingTimeRow{};
        if (e != nullptr) {
            record->url = text_bstr(url_of(e->url), true);
            record->page_views = currency(e->page_views);
            record->total_seconds = currency(e->seconds);
            // Average and median are stored figures of the entry, passed on as they are and not
            // worked out from the two values above.
            record->average_seconds = currency(e->average);
            record->median_seconds = currency(e->median);
        }
    }
    // Only page views and seconds are added up; averages and medians of single pages have no
    // meaningful sum, so viewing_totals leaves those fields at zero.
    if (e != nullptr) {
        totals.add(0, e->page_views);
        totals.add(1, e->seconds);
    }
    set_more(more, e != nullptr);
    return record;
}

Lv2ViewingTimeRow* viewing_totals(Lv2ViewingTimeRow* record, RunningTotals<2>& totals) {
    if (record == nullptr) return record;
    *record = Lv2ViewingTimeRow{};
    auto& s = totals.to_currency();
    record->page_views = s[0];
    record->total_seconds = s[1];
    return record;
}

// Referrer texts: "-" for a missing one.
std::string_view referrer_text(const lv2::ReferrerEntry* r) {
    return r ? r->text : std::string_view{};
}

// Inner rows for Bad URLs, Bad Referrers and Errors. They come from the one list that the last
// outer call filled, whichever report that was, so an outer row of another report replaces the
// rows still to be read here.
Lv2ReservedTextCountRow* text_count_next(Lv2ReservedTextCountRow* record, int32_t* more) {
    ErrorFamily& f = reports().errors;
    const bool has = f.sub_cursor < f.sub_rows.size();
    if (record != nullptr) {
        *record = Lv2ReservedTextCountRow{};
        if (has) {
            record->text = text_bstr(f.sub_rows[f.sub_cursor].text, true);
            record->count = currency(f.sub_rows[f.sub_cursor].count);
        }
    }
    // Moves on after the copy. With two rows, calls one and two return them; the third finds the
    // cursor at 2, empties the list and reports no row, and later calls do the same with an empty
    // list.
    if (has) {
        ++f.sub_cursor;
    } else {
        f.sub_rows.clear();
        f.sub_cursor = 0;
    }
    set_more(more, has);
    return record;
}

}  // namespace

extern "C" {

// ---- Entry and exit pages -------------------------------------------------------------------

LV2_API int32_t ReportEntryPages_InitResults(void) {
    PageFamily& f = reports().pages;
    return page_init(f.entry_pages, f.entry_results, f.entry_totals);
}
LV2_API Lv2EntryExitRow* ReportEntryPages_NextResult(Lv2EntryExitRow* record, int32_t* more) {
    return page_next(record, more, reports().pages.entry_results, reports().pages.entry_totals);
}
LV2_API Lv2EntryExitRow* ReportEntryPages_Totals(Lv2EntryExitRow* record) {
    return page_totals(record, reports().pages.entry_totals);
}
LV2_API int32_t ReportExitPages_InitResults(void) {
    PageFamily& f = reports().pages;
    return page_init(f.exit_pages, f.exit_results, f.exit_totals);
}
LV2_API Lv2EntryExitRow* ReportExitPages_NextResult(Lv2EntryExitRow* record, int32_t* more) {
    return page_next(record, more, reports().pages.exit_results, reports().pages.exit_totals);
}
LV2_API Lv2EntryExitRow* ReportExitPages_Totals(Lv2EntryExitRow* record) {
    return page_totals(record, reports().pages.exit_totals);
}

// ---- Viewing times ---------------------------------------------------------------------------

LV2_API int32_t ReportPagesViewedLongest_InitResults(void) {
    // The flag chooses between the two viewing-time reports, true for longest and false for
    // shortest; each has its own rows and sums, so both can be open together.
    return reports().pages.viewing_init(true) ? 1 : 0;
}
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_NextResult(Lv2ViewingTimeRow* record,
                                                               int32_t* more) {
    return viewing_next(record, more, reports().pages.longest_results, reports().pages.longest_totals);
}
LV2_API Lv2ViewingTimeRow* ReportPagesViewedLongest_Totals(Lv2ViewingTimeRow* record) {
    return viewing_totals(record, reports().pages.longest_totals);
}
LV2_API int32_t ReportPagesViewedShortest_InitResults(void) {
    return reports().pages.viewing_init(false) ? 1 : 0;
}
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_NextResult(Lv2ViewingTimeRow* record,
                                                                int32_t* more) {
    return viewing_next(record, more, reports().pages.shortest_results,
                        reports().pages.shortest_totals);
}
LV2_API Lv2ViewingTimeRow* ReportPagesViewedShortest_Totals(Lv2ViewingTimeRow* record) {
    return viewing_totals(record, reports().pages.shortest_totals);
}

// ---- Path analysis ---------------------------------------------------------------------------

LV2_API int32_t ReportPathAnalysis_InitResults(void) {
    PageFamily& f = reports().pages;
    f.path_totals.reset();
    f.path_results.clear();
    // Forgets the outer row of the previous walk. Until NextResult takes a path, both page calls
    // find null here and return nothing.
    f.current_path = nullptr;
    f.page_cursor = 0;
    if (f.paths.empty()) return 0;
    // Pages compare by their texts; equal ranks are the same page (texts are distinct).
    f.rank_path_pages();
    // Order is most visits, then longer paths, then the pages compared from the first one on. With
    // equal visits, a path of four pages precedes one of three, and A, B, C precedes A, B, D when
    // C ranks below D.
    return f.path_results.build(f.paths,
                                [](const PathEntry& a, const PathEntry& b) {
                                    if (a.visits != b.visits) return a.visits > b.visits;
                                    if (a.pages.size() != b.pages.size())
                                        return a.pages.size() > b.pages.size();
                                    // One bound serves both paths because their lengths are known
                                    // to be equal at this point. Pages are dereferenced without a
                                    // null test, so each path must hold real entries.
                                    for (std::size_t i = 0; i < a.pages.size(); ++i) {
                                        const std::uint32_t ra = a.pages[i]->path_rank.index;
                                        const std::uint32_t rb = b.pages[i]->path_rank.index;
                                        if (ra != rb) return ra < rb;
                                    }
                                    // Same visits and same pages: neither goes first, as a sort
                                    // comparison requires for equal elements.
                                    return false;
                                })
               ? 1
               : 0;
}

LV2_API Lv2PathRow* ReportPathAnalysis_NextResult(Lv2PathRow* record, int32_t* more) {
    PageFamily& f = reports().pages;
    const PathEntry* e = f.path_results.next();
    // Makes this path the one whose pages the two page calls return, starting again at its first
    // page. Past the last path it becomes null, which ends the page calls too.
    f.current_path = e;
    f.page_cursor = 0;
    if (record != nullptr) {
        *record = Lv2PathRow{};
        if (e != nullptr) {
            record->visits = currency(e->visits);
            record->page_count = static_cast<int32_t>(e->pages.size());
        }
    }
    if (e != nullptr) f.path_totals.add(0, e->visits);
    set_more(more, e != nullptr);
    return record;
}

LV2_API BSTR ReportPathAnalysis_NextVisitPage(int32_t* more) {
    PageFamily& f = reports().pages;
    // The null test must come first, as there may be no current path to ask for its length.
    if (f.current_path == nullptr || f.page_cursor >= f.current_path->pages.size()) {
        set_more(more, false);
        return nullptr;
    }
    set_more(more, true);
    // Reads the page and then advances, so the next call gives the following one. More is 1 with
    // each page, including the last, and 0 with the null returned after it.
    return text_bstr(url_of(f.current_path->pages[f.page_cursor++]), true);
}

// Picks a page of the current path by number, independent of NextVisitPage, whose cursor it leaves
// alone.
LV2_API BSTR ReportPathAnalysis_VisitPageResult(int32_t* more, int32_t page) {
    PageFamily& f = reports().pages;
    // Page numbers start at 1: in a path of three pages, 3 reads index 2, and 0 or 4 returns null.
    // The test for values below 1 precedes the cast, which would turn a negative number into a
    // huge one.
    if (f.current_path == nullptr || page < 1 ||
        static_cast<std::size_t>(page) > f.current_path->pages.size()) {
        set_more(more, false);
        return nullptr;
    }
    set_more(more, true);
    return text_bstr(url_of(f.current_path->pages[static_cast<std::size_t>(page) - 1]), true);
}

LV2_API Lv2PathRow* ReportPathAnalysis_Totals(Lv2PathRow* record) {
    if (record == nullptr) return record;
    *record = Lv2PathRow{};
    // Visits are the one figure collected for paths; page_count stays zero in the totals row.
    record->visits = reports().pages.path_totals.to_currency()[0];
    return record;
}

// ---- Referrers -------------------------------------------------------------------------------

LV2_API int32_t ReportReferrers_InitResults(void) {
    ReferrerFamily& f = reports().referrers;
    f.referrer_totals.reset();
    f.referrer_results.clear();
    // Lists each referrer in the table, by visits and then by text. The originating and parasite
    // reports sort the same table into lists of their own, so the three walks don't affect each
    // other.
    return f.referrer_results.build(f.table.entries(),
                                    [](const ReferrerCounts& a, const ReferrerCounts& b) {
                                        if (a.visits != b.visits) return a.visits > b.visits;
                                        return text_less(referrer_text(a.referrer),
                                                         referrer_text(b.referrer));
                                    })
               ? 1
               : 0;
}

LV2_API Lv2ReferrerRow* ReportReferrers_NextResult(Lv2ReferrerRow* record, int32_t* more) {
    ReferrerFamily& f = reports().referrers;
    const ReferrerCounts* e = f.referrer_results.next();
    if (record != nullptr) {
        *record = Lv2ReferrerRow{};
        if (e != nullptr) {
            record->referrer = text_bstr(referrer_text(e->referrer), true);
            // The generic columns hold visits and hits here; the originating report puts its own
            // count in count1 and leaves count2 at zero.
            record->count1 = currency(e->visits);
            record->count2 = currency(e->hits);
        }
    }
    // Slot 0 feeds count1 and slot 1 feeds count2 in Totals, the same pairing as in the row.
    if (e != nullptr) {
        f.referrer_totals.add(0, e->visits);
        f.referrer_totals.add(1, e->hits);
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2ReferrerRow* ReportReferrers_Totals(Lv2ReferrerRow* record) {
    if (record == nullptr) return record;
    *record = Lv2ReferrerRow{};
    auto& s = reports().referrers.referrer_totals.to_currency();
    record->count1 = s[0];
    record->count2 = s[1];
    return record;
}

LV2_API int32_t ReportOriginatingReferrers_InitResults(void) {
    ReferrerFamily& f = reports().referrers;
    f.originating_totals.reset();
    f.originating_results.clear();
    // Nothing is filtered out, so referrers with an originating count of 0 are listed as well,
    // after the others.
    return f.originating_results.build(f.table.entries(),
                                       [](const ReferrerCounts& a, const ReferrerCounts& b) {
                                           if (a.originating != b.originating)
                                               return a.originating > b.originating;
                                           return text_less(referrer_text(a.referrer),
                                                            referrer_text(b.referrer));
                                       })
               ? 1
               : 0;
}

LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_NextResult(Lv2ReferrerRow* record,
                                                              int32_t* more) {
    ReferrerFamily& f = reports().referrers;
    const ReferrerCounts* e = f.originating_results.next();
    if (record != nullptr) {
        *record = Lv2ReferrerRow{};
        if (e != nullptr) {
            record->referrer = text_bstr(referrer_text(e->referrer), true);
            record->count1 = currency(e->originating);
        }
    }
    // A single sum, for count1 alone.
    if (e != nullptr) f.originating_totals.add(0, e->originating);
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2ReferrerRow* ReportOriginatingReferrers_Totals(Lv2ReferrerRow* record) {
    if (record == nullptr) return record;
    *record = Lv2ReferrerRow{};
    record->count1 = reports().referrers.originating_totals.to_currency()[0];
    return record;
}

LV2_API int32_t ReportParasitePages_InitResults(void) {
    ReferrerFamily& f = reports().referrers;
    f.parasite_totals.reset();
    f.parasite_results.clear();
    if (f.table.empty()) return 0;
    // Orders by hits, then bytes, then text, and keeps just referrers with at least one parasite
    // hit. Two referrers with 4 hits each are ranked by which has more bytes.
    f.parasite_results.build_if(
        f.table.entries(),
        [](const ReferrerCounts& a, const ReferrerCounts& b) {
            if (a.parasite_hits != b.parasite_hits) return a.parasite_hits > b.parasite_hits;
            if (a.parasite_bytes != b.parasite_bytes) return a.parasite_bytes > b.parasite_bytes;
            return text_less(referrer_text(a.referrer), referrer_text(b.referrer));
        },
        [](const ReferrerCounts& e) { return e.parasite_hits > 0; });
    // Says that the referrer table has entries, not that any passed the filter; the first
    // NextResult may therefore already report no row.
    return 1;
}

LV2_API Lv2ParasiteRow* ReportParasitePages_NextResult(Lv2ParasiteRow* record, int32_t* more) {
    ReferrerFamily& f = reports().referrers;
    const ReferrerCounts* e = f.parasite_results.next();
    if (record != nullptr) {
        *record = Lv2ParasiteRow{};
        if (e != nullptr) {
            record->referrer = text_bstr(referrer_text(e->referrer), true);
            record->hits = currency(e->parasite_hits);
            record->bytes = currency(e->parasite_bytes);
        }
    }
    // Because of the filter in InitResults, referrers without parasite hits don't enter these
    // sums, whatever their bytes are.
    if (e != nullptr) {
        f.parasite_totals.add(0, e->parasite_hits);
        f.parasite_totals.add(1, e->parasite_bytes);
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2ParasiteRow* ReportParasitePages_Totals(Lv2ParasiteRow* record) {
    if (record == nullptr) return record;
    *record = Lv2ParasiteRow{};
    auto& s = reports().referrers.parasite_totals.to_currency();
    record->hits = s[0];
    record->bytes = s[1];
    return record;
}

// ---- Visitor DNS names and domains -----------------------------------------------------------

namespace {

// Common step of the DNS name and domain reports. The caller supplies the list together with its
// sums, and the two must belong to the same report.
Lv2HostRow* host_next(Lv2HostRow* record, int32_t* more, SortedResults<HostEntry>& results,
                      RunningTotals<2>& totals, bool with_address) {
    const HostEntry* e = results.next();
    if (record != nullptr) {
        *record = Lv2HostRow{};
        if (e != nullptr) {
            record->name = text_bstr(e->key);
            // Only the DNS name report asks for addresses. The entry keyed "-" shows "-" as its
            // address too; another host without a known address keeps the empty field from the
            // cleared row.
            if (with_address) {
                if (e->key == "-") {
                    record->address = text_bstr("-");
                } else if (e->has_address) {
                    record->address = text_bstr(e->address);
                }
            }
            record->visits = currency(e->visits);
            record->hits = currency(e->hits);
        }
    }
    if (e != nullptr) {
        totals.add(0, e->visits);
        totals.add(1, e->hits);
    }
    set_more(more, e != nullptr);
    return record;
}

Lv2HostRow* host_totals(Lv2HostRow* record, RunningTotals<2>& totals) {
    if (record == nullptr) return record;
    *record = Lv2HostRow{};
    auto& s = totals.to_currency();
    record->visits = s[0];
    record->hits = s[1];
    return record;
}

}  // namespace

LV2_API int32_t ReportVisitorDnsNames_InitResults(void) {
    HostFamily& f = reports().hosts;
    // The report number tells the host family what to list; rows and sums go into a pair separate
    // from the domain reports.
    return f.init_results(LV2_REPORT_VISITOR_DNS_NAMES, f.host_results, f.host_totals) ? 1 : 0;
}
LV2_API Lv2HostRow* ReportVisitorDnsNames_NextResult(Lv2HostRow* record, int32_t* more) {
    return host_next(record, more, reports().hosts.host_results, reports().hosts.host_totals, true);
}
LV2_API Lv2HostRow* ReportVisitorDnsNames_Totals(Lv2HostRow* record) {
    return host_totals(record, reports().hosts.host_totals);
}
LV2_API int32_t ReportsDomains_InitResults(int32_t index) {
    HostFamily& f = reports().hosts;
    // A number outside the domain reports also drops the previous list, so a caller that ignores
    // the 0 finds no rows instead of those of another report.
    if (index < LV2_REPORT_TOP_LEVEL_DOMAINS || index > LV2_REPORT_SECONDARY_DOMAINS) {
        f.domain_results.clear();
        f.domain_totals.reset();
        return 0;
    }
    // The domain reports share one list and one set of sums, so starting a second one ends the
    // walk of the first.
    return f.init_results(index, f.domain_results, f.domain_totals) ? 1 : 0;
}
LV2_API Lv2HostRow* ReportsDomains_NextResult(Lv2HostRow* record, int32_t* more) {
    return host_next(record, more, reports().hosts.domain_results, reports().hosts.domain_totals,
                     false);
}
LV2_API Lv2HostRow* ReportsDomains_Totals(Lv2HostRow* record) {
    return host_totals(record, reports().hosts.domain_totals);
}

// ---- Error reports ---------------------------------------------------------------------------

LV2_API int32_t ReportBadUrls_InitResults(void) {
    ErrorFamily& f = reports().errors;
    f.bad_url_total = 0;
    // Inner rows may be left over from another error report. The cursor needs no reset here,
    // because an empty list fails the cursor test at any position.
    f.sub_rows.clear();
    f.bad_url_results.clear();
    // Most hits first, then URL text, which settles the order of URLs with equal counts.
    return f.bad_url_results.build(f.bad_urls.entries(),
                                   [](const BadUrl& a, const BadUrl& b) {
                                       if (a.hits != b.hits) return a.hits > b.hits;
                                       return text_less(url_of(a.url), url_of(b.url));
                                   })
               ? 1
               : 0;
}

LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextUrl(Lv2ReservedTextCountRow* record,
                                                       int32_t* more) {
    ErrorFamily& f = reports().errors;
    const BadUrl* e = f.bad_url_results.next();
    if (record != nullptr) {
        *record = Lv2ReservedTextCountRow{};
        if (e != nullptr) {
            record->text = text_bstr(url_of(e->url));
            record->count = currency(e->hits);
        }
    }
    std::vector<TextCount> rows;
    if (e != nullptr) {
        f.bad_url_total += e->hits;
        // The rows hold views of the referrer texts, not copies, so the referrer entries must
        // outlive the inner walk. The map is unordered, so the rows are gathered here in no
        // particular order.
        for (const auto& [ref, n] : e->referrers) rows.push_back({referrer_text(ref), n});
    }
    // Called even when no URL is left: the empty vector then removes the referrers of the last
    // URL, so they can't be read again as if they belonged to a new row.
    f.set_sub_rows(std::move(rows));
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextReferrer(Lv2ReservedTextCountRow* record,
                                                            int32_t* more) {
    return text_count_next(record, more);
}

LV2_API Lv2ReservedTextCountRow* ReportBadUrls_Totals(Lv2ReservedTextCountRow* record) {
    if (record == nullptr) return record;
    *record = Lv2ReservedTextCountRow{};
    ErrorFamily& f = reports().errors;
    // Converts the stored sum itself into currency form, which is an integer scaled by 10000: 7
    // hits become 70000. It is a plain count only up to this call, and InitResults sets it back to
    // zero.
    f.bad_url_total *= 10000;
    record->count = f.bad_url_total;
    return record;
}

LV2_API int32_t ReportBadReferrers_InitResults(void) {
    ErrorFamily& f = reports().errors;
    f.engine_rows.clear();
    f.engine_cursor = 0;
    f.engine_total = 0;
    f.sub_rows.clear();
    lv2::classify::SearchTables* tables = reports().search.tables();
    // Checked after the clearing above, so that without search tables the report is empty and not
    // a repeat of the previous one.
    if (tables == nullptr) return 0;
    // Iterates by reference because the addresses are kept: the rows point at the engines in the
    // tables, which must stay in place until the walk is over. Engines without bad referrers are
    // left out.
    for (lv2::classify::SearchEngine& e : tables->engines())
        if (e.bad_referrer_hits > 0) f.engine_rows.push_back(&e);
    // Most bad referrer hits first, with the engine name deciding between equal counts.
    std::sort(f.engine_rows.begin(), f.engine_rows.end(), [](const auto* a, const auto* b) {
        if (a->bad_referrer_hits != b->bad_referrer_hits)
            return a->bad_referrer_hits > b->bad_referrer_hits;
        return text_less(a->name, b->name);
    });
    return f.engine_rows.empty() ? 0 : 1;
}

LV2_API Lv2BadReferrerEngineRow* ReportBadReferrers_NextSearchEngine(
    Lv2BadReferrerEngineRow* record, int32_t* more) {
    ErrorFamily& f = reports().errors;
    const bool has = f.engine_cursor < f.engine_rows.size();
    // Reads and advances in one step, and only while a row remains, so calls past the end leave
    // the cursor where it is.
    const lv2::classify::SearchEngine* e = has ? f.engine_rows[f.engine_cursor++] : nullptr;
    if (record != nullptr) {
        *record = Lv2BadReferrerEngineRow{};
        if (e != nullptr) {
            record->name = text_bstr(e->name);
            record->home = text_bstr(e->home);
            // All hits of the engine, shown for comparison with the bad ones; just the bad
            // referrer hits enter the total.
            record->search_hits = currency(e->hits);
            record->bad_referrer_hits = currency(e->bad_referrer_hits);
        }
    }
    std::vector<TextCount> rows;
    if (e != nullptr) {
        f.engine_total += e->bad_referrer_hits;
        // Bound by reference, so that the text kept in a row refers to the engine's own data and
        // not to a temporary copy.
        for (const auto& [text, n] : e->bad_referrers) rows.push_back({text, n});
    }
    f.set_sub_rows(std::move(rows));
    set_more(more, has);
    return record;
}

LV2_API Lv2ReservedTextCountRow* ReportBadReferrers_NextReferrer(Lv2ReservedTextCountRow* record,
                                                                 int32_t* more) {
    return text_count_next(record, more);
}

LV2_API Lv2Currency ReportBadReferrers_Totals(void) {
    ErrorFamily& f = reports().errors;
    // Scales the running sum in place, as the Bad URLs totals do, and covers the engines fetched
    // since InitResults.
    f.engine_total *= 10000;
    return f.engine_total;
}

LV2_API int32_t ReportErrors_InitResults(void) {
    ErrorFamily& f = reports().errors;
    f.error_rows.clear();
    f.error_cursor = 0;
    f.error_total = 0;
    f.sub_rows.clear();
    // Pointers into the map stay valid while it gains entries, so the rows need no copies of the
    // URL tables they lead to.
    for (auto& [status, e] : f.errors) f.error_rows.push_back(&e);
    // Most hits first, then the lower status. With 500 at 3 hits, 404 at 12 and 403 at 3, the
    // order is 404, 403, 500.
    std::stable_sort(f.error_rows.begin(), f.error_rows.end(),
                     [](const ErrorCode* a, const ErrorCode* b) {
                         if (a->count != b->count) return a->count > b->count;
                         return a->status < b->status;
                     });
    return f.error_rows.empty() ? 0 : 1;
}

LV2_API Lv2ErrorCodeRow* ReportErrors_NextCode(Lv2ErrorCodeRow* record, int32_t* more) {
    ErrorFamily& f = reports().errors;
    const bool has = f.error_cursor < f.error_rows.size();
    const ErrorCode* e = has ? f.error_rows[f.error_cursor++] : nullptr;
    if (record != nullptr) {
        *record = Lv2ErrorCodeRow{};
        if (e != nullptr) {
            record->status = e->status;
            record->count = currency(e->count);
        }
    }
    // Replaces the shared inner list with the URLs of this status, or empties it once the codes
    // run out.
    std::vector<TextCount> rows;
    if (e != nullptr) {
        f.error_total += e->count;
        for (const auto& [url, n] : e->urls) rows.push_back({url_of(url), n});
    }
    f.set_sub_rows(std::move(rows));
    set_more(more, has);
    return record;
}

LV2_API Lv2TextCountReservedRow* ReportErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                      int32_t* more) {
    // This report's row type has its fields in another layout, so the inner row is read into a
    // local one first and then copied over field by field.
    Lv2ReservedTextCountRow row{};
    text_count_next(&row, more);
    if (record != nullptr) {
        *record = Lv2TextCountReservedRow{};
        // Hands the string to the caller's record, which from here on owns it; the local row does
        // not free it.
        record->text = row.text;
        record->count = row.count;
    } else {
        // The local row is filled even when the caller passes no record, so its string would have
        // no owner and is released here.
        Lv2_FreeBstr(row.text);
    }
    return record;
}

LV2_API Lv2Currency ReportErrors_Totals(void) {
    ErrorFamily& f = reports().errors;
    // Scaled in place like the other error totals: 15 hits return 150000.
    f.error_total *= 10000;
    return f.error_total;
}

LV2_API int32_t ReportScriptErrors_InitResults(void) {
    ErrorFamily& f = reports().errors;
    f.script_total = 0;
    // Script errors keep their inner rows in a list of their own, with status beside the text, so
    // this walk can run next to another error report.
    f.detail_rows.clear();
    f.detail_cursor = 0;
    f.script_results.clear();
    return f.script_results.build(f.script_errors.entries(),
                                  [](const ScriptError& a, const ScriptError& b) {
                                      if (a.hits != b.hits) return a.hits > b.hits;
                                      return text_less(url_of(a.url), url_of(b.url));
                                  })
               ? 1
               : 0;
}

LV2_API Lv2TextCountReservedRow* ReportScriptErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                            int32_t* more) {
    ErrorFamily& f = reports().errors;
    const ScriptError* e = f.script_results.next();
    if (record != nullptr) {
        *record = Lv2TextCountReservedRow{};
        if (e != nullptr) {
            record->text = text_bstr(url_of(e->url));
            record->count = currency(e->hits);
        }
    }
    // Emptied before the entry is tested, so after the last URL no details of the previous one
    // remain.
    f.detail_rows.clear();
    f.detail_cursor = 0;
    if (e != nullptr) {
        f.script_total += e->hits;
        // The query is a view into the string of the map key, so the binding must be a reference
        // and the details must stay in the map while the rows are read.
        for (const auto& [key, n] : e->details) f.detail_rows.push_back({key.first, key.second, n});
        // Most frequent first, then query text, then status. For one query, 500 seen 4 times
        // precedes 404 seen twice; with equal counts 404 would come first.
        std::stable_sort(f.detail_rows.begin(), f.detail_rows.end(),
                         [](const ScriptDetail& a, const ScriptDetail& b) {
                             if (a.count != b.count) return a.count > b.count;
                             int c = a.query.compare(b.query);
                             if (c != 0) return c < 0;
                             return a.status < b.status;
                         });
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2ScriptErrorDetailRow* ReportScriptErrors_NextQueryCodeHits(
    Lv2ScriptErrorDetailRow* record, int32_t* more) {
    ErrorFamily& f = reports().errors;
    const bool has = f.detail_cursor < f.detail_rows.size();
    if (record != nullptr) {
        *record = Lv2ScriptErrorDetailRow{};
        if (has) {
            // The reference lasts just for the copy below; the rows may be cleared later in this
            // same function.
            const ScriptDetail& d = f.detail_rows[f.detail_cursor];
            record->query = text_bstr(d.query, true);
            record->status = d.status;
            record->count = currency(d.count);
        }
    }
    // Same end rule as the shared inner list: the call that finds no row empties the list, and
    // repeated calls keep reporting none.
    if (has) {
        ++f.detail_cursor;
    } else {
        f.detail_rows.clear();
        f.detail_cursor = 0;
    }
    set_more(more, has);
    return record;
}

LV2_API Lv2Currency ReportScriptErrors_Totals(void) {
    ErrorFamily& f = reports().errors;
    // Scales the sum of the script URLs fetched so far; their detail rows are not added, since
    // each URL's hits are already counted in NextUrl.
    f.script_total *= 10000;
    return f.script_total;
}

}  // extern "C"
