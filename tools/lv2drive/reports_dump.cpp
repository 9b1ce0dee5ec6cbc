#include "reports_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lv2dll.h"
#include "platform/utf8.h"

using nlohmann::json;

namespace lv2drive {

namespace {

// ---- Values ------------------------------------------------------------------------------------

// A count from Currency (whole counts only cross the interface).
long long n(Lv2Currency c) {
    return static_cast<long long>(c / 10000);
}

// A BSTR's text; null stays null. The engine's texts are the log's bytes (a URL with a Latin-1
// byte, a referrer cut inside a UTF-8 letter): they become text by the suite's rule, UTF-8 when
// valid, else Latin-1. The BSTR itself is freed with its row (release_texts).
json s(BSTR text) {
    if (text == nullptr) return nullptr;
    std::uint32_t length = 0;  // a BSTR's byte count sits just before its text
    std::memcpy(&length, text - sizeof length, sizeof length);
    return platform::bytes_to_text(std::string_view(text, length));
}

// A text taken and freed at once (a page of a path).
json take(BSTR text) {
    json out = s(text);
    Lv2_FreeBstr(text);
    return out;
}

// Frees the texts of a row, whether it was printed or not. Every row type read here has its
// overload; a type without one does not compile, so no text can leak.
template <class Row>
void release_texts(const Row&) = delete;
void free_texts(BSTR a, BSTR b = nullptr) {
    if (a != nullptr) Lv2_FreeBstr(a);
    if (b != nullptr) Lv2_FreeBstr(b);
}
void release_texts(const Lv2TopContentRow& r) {
    free_texts(r.url);
}
void release_texts(const Lv2TopScriptsRow& r) {
    free_texts(r.url);
}
void release_texts(const Lv2EntryExitRow& r) {
    free_texts(r.url);
}
void release_texts(const Lv2ViewingTimeRow& r) {
    free_texts(r.url);
}
void release_texts(const Lv2PathRow&) {}
void release_texts(const Lv2TotalsByDayRow&) {}
void release_texts(const Lv2TimeTripleRow&) {}
void release_texts(const Lv2VisitsPerDayRow&) {}
void release_texts(const Lv2BandwidthByDayRow&) {}
void release_texts(const Lv2BandwidthByContentTypeRow&) {}
void release_texts(const Lv2ReferrerRow& r) {
    free_texts(r.referrer);
}
void release_texts(const Lv2ParasiteRow& r) {
    free_texts(r.referrer);
}
void release_texts(const Lv2HostRow& r) {
    free_texts(r.name, r.address);
}
void release_texts(const Lv2ReservedTextCountRow& r) {
    free_texts(r.text);
}
void release_texts(const Lv2BadReferrerEngineRow& r) {
    free_texts(r.name, r.home);
}
void release_texts(const Lv2ErrorCodeRow&) {}
void release_texts(const Lv2TextCountReservedRow& r) {
    free_texts(r.text);
}
void release_texts(const Lv2ScriptErrorDetailRow& r) {
    free_texts(r.query);
}
void release_texts(const Lv2UserAgentCategoryRow& r) {
    free_texts(r.singular, r.plural);
}
void release_texts(const Lv2UserAgentRow& r) {
    free_texts(r.text);
}
void release_texts(const Lv2BrowserBrandRow& r) {
    free_texts(r.name);
}
void release_texts(const Lv2BrandVersionRow& r) {
    free_texts(r.text);
}
void release_texts(const Lv2SearchPhraseRow& r) {
    free_texts(r.phrase);
}
void release_texts(const Lv2SearchEngineRow& r) {
    free_texts(r.name, r.home);
}
void release_texts(const Lv2SearchNamedRow& r) {
    free_texts(r.name, r.home);
}
void release_texts(const Lv2SearchPhraseOuterRow& r) {
    free_texts(r.phrase);
}
void release_texts(const Lv2SearchNamedOuterRow& r) {
    free_texts(r.name, r.home);
}

// ---- Columns -----------------------------------------------------------------------------------

// A field of a row record as it is printed: its JSON name and how its value reads.
template <class Row>
struct Column {
    const char* name;
    std::function<json(const Row&)> value;
};
template <class Row>
using Columns = std::vector<Column<Row>>;

// The value of a field of a packed record: copied out, since the field need not sit at its
// type's alignment.
template <class Row, class T>
T field_value(const Row& r, T Row::*field) {
    T value;
    std::memcpy(&value, &(r.*field), sizeof value);
    return value;
}

template <class Row>
Column<Row> text(const char* name, BSTR Row::*field) {
    return {name, [field](const Row& r) { return s(field_value(r, field)); }};
}
template <class Row>
Column<Row> count(const char* name, Lv2Currency Row::*field) {
    return {name, [field](const Row& r) -> json { return n(field_value(r, field)); }};
}
template <class Row, class Integer>
Column<Row> number(const char* name, Integer Row::*field) {
    return {name, [field](const Row& r) -> json { return field_value(r, field); }};
}

template <class Row>
json fields(const Row& r, const Columns<Row>& columns) {
    json out = json::object();
    for (const Column<Row>& c : columns) out[c.name] = c.value(r);
    return out;
}

// ---- Report shapes -----------------------------------------------------------------------------

// One report as it is read: its rows (at most keep of them; counted counts every row a list
// read) and its totals.
struct Report {
    std::size_t keep = 0;
    std::size_t counted = 0;
    json rows = json::array();
    json totals = json::object();

