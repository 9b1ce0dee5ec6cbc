/*
 * Replays a parsed report document through the calls of a statistics engine. The constructor turns
 * the XML into rows, totals and two maps of summary items, and the report methods then serve these
 * instead of computing anything. A listing report is read by its Init call, which rewinds, and
 * then its Next call until that gives nullopt; the position is one cursor shared by the listings,
 * so two of them cannot be read in turns. Nested reports also keep the current outer row and a
 * second cursor for its inner rows. Table reports skip the cursor and take a row by index. Counts
 * are fixed-point numbers scaled by 10000 and found by their document names, an absent one reading
 * as 0.
 */
#include "tests/analyser/reports/fixture_engine.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/common/xml_utils.h"

namespace reports_test {

namespace {

// Reads the whole text as a decimal number in units of 1/10000, so "12.5" becomes 125000. Empty
// text, text that is no number and a number out of range for a double give nullopt, which lets a
// caller tell them from a real 0.
std::optional<Currency> AsCurrency(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t used = 0;
    const std::string copy(text);
    try {
        const double value = std::stod(copy, &used);
        // stod stops at the first character it cannot use: "2004-05-01" would read as 2004.
        // Comparing the length it used with the full length rejects such dates and numbers with a
        // unit.
        if (used != copy.size()) return std::nullopt;
        // Rounding matters because a decimal fraction is rarely exact in binary; a product
        // slightly below a whole unit would lose that unit if it were cut.
        return static_cast<Currency>(std::llround(value * 10000.0));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The type test comes first because the callers walk raw child lists, where white space and
// comments are nodes too. The name must match exactly, including case.
bool Named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name);
}

// An absent count reads as 0, so callers that must tell absent from zero use contains instead. The
// lookup does not add an entry, as operator[] would.
Currency CountOf(const FixtureEngine::Counts& counts, std::string_view name) {
    const auto found = counts.find(name);
    return found != counts.end() ? found->second : 0;
}

// The name a count has in the documents: the field page_views of a row is PageViews.
std::string DocumentName(std::string_view field) {
    std::string name;
    // Starting with true capitalises the first letter as well, not just those after an underscore.
    bool upper = true;
    for (char c : field) {
        if (c == '_') {
            upper = true;
            continue;
        }
        // toupper is defined for unsigned char values and EOF; a plain char may be negative, hence
        // the cast.
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

// The count fields of an engine row, by the field list of its record, each from the count of its
// document name; the row's other fields are left as they are.
#define LV_FIXTURE_COUNT_COUNT(field) row.field = CountOf(counts, DocumentName(#field));
// Fields of these kinds expand to nothing and keep what the caller put in them. A new kind in a
// field list needs its own macro here, or the pasted name below will not expand.
#define LV_FIXTURE_COUNT_TEXT(field)
#define LV_FIXTURE_COUNT_NUMBER(field)
#define LV_FIXTURE_COUNT_TIME(field)
#define LV_FIXTURE_COUNT_RESERVED(field)
// Picks the macro by the kind of the field: page_views of kind COUNT becomes row.page_views =
// CountOf(counts, DocumentName("page_views")), which looks up "PageViews".
#define LV_FIXTURE_COUNT(field, kind) LV_FIXTURE_COUNT_##kind(field)
// Defines one FillCounts overload for a record. The casts to void keep a record without COUNT
// fields free of unused-parameter warnings, and maybe_unused does the same for an overload that no
// report calls.
#define LV_FIXTURE_FILL_COUNTS(Record, Row)                                           \
    [[maybe_unused]] void FillCounts(const FixtureEngine::Counts& counts, Row& row) { \
        (void)counts;                                                                 \
        (void)row;                                                                    \
        LV2_FIELDS_##Record(LV_FIXTURE_COUNT)                                         \
    }
// The overloads differ in their Row parameter, and WithCounts relies on that to reach the field
// list of the right record.
LV_ENGINE_ROWS(LV_FIXTURE_FILL_COUNTS)
#undef LV_FIXTURE_FILL_COUNTS

template <typename Row>
Row WithCounts(const FixtureEngine::Counts& counts, Row row) {
    // This overwrites the COUNT fields of the row, with 0 where the document has no such count. A
    // caller therefore presets just the other fields, such as url or date, and must not set a
    // COUNT field that it wants to keep.
    FillCounts(counts, row);
    return row;
}

// Text of a node including its descendants, unlike OwnText. It also serves attributes, which
// callers cast to xmlNode: libxml2 lays out the leading members of both structs alike. The library
// allocates the returned text, so it is copied and then released with xmlFree.
std::string Content(xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

// Every attribute of an element that reads as a number, by name.
FixtureEngine::Counts NumericAttributes(xmlNode* element) {
    FixtureEngine::Counts counts;
    // A null element skips the loop and gives an empty map, so a caller can pass on the result of
    // a search that found nothing.
    for (xmlAttr* a = element != nullptr ? element->properties : nullptr; a; a = a->next)
        if (auto value = AsCurrency(Content(reinterpret_cast<xmlNode*>(a))))
            counts[reinterpret_cast<const char*>(a->name)] = *value;
    return counts;
}

// The pages of a Path Analysis row: VisitPagesCount of them, "" for a number no VisitPage has.
std::vector<std::string> PathPages(xmlNode* result) {
    xmlNode* path = XMLUtils::SelectSingleNode(result, "VisitPath");
    // Rows of the other reports have no VisitPath and get an empty list.
    if (path == nullptr) return {};
    // AsCurrency scales by 10000, so the division brings back the plain number: "3" is read as
    // 30000 and becomes 3. A missing or unreadable count is 0.
    const Currency count =
        AsCurrency(XMLUtils::GetAttribute(path, "VisitPagesCount", false)).value_or(0) / 10000;
    // The slots are created up front as empty strings, so a gap in the numbering stays visible as
    // "". The max keeps a negative count from turning into a huge unsigned size.
    std::vector<std::string> pages(static_cast<std::size_t>(std::max<Currency>(count, 0)));
    for (xmlNode* page = xmlFirstElementChild(path); page; page = xmlNextElementSibling(page)) {
        // An element without a usable Index gets 0 and so fails the range check below.
        const Currency index =
            AsCurrency(XMLUtils::GetAttribute(page, "Index", false)).value_or(0) / 10000;
        // Index counts from 1 and the vector from 0: page 3 goes to pages[2]. Numbers outside 1 to
        // count are dropped, and if two pages share a number the later one stays.
        if (index >= 1 && index <= count)
            pages[static_cast<std::size_t>(index - 1)] = XMLUtils::GetNodeText(page, "Uri2/Raw");
    }
    return pages;
}

// The element's own text: its text and CDATA children, not its descendants'.
std::string OwnText(xmlNode* node) {
    // An element holding "abc" and a child with the text "1" gives "abc" here, where Content would
    // give "abc1". White space between child elements counts as own text if the parser kept it.
    std::string text;
    for (xmlNode* child = node->children; child; child = child->next)
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            text += reinterpret_cast<const char*>(child->content);
    return text;
}

// The presence of an Index attribute is what marks an element as a row; its value is not looked at
// here. ReadRow depends on this to tell nested rows from plain child elements.
bool HasIndex(xmlNode* node) {
    return node->type == XML_ELEMENT_NODE && xmlHasProp(node, BAD_CAST "Index") != nullptr;
}

// Stores an attribute as text and, if it reads as a number, as a count too: Code="404" gives the
// text "404" and the count 4040000. try_emplace keeps the first value of a name, so the order in
// which ReadRow calls this decides which element wins.
void ReadAttributes(xmlNode* node, FixtureEngine::Row& row) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
        const std::string value = Content(reinterpret_cast<xmlNode*>(a));
        const std::string name = reinterpret_cast<const char*>(a->name);
        row.attributes.try_emplace(name, value);
        if (auto count = AsCurrency(value)) row.counts.try_emplace(name, *count);
    }
}

// Builds a row from an element and, by recursion, the rows nested in it. A child with an Index is
// an inner row, a child that holds such elements is a container of inner rows, and another child
// element adds its text and attributes to this row.
FixtureEngine::Row ReadRow(xmlNode* node) {
    FixtureEngine::Row row;
    // The element's own attributes are read before those of its children, so a child with an
    // attribute of the same name cannot replace them.
    ReadAttributes(node, row);
    row.text = OwnText(node);
    row.url = XMLUtils::GetNodeText(node, "Uri2/Raw");
    // A row without an address takes its query as url; ReportScriptErrors_NextQueryCodeHits gets
    // its query from there.
    if (row.url.empty()) row.url = XMLUtils::GetNodeText(node, "Query/Raw");
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (HasIndex(child)) {
            // Inner rows keep document order, which is the order NextInner serves them in.
            row.inner.push_back(ReadRow(child));
            continue;
        }
        bool container = false;
        // A container has no Index of its own, so its children have to be looked at to recognise
        // it. Its rows join the same list as the direct ones.
        for (xmlNode* grand = child->children; grand; grand = grand->next)
            if (HasIndex(grand)) {
                row.inner.push_back(ReadRow(grand));
                container = true;
            }
        // A container adds nothing but its rows; its own text and attributes are not stored.
        if (container) continue;
        // Assignment keeps the last child of a name, whereas attributes keep the first.
        row.children[reinterpret_cast<const char*>(child->name)] = Content(child);
        // Merging the child's attributes lets a converter find a name or a count on the row
        // whether the document puts it on the row element or on a plain child.
        ReadAttributes(child, row);
    }
    return row;
}

// Parasite Pages lists no row "-": the engine serves it among the others (most hits first) and
// counts it in its totals.
void ServeNoReferrerRow(xmlNode* with_no_referrer, std::vector<FixtureEngine::Row>& rows,
                        FixtureEngine::Counts& totals) {
    // The row is built by hand because the document gives it as an element among the totals, with
    // the numbers in child elements and not in attributes.
    FixtureEngine::Row row;
    row.url = "-";
    for (const char* name : {"Hits", "Bytes"})
        row.counts[name] = AsCurrency(XMLUtils::GetNodeText(with_no_referrer, name)).value_or(0);
    // Without hits, neither the rows nor the totals change.
    if (row.counts["Hits"] <= 0) return;
    // Adds to totals already read, so this must run once and after the Totals element; operator[]
    // starts a missing total at 0.
    totals["Hits"] += row.counts["Hits"];
    totals["Bytes"] += row.counts["Bytes"];
    // Finds the first row with fewer hits, which relies on the rows being sorted by falling hits.
    // Ties go after the existing rows: 5 hits among 9, 5, 2 lands between 5 and 2.
    auto place = rows.begin();
    while (place != rows.end() && CountOf(place->counts, "Hits") >= row.counts["Hits"]) ++place;
    rows.insert(place, std::move(row));
}

}  // namespace

// Walks the children of the root once for totals and rows, then does the steps that need both. The
// document is read and not freed here.
FixtureEngine::FixtureEngine(xmlDoc* fixture) {
    xmlNode* root = xmlDocGetRootElement(fixture);
    // Kept for after the loop: Totals may stand before Results, and the row can be placed only
    // once the other rows exist.
    xmlNode* with_no_referrer = nullptr;
    for (xmlNode* part = root != nullptr ? root->children : nullptr; part; part = part->next) {
        if (Named(part, "Totals")) {
            for (xmlNode* item = part->children; item; item = item->next) {
                if (Named(item, "WithNoReferrer")) with_no_referrer = item;
                // Limited to elements without child elements. The content of a nested one joins
                // its parts, so Hits 12 and Bytes 34 could read as the single number 1234.
                if (item->type == XML_ELEMENT_NODE && xmlFirstElementChild(item) == nullptr)
                    if (auto value = AsCurrency(Content(item)))
                        totals[reinterpret_cast<const char*>(item->name)] = *value;
            }
        }
        if (!Named(part, "Results")) continue;
        for (xmlNode* result = part->children; result; result = result->next) {
            // The tables' rows (hours, weekdays) carry no Index.
            if (!HasIndex(result) && !Named(result, "Result")) continue;
            Row row = ReadRow(result);
            // A row without a Date gets the day 0.
            row.day = DayTime(XMLUtils::GetAttribute(result, "Date", false));
            row.pages = PathPages(result);
            rows.push_back(std::move(row));
        }
    }
    // Changes rows and totals before a report call can read them, so the "-" row is served like
    // the others.
    if (with_no_referrer != nullptr) ServeNoReferrerRow(with_no_referrer, rows, totals);
    ReadVisitsSummary(XMLUtils::SelectSingleNode(root, "/ReportInfo/Results"),
                      XMLUtils::SelectSingleNode(root, "/ReportInfo/Totals"));
    // Absent elements and texts that are no numbers become 0, so the five items below exist for a
    // document of another report too.
    const auto text = [&](const char* xpath) {
        return AsCurrency(XMLUtils::GetNodeText(root, xpath)).value_or(0);
    };
    // The keys are the item numbers that callers pass to ReportSummaryData_GetResult; renumbering
    // them changes which value a caller receives.
    summary = {{1, text("/ReportInfo/Totals/Visitors")},
               {2, text("/ReportInfo/Results/VisitorsOnce")},
               {3, text("/ReportInfo/Results/VisitorsMultiple")},
               {4, text("/ReportInfo/Results/AverageVisitDuration")},
               {5, text("/ReportInfo/Results/MedianVisitDuration")}};
}

// Handles the one document layout whose days stand under DayResults and whose numbers are
// attributes. It runs after the general reading and replaces the totals found there.
void FixtureEngine::ReadVisitsSummary(xmlNode* results, xmlNode* totals_element) {
    xmlNode* days = XMLUtils::SelectSingleNode(results, "DayResults");
    // Documents without DayResults leave here with their rows and totals as the constructor read
    // them.
    if (days == nullptr) return;
    // Adds the days in document order, since ReportVisitsSummary_GetResultForDayIndex finds them
    // by their position in rows.
    for (xmlNode* day = xmlFirstElementChild(days); day; day = xmlNextElementSibling(day))
        rows.push_back({.url = {}, .counts = NumericAttributes(day)});
    totals = NumericAttributes(XMLUtils::SelectSingleNode(totals_element, "Total"));
    // An absent element or attribute reads as 0, so the items below are present in the map even
    // for an incomplete document.
    const auto attribute = [&](xmlNode* under, const char* path, const char* name) {
        return AsCurrency(
                   XMLUtils::GetAttribute(XMLUtils::SelectSingleNode(under, path), name, false))
            .value_or(0);
    };
    // Dates share the map with the counts, so the day's number goes through Count to get the same
    // value type.
    const auto day = [&](const char* path) {
        return Count(DayTime(
            XMLUtils::GetAttribute(XMLUtils::SelectSingleNode(results, path), "Date", false)));
    };
    // The keys are the item numbers looked up by ReportVisitsSummary_GetResult. Items 11 and 13
    // are dates, the others plain counts or indexes.
    visits_summary = {{1, attribute(totals_element, "WeekDays", "Hits")},
                      {2, attribute(totals_element, "WeekDays", "Visits")},
                      {3, attribute(totals_element, "WeekDays", "Visitors")},
                      {4, attribute(totals_element, "WeekEndDays", "Hits")},
                      {5, attribute(totals_element, "WeekEndDays", "Visits")},
                      {6, attribute(totals_element, "WeekEndDays", "Visitors")},
                      {7, attribute(results, "ByDay", "BusiestDayIndex")},
                      {8, attribute(results, "ByDay", "SlowestDayIndex")},
                      {9, attribute(results, "ByHour", "BusiestHourIndex")},
                      {10, attribute(results, "ByHour", "SlowestHourIndex")},
                      {11, day("BusiestDate")},
                      {12, attribute(results, "BusiestDate", "Visits")},
                      {13, day("SlowestDate")},
                      {14, attribute(results, "SlowestDate", "Visits")}};
}

// Text that does not parse gives 0, which is also the value of 1 January 1970. Lv2Date_localtime
// takes the number as seconds, so the unit of LvDate::DateTime has to agree with that.
EngineTime FixtureEngine::DayTime(std::string_view date_text) {
    const std::optional<LvDate::DateTime> when = LvDate::ParseDateText(date_text);
    return when ? when->time_since_epoch().count() : 0;
}

// Splits a time without applying a time zone, so the result does not depend on the machine's
// settings. The time 86400 gives tm_mday 2, tm_mon 0, tm_year 70, tm_wday 5 and tm_yday 1: Friday,
// 2 January 1970.
std::int32_t FixtureEngine::Lv2Date_localtime(EngineTime time, BrokenDownTime& out) {
    Record({__func__, {std::to_string(time)}});
    const std::chrono::sys_seconds when{std::chrono::seconds(time)};
    // floor goes to the earlier day for times before 1970 as well: -1 belongs to 31 December 1969
    // at 23:59:59. Cutting toward zero would put it on 1 January 1970.
    const auto day = std::chrono::floor<std::chrono::days>(when);
    const std::chrono::year_month_day date{day};
    const std::chrono::hh_mm_ss clock{when - day};
    // Follows the C tm conventions: months count from 0, years from 1900, weekdays from Sunday as
    // 0 and days of the year from 0.
    out = {.tm_sec = static_cast<std::int32_t>(clock.seconds().count()),
           .tm_min = static_cast<std::int32_t>(clock.minutes().count()),
           .tm_hour = static_cast<std::int32_t>(clock.hours().count()),
           .tm_mday = static_cast<std::int32_t>(static_cast<unsigned>(date.day())),
           .tm_mon = static_cast<std::int32_t>(static_cast<unsigned>(date.month())) - 1,
           .tm_year = static_cast<std::int32_t>(date.year()) - 1900,
           .tm_wday = static_cast<std::int32_t>(std::chrono::weekday(day).c_encoding()),
           .tm_yday = static_cast<std::int32_t>(
               (day - std::chrono::sys_days(date.year() / std::chrono::January / 1)).count()),
           .tm_isdst = 0};
    return 1;
}

// Starts a listing over the shared rows and returns 0 if there are none. The name comes from the
// caller because __func__ here would give "Init" to Record.
std::int32_t FixtureEngine::Init(std::string_view name, std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
    // Without the rewind, a second report on the same fixture would begin where the first one
    // stopped. The page and inner cursors are reset by the calls that fetch their outer row.
    cursor_ = 0;
    return rows.empty() ? 0 : 1;
}

// Serves the next row, or null at the end and on further calls after it. The pointer goes into
// rows, so it holds as long as that vector is not changed. After a call the cursor stands one past
// the row just served.
const FixtureEngine::Row* FixtureEngine::Next(std::string_view name,
                                              std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
    return cursor_ < rows.size() ? &rows[cursor_++] : nullptr;
}

// Records the call and nothing else; the callers take the numbers from the totals member. The
// cursor stays where it is, so totals may be asked for in the middle of a listing.
void FixtureEngine::Totals(std::string_view name, std::vector<std::string> arguments) {
    Record({name, std::move(arguments)});
}

// Shared by the entry and exit page reports, which pass their own names for the record.
std::optional<EntryExitRow> FixtureEngine::NextPage(std::string_view name) {
    const Row* row = Next(name);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, EntryExitRow{.url = row->url});
}

