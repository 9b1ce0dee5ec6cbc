// The visit reports: Visits Summary (hits, visits and visitors per weekday, weekday and weekend
// sums, the busiest and slowest weekday, date and hour; it hands the run's visits to the Summary
// Data report, always counts as having results and has no CSV), Visits Per Day (one row per day on
// which visits began, oldest first) and Visit Durations (the engine's 32 classes of visit length).
// Their chart templates hold their points (7 weekdays, 31 days, 32 lengths), which the charts set
// by position.
#pragma once

#include <string>
#include <vector>

#include "analyser/reports/cls_report_frame.h"
#include "analyser/reports/cls_report_position_chart.h"

class ClsReportVisitsSummary : public ClsReportFrame {
public:
    explicit ClsReportVisitsSummary(const ReportRow& row);

    // Its week's visits are the summary's.
    [[nodiscard]] bool FeedsSummary() const override { return true; }

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool RendersFormat(const ClsReportFormat& format) const override;
    [[nodiscard]] RowsParameter RowsCountParameter() const override {
        return RowsParameter::SevenRows;
    }
    [[nodiscard]] bool ChartClearsTemplate() const override { return false; }
    // Each weekday's visits into the template's point of that weekday (Day/@Index 0-6), all seven
    // whatever the run's row limit.
    void FillChart(ChartModel& chart) override;
};

class ClsReportVisitsPerDay : public ClsReportPositionChart {
public:
    explicit ClsReportVisitsPerDay(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
};

class ClsReportVisitDurations : public ClsReportFrame {
public:
    // The engine's classes of visit length.
    static constexpr std::int32_t kBuckets = 32;

    explicit ClsReportVisitDurations(const ReportRow& row);

    // The text of an engine bucket (0-31) as the pages and the chart template show it: "0" (under
    // a second), "0-1" ... "29-30" (whole minutes), "30+".
    [[nodiscard]] static std::string BucketDescription(std::int32_t bucket);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] RowsParameter RowsCountParameter() const override { return RowsParameter::None; }
    [[nodiscard]] bool ChartClearsTemplate() const override { return false; }
    // Each bucket's visits into the template's point of that bucket (Result/@Index - 1).
    void FillChart(ChartModel& chart) override;
};
