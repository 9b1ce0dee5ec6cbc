/*
 * Carries out file requests on the local file system through POSIX calls. A worker's requests
 * enter at exec_req, while run_here runs one request to its end for a parent request; folder
 * creation, scans and link resolution go through exec_here in both cases. Each operation reports
 * failure by returning false with errno set, and note_outcome turns that into the request's error
 * text, so errno is cleared before an operation and must last until note_outcome has read it.
 * Paths are put together by build and converted by KT_File::native before a system call sees them.
 */
#include "engine/kt_grell_std.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/kt_err_handler.h"
#include "core/kt_file.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_retry_rule.h"

namespace {

// The nine permission bits with set-user-id, set-group-id and sticky above them; the file type
// bits of st_mode lie outside.
constexpr std::uint32_t kModeBits = 07777;

bool is_dot_name(const KT_String& name) { return name == u"." || name == u".."; }

}  // namespace

KT_GrellStd::KT_GrellStd(KT_Informer* informer) : KT_Grell(informer) {}

KT_GrellStd::~KT_GrellStd() {
    // The thread has to end first, or forget_dirs could run beside a request that is still being
    // carried out.
    KT_Thread::wait_term();
    forget_dirs();
}

void KT_GrellStd::set_opts(const KT_FileManStdOpts& opts) { opts_ = opts; }

KT_String KT_GrellStd::mode_text(std::uint32_t mode) {
    char16_t type = u'-';
    // Mode 040755 carries the type S_IFDIR and gives 'd' with 0755. A mode without a known type,
    // such as the bare permissions do_chmod passes when its lstat fails, shows '-'.
    switch (mode & S_IFMT) {
        case S_IFDIR: type = u'd'; break;
        case S_IFLNK: type = u'l'; break;
        case S_IFIFO: type = u'p'; break;
        case S_IFSOCK: type = u's'; break;
        case S_IFCHR: type = u'c'; break;
        case S_IFBLK: type = u'b'; break;
        default: break;
    }
    return KT_FileData::mode_text(type, mode & kModeBits);
}

std::uint32_t KT_GrellStd::mode_bits(const KT_String& text) {
    return KT_FileData::mode_bits(text);
}

bool KT_GrellStd::local_entry(const KT_String& path, const KT_String& name, KT_FileDataExt& entry,
                              bool resolve) {
    // AT_FDCWD makes a relative path start at the process's current folder; an absolute one does
    // not depend on it.
    return local_entry_at(AT_FDCWD, KT_File::native(path), name, entry, resolve);
}

