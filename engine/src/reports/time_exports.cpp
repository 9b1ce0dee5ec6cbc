// C exports of the time, bandwidth and summary reports.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/rows.h"

using namespace lv2::reports;
using lv2::saturating_add;

namespace {

// Turns the counts held by the time, content-type and duration families into Currency figures for
// C callers. A list report is used in order: InitResults, NextResult until no row is left, then
// Totals once, because its sums cover only the rows read and are scaled in place. The fixed tables
// have no cursor: they are read by index in any order and their totals are added up anew on each
// call. Sums are made on raw counts with saturating adds and scaled to Currency last.
constexpr std::int32_t kDays = 7;
constexpr std::int32_t kHours = 24;
// Buckets 0 to 31 are single buckets; another number asks for the sum over them all.
constexpr std::int32_t kDurationBuckets = 32;
// The highest item number, not an array size: items run from 1 to 14 and index the summary
// directly, so it needs at least 15 elements.
constexpr std::int32_t kVisitsSummaryItems = 14;
// Also the last valid item number, taken from the highest item in use so that the range check
// follows the public constant.
constexpr std::int32_t kSummaryDataItems = LV2_SUMMARY_MEDIAN_DURATION;

ReportSet& reports() {
    return lv2::Engine::instance().reports();
}

TimeFamily& time() {
    return reports().time;
}

ContentTypeBytesFamily& content_type_bytes() {
    return reports().content_type_bytes;
}

// Scales copies of the entry's counts and leaves the entry raw, so building the list again starts
// from unscaled figures.
void fill_day(Lv2TotalsByDayRow& r, const DayTotalsRow& e) {
    r.date = e.second.date;
    r.hits = currency(e.second.hits);
    r.visits = currency(e.second.visits);
    r.page_views = currency(e.second.page_views);
}

// The indexes follow the order in which the list's counts function gives its figures; changing one
// without the other swaps columns. Rows with 2 and 3 hits sum to 5 and come out as 50000. The date
// keeps its cleared value.
void day_totals(Lv2TotalsByDayRow& r, RunningTotals<3>& totals) {
    const auto& s = totals.to_currency();
    r.hits = s[0];
    r.visits = s[1];
    r.page_views = s[2];
}

void fill_visits_day(Lv2VisitsPerDayRow& r, const VisitsDayRow& e) {
    r.date = e.second.date;
    r.visits = currency(e.second.visits);
    r.visitors = currency(e.second.visitors);
    r.total_seconds = currency(e.second.seconds);
}

// Only visits and visitors are summed, so total_seconds in a totals record keeps its cleared
// value.
void visits_day_totals(Lv2VisitsPerDayRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.visits = s[0];
    r.visitors = s[1];
}

// Reads the same entry type as the visits-per-day rows, but through a list of its own, so the two
// reports' cursors and totals do not disturb each other.
void fill_bandwidth_day(Lv2BandwidthByDayRow& r, const VisitsDayRow& e) {
    r.date = e.second.date;
    r.bytes_received = currency(e.second.bytes_received);
    r.bytes_sent = currency(e.second.bytes_sent);
}

void bandwidth_day_totals(Lv2BandwidthByDayRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.bytes_received = s[0];
    r.bytes_sent = s[1];
}

void fill_content_type(Lv2BandwidthByContentTypeRow& r, const ContentTypeBytes& e) {
    r.content_type = e.content_type;
    r.bytes_received = currency(e.received);
    r.bytes_sent = currency(e.sent);
}

void content_type_totals(Lv2BandwidthByContentTypeRow& r, RunningTotals<2>& totals) {
    const auto& s = totals.to_currency();
    r.bytes_received = s[0];
    r.bytes_sent = s[1];
}

// The rows of Bandwidth By Content Type: the family's own cursor, its totals.
struct ContentTypeRows {
    // The export macro makes a new ContentTypeRows for each call, so the cursor has to live in the
    // family; one kept here would restart at every row.
    const ContentTypeBytes* next() { return content_type_bytes().next(); }
    // A reference, so that the scaling in content_type_totals reaches the family's own sums, and
    // so that a temporary's member can still bind to a non-const parameter.
    RunningTotals<2>& totals = content_type_bytes().totals;
};

// Filled by position: the values must stay in the order of the record's fields.
Lv2TimeTripleRow triple_row(const Triple& t) {
    return {currency(t.hits), currency(t.visits), currency(t.page_views)};
}

template <std::size_t N>
Lv2TimeTripleRow triple_sum(const std::array<Triple, N>& triples) {
    Triple sum;
    for (const Triple& t : triples) {
        sum.hits = saturating_add(sum.hits, t.hits);
        sum.visits = saturating_add(sum.visits, t.visits);
        sum.page_views = saturating_add(sum.page_views, t.page_views);
    }
    // Scaled once after the loop: hits of 2 and 3 add up to 5, then become 50000.
    return triple_row(sum);
}

// A fixed-table export that fills a record (GetResult, Totals): the record cleared, then
// filled when index is in [0, count); a null record is left alone.
template <class Fill>
Lv2TimeTripleRow* triple_result(const char* export_name, Lv2TimeTripleRow* record,
                                std::int32_t index, std::int32_t count, Fill&& fill) noexcept {
    return totals_row(export_name, record, [&](Lv2TimeTripleRow& r) {
        // The range is checked before the cast, since -1 as std::size_t would be a huge index. Out
        // of range, the caller gets its record back with zeros, with no other sign of failure.
        if (index >= 0 && index < count) r = fill(static_cast<std::size_t>(index));
    });
}

// A null pointer means the caller does not want that figure.
void set_if(Lv2Currency* out, std::int64_t count) {
    if (out != nullptr) *out = currency(count);
}

}  // namespace

