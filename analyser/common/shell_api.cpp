/*
 * Moves files to the trash and answers small questions about folders and paths. DeleteToRecycleBin
 * splits its list, asks the confirm hook from the installed Services and hands each existing item
 * to TrashOne. TrashOne picks a free name, writes the info file and then moves the item under that
 * name.
 */
#include "analyser/common/shell_api.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "analyser/common/lv_date.h"
#include "analyser/common/services.h"
#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/report.h"

namespace ShellApi {
namespace fs = std::filesystem;
namespace {

// Fetched anew on each call, so a hook replaced through Services takes effect at once.
const ConfirmDeleteHook& Hook() {
    return Services::Current().confirm_delete;
}

// Path percent-encoding of the trash info file (the freedesktop trash specification: the
// path is URL-escaped, "/" kept).
std::string EscapeTrashPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        // Unsigned, so that bytes above 0x7F format as two hex digits: "é" in UTF-8 becomes
        // "%C3%A9", a blank "%20".
        const auto u = static_cast<unsigned char>(c);
        const bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                          (c >= 'A' && c <= 'Z') || c == '/' || c == '-' || c == '_' || c == '.' ||
                          c == '~';
        if (keep)
            out.push_back(c);
        else
            out += fmt::format("%{:02X}", u);
    }
    return out;
}

// Moves one existing path into the home trash; false on any failure (nothing is lost: the
// item is only removed from its place once its copy is complete).
bool TrashOne(const fs::path& item) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(item, ec);
    if (ec) return false;
    const fs::path trash = platform::app_dir(platform::AppDir::Roaming) / "Trash";
    fs::create_directories(trash / "files", ec);
    fs::create_directories(trash / "info", ec);
    const std::string base = absolute.filename().string();
    std::string name = base;
    // The name must be free in both folders, because the item and its info file share it. A second
    // "a.txt" becomes "a.txt.2", the next "a.txt.3".
    for (int n = 2; fs::exists(trash / "files" / name, ec) ||
                    fs::exists(trash / "info" / (name + ".trashinfo"), ec);
         ++n)
        name = fmt::format("{}.{}", base, n);
    const std::string info =
        fmt::format("[Trash Info]\nPath={}\nDeletionDate={}\n", EscapeTrashPath(absolute.string()),
                    LvDate::FormatIsoDateTime(LvDate::Now()));
    const fs::path info_file = trash / "info" / (name + ".trashinfo");
    // Written before the move, so the item stays in its place when its info file cannot be
    // written.
    if (!platform::write_file_atomic(info_file, info)) return false;
    const fs::path target = trash / "files" / name;
    fs::rename(absolute, target, ec);
    if (!ec) return true;
    // Another file system: copy, then remove the original.
    ec.clear();
    fs::copy(absolute, target, fs::copy_options::recursive, ec);
    if (!ec) fs::remove_all(absolute, ec);
    if (!ec) return true;
    fs::remove_all(target, ec);
    fs::remove(info_file, ec);
    return false;
}

}  // namespace

int DeleteToRecycleBin(std::string_view paths, bool confirm) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // With "a", NUL, "b", NUL the last round starts at the text's size, finds an empty piece and
    // no NUL, and ends. For the last piece nul is npos, and substr cuts the oversized length at
    // the end of the text.
    while (start <= paths.size()) {
        const auto nul = paths.find('\0', start);
        const std::string_view one = paths.substr(start, nul - start);
        if (!one.empty()) items.emplace_back(one);
        if (nul == std::string_view::npos) break;
        start = nul + 1;
    }
    std::error_code ec;
    if (items.empty() || !fs::exists(items.front(), ec)) return kDeleteDone;
    // The hook gets the list as it came, NULs included, and is asked once for all items.
    if (confirm && Hook() && !Hook()(std::string(paths))) return kDeleteAborted;
    int status = kDeleteDone;
    for (const std::string& item : items) {
        // symlink_status looks at the link itself, so a later item that is a link without a target
        // is still tried. Items that are gone are skipped and leave the status alone.
        if (!fs::exists(fs::symlink_status(item, ec))) continue;
        if (!TrashOne(item)) {
            platform::report_debug("could not move '" + item + "' to the trash");
            // The loop goes on, and a later success does not reset the status.
            status = kDeleteFailed;
        }
    }
    return status;
}

std::string GetFolderPath(int folder_id, int /*flags*/) {
    switch (folder_id) {
        case CSIDL_APPDATA:
            return platform::app_dir(platform::AppDir::Roaming).string();
        case CSIDL_LOCAL_APPDATA:
            return platform::app_dir(platform::AppDir::Local).string();
        case CSIDL_PERSONAL: {
            const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
            // An unset, empty or relative value falls through to "Documents" in the home folder.
            if (docs != nullptr && docs[0] == '/') return docs;
            return (platform::home_dir() / "Documents").string();
        }
        default:
            return {};
    }
}

std::string TrimAtNull(std::string_view text) {
    // Without a NUL, find gives npos and the whole text is kept.
    return std::string(text.substr(0, text.find('\0')));
}

std::string StripTrailingSlash(std::string_view path) {
    std::string p(path);
    if (!p.empty() && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace ShellApi
