/*
 * Finds an unused folder name by probing the disk, and tests whether a name stands for a single
 * folder entry. Nothing is created or reserved here.
 */
#include "analyser/site/website_folders.h"

#include <filesystem>
#include <system_error>

#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"

namespace WebsiteFolders {

std::string NextFreeName(const std::string& websites_folder_with_slash) {
    for (long n = 1;; ++n) {
        std::string name = "Website" + std::to_string(n);
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link still counts as taken. With
        // Website1 and Website2 present, the result is Website3.
        const auto status = std::filesystem::symlink_status(websites_folder_with_slash + name, ec);
        if (!std::filesystem::exists(status)) return name;
    }
}

bool IsPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string NextFreeWebsiteFolder() {
    const ClsSettings* settings = Globals::Settings();
    if (settings == nullptr) return "Website1";
    return WebsiteFolders::NextFreeName(settings->Path_WebsitesFolderWithSlash());
}

}  // namespace WebsiteFolders
