// ClsReportPathAnalysis: the most common paths through the site. Each row is a distinct sequence of
// the pages, scripts and downloads visits followed (at most the run's PathAnalysisDepth of them,
// which the engine applies), with the number of visits that followed it, the most first; the pages
// of a row come from the engine one by one after it. Paths of one page count in Totals/Visits and
// are never rows. A run can have millions of paths: the rows stream into the file like every
// report's, and the create pass loads only the rows the pages show unless a CSV is made. No chart.
#pragma once

#include <vector>

#include "analyser/reports/cls_report_frame.h"

class ClsReportPathAnalysis : public ClsReportFrame {
public:
    explicit ClsReportPathAnalysis(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
};
