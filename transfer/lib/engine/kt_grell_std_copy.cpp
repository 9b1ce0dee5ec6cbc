// The two sides of a file copy on the local file system. Side 0 reads a local file into the
// copy's sub-journal, or for an upload that sends the source where it is records what
// identifies it. Side 1 writes the sub-journal's data to a local file: the file is opened
// relative to its folder with O_NOFOLLOW, so a link planted under the file's name is never
// written through, and a name that is not a plain entry of that folder is refused. Folders made
// and entries deleted for a copy are reached the same way, from the copy's folder down. A
// comparison's side 1 reads the destination the same way and compares it with the data.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/kt_file.h"
#include "core/kt_file_comparator.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_data_area.h"
#include "engine/kt_grell_std.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_req_queue.h"

namespace {

// The process's file-creation mask (as /proc tells it, so that it is read without being
// changed); 022 when it cannot be read.
unsigned process_umask() {
    static const unsigned mask = [] {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Umask:", 0) == 0)
                return static_cast<unsigned>(std::strtoul(line.c_str() + 6, nullptr, 8)) & 0777u;
        return 022u;
    }();
    return mask;
}

}  // namespace

int KT_GrellStd::parent_below(KT_FileReq* req, const KT_PathDef& path, int& fd) {
    fd = -1;
    KT_PathDef dir(path);
    dir.remove_last();
    auto* cp = dynamic_cast<KT_FileReqTransCp*>(req->stop_resp());
    if (!cp || path.entries() < 2) return 0;
    // Below a target folder of the copy every folder is entered with O_NOFOLLOW, so a folder
    // that was swapped for a link after it was listed leads nowhere; the target folder itself is
    // the user's choice and may be reached through links.
    const bool case_sens = req->case_sens();
    const KT_PathDef* root = nullptr;
    for (const KT_PathDef* target : {&cp->dst_set().path(), &cp->src_set().path()})
        if (!root && target->is_parent(dir, case_sens, nullptr)) root = target;
    if (!root) return 0;
    KT_String root_text;
    if (!build(req, *root, root_text)) return -1;
    const int cur = kt_open_below(root_text, *root, dir);
    if (cur < 0) return -1;
    if (!kt_plain_name(path.last())) {
        ::close(cur);
        errno = EINVAL;
        return -1;
    }
    fd = cur;
    return 1;
}

int KT_GrellStd::kept_parent(KT_FileReq* req, const KT_PathDef& path, int& fd) {
    fd = -1;
    const KT_Stoppable* owner = req->stop_resp();
    KT_PathDef dir(path);
    dir.remove_last();
    if (kept_dir_ >= 0 && owner == kept_owner_ && dir == kept_dir_path_) {
        if (!kt_plain_name(path.last())) {
            errno = EINVAL;
            return -1;
        }
        fd = kept_dir_;
        return 1;
    }
    int raw = -1;
    const int below = parent_below(req, path, raw);
    if (below <= 0) return below;
    if (kept_dir_ >= 0) ::close(kept_dir_);
    kept_dir_ = raw;
    kept_owner_ = owner;
    kept_dir_path_ = dir;
    fd = raw;
    return 1;
}

