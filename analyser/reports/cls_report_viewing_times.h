// ClsReportViewingTimes: the pages with the time visitors stayed on them (Pages Viewed Longest and
// Shortest): per page its measured views and their total, average and median seconds, from the
// engine's accumulator of viewing times, in the engine's order (the longest or the shortest
// average first). Its chart shows each page's average in minutes, labelled HH:MM:SS. The two
// reports differ only in a row of kViewingTimeKinds (cls_report_viewing_times.cpp).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "analyser/common/i_engine.h"
#include "analyser/reports/cls_report_frame.h"

class ClsReportViewingTimes : public ClsReportFrame {
public:
    struct Kind {
        std::string_view id;
        std::string_view description;
        std::int32_t (IEngine::*init)();
        std::optional<ViewingTimeRow> (IEngine::*next)();
        ViewingTimeRow (IEngine::*totals)();
    };

    explicit ClsReportViewingTimes(const ReportRow& row);

protected:
    std::vector<TotalsItem> WriteResults(XmlStreamWriter& results) override;
    [[nodiscard]] bool PagesListOnlyLimitedRows() const override { return true; }
    [[nodiscard]] ChartPointValue ChartPoint(xmlNode* result) const override;

private:
    ClsReportViewingTimes(const ReportRow& row, const Kind& kind);

    const Kind& kind_;
};
