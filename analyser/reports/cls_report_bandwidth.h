// The bandwidth reports: Bandwidth By File (every requested URL with its hits, visits and bytes,
// the most bytes first, charted in megabytes), By Day (bytes sent and received per day, oldest
// first), By Hour (the engine's table of 24 hours) and By Content Type (bytes per content type, the
// most first, in a pie named by the types' plural names). The engine counts only the bytes the
// server sent: every bytes-received figure is 0. The day and hour charts set the template's points
// by position (ClsReportPositionChart), in megabytes.
#pragma once

#include <vector>

#include "analyser/reports/cls_report_frame.h"
#include "analyser/reports/cls_report_position_chart.h"

class ClsReportBandwidthByFile : public ClsReportFrame {
public:
    explicit ClsReportBandwidthByFile(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    // Megabytes rounded to four decimals, labelled with the row's text.
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;
};

class ClsReportBandwidthByDay : public ClsReportPositionChart {
public:
    explicit ClsReportBandwidthByDay(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
};

class ClsReportBandwidthByHour : public ClsReportPositionChart {
public:
    explicit ClsReportBandwidthByHour(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
};

class ClsRptBandwidthByContentTyp : public ClsReportFrame {
public:
    explicit ClsRptBandwidthByContentTyp(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] std::string_view ChartValueAttribute() const override { return "BytesSent"; }
    // The bytes sent, labelled with the content type's plural name.
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;
    // The frame's points without the blank one ahead of them: a pie shows the types alone.
    void FillChart(ChartModel& chart) override;
};
