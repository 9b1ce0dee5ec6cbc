// ReportCategories: the report-level helpers that read the report table: categories of the report
// tree, the order of the save and create passes, the hidden report and the list of report ids.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analyser/reports/i_report.h"

namespace ReportCategories {

// Category 1-7 of a report id (exact case), 0 for any other id.
[[nodiscard]] int ReportCategory(std::string_view report_id);
// The category of the report's own table row.
[[nodiscard]] int ReportCategory(const IReport& report);
// "Summary reports" ... "Error reports"; "Unknown" outside 1-7.
[[nodiscard]] std::string ReportCategoryName(int category);
// 2 for SummaryData (saved and rendered after every other report), 1 otherwise.
[[nodiscard]] int ReportPassGroup(std::string_view report_id);
[[nodiscard]] inline int ReportPassGroup(const IReport& report) {
    return ReportPassGroup(report.Id());
}
// True only for ErrorCodes (the status-code help page), which the report tree leaves out.
[[nodiscard]] bool IsHiddenReport(std::string_view report_id);
[[nodiscard]] inline bool IsHiddenReport(const IReport& report) {
    return IsHiddenReport(report.Id());
}
// The 61 report ids, in list order (which is also category order).
[[nodiscard]] const std::vector<std::string_view>& AllReportIds();

}  // namespace ReportCategories
