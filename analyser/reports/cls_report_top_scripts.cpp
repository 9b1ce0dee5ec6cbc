/*
 * Writes the most-requested scripts as XML rows and draws a two-series chart from them.
 * WriteResults takes the list from the engine in the order init, next, totals. FillChart asks the
 * engine nothing: it reads GoodHits and BadHits back from the rows, so both methods must use the
 * same attribute names.
 */
#include "analyser/reports/cls_report_top_scripts.h"

#include <fmt/format.h>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_series_colors.h"

namespace {

constexpr int kTopScriptsSplitWidth = 40;

}  // namespace

ClsReportTopScripts::ClsReportTopScripts(const ReportRow& row)
    : ClsReportFrame(row, "This report shows the most-requested scripts for the days analyzed.") {}

std::vector<TotalsItem> ClsReportTopScripts::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // The init call is an argument, so it has run before WriteListRows can ask for the first row.
    const std::int64_t rows = WriteListRows(
        results, engine.ReportTopScripts_InitResults() != 0,
        [&] { return engine.ReportTopScripts_NextResult(); },
        [](const TopScriptsRow& row) { return row.hits; },
        [](XmlStreamWriter& out, const TopScriptsRow& row, std::int64_t /*n*/) {
            out.CurrencyAttribute("Hits", row.hits);
            out.CurrencyAttribute("GoodHits", row.good_hits);
            out.CurrencyAttribute("BadHits", row.bad_hits);
            out.CurrencyAttribute("Bytes", row.bytes);
            // The URL is a child element, so it follows the four attributes of the row's start
            // tag.
            out.WrappedUrlElement("Uri2", row.url, kTopScriptsSplitWidth);
        });
    const TopScriptsRow totals = engine.ReportTopScripts_Totals();
    return ListTotals(rows, {{"Hits", CurrencyText(totals.hits)},
                             {"GoodHits", CurrencyText(totals.good_hits)},
                             {"BadHits", CurrencyText(totals.bad_hits)},
                             {"Bytes", CurrencyText(totals.bytes)}});
}

void ClsReportTopScripts::FillChart(ChartModel& chart) {
    // The template's series carry no titles of their own; the legend names what they count.
    chart.SetSeriesTitle(0, "Good hits");
    chart.SetSeriesTitle(1, "Bad hits");
    double good = 0;
    double bad = 0;
    long position = 0;
    // Both counts start at 0, so a first row that does not read is drawn as 0.
    for (xmlNode* row : ChartRows()) {
        // A count that does not read keeps the previous row's value.
        good = AttributeNumber(row, "GoodHits").value_or(good);
        bad = AttributeNumber(row, "BadHits").value_or(bad);
        // The increment comes before the use: the first row asks for the colour of position 1, not
        // 0.
        chart.AddPoint(0, good, {}, ClsSeriesColors::DataPointRgb(++position));
        chart.AddPoint(1, bad, fmt::format("{} / {}", good, bad), chart.SeriesColor(1));
    }
    // Outside the loop, so the blank point goes exactly once, even when there were no rows.
    chart.DeleteRow0();
}
