// The 61 reports in one table: identity, engine number, place in the list, group in the report
// tree, which templates the template library has for them, and the class that implements them.
// The report list (ClsReports), the report factory (EngineBinding::NewReport), the template
// restore and the report categories all read this table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class IReport;
struct ReportRow;

// Makes a new report object of a row's class.
using ReportMaker = std::unique_ptr<IReport> (*)(const ReportRow& row);

struct ReportRow {
    std::string_view id;  // exact case: the factory compares with case
    std::string_view title;
    std::int32_t index = 0;      // the engine's report number, 0-60
    std::int32_t position = 0;   // place in the report list, from 1
    std::int32_t category = 0;   // group of the report tree, 1-7
    bool has_options = false;    // its depth is a run option
    bool csv_stylesheet = true;  // the template library has "<Id>-csv.xsl"
    bool chart_template = true;  // the template library has "<Id>.tee"
    // The report's class; a row without one makes a ClsReportBase, which keeps the report's
    // identity and state and whose passes write nothing. The report classes fill this in.
    ReportMaker make = nullptr;
};

// The make column's entry of a report class (a class constructed from its row).
template <typename Report>
std::unique_ptr<IReport> MakeReport(const ReportRow& row) {
    return std::make_unique<Report>(row);
}

namespace ReportTable {

inline constexpr std::size_t kReportCount = 61;

// The rows in list order.
[[nodiscard]] const std::array<ReportRow, kReportCount>& Rows();
// The row of exactly this id (letter case counts); nullptr for any other text.
[[nodiscard]] const ReportRow* FindExact(std::string_view id);
// "Summary reports" ... "Error reports" for 1-7; "Unknown" for any other number.
[[nodiscard]] std::string CategoryName(int category);

}  // namespace ReportTable
