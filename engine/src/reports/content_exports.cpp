// C exports of the top-content reports, Top Scripts and Bandwidth By File.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using namespace lv2::reports;

namespace {

ContentFamily& content() {
    return lv2::Engine::instance().reports().content;
}

// An entry without a URL still makes a row, with an empty text and content type 0.
void fill_content(Lv2TopContentRow& r, const ContentEntry& e) {
    r.url = text_bstr(e.url ? e.url->text : std::string_view{}, true);
    r.content_type = e.url ? e.url->content_type : 0;
    r.hits = currency(e.hits);
    r.visits = currency(e.visits);
    r.bytes = currency(e.bytes);
}

// The totals come as a bare array, so these indexes must match the order in which the list sums
// its columns: hits, visits, bytes.
void content_totals(Lv2TopContentRow& r, RunningTotals<3>& totals) {
    const auto& s = totals.to_currency();
    r.hits = s[0];
    r.visits = s[1];
    r.bytes = s[2];
}

void fill_script(Lv2TopScriptsRow& r, const ScriptEntry& e) {
    r.url = text_bstr(e.url ? e.url->text : std::string_view{}, true);
    r.hits = currency(e.hits);
    r.good_hits = currency(e.good);
    r.bad_hits = currency(e.bad);
    r.bytes = currency(e.bytes);
}

// Four sums here, not three: good and bad hits stand between hits and bytes, so bytes is at index
// 3 and not at 2 as in content_totals().
void script_totals(Lv2TopScriptsRow& r, RunningTotals<4>& totals) {
    const auto& s = totals.to_currency();
    r.hits = s[0];
    r.good_hits = s[1];
    r.bad_hits = s[2];
    r.bytes = s[3];
}

}  // namespace

extern "C" {

// One row per list report of the family: export stem, record, InitResults, the rows, how a row
// and the totals fill the record.
#define CONTENT_LIST_REPORTS(X)                                                    \
    X(ReportTopScripts, Lv2TopScriptsRow, content().scripts_init_results(),        \
      content().scripts_list, fill_script, script_totals)                          \
    X(ReportBandwidthByFile, Lv2TopContentRow, content().bandwidth_init_results(), \
      content().bandwidth_list, fill_content, content_totals)
CONTENT_LIST_REPORTS(LV2_LIST_REPORT_EXPORTS)

// The twelve top-content reports share three exports that take the report's index.

LV2_API int32_t Report_TopContent_InitResults(int32_t index) noexcept {
    // The index is passed on unchecked because ContentFamily::init_results() itself turns down one
    // that is no top-content report.
    return init_rows(__func__, [index] { return content().init_results(index); });
}

LV2_API Lv2TopContentRow* Report_TopContent_NextResult(Lv2TopContentRow* record, int32_t index,
                                                       int32_t* more) noexcept {
    return next_row(
        __func__, record, more,
        [index]() -> const ContentEntry* {
            // The check has to come before list(index), since the index is the caller's and may be
            // any number. One that names no top-content report, Top Scripts among them, yields a
            // null entry in place of a row.
            return ContentFamily::is_top_content(index) ? content().list(index).next() : nullptr;
        },
        fill_content);
}

LV2_API Lv2TopContentRow* Report_TopContent_Totals(Lv2TopContentRow* record,
                                                   int32_t index) noexcept {
    return totals_row(__func__, record, [index](Lv2TopContentRow& r) {
        // With an index that is no top-content report, this callback leaves the record as it got
        // it and no list is touched.
        if (ContentFamily::is_top_content(index)) content_totals(r, content().list(index).totals);
    });
}

}  // extern "C"
