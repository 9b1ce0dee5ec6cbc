// Charts: the chart templates, one "<Id>.tee" per charted report in the folder "Charts/" of the
// roaming application-data folder, shared by all web sites and written from the template library
// installed with the program: the missing ones when a web site is made, all of them on the
// user's request (ui/reports/charts_restore.h asks first).
#pragma once

#include <functional>
#include <string>
#include <string_view>

class IEngine;

namespace Charts {

// The template library: the copy installed with the program.
[[nodiscard]] std::string Path_ResDll();
// The roaming folder + "Charts/"; "" without a roaming folder.
[[nodiscard]] std::string Path_FolderWithSlash(std::string_view roaming_folder);

// One report's template in folder: a file that exists is kept unless overwrite is set, and then
// goes to the trash once its replacement is fetched; a report the library has no template for
// gets no file (and keeps any it had). The template library must be loaded.
void WriteChartTemplate(IEngine& engine, std::string_view report_id,
                        const std::string& folder_with_slash, bool overwrite);
// Every report's template into folder_with_slash (made when missing). False, touching nothing,
// when the template library cannot be used. between_reports runs after each report.
bool WriteChartTemplates(const std::string& folder_with_slash, bool overwrite,
                         const std::function<void()>& between_reports = {});

}  // namespace Charts
