/*
 * Writes a site's stylesheet files from the resources of the template library. RestoreFiles loads
 * the library, gets the folder through the bound callback, then goes through the report table and
 * a few fixed pages. With no callback bound the path methods answer "", and RestoreFiles stops
 * before writing.
 */
#include "analyser/reports/cls_xsl_templates.h"

#include <set>

#include "analyser/common/file_utils.h"
#include "analyser/common/i_engine.h"
#include "analyser/reports/report_table.h"
#include "analyser/reports/template_files.h"

std::string ClsXslTemplates::FolderWithSlash(std::string_view site_folder) {
    const std::string folder = FileUtils::DirWithoutSlash(site_folder);
    // An empty folder stays empty, because adding the suffix would name "/Xsl/" at the root of the
    // file system.
    return folder.empty() ? std::string() : folder + "/Xsl/";
}

std::string ClsXslTemplates::Path_WithSlash() const {
    return site_folder_ ? FolderWithSlash(site_folder_()) : std::string();
}

std::string ClsXslTemplates::Path_ExistingReportsXslFile() const {
    const std::string folder = Path_WithSlash();
    return folder.empty() ? std::string() : folder + "Reports-htm.xsl";
}

std::string ClsXslTemplates::Path_Lv2ResDll() {
    return Engine::TemplateLibraryPath();
}

bool ClsXslTemplates::RestoreFiles(bool trash_first,
                                   const std::function<void()>& between_reports) const {
    IEngine& engine = Engine::Current();
    const TemplateFiles::LoadedLibrary library(engine, Path_Lv2ResDll());
    const std::string folder = Path_WithSlash();
    if (!library.Loaded() || folder.empty()) return false;
    (void)FileUtils::CreateFolderTree(folder);
    // The report table lists some of the pages too (ErrorCodes): each file is written once, or
    // the second write would trash the first as an old copy.
    std::set<std::string> written;
    const auto write = [&](const std::string& name) {
        // The name is recorded before the write, so a file whose write failed is not tried again
        // in the same pass.
        if (!written.insert(name).second) return;
        (void)TemplateFiles::ReplaceWithResourceText(engine, name, folder + name, trash_first);
    };
    for (const ReportRow& row : ReportTable::Rows()) {
        write(std::string(row.id) + "-htm.xsl");
        write(std::string(row.id) + "-csv.xsl");
        // The callback is empty by default, and calling an empty std::function throws.
        if (between_reports) between_reports();
    }
    for (const char* page : {"ErrorCodes-htm.xsl", "NoData-htm.xsl", "Reports-htm.xsl"})
        write(page);
    // The results of the single writes are dropped, so true means the pass ran to its end, not
    // that each file was replaced.
    return true;
}
