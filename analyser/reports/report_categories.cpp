/*
 * Answers questions about a report from its row in the report table, or by comparing its id with a
 * fixed one.
 */
#include "analyser/reports/report_categories.h"

#include "analyser/reports/report_table.h"

namespace ReportCategories {

int ReportCategory(std::string_view report_id) {
    const ReportRow* row = ReportTable::FindExact(report_id);
    return row != nullptr ? row->category : 0;
}

int ReportCategory(const IReport& report) {
    return report.Row().category;
}

std::string ReportCategoryName(int category) {
    return ReportTable::CategoryName(category);
}

int ReportPassGroup(std::string_view report_id) {
    // No table lookup is made, so an unknown id also gets 1.
    return report_id == "SummaryData" ? 2 : 1;
}

bool IsHiddenReport(std::string_view report_id) {
    return report_id == "ErrorCodes";
}

const std::vector<std::string_view>& AllReportIds() {
    // Filled on the first call, once even if threads race; later calls return the same vector.
    static const std::vector<std::string_view> ids = [] {
        std::vector<std::string_view> all;
        for (const ReportRow& row : ReportTable::Rows()) all.push_back(row.id);
        return all;
    }();
    return ids;
}

}  // namespace ReportCategories
