// ClsReportSummaryData: the front page of every report set. It gathers what other reports of the
// run left in the summary totals (hits and page views from Totals By Day Of Week, visits from
// Visits Summary) and the top pages Top Page Views kept, adds the visitor and visit-duration
// figures it reads from the engine, and shows the totals in a four-bar chart whose template
// points it values by position. HTML and Word only: it has no CSV. Its ResultsCount is always
// "10", last in Totals, so it is never rendered as the no-data page.
#pragma once

#include <vector>

#include "analyser/reports/cls_report_frame.h"

class ClsReportSummaryData : public ClsReportFrame {
public:
    explicit ClsReportSummaryData(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool RendersFormat(const ClsReportFormat& format) const override;
    [[nodiscard]] bool ChartClearsTemplate() const override { return false; }
    void FillChart(ChartModel& chart) override;
};
