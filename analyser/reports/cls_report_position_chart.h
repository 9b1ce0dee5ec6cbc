// ClsReportPositionChart: the reports of one row per day, hour or weekday (Totals By Day, Hour and
// Day Of Week, Visits Per Day, Bandwidth By Day and Hour). Their pages list every row (RowsCount is
// the document's ResultsCount), and their chart templates hold one sample point for every row the
// report can have (31 days, 24 hours, 7 weekdays), which the chart sets by position instead of
// adding points: the n-th Result row sets point n-1 of each series, series 0's label becomes the
// row's day ("m/d") where the rows are days, the sample points beyond the rows are cut, and a pie
// drops its empty slices.
//
// A count that does not read sets 0, never the previous point's value; a Date that does not read
// gives an empty label. A template with fewer points than rows keeps the points it has: the values
// beyond them are dropped.
#pragma once

#include <array>
#include <string_view>

#include "analyser/reports/cls_report_frame.h"

class ClsReportPositionChart : public ClsReportFrame {
public:
    // One series of the template: the name the legend shows and the Result attribute whose value,
    // divided by divisor, each point takes. An empty attribute ends the list.
    struct Series {
        std::string_view title;
        std::string_view attribute;
        double divisor = 1;
    };
    struct Filling {
        long most_points = 0;  // the rows charted: 31, 24 or 7, whatever the run's row limit
        std::array<Series, 3> series;
        bool day_labels = false;        // series 0 labelled "m/d" of each row's Date
        bool drop_zero_points = false;  // a pie leaves no empty slice
    };

    // filling outlives the object (a class's constant table).
    ClsReportPositionChart(const ReportRow& row, std::string description, const Filling& filling);

protected:
    [[nodiscard]] RowsParameter RowsCountParameter() const override {
        return RowsParameter::AllRows;
    }
    [[nodiscard]] bool ChartClearsTemplate() const override { return false; }
    void FillChart(ChartModel& chart) override;

private:
    const Filling& filling_;
};