// Reads one total without recording a call, unlike Totals.
Currency FixtureEngine::Total(std::string_view name) const {
    return CountOf(totals, name);
}

// Decides by presence and not by value: a document with Hits of 0 gives 0, even if it has
// PageViews as well.
Currency FixtureEngine::FirstCount(const Counts& counts) {
    return counts.contains("Hits") ? CountOf(counts, "Hits") : CountOf(counts, "PageViews");
}

// The index is recorded but selects nothing; the rows are those of the fixture whatever its value.
std::int32_t FixtureEngine::Report_TopContent_InitResults(std::int32_t index) {
    return Init(__func__, {std::to_string(index)});
}

// Filled by hand because hits may come from PageViews through FirstCount, while WithCounts would
// look for a count named after the field.
std::optional<TopContentRow> FixtureEngine::Report_TopContent_NextResult(std::int32_t index) {
    const Row* row = Next(__func__, {std::to_string(index)});
    if (row == nullptr) return std::nullopt;
    const auto at = [row](const char* name) { return CountOf(row->counts, name); };
    return TopContentRow{.url = row->url,
                         .content_type = 0,
                         .hits = FirstCount(row->counts),
                         .visits = at("Visits"),
                         .bytes = at("Bytes")};
}

// Uses the same choice between Hits and PageViews as the rows, so rows and totals of one document
// agree in meaning.
TopContentRow FixtureEngine::Report_TopContent_Totals(std::int32_t index) {
    Totals(__func__, {std::to_string(index)});
    return TopContentRow{.url = {},
                         .content_type = 0,
                         .hits = FirstCount(totals),
                         .visits = Total("Visits"),
                         .bytes = Total("Bytes")};
}

