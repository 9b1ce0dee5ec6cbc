/*
 * Locks a set of folders for this process, all or none. take() opens each folder, skips one
 * already seen and locks it without waiting; any failure goes through release(), which closes what
 * was gathered. The open descriptors are the hold itself, so they must stay open as long as the
 * locks are needed.
 */
#include "core/kt_folder_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

KT_FolderLocks::Outcome KT_FolderLocks::take(const std::vector<std::string>& folders,
                                             std::string& why) {
    release();
    std::vector<std::pair<dev_t, ino_t>> seen;
    for (const std::string& path : folders) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            why = path + ": " + std::strerror(errno);
            if (fd >= 0) ::close(fd);
            release();
            return Outcome::kFailed;
        }
        // A second open of the same folder would wait for this process's own lock.
        const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
        // Device and inode identify the folder, so two spellings or a symbolic link to it count as
        // one.
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            ::close(fd);
            continue;
        }
        seen.push_back(id);
        // Stored before locking, so that release() also closes this descriptor if flock fails.
        fds_.push_back(fd);
        int rc = 0;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            // Closing descriptors in release() may change errno, so it is saved first.
            const int err = errno;
            release();
            if (err == EWOULDBLOCK) return Outcome::kBusy;
            why = path + ": " + std::strerror(err);
            return Outcome::kFailed;
        }
    }
    return Outcome::kHeld;
}

void KT_FolderLocks::release() {
    for (const int fd : fds_) ::close(fd);
    fds_.clear();
}
