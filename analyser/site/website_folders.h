// WebsiteFolders: the names of web-site folders below the web-sites folder, and the name for a new
// web site in the program's web-sites folder.
#pragma once

#include <string>
#include <string_view>

namespace WebsiteFolders {

// "Website<n>" for the smallest n >= 1 for which nothing (file or folder) of that name exists in
// the folder (given with its trailing "/").
[[nodiscard]] std::string NextFreeName(const std::string& websites_folder_with_slash);

// A name that stands for one entry of a folder: not empty, no "/" or NUL, not "." or "..".
[[nodiscard]] bool IsPlainName(std::string_view name);

// The first "Website<n>" (n from 1) with no file or folder of that name in the web-sites
// folder of the program settings (Globals::Settings); "Website1" when there are no settings.
[[nodiscard]] std::string NextFreeWebsiteFolder();

}  // namespace WebsiteFolders
