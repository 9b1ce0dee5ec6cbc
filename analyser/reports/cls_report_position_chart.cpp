/*
 * Fills a chart whose template already holds its points, taking the values from the report's
 * Result rows: a constant table names the attributes to read, and row n sets point n.
 */
#include "analyser/reports/cls_report_position_chart.h"

#include "analyser/common/xml_utils.h"
#include "analyser/reports/date_text.h"

ClsReportPositionChart::ClsReportPositionChart(const ReportRow& row, std::string description,
                                               const Filling& filling)
    : ClsReportFrame(row, std::move(description)), filling_(filling) {}

void ClsReportPositionChart::FillChart(ChartModel& chart) {
    const std::vector<xmlNode*> rows = ResultRows(filling_.most_points);
    for (std::size_t s = 0; s < filling_.series.size(); ++s) {
        const Series& series = filling_.series[s];
        if (series.attribute.empty()) break;
        chart.SetSeriesTitle(s, std::string(series.title));
        for (std::size_t n = 0; n < rows.size(); ++n)
            (void)chart.SetValue(
                s, n, AttributeNumber(rows[n], series.attribute).value_or(0) / series.divisor);
    }
    if (filling_.day_labels)
        for (std::size_t n = 0; n < rows.size(); ++n)
            (void)chart.SetLabel(
                0, n, DateText::ChartDayLabel(XMLUtils::GetAttribute(rows[n], "Date", false)));
    // Both cuts come after the values and labels are set: dropping zero points any earlier would
    // shift the later ones away from the row position n used above.
    chart.KeepOnlyNRows(static_cast<long>(rows.size()));
    if (filling_.drop_zero_points) chart.DeleteZeroRows();
}
