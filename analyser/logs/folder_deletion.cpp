/*
 * Decides whether a folder may be deleted, and deletes it. Check refuses by the kind of location
 * first and then by the protected folders, which ProtectedFolders collects; HoldsOnlyReports and
 * LiesWithin answer further questions about a folder's contents and place. Paths are compared in
 * the form Resolved gives them, so links and ".." do not hide that two names mean one folder.
 * DeletePermanently does not consult Check itself: callers must do that first.
 */
#include "analyser/logs/folder_deletion.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "analyser/common/text_codec.h"
#include "platform/app_dirs.h"

namespace FolderDeletion {
namespace {

namespace fs = std::filesystem;

fs::path Resolved(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    // The fallback only tidies the text of the path; it does not follow links.
    if (error) resolved = fs::absolute(path, error).lexically_normal();
    // weakly_canonical keeps a trailing "/" as an empty last element.
    if (!resolved.has_filename() && resolved != resolved.root_path())
        resolved = resolved.parent_path();
    return resolved;
}

// True when inner is outer or lies below it (whole path elements compared, letter case kept).
bool IsSameOrInside(const fs::path& inner, const fs::path& outer) {
    // Comparing elements instead of characters keeps "/data/logs2" from counting as inside
    // "/data/logs".
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

bool IsMountPoint(const fs::path& path) {
    struct stat self {};
    struct stat parent {};
    if (::stat(path.c_str(), &self) != 0) return false;
    // A parent that cannot be examined counts as a mount point, so that doubt leads to a refusal.
    if (::stat(path.parent_path().c_str(), &parent) != 0) return true;
    // A different device number shows that another file system starts here. Equal inodes on one
    // device mean the folder is its own parent, as the root is.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

bool IsRunFolderName(std::string_view name) {
    if (name.starts_with('-')) name.remove_prefix(1);
    // "12" and "-12" pass; a lone "-" is empty by now and fails, since all_of alone would accept
    // it.
    return !name.empty() && std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> ProtectedFolders(const std::vector<std::string>& extra) {
    std::vector<std::string> folders = extra;
    for (const platform::AppDir dir : {platform::AppDir::Roaming, platform::AppDir::Local,
                                       platform::AppDir::Cache, platform::AppDir::Common})
        folders.push_back(platform::app_dir(dir).string());
    folders.push_back(platform::user_config_dir().string());
    folders.push_back(platform::machine_config_dir().string());
    if (const fs::path program = platform::program_dir(); !program.empty())
        folders.push_back(program.string());
    return folders;
}

Verdict Check(std::string_view path, const std::vector<std::string>& protected_folders) {
    const std::string text(TextCodec::TrimBlanks(path));
    Verdict verdict{.resolved = text, .refusal = std::nullopt};
    if (text.empty() || text.front() != '/') {
        verdict.refusal = "The location is not an absolute folder path.";
        return verdict;
    }
    fs::path given(text);
    // The trailing "/" has to go before the status is read: with it the system would follow a link
    // and report its target, and the link test below would miss it.
    if (!given.has_filename()) given = given.parent_path();
    std::error_code error;
    const fs::file_status status = fs::symlink_status(given, error);
    // A location that does not exist gets no refusal, and resolved stays the trimmed text.
    if (!fs::exists(status)) return verdict;
    const fs::path resolved = Resolved(given);
    verdict.resolved = resolved.string();
    if (fs::is_symlink(status))
        verdict.refusal = "The location is a symbolic link; links are not followed.";
    else if (!fs::is_directory(status))
        verdict.refusal = "The location is not a folder.";
    else if (resolved == resolved.root_path())
        verdict.refusal = "The root folder is never deleted.";
    else if (resolved == Resolved(platform::home_dir()))
        verdict.refusal = "The home folder is never deleted.";
    else if (IsMountPoint(resolved))
        verdict.refusal = "The location is a mount point; it is never deleted.";
    if (verdict.refusal) return verdict;
    for (const std::string& folder : protected_folders) {
        if (TextCodec::TrimBlanks(folder).empty()) continue;
        // The direction matters: with "/srv/app/cache" protected, "/srv/app" is refused because
        // deleting it would take the cache along, while "/srv/app/cache/old" passes this test.
        if (IsSameOrInside(Resolved(fs::path(folder)), resolved)) {
            verdict.refusal = "The location holds the program's folder \"" + folder + "\".";
            break;
        }
    }
    return verdict;
}

bool HoldsOnlyReports(std::string_view reports_folder,
                      const std::function<bool(std::string_view name)>& is_site_run) {
    std::error_code error;
    const fs::path folder(std::string(TextCodec::TrimBlanks(reports_folder)));
    // A blank or missing folder holds nothing else, so the answer is true.
    if (folder.empty() || !fs::is_directory(fs::symlink_status(folder, error))) return true;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const fs::file_status status = entry.symlink_status(error);
        const bool folder_entry = fs::is_directory(status);
        if (fs::is_regular_file(status) && name == "Reports.htm") continue;
        if (folder_entry && name == "CommonFiles") continue;
        // A numeric name is not enough: the caller must confirm the run, and without a callback no
        // run folder is accepted.
        if (folder_entry && IsRunFolderName(name) && is_site_run && is_site_run(name)) continue;
        return false;
    }
    // A folder that cannot be opened gives an empty loop; only error then tells it from one that
    // holds nothing else.
    return !error;
}

bool LiesWithin(std::string_view path, std::string_view folder) {
    const std::string inner(TextCodec::TrimBlanks(path));
    const std::string outer(TextCodec::TrimBlanks(folder));
    if (inner.empty() || outer.empty()) return false;
    // The folder itself counts as within, and both sides are resolved so that a link in either
    // path does not change the answer.
    return IsSameOrInside(Resolved(fs::path(inner)), Resolved(fs::path(outer)));
}

bool DeletePermanently(std::string_view path) {
    std::error_code error;
    const fs::path target(std::string(TextCodec::TrimBlanks(path)));
    // Removes a link itself, not its target. A failure can come after part of the contents is
    // already gone.
    fs::remove_all(target, error);
    // error is tested before symlink_status overwrites it. A path that was never there also counts
    // as deleted.
    return !error && !fs::exists(fs::symlink_status(target, error));
}

}  // namespace FolderDeletion
