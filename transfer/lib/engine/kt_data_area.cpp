#include "engine/kt_data_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_sync_behind.h"
#include "core/kt_trans_log_cp.h"
#include "requests/kt_tmp_file_man.h"

namespace {

// Numbers of hidden data areas: a random start, then counted up (a name taken is passed over).
std::uint64_t next_number() {
    static std::atomic<std::uint64_t> number{[] {
        std::random_device rd;
        const auto now = static_cast<std::uint64_t>(
            std::chrono::steady_clock::now().time_since_epoch().count());
        return (std::uint64_t{rd()} << 32 ^ rd()) ^ now;
    }()};
    return number.fetch_add(1, std::memory_order_relaxed);
}

int open_root_dir(const KT_PathMan& rules, const KT_PathDef& root, const KT_PathDef& dir) {
    KT_String root_text;
    if ((!root.is_parent(dir, true, nullptr) && !(root == dir)) ||
        !rules.build_path(root_text, root, false, 0) || root_text.empty()) {
        errno = EINVAL;
        return -1;
    }
    return kt_open_below(root_text, root, dir);
}

// A new empty file of the hidden data-area form (with `bare`, the bare form) in the open folder
// `dir` (named `dir_text`, ending in a separator): its full name, empty when none could be made.
// With `keep`, the new file stays open for reading and writing and its descriptor goes there.
KT_String make_in(int dir, const KT_String& dir_text, bool bare = false, int* keep = nullptr) {
    for (int tries = 0; tries < 16; ++tries) {
        const std::uint64_t number = next_number();
        const KT_String leaf =
            bare ? KT_TransLogCp::bare_leaf(number) : KT_TransLogCp::data_leaf(number);
        const int fd = ::openat(dir, KT_File::native(leaf).c_str(),
                                (keep ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW |
                                    O_CLOEXEC,
                                0644);
        if (fd >= 0) {
            if (keep)
                *keep = fd;
            else
                ::close(fd);
            return dir_text + leaf;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

int kt_open_below(const KT_String& root_text, const KT_PathDef& root, const KT_PathDef& dir) {
    int cur = ::open(KT_File::native(root_text).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (unsigned i = root.entries(); cur >= 0 && i < dir.entries(); ++i) {
        const KT_String& name = dir.at(i);
        int next = -1;
        if (kt_plain_name(name))
            next = ::openat(cur, KT_File::native(name).c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        else
            errno = EINVAL;
        const int err = errno;
        ::close(cur);
        errno = err;
        cur = next;
    }
    return cur;
}

KT_String kt_new_data_area(const KT_PathMan& rules, const KT_PathDef& root, const KT_PathDef& dst) {
    KT_DataAreaPlace place;
    return place.make(rules, root, dst);
}

KT_DataAreaPlace::~KT_DataAreaPlace() {
    forget();
}

void KT_DataAreaPlace::forget() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (part_fd_ >= 0) ::close(part_fd_);
    part_fd_ = -1;
    part_tried_ = false;
    part_text_.clear();
    fd_text_.clear();
    dir_.clear();
    root_.clear();
    beside_ = false;
}

KT_String KT_DataAreaPlace::make_bare(int* fd) {
    if (fd_ < 0) return {};
    if (!part_tried_) {
        part_tried_ = true;
        // The program's own folder, beside temp/ (which lies on the destination's file system):
        // kept open for the batch when it is a folder on that same file system.
        const KT_String folder = KT_TmpFileMan::singleton().str_path_log() +
                                 KT_String(KT_TmpFileMan::kPartFolder);
        KT_Fd part(::open(KT_File::native(folder).c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat temp {};
        struct stat here {};
        if (part.ok() && ::fstat(fd_, &temp) == 0 && ::fstat(part.get(), &here) == 0 &&
            temp.st_dev == here.st_dev) {
            part_fd_ = part.release();
            part_text_ = folder + u"/";
        }
    }
    if (part_fd_ < 0) return {};
    return make_in(part_fd_, part_text_, true, fd);
}

KT_String KT_DataAreaPlace::make(const KT_PathMan& rules, const KT_PathDef& root,
                                 const KT_PathDef& dst, bool bare, int* fd) {
    if (fd) *fd = -1;
    KT_PathDef dir(dst);
    if (dst.entries() < 2 || !kt_plain_name(dst.last()) || !dir.remove_last()) return {};
    const bool same = !fd_text_.empty() && dir == dir_ && root == root_;
    if (same && !beside_) {
        if (bare) {
            const KT_String made = make_bare(fd);
            if (!made.empty()) return made;
        }
        const KT_String made = make_in(fd_, fd_text_);
        if (!made.empty()) return made;
        // The journal folder's temporary folder refused it: the destination's folder is tried
        // as for a first file.
    } else if (same) {
        // The destination's folder is opened again for every file (it is the user's and may be
        // replaced while the batch runs); only the choice is kept.
        KT_Fd folder(open_root_dir(rules, root, dir));
        return folder.ok() ? make_in(folder.get(), fd_text_) : KT_String();
    }
    forget();
    KT_Fd folder(open_root_dir(rules, root, dir));
    struct stat here {};
    if (folder.get() < 0 || ::fstat(folder.get(), &here) != 0) return {};
    // On the journal folder's file system the data area is one of its temporary files, else a
    // hidden file beside the destination. Either way its name is new (a random number), so no
    // name a finished file left behind is ever handed out again while a journal may still name it.
    const KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    if (!tmp.str_path_log().empty()) {
        const KT_String temp = tmp.str_path_log() + KT_String(KT_TmpFileMan::kTempFolder);
        KT_Fd journals(::open(KT_File::native(temp).c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat there {};
        if (journals.get() >= 0 && ::fstat(journals.get(), &there) == 0 &&
            there.st_dev == here.st_dev) {
            const KT_String text = temp + u"/";
            // The journal folder is the program's own: kept open for the batch.
            fd_ = journals.release();
            const KT_String made = bare ? make_bare(fd) : KT_String();
            const KT_String data = made.empty() ? make_in(fd_, text) : made;
            if (!data.empty()) {
                fd_text_ = text;
                dir_ = dir;
                root_ = root;
                return data;
            }
            ::close(fd_);
            fd_ = -1;
            if (part_fd_ >= 0) ::close(part_fd_);
            part_fd_ = -1;
            part_tried_ = false;
            part_text_.clear();
        }
    }
    KT_String dir_text;
    if (!rules.build_path(dir_text, dir, false, 0) || dir_text.empty()) return {};
    if (!dir_text.ends_with(KT_String(u"/"), true)) dir_text += u"/";
    const KT_String made = make_in(folder.get(), dir_text);
    if (made.empty()) return made;
    fd_text_ = dir_text;
    dir_ = dir;
    root_ = root;
    beside_ = true;
    return made;
}

bool kt_sync_below(const KT_PathMan& rules, const KT_PathDef& root, const KT_PathDef& dir,
                   const KT_String* file) {
    KT_Fd folder(open_root_dir(rules, root, dir));
    if (!folder.ok()) return false;
    // Batches of other requests (or of other workers of this one) that end at the same time
    // share one sync of the file system.
    if (!file) return KT_SyncBehind::syncfs_joined(folder.get());
    if (!kt_plain_name(*file)) {
        errno = EINVAL;
        return false;
    }
    KT_Fd one(::openat(folder.get(), KT_File::native(*file).c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return one.ok() && ::fdatasync(one.get()) == 0 && ::fsync(folder.get()) == 0;
}
