// The two sides of a file copy on the local file system. Side 0 reads a local file into the
// copy's sub-journal. Side 1 writes the sub-journal's data to a local file: the file is opened
// relative to its folder with O_NOFOLLOW, so a link planted under the file's name is never
// written through, and a name that is not a plain entry of that folder is refused. Below the
// target folder of the copy every folder on the way is entered the same way.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_grell_std.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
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

bool KT_GrellStd::open_dst(KT_FileReqCopy* req, const KT_PathDef& dst, int& fd) {
    fd = -1;
    KT_PathDef dir(dst);
    dir.remove_last();
    // Below the copy's target folder every folder is entered with O_NOFOLLOW, so a folder that
    // was swapped for a link after it was listed leads nowhere; the target folder itself is the
    // user's choice and may be reached through links.
    KT_PathDef root(dir);
    if (auto* cp = dynamic_cast<KT_FileReqTransCp*>(req->parent())) {
        const KT_PathDef& target = cp->dst_set().path();
        if (!target.is_parent(dir, req->case_sens(), nullptr)) {
            errno = EXDEV;
            return false;
        }
        root = target;
    }
    KT_String root_text;
    if (!build(req, root, root_text)) return false;
    Fd at(::open(KT_File::native(root_text).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!KT_Stat(at.ok(), KT_STAT_AT)) return false;
    int cur = ::dup(at.get());
    for (unsigned i = root.entries(); cur >= 0 && i < dir.entries(); ++i) {
        const KT_String& name = dir.at(i);
        int next = -1;
        if (kt_plain_name(name))
            next = ::openat(cur, KT_File::native(name).c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        else
            errno = EINVAL;
        ::close(cur);
        cur = next;
    }
    if (cur < 0) return false;
    Fd dir_fd(cur);
    if (!kt_plain_name(dst.last())) {
        errno = EINVAL;
        return false;
    }
    fd = ::openat(dir_fd.get(), KT_File::native(dst.last()).c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0;
}

bool KT_GrellStd::copy_read(KT_FileReqCopy* req, const KT_String& src) {
    KT_TransLogCp* log = req->log();
    if (!log) return false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer; anything but a regular file is
    // refused before it is read.
    Fd in(::open(KT_File::native(src).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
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
    int raw = -1;
    if (!log->flush() || !open_dst(req, dst, raw)) return false;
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