std::int32_t FixtureEngine::ReportTopScripts_InitResults() {
    return Init(__func__);
}

std::optional<TopScriptsRow> FixtureEngine::ReportTopScripts_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, TopScriptsRow{.url = row->url});
}

TopScriptsRow FixtureEngine::ReportTopScripts_Totals() {
    Totals(__func__);
    return WithCounts(totals, TopScriptsRow{});
}

std::int32_t FixtureEngine::ReportBandwidthByFile_InitResults() {
    return Init(__func__);
}

// Fills the same row type as Report_TopContent_NextResult, but by field names and so without its
// PageViews fallback.
std::optional<TopContentRow> FixtureEngine::ReportBandwidthByFile_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, TopContentRow{.url = row->url});
}

TopContentRow FixtureEngine::ReportBandwidthByFile_Totals() {
    Totals(__func__);
    return WithCounts(totals, TopContentRow{});
}

std::int32_t FixtureEngine::ReportTotalsByDay_InitResults() {
    return Init(__func__);
}

// The date is the day the constructor read from the row's Date attribute; the counts follow from
// the field names.
std::optional<TotalsByDayRow> FixtureEngine::ReportTotalsByDay_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, TotalsByDayRow{.date = row->day});
}

TotalsByDayRow FixtureEngine::ReportTotalsByDay_Totals() {
    Totals(__func__);
    return WithCounts(totals, TotalsByDayRow{});
}

