/*
 * Builds the summary page from two sources: totals and top pages that other reports left in the
 * run's shared summary, and visitor and duration figures read from the engine here. The figures go
 * into the results document, and the chart is later filled from that document, not from the shared
 * totals. The reports that supply hits, page views, visits and top pages therefore have to be
 * saved before this one.
 */
#include "analyser/reports/cls_report_summary_data.h"

#include <array>
#include <chrono>
#include <string_view>

#include "analyser/common/i_engine.h"
#include "analyser/common/text_codec.h"
#include "analyser/reports/cls_report_format.h"
#include "analyser/reports/cls_report_top_content.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/reports/date_text.h"
#include "analyser/reports/summary_hand_over.h"
#include "lv2dll.h"

namespace {

// The template's four bars, in their order, and the Totals element each one shows.
constexpr std::array<std::string_view, 4> kChartTotals = {"Hits", "PageViews", "Visits",
                                                          "Visitors"};
// The same width the Top Page Views report splits its URLs at, so pages wrap alike in both.
constexpr int kTopPageWidth = 40;

// The days of the run's range, both ends included.
std::int64_t DaysOf(const ClsRunSettings& run) {
    // Converting to day counts makes the subtraction right across month and year ends. A range
    // from 30 January to 2 February gives 3 + 1 = 4 days, and a single day gives 1.
    const auto first = std::chrono::sys_days(run.FirstDate);
    const auto last = std::chrono::sys_days(run.LastDate);
    return (last - first).count() + 1;
}

// The kept rows as the Top Page Views report wrote them, each URL wrapped again for display from
// its trimmed text (a URL of blanks only keeps the display form it had).
void WriteTopPages(XmlStreamWriter& out, const std::vector<SummaryTopPages::KeptTopPage>& pages) {
    out.StartElement("TopPages");
    for (const SummaryTopPages::KeptTopPage& page : pages) {
        // The trimmed text is a view into page.url and serves only the display form; the raw URL
        // is written below as it was kept.
        const std::string_view trimmed = TextCodec::TrimBlanks(page.url);
        const std::string split =
            trimmed.empty() ? page.split : out.SplitUrl(trimmed, kTopPageWidth);
        out.StartElement("Result");
        // Index is an attribute, so it has to be written before WriteRow adds the URL as a child
        // element.
        out.Attribute("Index", page.index);
        ClsReportTopContent::WriteRow(out, "PageViews", page.page_views, page.visits, page.bytes,
                                      page.url, split);
        out.EndElement();
    }
    out.EndElement();
}

}  // namespace

ClsReportSummaryData::ClsReportSummaryData(const ReportRow& row)
    : ClsReportFrame(row,
                     "This report shows the most important / common summary info collated from "
                     "various other reports.") {}

std::vector<TotalsItem> ClsReportSummaryData::WriteResults(XmlStreamWriter& results) {
    IEngine& engine = SavedWith().engine;
    // A reference into the run's shared summary: the figures assigned below stay there after this
    // method returns, while Hits, PageViews and Visits are only read.
    SummaryTotals& totals = SavedWith().summary.totals;
    (void)engine.ReportSummaryData_Init();
    // Follows the Init call above, which prepares the engine's summary. A figure the engine does
    // not supply counts as 0.
    totals.Visitors = engine.ReportSummaryData_GetResult(LV2_SUMMARY_VISITORS).value_or(0);
    totals.VisitorsOnce = engine.ReportSummaryData_GetResult(LV2_SUMMARY_VISITORS_ONCE).value_or(0);
    totals.VisitorsMultiple = engine.ReportSummaryData_GetResult(LV2_SUMMARY_VISITORS_MULTIPLE).value_or(0);
    totals.AverageVisitDuration = engine.ReportSummaryData_GetResult(LV2_SUMMARY_AVERAGE_DURATION).value_or(0);
    totals.MedianVisitDuration = engine.ReportSummaryData_GetResult(LV2_SUMMARY_MEDIAN_DURATION).value_or(0);

    results.TextElement("AverageVisitDuration", CurrencyText(totals.AverageVisitDuration));
    results.TextElement("MedianVisitDuration", CurrencyText(totals.MedianVisitDuration));
    results.TextElement("VisitorsOnce", CurrencyText(totals.VisitorsOnce));
    results.TextElement("VisitorsMultiple", CurrencyText(totals.VisitorsMultiple));
    WriteTopPages(results, SavedWith().summary.TakeTopPages());

    return {
        {"Days", std::to_string(DaysOf(*RunSettings()))}, {"Hits", CurrencyText(totals.Hits)},
        {"PageViews", CurrencyText(totals.PageViews)},    {"Visits", CurrencyText(totals.Visits)},
        {"Visitors", CurrencyText(totals.Visitors)},      {"ResultsCount", "10"}};
}

bool ClsReportSummaryData::RendersFormat(const ClsReportFormat& format) const {
    return format.Id() != ClsReportFormat::kCsv;
}

// Sets the bars by position: the nth name in kChartTotals goes to point n of series 0, so the
// order of that table must match the template.
void ClsReportSummaryData::FillChart(ChartModel& chart) {
    xmlNode* root = reinterpret_cast<xmlNode*>(AnalysisDoc());
    for (std::size_t position = 0; position < kChartTotals.size(); ++position) {
        xmlNode* total = XMLUtils::SelectSingleNode(
            root, "/ReportInfo/Totals/" + std::string(kChartTotals[position]));
        // A total that is present but does not read sets its bar to 0, unlike one that is absent.
        if (total == nullptr) continue;  // the template's own value stays
        (void)chart.SetValue(0, position, ReadNumber(NodeText(total)).value_or(0));
    }
}
