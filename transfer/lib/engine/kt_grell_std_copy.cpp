// The two sides of a file copy on the local file system. Side 0 reads a local file into the
// copy's sub-journal, from the size the sub-journal already holds (a resumed copy goes on where
// it stopped). Side 1 writes the sub-journal's data to a local file: the file is opened relative
// to its folder with O_NOFOLLOW, so a link planted under the file's name is never written
// through, and a name that is not a plain entry of that folder is refused.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_grell_std.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"

namespace {

constexpr std::size_t kBlock = 64 * 1024;

// Closes a descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

bool write_all(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

bool KT_GrellStd::open_in_dir(const KT_String& dir, const KT_String& name, int flags, int& fd) {
    fd = -1;
    if (!kt_plain_name(name)) {
        errno = EINVAL;
        return false;
    }
    Fd dir_fd(::open(KT_File::native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd.ok()) return false;
    fd = ::openat(dir_fd.get(), KT_File::native(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC,
                  0644);
    return fd >= 0;
}

bool KT_GrellStd::copy_read(KT_FileReqCopy* req, const KT_String& src) {
    KT_TransLogCp* log = req->log();
    if (!log) return false;
    Fd in(::open(KT_File::native(src).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!KT_Stat(in.ok() && ::fstat(in.get(), &info) == 0, KT_STAT_AT)) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    std::int64_t pos = log->size();
    std::vector<char> buffer(kBlock);
    while (!req->stopped()) {
        const ssize_t n = ::pread(in.get(), buffer.data(), buffer.size(), pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        if (!log->store_data(pos, buffer.data(), static_cast<std::size_t>(n))) return false;
        pos += n;
        log->progress(pos);
    }
    return log->flush() && !req->stopped();
}

bool KT_GrellStd::copy_write(KT_FileReqCopy* req, const KT_PathDef& dst) {
    KT_TransLogCp* log = req->log();
    if (!log || dst.entries() < 2) return false;
    KT_PathDef dir(dst);
    dir.remove_last();
    KT_String dir_text;
    if (!build(req, dir, dir_text) || !log->flush()) return false;
    int raw = -1;
    if (!open_in_dir(dir_text, dst.last(), O_WRONLY | O_CREAT | O_TRUNC, raw)) return false;
    Fd out(raw);
    struct stat info {};
    if (!KT_Stat(::fstat(out.get(), &info) == 0 && S_ISREG(info.st_mode), KT_STAT_AT)) return false;
    Fd in(::open(KT_File::native(log->file()).c_str(), O_RDONLY | O_CLOEXEC));
    if (!KT_Stat(in.ok(), KT_STAT_AT)) return false;
    std::vector<char> buffer(kBlock);
    std::int64_t done = 0;
    const std::int64_t total = log->size();
    while (done < total && !req->stopped()) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::int64_t>(total - done, kBlock));
        const ssize_t n = ::pread(in.get(), buffer.data(), want, log->data_offset() + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) return false;
        done += n;
        log->progress(done);
    }
    return done == total && ::fsync(out.get()) == 0;
}

bool KT_GrellStd::do_copy(KT_FileReqCopy* req) {
    if (req->side() == KT_FileReqCopy::kSrc) {
        KT_String src;
        return build(req, req->src().path(), src) && copy_read(req, src);
    }
    return copy_write(req, req->dst().path());
}
