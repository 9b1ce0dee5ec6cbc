/*
 * Keeps a journal file behind a bare descriptor and moves bytes at explicit positions, so no call
 * depends on a current file offset. create() or open() has to succeed first; while fd_ is -1,
 * reads, writes, reserve(), truncate() and sync() answer false. read_all() takes the whole file
 * into a string, and KT_TransLogIn then hands such bytes out in order, giving a short count at the
 * end.
 */
#include "requests/kt_trans_log_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kt_file.h"
#include "core/kt_stat.h"

KT_TransLogFile::~KT_TransLogFile() {
    close();
}

bool KT_TransLogFile::create(const KT_String& name) {
    close();
    fd_ = ::open(KT_File::native(name).c_str(),
                 O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    struct stat st {};
    // The type is checked on the descriptor and not on the name, so the file examined is the one
    // used afterwards. errno is set after close(), which could otherwise change it.
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        close();
        errno = EINVAL;
    }
    return fd_ >= 0;
}

bool KT_TransLogFile::open(const KT_String& name) {
    close();
    fd_ = ::open(KT_File::native(name).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
        close();
        errno = EINVAL;
    }
    return fd_ >= 0;
}

void KT_TransLogFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Repeats pwrite until all bytes are out: of 12 bytes at 100, a write that takes 5 leaves 7 for
// position 105. A failure midway leaves the earlier bytes in the file.
bool KT_TransLogFile::pwrite_all(std::int64_t at, const void* bytes, std::size_t n) {
    KT_Stat st(fd_ >= 0 && at >= 0, KT_STAT_AT);
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (st && n > 0) {
        const ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(at));
        if (w < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too; otherwise the loop could spin without progress.
        st = w > 0;
        if (!st) break;
        p += w;
        at += w;
        n -= static_cast<std::size_t>(w);
    }
    return st;
}

bool KT_TransLogFile::pread_all(std::int64_t at, void* bytes, std::size_t n) {
    KT_Stat st(fd_ >= 0 && at >= 0, KT_STAT_AT);
    auto* p = static_cast<unsigned char*>(bytes);
    while (st && n > 0) {
        const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(at));
        if (r < 0 && errno == EINTR) continue;
        // 0 is the end of the file: the call fails, though the buffer may already be partly
        // filled.
        st = r > 0;
        if (!st) break;
        p += r;
        at += r;
        n -= static_cast<std::size_t>(r);
    }
    return st;
}

bool KT_TransLogFile::reserve(std::int64_t at, std::int64_t n) {
    KT_Stat st(fd_ >= 0 && at >= 0 && n >= 0, KT_STAT_AT);
    if (!st || n == 0) return st;
    int rc = ::fallocate(fd_, 0, static_cast<off_t>(at), static_cast<off_t>(n));
    // A file system without fallocate gets the room as a hole that reads as zeros.
    if (rc != 0 && errno == EOPNOTSUPP) {
        struct stat info {};
        rc = ::fstat(fd_, &info);
        // Grows the file but does not shrink it: for 50 bytes at 100, a size of 120 becomes 150,
        // while 200 stays.
        if (rc == 0 && info.st_size < at + n) rc = ::ftruncate(fd_, static_cast<off_t>(at + n));
    }
    st = rc == 0;
    return st;
}

bool KT_TransLogFile::truncate(std::int64_t size) {
    KT_Stat st(fd_ >= 0 && size >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0,
               KT_STAT_AT);
    return st;
}

bool KT_TransLogFile::sync() {
    KT_Stat st(fd_ >= 0 && ::fdatasync(fd_) == 0, KT_STAT_AT);
    return st;
}

bool KT_TransLogFile::read_all(std::string& out) {
    KT_Stat st(fd_ >= 0, KT_STAT_AT);
    struct stat info {};
    // Checked before the string is sized, so an oversized file costs no memory.
    if (st) st = ::fstat(fd_, &info) == 0 && info.st_size <= kMaxRead;
    if (!st) return false;
    out.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    // A file that shrank meanwhile is read as far as it goes.
    out.resize(got);
    return true;
}

std::size_t KT_TransLogIn::read(void* buffer, std::size_t size, KT_TRANS_MODE) {
    // pos_ stays at or below size_, so the subtraction cannot wrap; with 10 bytes and pos_ 8, a
    // request for 4 yields 2.
    const std::size_t n = std::min(size, size_ - pos_);
    if (n > 0) std::memcpy(buffer, bytes_ + pos_, n);
    pos_ += n;
    return n;
}
