// A log file the test's user cannot open for reading. A user without the power to override file
// modes gets the file itself with mode 000. Root reads any file whatever its mode, so it gets a
// link to a write-only kernel attribute under /sys, which the kernel refuses to open for reading
// even to root (the attribute has nothing to read); the link counts as a plain file of the
// folder, as links to files do. Where neither works (root without such an attribute), the test
// is skipped with the reason.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analyser/common/file_utils.h"

namespace common_test {

// Makes path a file the process cannot open for reading: a user's own file (made empty when
// missing) keeps its contents and size; for root, the path becomes the link. "" when done, else
// why it cannot be done.
inline std::string MakeUnreadableFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (::geteuid() != 0) {
        if (!fs::exists(path, error)) std::ofstream(path, std::ios::binary).flush();
        fs::permissions(path, fs::perms::none, error);
        if (!FileUtils::UnreadableReason(path).empty()) return {};
        return "the file's mode 000 does not stop this user from reading it";
    }
    for (const char* attribute : {"/sys/bus/pci/drivers_probe", "/sys/bus/pci/rescan",
                                  "/sys/bus/platform/drivers_probe"}) {
        if (!fs::exists(attribute, error) || FileUtils::UnreadableReason(attribute).empty())
            continue;
        fs::remove(path, error);
        fs::create_symlink(attribute, path, error);
        if (!error && !FileUtils::UnreadableReason(path).empty()) return {};
    }
    return "running as root, which reads every file whatever its mode, and no write-only kernel "
           "attribute under /sys to stand in for an unreadable file";
}

// Makes the file readable again (mode 600), so the test's folder can be removed.
inline void MakeReadableAgain(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write,
                                     error);
}

}  // namespace common_test
