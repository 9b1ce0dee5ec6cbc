// FolderDeletion: what a web site's deletion checks before a folder goes. The folders offered come
// from the site's own files (Settings.xml, LogSets.xml), which anyone who can write them can point
// anywhere; so each is resolved, shown as resolved, and refused when deleting it would take more
// than the site: the root, the home folder, a mount point, a symbolic link (never followed), or a
// folder that is or holds one of the program's own folders.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FolderDeletion {

struct Verdict {
    std::string resolved;                // the absolute path, links in its parents resolved
    std::optional<std::string> refusal;  // why it may not be deleted; nullopt when it may
};

// The program's folders no deletion may remove or hold: the program's own folder, the
// application-data, cache and settings folders, plus the extra ones given (the web-sites,
// downloaded-logs and unzipped-logs folders).
[[nodiscard]] std::vector<std::string> ProtectedFolders(const std::vector<std::string>& extra);

// Whether path may be deleted (see above). A path that does not exist has no refusal (there is
// nothing to delete) and keeps its text.
[[nodiscard]] Verdict Check(std::string_view path,
                            const std::vector<std::string>& protected_folders);

// True when the reports folder holds nothing but the site's run folders (decimal names, "-" in
// front allowed, that is_site_run accepts), the "Reports.htm" and "CommonFiles" the program writes
// beside them, or does not exist: only then may it be deleted with the site. Links count as
// foreign entries; a folder that cannot be listed holds more.
[[nodiscard]] bool HoldsOnlyReports(std::string_view reports_folder,
                                    const std::function<bool(std::string_view name)>& is_site_run);

// True when path is folder or lies inside it, both resolved as Check resolves them (whole path
// elements compared).
[[nodiscard]] bool LiesWithin(std::string_view path, std::string_view folder);

// Deletes the folder and everything in it, links removed, never followed; true when it is gone.
[[nodiscard]] bool DeletePermanently(std::string_view path);

}  // namespace FolderDeletion