    // Whether the next row of a list is kept (every row is still read and counted).
    bool keep_row() { return counted++ < keep; }
};

using ReadRows = std::function<void(Report&)>;
using ReadTotals = std::function<json()>;

template <class Row>
using NextFn = std::function<Row*(Row*, int32_t*)>;

// A sorted list: InitResults, then Next until more is 0.
template <class Row>
ReadRows list(std::function<int32_t()> init, NextFn<Row> next, Columns<Row> columns) {
    return [=](Report& report) {
        if (init() == 0) return;
        for (;;) {
            Row r{};
            int32_t more = 0;
            next(&r, &more);
            if (!more) break;
            if (report.keep_row()) report.rows.push_back(fields(r, columns));
            release_texts(r);
        }
    };
}

// A two-level list: after each outer row, its inner rows to their end. The inner rows belong to
// the outer row: a row that is not kept is counted and its inner list is not read (totals come
// from the outer rows).
template <class Outer, class Inner>
ReadRows two_level(std::function<int32_t()> init, NextFn<Outer> next_outer,
                   NextFn<Inner> next_inner, Columns<Outer> outer_columns, const char* inner_name,
                   Columns<Inner> inner_columns) {
    return [=](Report& report) {
        if (init() == 0) return;
        for (;;) {
            Outer o{};
            int32_t more = 0;
            next_outer(&o, &more);
            if (!more) break;
            if (!report.keep_row()) {
                release_texts(o);
                continue;
            }
            json row = fields(o, outer_columns);
            release_texts(o);
            json inner = json::array();
            for (;;) {
                Inner i{};
                int32_t inner_more = 0;
                next_inner(&i, &inner_more);
                if (!inner_more) break;
                inner.push_back(fields(i, inner_columns));
                release_texts(i);
            }
            row[inner_name] = std::move(inner);
            report.rows.push_back(std::move(row));
        }
    };
}

// Path analysis: after each path, its pages (read only for a kept path).
void path_rows(Report& report) {
    if (ReportPathAnalysis_InitResults() == 0) return;
    for (;;) {
        Lv2PathRow r{};
        int32_t more = 0;
        ReportPathAnalysis_NextResult(&r, &more);
        if (!more) break;
        if (!report.keep_row()) continue;
        json pages = json::array();
        for (;;) {
            int32_t page_more = 0;
            BSTR page = ReportPathAnalysis_NextVisitPage(&page_more);
            if (!page_more) break;
            pages.push_back(take(page));
        }
        report.rows.push_back(
            {{"visits", n(r.visits)}, {"page_count", r.page_count}, {"pages", std::move(pages)}});
    }
}

// A fixed table of count rows, each keyed by its number (day, hour, bucket).
ReadRows fixed(const char* key, int count, std::function<json(int)> row) {
    return [=](Report& report) {
        for (int i = 0; i < count; ++i) {
            json r = row(i);
            r[key] = i;
            report.rows.push_back(std::move(r));
        }
    };
}

// Totals read into a record.
template <class Row>
ReadTotals record_totals(std::function<Row*(Row*)> totals, Columns<Row> columns) {
    return [=] {
        Row t{};
        totals(&t);
        json out = fields(t, columns);
        release_texts(t);
        return out;
    };
}

// Totals answered as counts, one export each.
ReadTotals counts(std::vector<std::pair<const char*, Lv2Currency (*)()>> items) {
    return [=] {
        json out = json::object();
        for (const auto& [name, read] : items) out[name] = n(read());
        return out;
    };
}

// Numbered items (1 to the count) after an init export.
ReadTotals items(std::function<void()> init, Lv2Currency (*get)(int32_t, int32_t*),
                 std::vector<const char*> names) {
    return [=] {
        init();
        json out = json::object();
        for (std::size_t i = 0; i < names.size(); ++i) {
            int32_t ok = 0;
            out[names[i]] = n(get(static_cast<int32_t>(i + 1), &ok));
        }
        return out;
    };
}

// ---- The columns of the row records ----------------------------------------------------------

const Columns<Lv2TopContentRow> kTopContent = {
    text("url", &Lv2TopContentRow::url), number("content_type", &Lv2TopContentRow::content_type),
    count("hits", &Lv2TopContentRow::hits), count("visits", &Lv2TopContentRow::visits),
    count("bytes", &Lv2TopContentRow::bytes)};
const Columns<Lv2TopContentRow> kTopContentTotals = {count("hits", &Lv2TopContentRow::hits),
                                                     count("visits", &Lv2TopContentRow::visits),
                                                     count("bytes", &Lv2TopContentRow::bytes)};

const Columns<Lv2TimeTripleRow> kTriple = {count("hits", &Lv2TimeTripleRow::hits),
                                           count("visits", &Lv2TimeTripleRow::visits),
                                           count("page_views", &Lv2TimeTripleRow::page_views)};

const Columns<Lv2ViewingTimeRow> kViewingTotals = {
    count("page_views", &Lv2ViewingTimeRow::page_views),
    count("total_seconds", &Lv2ViewingTimeRow::total_seconds)};
const Columns<Lv2ViewingTimeRow> kViewing = {
    text("url", &Lv2ViewingTimeRow::url), count("page_views", &Lv2ViewingTimeRow::page_views),
    count("total_seconds", &Lv2ViewingTimeRow::total_seconds),
    count("average_seconds", &Lv2ViewingTimeRow::average_seconds),
    count("median_seconds", &Lv2ViewingTimeRow::median_seconds)};

const Columns<Lv2EntryExitRow> kEntryExit = {text("url", &Lv2EntryExitRow::url),
                                             count("visits", &Lv2EntryExitRow::visits)};
const Columns<Lv2EntryExitRow> kEntryExitTotals = {count("visits", &Lv2EntryExitRow::visits)};

const Columns<Lv2HostRow> kDomain = {text("name", &Lv2HostRow::name),
                                     count("visits", &Lv2HostRow::visits),
                                     count("hits", &Lv2HostRow::hits)};
const Columns<Lv2HostRow> kHostTotals = {count("visits", &Lv2HostRow::visits),
                                         count("hits", &Lv2HostRow::hits)};

const Columns<Lv2SearchPhraseRow> kPhrase = {text("phrase", &Lv2SearchPhraseRow::phrase),
                                             count("hits", &Lv2SearchPhraseRow::hits)};
const Columns<Lv2SearchNamedRow> kNamed = {text("name", &Lv2SearchNamedRow::name),
                                           text("home", &Lv2SearchNamedRow::home),
                                           count("hits", &Lv2SearchNamedRow::hits)};
const Columns<Lv2SearchPhraseOuterRow> kPhraseOuter = {
    text("phrase", &Lv2SearchPhraseOuterRow::phrase), count("hits", &Lv2SearchPhraseOuterRow::hits),
    number("count", &Lv2SearchPhraseOuterRow::count)};
const Columns<Lv2SearchNamedOuterRow> kNamedOuter = {
    text("name", &Lv2SearchNamedOuterRow::name), text("home", &Lv2SearchNamedOuterRow::home),
    count("hits", &Lv2SearchNamedOuterRow::hits), number("count", &Lv2SearchNamedOuterRow::count)};

const Columns<Lv2UserAgentRow> kAgent = {
    text("text", &Lv2UserAgentRow::text), number("category", &Lv2UserAgentRow::category),
    number("brand", &Lv2UserAgentRow::brand), count("visits", &Lv2UserAgentRow::visits)};

const Columns<Lv2ReservedTextCountRow> kReferrerCount = {
    text("referrer", &Lv2ReservedTextCountRow::text),
    count("count", &Lv2ReservedTextCountRow::count)};

// ---- The table of reports ----------------------------------------------------------------------

struct ReportReader {
    std::int32_t index = 0;
    ReadRows rows = nullptr;      // none: the report has no rows
    ReadTotals totals = nullptr;  // read after the rows; none: no totals
};

ReportReader top_content(std::int32_t index) {
    return {.index = index,
            .rows = list<Lv2TopContentRow>([index] { return Report_TopContent_InitResults(index); },
                                           [index](Lv2TopContentRow* r, int32_t* more) {
                                               return Report_TopContent_NextResult(r, index, more);
                                           },
                                           kTopContent),
            .totals = record_totals<Lv2TopContentRow>(
                [index](Lv2TopContentRow* r) { return Report_TopContent_Totals(r, index); },
                kTopContentTotals)};
}

ReportReader domains(std::int32_t index) {
    return {.index = index,
            .rows = list<Lv2HostRow>([index] { return ReportsDomains_InitResults(index); },
                                     ReportsDomains_NextResult, kDomain),
            .totals = record_totals<Lv2HostRow>(ReportsDomains_Totals, kHostTotals)};
}

// A list of browser or operating-system versions (kind: LV2_BRAND_* or LV2_VERSIONS_*); totals
// beside the visits as the report has them.
ReportReader versions(std::int32_t index, std::int32_t kind,
                      std::vector<std::pair<const char*, Lv2Currency (*)()>> more_totals = {}) {
    more_totals.insert(more_totals.begin(), {"visits", ReportBrandVersions_Totals});
    return {
        .index = index,
        .rows = list<Lv2BrandVersionRow>(
            [kind] { return ReportBrandVersions_InitResults(kind); },
            ReportBrandVersions_NextResult,
            {text("text", &Lv2BrandVersionRow::text), count("visits", &Lv2BrandVersionRow::visits),
             number("brand", &Lv2BrandVersionRow::brand)}),
        .totals = counts(std::move(more_totals))};
}

// One row per report, in index order (some families can be read only once per run, in this
// order).
std::vector<ReportReader> report_readers() {
    std::vector<ReportReader> table = {
        {.index = LV2_REPORT_SUMMARY_DATA,
         .totals = items([] { ReportSummaryData_Init(); }, ReportSummaryData_GetResult,
                         {"visitors", "visitors_one_visit", "visitors_more_visits",
                          "average_visit_seconds", "median_visit_seconds"})},
        {.index = LV2_REPORT_TOTALS_BY_DAY_OF_WEEK,
         .rows = fixed("day", 7,
                       [](int d) {
                           Lv2TimeTripleRow r{};
                           return fields(*ReportTotalsByDayOfWeek_GetResult(&r, d), kTriple);
                       }),
         .totals = record_totals<Lv2TimeTripleRow>(ReportTotalsByDayOfWeek_Totals, kTriple)},
        {.index = LV2_REPORT_TOTALS_BY_DAY,
         .rows = list<Lv2TotalsByDayRow>(
             ReportTotalsByDay_InitResults, ReportTotalsByDay_NextResult,
             {number("date", &Lv2TotalsByDayRow::date), count("hits", &Lv2TotalsByDayRow::hits),
              count("visits", &Lv2TotalsByDayRow::visits),
              count("page_views", &Lv2TotalsByDayRow::page_views)}),
         .totals = record_totals<Lv2TotalsByDayRow>(
             ReportTotalsByDay_Totals,
             {count("hits", &Lv2TotalsByDayRow::hits), count("visits", &Lv2TotalsByDayRow::visits),
              count("page_views", &Lv2TotalsByDayRow::page_views)})},
        {.index = LV2_REPORT_TOTALS_BY_HOUR,
         .rows = fixed("hour", 24,
                       [](int h) {
                           Lv2TimeTripleRow r{};
                           return fields(*ReportTotalsByHour_GetResult(&r, h), kTriple);
                       }),
         .totals = record_totals<Lv2TimeTripleRow>(ReportTotalsByHour_Totals, kTriple)},
        top_content(LV2_REPORT_TOP_URLS),
        top_content(LV2_REPORT_TOP_OTHER_FILES),
        top_content(LV2_REPORT_TOP_PAGE_VIEWS),
        top_content(LV2_REPORT_TOP_IMAGES),
        top_content(LV2_REPORT_TOP_DOWNLOADS),
        {.index = LV2_REPORT_TOP_SCRIPTS,
         .rows = list<Lv2TopScriptsRow>(
             ReportTopScripts_InitResults, ReportTopScripts_NextResult,
             {text("url", &Lv2TopScriptsRow::url), count("hits", &Lv2TopScriptsRow::hits),
              count("good_hits", &Lv2TopScriptsRow::good_hits),
              count("bad_hits", &Lv2TopScriptsRow::bad_hits),
              count("bytes", &Lv2TopScriptsRow::bytes)}),
         .totals = record_totals<Lv2TopScriptsRow>(
             ReportTopScripts_Totals, {count("hits", &Lv2TopScriptsRow::hits),
                                       count("good_hits", &Lv2TopScriptsRow::good_hits),
                                       count("bad_hits", &Lv2TopScriptsRow::bad_hits),
                                       count("bytes", &Lv2TopScriptsRow::bytes)})},
        top_content(LV2_REPORT_TOP_MEDIA_FILES),
        top_content(LV2_REPORT_TOP_SUPPORT_FILES),
        top_content(LV2_REPORT_TOP_PRIVATE_FILES),
        top_content(LV2_REPORT_TOP_WEB_SERVICES),
        top_content(LV2_REPORT_TOP_ATTACKS),
        top_content(LV2_REPORT_TOP_DIRECTORIES),
        {.index = LV2_REPORT_PAGES_VIEWED_LONGEST,
         .rows = list<Lv2ViewingTimeRow>(ReportPagesViewedLongest_InitResults,
                                         ReportPagesViewedLongest_NextResult, kViewing),
         .totals =
             record_totals<Lv2ViewingTimeRow>(ReportPagesViewedLongest_Totals, kViewingTotals)},
        {.index = LV2_REPORT_PAGES_VIEWED_SHORTEST,
         .rows = list<Lv2ViewingTimeRow>(ReportPagesViewedShortest_InitResults,
                                         ReportPagesViewedShortest_NextResult, kViewing),
         .totals =
             record_totals<Lv2ViewingTimeRow>(ReportPagesViewedShortest_Totals, kViewingTotals)},
        {.index = LV2_REPORT_ENTRY_PAGES,
         .rows = list<Lv2EntryExitRow>(ReportEntryPages_InitResults, ReportEntryPages_NextResult,
                                       kEntryExit),
         .totals = record_totals<Lv2EntryExitRow>(ReportEntryPages_Totals, kEntryExitTotals)},
        {.index = LV2_REPORT_EXIT_PAGES,
         .rows = list<Lv2EntryExitRow>(ReportExitPages_InitResults, ReportExitPages_NextResult,
                                       kEntryExit),
         .totals = record_totals<Lv2EntryExitRow>(ReportExitPages_Totals, kEntryExitTotals)},
        {.index = LV2_REPORT_VISITS_SUMMARY,
         .rows = fixed("day", 7,
                       [](int d) -> json {
                           Lv2Currency h = 0, v = 0, p = 0;
                           ReportVisitsSummary_GetResultForDayIndex(d, &h, &v, &p);
                           return {{"hits", n(h)}, {"visits", n(v)}, {"visitors", n(p)}};
                       }),
         .totals = items([] { ReportVisitsSummary_InitResults(); }, ReportVisitsSummary_GetResult,
                         {"weekday_hits", "weekday_visits", "weekday_visitors", "weekend_hits",
                          "weekend_visits", "weekend_visitors", "busiest_day", "slowest_day",
                          "busiest_hour", "slowest_hour", "busiest_date", "busiest_date_visits",
                          "slowest_date", "slowest_date_visits"})},
        {.index = LV2_REPORT_VISITS_PER_DAY,
         .rows =
             list<Lv2VisitsPerDayRow>(ReportVisitsPerDay_InitResults, ReportVisitsPerDay_NextResult,
                                      {number("date", &Lv2VisitsPerDayRow::date),
                                       count("visits", &Lv2VisitsPerDayRow::visits),
                                       count("visitors", &Lv2VisitsPerDayRow::visitors),
                                       count("total_seconds", &Lv2VisitsPerDayRow::total_seconds)}),
         .totals = record_totals<Lv2VisitsPerDayRow>(
             ReportVisitsPerDay_Totals, {count("visits", &Lv2VisitsPerDayRow::visits),
                                         count("visitors", &Lv2VisitsPerDayRow::visitors)})},
        {.index = LV2_REPORT_VISIT_DURATIONS,
         .rows = fixed("bucket", 32,
                       [](int b) -> json {
                           Lv2Currency v = 0, p = 0;
                           ReportVisitDurations_GetResult(b, &v, &p);
                           return {{"visits", n(v)}, {"page_views", n(p)}};
                       }),
         .totals =
             [] {
                 Lv2Currency v = 0, p = 0;
                 ReportVisitDurations_GetResult(-1, &v, &p);  // outside 0 to 31: the sums
                 return json{{"visits", n(v)}, {"page_views", n(p)}};
             }},
        {.index = LV2_REPORT_PATH_ANALYSIS,
         .rows = path_rows,
         .totals = record_totals<Lv2PathRow>(ReportPathAnalysis_Totals,
                                             {count("visits", &Lv2PathRow::visits)})},
        {.index = LV2_REPORT_VISITOR_DNS_NAMES,
         .rows = list<Lv2HostRow>(
             ReportVisitorDnsNames_InitResults, ReportVisitorDnsNames_NextResult,
             {text("name", &Lv2HostRow::name), text("address", &Lv2HostRow::address),
              count("visits", &Lv2HostRow::visits), count("hits", &Lv2HostRow::hits)}),
         .totals = record_totals<Lv2HostRow>(ReportVisitorDnsNames_Totals, kHostTotals)},
        domains(LV2_REPORT_TOP_LEVEL_DOMAINS),
        domains(LV2_REPORT_PRIMARY_DOMAINS),
        domains(LV2_REPORT_SECONDARY_DOMAINS),
        {.index = LV2_REPORT_REFERRERS,
         .rows = list<Lv2ReferrerRow>(
             ReportReferrers_InitResults, ReportReferrers_NextResult,
             {text("referrer", &Lv2ReferrerRow::referrer), count("visits", &Lv2ReferrerRow::count1),
              count("hits", &Lv2ReferrerRow::count2)}),
         .totals = record_totals<Lv2ReferrerRow>(
             ReportReferrers_Totals,
             {count("visits", &Lv2ReferrerRow::count1), count("hits", &Lv2ReferrerRow::count2)})},
        {.index = LV2_REPORT_ORIGINATING_REFERRERS,
         .rows = list<Lv2ReferrerRow>(ReportOriginatingReferrers_InitResults,
                                      ReportOriginatingReferrers_NextResult,
                                      {text("referrer", &Lv2ReferrerRow::referrer),
                                       count("originating_visits", &Lv2ReferrerRow::count1)}),
         .totals =
             record_totals<Lv2ReferrerRow>(ReportOriginatingReferrers_Totals,
                                           {count("originating_visits", &Lv2ReferrerRow::count1)})},
        {.index = LV2_REPORT_PARASITE_PAGES,
         .rows = list<Lv2ParasiteRow>(
             ReportParasitePages_InitResults, ReportParasitePages_NextResult,
             {text("referrer", &Lv2ParasiteRow::referrer), count("hits", &Lv2ParasiteRow::hits),
              count("bytes", &Lv2ParasiteRow::bytes)}),
         .totals = record_totals<Lv2ParasiteRow>(
             ReportParasitePages_Totals,
             {count("hits", &Lv2ParasiteRow::hits), count("bytes", &Lv2ParasiteRow::bytes)})},
        {.index = LV2_REPORT_SEARCH_PHRASES,
         .rows = list<Lv2SearchPhraseRow>(ReportSearchPhrases_InitResults,
                                          ReportSearchPhrases_NextResult, kPhrase),
         .totals = record_totals<Lv2SearchPhraseRow>(ReportSearchPhrases_Totals,
                                                     {count("hits", &Lv2SearchPhraseRow::hits)})},
        {.index = LV2_REPORT_SEARCH_ENGINES_PER_PHRASE,
         .rows = two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
             ReportSearchEnginesPerPhrase_InitResults, ReportSearchEnginesPerPhrase_NextPhrase,
             ReportSearchEnginesPerPhrase_NextEngine, kPhraseOuter, "engines", kNamed),
         .totals = record_totals<Lv2SearchPhraseOuterRow>(
             ReportSearchEnginesPerPhrase_Totals, {count("hits", &Lv2SearchPhraseOuterRow::hits)})},
        {.index = LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE,
         .rows = two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
             ReportSearchProvidersPerPhrase_InitResults, ReportSearchProvidersPerPhrase_NextPhrase,
             ReportSearchProvidersPerPhrase_NextProvider, kPhraseOuter, "providers", kNamed),
         .totals = record_totals<Lv2SearchPhraseOuterRow>(
             ReportSearchProvidersPerPhrase_Totals,
             {count("hits", &Lv2SearchPhraseOuterRow::hits)})},
        {.index = LV2_REPORT_SEARCH_ENGINES,
         .rows = list<Lv2SearchEngineRow>(
             ReportSearchEngines_InitResults, ReportSearchEngines_NextResult,
             {text("name", &Lv2SearchEngineRow::name), text("home", &Lv2SearchEngineRow::home),
              count("hits", &Lv2SearchEngineRow::hits),
              count("bad_referrer_hits", &Lv2SearchEngineRow::bad_referrer_hits)}),
         .totals = record_totals<Lv2SearchEngineRow>(
             ReportSearchEngines_Totals,
             {count("hits", &Lv2SearchEngineRow::hits),
              count("bad_referrer_hits", &Lv2SearchEngineRow::bad_referrer_hits)})},
        {.index = LV2_REPORT_SEARCH_PHRASES_PER_ENGINE,
         .rows = two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
             ReportSearchPhrasesPerEngine_InitResults, ReportSearchPhrasesPerEngine_NextEngine,
             ReportSearchPhrasesPerEngine_NextPhrase, kNamedOuter, "phrases", kPhrase),
         .totals = record_totals<Lv2SearchNamedOuterRow>(
             ReportSearchPhrasesPerEngine_Totals, {count("hits", &Lv2SearchNamedOuterRow::hits)})},
        {.index = LV2_REPORT_SEARCH_PROVIDERS,
         .rows = list<Lv2SearchNamedRow>(ReportSearchProviders_InitResults,
                                         ReportSearchProviders_NextResult, kNamed),
         .totals = record_totals<Lv2SearchNamedRow>(ReportSearchProviders_Totals,
                                                    {count("hits", &Lv2SearchNamedRow::hits)})},
        {.index = LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER,
         .rows = two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
             ReportSearchPhrasesPerProvider_InitResults,
             ReportSearchPhrasesPerProvider_NextProvider, ReportSearchPhrasesPerProvider_NextPhrase,
             kNamedOuter, "phrases", kPhrase),
         .totals =
             record_totals<Lv2SearchNamedOuterRow>(ReportSearchPhrasesPerProvider_Totals,
                                                   {count("hits", &Lv2SearchNamedOuterRow::hits)})},
        {.index = LV2_REPORT_BANDWIDTH_BY_CONTENT_TYPE,
         .rows = list<Lv2BandwidthByContentTypeRow>(
             ReportBandwidthByContentType_InitResults, ReportBandwidthByContentType_NextResult,
             {number("content_type", &Lv2BandwidthByContentTypeRow::content_type),
              count("bytes_received", &Lv2BandwidthByContentTypeRow::bytes_received),
              count("bytes_sent", &Lv2BandwidthByContentTypeRow::bytes_sent)}),
         .totals = record_totals<Lv2BandwidthByContentTypeRow>(
             ReportBandwidthByContentType_Totals,
             {count("bytes_received", &Lv2BandwidthByContentTypeRow::bytes_received),
              count("bytes_sent", &Lv2BandwidthByContentTypeRow::bytes_sent)})},
        {.index = LV2_REPORT_BANDWIDTH_BY_FILE,
         .rows = list<Lv2TopContentRow>(ReportBandwidthByFile_InitResults,
                                        ReportBandwidthByFile_NextResult, kTopContent),
         .totals =
             record_totals<Lv2TopContentRow>(ReportBandwidthByFile_Totals, kTopContentTotals)},
        {.index = LV2_REPORT_BANDWIDTH_BY_DAY,
         .rows = list<Lv2BandwidthByDayRow>(
             ReportBandwidthByDay_InitResults, ReportBandwidthByDay_NextResult,
             {number("date", &Lv2BandwidthByDayRow::date),
              count("bytes_received", &Lv2BandwidthByDayRow::bytes_received),
              count("bytes_sent", &Lv2BandwidthByDayRow::bytes_sent)}),
         .totals = record_totals<Lv2BandwidthByDayRow>(
             ReportBandwidthByDay_Totals,
             {count("bytes_received", &Lv2BandwidthByDayRow::bytes_received),
              count("bytes_sent", &Lv2BandwidthByDayRow::bytes_sent)})},
        {.index = LV2_REPORT_BANDWIDTH_BY_HOUR,
         .rows = fixed("hour", 24,
                       [](int h) -> json {
                           Lv2Currency received = 0, sent = 0;
                           ReportBandwidthByHour_GetResult(h, &received, &sent);
                           return {{"bytes_received", n(received)}, {"bytes_sent", n(sent)}};
                       }),
         .totals =
             [] {
                 Lv2Currency received = 0, sent = 0;
                 ReportBandwidthByHour_Totals(&received, &sent);
                 return json{{"bytes_received", n(received)}, {"bytes_sent", n(sent)}};
             }},
        {.index = LV2_REPORT_USER_AGENT_CATEGORIES,
         .rows = list<Lv2UserAgentCategoryRow>(
             ReportUserAgentCategories_InitResults, ReportUserAgentCategories_NextResult,
             {text("singular", &Lv2UserAgentCategoryRow::singular),
              text("plural", &Lv2UserAgentCategoryRow::plural),
              number("category", &Lv2UserAgentCategoryRow::category),
              count("visits", &Lv2UserAgentCategoryRow::visits)}),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_USER_AGENT_DETAIL,
         .rows = list<Lv2UserAgentRow>(ReportUserAgentDetail_InitResults,
                                       ReportUserAgentDetail_NextResult, kAgent),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_UNRECOGNIZED_USER_AGENTS,
         .rows = list<Lv2UserAgentRow>(ReportUnrecognizedUserAgents_InitResults,
                                       ReportUnrecognizedUserAgents_NextResult, kAgent),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_BROWSERS_BY_BRAND,
         .rows = list<Lv2BrowserBrandRow>(
             ReportBrowsersByBrand_InitResults, ReportBrowsersByBrand_NextResult,
             {text("name", &Lv2BrowserBrandRow::name), number("brand", &Lv2BrowserBrandRow::brand),
              count("visits", &Lv2BrowserBrandRow::visits)}),
         .totals = counts({{"visits", ReportBrowsersByBrand_Totals}})},
        versions(LV2_REPORT_ALL_BROWSER_VERSIONS, LV2_VERSIONS_ALL_BRANDS),
        versions(LV2_REPORT_INTERNET_EXPLORER_VERSIONS, LV2_BRAND_MSIE),
        versions(LV2_REPORT_FIREFOX_VERSIONS, LV2_BRAND_FIREFOX),
        versions(LV2_REPORT_MOZILLA_VERSIONS, LV2_BRAND_MOZILLA),
        versions(LV2_REPORT_GECKO_VERSIONS, LV2_BRAND_GECKO),
        versions(LV2_REPORT_KHTML_VERSIONS, LV2_BRAND_KHTML),
        versions(LV2_REPORT_OPERA_VERSIONS, LV2_BRAND_OPERA),
        versions(LV2_REPORT_NET_CLR_SUPPORT, LV2_VERSIONS_NET_CLR,
                 {{"all_brands_visits", ReportNetClrSupport_AllBrandsTotals},
                  {"msie_visits", ReportNetClrSupport_MsieTotals}}),
        versions(LV2_REPORT_OPERATING_SYSTEM_FAMILIES, LV2_VERSIONS_OS_FAMILY),
        versions(LV2_REPORT_OPERATING_SYSTEMS_DETAIL, LV2_VERSIONS_OS_DETAIL),
        {.index = LV2_REPORT_BAD_URLS,
         .rows = two_level<Lv2ReservedTextCountRow, Lv2ReservedTextCountRow>(
             ReportBadUrls_InitResults, ReportBadUrls_NextUrl, ReportBadUrls_NextReferrer,
             {text("url", &Lv2ReservedTextCountRow::text),
              count("hits", &Lv2ReservedTextCountRow::count)},
             "referrers", kReferrerCount),
         .totals = record_totals<Lv2ReservedTextCountRow>(
             ReportBadUrls_Totals, {count("hits", &Lv2ReservedTextCountRow::count)})},
        {.index = LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES,
         .rows = two_level<Lv2BadReferrerEngineRow, Lv2ReservedTextCountRow>(
             ReportBadReferrers_InitResults, ReportBadReferrers_NextSearchEngine,
             ReportBadReferrers_NextReferrer,
             {text("name", &Lv2BadReferrerEngineRow::name),
              text("home", &Lv2BadReferrerEngineRow::home),
              count("search_hits", &Lv2BadReferrerEngineRow::search_hits),
              count("bad_referrer_hits", &Lv2BadReferrerEngineRow::bad_referrer_hits)},
             "referrers", kReferrerCount),
         .totals = counts({{"bad_referrer_hits", ReportBadReferrers_Totals}})},
        {.index = LV2_REPORT_ERRORS,
         .rows = two_level<Lv2ErrorCodeRow, Lv2TextCountReservedRow>(
             ReportErrors_InitResults, ReportErrors_NextCode, ReportErrors_NextUrl,
             {number("status", &Lv2ErrorCodeRow::status), count("count", &Lv2ErrorCodeRow::count)},
             "urls",
             {text("url", &Lv2TextCountReservedRow::text),
              count("count", &Lv2TextCountReservedRow::count)}),
         .totals = counts({{"count", ReportErrors_Totals}})},
        {.index = LV2_REPORT_SCRIPT_ERRORS,
         .rows = two_level<Lv2TextCountReservedRow, Lv2ScriptErrorDetailRow>(
             ReportScriptErrors_InitResults, ReportScriptErrors_NextUrl,
             ReportScriptErrors_NextQueryCodeHits,
             {text("url", &Lv2TextCountReservedRow::text),
              count("hits", &Lv2TextCountReservedRow::count)},
             "details",
             {text("query", &Lv2ScriptErrorDetailRow::query),
              number("status", &Lv2ScriptErrorDetailRow::status),
              count("count", &Lv2ScriptErrorDetailRow::count)}),
         .totals = counts({{"hits", ReportScriptErrors_Totals}})},
        // A fixed page of the analyser: nothing counted.
        {.index = LV2_REPORT_ERROR_CODES},
    };
    // The table itself is the order of reading: row i is report i.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].index != static_cast<std::int32_t>(i)) std::abort();
    return table;
}

