#include "requests/kt_tmp_file_man.h"

#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kt_file.h"
#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_sync_behind.h"
#include "core/kt_trans_log_cp.h"

namespace {

// Journal names: "tvx-" + 16 lower-case hexadecimal digits + ".tmp".
constexpr std::u16string_view kLogPrefix = u"tvx-";
constexpr std::u16string_view kLogSuffix = u".tmp";
constexpr std::size_t kLogNameLength = 24;
// Name searches give up after this many taken names.
constexpr std::int64_t kMaxTries = 1000000;

// A private folder: created 0700 when missing; a link or a non-directory is refused, and group
// and other access is taken away from an existing one.
bool ensure_private_dir(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return false;
    return true;
}

// Creates the file exclusively; 1 created, 0 taken, -1 failed otherwise. With `keep` the new
// file's descriptor goes there, else it is closed.
int create_exclusive(const KT_String& full_name, int* keep) {
    const int fd = ::open(KT_File::native(full_name).c_str(),
                          (keep ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd >= 0) {
        if (keep)
            *keep = fd;
        else
            ::close(fd);
        return 1;
    }
    return errno == EEXIST || errno == ELOOP ? 0 : -1;
}

bool excluded_name(const KT_String& name, const KTTL::KT_ListVal<KT_String>* excluded) {
    if (!excluded) return false;
    for (unsigned i = 0; i < excluded->list_count(); ++i)
        if (excluded->at(i) == name) return true;
    return false;
}

// The base name with the number before its first "." (appended without a dot).
KT_String numbered(const KT_String& base, std::int64_t i) {
    if (i == 0) return base;
    std::uint32_t dot = 0;
    const KT_String number = KT_String::format_impl(u"%lld", static_cast<long long>(i));
    if (!base.contains(u'.', 0, &dot)) return base + number;
    return base.part(0, dot) + number + base.part(dot, base.length());
}

// The number of a journal's own name, or -1.
std::int64_t log_number(std::u16string_view leaf) {
    if (leaf.size() != kLogNameLength || leaf.substr(0, 4) != kLogPrefix ||
        leaf.substr(20) != kLogSuffix)
        return -1;
    std::uint64_t v = 0;
    for (const char16_t c : leaf.substr(4, 16)) {
        const int d = kt_hex_value(c);
        if (d < 0) return -1;
        v = v << 4 | static_cast<unsigned>(d);
    }
    return static_cast<std::int64_t>(v);
}

}  // namespace

KT_TmpFileMan& KT_TmpFileMan::singleton() {
    static KT_TmpFileMan instance;
    return instance;
}

KT_TmpFileMan::KT_TmpFileMan() : man_path_(u'/') {
    man_path_.set_case_sens(true);
}

KT_TmpFileMan::~KT_TmpFileMan() = default;

bool KT_TmpFileMan::init() {
    KT_Stat st(KT_STAT_INIT);
    const KT_String dir = KT_File::path(KT_PATH_REQUESTS, false);
    st = !dir.empty() && ensure_private_dir(KT_File::native(dir));
    if (st) st = ensure_private_dir(KT_File::native(dir + u"/" + kTempFolder));
    // Optional: without it no data area is made there (KT_DataAreaPlace finds no folder).
    if (st) (void)ensure_private_dir(KT_File::native(dir + u"/" + kPartFolder));
    KT_PathDef path;
    if (st) st = tmp_dir(KT_PATH_REQUESTS, path, true);
    // At least one name beyond the root.
    if (st) st = path.entries() >= 2;
    if (!st) return false;
    // Journals the last runs retired are deleted behind this start.
    (void)KT_SyncBehind::singleton().sweep();
    KT_LockGuard guard(lock_);
    counter_ = 0;
    path_log_ = path;
    str_path_log_ = KT_File::path(KT_PATH_REQUESTS, true);
    return true;
}

bool KT_TmpFileMan::tmp_dir(KT_PATH_TYPE type, KT_PathDef& path, bool with_prefix) const {
    KT_Stat st(KT_STAT_INIT);
    // An absolute folder splits into the root's name "/" and its names.
    const KT_String text = KT_File::path(type, false);
    path.clear();
    st = !text.empty() && man_path_.split_path(text, path);
    if (st && with_prefix) st = path.set_dir_pre(man_path_);
    return st;
}

KT_String KT_TmpFileMan::tmp_name(KT_PATH_TYPE type, const KT_String& base,
                                  const KTTL::KT_ListVal<KT_String>* excluded, int* fd) {
    KT_Stat st(KT_STAT_INIT);
    if (fd) *fd = -1;
    st = type == KT_PATH_REQUESTS || type == KT_PATH_TEMP;
    if (!st) return {};
    KT_String folder = KT_File::path(KT_PATH_REQUESTS, true);
    if (!base.empty()) folder += KT_String(kTempFolder) + u"/";
    // A new request's start also deletes, behind it, what earlier requests of this run retired
    // (a long-running program would otherwise keep them until its next start).
    if (base.empty()) (void)KT_SyncBehind::singleton().sweep();
    KT_LockGuard guard(lock_);
    for (std::int64_t i = 0; i < kMaxTries; ++i) {
        KT_String leaf;
        if (base.empty()) {
            ++counter_;
            leaf.format(u"tvx-%016llx.tmp", static_cast<unsigned long long>(counter_));
        } else {
            leaf = numbered(base, i);
        }
        if (excluded_name(leaf, excluded)) continue;
        const KT_String full = folder + leaf;
        const int made = create_exclusive(full, fd);
        if (made > 0) return full;
        st = made == 0;
        if (!st) return {};
    }
    st = false;
    return {};
}

bool KT_TmpFileMan::new_file(KT_PATH_TYPE type, KT_PathDef& path, const KT_String& name,
                             const KTTL::KT_ListVal<KT_String>* excluded) {
    KT_Stat st(KT_STAT_INIT);
    KT_String full;
    if (type == KT_PATH_REQUESTS) {
        full = tmp_name(KT_PATH_REQUESTS, KT_String(), nullptr);
    } else if (type == KT_PATH_TEMP) {
        const KT_String leaf = name.fname();
        st = !leaf.empty() && leaf != u"." && leaf != u"..";
        if (st) full = tmp_name(KT_PATH_TEMP, leaf, excluded);
    }
    st = !full.empty();
    path.clear();
    if (st) st = man_path_.split_path(full, path);
    return st;
}

void KT_TmpFileMan::reg(const KT_String& name) {
    KT_LockGuard guard(lock_);
    if (name.length() <= str_path_log_.length()) return;
    const std::int64_t n = log_number(name.view().substr(str_path_log_.length()));
    if (!name.begins_with(str_path_log_, true) || n < 0) return;
    if (n > counter_) counter_ = n;
}

std::int64_t KT_TmpFileMan::counter() const {
    KT_LockGuard guard(lock_);
    return counter_;
}

bool KT_TmpFileMan::split_inside(const KT_String& full_name, KT_String& leaf,
                                 const char16_t*& sub, KT_String& folder) const {
    {
        KT_LockGuard guard(lock_);
        folder = str_path_log_;
    }
    sub = nullptr;
    if (folder.length() < 2 || !full_name.begins_with(folder, true)) return false;
    // Looked at in place: the leaf is the only string made.
    std::u16string_view rest = full_name.view().substr(folder.length());
    for (const char16_t* one : {kTempFolder, kPartFolder}) {
        const std::u16string_view name(one);
        if (rest.size() <= name.size() || rest.substr(0, name.size()) != name ||
            rest[name.size()] != u'/')
            continue;
        sub = one;
        rest.remove_prefix(name.size() + 1);
        break;
    }
    if (rest.empty() || rest.find(u'/') != std::u16string_view::npos || rest == u"." ||
        rest == u"..")
        return false;
    leaf = KT_String(rest);
    return true;
}

bool KT_TmpFileMan::inside(const KT_String& full_name) const {
    KT_String leaf;
    KT_String folder;
    const char16_t* sub = nullptr;
    return split_inside(full_name, leaf, sub, folder);
}

bool KT_TmpFileMan::is_bare_area(const KT_String& full_name) const {
    KT_String leaf;
    KT_String folder;
    const char16_t* sub = nullptr;
    return split_inside(full_name, leaf, sub, folder) && sub == kPartFolder &&
           KT_TransLogCp::is_bare_leaf(leaf);
}

bool KT_TmpFileMan::in_part(const KT_String& full_name) const {
    KT_String leaf;
    KT_String folder;
    const char16_t* sub = nullptr;
    return split_inside(full_name, leaf, sub, folder) && sub == kPartFolder;
}

bool KT_TmpFileMan::del_inside(const KT_String& full_name) const {
    KT_Stat st(KT_STAT_INIT);
    KT_String leaf;
    KT_String folder;
    const char16_t* sub = nullptr;
    st = split_inside(full_name, leaf, sub, folder);
    if (!st) return false;
    // The folder is opened without following a link and the file removed relative to it, so a
    // folder swapped for a link in between cannot send the deletion elsewhere.
    // The folder the name was checked against (the journal folder may be set again meanwhile).
    const KT_String dir = sub ? folder + sub : folder;
    // A journal was made durable when it was created: its deletion is left to a later start
    // (KT_SyncBehind::retire), so a request's end does not wait for the disk.
    if (!sub && log_number(leaf.view()) >= 0) {
        st = KT_SyncBehind::retire(dir, leaf, false);
        return st;
    }
    // So is a small file of the temporary sub-folder (a sub-journal: a few KiB) that the file
    // system has written back meanwhile: a large upload's end would otherwise wait for the
    // server's file queued on the same disk. A large temporary file goes at once.
    if (sub == kTempFolder) {
        st = KT_SyncBehind::retire(dir, leaf, false, kRetiredTempMax);
        return st;
    }
    const int dfd =
        ::open(KT_File::native(dir).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    st = dfd >= 0;
    if (!st) return false;
    const int rc = ::unlinkat(dfd, KT_File::native(leaf).c_str(), 0);
    const bool ok = rc == 0 || errno == ENOENT;
    ::close(dfd);
    st = ok;
    return st;
}

bool KT_TmpFileMan::del_data(const KT_String& data_file) const {
    if (inside(data_file)) return del_inside(data_file);
    const std::string name = KT_File::native(data_file);
    const std::size_t cut = name.rfind('/');
    if (cut == std::string::npos || cut == 0) return false;
    const std::string leaf = name.substr(cut + 1);
    if (!KT_TransLogCp::is_data_leaf(KT_File::from_native(leaf))) return false;
    const int dfd = ::open(name.substr(0, cut).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno == ENOENT;
    struct stat info {};
    bool ok = true;
    if (::fstatat(dfd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        ok = S_ISREG(info.st_mode) && (::unlinkat(dfd, leaf.c_str(), 0) == 0 || errno == ENOENT);
    else
        ok = errno == ENOENT;
    ::close(dfd);
    return ok;
}

bool KT_TmpFileMan::del_sub(const KT_String& sub_file) const {
    if (!inside(sub_file)) return false;
    // A bare data area holds downloaded bytes: never read as a sub-journal.
    if (in_part(sub_file)) return del_inside(sub_file);
    const KT_String data = KT_TransLogCp::data_file_of(sub_file);
    // The sub-journal goes even when its data area cannot: it is what names the data area, and
    // a later run never finds it again.
    const bool data_gone = data.empty() || del_data(data);
    return del_inside(sub_file) && data_gone;
}
