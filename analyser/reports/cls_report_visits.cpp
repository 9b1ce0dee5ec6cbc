/*
 * Writes three reports on visits: the summary by weekday, date and hour, the visits per day, and
 * the visits by duration. The summary and the durations ask the engine for numbered items, while
 * the visits per day come as a list that is pulled row by row. The two FillChart methods work from
 * the written XML and turn its Index attributes back into chart positions, so a change to how an
 * index is written must be made in both places. The summary report also hands the week's visits to
 * the run's summary totals, and its init call must come before its other engine calls.
 */
#include "analyser/reports/cls_report_visits.h"

#include <fmt/format.h>

#include "analyser/common/i_engine.h"
#include "analyser/common/xml_utils.h"
#include "analyser/reports/cls_report_format.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/summary_hand_over.h"

namespace {

// Bounds both the loop that writes the days and the index test in FillChart.
constexpr std::int32_t kWeekdays = 7;
// Asked of ReportVisitsSummary_GetResultForDayIndex, any number outside 0-6 gives the week.
constexpr std::int32_t kWholeWeek = -1;
// Asked of ReportVisitDurations_GetResult, any number outside 0-31 gives every bucket.
constexpr std::int32_t kEveryBucket = -1;

// The items of ReportVisitsSummary_GetResult.
enum SummaryItem : std::int32_t {
    // The engine is asked by these numbers, so the order is fixed: counting on from 1,
    // kBusiestWeekday is 7, kBusiestDate 11 and kSlowestDateVisits 14. An entry put in the middle
    // would shift all that follow.
    kWeekDayHits = 1,
    kWeekDayVisits,
    kWeekDayVisitors,
    kWeekEndHits,
    kWeekEndVisits,
    kWeekEndVisitors,
    kBusiestWeekday,
    kSlowestWeekday,
    kBusiestHour,
    kSlowestHour,
    kBusiestDate,
    kBusiestDateVisits,
    kSlowestDate,
    kSlowestDateVisits,
};

// Both attributes must be written by ClsReportVisitsPerDay::WriteResults. That report's
// TotalSeconds has no series here.
constexpr ClsReportPositionChart::Filling kPerDayChart = {
    .most_points = 31,
    .series = {{{.title = "Visits", .attribute = "Visits"},
                {.title = "Visitors", .attribute = "Visitors"}}},
    .day_labels = true};

// Serves the Day elements and the three totals of the summary, which keeps their attributes and
// the order of these the same.
std::vector<std::pair<std::string, std::string>> CountAttributes(Currency hits, Currency visits,
                                                                 Currency visitors) {
    return {{"Hits", CurrencyText(hits)},
            {"Visits", CurrencyText(visits)},
            {"Visitors", CurrencyText(visitors)}};
}

// The engine's day of item 11 or 13 (a Currency engine time): when no day was counted, the run's
// first day. The engine says so with -1, the bound engine with 0 (no log reaches back to 1970).
std::string SummaryDateText(IEngine& engine, Currency day, const ClsRunSettings& run) {
    // Takes off the four decimal places of a Currency: -10000 becomes -1. An item the engine does
    // not give arrives as 0 and so also ends in the run's first day.
    const EngineTime time = day / 10000;
    if (time == -1 || time == 0) return DateText::FormatGeneralDate(run.FirstDate);
    return DateText::FormatEngineDay(engine, time);
}

}  // namespace

// ---- Visits Summary -------------------------------------------------------------------------