// Direct access by index for the table reports, which need no Init and leave the cursor alone. An
// index outside the rows gives the totals: with 24 hour rows, both -1 and 24 do. The sign is
// tested before the cast, since a negative index would become a large unsigned number.
const FixtureEngine::Counts& FixtureEngine::TableRow(std::string_view name, std::int32_t index) {
    Record({name, {std::to_string(index)}});
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return totals;
    return rows[static_cast<std::size_t>(index)].counts;
}

namespace {

// Shared by the weekday and hour tables, for a single row and for the totals alike.
TimeTripleRow Triple(const FixtureEngine::Counts& counts) {
    return WithCounts(counts, TimeTripleRow{});
}

// The document names differ from the field names: WithCounts would look for "Received", not
// "BytesReceived".
BandwidthPair Pair(const FixtureEngine::Counts& counts) {
    return BandwidthPair{.received = CountOf(counts, "BytesReceived"),
                         .sent = CountOf(counts, "BytesSent")};
}

}  // namespace

// The day is a position in rows counted from 0, so the document has to list the weekdays in the
// order the caller numbers them.
TimeTripleRow FixtureEngine::ReportTotalsByDayOfWeek_GetResult(std::int32_t day) {
    return Triple(TableRow(__func__, day));
}

TimeTripleRow FixtureEngine::ReportTotalsByDayOfWeek_Totals() {
    Totals(__func__);
    return Triple(totals);
}

TimeTripleRow FixtureEngine::ReportTotalsByHour_GetResult(std::int32_t hour) {
    return Triple(TableRow(__func__, hour));
}

TimeTripleRow FixtureEngine::ReportTotalsByHour_Totals() {
    Totals(__func__);
    return Triple(totals);
}

std::int32_t FixtureEngine::ReportVisitsPerDay_InitResults() {
    return Init(__func__);
}

std::optional<VisitsPerDayRow> FixtureEngine::ReportVisitsPerDay_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, VisitsPerDayRow{.date = row->day});
}

// Set by hand so that total_seconds stays 0 even if the document has such a total.
VisitsPerDayRow FixtureEngine::ReportVisitsPerDay_Totals() {
    Totals(__func__);
    return VisitsPerDayRow{
        .date = 0, .visits = Total("Visits"), .visitors = Total("Visitors"), .total_seconds = 0};
}

std::int32_t FixtureEngine::ReportBandwidthByDay_InitResults() {
    return Init(__func__);
}

std::optional<BandwidthByDayRow> FixtureEngine::ReportBandwidthByDay_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, BandwidthByDayRow{.date = row->day});
}

BandwidthByDayRow FixtureEngine::ReportBandwidthByDay_Totals() {
    Totals(__func__);
    return WithCounts(totals, BandwidthByDayRow{});
}

BandwidthPair FixtureEngine::ReportBandwidthByHour_GetResult(std::int32_t hour) {
    return Pair(TableRow(__func__, hour));
}

BandwidthPair FixtureEngine::ReportBandwidthByHour_Totals() {
    Totals(__func__);
    return Pair(totals);
}

// Init is still needed for its record and its rewind although its result is dropped; a caller
// without rows then gets nullopt from the first Next.
std::int32_t FixtureEngine::ReportBandwidthByContentType_InitResults() {
    (void)Init(__func__);
    return 1;  // also without rows
}

std::optional<BandwidthByContentTypeRow> FixtureEngine::ReportBandwidthByContentType_NextResult() {
    const Row* row = Next(__func__);
    if (row == nullptr) return std::nullopt;
    // The content type is a plain number and no count, so the scale is taken off again: 30000
    // becomes 3.
    return WithCounts(row->counts,
                      BandwidthByContentTypeRow{.content_type = static_cast<std::int32_t>(
                                                    CountOf(row->counts, "ContentType") / 10000)});
}

BandwidthByContentTypeRow FixtureEngine::ReportBandwidthByContentType_Totals() {
    Totals(__func__);
    return WithCounts(totals, BandwidthByContentTypeRow{});
}

// The bucket is a row position, and one outside the rows reads the totals, as TableRow defines.
VisitDurationResult FixtureEngine::ReportVisitDurations_GetResult(std::int32_t bucket) {
    const Counts& counts = TableRow(__func__, bucket);
    return VisitDurationResult{.visits = CountOf(counts, "Visits"),
                               .page_views = CountOf(counts, "PageViews")};
}