extern "C" {

// One row per list report of the family: export stem, record, InitResults, the rows, how a row
// and the totals fill the record.
#define TIME_LIST_REPORTS(X)                                                                      \
    X(ReportTotalsByDay, Lv2TotalsByDayRow, time().day_init_results(), time().day_list, fill_day, \
      day_totals)                                                                                 \
    X(ReportVisitsPerDay, Lv2VisitsPerDayRow, time().visits_day_init_results(),                   \
      time().visits_day_list, fill_visits_day, visits_day_totals)                                 \
    X(ReportBandwidthByDay, Lv2BandwidthByDayRow, time().bandwidth_day_init_results(),            \
      time().bandwidth_day_list, fill_bandwidth_day, bandwidth_day_totals)                        \
    X(ReportBandwidthByContentType, Lv2BandwidthByContentTypeRow,                                 \
      content_type_bytes().init_results(), ContentTypeRows{}, fill_content_type,                  \
      content_type_totals)
// The list expressions are pasted into the exports' lambdas, so the engine's family is looked up
// again on every call and no pointer to it is kept.
TIME_LIST_REPORTS(LV2_LIST_REPORT_EXPORTS)

// ---- Fixed tables ----------------------------------------------------------------------------

LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_GetResult(Lv2TimeTripleRow* record,
                                                            int32_t day) noexcept {
    return triple_result(__func__, record, day, kDays,
                         [](std::size_t d) { return triple_row(time().dow_triple[d]); });
}

LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_Totals(Lv2TimeTripleRow* record) noexcept {
    // Index 0 of a count of 1 always passes the range check, so the sum is made once and the
    // lambda ignores its argument.
    return triple_result(__func__, record, 0, 1,
                         [](std::size_t) { return triple_sum(time().dow_triple); });
}

LV2_API Lv2TimeTripleRow* ReportTotalsByHour_GetResult(Lv2TimeTripleRow* record,
                                                       int32_t hour) noexcept {
    return triple_result(__func__, record, hour, kHours,
                         [](std::size_t h) { return triple_row(time().hour_triple[h]); });
}

LV2_API Lv2TimeTripleRow* ReportTotalsByHour_Totals(Lv2TimeTripleRow* record) noexcept {
    return triple_result(__func__, record, 0, 1,
                         [](std::size_t) { return triple_sum(time().hour_triple); });
}

LV2_API int32_t ReportBandwidthByHour_GetResult(int32_t hour, Lv2Currency* received,
                                                Lv2Currency* sent) noexcept {
    // Zeroed before the guarded call, so a bad hour or an exception leaves zeros and not the
    // caller's old values.
    set_if(received, 0);
    set_if(sent, 0);
    return platform::c_call(__func__, std::int32_t{LV2_FAILURE}, [&] {
        if (hour < 0 || hour >= kHours) return std::int32_t{LV2_FAILURE};
        set_if(received, time().hour_received[static_cast<std::size_t>(hour)]);
        set_if(sent, time().hour_sent[static_cast<std::size_t>(hour)]);
        return std::int32_t{LV2_SUCCESS};
    });
}

LV2_API Lv2Currency ReportBandwidthByHour_Totals(Lv2Currency* received,
                                                 Lv2Currency* sent) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [&] {
        std::int64_t r = 0, s = 0;
        for (std::size_t h = 0; h < kHours; ++h) {
            r = saturating_add(r, time().hour_received[h]);
            s = saturating_add(s, time().hour_sent[h]);
        }
        set_if(received, r);
        set_if(sent, s);
        // The return value repeats the bytes sent; the bytes received are given only through the
        // pointer.
        return currency(s);
    });
}