ClsReportVisitsSummary::ClsReportVisitsSummary(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the visit summary information for the days analyzed.") {}

std::vector<TotalsItem> ClsReportVisitsSummary::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // Before every other call: the engine works out the sums and the busiest and slowest here.
    (void)engine.ReportVisitsSummary_InitResults();
    // An item without a value reads as 0, so the elements below are always written with all their
    // attributes.
    const auto item = [&](SummaryItem number) {
        return engine.ReportVisitsSummary_GetResult(number).value_or(0);
    };
    results.StartElement("DayResults");
    results.Raw("\n");
    // Days are asked for and written by index 0 to 6, whatever their counts.
    for (std::int32_t day = 0; day < kWeekdays; ++day) {
        const DayVisitsResult counts = engine.ReportVisitsSummary_GetResultForDayIndex(day);
        results.StartElement("Day");
        results.Attribute("Index", std::int64_t{day});
        for (const auto& [name, value] :
             CountAttributes(counts.hits, counts.visits, counts.visitors))
            results.Attribute(name, value);
        results.EndElement();
        results.Raw("\n");
    }
    results.EndElement();
    results.Raw("\n");
    // Writes one element with two attributes. The first value comes as text because it is a date
    // in two of the four calls and a number in the others; the second is always a Currency.
    const auto pair = [&](const char* element, const char* first, std::string first_value,
                          const char* second, Currency second_value) {
        results.StartElement(element);
        results.Attribute(first, first_value);
        results.CurrencyAttribute(second, second_value);
        results.EndElement();
        results.Raw("\n");
    };
    // These are weekday indexes, not counts, although they are written as Currency numbers like
    // the rest.
    pair("ByDay", "BusiestDayIndex", CurrencyText(item(kBusiestWeekday)), "SlowestDayIndex",
         item(kSlowestWeekday));
    // The date goes through SummaryDateText, so a run in which no day was counted shows its first
    // day here and not an engine time of 0 or -1.
    pair("BusiestDate", "Date", SummaryDateText(engine, item(kBusiestDate), *RunSettings()),
         "Visits", item(kBusiestDateVisits));
    pair("SlowestDate", "Date", SummaryDateText(engine, item(kSlowestDate), *RunSettings()),
         "Visits", item(kSlowestDateVisits));
    pair("ByHour", "BusiestHourIndex", CurrencyText(item(kBusiestHour)), "SlowestHourIndex",
         item(kSlowestHour));

    // The engine's own figure for the week, not a sum of the seven days written above.
    const DayVisitsResult week = engine.ReportVisitsSummary_GetResultForDayIndex(kWholeWeek);
    // Hits and PageViews of the same summary totals are set by the Totals By Day Of Week report.
    SavedWith().summary.totals.Visits = week.visits;
    // Three named totals are built by hand here; the other two reports in this file get theirs
    // from ListTotals.
    return {{.name = "Total", .attributes = CountAttributes(week.hits, week.visits, week.visitors)},
            {.name = "WeekDays",
             .attributes =
                 CountAttributes(item(kWeekDayHits), item(kWeekDayVisits), item(kWeekDayVisitors))},
            {.name = "WeekEndDays",
             .attributes = CountAttributes(item(kWeekEndHits), item(kWeekEndVisits),
                                           item(kWeekEndVisitors))}};
}

// Every format but CSV. The results are a nested DayResults and single elements with different
// attributes, not a list of like rows.
bool ClsReportVisitsSummary::RendersFormat(const ClsReportFormat& format) const {
    return format.Id() != ClsReportFormat::kCsv;
}

// Sets values by weekday position and adds no points, so a weekday without a usable Day element
// keeps what the chart already held.
void ClsReportVisitsSummary::FillChart(ChartModel& chart) {
    xmlNode* days = XMLUtils::SelectSingleNode(reinterpret_cast<xmlNode*>(AnalysisDoc()),
                                               "/ReportInfo/Results/DayResults");
    // Without a DayResults element the loop does not run. Stepping by element passes over the line
    // breaks that WriteResults puts between the days, which are text nodes.
    for (xmlNode* day = days != nullptr ? xmlFirstElementChild(days) : nullptr; day != nullptr;
         day = xmlNextElementSibling(day)) {
        if (!xmlStrEqual(day->name, BAD_CAST "Day")) continue;
        const double weekday = AttributeNumber(day, "Index").value_or(-1);
        // A missing Index has become -1 and is skipped here, as are 7 and a fraction such as 2.5.
        // The range is tested before the conversion to int, so a huge number is never converted.
        if (weekday < 0 || weekday >= kWeekdays || weekday != static_cast<int>(weekday)) continue;
        (void)chart.SetValue(0, static_cast<std::size_t>(weekday),
                             AttributeNumber(day, "Visits").value_or(0));
    }
}

// ---- Visits Per Day -------------------------------------------------------------------------