// Answers with a constant and leaves the cursor alone, because the items of this report are looked
// up by number and not listed.
std::int32_t FixtureEngine::ReportVisitsSummary_InitResults() {
    Record({__func__, {}});
    return 256;
}

// An unknown item gives nullopt, which differs from a known item whose value is 0.
std::optional<Currency> FixtureEngine::ReportVisitsSummary_GetResult(std::int32_t item) {
    Record({__func__, {std::to_string(item)}});
    const auto found = visits_summary.find(item);
    if (found == visits_summary.end()) return std::nullopt;
    return found->second;
}

// Takes the day rows that ReadVisitsSummary added, by position; an index outside them gives the
// overall totals.
DayVisitsResult FixtureEngine::ReportVisitsSummary_GetResultForDayIndex(std::int32_t day) {
    const Counts& counts = TableRow(__func__, day);
    return DayVisitsResult{.hits = CountOf(counts, "Hits"),
                           .visits = CountOf(counts, "Visits"),
                           .visitors = CountOf(counts, "Visitors")};
}

std::int32_t FixtureEngine::ReportEntryPages_InitResults() {
    return Init(__func__);
}

std::optional<EntryExitRow> FixtureEngine::ReportEntryPages_NextResult() {
    return NextPage(__func__);
}

EntryExitRow FixtureEngine::ReportEntryPages_Totals() {
    Totals(__func__);
    return WithCounts(totals, EntryExitRow{});
}

std::int32_t FixtureEngine::ReportExitPages_InitResults() {
    return Init(__func__);
}

std::optional<EntryExitRow> FixtureEngine::ReportExitPages_NextResult() {
    return NextPage(__func__);
}

EntryExitRow FixtureEngine::ReportExitPages_Totals() {
    Totals(__func__);
    return WithCounts(totals, EntryExitRow{});
}

std::int32_t FixtureEngine::ReportPagesViewedLongest_InitResults() {
    return Init(__func__);
}

std::optional<ViewingTimeRow> FixtureEngine::ReportPagesViewedLongest_NextResult() {
    return NextViewingTime(__func__);
}

ViewingTimeRow FixtureEngine::ReportPagesViewedLongest_Totals() {
    return ViewingTimeTotals(__func__);
}

std::int32_t FixtureEngine::ReportPagesViewedShortest_InitResults() {
    return Init(__func__);
}

std::optional<ViewingTimeRow> FixtureEngine::ReportPagesViewedShortest_NextResult() {
    return NextViewingTime(__func__);
}

ViewingTimeRow FixtureEngine::ReportPagesViewedShortest_Totals() {
    return ViewingTimeTotals(__func__);
}

// Common to the longest and shortest reports. The order is that of the document, as nothing is
// sorted here.
std::optional<ViewingTimeRow> FixtureEngine::NextViewingTime(std::string_view name) {
    const Row* row = Next(name);
    if (row == nullptr) return std::nullopt;
    return WithCounts(row->counts, ViewingTimeRow{.url = row->url});
}

// Average and median are left at 0 even if the document has totals of those names; just page views
// and total seconds are summed up.
ViewingTimeRow FixtureEngine::ViewingTimeTotals(std::string_view name) {
    Totals(name);
    return ViewingTimeRow{.url = {},
                          .page_views = Total("PageViews"),
                          .total_seconds = Total("TotalSeconds"),
                          .average_seconds = 0,
                          .median_seconds = 0};
}

std::int32_t FixtureEngine::ReportPathAnalysis_InitResults() {
    return Init(__func__);
}

// page_count is the number of page slots, including empty ones, so a caller can tell how many page
// calls belong to this path.
std::optional<PathRow> FixtureEngine::ReportPathAnalysis_NextResult() {
    const Row* row = Next(__func__);
    // Without this reset, the pages of a new path would start at the position reached in the path
    // before.
    page_cursor_ = 0;
    if (row == nullptr) return std::nullopt;
    return PathRow{.visits = CountOf(row->counts, "Visits"),
                   .page_count = static_cast<std::int32_t>(row->pages.size())};
}

// Serves the pages of the path that ReportPathAnalysis_NextResult returned last. A nullopt means
// either an empty slot or the end: pages "a", "", "c" give a, nullopt, c, nullopt and then a
// again. Counting calls by page_count avoids stopping at the gap.
std::optional<std::string> FixtureEngine::ReportPathAnalysis_NextVisitPage() {
    Record({__func__, {}});
    // A cursor of 0 means that no path has been served since Init.
    if (cursor_ == 0 || cursor_ > rows.size()) return std::nullopt;
    // Next has already moved the cursor on, so the current path is the row before it.
    const std::vector<std::string>& pages = rows[cursor_ - 1].pages;
    if (page_cursor_ >= pages.size()) {
        page_cursor_ = 0;  // after the last page the reader goes back before the first
        return std::nullopt;
    }
    const std::string& page = pages[page_cursor_++];
    // The cursor has passed the empty slot by now, so the next call goes on with the page after
    // it.
    if (page.empty()) return std::nullopt;
    return page;
}

PathRow FixtureEngine::ReportPathAnalysis_Totals() {
    Totals(__func__);
    return PathRow{.visits = Total("Visits"), .page_count = 0};
}

// Nothing is prepared here, as the constructor has filled the summary map; the answer is 1 for an
// empty document too.
std::int32_t FixtureEngine::ReportSummaryData_Init() {
    Record({__func__, {}});
    return 1;
}

// Numbers without an entry in the map give nullopt, not 0.
std::optional<Currency> FixtureEngine::ReportSummaryData_GetResult(std::int32_t item) {
    Record({__func__, {std::to_string(item)}});
    const auto found = summary.find(item);
    if (found == summary.end()) return std::nullopt;
    return found->second;
}

// ---- The reports on referrers, search, visitors, browsers and errors ----------------------------

const FixtureEngine::Row* FixtureEngine::NextInner(std::string_view name) {
    Record({name, {}});
    // outer_ is null once the outer list has ended, and then there are no inner rows either. The
    // outer call must come first, since it sets the row and resets the inner cursor.
    if (outer_ == nullptr || inner_cursor_ >= outer_->inner.size()) return nullptr;
    return &outer_->inner[inner_cursor_++];
}

