// C exports of the top-content, Top Scripts, Bandwidth By File, time, bandwidth and summary
// reports.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"
#include "reports/content_reports.h"
#include "reports/time_reports.h"

using namespace lv2::reports;

namespace {

// Serves report figures to C callers, either as a walk (InitResults, repeated NextResult, then
// Totals) or as direct lookups by hour, weekday, bucket or item. Cursors and sums live in the
// report families of the one engine instance, not in the caller's record, so two walks of the same
// report move each other's position. The day reports add each fetched row to their sums, so their
// Totals cover just the rows taken since InitResults. A null record is skipped, yet NextResult
// still takes a row. Lookups outside their range give zeros or, for visit durations and the
// weekday summary, the sum over the whole range.
ReportSet& reports() {
    return lv2::Engine::instance().reports();
}

// Clears the row first, so that past the last entry the caller sees zeros and not the values of
// the row before. Strings already held by the record are overwritten without being freed; the
// caller has to release them before passing the same record again.
void fill_content(Lv2TopContentRow* r, const ContentEntry* e) {
    *r = Lv2TopContentRow{};
    if (e == nullptr) return;
    r->url = text_bstr(e->url ? e->url->text : std::string_view{}, true);
    // An entry without a URL still yields a row: empty text and content type 0, with its figures
    // intact.
    r->content_type = e->url ? e->url->content_type : 0;
    r->hits = currency(e->hits);
    r->visits = currency(e->visits);
    r->bytes = currency(e->bytes);
}

// The flag tells whether this call delivered a row, not whether another one follows: a list of two
// rows gives 1, 1, 0.
void set_more(int32_t* more, bool value) {
    if (more != nullptr) *more = value ? 1 : 0;
}

}  // namespace

