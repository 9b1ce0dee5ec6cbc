/*
 * Builds a report from its table row, through the row's own maker where it has one, else as a
 * plain ClsReportBase.
 */
#include "analyser/reports/report_factory.h"

#include "analyser/reports/cls_report_base.h"
#include "analyser/reports/report_table.h"

namespace EngineBinding {

std::unique_ptr<IReport> NewReport(std::string_view id) {
    const ReportRow* row = ReportTable::FindExact(id);
    if (row == nullptr) return nullptr;
    if (row->make != nullptr) return row->make(*row);
    return std::make_unique<ClsReportBase>(*row);
}

}  // namespace EngineBinding
