/*
 * Construction selects the default; the run stays null and the XML path empty until InitRun.
 */
#include "analyser/reports/cls_report_base.h"

#include "analyser/reports/cls_run_settings.h"

ClsReportBase::ClsReportBase(const ReportRow& row) : row_(&row) {
    ClsReportBase::Init();
}

void ClsReportBase::InitRun(ClsRunSettings& run) {
    run_ = &run;
    xml_file_path_ = run.Path_XmlSubFolderWithSlash() + Id() + ".xml";
}
