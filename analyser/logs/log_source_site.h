// What a web site's log sets need of their site and of the program settings, handed in by the
// web site when it opens (this library sits below the settings and the web-site model), and the
// problems a folder scan collects so the user is told once per scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bounds on what expanding archives may write into the unzipped-log cache (zip bombs). An entry
// whose expanded size passes max_entry_bytes, or that would take the archive's expanded total
// past max_archive_bytes, is not expanded; neither is one that would leave less than
// free_space_reserve_bytes free in the cache's file system.
struct ArchiveLimits {
    // Per-user settings, in megabytes, under the program's key.
    static constexpr const char* kMaxEntryValue = "UnzipMaxEntryMegabytes";
    static constexpr const char* kMaxArchiveValue = "UnzipMaxArchiveMegabytes";
    static constexpr std::int32_t kDefaultMaxEntryMegabytes = 32 * 1024;
    static constexpr std::int32_t kDefaultMaxArchiveMegabytes = 128 * 1024;

    std::int64_t max_entry_bytes = std::int64_t{kDefaultMaxEntryMegabytes} << 20;
    std::int64_t max_archive_bytes = std::int64_t{kDefaultMaxArchiveMegabytes} << 20;
    std::int64_t free_space_reserve_bytes = std::int64_t{256} << 20;

    // The two settings (values below 1 keep the defaults).
    [[nodiscard]] static ArchiveLimits FromSettings();
};

struct LogSourceSite {
    // The web site's Id ("Website3"): leads the name of every cached copy of its archives and
    // names its downloaded-logs folder.
    std::string SiteId;
    // The program's unzipped-log cache and the parent of the downloaded-logs folders, each with
    // a trailing "/".
    std::string UnzippedLogsFolderWithSlash;
    std::string DownloadedLogsFolderWithSlash;
    // Days a reverse-DNS scan of a new file or archive entry stays valid.
    std::int32_t DnsDays = 60;
    ArchiveLimits Limits;
};

// Problems met during one scan, shown together when the scan ends (ShowScanNotices).
struct ScanNotices {
    // A log folder that could not be listed, and why (the system's words).
    struct Folder {
        std::string path;
        std::string reason;
    };
    std::vector<Folder> folders;
    std::vector<std::string> lines;  // one per other problem, naming the file or entry and why
    void Add(std::string line) { lines.push_back(std::move(line)); }
    [[nodiscard]] bool Empty() const { return folders.empty() && lines.empty(); }
};

// One warning box listing the problems, folders first (the first 20, then how many more);
// nothing when empty.
void ShowScanNotices(const ScanNotices& notices);