namespace {

// The element's own text goes first, then the named attributes in the order given. The first
// attribute present wins, even if its value is empty.
std::string TextOf(const FixtureEngine::Row& row,
                   std::initializer_list<std::string_view> attributes) {
    if (!row.text.empty()) return row.text;
    for (std::string_view name : attributes)
        if (const auto found = row.attributes.find(name); found != row.attributes.end())
            return found->second;
    return {};
}

// Reads the attribute's text and not the count of the same name, which is scaled: "404" gives 404
// here, while the count would be 4040000. Absent or unreadable values give 0.
std::int32_t NumberOf(const FixtureEngine::Row& row, std::string_view attribute) {
    const auto found = row.attributes.find(attribute);
    if (found == row.attributes.end()) return 0;
    try {
        return std::stoi(found->second);
    } catch (const std::exception&) {
        return 0;
    }
}

// An absent attribute gives an empty string, so a converter need not check for it.
std::string AttributeOf(const FixtureEngine::Row& row, std::string_view name) {
    const auto found = row.attributes.find(name);
    return found != row.attributes.end() ? found->second : std::string();
}

// Looks among the plain child elements, whose text ReadRow stored; inner rows and containers are
// not there.
std::string ChildOf(const FixtureEngine::Row& row, std::string_view name) {
    const auto found = row.children.find(name);
    return found != row.children.end() ? found->second : std::string();
}

// Visits, or BrowsersCount in the operating-system and .NET CLR documents.
Currency VisitsOf(const FixtureEngine::Counts& counts) {
    // Tests for presence, so a Visits of 0 is kept and not replaced by the other count.
    return counts.contains("Visits") ? CountOf(counts, "Visits") : CountOf(counts, "BrowsersCount");
}

// Common to both referrer reports; count1 holds the visits and count2 the hits.
ReferrerRow ReferrerOf(const FixtureEngine::Row* row) {
    return {.referrer = row->url,
            .count1 = CountOf(row->counts, "Visits"),
            .count2 = CountOf(row->counts, "Hits")};
}

HostRow HostOf(const FixtureEngine::Row* row) {
    // Visitor DNS names carry a name and an address; domains a domain and no description.
    return {.name = row->attributes.contains("DnsName") ? AttributeOf(*row, "DnsName")
                                                        : AttributeOf(*row, "Domain"),
            .address = AttributeOf(*row, "IpAddress"),
            .visits = CountOf(row->counts, "Visits"),
            .hits = CountOf(row->counts, "Hits")};
}

// The text is the row's url, which makes this usable for bad URLs and their referrers as well as
// for the URLs under an error code.
TextCountRow TextCountOf(const FixtureEngine::Row* row) {
    return {.text = row->url, .count = CountOf(row->counts, "Hits")};
}

SearchNamedRow NamedOf(const FixtureEngine::Row* row) {
    return {.name = AttributeOf(*row, "Name"),
            .home = AttributeOf(*row, "HomePageUrl"),
            .hits = CountOf(row->counts, "Hits")};
}

SearchPhraseRow PhraseOf(const FixtureEngine::Row* row) {
    return WithCounts(row->counts, SearchPhraseRow{.phrase = row->text});
}

// Holds the null check in one place, so the converters may dereference their row freely. Out has
// to be named by the caller, because it appears in the return type alone and cannot be deduced.
template <typename Out, typename Convert>
std::optional<Out> Maybe(const FixtureEngine::Row* row, Convert convert) {
    if (row == nullptr) return std::nullopt;
    return convert(row);
}

}  // namespace

std::int32_t FixtureEngine::ReportReferrers_InitResults() {
    return Init(__func__);
}
std::optional<ReferrerRow> FixtureEngine::ReportReferrers_NextResult() {
    return Maybe<ReferrerRow>(Next(__func__), ReferrerOf);
}
ReferrerRow FixtureEngine::ReportReferrers_Totals() {
    Totals(__func__);
    return {.referrer = {}, .count1 = Total("Visits"), .count2 = Total("Hits")};
}
std::int32_t FixtureEngine::ReportOriginatingReferrers_InitResults() {
    return Init(__func__);
}
std::optional<ReferrerRow> FixtureEngine::ReportOriginatingReferrers_NextResult() {
    return Maybe<ReferrerRow>(Next(__func__), ReferrerOf);
}
// count2 is 0 here even if the document has a total of hits, unlike in ReportReferrers_Totals.
ReferrerRow FixtureEngine::ReportOriginatingReferrers_Totals() {
    Totals(__func__);
    return {.referrer = {}, .count1 = Total("Visits"), .count2 = 0};
}
std::int32_t FixtureEngine::ReportParasitePages_InitResults() {
    return Init(__func__);
}
// The rows may include the "-" row that ServeNoReferrerRow placed, which the totals below then
// contain as well.
std::optional<ParasiteRow> FixtureEngine::ReportParasitePages_NextResult() {
    return Maybe<ParasiteRow>(Next(__func__), [](const Row* row) {
        return WithCounts(row->counts, ParasiteRow{.referrer = row->url});
    });
}
ParasiteRow FixtureEngine::ReportParasitePages_Totals() {
    Totals(__func__);
    return WithCounts(totals, ParasiteRow{});
}

std::int32_t FixtureEngine::ReportVisitorDnsNames_InitResults() {
    return Init(__func__);
}
std::optional<HostRow> FixtureEngine::ReportVisitorDnsNames_NextResult() {
    return Maybe<HostRow>(Next(__func__), HostOf);
}
HostRow FixtureEngine::ReportVisitorDnsNames_Totals() {
    Totals(__func__);
    return WithCounts(totals, HostRow{});
}
// The index goes into the record and does not filter the rows.
std::int32_t FixtureEngine::ReportsDomains_InitResults(std::int32_t index) {
    return Init(__func__, {std::to_string(index)});
}
std::optional<HostRow> FixtureEngine::ReportsDomains_NextResult() {
    return Maybe<HostRow>(Next(__func__), HostOf);
}
HostRow FixtureEngine::ReportsDomains_Totals() {
    Totals(__func__);
    return WithCounts(totals, HostRow{});
}

