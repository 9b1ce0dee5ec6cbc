// The two sides of a file copy on the local file system. Side 0 reads a local file into the
// copy's sub-journal. Side 1 writes the sub-journal's data to a local file: the file is opened
// relative to its folder with O_NOFOLLOW, so a link planted under the file's name is never
// written through, and a name that is not a plain entry of that folder is refused.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_grell_std.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"

namespace {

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

}  // namespace

bool KT_GrellStd::open_in_dir(const KT_String& dir, const KT_String& name, int flags, int& fd) {
    fd = -1;
    if (!kt_plain_name(name)) {
        errno = EINVAL;
        return false;
    }
    Fd dir_fd(::open(KT_File::native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir_fd.ok()) return false;
    fd =
        ::openat(dir_fd.get(), KT_File::native(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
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
    // The kernel copies the file into the sub-journal; its length at the start is what the
    // sub-journal records, so bytes appended meanwhile are left to the post-transfer check.
    return log->store_file(in.get(), req) && log->flush() && !req->stopped();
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
    return log->extract_frags(out.get(), 0, req) && ::fsync(out.get()) == 0 && !req->stopped();
}

bool KT_GrellStd::do_copy(KT_FileReqCopy* req) {
    if (req->side() == KT_FileReqCopy::kSrc) {
        KT_String src;
        return build(req, req->src().path(), src) && copy_read(req, src);
    }
    return copy_write(req, req->dst().path());
}
