/*
 * Switches on the engine's reports, reads them after a run into one JSON array, and prints that
 * array as text. A table with one reader per report, in index order, pairs a function for the rows
 * with one for the totals, and read_report() runs the two in that order. Most readers are built
 * from a few shapes (sorted list, two-level list, fixed table) and from columns generated out of
 * the record field lists. Texts arrive as strings the caller must free, so a row is copied into
 * JSON before its texts are released. Reports must be enabled before the logs are processed and
 * are read once, since some cannot be read again.
 */
#include "reports_dump.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "lv2dll.h"
#include "lv2dll_rows.def"
#include "platform/utf8.h"

using nlohmann::json;

namespace lv2drive {

namespace {

// ---- Values ------------------------------------------------------------------------------------

// A count from Currency (whole counts only cross the interface).
long long n(Lv2Currency c) {
    // A Currency is an integer scaled by 10000, so a count of 1234 arrives as 12340000. The
    // division would cut off a fraction, which whole counts do not have.
    return static_cast<long long>(c / 10000);
}

// A BSTR's text; null stays null. The engine's texts are the log's bytes (a URL with a Latin-1
// byte, a referrer cut inside a UTF-8 letter): they become text by the suite's rule, UTF-8 when
// valid, else Latin-1. The BSTR itself is freed with its row (release_texts).
json s(BSTR text) {
    // Kept apart from an empty text: null prints as null, a text of length 0 as "".
    if (text == nullptr) return nullptr;
    std::uint32_t length = 0;  // a BSTR's byte count sits just before its text
    std::memcpy(&length, text - sizeof length, sizeof length);
    // The text is taken by its stored length and not up to a zero byte, so a zero byte inside it
    // does not cut it short. The result is a copy that stays valid after the BSTR is freed.
    return platform::bytes_to_text(std::string_view(text, length));
}

// A text taken and freed at once (a page of a path).
json take(BSTR text) {
    // Copy first, free second: s() reads the BSTR's memory.
    json out = s(text);
    Lv2_FreeBstr(text);
    return out;
}

// Frees the texts of a row, whether it was printed or not: one overload per record, made from
// its field list, so every text field is freed.
void free_text(BSTR text) {
    // Text fields may be null, and those are passed over.
    if (text != nullptr) Lv2_FreeBstr(text);
}
// Works on a parameter that must be called r, as it is in the function LV2DRIVE_RELEASE_TEXTS
// generates.
#define LV2DRIVE_FREE_TEXT(field) free_text(r.field);
// The kinds that own no memory expand to nothing, but each needs its macro because the name is
// pasted together from the kind. A new kind in the field lists fails to compile until it is
// defined here.
#define LV2DRIVE_FREE_COUNT(field)
#define LV2DRIVE_FREE_NUMBER(field)
#define LV2DRIVE_FREE_TIME(field)
#define LV2DRIVE_FREE_RESERVED(field)
// Picks the macro by the field's kind: a field url of kind TEXT becomes LV2DRIVE_FREE_TEXT(url),
// and so free_text(r.url);.
#define LV2DRIVE_FREE_FIELD(field, kind) LV2DRIVE_FREE_##kind(field)
// The cast to void keeps a record without text fields from raising an unused-parameter warning,
// and maybe_unused does the same for records no report releases.
#define LV2DRIVE_RELEASE_TEXTS(Record)                     \
    [[maybe_unused]] void release_texts(const Record& r) { \
        (void)r;                                           \
        LV2_FIELDS_##Record(LV2DRIVE_FREE_FIELD)           \
    }
// Generates one release_texts() per row record. The templates below call it by that name and
// overload resolution picks the right one, so a record missing from this list cannot be used with
// them.
LV2_ROW_RECORDS(LV2DRIVE_RELEASE_TEXTS)
#undef LV2DRIVE_RELEASE_TEXTS

// ---- Columns -----------------------------------------------------------------------------------

// A field of a row record as it is printed: its JSON name (the field's own unless a report names
// it otherwise), whether it is a count, and how its value reads.
template <class Row>
struct Column {
    // A std::string and not a pointer, so each column owns its name; pick() replaces it in its own
    // copy.
    std::string name;
    bool is_count = false;
    std::function<json(const Row&)> value;
};
template <class Row>
using Columns = std::vector<Column<Row>>;

// The value of a field of a packed record: copied out, since the field need not sit at its
// type's alignment.
template <class Row, class T>
T field_value(const Row& r, T Row::*field) {
    // T follows from the member pointer, so the same copy serves texts, counts and integers of any
    // width.
    T value;
    std::memcpy(&value, &(r.*field), sizeof value);
    return value;
}

// The three makers below differ in how a value reads and in the is_count flag. This one copies the
// text through s(), so the JSON value does not depend on the row afterwards.
template <class Row>
Column<Row> text(const char* name, BSTR Row::*field) {
    return {name, false, [field](const Row& r) { return s(field_value(r, field)); }};
}
// The only maker that sets is_count, which is what counts_of() selects by. The value goes through
// n() to undo the Currency scale.
template <class Row>
Column<Row> count(const char* name, Lv2Currency Row::*field) {
    return {name, true, [field](const Row& r) -> json { return n(field_value(r, field)); }};
}
// Takes any integer field as it stands, without the Currency scale. As it is not flagged as a
// count, it stays out of the totals built with counts_of().
template <class Row, class Integer>
Column<Row> number(const char* name, Integer Row::*field) {
    return {name, false, [field](const Row& r) -> json { return field_value(r, field); }};
}

// Every field of a record but the reserved ones, by the record's field list.
template <class Row>
Columns<Row> record_columns();
// The field's own name becomes its JSON key, so renaming a field in the record list renames it in
// the output. The trailing comma separates the entries of the initialiser list, where one after
// the last entry is allowed.
#define LV2DRIVE_COLUMN_TEXT(field) text(#field, &R::field),
#define LV2DRIVE_COLUMN_COUNT(field) count(#field, &R::field),
#define LV2DRIVE_COLUMN_NUMBER(field) number(#field, &R::field),
// A time is printed as the plain number the engine gives, not as a date.
#define LV2DRIVE_COLUMN_TIME(field) number(#field, &R::field),
// Reserved fields produce no column, so they are never printed and pick() cannot find them either.
#define LV2DRIVE_COLUMN_RESERVED(field)
#define LV2DRIVE_COLUMN(field, kind) LV2DRIVE_COLUMN_##kind(field)
// R is the name the column macros use for the record; the alias binds it for one specialisation at
// a time.
#define LV2DRIVE_RECORD_COLUMNS(Record)                         \
    template <>                                                 \
    [[maybe_unused]] Columns<Record> record_columns<Record>() { \
        using R = Record;                                       \
        return {LV2_FIELDS_##Record(LV2DRIVE_COLUMN)};          \
    }
// Defines record_columns() for each row record, from the same list that produced release_texts().
// What is printed and what is freed therefore come from one description of the record.
LV2_ROW_RECORDS(LV2DRIVE_RECORD_COLUMNS)
#undef LV2DRIVE_RECORD_COLUMNS

// Every field of the record.
template <class Row>
Columns<Row> all() {
    // Built once per record type at first use. Callers get a copy, so they can rename or drop
    // columns without touching the shared list.
    static const Columns<Row> columns = record_columns<Row>();
    return columns;
}

// The count fields of the record (what most totals records carry).
template <class Row>
Columns<Row> counts_of() {
    // Keeps the record's own field order and names; texts, plain numbers and times are left out.
    Columns<Row> out;
    for (const Column<Row>& c : all<Row>())
        if (c.is_count) out.push_back(c);
    return out;
}

// A field of the record picked by its name, printed under another name when `as` is given.
struct Pick {
    // Left without a second name, as in {"visits"}, the column keeps the field's name; {"count1",
    // "visits"} prints the field count1 as "visits".
    const char* field;
    const char* as = nullptr;
};

// The picked fields, in that order. A name the record lacks is a mistake of this table: the
// program stops at once rather than print a report without it.
template <class Row>
Columns<Row> pick(std::initializer_list<Pick> picks) {
    Columns<Row> out;
    for (const Pick& p : picks) {
        bool found = false;
        for (const Column<Row>& c : all<Row>()) {
            // Compares the contents of the names, not pointers, since c.name is a std::string.
            if (c.name != p.field) continue;
            out.push_back(c);
            // Changes only the copy just added; the record's shared column list keeps the original
            // name.
            if (p.as != nullptr) out.back().name = p.as;
            found = true;
        }
        // For the column lists defined at namespace scope this happens before main() starts, for
        // the others when the report table is built.
        if (!found) std::abort();
    }
    return out;
}

// Reads the row only through the columns, so the caller may release its texts afterwards. The JSON
// object sorts its keys, so the order of the columns does not show in the output.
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
    // Set by read_report() before the rows are read.
    std::size_t keep = 0;
    // Raised by keep_row() for kept and dropped rows alike. With keep at 2 and a list of 5 rows,
    // the first two calls answer true, the other three false, and this ends at 5. It stays 0 for
    // fixed tables, which do not call keep_row().
    std::size_t counted = 0;
    json rows = json::array();
    json totals = json::object();

    // Whether the next row of a list is kept (every row is still read and counted).
    bool keep_row() { return counted++ < keep; }
};

using ReadRows = std::function<void(Report&)>;
using ReadTotals = std::function<json()>;

// Mirrors the engine's Next exports. The row is written into the caller's record, so the readers
// here do not use the returned pointer.
template <class Row>
using NextFn = std::function<Row*(Row*, int32_t*)>;

// A sorted list: InitResults, then Next until more is 0.
template <class Row>
ReadRows list(std::function<int32_t()> init, NextFn<Row> next, Columns<Row> columns) {
    // Captures by value, because the function runs long after the arguments it was built from are
    // gone.
    return [=](Report& report) {
        // An init that answers 0 offers nothing to read, and the report keeps its empty rows.
        if (init() == 0) return;
        for (;;) {
            // A fresh zeroed record for each call, so no text pointer of the previous row, already
            // freed, can be released a second time.
            Row r{};
            int32_t more = 0;
            next(&r, &more);
            // `more` says whether this call delivered a row, not whether another follows. It is
            // therefore tested before the record is used, and the last call adds nothing.
            if (!more) break;
            if (report.keep_row()) report.rows.push_back(fields(r, columns));
            // Outside the condition above, so rows beyond the limit are freed too. It must come
            // after fields(), which reads the same texts.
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
        // As in list(): nothing to read, so no rows and a count of 0.
        if (init() == 0) return;
        for (;;) {
            Outer o{};
            int32_t more = 0;
            next_outer(&o, &more);
            if (!more) break;
            if (!report.keep_row()) {
                // The dropped row still owns its texts, so they are freed before going on. The
                // loop continues to the end of the outer list to get the full count.
                release_texts(o);
                continue;
            }
            // The outer row is copied to JSON and released before its inner rows are read, so at
            // no time are texts of both levels waiting to be freed.
            json row = fields(o, outer_columns);
            release_texts(o);
            json inner = json::array();
            // The inner export has no argument naming its outer row, so this list must be read to
            // its end before the next outer row is fetched. The row limit applies to outer rows
            // only; the inner rows of a kept one are all read.
            for (;;) {
                Inner i{};
                int32_t inner_more = 0;
                next_inner(&i, &inner_more);
                if (!inner_more) break;
                inner.push_back(fields(i, inner_columns));
                release_texts(i);
            }
            // Added under the given name even when the inner list was empty, so kept rows have the
            // same keys throughout.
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
        // The path is counted but its pages are not fetched, as with the inner rows in
        // two_level().
        if (!report.keep_row()) continue;
        json pages = json::array();
        for (;;) {
            int32_t page_more = 0;
            // The page is only looked at once page_more says that this call delivered one.
            BSTR page = ReportPathAnalysis_NextVisitPage(&page_more);
            if (!page_more) break;
            // take() copies the page's text and frees it in one step, since a page arrives as a
            // bare text and not within a record.
            pages.push_back(take(page));
        }
        report.rows.push_back(
            {{"visits", n(r.visits)}, {"page_count", r.page_count}, {"pages", std::move(pages)}});
    }
}

// A fixed table of count rows, each keyed by its number (day, hour, bucket).
ReadRows fixed(const char* key, int count, std::function<json(int)> row) {
    // The number of rows is known in advance, so there is no init or end flag. All rows are built
    // whatever the limit is, and read_report() shortens the list later: 24 hours with a limit of 5
    // still give a row_count of 24.
    return [=](Report& report) {
        for (int i = 0; i < count; ++i) {
            json r = row(i);
            // Added after the row is built, so the row functions need not know the name of their
            // key. The numbers start at 0.
            r[key] = i;
            report.rows.push_back(std::move(r));
        }
    };
}

// Totals read into a record.
template <class Row>
ReadTotals record_totals(std::function<Row*(Row*)> totals, Columns<Row> columns) {
    // The totals counterpart of list(): one zeroed record, filled by the engine, copied to JSON
    // and then released.
    return [=] {
        Row t{};
        totals(&t);
        json out = fields(t, columns);
        // Frees the texts the engine may have put in the totals record, even when the chosen
        // columns print only its counts.
        release_texts(t);
        return out;
    };
}

// Totals answered as counts, one export each.
ReadTotals counts(std::vector<std::pair<const char*, Lv2Currency (*)()>> items) {
    // Holds function pointers and calls them only when the report is read; at the time the table
    // is built there would be nothing to gather.
    return [=] {
        json out = json::object();
        for (const auto& [name, read] : items) out[name] = n(read());
        return out;
    };
}

// Numbered items (1 to the count) after an init export.
ReadTotals items(std::function<void()> init, Lv2Currency (*get)(int32_t, int32_t*),
                 std::vector<const char*> names) {
    // The order of the names is the engine's numbering, so a name inserted in the middle would
    // shift those after it onto the wrong figures. In the summary report "visitors_more_visits" is
    // the third name and is read as item 3.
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

// ---- Columns shared by several reports -------------------------------------------------------

const Columns<Lv2HostRow> kDomain = pick<Lv2HostRow>({{"name"}, {"visits"}, {"hits"}});
// The inner rows of both bad-URL and bad-referrer reports. Lists like this are built before main()
// starts, which works because all() creates the record's columns at first use.
const Columns<Lv2ReservedTextCountRow> kReferrerCount =
    pick<Lv2ReservedTextCountRow>({{"text", "referrer"}, {"count"}});
// The totals of the longest and the shortest viewing times. It names its two fields instead of
// using counts_of(), which would take whatever counts the record has.
const Columns<Lv2ViewingTimeRow> kViewingTotals =
    pick<Lv2ViewingTimeRow>({{"page_views"}, {"total_seconds"}});

// ---- The table of reports ----------------------------------------------------------------------

struct ReportReader {
    // The report's number in the engine, its place in the table and its place in kLv2ReportIds;
    // report_readers() checks the second.
    std::int32_t index = 0;
    // An empty function tests as false, so read_report() skips a part that was left out.
    ReadRows rows = nullptr;      // none: the report has no rows
    ReadTotals totals = nullptr;  // read after the rows; none: no totals
};

// Eleven reports share these exports, and the index tells the engine which one is meant.
ReportReader top_content(std::int32_t index) {
    return {.index = index,
            .rows = list<Lv2TopContentRow>([index] { return Report_TopContent_InitResults(index); },
                                           [index](Lv2TopContentRow* r, int32_t* more) {
                                               // The export takes the index between its other two
                                               // arguments, so it needs this wrapper to fit the
                                               // shape list() expects.
                                               return Report_TopContent_NextResult(r, index, more);
                                           },
                                           all<Lv2TopContentRow>()),
            .totals = record_totals<Lv2TopContentRow>(
                [index](Lv2TopContentRow* r) { return Report_TopContent_Totals(r, index); },
                counts_of<Lv2TopContentRow>())};
}

// Only the init call names the report; the calls for the next row and for the totals take no
// index. One domain report must therefore be read completely, totals included, before the next is
// initialised, which the order of reading in read_report() ensures.
ReportReader domains(std::int32_t index) {
    return {.index = index,
            .rows = list<Lv2HostRow>([index] { return ReportsDomains_InitResults(index); },
                                     ReportsDomains_NextResult, kDomain),
            .totals = record_totals<Lv2HostRow>(ReportsDomains_Totals, counts_of<Lv2HostRow>())};
}

// A list of browser or operating-system versions (kind: LV2_BRAND_* or LV2_VERSIONS_*); totals
// beside the visits as the report has them.
ReportReader versions(std::int32_t index, std::int32_t kind,
                      std::vector<std::pair<const char*, Lv2Currency (*)()>> more_totals = {}) {
    // The visits total heads the list and any further totals follow. The export takes no kind, so
    // it too is called only after the rows have been initialised for this one.
    more_totals.insert(more_totals.begin(), {"visits", ReportBrandVersions_Totals});
    return {
        .index = index,
        .rows = list<Lv2BrandVersionRow>([kind] { return ReportBrandVersions_InitResults(kind); },
                                         ReportBrandVersions_NextResult, all<Lv2BrandVersionRow>()),
        .totals = counts(std::move(more_totals))};
}

// One row per report, in index order (some families can be read only once per run, in this
// order).
std::vector<ReportReader> report_readers() {
    // The shapes above store the exports and columns here without calling the report exports; the
    // reading happens later, entry by entry.
    std::vector<ReportReader> table = {
        {.index = LV2_REPORT_SUMMARY_DATA,
         .totals = items([] { ReportSummaryData_Init(); }, ReportSummaryData_GetResult,
                         {"visitors", "visitors_one_visit", "visitors_more_visits",
                          "average_visit_seconds", "median_visit_seconds"})},
        {.index = LV2_REPORT_TOTALS_BY_DAY_OF_WEEK,
         .rows = fixed("day", 7,
                       [](int d) {
                           // The record outlives the call that fills it, and fields() copies from
                           // the returned row before the function ends.
                           Lv2TimeTripleRow r{};
                           return fields(*ReportTotalsByDayOfWeek_GetResult(&r, d),
                                         all<Lv2TimeTripleRow>());
                       }),
         .totals = record_totals<Lv2TimeTripleRow>(ReportTotalsByDayOfWeek_Totals,
                                                   all<Lv2TimeTripleRow>())},
        {.index = LV2_REPORT_TOTALS_BY_DAY,
         .rows = list<Lv2TotalsByDayRow>(ReportTotalsByDay_InitResults,
                                         ReportTotalsByDay_NextResult, all<Lv2TotalsByDayRow>()),
         .totals = record_totals<Lv2TotalsByDayRow>(ReportTotalsByDay_Totals,
                                                    counts_of<Lv2TotalsByDayRow>())},
        {.index = LV2_REPORT_TOTALS_BY_HOUR,
         .rows = fixed("hour", 24,
                       [](int h) {
                           Lv2TimeTripleRow r{};
                           return fields(*ReportTotalsByHour_GetResult(&r, h),
                                         all<Lv2TimeTripleRow>());
                       }),
         .totals =
             record_totals<Lv2TimeTripleRow>(ReportTotalsByHour_Totals, all<Lv2TimeTripleRow>())},
        top_content(LV2_REPORT_TOP_URLS),
        top_content(LV2_REPORT_TOP_OTHER_FILES),
        top_content(LV2_REPORT_TOP_PAGE_VIEWS),
        top_content(LV2_REPORT_TOP_IMAGES),
        top_content(LV2_REPORT_TOP_DOWNLOADS),
        {.index = LV2_REPORT_TOP_SCRIPTS,
         .rows = list<Lv2TopScriptsRow>(ReportTopScripts_InitResults, ReportTopScripts_NextResult,
                                        all<Lv2TopScriptsRow>()),
         .totals = record_totals<Lv2TopScriptsRow>(ReportTopScripts_Totals,
                                                   counts_of<Lv2TopScriptsRow>())},
        top_content(LV2_REPORT_TOP_MEDIA_FILES),
        top_content(LV2_REPORT_TOP_SUPPORT_FILES),
        top_content(LV2_REPORT_TOP_PRIVATE_FILES),
        top_content(LV2_REPORT_TOP_WEB_SERVICES),
        top_content(LV2_REPORT_TOP_ATTACKS),
        top_content(LV2_REPORT_TOP_DIRECTORIES),
        {.index = LV2_REPORT_PAGES_VIEWED_LONGEST,
         .rows =
             list<Lv2ViewingTimeRow>(ReportPagesViewedLongest_InitResults,
                                     ReportPagesViewedLongest_NextResult, all<Lv2ViewingTimeRow>()),
         .totals =
             record_totals<Lv2ViewingTimeRow>(ReportPagesViewedLongest_Totals, kViewingTotals)},
        {.index = LV2_REPORT_PAGES_VIEWED_SHORTEST,
         .rows = list<Lv2ViewingTimeRow>(ReportPagesViewedShortest_InitResults,
                                         ReportPagesViewedShortest_NextResult,
                                         all<Lv2ViewingTimeRow>()),
         .totals =
             record_totals<Lv2ViewingTimeRow>(ReportPagesViewedShortest_Totals, kViewingTotals)},
        {.index = LV2_REPORT_ENTRY_PAGES,
         .rows = list<Lv2EntryExitRow>(ReportEntryPages_InitResults, ReportEntryPages_NextResult,
                                       all<Lv2EntryExitRow>()),
         .totals =
             record_totals<Lv2EntryExitRow>(ReportEntryPages_Totals, counts_of<Lv2EntryExitRow>())},
        {.index = LV2_REPORT_EXIT_PAGES,
         .rows = list<Lv2EntryExitRow>(ReportExitPages_InitResults, ReportExitPages_NextResult,
                                       all<Lv2EntryExitRow>()),
         .totals =
             record_totals<Lv2EntryExitRow>(ReportExitPages_Totals, counts_of<Lv2EntryExitRow>())},
        {.index = LV2_REPORT_VISITS_SUMMARY,
         .rows = fixed("day", 7,
                       [](int d) -> json {
                           // Three separate counts, filled in the order hits, visits, visitors;
                           // they start at 0 in case the call leaves one untouched.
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
         .rows = list<Lv2VisitsPerDayRow>(ReportVisitsPerDay_InitResults,
                                          ReportVisitsPerDay_NextResult, all<Lv2VisitsPerDayRow>()),
         .totals = record_totals<Lv2VisitsPerDayRow>(
             ReportVisitsPerDay_Totals, pick<Lv2VisitsPerDayRow>({{"visits"}, {"visitors"}}))},
        {.index = LV2_REPORT_VISIT_DURATIONS,
         .rows = fixed("bucket", 32,
                       [](int b) -> json {
                           // The same pattern with two counts: v receives the visits and p the
                           // page views of the bucket.
                           Lv2Currency v = 0, p = 0;
                           ReportVisitDurations_GetResult(b, &v, &p);
                           return {{"visits", n(v)}, {"page_views", n(p)}};
                       }),
         .totals =
             [] {
                 // The totals come from the same export as the rows, called with a number no
                 // bucket has.
                 Lv2Currency v = 0, p = 0;
                 ReportVisitDurations_GetResult(-1, &v, &p);  // outside 0 to 31: the sums
                 return json{{"visits", n(v)}, {"page_views", n(p)}};
             }},
        {.index = LV2_REPORT_PATH_ANALYSIS,
         .rows = path_rows,
         .totals = record_totals<Lv2PathRow>(ReportPathAnalysis_Totals, counts_of<Lv2PathRow>())},
        {.index = LV2_REPORT_VISITOR_DNS_NAMES,
         .rows = list<Lv2HostRow>(ReportVisitorDnsNames_InitResults,
                                  ReportVisitorDnsNames_NextResult, all<Lv2HostRow>()),
         .totals =
             record_totals<Lv2HostRow>(ReportVisitorDnsNames_Totals, counts_of<Lv2HostRow>())},
        domains(LV2_REPORT_TOP_LEVEL_DOMAINS),
        domains(LV2_REPORT_PRIMARY_DOMAINS),
        domains(LV2_REPORT_SECONDARY_DOMAINS),
        {.index = LV2_REPORT_REFERRERS,
         .rows = list<Lv2ReferrerRow>(
             ReportReferrers_InitResults, ReportReferrers_NextResult,
             pick<Lv2ReferrerRow>({{"referrer"}, {"count1", "visits"}, {"count2", "hits"}})),
         .totals = record_totals<Lv2ReferrerRow>(
             ReportReferrers_Totals,
             pick<Lv2ReferrerRow>({{"count1", "visits"}, {"count2", "hits"}}))},
        {.index = LV2_REPORT_ORIGINATING_REFERRERS,
         .rows = list<Lv2ReferrerRow>(
             ReportOriginatingReferrers_InitResults, ReportOriginatingReferrers_NextResult,
             pick<Lv2ReferrerRow>({{"referrer"}, {"count1", "originating_visits"}})),
         .totals = record_totals<Lv2ReferrerRow>(
             ReportOriginatingReferrers_Totals,
             pick<Lv2ReferrerRow>({{"count1", "originating_visits"}}))},
        {.index = LV2_REPORT_PARASITE_PAGES,
         .rows = list<Lv2ParasiteRow>(ReportParasitePages_InitResults,
                                      ReportParasitePages_NextResult, all<Lv2ParasiteRow>()),
         .totals = record_totals<Lv2ParasiteRow>(ReportParasitePages_Totals,
                                                 counts_of<Lv2ParasiteRow>())},
        {.index = LV2_REPORT_SEARCH_PHRASES,
         .rows =
             list<Lv2SearchPhraseRow>(ReportSearchPhrases_InitResults,
                                      ReportSearchPhrases_NextResult, all<Lv2SearchPhraseRow>()),
         .totals = record_totals<Lv2SearchPhraseRow>(ReportSearchPhrases_Totals,
                                                     counts_of<Lv2SearchPhraseRow>())},
        {.index = LV2_REPORT_SEARCH_ENGINES_PER_PHRASE,
         .rows = two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
             ReportSearchEnginesPerPhrase_InitResults, ReportSearchEnginesPerPhrase_NextPhrase,
             ReportSearchEnginesPerPhrase_NextEngine, all<Lv2SearchPhraseOuterRow>(), "engines",
             all<Lv2SearchNamedRow>()),
         .totals = record_totals<Lv2SearchPhraseOuterRow>(ReportSearchEnginesPerPhrase_Totals,
                                                          counts_of<Lv2SearchPhraseOuterRow>())},
        {.index = LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE,
         .rows = two_level<Lv2SearchPhraseOuterRow, Lv2SearchNamedRow>(
             ReportSearchProvidersPerPhrase_InitResults, ReportSearchProvidersPerPhrase_NextPhrase,
             ReportSearchProvidersPerPhrase_NextProvider, all<Lv2SearchPhraseOuterRow>(),
             "providers", all<Lv2SearchNamedRow>()),
         .totals = record_totals<Lv2SearchPhraseOuterRow>(ReportSearchProvidersPerPhrase_Totals,
                                                          counts_of<Lv2SearchPhraseOuterRow>())},
        {.index = LV2_REPORT_SEARCH_ENGINES,
         .rows =
             list<Lv2SearchEngineRow>(ReportSearchEngines_InitResults,
                                      ReportSearchEngines_NextResult, all<Lv2SearchEngineRow>()),
         .totals = record_totals<Lv2SearchEngineRow>(ReportSearchEngines_Totals,
                                                     counts_of<Lv2SearchEngineRow>())},
        {.index = LV2_REPORT_SEARCH_PHRASES_PER_ENGINE,
         .rows = two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
             ReportSearchPhrasesPerEngine_InitResults, ReportSearchPhrasesPerEngine_NextEngine,
             ReportSearchPhrasesPerEngine_NextPhrase, all<Lv2SearchNamedOuterRow>(), "phrases",
             all<Lv2SearchPhraseRow>()),
         .totals = record_totals<Lv2SearchNamedOuterRow>(ReportSearchPhrasesPerEngine_Totals,
                                                         counts_of<Lv2SearchNamedOuterRow>())},
        {.index = LV2_REPORT_SEARCH_PROVIDERS,
         .rows =
             list<Lv2SearchNamedRow>(ReportSearchProviders_InitResults,
                                     ReportSearchProviders_NextResult, all<Lv2SearchNamedRow>()),
         .totals = record_totals<Lv2SearchNamedRow>(ReportSearchProviders_Totals,
                                                    counts_of<Lv2SearchNamedRow>())},
        {.index = LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER,
         .rows = two_level<Lv2SearchNamedOuterRow, Lv2SearchPhraseRow>(
             ReportSearchPhrasesPerProvider_InitResults,
             ReportSearchPhrasesPerProvider_NextProvider, ReportSearchPhrasesPerProvider_NextPhrase,
             all<Lv2SearchNamedOuterRow>(), "phrases", all<Lv2SearchPhraseRow>()),
         .totals = record_totals<Lv2SearchNamedOuterRow>(ReportSearchPhrasesPerProvider_Totals,
                                                         counts_of<Lv2SearchNamedOuterRow>())},
        {.index = LV2_REPORT_BANDWIDTH_BY_CONTENT_TYPE,
         .rows = list<Lv2BandwidthByContentTypeRow>(ReportBandwidthByContentType_InitResults,
                                                    ReportBandwidthByContentType_NextResult,
                                                    all<Lv2BandwidthByContentTypeRow>()),
         .totals = record_totals<Lv2BandwidthByContentTypeRow>(
             ReportBandwidthByContentType_Totals, counts_of<Lv2BandwidthByContentTypeRow>())},
        {.index = LV2_REPORT_BANDWIDTH_BY_FILE,
         .rows = list<Lv2TopContentRow>(ReportBandwidthByFile_InitResults,
                                        ReportBandwidthByFile_NextResult, all<Lv2TopContentRow>()),
         .totals = record_totals<Lv2TopContentRow>(ReportBandwidthByFile_Totals,
                                                   counts_of<Lv2TopContentRow>())},
        {.index = LV2_REPORT_BANDWIDTH_BY_DAY,
         .rows = list<Lv2BandwidthByDayRow>(ReportBandwidthByDay_InitResults,
                                            ReportBandwidthByDay_NextResult,
                                            all<Lv2BandwidthByDayRow>()),
         .totals = record_totals<Lv2BandwidthByDayRow>(ReportBandwidthByDay_Totals,
                                                       counts_of<Lv2BandwidthByDayRow>())},
        {.index = LV2_REPORT_BANDWIDTH_BY_HOUR,
         .rows = fixed("hour", 24,
                       [](int h) -> json {
                           Lv2Currency received = 0, sent = 0;
                           ReportBandwidthByHour_GetResult(h, &received, &sent);
                           return {{"bytes_received", n(received)}, {"bytes_sent", n(sent)}};
                       }),
         .totals =
             [] {
                 // The totals export fills two separate counts, not a record, so record_totals()
                 // does not fit and the object is put together by hand.
                 Lv2Currency received = 0, sent = 0;
                 ReportBandwidthByHour_Totals(&received, &sent);
                 return json{{"bytes_received", n(received)}, {"bytes_sent", n(sent)}};
             }},
        {.index = LV2_REPORT_USER_AGENT_CATEGORIES,
         .rows = list<Lv2UserAgentCategoryRow>(ReportUserAgentCategories_InitResults,
                                               ReportUserAgentCategories_NextResult,
                                               all<Lv2UserAgentCategoryRow>()),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_USER_AGENT_DETAIL,
         .rows = list<Lv2UserAgentRow>(ReportUserAgentDetail_InitResults,
                                       ReportUserAgentDetail_NextResult, all<Lv2UserAgentRow>()),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_UNRECOGNIZED_USER_AGENTS,
         .rows =
             list<Lv2UserAgentRow>(ReportUnrecognizedUserAgents_InitResults,
                                   ReportUnrecognizedUserAgents_NextResult, all<Lv2UserAgentRow>()),
         .totals = counts({{"visits", ReportsUserAgents_TotalVisits}})},
        {.index = LV2_REPORT_BROWSERS_BY_BRAND,
         .rows =
             list<Lv2BrowserBrandRow>(ReportBrowsersByBrand_InitResults,
                                      ReportBrowsersByBrand_NextResult, all<Lv2BrowserBrandRow>()),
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
             pick<Lv2ReservedTextCountRow>({{"text", "url"}, {"count", "hits"}}), "referrers",
             kReferrerCount),
         .totals = record_totals<Lv2ReservedTextCountRow>(
             ReportBadUrls_Totals, pick<Lv2ReservedTextCountRow>({{"count", "hits"}}))},
        {.index = LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES,
         .rows = two_level<Lv2BadReferrerEngineRow, Lv2ReservedTextCountRow>(
             ReportBadReferrers_InitResults, ReportBadReferrers_NextSearchEngine,
             ReportBadReferrers_NextReferrer, all<Lv2BadReferrerEngineRow>(), "referrers",
             kReferrerCount),
         .totals = counts({{"bad_referrer_hits", ReportBadReferrers_Totals}})},
        {.index = LV2_REPORT_ERRORS,
         .rows = two_level<Lv2ErrorCodeRow, Lv2TextCountReservedRow>(
             ReportErrors_InitResults, ReportErrors_NextCode, ReportErrors_NextUrl,
             all<Lv2ErrorCodeRow>(), "urls",
             pick<Lv2TextCountReservedRow>({{"text", "url"}, {"count"}})),
         .totals = counts({{"count", ReportErrors_Totals}})},
        {.index = LV2_REPORT_SCRIPT_ERRORS,
         .rows = two_level<Lv2TextCountReservedRow, Lv2ScriptErrorDetailRow>(
             ReportScriptErrors_InitResults, ReportScriptErrors_NextUrl,
             ReportScriptErrors_NextQueryCodeHits,
             pick<Lv2TextCountReservedRow>({{"text", "url"}, {"count", "hits"}}), "details",
             all<Lv2ScriptErrorDetailRow>()),
         .totals = counts({{"hits", ReportScriptErrors_Totals}})},
        // A fixed page of the analyser: nothing counted.
        {.index = LV2_REPORT_ERROR_CODES},
    };
    // The table itself is the order of reading: row i is report i.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].index != static_cast<std::int32_t>(i)) std::abort();
    // The check above compares positions: with the entry for report 4 left out, report 5 would
    // stand at position 4 and the program would stop. It does not compare the length, so a report
    // added at the end of the engine's list needs its own entry here.
    return table;
}

// Builds the finished object for one report: index, id, row count, totals and at most `keep` rows.
json read_report(const ReportReader& reader, std::size_t keep) {
    Report report;
    report.keep = keep;
    // The order matters: several totals exports take no argument that names the report and follow
    // on the init made while reading the rows.
    if (reader.rows) reader.rows(report);
    if (reader.totals) report.totals = reader.totals();
    json out = {{"index", reader.index}, {"id", kLv2ReportIds[reader.index]}};
    // Fixed tables fill their rows directly; lists count every row they read.
    out["row_count"] = report.counted != 0 ? report.counted : report.rows.size();
    // Only fixed tables can be longer than the limit here, since lists stop storing rows once they
    // reach it. Without a limit `keep` is SIZE_MAX and the condition is false, so the cast below
    // never sees that value.
    if (report.rows.size() > keep)
        report.rows.erase(report.rows.begin() + static_cast<std::ptrdiff_t>(keep),
                          report.rows.end());
    // An empty object when the report has no totals, so the key is present either way.
    out["totals"] = std::move(report.totals);
    out["rows"] = std::move(report.rows);
    return out;
}

}  // namespace

// run() calls this after the options and lists are set and before the first log is added, so that
// the reports can gather data while the lines are processed.
void enable_all_reports() {
    for (int32_t i = 0; i < LV2_REPORT_COUNT; ++i) Reports_InitReport(i, i, 1);
}

json read_all_reports(std::size_t keep_rows) {
    // Turns "0 means all" into a limit no list can reach, so that the code above needs no special
    // case.
    const std::size_t keep = keep_rows == 0 ? SIZE_MAX : keep_rows;
    json reports = json::array();
    // A report that cannot be read whole (no memory) is named with the reason; the others are
    // still read and printed.
    for (const ReportReader& reader : report_readers()) {
        // read_report() returns a finished object before anything is appended, so a report that
        // fails halfway leaves no partial entry in the array.
        try {
            reports.push_back(read_report(reader, keep));
        } catch (const std::exception& e) {
            // Has the same keys as a normal report plus "error", so print_reports_text() can read
            // it without special handling.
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
        // An indent of -1 puts the value on one line. The error handler replaces invalid UTF-8,
        // where the default would throw.
        return j.dump(-1, ' ', false, json::error_handler_t::replace);
    };
    for (const json& r : reports) {
        // The count is that of the whole report, not of the rows kept: a list of 340 rows read
        // with a limit of 5 is announced as 340 and followed by at most 5.
        std::printf("\n[%d] %s: %zu rows\n", r["index"].get<int>(),
                    r["id"].get<std::string>().c_str(), r["row_count"].get<std::size_t>());
        // Printed right under the heading, because such a report has a count of 0 and would
        // otherwise look like one without data.
        if (r.contains("error"))
            std::printf("  not read: %s\n", r["error"].get<std::string>().c_str());
        // Reports without totals, and those that failed, carry an empty object and get no line.
        if (!r["totals"].empty()) std::printf("  totals: %s\n", text(r["totals"]).c_str());
        std::size_t shown = 0;
        for (const json& row : r["rows"]) {
            // Applied again here because the array may hold more rows than are wanted: with
            // top_rows at 0, run() still reads one row per report and this prints none of them.
            if (shown++ >= top_rows) break;
            std::printf("  %s\n", text(row).c_str());
        }
    }
}

}  // namespace lv2drive
