/*
 * Names cached log copies and finds, measures or deletes them by name. The site-wide calls walk
 * the folder and pick files by the prefix made from the site Id; the others join folder and name
 * into one path. Nothing is remembered between calls, so sizes and existence come from the disk
 * each time.
 */
#include "analyser/logs/local_cache.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "analyser/common/file_utils.h"
#include "analyser/common/shell_api.h"

namespace fs = std::filesystem;

namespace LocalCache {

namespace {

// The longest shortened name is 120 + 1 + 16 + 1 + 100 = 238 bytes, within kMaxNameBytes.
constexpr std::size_t kKeptHead = 120;
constexpr std::size_t kKeptTail = 100;

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// FNV-1a: the same value on every machine and every run.
std::uint64_t StableHash(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Expects a name of more than 120 bytes; the caller passes only names above 255. The head cut
// moves back and the tail cut forward to whole UTF-8 characters, so the result can only get
// shorter.
std::string Shortened(const std::string& name) {
    std::size_t head = kKeptHead;
    while (head > 0 && IsContinuationByte(name[head])) --head;
    std::size_t tail_start = name.size() - kKeptTail;
    while (tail_start < name.size() && IsContinuationByte(name[tail_start])) ++tail_start;
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string hash(16, '0');
    std::uint64_t value = StableHash(name);
    // Fills from the last digit back, lowest four bits first; leading zeros stay, so the hash
    // always takes 16 characters.
    for (std::size_t i = hash.size(); i-- > 0; value >>= 4) hash[i] = kDigits[value & 0xF];
    return name.substr(0, head) + "~" + hash + "~" + name.substr(tail_start);
}

std::string Safe(std::string_view part) {
    return FileUtils::SafeFileName(part, "-");
}

template <typename Visit>
void ForEachSiteFile(std::string_view folder, std::string_view site_id, Visit visit) {
    if (site_id.empty()) return;
    const std::string prefix = Safe(site_id) + "~";
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(std::string(folder)), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        if (it->path().filename().string().starts_with(prefix) && !visit(it->path())) return;
    }
}

}  // namespace

std::string CacheFileName(std::string_view site_id, std::int32_t log_set_id,
                          std::string_view archive_base_ext, std::string_view safe_entry_name) {
    std::string name = Safe(site_id) + "~LogSet" + std::to_string(log_set_id) + "~" +
                       Safe(archive_base_ext) + "~" + Safe(safe_entry_name);
    return name.size() > kMaxNameBytes ? Shortened(name) : name;
}

std::string CachePath(std::string_view cache_folder_with_slash, std::string_view name) {
    return std::string(cache_folder_with_slash) + std::string(name);
}

std::int64_t CachedFileSize(std::string_view cache_folder_with_slash, std::string_view name) {
    if (name.empty()) return 0;
    std::error_code ec;
    const fs::path path = CachePath(cache_folder_with_slash, name);
    if (!fs::is_regular_file(path, ec)) return 0;
    const auto size = fs::file_size(path, ec);
    // On failure file_size gives the largest unsigned value, which must not pass for a length.
    return ec ? 0 : static_cast<std::int64_t>(size);
}

bool DeleteCachedFile(std::string_view cache_folder_with_slash, std::string_view name) {
    // An empty name would make the path the cache folder itself.
    if (name.empty()) return true;
    std::error_code ec;
    const fs::path path = CachePath(cache_folder_with_slash, name);
    fs::remove(path, ec);
    // The entry itself is examined, so a link whose target is missing still counts as present.
    return !fs::exists(fs::symlink_status(path, ec));
}

bool SiteCacheExists(std::string_view cache_folder_with_slash, std::string_view site_id) {
    bool found = false;
    ForEachSiteFile(cache_folder_with_slash, site_id, [&](const fs::path&) {
        found = true;
        return false;
    });
    return found;
}

bool DeleteSiteCache(std::string_view cache_folder_with_slash, std::string_view site_id) {
    // Collected first, so that the folder does not change while it is being walked.
    std::vector<fs::path> copies;
    ForEachSiteFile(cache_folder_with_slash, site_id, [&](const fs::path& path) {
        copies.push_back(path);
        return true;
    });
    bool all = true;
    // The deletion stands left of && so that each copy is tried even after one has failed.
    for (const fs::path& path : copies)
        all = ShellApi::DeleteToRecycleBin(path.string(), false) == ShellApi::kDeleteDone && all;
    return all;
}

}  // namespace LocalCache