std::int32_t FixtureEngine::ReportBadUrls_InitResults() {
    return Init(__func__);
}
// Keeps the row in outer_ for ReportBadUrls_NextReferrer and resets the inner cursor; otherwise
// the second URL's referrers would begin where the first one's stopped. The other nested reports
// follow the same pattern.
std::optional<TextCountRow> FixtureEngine::ReportBadUrls_NextUrl() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<TextCountRow>(outer_, TextCountOf);
}
std::optional<TextCountRow> FixtureEngine::ReportBadUrls_NextReferrer() {
    return Maybe<TextCountRow>(NextInner(__func__), TextCountOf);
}
TextCountRow FixtureEngine::ReportBadUrls_Totals() {
    Totals(__func__);
    return {.text = {}, .count = Total("Hits")};
}
std::int32_t FixtureEngine::ReportBadReferrers_InitResults() {
    return Init(__func__);
}
// An outer call: reading the next engine drops what was left of the previous engine's referrers.
std::optional<BadReferrerEngineRow> FixtureEngine::ReportBadReferrers_NextSearchEngine() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<BadReferrerEngineRow>(outer_, [](const Row* row) {
        // The engine's other count never reaches the document.
        return BadReferrerEngineRow{.name = AttributeOf(*row, "Name"),
                                    .home = AttributeOf(*row, "HomePageUrl"),
                                    .search_hits = Count(987654),
                                    .bad_referrer_hits = CountOf(row->counts, "Hits")};
    });
}
std::optional<TextCountRow> FixtureEngine::ReportBadReferrers_NextReferrer() {
    return Maybe<TextCountRow>(NextInner(__func__), TextCountOf);
}
Currency FixtureEngine::ReportBadReferrers_Totals() {
    Totals(__func__);
    return Total("Hits");
}
std::int32_t FixtureEngine::ReportErrors_InitResults() {
    return Init(__func__);
}
std::optional<ErrorCodeRow> FixtureEngine::ReportErrors_NextCode() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<ErrorCodeRow>(outer_, [](const Row* row) {
        // The status is read as text through NumberOf, so it comes out unscaled, while the hits
        // keep their scale.
        return ErrorCodeRow{.status = NumberOf(*row, "Code"),
                            .count = CountOf(row->counts, "Hits")};
    });
}
std::optional<TextCountRow> FixtureEngine::ReportErrors_NextUrl() {
    return Maybe<TextCountRow>(NextInner(__func__), TextCountOf);
}
Currency FixtureEngine::ReportErrors_Totals() {
    Totals(__func__);
    return Total("Hits");
}
std::int32_t FixtureEngine::ReportScriptErrors_InitResults() {
    return Init(__func__);
}
std::optional<TextCountRow> FixtureEngine::ReportScriptErrors_NextUrl() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<TextCountRow>(outer_, TextCountOf);
}
// The inner rows of the current URL. Their url holds the query when the document gives no address
// for them, by the fallback in ReadRow.
std::optional<ScriptErrorDetailRow> FixtureEngine::ReportScriptErrors_NextQueryCodeHits() {
    return Maybe<ScriptErrorDetailRow>(NextInner(__func__), [](const Row* row) {
        return ScriptErrorDetailRow{.query = row->url,
                                    .status = NumberOf(*row, "Code"),
                                    .count = CountOf(row->counts, "Hits")};
    });
}
Currency FixtureEngine::ReportScriptErrors_Totals() {
    Totals(__func__);
    return Total("Hits");
}

std::int32_t FixtureEngine::ReportUserAgentCategories_InitResults() {
    return Init(__func__);
}
// The two names are child elements of the row, whereas the category may be an attribute of the row
// or of a plain child.
std::optional<UserAgentCategoryRow> FixtureEngine::ReportUserAgentCategories_NextResult() {
    return Maybe<UserAgentCategoryRow>(Next(__func__), [](const Row* row) {
        return UserAgentCategoryRow{.singular = ChildOf(*row, "Singular"),
                                    .plural = ChildOf(*row, "Plural"),
                                    .category = NumberOf(*row, "Category"),
                                    .visits = CountOf(row->counts, "Visits")};
    });
}
std::int32_t FixtureEngine::ReportUserAgentDetail_InitResults() {
    return Init(__func__);
}
namespace {
// Shared by the detailed and the unrecognised user agents. Category and brand are code numbers and
// so are read unscaled.
UserAgentRow UserAgentOf(const FixtureEngine::Row* row) {
    return {.text = ChildOf(*row, "UserAgent"),
            .category = NumberOf(*row, "Category"),
            .brand = NumberOf(*row, "Brand"),
            .visits = CountOf(row->counts, "Visits")};
}
}  // namespace
std::optional<UserAgentRow> FixtureEngine::ReportUserAgentDetail_NextResult() {
    return Maybe<UserAgentRow>(Next(__func__), UserAgentOf);
}
std::int32_t FixtureEngine::ReportUnrecognizedUserAgents_InitResults() {
    return Init(__func__);
}
std::optional<UserAgentRow> FixtureEngine::ReportUnrecognizedUserAgents_NextResult() {
    return Maybe<UserAgentRow>(Next(__func__), UserAgentOf);
}
// A total with its own call name and no Init; it leaves a running listing where it is.
Currency FixtureEngine::ReportsUserAgents_TotalVisits() {
    Totals(__func__);
    return Total("Visits");
}
std::int32_t FixtureEngine::ReportBrowsersByBrand_InitResults() {
    return Init(__func__);
}
std::optional<BrowserBrandRow> FixtureEngine::ReportBrowsersByBrand_NextResult() {
    return Maybe<BrowserBrandRow>(Next(__func__), [](const Row* row) {
        return BrowserBrandRow{.name = row->text,
                               .brand = NumberOf(*row, "Brand"),
                               .visits = CountOf(row->counts, "Visits")};
    });
}
Currency FixtureEngine::ReportBrowsersByBrand_Totals() {
    Totals(__func__);
    return Total("Visits");
}
// The kind is recorded but picks no rows; the fixture document already decides whether these are
// versions, systems or .NET CLR versions.
std::int32_t FixtureEngine::ReportBrandVersions_InitResults(std::int32_t kind) {
    return Init(__func__, {std::to_string(kind)});
}
std::optional<BrandVersionRow> FixtureEngine::ReportBrandVersions_NextResult() {
    return Maybe<BrandVersionRow>(Next(__func__), [](const Row* row) {
        // A version's text is its own; an operating system's or a .NET CLR version's an
        // attribute, where Brand is the version's text and no brand number.
        const bool own_text = !row->text.empty();
        // A row with the text "6.0" and Brand="2" gives brand 2. A row without text and with
        // Brand="1.1" gives the text "1.1" and brand 0, where NumberOf would have made it 1.
        return BrandVersionRow{.text = TextOf(*row, {"Family", "OperatingSystem", "Brand"}),
                               .visits = VisitsOf(row->counts),
                               .brand = own_text ? NumberOf(*row, "Brand") : 0};
    });
}
// Uses the same choice between Visits and BrowsersCount as the rows, so the total matches them.
Currency FixtureEngine::ReportBrandVersions_Totals() {
    Totals(__func__);
    return VisitsOf(totals);
}
// This total and the next come from the same document but are separate calls, each recorded under
// its own name.
Currency FixtureEngine::ReportNetClrSupport_AllBrandsTotals() {
    Totals(__func__);
    return Total("AllBrandsCount");
}
Currency FixtureEngine::ReportNetClrSupport_MsieTotals() {
    Totals(__func__);
    return Total("MsieCount");
}