ClsReportVisitsPerDay::ClsReportVisitsPerDay(const ReportRow& row)
    : ClsReportPositionChart(
          row, "This report shows the number of visits for each of the days analyzed.",
          kPerDayChart) {}

// The fourth argument of WriteListRows is not a count here but a yes or no: a day with 0 visits
// and 2 visitors gives 1 and is kept, a day with neither gives 0.
std::vector<TotalsItem> ClsReportVisitsPerDay::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // A day reached only by the later hits of a visit begun the day before has no visit and no
    // visitor of its own: it is left out.
    const std::int64_t rows = WriteListRows(
        results, engine.ReportVisitsPerDay_InitResults() != 0,
        [&] { return engine.ReportVisitsPerDay_NextResult(); },
        [](const VisitsPerDayRow& row) { return row.visits > 0 || row.visitors > 0 ? 1 : 0; },
        [&engine](XmlStreamWriter& out, const VisitsPerDayRow& row, std::int64_t /*n*/) {
            out.Attribute("Date", DateText::FormatEngineDay(engine, row.date));
            out.CurrencyAttribute("Visits", row.visits);
            out.CurrencyAttribute("Visitors", row.visitors);
            out.CurrencyAttribute("TotalSeconds", row.total_seconds);
        });
    // Totals come from the engine and hold visits and visitors; the seconds stay on the rows.
    const VisitsPerDayRow totals = engine.ReportVisitsPerDay_Totals();
    return ListTotals(rows, {{"Visits", CurrencyText(totals.visits)},
                             {"Visitors", CurrencyText(totals.visitors)}});
}

// ---- Visit Durations ------------------------------------------------------------------------

ClsReportVisitDurations::ClsReportVisitDurations(const ReportRow& row)
    : ClsReportFrame(row, "This report shows how long the visits lasted for the days analyzed.") {}

// Buckets are named by their upper end: bucket 1 gives "0-1" and bucket 30 gives "29-30".
std::string ClsReportVisitDurations::BucketDescription(std::int32_t bucket) {
    // Bucket 0 has no lower neighbour, so it must be caught before the general form, which would
    // print "-1-0".
    if (bucket <= 0) return "0";
    // The last bucket is open-ended: with buckets 0 to 31, number 31 gives "30+" and not "30-31".
    if (bucket >= kBuckets - 1) return "30+";
    return fmt::format("{}-{}", bucket - 1, bucket);
}

std::vector<TotalsItem> ClsReportVisitDurations::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // All buckets are written, empty ones too, so the row count given to ListTotals is the
    // constant kBuckets.
    for (std::int32_t bucket = 0; bucket < kBuckets; ++bucket) {
        const VisitDurationResult counts = engine.ReportVisitDurations_GetResult(bucket);
        results.StartElement("Result");
        // Index is written from 1 although the engine counts from 0: bucket 0 has Index 1.
        // FillChart takes the 1 off again.
        results.Attribute("Index", std::int64_t{bucket} + 1);
        results.Attribute("Description", BucketDescription(bucket));
        results.CurrencyAttribute("Visits", counts.visits);
        results.CurrencyAttribute("PageViews", counts.page_views);
        results.EndElement();
        results.Raw("\n");
    }
    const VisitDurationResult totals = engine.ReportVisitDurations_GetResult(kEveryBucket);
    return ListTotals(kBuckets, {{"Visits", CurrencyText(totals.visits)},
                                 {"PageViews", CurrencyText(totals.page_views)}});
}

// The inverse of the index written by WriteResults: a row with Index 5 sets position 4 of the
// first series.
void ClsReportVisitDurations::FillChart(ChartModel& chart) {
    for (xmlNode* row : ResultRows(kBuckets)) {
        const double bucket = AttributeNumber(row, "Index").value_or(0) - 1;
        // A row without a readable Index became 0 - 1 = -1 above and is skipped, as is a fraction
        // or a number past the last bucket.
        if (bucket < 0 || bucket >= kBuckets || bucket != static_cast<int>(bucket)) continue;
        (void)chart.SetValue(0, static_cast<std::size_t>(bucket),
                             AttributeNumber(row, "Visits").value_or(0));
    }
}