LV2_API Lv2Currency ReportVisitDurations_GetResult(int32_t bucket, Lv2Currency* visits,
                                                   Lv2Currency* page_views) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [&] {
        const TimeFamily& f = time();
        std::int64_t v = 0, p = 0;
        // Bucket 3 reads that bucket alone, while -1 or 32 falls to the loop below and gives the
        // total of all buckets.
        if (bucket >= 0 && bucket < kDurationBuckets) {
            v = f.bucket_visits[static_cast<std::size_t>(bucket)];
            p = f.bucket_page_views[static_cast<std::size_t>(bucket)];
        } else {
            for (std::size_t b = 0; b < kDurationBuckets; ++b) {
                v = saturating_add(v, f.bucket_visits[b]);
                p = saturating_add(p, f.bucket_page_views[b]);
            }
        }
        set_if(visits, v);
        set_if(page_views, p);
        return currency(p);
    });
}

LV2_API int32_t ReportVisitsSummary_InitResults(void) noexcept {
    return platform::c_call(__func__, std::int32_t{LV2_FAILURE},
                            [] { return time().visits_summary(); });
}

LV2_API Lv2Currency ReportVisitsSummary_GetResult(int32_t item, int32_t* ok) noexcept {
    // Cleared first so that ok tells a real zero figure from an item out of range: items 0 and 15
    // both answer 0 with ok left at 0.
    if (ok != nullptr) *ok = 0;
    return platform::c_call(__func__, Lv2Currency{0}, [&] {
        if (item < 1 || item > kVisitsSummaryItems) return Lv2Currency{0};
        if (ok != nullptr) *ok = 1;
        return currency(time().summary[static_cast<std::size_t>(item)]);
    });
}

LV2_API Lv2Currency ReportVisitsSummary_GetResultForDayIndex(int32_t day, Lv2Currency* hits,
                                                             Lv2Currency* visits,
                                                             Lv2Currency* visitors) noexcept {
    return platform::c_call(__func__, Lv2Currency{0}, [&] {
        const TimeFamily& f = time();
        std::int64_t h = 0, v = 0, p = 0;
        for (std::int32_t d = 0; d < kDays; ++d) {
            // A valid day skips the other six, so day 2 gives that weekday alone; with day -1 or 7
            // nothing is skipped and the whole week is summed.
            if (day >= 0 && day < kDays && d != day) continue;
            const auto i = static_cast<std::size_t>(d);
            h = saturating_add(h, f.dow_hits[i]);
            v = saturating_add(v, f.dow_visits[i]);
            p = saturating_add(p, f.dow_visitors[i]);
        }
        set_if(hits, h);
        set_if(visits, v);
        set_if(visitors, p);
        // The return value is the visitors figure, the same as the one written through the last
        // pointer.
        return currency(p);
    });
}

LV2_API int32_t ReportSummaryData_Init(void) noexcept {
    return platform::c_call(__func__, std::int32_t{LV2_FAILURE}, [] {
        lv2::Engine& engine = lv2::Engine::instance();
        // Without a run the durations family is given nullptr in place of the visits, and the
        // export still answers success.
        reports().durations.summary_data_init(engine.has_run() ? &engine.run().visits : nullptr);
        return std::int32_t{LV2_SUCCESS};
    });
}

LV2_API Lv2Currency ReportSummaryData_GetResult(int32_t item, int32_t* ok) noexcept {
    if (ok != nullptr) *ok = 0;
    return platform::c_call(__func__, Lv2Currency{0}, [&] {
        if (item < 1 || item > kSummaryDataItems) return Lv2Currency{0};
        if (ok != nullptr) *ok = 1;
        // The item number is the index itself, with no shift to zero.
        return currency(reports().durations.items[static_cast<std::size_t>(item)]);
    });
}

}  // extern "C"
