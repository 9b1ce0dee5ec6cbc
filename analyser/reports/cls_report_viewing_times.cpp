/*
 * Writes the pages with the longest or the shortest viewing times and turns their averages into
 * chart points. The two reports run the same code; a row of kViewingTimeKinds gives the
 * description and the three engine calls. WriteResults writes the rows in the order the engine
 * hands them out, and ChartPoint later reads AverageSeconds back from such a row.
 */
#include "analyser/reports/cls_report_viewing_times.h"

#include <array>
#include <cmath>
#include <string>

#include "analyser/reports/date_text.h"

namespace {

// Width at which WrappedUrlElement wraps a URL for display.
constexpr int kViewingTimesSplitWidth = 50;

// The three calls of a row must come from the same list; mixing them would put the totals of one
// report under the rows of the other.
const std::array<ClsReportViewingTimes::Kind, 2> kViewingTimeKinds = {{
    {.id = "PagesViewedLongest",
     .description = "This report shows the pages which were viewed for the longest for the days "
                    "analyzed.",
     .init = &IEngine::ReportPagesViewedLongest_InitResults,
     .next = &IEngine::ReportPagesViewedLongest_NextResult,
     .totals = &IEngine::ReportPagesViewedLongest_Totals},
    {.id = "PagesViewedShortest",
     .description = "This report shows the pages which were viewed for the shortest for the days "
                    "analyzed.",
     .init = &IEngine::ReportPagesViewedShortest_InitResults,
     .next = &IEngine::ReportPagesViewedShortest_NextResult,
     .totals = &IEngine::ReportPagesViewedShortest_Totals},
}};

}  // namespace

ClsReportViewingTimes::ClsReportViewingTimes(const ReportRow& row)
    : ClsReportViewingTimes(row, KindFor(kViewingTimeKinds, row.id)) {}

// kind_ keeps a reference into the static table, not a copy.
ClsReportViewingTimes::ClsReportViewingTimes(const ReportRow& row, const Kind& kind)
    : ClsReportFrame(row, std::string(kind.description)), kind_(kind) {}

std::vector<TotalsItem> ClsReportViewingTimes::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    const std::int64_t rows = WriteListRows(
        results, (engine.*kind_.init)() != 0, [&] { return (engine.*kind_.next)(); },
        [](const ViewingTimeRow& row) { return row.page_views; },
        [](XmlStreamWriter& out, const ViewingTimeRow& row, std::int64_t /*n*/) {
            out.CurrencyAttribute("PageViews", row.page_views);
            out.CurrencyAttribute("TotalSeconds", row.total_seconds);
            out.CurrencyAttribute("AverageSeconds", row.average_seconds);
            out.CurrencyAttribute("MedianSeconds", row.median_seconds);
            out.WrappedUrlElement("Uri2", row.url, kViewingTimesSplitWidth);
        });
    // Asked for after the rows. The result has the type of a row, but its average and median are
    // not passed on: the totals hold page views and total seconds.
    const ViewingTimeRow totals = (engine.*kind_.totals)();
    return ListTotals(rows, {{"PageViews", CurrencyText(totals.page_views)},
                             {"TotalSeconds", CurrencyText(totals.total_seconds)}});
}

ClsReportFrame::ChartPointValue ClsReportViewingTimes::ChartPoint(xmlNode* result) const {
    // An average that does not read counts as 0 and stops nothing.
    const double seconds = AttributeNumber(result, "AverageSeconds").value_or(0);
    // The value is in minutes and the label takes ten-thousandths of a second: an average of 90
    // seconds gives the value 1.5 and passes 900000 to the formatter. Rounding matters because the
    // product of a decimal fraction can fall just below the whole number, and cutting it off would
    // lose a unit.
    return {.value = seconds / 60.0,
            .label = DateText::FormatSecondsHms(std::llround(seconds * 10000.0))};
}
