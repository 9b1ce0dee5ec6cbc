// ClsXslTemplates: a web site's own, editable copies of the report stylesheets, in the folder
// "Xsl/" of the site's settings folder, written from the template library installed with the
// program when the site is made and when the user asks for the standard stylesheets again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class ClsXslTemplates {
public:
    // Binds to the web site: site_folder answers the site's settings folder ("" while it has
    // none); it is asked every time, since the folder follows the site's Id.
    void Init(std::function<std::string()> site_folder) { site_folder_ = std::move(site_folder); }
    void UnInit() { site_folder_ = nullptr; }

    // The site's settings folder + "/Xsl/"; "" while the site has no folder.
    [[nodiscard]] std::string Path_WithSlash() const;
    [[nodiscard]] std::string Path_ExistingReportsXslFile() const;
    // The template library the stylesheets come from: the copy installed with the program.
    [[nodiscard]] static std::string Path_Lv2ResDll();
    // The folder of stylesheets of a site's settings folder.
    [[nodiscard]] static std::string FolderWithSlash(std::string_view site_folder);

    // Writes every report's "-htm.xsl" and "-csv.xsl" stylesheet, then "ErrorCodes-htm.xsl",
    // "NoData-htm.xsl" and "Reports-htm.xsl", each file named as the library's resource it comes
    // from. With trash_first an existing file goes to the trash once its replacement is fetched;
    // a stylesheet the library lacks leaves the file as it was. False, touching nothing, when the
    // library cannot be used or the site has no folder. between_reports runs after each report
    // (the window lets pending events through there).
    bool RestoreFiles(bool trash_first, const std::function<void()>& between_reports = {}) const;

private:
    std::function<std::string()> site_folder_;
};
