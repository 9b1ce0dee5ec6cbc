/*
 * Writes hits, page views and visits over time, either from the engine's list of days or from a
 * table of fixed length read by index. Both paths write their counts through WriteCounts and
 * CountTotals, so the attribute names are the same in rows and totals, and the chart settings in
 * this file name those same attributes. The two fixed tables share one class and differ in a row
 * of kTableKinds. One of them also leaves its totals in the run's summary hand-over for a later
 * report.
 */
#include "analyser/reports/cls_report_totals_by_time.h"

#include <array>
#include <string>

#include "analyser/reports/date_text.h"
#include "analyser/reports/summary_hand_over.h"

namespace {

// The three reports share it.
constexpr std::string_view kDescription =
    "This report shows the number of visits for each of the days analyzed.";

// The attribute names must be those WriteCounts puts on a row, while the titles are free text: the
// series titled "Pageviews" reads the attribute "PageViews".
constexpr ClsReportPositionChart::Filling kDayChart = {
    .most_points = 31,
    .series = {{{.title = "Hits", .attribute = "Hits"},
                {.title = "Pageviews", .attribute = "PageViews"},
                {.title = "Visits", .attribute = "Visits"}}},
    .day_labels = true};

// Looked up by report id. The member pointers choose the engine calls, and rows is both the number
// of indexes asked for and the row count given to ListTotals. A new table of this shape needs a
// row here and no new class.
const std::array<ClsReportTotalsTable::Kind, 2> kTableKinds = {{
    {.id = "TotalsByHour",
     .index_attribute = "HourIndex",
     .rows = 24,
     .result = &IEngine::ReportTotalsByHour_GetResult,
     .totals = &IEngine::ReportTotalsByHour_Totals,
     .chart = {.most_points = 24,
               .series = {{{.title = "Hits", .attribute = "Hits"},
                           {.title = "Visits", .attribute = "Visits"}}}}},
    {.id = "TotalsByDayOfWeek",
     .index_attribute = "DayIndex",
     .rows = 7,
     .result = &IEngine::ReportTotalsByDayOfWeek_GetResult,
     .totals = &IEngine::ReportTotalsByDayOfWeek_Totals,
     .hands_totals_to_summary = true,
     .chart = {.most_points = 7,
               .series = {{{.title = "Hits", .attribute = "Hits"}}},
               .drop_zero_points = true}},
}};

void WriteCounts(XmlStreamWriter& out, Currency hits, Currency page_views, Currency visits) {
    out.CurrencyAttribute("Hits", hits);
    out.CurrencyAttribute("PageViews", page_views);
    out.CurrencyAttribute("Visits", visits);
}

std::vector<TotalsItem> CountTotals(Currency hits, Currency page_views, Currency visits) {
    return {{"Hits", CurrencyText(hits)},
            {"PageViews", CurrencyText(page_views)},
            {"Visits", CurrencyText(visits)}};
}

}  // namespace

ClsReportTotalsByDay::ClsReportTotalsByDay(const ReportRow& row)
    : ClsReportPositionChart(row, std::string(kDescription), kDayChart) {}

std::vector<TotalsItem> ClsReportTotalsByDay::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // The date is formatted through the engine, which is why the row writer captures it.
    const std::int64_t rows = WriteListRows(
        results, engine.ReportTotalsByDay_InitResults() != 0,
        [&] { return engine.ReportTotalsByDay_NextResult(); },
        [](const TotalsByDayRow& row) { return row.hits; },
        [&engine](XmlStreamWriter& out, const TotalsByDayRow& row, std::int64_t /*n*/) {
            out.Attribute("Date", DateText::FormatEngineDay(engine, row.date));
            WriteCounts(out, row.hits, row.page_views, row.visits);
        });
    const TotalsByDayRow totals = engine.ReportTotalsByDay_Totals();
    return ListTotals(rows, CountTotals(totals.hits, totals.page_views, totals.visits));
}

ClsReportTotalsTable::ClsReportTotalsTable(const ReportRow& row)
    : ClsReportTotalsTable(row, KindFor(kTableKinds, row.id)) {}

// kind_ is a reference, so the kind must outlive the report; kTableKinds has static storage and
// does.
ClsReportTotalsTable::ClsReportTotalsTable(const ReportRow& row, const Kind& kind)
    : ClsReportPositionChart(row, std::string(kDescription), kind.chart), kind_(kind) {}

std::vector<TotalsItem> ClsReportTotalsTable::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // Indexes start at 0 and are written as they are: the hour table gives HourIndex 0 to 23, the
    // weekday table DayIndex 0 to 6. There is no test for empty counts, so the number of rows is
    // fixed.
    for (std::int32_t index = 0; index < kind_.rows; ++index) {
        const TimeTripleRow row = (engine.*kind_.result)(index);
        results.StartElement("Result");
        results.Attribute(kind_.index_attribute, std::int64_t{index});
        WriteCounts(results, row.hits, row.page_views, row.visits);
        results.EndElement();
        results.Raw("\n");
    }
    // The engine supplies the totals; they are not added up from the rows above.
    const TimeTripleRow totals = (engine.*kind_.totals)();
    // FeedsSummary() answers from the same flag. Visits is not set here: ClsReportVisitsSummary
    // fills that field of the same summary totals.
    if (kind_.hands_totals_to_summary) {
        SavedWith().summary.totals.Hits = totals.hits;
        SavedWith().summary.totals.PageViews = totals.page_views;
    }
    return ListTotals(kind_.rows, CountTotals(totals.hits, totals.page_views, totals.visits));
}