int KT_GrellStd::kept_area_dir(const std::string& text) {
    if (kept_area_ >= 0 && text == kept_area_text_) return kept_area_;
    const int fd = ::open(text.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (kept_area_ >= 0) ::close(kept_area_);
    kept_area_ = fd;
    kept_area_text_ = text;
    return fd;
}

void KT_GrellStd::forget_dirs() {
    if (kept_dir_ >= 0) ::close(kept_dir_);
    kept_dir_ = -1;
    kept_owner_ = nullptr;
    kept_dir_path_.clear();
    if (kept_area_ >= 0) ::close(kept_area_);
    kept_area_ = -1;
    kept_area_text_.clear();
}

void KT_GrellStd::carried() {
    forget_dirs();
}

bool KT_GrellStd::mkdir_below(KT_FileReq* req, const KT_PathDef& path) {
    int raw = -1;
    const int below = parent_below(req, path, raw);
    if (below < 0) return false;
    if (below == 0) {
        KT_String text;
        return build(req, path, text) && KT_File::mkdir(text);
    }
    KT_Fd dir(raw);
    return KT_Stat(::mkdirat(dir.get(), KT_File::native(path.last()).c_str(), 0777) == 0,
                   KT_STAT_AT);
}

bool KT_GrellStd::rm_below(KT_FileReq* req, const KT_PathDefDir& path, bool recycle) {
    int raw = -1;
    const int below = recycle ? 0 : parent_below(req, path.def(), raw);
    if (below < 0) return false;
    if (below == 0) {
        KT_String text;
        if (!build(req, path.def(), text)) return false;
        // A link is removed as a link, whatever it points to.
        struct stat info {};
        const bool is_link =
            ::lstat(KT_File::native(text).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
        return path.is_dir() && !is_link ? KT_File::rmdir(text, recycle)
                                         : KT_File::del(text, recycle);
    }
    KT_Fd dir(raw);
    const std::string name = KT_File::native(path.def().last());
    struct stat info {};
    if (!KT_Stat(::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0, KT_STAT_AT))
        return false;
    const int flags = path.is_dir() && S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0;
    return KT_Stat(::unlinkat(dir.get(), name.c_str(), flags) == 0, KT_STAT_AT);
}

bool KT_GrellStd::open_dst(KT_FileReqCopy* req, const KT_PathDef& dst, int& fd) {
    fd = -1;
    int raw = -1;
    const int below = parent_below(req, dst, raw);
    if (below == 0 && dynamic_cast<KT_FileReqTransCp*>(req->stop_resp())) errno = EXDEV;
    if (below <= 0) return false;
    KT_Fd dir(raw);
    fd = ::openat(dir.get(), KT_File::native(dst.last()).c_str(),
                  O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0;
}

bool KT_GrellStd::copy_read(KT_FileReqCopy* req, const KT_String& src) {
    KT_TransLogCp* log = req->log();
    if (!log) return false;
    // Without O_NONBLOCK opening a FIFO would wait for a writer; anything but a regular file is
    // refused before it is read.
    KT_Fd in(::open(KT_File::native(src).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!KT_Stat(in.ok() && ::fstat(in.get(), &info) == 0, KT_STAT_AT)) return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (log->src_direct()) return note_source(req, src, in.get());
    // The kernel copies the file into the sub-journal; its length at the start is what the
    // sub-journal records, so bytes appended meanwhile are left to the post-transfer check.
    return log->store_file(in.get(), req) && log->flush() && !req->stopped();
}

bool KT_GrellStd::note_source(KT_FileReqCopy* req, const KT_String& src, int fd) {
    KT_TransLogCp* log = req->log();
    // The sub-journal names the file it sends; a sub-journal read back from disk that names
    // another is refused.
    if (log->src_name().compare(src, true) != 0) {
        errno = EINVAL;
        return false;
    }
    KT_TransLogCp::SrcId id;
    if (!KT_Stat(KT_TransLogCp::SrcId::of_fd(fd, id), KT_STAT_AT)) return false;
    // A source that is no longer the file an earlier run began to send is sent again from its
    // start: nothing the server holds of the other file is kept.
    const KT_TransLogCp::SrcId was = log->src_id();
    const bool begun = log->trans_flags() & (KT_TransLogCp::kRequested | KT_TransLogCp::kWritten);
    if (!was.none() && !(was == id) && begun)
        req->eh().set_err(1,
                          u"The source file %s changed since its transfer began (%s): it is sent "
                          u"again from its start.",
                          src, log->src_moved(fd));
    return log->set_src_id(id) && !req->stopped();
}

int KT_GrellStd::place_data(KT_FileReqCopy* req, const KT_PathDef& dst) {
    KT_TransLogCp* log = req->log();
    // The destination's folder and the data areas' folder stay open for the next files this
    // worker places for the same copy (the files of one hand-over follow each other at once).
    int dir = -1;
    const int below = kept_parent(req, dst, dir);
    if (below <= 0) {
        if (below == 0) errno = EXDEV;
        log->note_write_fault(errno);
        return -1;
    }
    const std::string data = KT_File::native(log->data_file());
    const std::size_t cut = data.rfind('/');
    if (cut == std::string::npos || cut + 1 >= data.size()) {
        errno = EINVAL;
        return -1;
    }
    const std::string leaf = data.substr(cut + 1);
    const int from = kept_area_dir(cut == 0 ? std::string("/") : data.substr(0, cut));
    if (from < 0) return -1;
    const std::string name = KT_File::native(dst.last());
    // The sub-journal says the data were placed before they go: a run that finds its data area
    // gone after that knows the destination holds them. 1: placed; 0: the rename failed (errno
    // kept, the sub-journal back to sending); -1: the sub-journal could not be written.
    const auto move = [&](unsigned flags) {
        if (!log->set_state(KT_TransLogCp::kComplete)) return -1;
        if (::renameat2(from, leaf.c_str(), dir, name.c_str(), flags) == 0) {
            log->note_data_moved();
            log->close_data();
            return 1;
        }
        const int err = errno;
        (void)log->set_state(KT_TransLogCp::kSending);
        errno = err;
        return 0;
    };
    // A data area this run made has a new file's permissions already: where no file has the
    // name yet, it goes without a look at either.
    if (log->area_made_here()) {
        if (const int moved = move(RENAME_NOREPLACE); moved != 0) return moved;
        const int err = errno;
        // EEXIST: the file it replaces decides below; EINVAL: a file system without the flag.
        if (err == EXDEV) return 0;
        if (err != EEXIST && err != EINVAL && err != ENOSYS) {
            log->note_write_fault(err);
            return -1;
        }
    }
    // The copy keeps the permissions of the file it replaces; a new file gets those a file
    // created here would get.
    struct stat old {};
    const bool replaces = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    const unsigned mode = replaces ? old.st_mode & 0777u : 0644u & ~process_umask();
    // A data area that has those permissions already (a new file's was made with them) is not
    // opened again to set them.
    struct stat area {};
    const bool as_wanted = ::fstatat(from, leaf.c_str(), &area, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(area.st_mode) && (area.st_mode & 07777u) == mode;
    if (!as_wanted && !log->chmod_data(mode)) return -1;
    if (const int moved = move(0); moved != 0) return moved;
    // Another file system (a bind mount of the same one included): the data are copied.
    if (errno == EXDEV) return 0;
    log->note_write_fault(errno);
    return -1;
}

bool KT_GrellStd::copy_write(KT_FileReqCopy* req, const KT_PathDef& dst) {
    KT_TransLogCp* log = req->log();
    if (!log || dst.entries() < 2) return false;
    if (!log->flush()) return false;
    // A data area of its own becomes the destination by a rename; the destination is never seen
    // under its name before it is whole.
    if (log->data_apart()) {
        const int placed = place_data(req, dst);
        if (placed != 0) return placed > 0 && !req->stopped();
    }
    int raw = -1;
    if (!open_dst(req, dst, raw)) {
        // A destination that cannot be created for lack of room or on a read-only file system
        // fails for good.
        log->note_write_fault(errno);
        return false;
    }
    KT_Fd out(raw);
    struct stat info {};
    if (!KT_Stat(::fstat(out.get(), &info) == 0 && S_ISREG(info.st_mode), KT_STAT_AT)) return false;
    // Not synced here: the transfer makes the files of a batch durable at once before it records
    // them as done.
    const bool written = log->extract_frags(out.get(), 0, req);
    if (written && !req->stopped()) return true;
    // A file that was cut short must not pass for the copy: the data stay in the sub-journal
    // for the next run, the partial destination goes.
    const int err = errno;
    (void)::ftruncate(out.get(), 0);
    (void)rm_below(req, KT_PathDefDir(dst, false), false);
    errno = err;
    return false;
}

bool KT_GrellStd::copy_compare(KT_FileReqCopy* req, const KT_PathDef& dst) {
    KT_TransLogCp* log = req->log();
    if (!log || dst.entries() < 2) return false;
    // The destination is only read: opened below its folder, never through a link.
    int raw = -1;
    if (parent_below(req, dst, raw) <= 0) return false;
    KT_Fd dir(raw);
    KT_Fd in(::openat(dir.get(), KT_File::native(dst.last()).c_str(),
                   O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!KT_Stat(in.ok() && ::fstat(in.get(), &info) == 0 && S_ISREG(info.st_mode), KT_STAT_AT))
        return false;
    KT_FileComparator cmp(static_cast<KT_CMP_METHOD>(req->cmp_type()));
    if (!log->compare_data(in.get(), cmp, req) || req->stopped()) return false;
    (void)log->set_state(KT_TransLogCp::kComplete);
    return log->set_cmp_report(cmp.report(), cmp.equal());
}

bool KT_GrellStd::do_copy(KT_FileReqCopy* req) {
    // The sub-journal's state tells its progress reports which way the data go.
    KT_TransLogCp* log = req->log();
    if (req->side() == KT_FileReqCopy::kSrc) {
        KT_String src;
        if (log) (void)log->set_state(KT_TransLogCp::kReceiving);
        if (!build(req, req->src().path(), src) || !copy_read(req, src)) return false;
        // A source sent straight from its file was only noted: nothing is done before the
        // upload's own progress counts what reaches the server.
        if (!log->src_direct()) log->progress(log->size());
        return true;
    }
    if (log) (void)log->set_state(KT_TransLogCp::kSending);
    if (req->cmp_type() != 0) return copy_compare(req, req->dst().path());
    if (!copy_write(req, req->dst().path())) return false;
    (void)log->set_state(KT_TransLogCp::kComplete);
    return true;
}
