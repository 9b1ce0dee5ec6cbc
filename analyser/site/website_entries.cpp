/*
 * Checks and tidies what a user enters for a web site: log directories, session length, name lists
 * and the reports folder. The functions keep no state between calls and report bad input through
 * their return value. Those taking a folder text trim it and drop the closing slash first, so they
 * agree on which folder is meant.
 */
#include "analyser/site/website_entries.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/win_api.h"
#include "analyser/config/cls_string_set.h"
#include "analyser/site/cls_website_summaries.h"

namespace WebsiteEntries {

namespace fs = std::filesystem;

// A lone "/" passes, since it is both first and last character; "logs/" does not.
bool IsLogsDirectory(std::string_view directory) {
    return !directory.empty() && directory.front() == '/' && directory.back() == '/';
}

bool HoldsQuoteOrControl(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this conversion.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

std::optional<std::int32_t> SessionMinutesFrom(std::string_view text) {
    const std::string_view trimmed = TextCodec::TrimBlanks(text);
    if (trimmed.empty()) return std::nullopt;
    double value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    // Text left over, as in "30 min", is refused. The finite test is needed because from_chars
    // also accepts "inf" and "nan".
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    // Halves go to the even number (2.5 gives 2), so a value reads back as the number it was saved
    // as.
    const double rounded = std::nearbyint(value);
    // The range is checked before the cast, which is undefined for a value that does not fit. 0.5
    // rounds to 0 and is refused; 0.6 gives 1.
    if (rounded < 1 || rounded > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::string NormalisedNames(std::string_view text) {
    ClsStringSet names;
    names.SetAsJoinedString(TextCodec::TrimBlanks(text));
    return names.AsJoinedString();
}

std::string ProposedReportsFolder(std::string_view documents_folder, std::string_view site_name) {
    const std::string folder = WinApi::StripFileNameChars(site_name);
    // "." would mean the parent folder itself and ".." the one above it, so neither can serve as a
    // site's folder.
    if (folder.empty() || folder == "." || folder == "..") return {};
    return FileUtils::DirWithSlash(documents_folder) + std::string(kReportsParentFolder) + "/" +
           folder;
}

std::vector<std::string> OtherSiteNames(const ClsSettings* settings, std::string_view except_id) {
    std::vector<std::string> names;
    if (settings == nullptr) return names;
    const ClsWebsiteSummaries sites(settings);
    for (const auto& site : sites)
        if (site->Id() != except_id) names.push_back(site->Title);
    return names;
}

bool FolderUsable(std::string_view folder_text) {
    const std::string folder = FileUtils::DirWithoutSlash(TextCodec::TrimBlanks(folder_text));
    if (folder.empty()) return false;
    std::error_code error;
    // An existing folder is accepted at once. Otherwise creating it is the test, and the new last
    // folder is removed again so that checking does not leave it behind.
    if (fs::is_directory(folder, error)) return true;
    if (!FileUtils::CreateFolderTree(folder)) return false;
    fs::remove(folder, error);
    return true;
}

std::string FolderUnreadableReason(std::string_view folder_text) {
    const std::string folder = FileUtils::DirWithoutSlash(TextCodec::TrimBlanks(folder_text));
    std::error_code error;
    // Opening the iterator is the test; with an error code passed in, a failure is reported there
    // and not thrown. An empty result means the folder could be opened.
    const fs::directory_iterator entries(folder, error);
    return error ? error.message() : std::string();
}

bool FolderHoldsFiles(std::string_view folder_text) {
    const std::string folder = FileUtils::DirWithoutSlash(TextCodec::TrimBlanks(folder_text));
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A folder that cannot be opened counts as holding no files; FolderUnreadableReason tells the
    // two cases apart.
    if (error) return false;
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Subfolders and names starting with a dot do not count, so a folder with only ".hidden"
        // in it gives false.
        if (!name.empty() && name.front() != '.' && entry.is_regular_file(error)) return true;
    }
    return false;
}

}  // namespace WebsiteEntries