json read_report(const ReportReader& reader, std::size_t keep) {
    Report report;
    report.keep = keep;
    if (reader.rows) reader.rows(report);
    if (reader.totals) report.totals = reader.totals();
    json out = {{"index", reader.index}, {"id", kLv2ReportIds[reader.index]}};
    // Fixed tables fill their rows directly; lists count every row they read.
    out["row_count"] = report.counted != 0 ? report.counted : report.rows.size();
    if (report.rows.size() > keep)
        report.rows.erase(report.rows.begin() + static_cast<std::ptrdiff_t>(keep),
                          report.rows.end());
    out["totals"] = std::move(report.totals);
    out["rows"] = std::move(report.rows);
    return out;
}

}  // namespace

void enable_all_reports() {
    for (int32_t i = 0; i < LV2_REPORT_COUNT; ++i) Reports_InitReport(i, i, 1);
}

json read_all_reports(std::size_t keep_rows) {
    const std::size_t keep = keep_rows == 0 ? SIZE_MAX : keep_rows;
    json reports = json::array();
    // A report that cannot be read whole (no memory) is named with the reason; the others are
    // still read and printed.
    for (const ReportReader& reader : report_readers()) {
        try {
            reports.push_back(read_report(reader, keep));
        } catch (const std::exception& e) {
            reports.push_back({{"index", reader.index},
                               {"id", kLv2ReportIds[reader.index]},
                               {"row_count", 0},
                               {"error", platform::bytes_to_text(e.what())},
                               {"totals", json::object()},
                               {"rows", json::array()}});
        }
    }
    return reports;
}

void print_reports_text(const json& reports, std::size_t top_rows) {
    auto text = [](const json& j) {
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    for (const json& r : reports) {
        std::printf("\n[%d] %s: %zu rows\n", r["index"].get<int>(),
                    r["id"].get<std::string>().c_str(), r["row_count"].get<std::size_t>());
        if (r.contains("error"))
            std::printf("  not read: %s\n", r["error"].get<std::string>().c_str());
        if (!r["totals"].empty()) std::printf("  totals: %s\n", text(r["totals"]).c_str());
        std::size_t shown = 0;
        for (const json& row : r["rows"]) {
            if (shown++ >= top_rows) break;
            std::printf("  %s\n", text(row).c_str());
        }
    }
}

}  // namespace lv2drive
