// EngineBinding's report factory: report objects made from the report table (report_table.h),
// by the class its row names.
#pragma once

#include <memory>
#include <string_view>

class IReport;

namespace EngineBinding {

// A new object of the report with exactly this id (letter case counts), selected; nullptr for any
// other text.
[[nodiscard]] std::unique_ptr<IReport> NewReport(std::string_view id);

}  // namespace EngineBinding
