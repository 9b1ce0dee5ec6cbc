/*
 * Copies chart templates out of the engine's template library into a folder, one file per row of
 * the report table. The library is loaded once around the whole loop, and each report then decides
 * for itself whether its file is kept or replaced.
 */
#include "analyser/reports/charts.h"

#include <filesystem>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/template_files.h"

namespace Charts {

std::string Path_ResDll() {
    return Engine::TemplateLibraryPath();
}

std::string Path_FolderWithSlash(std::string_view roaming_folder) {
    const std::string roaming = FileUtils::DirWithSlash(roaming_folder);
    // Without the empty case the result would be a "Charts/" relative to the working directory.
    return roaming.empty() ? std::string() : roaming + "Charts/";
}

void WriteChartTemplate(IEngine& engine, std::string_view report_id,
                        const std::string& folder_with_slash, bool overwrite) {
    const std::string name = std::string(report_id) + ".tee";
    const std::string target = folder_with_slash + name;
    std::error_code ec;
    // With ec, a failed lookup does not throw but counts as a missing file.
    if (!overwrite && std::filesystem::exists(target, ec)) return;
    (void)TemplateFiles::ReplaceWithResourceFile(engine, name, target, overwrite);
}

bool WriteChartTemplates(const std::string& folder_with_slash, bool overwrite,
                         const std::function<void()>& between_reports) {
    IEngine& engine = Engine::Current();
    const TemplateFiles::LoadedLibrary library(engine, Path_ResDll());
    // Tested before the folder is made, so a failure leaves the disk unchanged.
    if (!library.Loaded() || folder_with_slash.empty()) return false;
    (void)FileUtils::CreateFolderTree(folder_with_slash);
    for (const ReportRow& row : ReportTable::Rows()) {
        WriteChartTemplate(engine, row.id, folder_with_slash, overwrite);
        if (between_reports) between_reports();
    }
    return true;
}

}  // namespace Charts