bool KT_GrellStd::local_entry_at(int dir, const std::string& native, const KT_String& name,
                                 KT_FileDataExt& entry, bool resolve) {
    struct stat info {};
    // The entry itself is looked at first, not what it points to, so that a link is recognised as
    // one. On failure `entry` is left untouched.
    if (::fstatat(dir, native.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    std::uint16_t flags = KT_FD_ACCF | KT_FD_TIME;
    KT_String link;
    std::uint32_t mode = info.st_mode;
    if (S_ISLNK(info.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t n = ::readlinkat(dir, native.c_str(), target.data(), target.size());
        if (n > 0) {
            // readlinkat writes no terminating zero, so the buffer is cut to the length it
            // returned. If the link cannot be read, its text stays empty and KT_FD_LNK is not set.
            target.resize(static_cast<std::size_t>(n));
            link = KT_File::from_native(target);
            flags |= KT_FD_LNK;
        }
        // Resolved, the link shows what it points to: a folder, or a file of the target's size,
        // with the target's permissions (which a change of permissions reaches). A link whose
        // target is missing stays what it is itself.
        struct stat target_info {};
        if (resolve && ::fstatat(dir, native.c_str(), &target_info, 0) == 0) {
            info = target_info;
            // The type stays that of a link while the permissions are the target's: a link to a
            // 500-byte file of mode 0640 shows 'l' with 0640 and size 500. A link to a folder gets
            // KT_FD_DIR beside KT_FD_LNK, because `info` now describes the folder.
            mode = S_IFLNK | (target_info.st_mode & kModeBits);
        }
    }
    flags |= S_ISDIR(info.st_mode) ? KT_FD_DIR : KT_FD_SZ_EXACT;
    const KT_Time time(static_cast<std::int64_t>(info.st_mtime));
    // A folder is listed with size 0, not with the size of its directory file. A link left
    // unresolved has its own st_size, the length of its target text.
    entry = KT_FileDataExt(name, time.as_str(u"%c"),
                           S_ISDIR(info.st_mode) ? 0 : static_cast<std::int64_t>(info.st_size),
                           mode_text(mode), KT_String(), KT_String(), time, link, KT_String());
    entry.add_flags(flags);
    return true;
}

bool KT_GrellStd::build(KT_FileReq* req, const KT_PathDef& path, KT_String& text) {
    const KT_FileReqQueue* queue = req->man_resp();
    const KT_PathMan man = queue ? queue->opts().man_path() : KT_PathMan();
    // A local path is the file system's own: the data source's name that a path may begin with
    // is not part of it.
    KT_Stat st(man.build_path(text, path, false, 0), KT_STAT_AT);
    // An empty text counts as a failure, which keeps callers from handing an empty path to a
    // system call.
    if (st) st = KT_Stat(!text.empty(), KT_STAT_AT);
    return st;
}

bool KT_GrellStd::runs_here(KT_REQ_TYPE type) {
    // These kinds must match the cases of exec_here, which answers false to any other.
    return type == KT_REQ_TYPE_MKDIR || type == KT_REQ_TYPE_SCAN || type == KT_REQ_TYPE_RES_LNK;
}

bool KT_GrellStd::exec_here(KT_FileReq* req, KT_Informer* inf) {
    switch (req->type()) {
        case KT_REQ_TYPE_MKDIR: return mkdir_below(req, static_cast<KT_FileReqMkdir*>(req)->path());
        case KT_REQ_TYPE_SCAN: return do_scan(static_cast<KT_FileReqScan*>(req), inf);
        case KT_REQ_TYPE_RES_LNK: return do_res_lnk(static_cast<KT_FileReqResLnk*>(req));
        default: return false;
    }
}

// Runs the request on the calling thread and owns it: it is deleted when this returns, after its
// final status has been set.
void KT_GrellStd::run_here(KT_FileReqQueue& queue, KT_FileReq& parent,
                           std::unique_ptr<KT_FileReq> req, KT_FileReqObs& obs) {
    req->bind_here(&queue, &parent, &obs);
    req->reset_executed();
    req->set_status(KT_REQ_STAT_RUNNING);
    // Waits out a pause before the stop check, so a request stopped while it was paused is not
    // carried out.
    req->wait_npaused();
    // A request stopped before a worker took it never ran.
    if (!req->stopped()) {
        errno = 0;
        note_outcome(req.get(), exec_here(req.get(), req->informer()));
    }
    // Stopped comes before executed: a scan stopped halfway returns true and counts as executed,
    // yet has to end as cancelled.
    const KT_REQ_STAT end = req->stopped()    ? KT_REQ_STAT_CANCELLED
                            : req->executed() ? KT_REQ_STAT_READY
                                              : KT_REQ_STAT_ERROR;
    req->req_preterm();
    req->set_status(end);
}

bool KT_GrellStd::exec_req(KT_FileReq* req) {
    bool ok = KT_Grell::exec_req(req);
    if (!ok) return false;
    // A value left by an earlier call would otherwise be reported as this request's error when an
    // operation fails without setting errno.
    errno = 0;
    switch (req->type()) {
        case KT_REQ_TYPE_MKDIR:
        case KT_REQ_TYPE_SCAN:
        case KT_REQ_TYPE_RES_LNK: ok = exec_here(req, informer()); break;
        case KT_REQ_TYPE_REN: {
            auto* r = static_cast<KT_FileReqRen*>(req);
            KT_String from, to;
            // Both paths must be built before the destination is touched, so a bad path deletes
            // nothing.
            ok = build(req, r->src().def(), from) && build(req, r->dst().def(), to);
            if (ok && r->overwrite()) {
                // lstat describes the destination itself: a link to a folder is no folder here and
                // goes through del, not rmdir.
                struct stat info {};
                const std::string native = KT_File::native(to);
                // An existing destination must go first; a missing one is nothing to delete.
                if (::lstat(native.c_str(), &info) == 0) {
                    ok = S_ISDIR(info.st_mode) ? KT_File::rmdir(to, false)
                                               : KT_File::del(to, false);
                }
            }
            // Skipped when the destination could not be removed; errno then still tells why.
            if (ok) ok = KT_File::rename(from, to);
            break;
        }
        case KT_REQ_TYPE_CHMOD: ok = do_chmod(static_cast<KT_FileReqChmod*>(req)); break;
        case KT_REQ_TYPE_PWD: ok = do_pwd(static_cast<KT_FileReqPwd*>(req)); break;
        case KT_REQ_TYPE_RM: {
            auto* r = static_cast<KT_FileReqRm*>(req);
            ok = rm_below(req, r->path(), r->recycle());
            break;
        }
        case KT_REQ_TYPE_COPY: ok = do_copy(static_cast<KT_FileReqCopy*>(req)); break;
        case KT_REQ_TYPE_UMAN:
            // There is no connection to drop, so a disconnect just lets the worker's thread end.
            if (static_cast<KT_FileReqUMan*>(req)->cmd() == KT_MANAGE_DISCONNECT) terminate_ = true;
            break;
        case KT_REQ_TYPE_LOCK:
        // Locking has no local counterpart, so both requests succeed without doing anything.
        case KT_REQ_TYPE_UNLOCK: break;
        default: ok = false; break;
    }
    // Comes before set_result because it reads errno, which further calls may change.
    note_outcome(req, ok);
    set_result(req, ok);
    return ok;
}

void KT_GrellStd::note_outcome(KT_FileReq* req, bool ok) {
    req->set_executed(ok);
    // The flag is tested rather than `ok`, as it can be false for other reasons too. A stopped
    // request gets no error text, since it ends by the user's wish and not by a failure.
    if (!req->executed() && !req->stopped()) {
        const int err = errno;
        const bool einval = err == EINVAL;
        // The file system refused for good (no access, a read-only one, a name that cannot be):
        // another attempt would only be refused again.
        if (kt_retry::kind_refusable(req->type()) && kt_retry::local_final(err))
            req->set_final_fail();
        // EINVAL from a scan gets a sentence of its own; other failures take the system's text for
        // the last error.
        KT_String text = req->type() == KT_REQ_TYPE_SCAN && einval
                             ? KT_String(u"Unable to access the drive or directory.")
                             : KT_ErrHandler::last_err();
        if (!text.empty()) {
            req->set_err_msg(text);
            req->eh().set_err(1, text);
        }
    }
}

bool KT_GrellStd::do_chmod(KT_FileReqChmod* req) {
    KT_String path;
    if (!build(req, req->path(), path)) return false;
    // One unsupported bit in the mask refuses the whole change before anything is written.
    if (req->mask() & ~kModeBits) {
        // Hidden, system and archive attributes do not exist here.
        errno = ENOTSUP;
        return false;
    }
    std::uint32_t current = 0;
    if (const KT_FileData* entry = req->entry()) {
        // A listed entry supplies the current mode from its permission text, which saves a look at
        // the file system.
        current = mode_bits(entry->accf());
    } else {
        struct stat info {};
        if (::lstat(KT_File::native(path).c_str(), &info) != 0) return false;
        current = info.st_mode & kModeBits;
    }
    // Masked bits come from the request, the others from the current mode: 0755 with mask 0077 and
    // bits 0050 keeps 0700 and adds 0050, giving 0750.
    const std::uint32_t mode = (current & ~req->mask()) | (req->mask() & req->bits());
    if (mode == current) return true;
    KT_Stat st(::chmod(KT_File::native(path).c_str(), static_cast<mode_t>(mode)) == 0,
               KT_STAT_AT);
    if (!st) return false;
    if (!req->stopped()) {
        struct stat info {};
        // `mode` holds permissions without a file type, so the type is fetched again for the
        // result text; if that fails the text shows '-' while the change still counts as done.
        const std::uint32_t type =
            ::lstat(KT_File::native(path).c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
        req->set_result(mode_text(type | mode));
    }
    return true;
}

namespace grell_std {

// $HOME, else the password database's entry of the user; empty when neither names a folder.
KT_String home_dir() {
    const char* home = std::getenv("HOME");
    // A HOME that is unset, empty or relative is passed over for the password database, whose
    // entry has to be absolute as well.
    if (!home || *home != '/') {
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || *home != '/') return {};
    struct stat info {};
    // stat follows links, so a home folder reached through a link is accepted.
    if (::stat(home, &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return KT_File::from_native(home);
}

}  // namespace grell_std

bool KT_GrellStd::do_pwd(KT_FileReqPwd* req) {
    const KT_FileReqQueue* queue = req->man_resp();
    const KT_PathMan man = queue ? queue->opts().man_path() : KT_PathMan();
    std::u16string dir(req->start().view());
    // No folder asked for: the user's home folder, as a desktop's file manager starts.
    if (dir.empty()) dir = std::u16string(grell_std::home_dir().view());
    while (dir.size() > 1 && (dir.back() == u'/' || dir.back() == u'\\')) dir.pop_back();
    // Trailing separators are gone by now: "/home/u//" has become "/home/u", while a lone "/"
    // stays because the last character is never cut.
    KT_PathDef path;
    if (!dir.empty()) {
        const KT_String text{std::u16string_view(dir)};
        struct stat info {};
        if (::stat(KT_File::native(text).c_str(), &info) != 0) {
            req->eh().set_err(1, KT_String(u"No such directory."));
        } else if (!man.split_path(text, path)) {
            return false;
        }
    }
    // Where no folder was found `path` is still empty, and set_dir_pre makes it the same root that
    // do_scan builds.
    if (!path.set_dir_pre(man)) return false;
    if (KT_Informer* inf = informer()) inf->send(new KT_MsgTreePwd(path));
    return true;
}

bool KT_GrellStd::do_res_lnk(KT_FileReqResLnk* req) {
    // A link is a folder when its target is one; a link whose target is missing is a file.
    KT_String text;
    struct stat info {};
    // stat follows the link to its target. Each way to fail, be it an unusable path, a missing
    // target or a denied one, gives "not a folder", and the request still succeeds.
    const bool is_dir = build(req, req->path(), text) &&
                        ::stat(KT_File::native(text).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    req->set_lnk(req->lnk(), is_dir);
    if (KT_FileData* entry = req->entry()) {
        // The folder flag is taken out first and put back if it applies, so a link whose target is
        // no longer a folder loses it while the other flags stay.
        const auto others = static_cast<std::uint16_t>(entry->flags() & ~KT_FD_DIR);
        entry->set_flags(static_cast<std::uint16_t>(is_dir ? others | KT_FD_DIR : others));
    }
    return true;
}

bool KT_GrellStd::do_scan(KT_FileReqScan* req, KT_Informer* inf) {
    KT_FileListStore* store = req->store();
    const bool case_sens = req->case_sens();
    // A request with a store fills that store and sends no messages; without one the entries are
    // gathered in a scan message for the tree, which is told first that the scan has started.
    if (store) {
        store->clear();
    } else if (inf) {
        inf->send(new KT_MsgTreeNtf(req->path(), KT_TREE_NTF_STARTED, true, KT_String()));
    }
    const KT_FileReqQueue* queue = req->man_resp();
    const KT_PathMan man = queue ? queue->opts().man_path() : KT_PathMan();
    KT_PathDef root;
    if (!root.set_dir_pre(man)) return false;
    auto scan = store ? nullptr : std::make_unique<KT_MsgTreeScan>(req->path());
    // Takes one listed entry into the store or the scan message.
    auto take = [&](const KT_FileData& entry) {
        if (store) {
            if (!store->matches(entry.name())) return true;
            return store->append(
                std::make_unique<KT_FileTreeNode>(case_sens, entry, KT_TREE_NODE_NEW));
        }
        auto node = std::make_unique<KT_FileTreeNode>(case_sens, entry, KT_TREE_NODE_NEW);
        if (!scan->insert(node.get())) return false;
        // Released after the insert succeeded, when the scan message holds the node; a refused
        // node is still owned here and gets deleted.
        node.release();
        return true;
    };
    bool ok = true;
    // The root is no folder to open: its entries are the drives. The prefix state has to agree as
    // well, so a path that differs from the root in that alone is read as a folder.
    if (req->path().is_equal(root, case_sens, false) && req->path().has_prefix() == root.has_prefix()) {
        KTTL::KT_ListVal<KT_String> drives;
        ok = KT_File::get_drives(drives);
        for (unsigned i = 0; ok && i < drives.list_count(); ++i)
            ok = take(KT_FileData(drives.at(i), true));
    } else {
        KT_String dir;
        ok = build(req, req->path(), dir);
        DIR* handle = ok ? ::opendir(KT_File::native(dir).c_str()) : nullptr;
        if (ok) ok = KT_Stat(handle != nullptr, KT_STAT_AT);
        while (ok && !req->stopped()) {
            // readdir returns null both at the end and on an error; with errno cleared before each
            // call, a value other than 0 afterwards means an error.
            errno = 0;
            const dirent* ent = ::readdir(handle);
            if (ent == nullptr) {
                ok = errno == 0;
                break;
            }
            const KT_String name = KT_File::from_native(ent->d_name);
            if (name.empty() || (!store && is_dot_name(name))) continue;
            // Filtering by name before the entry is looked at saves a stat for each name the store
            // does not want.
            if (store && !store->matches(name)) continue;
            // Links are resolved for the tree, where one to a folder appears as a folder; a store
            // gets them as links.
            KT_FileDataExt entry;
            // Looked at through the open folder, by name. An entry that vanished since the
            // folder was read is left out.
            if (!local_entry_at(::dirfd(handle), ent->d_name, name, entry, !store)) continue;
            // One name other than the dot entries is enough to mark the folder as not empty. A
            // subfolder that cannot be opened is listed without the mark and does not fail the
            // scan.
            if (!store && req->check_subdirs() && entry.is_dir()) {
                const int sub_fd =
                    ::openat(::dirfd(handle), ent->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                DIR* sub = sub_fd >= 0 ? ::fdopendir(sub_fd) : nullptr;
                // Once fdopendir succeeds the stream owns the descriptor and closedir closes it,
                // so it is closed by hand just when no stream was made.
                if (!sub && sub_fd >= 0) ::close(sub_fd);
                if (sub) {
                    while (const dirent* s = ::readdir(sub)) {
                        const std::string n = s->d_name;
                        if (n != "." && n != "..") {
                            entry.add_flags(KT_FD_NOT_EMPTY);
                            break;
                        }
                    }
                    ::closedir(sub);
                }
            }
            ok = take(entry);
        }
        if (handle) ::closedir(handle);
    }
    // A stopped scan still has `ok` set and sends the entries gathered so far. After a failure the
    // message is not sent and is deleted with `scan`.
    if (ok && scan && inf) inf->send(scan.release());
    return ok;
}
