// The totals of hits, page views and visits over time: Totals By Day (ClsReportTotalsByDay, one row
// per day with hits, oldest first, from the engine's day list) and Totals By Hour and By Day Of
// Week (ClsReportTotalsTable, the engine's fixed tables of 24 hours and 7 weekdays, every index
// written even when its counts are 0). Totals By Day Of Week hands the run's hits and page views
// to the Summary Data report (the run's SummaryHandOver). Their charts set the template's points
// by position (ClsReportPositionChart).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_position_chart.h"

class ClsReportTotalsByDay : public ClsReportPositionChart {
public:
    explicit ClsReportTotalsByDay(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
};

class ClsReportTotalsTable : public ClsReportPositionChart {
public:
    struct Kind {
        std::string_view id;
        std::string_view index_attribute;  // "HourIndex" or "DayIndex"
        std::int32_t rows = 0;             // 24 hours or 7 weekdays
        TimeTripleRow (IEngine::*result)(std::int32_t);
        TimeTripleRow (IEngine::*totals)();
        bool hands_totals_to_summary = false;
        Filling chart;
    };

    explicit ClsReportTotalsTable(const ReportRow& row);

    // Totals By Day Of Week: its totals are the summary's hits and page views.
    [[nodiscard]] bool FeedsSummary() const override { return kind_.hands_totals_to_summary; }

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;

private:
    ClsReportTotalsTable(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
