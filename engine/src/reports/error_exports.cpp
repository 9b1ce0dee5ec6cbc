// C exports of the error reports: Bad URLs, bad referrers from search engines, Errors and Script
// Errors, each a two-level list (after each outer row, the inner Next until more is 0).
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using namespace lv2::reports;

namespace {

// Every export reads through this one family, whose lists and cursors are shared by all callers.
// Bad URLs, bad referrers and Errors even share one inner list, so read one of these reports to
// its end before starting another.
ErrorFamily& errors() {
    return lv2::Engine::instance().reports().errors;
}

// A row without a URL entry yields empty text instead of a null dereference.
std::string_view url_text(const lv2::UrlEntry* url) {
    return url ? url->text : std::string_view{};
}

// The inner rows of three reports: a text ("-" when empty) and its count.
void fill_text_count(Lv2ReservedTextCountRow& r, const TextCount& e) {
    r.text = text_bstr(e.text, true);
    r.count = currency(e.count);
}

// Same content as the overload above for a row type with a different layout; the Errors report
// uses this one for its URLs.
void fill_text_count(Lv2TextCountReservedRow& r, const TextCount& e) {
    r.text = text_bstr(e.text, true);
    r.count = currency(e.count);
}

// Outer rows pass no flag for "-", unlike the inner rows.
void fill_bad_url(Lv2ReservedTextCountRow& r, const BadUrl& e) {
    r.text = text_bstr(url_text(e.url));
    r.count = currency(e.hits);
}

// Engines are chosen and sorted by bad_referrer_hits alone, so one with search hits but no bad
// referrer does not get here.
void fill_bad_referrer_engine(Lv2BadReferrerEngineRow& r, const lv2::classify::SearchEngine& e) {
    r.name = text_bstr(e.name);
    r.home = text_bstr(e.home);
    r.search_hits = currency(e.hits);
    r.bad_referrer_hits = currency(e.bad_referrer_hits);
}

void fill_error(Lv2ErrorCodeRow& r, const ErrorCode& e) {
    r.status = e.status;
    r.count = currency(e.count);
}

void fill_script_error(Lv2TextCountReservedRow& r, const ScriptError& e) {
    r.text = text_bstr(url_text(e.url));
    r.count = currency(e.hits);
}

// The query is already "-" when the URL had none, because script_error_query stored it so at
// counting time.
void fill_script_detail(Lv2ScriptErrorDetailRow& r, const ScriptDetail& e) {
    r.query = text_bstr(e.query, true);
    r.status = e.status;
    r.count = currency(e.count);
}

}  // namespace

extern "C" {

// ---- Bad URLs ----------------------------------------------------------------------------------

LV2_API int32_t ReportBadUrls_InitResults(void) noexcept {
    // Builds the sorted outer list anew, so calling it again restarts the reading at the first
    // URL. It also empties the inner rows, so NextReferrer gives nothing until NextUrl has
    // returned a row.
    return init_rows(__func__, [] { return errors().bad_url_init_results(); });
}

// Each call replaces the inner rows with the referrers of the URL it returns; referrers of the
// previous URL that were not read are gone.
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextUrl(Lv2ReservedTextCountRow* record,
                                                       int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_bad_url(); }, fill_bad_url);
}

LV2_API Lv2ReservedTextCountRow* ReportBadUrls_NextReferrer(Lv2ReservedTextCountRow* record,
                                                            int32_t* more) noexcept {
    // The lambda picks the overload by its row type; the bare name fill_text_count would be
    // ambiguous as a deduced argument.
    return next_row(
        __func__, record, more, [] { return errors().next_text(); },
        [](Lv2ReservedTextCountRow& r, const TextCount& e) { fill_text_count(r, e); });
}

// Fills a record where the other three totals return a value. The sum covers the outer rows read,
// so read the list to its end first.
LV2_API Lv2ReservedTextCountRow* ReportBadUrls_Totals(Lv2ReservedTextCountRow* record) noexcept {
    return totals_row(__func__, record, [](Lv2ReservedTextCountRow& r) {
        r.count = errors().bad_url_list.totals.to_currency()[0];
    });
}

// ---- Bad referrers from search engines --------------------------------------------------------

LV2_API int32_t ReportBadReferrers_InitResults(void) noexcept {
    // Answers no rows when there are no search tables, whatever was counted.
    return init_rows(__func__, [] { return errors().bad_referrer_init_results(); });
}

LV2_API Lv2BadReferrerEngineRow* ReportBadReferrers_NextSearchEngine(
    Lv2BadReferrerEngineRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_bad_referrer_engine(); },
        fill_bad_referrer_engine);
}

// Reads the same inner list as ReportBadUrls_NextReferrer; which report the rows belong to depends
// on the outer Next called last.
LV2_API Lv2ReservedTextCountRow* ReportBadReferrers_NextReferrer(Lv2ReservedTextCountRow* record,
                                                                 int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_text(); },
        [](Lv2ReservedTextCountRow& r, const TextCount& e) { fill_text_count(r, e); });
}

LV2_API Lv2Currency ReportBadReferrers_Totals(void) noexcept {
    // The sum of the outer rows read, converted to Currency in place.
    return platform::c_call(__func__, Lv2Currency{0},
                            [] { return errors().bad_referrer_list.totals.to_currency()[0]; });
}

// ---- Errors ------------------------------------------------------------------------------------

LV2_API int32_t ReportErrors_InitResults(void) noexcept {
    // Holds the failures that no other list claims: 404 belongs to Bad URLs, and 500 to 599 on GET
    // or POST to Script Errors. A 403, or a 500 on another method, appears here.
    return init_rows(__func__, [] { return errors().error_init_results(); });
}

LV2_API Lv2ErrorCodeRow* ReportErrors_NextCode(Lv2ErrorCodeRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_error(); }, fill_error);
}

// The inner rows are the URLs that failed with the code returned last, the most frequent first.
LV2_API Lv2TextCountReservedRow* ReportErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                      int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_text(); },
        [](Lv2TextCountReservedRow& r, const TextCount& e) { fill_text_count(r, e); });
}

LV2_API Lv2Currency ReportErrors_Totals(void) noexcept {
    // The sum of the outer rows read, converted to Currency in place.
    return platform::c_call(__func__, Lv2Currency{0},
                            [] { return errors().error_list.totals.to_currency()[0]; });
}

// ---- Script errors -----------------------------------------------------------------------------

LV2_API int32_t ReportScriptErrors_InitResults(void) noexcept {
    // This report has inner rows and a cursor of its own, so reading it does not disturb the other
    // three.
    return init_rows(__func__, [] { return errors().script_init_results(); });
}

LV2_API Lv2TextCountReservedRow* ReportScriptErrors_NextUrl(Lv2TextCountReservedRow* record,
                                                            int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_script_error(); }, fill_script_error);
}

// One row per distinct pair of query and status: for one URL, "x=1" failing twice with 500 and
// once with 502 gives two rows, with counts 2 and 1. The counts of a URL's rows add up to its
// hits.
LV2_API Lv2ScriptErrorDetailRow* ReportScriptErrors_NextQueryCodeHits(
    Lv2ScriptErrorDetailRow* record, int32_t* more) noexcept {
    return next_row(
        __func__, record, more, [] { return errors().next_script_detail(); }, fill_script_detail);
}

LV2_API Lv2Currency ReportScriptErrors_Totals(void) noexcept {
    // The sum of the outer rows read, converted to Currency in place.
    return platform::c_call(__func__, Lv2Currency{0},
                            [] { return errors().script_list.totals.to_currency()[0]; });
}

}  // extern "C"