extern "C" {

// ---- Top content, Top Scripts, Bandwidth By File -------------------------------------------

LV2_API int32_t Report_TopContent_InitResults(int32_t index) {
    return reports().content.init_results(index) ? 1 : 0;
}

LV2_API Lv2TopContentRow* Report_TopContent_NextResult(Lv2TopContentRow* record, int32_t index,
                                                       int32_t* more) {
    // The entry is taken before record is looked at, so calling with a null record skips one row.
    const ContentEntry* e = reports().content.next(index);
    if (record != nullptr) fill_content(record, e);
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2TopContentRow* Report_TopContent_Totals(Lv2TopContentRow* record, int32_t index) {
    if (record == nullptr) return record;
    *record = Lv2TopContentRow{};
    // Top Scripts is excluded because its totals have four figures and are read by
    // ReportTopScripts_Totals; it gets the same zero row as an index outside the range.
    if (index < LV2_REPORT_TOP_URLS || index > LV2_REPORT_TOP_DIRECTORIES || index == LV2_REPORT_TOP_SCRIPTS) return record;
    auto& s = reports().content.totals(index).to_currency();
    record->hits = s[0];
    record->visits = s[1];
    record->bytes = s[2];
    return record;
}

LV2_API int32_t ReportTopScripts_InitResults(void) {
    return reports().content.scripts_init_results() ? 1 : 0;
}

LV2_API Lv2TopScriptsRow* ReportTopScripts_NextResult(Lv2TopScriptsRow* record, int32_t* more) {
    const ScriptEntry* e = reports().content.scripts_next();
    if (record != nullptr) {
        *record = Lv2TopScriptsRow{};
        if (e != nullptr) {
            record->url = text_bstr(e->url ? e->url->text : std::string_view{}, true);
            record->hits = currency(e->hits);
            record->good_hits = currency(e->good);
            record->bad_hits = currency(e->bad);
            record->bytes = currency(e->bytes);
        }
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2TopScriptsRow* ReportTopScripts_Totals(Lv2TopScriptsRow* record) {
    if (record == nullptr) return record;
    *record = Lv2TopScriptsRow{};
    // The slots follow the scripts list's own order of hits, good, bad and bytes, so slot 1 is not
    // visits as it is for the other content reports.
    auto& s = reports().content.scripts_totals().to_currency();
    record->hits = s[0];
    record->good_hits = s[1];
    record->bad_hits = s[2];
    record->bytes = s[3];
    return record;
}

LV2_API int32_t ReportBandwidthByFile_InitResults(void) {
    return reports().content.bandwidth_init_results() ? 1 : 0;
}

LV2_API Lv2TopContentRow* ReportBandwidthByFile_NextResult(Lv2TopContentRow* record,
                                                           int32_t* more) {
    // Row layout and filling are shared with Top Content; just the list being walked is different.
    const ContentEntry* e = reports().content.bandwidth_next();
    if (record != nullptr) fill_content(record, e);
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2TopContentRow* ReportBandwidthByFile_Totals(Lv2TopContentRow* record) {
    if (record == nullptr) return record;
    *record = Lv2TopContentRow{};
    auto& s = reports().content.bandwidth_totals().to_currency();
    record->hits = s[0];
    record->visits = s[1];
    record->bytes = s[2];
    return record;
}

// ---- Time reports ---------------------------------------------------------------------------

LV2_API int32_t ReportTotalsByDay_InitResults(void) {
    TimeFamily& f = reports().time;
    // Totals are collected row by row during the walk, so a restart that kept the old sums would
    // count days twice.
    f.day_totals.reset();
    // Orders the rows by ascending table key, not by size, so the report reads as a calendar.
    return f.day_results.build(f.totals_by_day,
                               [](const auto& a, const auto& b) { return a.first < b.first; })
               ? 1
               : 0;
}

LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_NextResult(Lv2TotalsByDayRow* record, int32_t* more) {
    TimeFamily& f = reports().time;
    auto* e = f.day_results.next();
    if (record != nullptr) {
        *record = Lv2TotalsByDayRow{};
        if (e != nullptr) {
            record->date = e->second.date;
            record->hits = currency(e->second.hits);
            record->visits = currency(e->second.visits);
            record->page_views = currency(e->second.page_views);
        }
    }
    // Kept apart from filling the record, so a row skipped with a null record still counts. With
    // days of 10 and 5 hits, Totals gives 10 after the first call and 15 after the second.
    if (e != nullptr) {
        f.day_totals.add(0, e->second.hits);
        f.day_totals.add(1, e->second.visits);
        f.day_totals.add(2, e->second.page_views);
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2TotalsByDayRow* ReportTotalsByDay_Totals(Lv2TotalsByDayRow* record) {
    if (record == nullptr) return record;
    *record = Lv2TotalsByDayRow{};
    // These are the sums of the rows fetched so far, so the list has to be walked to its end
    // before they stand for the whole report.
    auto& s = reports().time.day_totals.to_currency();
    record->hits = s[0];
    record->visits = s[1];
    record->page_views = s[2];
    return record;
}

LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_GetResult(Lv2TimeTripleRow* record, int32_t day) {
    if (record == nullptr) return record;
    *record = Lv2TimeTripleRow{};
    // Guards the array index; any other day returns the zero row set above, with nothing to tell
    // it from a day without traffic.
    if (day < 0 || day > 6) return record;
    const Triple& t = reports().time.dow_triple[day];
    *record = {currency(t.hits), currency(t.visits), currency(t.page_views)};
    return record;
}

LV2_API Lv2TimeTripleRow* ReportTotalsByDayOfWeek_Totals(Lv2TimeTripleRow* record) {
    if (record == nullptr) return record;
    Triple sum;
    // Summed straight from the seven weekday figures, so this needs neither an InitResults call
    // nor a walk through the days.
    for (const Triple& t : reports().time.dow_triple) {
        sum.hits += t.hits;
        sum.visits += t.visits;
        sum.page_views += t.page_views;
    }
    *record = {currency(sum.hits), currency(sum.visits), currency(sum.page_views)};
    return record;
}

LV2_API Lv2TimeTripleRow* ReportTotalsByHour_GetResult(Lv2TimeTripleRow* record, int32_t hour) {
    if (record == nullptr) return record;
    *record = Lv2TimeTripleRow{};
    // Hours run from 0 to 23; 24 is outside and returns the zero row.
    if (hour < 0 || hour > 23) return record;
    const Triple& t = reports().time.hour_triple[hour];
    *record = {currency(t.hits), currency(t.visits), currency(t.page_views)};
    return record;
}

LV2_API Lv2TimeTripleRow* ReportTotalsByHour_Totals(Lv2TimeTripleRow* record) {
    if (record == nullptr) return record;
    Triple sum;
    // Like the weekday totals, this depends on no earlier call and can be repeated freely.
    for (const Triple& t : reports().time.hour_triple) {
        sum.hits += t.hits;
        sum.visits += t.visits;
        sum.page_views += t.page_views;
    }
    *record = {currency(sum.hits), currency(sum.visits), currency(sum.page_views)};
    return record;
}

LV2_API int32_t ReportVisitsPerDay_InitResults(void) {
    TimeFamily& f = reports().time;
    f.per_day_totals.reset();
    // The same day table feeds Bandwidth By Day, but each report keeps its own result list and
    // sums, so both can be walked at the same time.
    return f.per_day_results.build(f.visits_per_day,
                                   [](const auto& a, const auto& b) { return a.first < b.first; })
               ? 1
               : 0;
}

LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_NextResult(Lv2VisitsPerDayRow* record,
                                                          int32_t* more) {
    TimeFamily& f = reports().time;
    auto* e = f.per_day_results.next();
    if (record != nullptr) {
        *record = Lv2VisitsPerDayRow{};
        if (e != nullptr) {
            record->date = e->second.date;
            record->visits = currency(e->second.visits);
            record->visitors = currency(e->second.visitors);
            record->total_seconds = currency(e->second.seconds);
        }
    }
    // The seconds of a day are shown in its row but not added up, which is why Totals leaves
    // total_seconds at zero.
    if (e != nullptr) {
        f.per_day_totals.add(0, e->second.visits);
        f.per_day_totals.add(1, e->second.visitors);
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2VisitsPerDayRow* ReportVisitsPerDay_Totals(Lv2VisitsPerDayRow* record) {
    if (record == nullptr) return record;
    *record = Lv2VisitsPerDayRow{};
    auto& s = reports().time.per_day_totals.to_currency();
    record->visits = s[0];
    record->visitors = s[1];
    return record;
}

LV2_API int32_t ReportBandwidthByDay_InitResults(void) {
    TimeFamily& f = reports().time;
    // Clears just the bandwidth sums; a Visits Per Day walk in progress over the same table keeps
    // its own.
    f.bandwidth_day_totals.reset();
    return f.bandwidth_day_results.build(
               f.visits_per_day, [](const auto& a, const auto& b) { return a.first < b.first; })
               ? 1
               : 0;
}

LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_NextResult(Lv2BandwidthByDayRow* record,
                                                              int32_t* more) {
    TimeFamily& f = reports().time;
    auto* e = f.bandwidth_day_results.next();
    if (record != nullptr) {
        *record = Lv2BandwidthByDayRow{};
        if (e != nullptr) {
            record->date = e->second.date;
            record->bytes_received = currency(e->second.bytes_received);
            record->bytes_sent = currency(e->second.bytes_sent);
        }
    }
    // Slot 0 is received and slot 1 is sent; Totals reads them back in this order, so both places
    // must change together.
    if (e != nullptr) {
        f.bandwidth_day_totals.add(0, e->second.bytes_received);
        f.bandwidth_day_totals.add(1, e->second.bytes_sent);
    }
    set_more(more, e != nullptr);
    return record;
}

LV2_API Lv2BandwidthByDayRow* ReportBandwidthByDay_Totals(Lv2BandwidthByDayRow* record) {
    if (record == nullptr) return record;
    *record = Lv2BandwidthByDayRow{};
    auto& s = reports().time.bandwidth_day_totals.to_currency();
    record->bytes_received = s[0];
    record->bytes_sent = s[1];
    return record;
}

LV2_API int32_t ReportBandwidthByHour_GetResult(int32_t hour, Lv2Currency* received,
                                                Lv2Currency* sent) {
    // One test guards both arrays. An hour outside 0 to 23 sets the outputs to 0 and returns 0, so
    // here the caller can tell a bad hour from a quiet one.
    const bool ok = hour >= 0 && hour <= 23;
    if (received != nullptr) *received = ok ? currency(reports().time.hour_received[hour]) : 0;
    if (sent != nullptr) *sent = ok ? currency(reports().time.hour_sent[hour]) : 0;
    return ok ? 1 : 0;
}

LV2_API Lv2Currency ReportBandwidthByHour_Totals(Lv2Currency* received, Lv2Currency* sent) {
    std::int64_t r = 0, s = 0;
    // Adds up the hourly arrays directly, without any preceding walk.
    for (std::int32_t h = 0; h < 24; ++h) {
        r += reports().time.hour_received[h];
        s += reports().time.hour_sent[h];
    }
    if (received != nullptr) *received = currency(r);
    if (sent != nullptr) *sent = currency(s);
    // The return value repeats the sent figure alone; received is available just through its
    // pointer.
    return currency(s);
}

LV2_API int32_t ReportBandwidthByContentType_InitResults(void) {
    reports().content_type_bytes.init_results();
    // Reports success even when there are no content types; the first NextResult then says so
    // through more.
    return 1;
}

LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_NextResult(
    Lv2BandwidthByContentTypeRow* record, int32_t* more) {
    ContentTypeBytesFamily& f = reports().content_type_bytes;
    // Position and rows are read straight from the family's parallel arrays, where one index gives
    // the type and its received and sent bytes.
    const bool has = f.cursor < f.order_count;
    if (record != nullptr) {
        *record = Lv2BandwidthByContentTypeRow{};
        if (has) {
            record->content_type = f.order[f.cursor];
            record->bytes_received = currency(f.order_received[f.cursor]);
            record->bytes_sent = currency(f.order_sent[f.cursor]);
        }
    }
    // Advances after the copy above, since the record is filled from the current position; at the
    // end the cursor stays put, so further calls keep returning no row.
    if (has) ++f.cursor;
    set_more(more, has);
    return record;
}

LV2_API Lv2BandwidthByContentTypeRow* ReportBandwidthByContentType_Totals(
    Lv2BandwidthByContentTypeRow* record) {
    if (record == nullptr) return record;
    *record = Lv2BandwidthByContentTypeRow{};
    // Unlike the day reports, NextResult adds nothing to these totals, so they don't depend on how
    // many rows were fetched.
    auto& s = reports().content_type_bytes.totals.to_currency();
    record->bytes_received = s[0];
    record->bytes_sent = s[1];
    return record;
}

LV2_API Lv2Currency ReportVisitDurations_GetResult(int32_t bucket, Lv2Currency* visits,
                                                   Lv2Currency* page_views) {
    TimeFamily& f = reports().time;
    std::int64_t v = 0, p = 0;
    // A bucket from 0 to 31 gives that bucket; any other value, such as -1, gives the sum of all
    // 32, so a wrong index shows up as a total and not as zero.
    if (bucket >= 0 && bucket <= 31) {
        v = f.bucket_visits[bucket];
        p = f.bucket_page_views[bucket];
    } else {
        for (std::int32_t b = 0; b < 32; ++b) {
            v += f.bucket_visits[b];
            p += f.bucket_page_views[b];
        }
    }
    if (visits != nullptr) *visits = currency(v);
    if (page_views != nullptr) *page_views = currency(p);
    // Page views are returned as well as stored; visits come back just through the pointer.
    return currency(p);
}

LV2_API int32_t ReportVisitsSummary_InitResults(void) {
    // Passes on the family's own result code unchanged, unlike the other InitResults calls, which
    // reduce theirs to 1 or 0.
    return reports().time.visits_summary();
}

LV2_API Lv2Currency ReportVisitsSummary_GetResult(int32_t item, int32_t* ok) {
    // Items are numbered from 1, so 0 is refused like 15; ok separates a refused item from one
    // whose value is 0.
    const bool valid = item >= 1 && item <= 14;
    if (ok != nullptr) *ok = valid ? 1 : 0;
    return valid ? currency(reports().time.summary[item]) : 0;
}

LV2_API Lv2Currency ReportVisitsSummary_GetResultForDayIndex(int32_t day, Lv2Currency* hits,
                                                             Lv2Currency* visits,
                                                             Lv2Currency* visitors) {
    TimeFamily& f = reports().time;
    std::int64_t h = 0, v = 0, p = 0;
    for (std::int32_t d = 0; d < 7; ++d) {
        // Skips the other days only when day is valid. Day 3 leaves just d = 3, while -1 or 7
        // makes the test false throughout and all seven days are added.
        if (day >= 0 && day <= 6 && d != day) continue;
        h += f.dow_hits[d];
        v += f.dow_visits[d];
        p += f.dow_visitors[d];
    }
    if (hits != nullptr) *hits = currency(h);
    if (visits != nullptr) *visits = currency(v);
    if (visitors != nullptr) *visitors = currency(p);
    // The return value is the visitors figure, not hits or visits.
    return currency(p);
}

LV2_API int32_t ReportSummaryData_Init(void) {
    lv2::Engine& engine = lv2::Engine::instance();
    // Without a run there are no visits to point to, so null is passed; engine.run() is reached
    // only after has_run() has confirmed one.
    reports().durations.summary_data_init(engine.has_run() ? &engine.run().visits : nullptr);
    return 1;
}

LV2_API Lv2Currency ReportSummaryData_GetResult(int32_t item, int32_t* ok) {
    // Items run from 1 to 5, with ok telling an invalid item from a true zero.
    const bool valid = item >= 1 && item <= 5;
    if (ok != nullptr) *ok = valid ? 1 : 0;
    return valid ? currency(reports().durations.items[item]) : 0;
}

}  // extern "C"
