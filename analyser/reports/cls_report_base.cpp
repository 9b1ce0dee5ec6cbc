#include "analyser/reports/cls_report_base.h"

#include "analyser/reports/cls_run_settings.h"

ClsReportBase::ClsReportBase(const ReportRow& row)
    : id_(row.id), title_(row.title), index_(row.index), has_options_(row.has_options) {
    ClsReportBase::Init();
}

void ClsReportBase::InitRun(ClsRunSettings& run) {
    run_ = &run;
    xml_file_path_ = run.Path_XmlSubFolderWithSlash() + id_ + ".xml";
}
