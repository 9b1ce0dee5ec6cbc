// ClsReportTopScripts: the most-requested scripts, each with its hits split into good hits
// (answered 200-399) and bad hits (the others), from the engine's own top-scripts list. Its chart
// stacks two series: the good hits in the colour of each position and the bad hits in the second
// series' colour, labelled "good / bad"; the template's blank first point is removed.
#pragma once

#include <vector>

#include "analyser/reports/cls_report_frame.h"

class ClsReportTopScripts : public ClsReportFrame {
public:
    explicit ClsReportTopScripts(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    void FillChart(ChartModel& chart) override;
};
