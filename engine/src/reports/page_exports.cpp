// C exports of the entry, exit, viewing-time and path reports.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using namespace lv2::reports;

namespace {

constexpr std::int32_t kEntryExitTotalsMark = 5;  // what the totals record carries in reserved

// The exports here all reach the same family through this call, so its lists, row positions and
// current path are shared by every caller of these functions.
PageFamily& pages() {
    return lv2::Engine::instance().reports().pages;
}

// An entry without a URL becomes an empty text, so the fill functions need no null test of their
// own.
std::string_view url_of(const lv2::UrlEntry* u) {
    return u ? u->text : std::string_view{};
}

void fill_page(Lv2EntryExitRow& r, const PageVisits& e) {
    r.url = text_bstr(url_of(e.url), true);
    r.visits = currency(e.visits);
}

void page_totals(Lv2EntryExitRow& r, RunningTotals<1>& totals) {
    r.visits = totals.to_currency()[0];
    r.reserved = kEntryExitTotalsMark;
}

// The average and median were worked out by viewing_init before the list was built; they are only
// copied here.
void fill_viewing(Lv2ViewingTimeRow& r, const ViewingEntry& e) {
    r.url = text_bstr(url_of(e.url), true);
    r.page_views = currency(e.page_views);
    r.total_seconds = currency(e.seconds);
    r.average_seconds = currency(e.average);
    r.median_seconds = currency(e.median);
}

// The order of s follows viewing_counts: index 0 is page views, index 1 is seconds. Averages and
// medians do not add up, so the totals leave those two fields alone.
void viewing_totals(Lv2ViewingTimeRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.page_views = s[0];
    r.total_seconds = s[1];
}

// page_count is also the highest page number that ReportPathAnalysis_VisitPageResult accepts for
// this path.
void fill_path(Lv2PathRow& r, const PathEntry& e) {
    r.visits = currency(e.visits);
    r.page_count = static_cast<int32_t>(e.pages.size());
}

// A page of the current path as its text, more set to whether there was one.
BSTR page_text(const char* export_name, int32_t* more, const lv2::UrlEntry* (*page)(int32_t),
               int32_t n) noexcept {
    if (more != nullptr) *more = 0;
    return platform::c_call(export_name, BSTR{nullptr}, [&]() -> BSTR {
        const lv2::UrlEntry* url = page(n);
        if (url == nullptr) return nullptr;
        // This flag, not the returned string, is what tells a page from the end of the path.
        if (more != nullptr) *more = 1;
        return text_bstr(url_of(url), true);
    });
}

}  // namespace

extern "C" {

// One row per list report of the family: export stem, record, InitResults, the rows, how a row
// and the totals fill the record.
#define PAGE_LIST_REPORTS(X)                                                                       \
    X(ReportEntryPages, Lv2EntryExitRow, pages().entry_init_results(), pages().entry_list,         \
      fill_page, page_totals)                                                                      \
    X(ReportExitPages, Lv2EntryExitRow, pages().exit_init_results(), pages().exit_list, fill_page, \
      page_totals)                                                                                 \
    X(ReportPagesViewedLongest, Lv2ViewingTimeRow, pages().viewing_init(true),                     \
      pages().longest_list, fill_viewing, viewing_totals)                                          \
    X(ReportPagesViewedShortest, Lv2ViewingTimeRow, pages().viewing_init(false),                   \
      pages().shortest_list, fill_viewing, viewing_totals)
// The longest and shortest reports build separate lists, so reading one does not move the position
// in the other.
PAGE_LIST_REPORTS(LV2_LIST_REPORT_EXPORTS)

// ---- Path analysis: after each path row, its pages --------------------------------------------

LV2_API int32_t ReportPathAnalysis_InitResults(void) noexcept {
    // Also drops the current path, so both page exports find nothing until
    // ReportPathAnalysis_NextResult has returned a row.
    return init_rows(__func__, [] { return pages().path_init_results(); });
}

LV2_API Lv2PathRow* ReportPathAnalysis_NextResult(Lv2PathRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return pages().next_path(); }, fill_path);
}

// The callback ignores its number: the position is the family's page cursor, which starts again
// with each new path row.
LV2_API BSTR ReportPathAnalysis_NextVisitPage(int32_t* more) noexcept {
    return page_text(
        __func__, more, [](int32_t) { return pages().next_page(); }, 0);
}

// Pages count from 1, and this call leaves the cursor alone, so it can be mixed freely with
// ReportPathAnalysis_NextVisitPage.
LV2_API BSTR ReportPathAnalysis_VisitPageResult(int32_t* more, int32_t page) noexcept {
    return page_text(
        __func__, more, [](int32_t n) { return pages().page_of_path(n); }, page);
}

// path_counts adds up visits only, so no page count is filled in.
LV2_API Lv2PathRow* ReportPathAnalysis_Totals(Lv2PathRow* record) noexcept {
    return totals_row(__func__, record,
                      [](Lv2PathRow& r) { r.visits = pages().path_list.totals.to_currency()[0]; });
}

}  // extern "C"
