// A log file the test's user cannot open for reading. A user without the power to override file
// modes gets the file itself with mode 000. Root reads any file whatever its mode, so it gets a
// link to a write-only kernel attribute under /sys, which the kernel refuses to open for reading
// even to root (the attribute has nothing to read); the link counts as a plain file of the
// folder, as links to files do. Where neither works (root without such an attribute), the test
// is skipped with the reason.
//
// A folder the test's user cannot list is made with mode 000; as root the test acts as an
// ordinary user meanwhile (ActAsOrdinaryUser), since root lists every folder.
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
    for (const char* attribute :
         {"/sys/bus/pci/drivers_probe", "/sys/bus/pci/rescan", "/sys/bus/platform/drivers_probe"}) {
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
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, error);
}

// For the length of a scope, a process running as root acts as the user "nobody" (65534): its
// effective ids change, its real ids stay root so the scope can give root back. An ordinary
// user's process is left as it is. Failure() says why root could not be given up ("" when it
// was, or was not needed).
class ActAsOrdinaryUser {
public:
    static constexpr uid_t kNobody = 65534;
    ActAsOrdinaryUser() {
        if (::geteuid() != 0) return;
        if (::setegid(kNobody) != 0) {
            failure_ =
                "running as root, which lists every folder, and the group could not be "
                "given up";
            return;
        }
        if (::seteuid(kNobody) != 0) {
            (void)::setegid(0);
            failure_ = "running as root, which lists every folder, and root could not be given up";
            return;
        }
        dropped_ = true;
    }
    ~ActAsOrdinaryUser() { GiveBack(); }
    ActAsOrdinaryUser(const ActAsOrdinaryUser&) = delete;
    ActAsOrdinaryUser& operator=(const ActAsOrdinaryUser&) = delete;

    [[nodiscard]] const std::string& Failure() const { return failure_; }
    // Root again (before the scope ends).
    void GiveBack() {
        if (!dropped_) return;
        dropped_ = false;
        (void)::seteuid(0);
        (void)::setegid(0);
    }

private:
    bool dropped_ = false;
    std::string failure_;
};

}  // namespace common_test