std::int32_t FixtureEngine::ReportSearchPhrases_InitResults() {
    return Init(__func__);
}
std::optional<SearchPhraseRow> FixtureEngine::ReportSearchPhrases_NextResult() {
    return Maybe<SearchPhraseRow>(Next(__func__), PhraseOf);
}
SearchPhraseRow FixtureEngine::ReportSearchPhrases_Totals() {
    Totals(__func__);
    return WithCounts(totals, SearchPhraseRow{});
}
std::int32_t FixtureEngine::ReportSearchEngines_InitResults() {
    return Init(__func__);
}
// Name, home page and hits come from the row; bad_referrer_hits is a fixed number that does not
// come from the document.
std::optional<SearchEngineRow> FixtureEngine::ReportSearchEngines_NextResult() {
    return Maybe<SearchEngineRow>(Next(__func__), [](const Row* row) {
        SearchNamedRow named = NamedOf(row);
        return SearchEngineRow{.name = std::move(named.name),
                               .home = std::move(named.home),
                               .hits = named.hits,
                               .bad_referrer_hits = Count(987654)};
    });
}
SearchEngineRow FixtureEngine::ReportSearchEngines_Totals() {
    Totals(__func__);
    return {.name = {}, .home = {}, .hits = Total("Hits"), .bad_referrer_hits = 0};
}
std::int32_t FixtureEngine::ReportSearchProviders_InitResults() {
    return Init(__func__);
}
std::optional<SearchNamedRow> FixtureEngine::ReportSearchProviders_NextResult() {
    return Maybe<SearchNamedRow>(Next(__func__), NamedOf);
}
SearchNamedRow FixtureEngine::ReportSearchProviders_Totals() {
    Totals(__func__);
    return WithCounts(totals, SearchNamedRow{});
}

namespace {
// The caller names the attribute with the number of inner entries. It is a plain number, so "4",
// held as 40000, becomes 4, while hits stays scaled.
SearchPhraseOuterRow PhraseOuterOf(const FixtureEngine::Row* row, std::string_view count) {
    return {.phrase = row->text,
            .hits = CountOf(row->counts, "Hits"),
            .count = static_cast<std::int32_t>(CountOf(row->counts, count) / 10000)};
}
// The counterpart for engines and providers as outer rows, with PhrasesCount as the number of
// inner entries. That number comes from the attribute and is not checked against the inner rows.
SearchNamedOuterRow NamedOuterOf(const FixtureEngine::Row* row) {
    return {.name = AttributeOf(*row, "Name"),
            .home = AttributeOf(*row, "HomePageUrl"),
            .hits = CountOf(row->counts, "Hits"),
            .count = static_cast<std::int32_t>(CountOf(row->counts, "PhrasesCount") / 10000)};
}
}  // namespace

std::int32_t FixtureEngine::ReportSearchEnginesPerPhrase_InitResults() {
    return Init(__func__);
}
// The lambda supplies the attribute name, since Maybe hands a converter nothing but the row.
std::optional<SearchPhraseOuterRow> FixtureEngine::ReportSearchEnginesPerPhrase_NextPhrase() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<SearchPhraseOuterRow>(
        outer_, [](const Row* row) { return PhraseOuterOf(row, "EnginesCount"); });
}
// Gives nullopt when the current phrase has no further engines; the caller then asks for the next
// phrase.
std::optional<SearchNamedRow> FixtureEngine::ReportSearchEnginesPerPhrase_NextEngine() {
    return Maybe<SearchNamedRow>(NextInner(__func__), NamedOf);
}
// The number of inner entries has no total and stays 0.
SearchPhraseOuterRow FixtureEngine::ReportSearchEnginesPerPhrase_Totals() {
    Totals(__func__);
    return {.phrase = {}, .hits = Total("Hits"), .count = 0};
}
std::int32_t FixtureEngine::ReportSearchProvidersPerPhrase_InitResults() {
    return Init(__func__);
}
// Differs from the engines report in the attribute counted, ProvidersCount, and in the recorded
// name.
std::optional<SearchPhraseOuterRow> FixtureEngine::ReportSearchProvidersPerPhrase_NextPhrase() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<SearchPhraseOuterRow>(
        outer_, [](const Row* row) { return PhraseOuterOf(row, "ProvidersCount"); });
}
std::optional<SearchNamedRow> FixtureEngine::ReportSearchProvidersPerPhrase_NextProvider() {
    return Maybe<SearchNamedRow>(NextInner(__func__), NamedOf);
}
SearchPhraseOuterRow FixtureEngine::ReportSearchProvidersPerPhrase_Totals() {
    Totals(__func__);
    return {.phrase = {}, .hits = Total("Hits"), .count = 0};
}
std::int32_t FixtureEngine::ReportSearchPhrasesPerEngine_InitResults() {
    return Init(__func__);
}
// Here the nesting is turned round: the engine is the outer row and its phrases are the inner
// ones.
std::optional<SearchNamedOuterRow> FixtureEngine::ReportSearchPhrasesPerEngine_NextEngine() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<SearchNamedOuterRow>(outer_, NamedOuterOf);
}
// Phrases nested under an engine go through the same converter as those of
// ReportSearchPhrases_NextResult, so ReadRow must give both the same shape.
std::optional<SearchPhraseRow> FixtureEngine::ReportSearchPhrasesPerEngine_NextPhrase() {
    return Maybe<SearchPhraseRow>(NextInner(__func__), PhraseOf);
}
SearchNamedOuterRow FixtureEngine::ReportSearchPhrasesPerEngine_Totals() {
    Totals(__func__);
    return {.name = {}, .home = {}, .hits = Total("Hits"), .count = 0};
}
std::int32_t FixtureEngine::ReportSearchPhrasesPerProvider_InitResults() {
    return Init(__func__);
}
// Must precede the phrase calls for this provider, as it sets the outer row they read from.
std::optional<SearchNamedOuterRow> FixtureEngine::ReportSearchPhrasesPerProvider_NextProvider() {
    outer_ = Next(__func__);
    inner_cursor_ = 0;
    return Maybe<SearchNamedOuterRow>(outer_, NamedOuterOf);
}
std::optional<SearchPhraseRow> FixtureEngine::ReportSearchPhrasesPerProvider_NextPhrase() {
    return Maybe<SearchPhraseRow>(NextInner(__func__), PhraseOf);
}
// Totals hits over the providers; name and home stay empty because no single provider is meant.
SearchNamedOuterRow FixtureEngine::ReportSearchPhrasesPerProvider_Totals() {
    Totals(__func__);
    return {.name = {}, .home = {}, .hits = Total("Hits"), .count = 0};
}

}  // namespace reports_test
