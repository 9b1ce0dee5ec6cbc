// The request factories of KT_Tvx, the browsing requests it queues on one file manager and the
// checks a window asks before it offers an operation.
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_of.h"
#include "engine/kt_file_trans_man.h"
#include "facade/kt_tvx.h"
#include "model/kt_bookmark.h"
#include "model/kt_ds_node.h"
#include "model/kt_ds_tree.h"
#include "model/kt_file_tree.h"
#include "model/kt_protocol.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_ds_params.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_cp.h"
#include "requests/kt_file_req_trans_crawl.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_file_req_trans_watch.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_trans.h"

namespace {

// What a path text stands for.
enum class TextKind {
    kSrc,  // names one entry: its last name goes into the set
    kDst,  // a folder, or a folder and one name when the text names a file
    kOne,  // the one text of delete and make-directory (as kDst)
};

const char16_t* invalid_text(TextKind kind) {
    switch (kind) {
        case TextKind::kSrc:
            return u"Invalid source file name %s.";
        case TextKind::kDst:
            return u"Invalid destination file name %s.";
        case TextKind::kOne:
            break;
    }
    return u"Invalid file name %s.";
}

// A transfer request made by the facade holds its file managers as bound users while it exists,
// so that the pool never deletes a manager that a queued or running request works on. Giving
// them back tells each manager (which lets the pool delete it once nobody else uses it).
template <class R>
class Bound final : public R {
public:
    // The request itself is built first and the uses are taken after it, one per list entry. A
    // manager listed twice, as when source and destination are the same, is counted twice and
    // given back twice, so the numbers stay balanced.
    template <class... A>
    Bound(std::initializer_list<KT_FileReqMan*> mans, A&&... args)
        : R(std::forward<A>(args)...), mans_(mans) {
        for (KT_FileReqMan* man : mans_) man->use(true);
    }
    // The true passed here must match the one in the constructor: bound uses are counted apart
    // from window uses, and unreg_man and lock_cnt rely on the difference.
    ~Bound() override {
        for (KT_FileReqMan* man : mans_) man->release(true);
    }

private:
    std::vector<KT_FileReqMan*> mans_;
};

KT_TransFileSet set_of(const KT_PathDef& dir, const KTTL::KT_ListVal<KT_String>& names) {
    return KT_TransFileSet(dir, names);
}

}  // namespace

// Reads a path text with the manager's rules into a set. `split` false keeps the whole path as
// the folder (make-directory). False, with the message through the main informer, when the text
// is unusable.
static bool read_path_text(KT_Tvx& tvx, KT_FileManCommon& man, const KT_String& text, TextKind kind,
                           bool split, KT_TransFileSet& set) {
    KT_String t = text.trim(3, u" \t\r\n");
    // A local text is made a full path first, so that a relative one is resolved before the rules
    // split it. An empty text is left alone and refused below.
    if (man.can(KT_PROTO_CAP_LOCAL) && !t.empty()) t = KT_File::path_full(t, false);
    const KT_PathMan rules = man.man_path();
    // A source "folder/*" names every entry of the folder: the folder with no names.
    KT_String folder;
    const bool every = split && kind == TextKind::kSrc && rules.is_dir_undef(t, &folder);
    if (every) t = folder;
    KT_PathDef path;
    // Paths on a data source's manager begin with the data source's prefix.
    bool ok = !t.empty() && rules.split_path(t, path) && path.set_dir_pre(rules) && path.validate();
    if (ok && every) ok = path.valid();
    // A source gives up its last name whatever it is; the other kinds do so only when the rules
    // take the text for a file. A destination that is a folder therefore stays whole and gets no
    // name.
    if (ok && split && !every && (kind == TextKind::kSrc || rules.is_file(t))) {
        ok = path.valid();
        if (ok) {
            const KT_String name = path.last();
            ok = path.remove_last() && set.add(name);
        }
    }
    if (ok && !split) ok = path.valid();
    if (!ok) {
        // The message shows the text as it was given, not the trimmed or completed one.
        tvx.informer().set_err(2, invalid_text(kind), text);
        return false;
    }
    set.set_path(path);
    return true;
}

// Takes over the request: one without transfer operations or a journal cannot get a label and is
// deleted here. The label returned is also the key under which fops_ keeps the files of a file
// operation, and 0 means failure.
std::uint32_t KT_Tvx::add_req(KT_FileReq* req) {
    KT_Stat st(req != nullptr, KT_STAT_AT);
    if (!st) return 0;
    KT_FileReqTransOps* ops = req->trans_ops();
    KT_TransLogTrans* log = ops ? ops->journal() : nullptr;
    st = log != nullptr;
    if (!st) {
        delete req;
        return 0;
    }
    // The label is read before the queue owns the request: it may end and go at once.
    const std::uint32_t label = log->set_label_id();
    st = trans_man().add_req(req);
    return st ? label : 0;
}

// ---- copy ----

std::uint32_t KT_Tvx::copy(const KT_FileManId& src, const KT_FileManId& dst,
                           const KT_TransFileSet& set_src, const KT_TransFileSet& set_dst,
                           const KT_FileReqTransParamsCp& params, KT_FILEOP fileop) {
    // Both managers must be registered already, since this overload opens none. The other
    // overloads resolve their ids first and end here, unless they turn into a rename.
    KT_FileManCommon* man_src = find_man(src);
    KT_FileManCommon* man_dst = find_man(dst);
    KT_Stat st(man_src != nullptr && man_dst != nullptr, KT_STAT_AT);
    if (!st) return 0;
    auto* req = new Bound<KT_FileReqTransCp>({man_src, man_dst}, man_src, man_dst, set_src, set_dst,
                                             params);
    // The ids and the file operation are set before add_req, because the queue may run the request
    // and delete it at once.
    req->set_man_ids(man_src->id(), man_dst->id());
    req->log().set_fileop(fileop);
    return add_req(req);
}

std::uint32_t KT_Tvx::copy(const KT_FileManId& src, const KT_FileManId& dst,
                           const KT_PathDef& dir_src, const KT_PathDef& dir_dst,
                           const KTTL::KT_ListVal<KT_String>& names,
                           const KT_FileReqTransParamsCp& params, bool move, bool check,
                           bool move_or_copy) {
    // A move that is refused becomes a copy when the caller allows it; otherwise the test below
    // ends the call with 0.
    if (move && move_or_copy && !can_move(src, dst, dir_src, dir_dst, names, check)) move = false;
    if (move) {
        if (!can_move(src, dst, dir_src, dir_dst, names, check)) return 0;
        KT_FileManCommon* man = find_man(src);
        if (!man) man = find_man(dst);
        KT_Stat st(man != nullptr, KT_STAT_AT);
        if (!st) return 0;
        return rename(man->id(), set_of(dir_src, names),
                      set_of(dir_dst, KTTL::KT_ListVal<KT_String>()), KT_FileReqTransParamsRen(),
                      KT_FILEOP_NONE);
    }
    // can_copy looks up the destination without opening it, so both managers are opened first and
    // their real ids are used from here on.
    KT_FileManCommon* man_src = get_man(src, KT_String(), KT_String());
    KT_FileManCommon* man_dst = get_man(dst, KT_String(), KT_String());
    KT_Stat st(man_src != nullptr && man_dst != nullptr, KT_STAT_AT);
    if (!st) return 0;
    const KT_FileManId id_src = man_src->id();
    const KT_FileManId id_dst = man_dst->id();
    if (!can_copy(id_src, id_dst, dir_src, dir_dst, names, check)) return 0;
    return copy(id_src, id_dst, set_of(dir_src, names),
                set_of(dir_dst, KTTL::KT_ListVal<KT_String>()), params, KT_FILEOP_NONE);
}

std::uint32_t KT_Tvx::copy(const KT_FileManId& src, const KT_FileManId& dst,
                           const KT_String& path_src, const KT_String& path_dst,
                           const KT_FileReqTransParamsCp& params, KT_FILEOP fileop) {
    KT_FileManCommon* man_src = get_man(src, KT_String(), KT_String());
    KT_FileManCommon* man_dst = get_man(dst, KT_String(), KT_String());
    KT_Stat st(man_src != nullptr && man_dst != nullptr, KT_STAT_AT);
    if (!st) return 0;
    KT_TransFileSet set_src;
    KT_TransFileSet set_dst;
    if (!read_path_text(*this, *man_src, path_src, TextKind::kSrc, true, set_src)) return 0;
    if (!read_path_text(*this, *man_dst, path_dst, TextKind::kDst, true, set_dst)) return 0;
    const std::uint32_t id = copy(man_src->id(), man_dst->id(), set_src, set_dst, params, fileop);
    // The request's end is told on this thread later on, so the files are kept in time.
    if (id != 0)
        (void)keep_file_op_files(id, *man_src, *man_dst, set_src, set_dst, params, fileop);
    return id;
}

// Records under the request's label the local files that a desktop operation works on. An
// operation that is not one for the desktop needs no record and counts as success. A destination
// that is not local, or a path that cannot be built, gives false and leaves fops_ untouched.
bool KT_Tvx::keep_file_op_files(std::uint32_t id, const KT_FileManCommon& man_src,
                                const KT_FileManCommon& man_dst, const KT_TransFileSet& set_src,
                                const KT_TransFileSet& set_dst,
                                const KT_FileReqTransParamsCp& params, KT_FILEOP fileop) {
    if (!on_desktop(fileop)) return true;
    if (!man_dst.can(KT_PROTO_CAP_LOCAL)) return false;
    FileOpFiles files;
    files.op = fileop;
    files.sel_app = params.sel_app();
    // Files fetched from a server are copies that the host may delete; local files are not.
    files.tmp = !man_src.can(KT_PROTO_CAP_LOCAL);
    const KTTL::KT_ListVal<KT_String>& names = set_src.list_files();
    const KTTL::KT_ListVal<KT_String>& targets = set_dst.list_files();
    const KT_PathMan rules = man_dst.man_path();
    for (unsigned i = 0; i < names.list_count(); ++i) {
        // Names and targets are paired by position, and a missing or empty target means that the
        // file keeps its name. With the names a and b and the single target x, the files are x and
        // b.
        const bool renamed = i < targets.list_count() && !targets.at(i).empty();
        KT_String full;
        KT_Stat st(rules.build_path(full, set_dst.path(), renamed ? targets.at(i) : names.at(i),
                                    false, 0),
                   KT_STAT_AT);
        if (!st) return false;
        files.files.push_back(full);
        files.origins.push_back(names.at(i));
    }
    std::lock_guard<std::mutex> g(l_fops_);
    fops_[id] = std::move(files);
    return true;
}

// ---- file operations ----

std::uint32_t KT_Tvx::fileop(const KT_FileManId& id, const KT_TransFileSet& set,
                             const KT_FileReqTransParamsCp& params, KT_FILEOP fileop) {
    // Local files are used where they are, while files of another manager are first fetched into
    // temporary ones. Either way the record lists full local paths beside their origins, and it is
    // stored under the request's label or handed over at once.
    KT_FileManCommon* man = find_man(id);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    const KTTL::KT_ListVal<KT_String>& names = set.list_files();
    FileOpFiles files;
    files.op = fileop;
    files.sel_app = params.sel_app();
    std::uint32_t id_req = 0;
    if (man->can(KT_PROTO_CAP_LOCAL)) {
        // The operation works on the files where they are.
        const KT_PathMan rules = man->man_path();
        for (unsigned i = 0; st && i < names.list_count(); ++i) {
            KT_String full;
            st = rules.build_path(full, set.path(), names.at(i), false, 0);
            files.files.push_back(full);
            files.origins.push_back(full);
        }
        if (!st) return 0;
        if (on_desktop(fileop)) {
            // Nothing to fetch and nothing to send back. A request would copy each file onto
            // itself, touching its time, and its check after the copy would find the source
            // changed and try again, for ever.
            hand_over(0, files);
            // Callers must tell this value from a request's label: no request exists and nothing
            // is kept in fops_.
            return kFileOpHere;
        }
        id_req = copy(man->id(), man->id(), set, set_of(set.path(), KTTL::KT_ListVal<KT_String>()),
                      params, fileop);
    } else {
        KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
        st = local != nullptr;
        if (!st) return 0;
        KT_FileManCommon* man_local = get_man(best_man(local->id()), KT_String(), KT_String());
        st = man_local != nullptr;
        if (!st) return 0;
        // Each name gets a new file of its own in the temporary folder (never a name chosen
        // before for this request); the destination folder is the one they were made in.
        KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
        KT_PathDef dir;
        KTTL::KT_ListVal<KT_String> chosen;
        files.tmp = true;
        st = names.list_count() > 0;
        for (unsigned i = 0; st && i < names.list_count(); ++i) {
            KT_PathDef file;
            KT_String full;
            st = tmp.new_file(KT_PATH_TEMP, file, names.at(i), &chosen) &&
                 chosen.append(file.last()) && tmp.man_path().build_path(full, file, false, 0);
            files.files.push_back(full);
            files.origins.push_back(names.at(i));
            if (st && i == 0) {
                // The folder is taken from the first file only. Its path follows the
                // temporary-file manager's rules, so it needs the local data source's prefix
                // before a request on that manager can use it.
                dir = file;
                st = dir.remove_last() && dir.set_dir_pre(man_local->man_path());
            }
        }
        if (!st) return 0;
        // The temporary files were made for this request: it writes them without asking.
        KT_FileReqTransParamsCp own(params);
        own.set_forced_exec(KT_FEXEC_ON);
        // The chosen names are in the order of the set's names, so the first entry is written to
        // the first temporary file and so on.
        id_req = copy(man->id(), man_local->id(), set, set_of(dir, chosen), own, fileop);
    }
    if (id_req != 0) {
        std::lock_guard<std::mutex> g(l_fops_);
        // The label is the key and exists only after queueing, so the record is stored last. The
        // overload of copy that takes sets keeps none itself, and without this step the fetched
        // files would not be on record.
        fops_[id_req] = std::move(files);
    }
    return id_req;
}

std::uint32_t KT_Tvx::fileop(const KT_FileManId& id, const KT_String& path,
                             const KT_FileReqTransParamsCp& params, KT_FILEOP op,
                             KT_FileManId* id_out) {
    KT_FileManCommon* man = get_man(id, KT_String(), KT_String());
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    // One more user while the request is made, so that the manager is not deleted meanwhile.
    man->use(false);
    const KT_FileManId own = man->id();
    // Filled before the path is read, so the caller learns the manager's id even when the path is
    // unusable and the result is 0.
    if (id_out) *id_out = own;
    KT_PathDef dir;
    std::uint32_t result = 0;
    const KT_PathMan rules = man->man_path();
    // A path that cannot be used falls through to the release below; an early return here would
    // leave the extra use in place.
    if (rules.split_path(path, dir) && dir.set_dir_pre(rules) && dir.valid()) {
        KT_TransFileSet set;
        const KT_String name = dir.last();
        if (dir.remove_last() && set.add(name)) {
            set.set_path(dir);
            result = fileop(own, set, params, op);
        }
    }
    // A queued request has its own bound use by now, so this one can go.
    man->release(false);
    return result;
}

// Gives the full path of a new temporary file named after the last part of the path: "/pub/a.txt"
// asks for "a.txt", a backslash separates as well, and a text without a separator is used whole.
// An empty string means failure.
KT_String KT_Tvx::file_op_tmp(const KT_String& path) {
    KT_DsTreeNode* local = tree().find(KT_DS_NODE_STD, false);
    KT_Stat st(local != nullptr, KT_STAT_AT);
    if (!st) return {};
    st = get_man(best_man(local->id()), KT_String(), KT_String()) != nullptr;
    if (!st) return {};
    const std::u16string_view v = path.view();
    const std::size_t cut = v.find_last_of(u"/\\");
    const KT_String name(cut == std::u16string_view::npos ? v : v.substr(cut + 1));
    KT_TmpFileMan& tmp = KT_TmpFileMan::singleton();
    KT_PathDef file;
    st = tmp.new_file(KT_PATH_TEMP, file, name);
    if (!st) return {};
    KT_String full;
    st = tmp.man_path().build_path(full, file, false, 0);
    return st ? full : KT_String();
}

// ---- requests on one file manager ----

std::uint32_t KT_Tvx::add_one(KT_FileManCommon* man, KT_FileReqTransOne* one, KT_FileReq* req) {
    // Both pointers name the same object, seen through two base classes. The id is set first,
    // since the request may be gone once add_req has queued it.
    one->set_man_id(man->id());
    return add_req(req);
}

// The registered manager of `id` and a new request on it made by `make`; 0 when the manager is
// not registered.
template <class Make>
static std::uint32_t on_registered(KT_Tvx& tvx, const KT_FileManId& id, Make&& make) {
    KT_FileManCommon* man = tvx.find_man(id);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    return make(man);
}

// The opened manager of `id` and the set of the one text of a delete or make-directory request
// read with its rules; `make` gets the manager's id and the set. 0 when either fails.
template <class Make>
static std::uint32_t on_opened_text(KT_Tvx& tvx, const KT_FileManId& id, const KT_String& text,
                                    bool split, Make&& make) {
    KT_FileManCommon* man = tvx.get_man(id, KT_String(), KT_String());
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    KT_TransFileSet set;
    if (!read_path_text(tvx, *man, text, TextKind::kOne, split, set)) return 0;
    return make(man->id(), set);
}

std::uint32_t KT_Tvx::rename(const KT_FileManId& id, const KT_PathDef& from, const KT_PathDef& to,
                             bool /*flag*/) {
    KT_PathDef dir_from = from;
    KT_PathDef dir_to = to;
    KT_TransFileSet set_from;
    KT_TransFileSet set_to;
    KT_Stat st(!dir_from.empty() && !dir_to.empty(), KT_STAT_AT);
    if (!st) return 0;
    // Evaluation goes from left to right, so each last name is in its set before it is cut from
    // the path: "a/b" to "a/c" becomes the folder a with b and the folder a with c.
    st = set_from.add(dir_from.last()) && set_to.add(dir_to.last()) && dir_from.remove_last() &&
         dir_to.remove_last();
    if (!st) return 0;
    set_from.set_path(dir_from);
    set_to.set_path(dir_to);
    return rename(id, set_from, set_to, KT_FileReqTransParamsRen(), KT_FILEOP_NONE);
}

std::uint32_t KT_Tvx::rename(const KT_FileManId& id, const KT_TransFileSet& set_src,
                             const KT_TransFileSet& set_dst, const KT_FileReqTransParamsRen& params,
                             KT_FILEOP fileop) {
    return on_registered(*this, id, [&](KT_FileManCommon* man) {
        // The braces list the managers to hold for the request's lifetime; the arguments after
        // them go to the request's own constructor.
        auto* req = new Bound<KT_FileReqTransRen>({man}, man, set_src, set_dst, params, fileop);
        return add_one(man, req, req);
    });
}

std::uint32_t KT_Tvx::rename(const KT_FileManId& id, const KT_String& from, const KT_String& to,
                             const KT_FileReqTransParamsRm& params) {
    KT_FileManCommon* man = get_man(id, KT_String(), KT_String());
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    KT_TransFileSet set_from;
    KT_TransFileSet set_to;
    if (!read_path_text(*this, *man, from, TextKind::kSrc, true, set_from)) return 0;
    // The old path always loses its last name to the set. The new one does so only when it reads
    // as a file, so a folder here leaves set_to without a name.
    if (!read_path_text(*this, *man, to, TextKind::kDst, true, set_to)) return 0;
    // Only the common part of the delete parameters carries over.
    return rename(man->id(), set_from, set_to, KT_FileReqTransParamsRen(params), KT_FILEOP_NONE);
}

std::uint32_t KT_Tvx::remove(const KT_FileManId& id, const KT_TransFileSet& set,
                             const KT_FileReqTransParamsRm& params) {
    return on_registered(*this, id, [&](KT_FileManCommon* man) {
        auto* req = new Bound<KT_FileReqTransRm>({man}, man, set, params);
        return add_one(man, req, req);
    });
}

std::uint32_t KT_Tvx::remove(const KT_FileManId& id, const KT_String& path,
                             const KT_FileReqTransParamsRm& params) {
    // A text that names a file by the manager's rules is split into folder and name; any other
    // stays whole, giving a set with that folder and no names.
    return on_opened_text(*this, id, path, true,
                          [&](const KT_FileManId& man, const KT_TransFileSet& set) {
                              return remove(man, set, params);
                          });
}

std::uint32_t KT_Tvx::set_perm(const KT_FileManId& id, const KT_TransFileSet& set,
                               const KT_FileReqTransParamsSetPerm& params, KT_FILEOP fileop) {
    return on_registered(*this, id, [&](KT_FileManCommon* man) {
        auto* req = new Bound<KT_FileReqTransSetPerm>({man}, man, set, params, fileop);
        return add_one(man, req, req);
    });
}

std::uint32_t KT_Tvx::mkdir(const KT_FileManId& id, const KT_PathDef& path,
                            const KT_FileReqTransParamsMkdir& params) {
    return on_registered(*this, id, [&](KT_FileManCommon* man) {
        auto* req = new Bound<KT_FileReqTransMkdir>({man}, man, path, params);
        return add_one(man, req, req);
    });
}

std::uint32_t KT_Tvx::mkdir(const KT_FileManId& id, const KT_String& path,
                            const KT_FileReqTransParamsMkdir& params) {
    // No name is split off: the whole path is the folder to make.
    return on_opened_text(*this, id, path, false,
                          [&](const KT_FileManId& man, const KT_TransFileSet& set) {
                              return mkdir(man, set.path(), params);
                          });
}

std::uint32_t KT_Tvx::crawl(const KT_FileManId& id, const KT_TransFileSet& set,
                            const KT_FileReqTransParamsCrawl& params) {
    return on_registered(*this, id, [&](KT_FileManCommon* man) {
        auto* req = new Bound<KT_FileReqTransCrawl>({man}, man, set, params);
        return add_one(man, req, req);
    });
}

std::uint32_t KT_Tvx::watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params) {
    // A named instance must run; otherwise a usable manager of the data source, or a new one.
    const KT_FileManId use = id.impl() != 0 ? id : best_man(id);
    // An id with an instance is only looked up, so a manager that has gone gives 0 and no new one
    // is opened in its place.
    KT_FileManCommon* man = id.impl() != 0 ? find_man(use) : get_man(use, KT_String(), KT_String());
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return 0;
    auto* req = new Bound<KT_FileReqTransWatch>({man}, man, params);
    return add_one(man, req, req);
}

std::uint32_t KT_Tvx::compare(const KT_FileReqTransParamsCp& params) {
    // The comparison must have been prepared in cmp_ earlier. Both ids need an instance, since
    // copy looks the managers up without opening them.
    KT_Stat st(cmp_->id_man_src().valid_man() && cmp_->id_man_dst().valid_man(), KT_STAT_AT);
    if (!st) return 0;
    return copy(cmp_->id_man_src(), cmp_->id_man_dst(), cmp_->set_src(), cmp_->set_dst(), params,
                KT_FILEOP_COMPARE);
}

// ---- browsing requests ----

bool KT_Tvx::pwd(const KT_FileManId& id, const KT_FileManId& other) {
    KT_FileManCommon* man = find_man(id);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return false;
    // With a current folder known there is nothing to ask, so the call succeeds without queueing a
    // request.
    if (man->cur_dir()) return true;
    KT_String start = man->path_start();
    // A registered peer replaces the manager's own start path by the one it gives for the other
    // side; without a peer, or without its data source in the tree, the manager's own path stays.
    if (KT_FileManCommon* peer = find_man(other)) {
        if (KT_DsTreeNode* node = tree().find(KT_FileManId(other, 0))) {
            const bool from_grp =
                (node->inh_params() & 4) != 0 && tree().parent_grp(2, node, true) != nullptr;
            start = peer->path_start_peer(from_grp);
        }
    }
    if (KT_FileManCaps* c = caps(man)) start = c->path_valid(start);
    auto* req = new KT_FileReqPwd(man->informer(), nullptr, start);
    req->set_fast_proc();
    st = man->add(req, nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
    return st;
}

// Queues a listing of the path on the manager, and true means only that it was queued. refresh and
// the text overload of set_path come through here when they need a listing.
bool KT_Tvx::scan(const KT_FileManId& id, const KT_PathDef& path, bool flag1, bool flag2) {
    KT_FileManCommon* man = find_man(id);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return false;
    st = man->add(new KT_FileReqScan(man->informer(), path, nullptr, flag1, flag2), nullptr,
                  nullptr, KT_REQ_STAT_QUEUED, nullptr);
    return st;
}

// There are three outcomes: false without a manager or tree, with known left unset; true with
// known false when the manager has no current folder yet, so nothing was refreshed; and true with
// known true, which also covers a current folder that the tree has no item for.
bool KT_Tvx::refresh(const KT_FileManId& id, bool& known) {
    KT_FileManCommon* man = find_man(id);
    KT_FileTree* tree = man ? tree_of(man) : nullptr;
    KT_Stat st(tree != nullptr, KT_STAT_AT);
    if (!st) return false;
    known = man->cur_dir();
    if (!known) return true;
    const KT_PathDef curr = tree->path_curr();
    KT_FileTreeItem* item = tree->find(curr);
    if (!item) return true;
    tree->set_act_inf(item);
    (void)tree->refresh(curr, 0, false);
    // A folder without the flag is listed again by the manager. With the flag no listing is
    // queued; the receiver is told directly instead, provided that its active item is this one.
    if ((item->flags() & KT_TREE_ITEM_NSCAN) == 0) return scan(id, curr, true, false);
    KT_FileTreeGlobalNtfRecv* recv = tree->ntf();
    if (recv && recv->act_inf() == item)
        recv->tree_global(item, KT_FileTreeGlobalNtfRecv::kShownChanged);
    return true;
}

// Sets the tree's paths at once and queues no listing, unlike the text overload. The scan path is
// set in any case, the current path only on a change; without compare each call counts as a
// change. The changed result is written only when the answer is true.
bool KT_Tvx::set_path(const KT_FileManId& id, const KT_PathDef& path, bool compare, bool notify,
                      bool& changed) {
    KT_FileManCommon* man = find_man(id);
    KT_FileTree* tree = man ? tree_of(man) : nullptr;
    KT_Stat st(tree != nullptr, KT_STAT_AT);
    if (!st) return false;
    tree->set_path_scan(path);
    const KT_PathDef curr = tree->path_curr();
    changed = !compare || !path.is_equal(curr, man->case_sens(), false);
    if (changed) {
        // Told before the current path is replaced, while the tree still holds the old folder.
        if (notify) tree->dir_changing(curr, path);
        tree->set_path_curr(path);
    }
    return true;
}

// Reads a path text, decides whether it starts at the root or at the current folder, and queues a
// listing of the result. Only the scan path is set here; the current path is left as it is.
bool KT_Tvx::set_path(const KT_FileManId& id, const KT_String& text, bool compare, bool notify) {
    KT_FileManCommon* man = find_man(id);
    KT_FileTree* tree = man ? tree_of(man) : nullptr;
    KT_Stat st(tree != nullptr && tree->root() != nullptr, KT_STAT_AT);
    if (!st) return false;
    const KT_PathMan rules = man->man_path();
    KT_PathDef given;
    if (!rules.split_path(text, given) || !given.set_dir_pre(rules)) return false;
    const KT_String first =
        given.entries() > given.first_ind() ? given.at(given.first_ind()) : KT_String();
    bool absolute = false;
    // The first name after the prefix decides: the text is absolute when that name is a drive or
    // an entry directly below the tree's root. With "pub" below the root and the current folder
    // "home/u", "pub/x" stays as it is and "src/x" becomes "home/u/src/x".
    if (KT_FileManCaps* c = caps(man)) absolute = c->is_drv(first);
    for (const auto& child : tree->root()->list()) {
        if (absolute) break;
        absolute = child->name().compare(first, man->case_sens()) == 0;
    }
    KT_PathDef path;
    if (absolute) {
        path = given;
    } else {
        path = tree->path_curr();
        // Starting at first_ind leaves out the prefix, which the current path already carries.
        for (unsigned i = given.first_ind(); i < given.entries(); ++i)
            if (!path.append(given.at(i))) return false;
    }
    if (!path.validate()) {
        man->informer().set_err(2, u"Invalid path (%s).", text);
        return false;
    }
    tree->set_path_scan(path);
    const KT_PathDef curr = tree->path_curr();
    const bool changed = !compare || !path.is_equal(curr, man->case_sens(), false);
    // An unchanged path ends here with success and no listing. Without compare this exit is never
    // taken, so the same folder can be listed again.
    if (!changed) return true;
    if (notify) tree->dir_changing(curr, path);
    return scan(id, path, true, true);
}

bool KT_Tvx::grell_man(const KT_FileManId& id, std::uint32_t grell, KT_MANAGE_CMD cmd,
                       const KT_String& text) {
    KT_FileManCommon* man = find_man(id);
    KT_Stat st(man != nullptr, KT_STAT_AT);
    if (!st) return false;
    st = man->add(new KT_FileReqUMan(man->informer(), grell, cmd, text), nullptr, nullptr,
                  KT_REQ_STAT_QUEUED, nullptr);
    return st;
}

// With instance 0 the command goes to each registered manager of the data source, otherwise to
// that one instance. The first failure ends the call with false, and commands queued before it
// stay queued. When no manager matches, the answer is true.
bool KT_Tvx::grell_man_all(const KT_FileManId& id, KT_MANAGE_CMD cmd, const KT_String& text) {
    for (const KT_FileManId& reg : man_ids()) {
        const bool same_ds = static_cast<const KT_DsId&>(reg) == static_cast<const KT_DsId&>(id);
        if (!same_ds || (id.impl() != 0 && reg.impl() != id.impl())) continue;
        KT_FileManCommon* man = find_man(reg);
        if (!man) continue;
        std::vector<std::uint32_t> grells;
        if (!man->grell_ids(grells)) return false;
        for (const std::uint32_t grell : grells)
            if (!grell_man(reg, grell, cmd, text)) return false;
    }
    return true;
}

// Passes a task to the transfer manager for the short wrappers below. Each of them builds its task
// as a temporary that ends with the call, so nothing may keep a reference to it afterwards.
bool KT_Tvx::add_task(const KT_FileReqTask& task) {
    KT_Stat st(trans_man().add_task(task), KT_STAT_AT);
    return st;
}

bool KT_Tvx::cancel_req(std::uint32_t target, bool del, bool skip) {
    return add_task(KT_FileReqTaskCancel(target, del, skip));
}

bool KT_Tvx::req_props(std::uint32_t target, std::uint32_t usr_data) {
    return add_task(KT_FileReqTaskPropReq(target, usr_data));
}

KT_FileReqTransParamsCp KT_Tvx::req_params_cp(const KT_FileManId& src,
                                              const KT_FileManId& dst) {
    return KT_DsParams::params_cp(tree(), src, dst);
}

KT_FileReqTransParamsCp KT_Tvx::req_params_fileop(const KT_FileManId& id, KT_FILEOP fileop) {
    return KT_DsParams::params_fileop(tree(), id, fileop);
}

KT_FileReqTransParamsRen KT_Tvx::req_params_ren(const KT_FileManId& id) {
    return KT_DsParams::params_ren(tree(), id);
}

KT_FileReqTransParamsRm KT_Tvx::req_params_rm(const KT_FileManId& id) {
    return KT_DsParams::params_rm(tree(), id);
}

KT_FileReqTransParamsWatch KT_Tvx::req_params_watch(const KT_FileManId& id) {
    return KT_DsParams::params_watch(tree(), id);
}

bool KT_Tvx::delete_req(std::uint32_t target) {
    return add_task(KT_FileReqTaskDelete(target, false, false));
}

bool KT_Tvx::restart_req(std::uint32_t target) {
    return add_task(KT_FileReqTaskRestart(target));
}

bool KT_Tvx::pause_req(std::uint32_t target, bool pause) {
    return add_task(KT_FileReqTaskPause(target, pause));
}

bool KT_Tvx::hist_req(std::uint32_t target) {
    return add_task(KT_FileReqTaskHist(target, false));
}

bool KT_Tvx::browse_req(std::uint32_t target) {
    return add_task(KT_FileReqTaskBrowse(target));
}

bool KT_Tvx::skip_err_req(std::uint32_t target) {
    return add_task(KT_FileReqTaskSkipErr(target));
}

bool KT_Tvx::clone_req(std::uint32_t target, const KTTL::KT_ListVal<KT_String>& paths) {
    return add_task(KT_FileReqTaskClone(target, paths));
}

bool KT_Tvx::set_req_params(std::uint32_t target, KT_FileReqTransParams* params,
                            const KT_TransFileSet& src, const KT_TransFileSet& dst) {
    return add_task(KT_FileReqTaskPropSet(target, params, src, dst));
}

// The log itself is not returned: the task is given the main informer, together with the query and
// the check. The flags ask for the request's info and its log lines in one task.
bool KT_Tvx::req_log(std::uint32_t target, std::uint32_t query, KT_PROC_CHECK check) {
    return add_task(KT_FileReqTaskInfo(target, &informer(),
                                       KT_FileReqTaskInfo::kWithInfo | KT_FILE_REQ_LOG_LINES,
                                       query, check));
}

bool KT_Tvx::req_log_ctrl(std::uint32_t target, std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd) {
    return add_task(KT_FileReqTaskLogCtrl(target, id, cmd));
}

bool KT_Tvx::check_man_usage(const KT_FileManId& man) {
    return add_task(KT_FileReqTaskUsgChck(&informer(), man));
}

std::uint32_t KT_Tvx::shown_log_req() {
    return KT_TransLogTrans::id_log_req();
}

void KT_Tvx::clr_log_query() {
    KT_TransLogTrans::clr_req_query();
}

// The pointer must have been one to KT_FileReq when it became void. The cast back adjusts no
// address, so one made from a derived class with several bases could point to the wrong part. Null
// is not accepted.
std::uint32_t KT_Tvx::asked_req_id(const void* params) {
    return static_cast<const KT_FileReq*>(params)->id();
}

KT_FileReqTransParamsCp KT_Tvx::params_cp(const KT_FileManId& src, const KT_FileManId& dst) {
    return KT_DsParams::params_cp(tree(), src, dst);
}

KT_FileReqTransParamsMkdir KT_Tvx::params_mkdir(const KT_FileManId& id) {
    return KT_DsParams::params_mkdir(tree(), id);
}

KT_FileReqTransParamsSetPerm KT_Tvx::params_setperm(const KT_FileManId& id, KT_FILEOP fileop) {
    return KT_DsParams::params_setperm(tree(), id, fileop);
}

KT_FileReqTransParamsCrawl KT_Tvx::params_crawl(const KT_FileManId& id) {
    return KT_DsParams::params_crawl(tree(), id);
}

KT_FileReqTransParamsWatch KT_Tvx::params_watch(const KT_FileManId& id) {
    return KT_DsParams::params_watch(tree(), id);
}

// ---- checks ----

namespace {

// Step shared by the copy and move checks on one data source: never into itself.
bool same_ds_ok(const KT_PathDef& dir_src, const KT_PathDef& dir_dst,
                const KTTL::KT_ListVal<KT_String>& names, bool case_sens) {
    // The same folder on both sides is refused at once, since each name would land on itself.
    if (dir_src.is_equal(dir_dst, case_sens, false)) return false;
    for (unsigned i = 0; i < names.list_count(); ++i) {
        KT_PathDef inner = dir_src;
        if (!inner.append(names.at(i))) return false;
        // For the name a from /x to /x/a or /x/a/b, the inner path is /x/a, which equals or
        // contains the destination: the folder would go into itself.
        if (inner.is_equal(dir_dst, case_sens, false) ||
            inner.is_parent(dir_dst, case_sens, nullptr))
            return false;
        // The opposite case: the name a from /x/a to /x gives /x/a, the source folder itself, so
        // the entry would land on the folder that holds it.
        KT_PathDef back = dir_dst;
        if (!back.append(names.at(i))) return false;
        if (back.is_equal(dir_src, case_sens, false)) return false;
    }
    return true;
}

// With first_ind 1, a path of 1 entry is only the prefix and gives false; one of 2 entries names
// something below it.
bool names_below_prefix(const KT_PathDef& path) {
    return path.entries() > path.first_ind();
}

}  // namespace

bool KT_Tvx::can_copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& dir_src,
                      const KT_PathDef& dir_dst, const KTTL::KT_ListVal<KT_String>& names,
                      bool check) {
    KT_FileManCommon* man_src = nullptr;
    // A local source named without an instance is tested with the manager from local_check_man, so
    // asking does not need a registered one. The destination must be registered.
    if (KT_Protocols::can(static_cast<KT_DS_NODE_TYPE>(src.type()), KT_PROTO_CAP_LOCAL) &&
        src.impl() == 0)
        man_src = local_check_man();
    else
        man_src = find_man(src);
    KT_FileManCommon* man_dst = find_man(dst);
    if (!man_src || !man_dst) return false;
    KT_PathDef from = dir_src;
    if (!from.adjust(dir_dst, man_src->man_path())) return false;
    if (!names_below_prefix(from) || !names_below_prefix(dir_dst)) return false;
    KT_FileManCaps* c = caps(man_dst);
    if (!c || !c->can_copy(from, dir_dst, check)) return false;
    // Only within one data source can an entry land in itself, as equal paths on different ones
    // are different files. The instances do not matter, because only the data source part of the
    // ids is compared.
    if (static_cast<const KT_DsId&>(src) == static_cast<const KT_DsId&>(dst))
        return same_ds_ok(from, dir_dst, names, man_dst->case_sens());
    return true;
}

// A move is carried out as a rename on one manager, so both ids must name the same data source,
// though the instances may differ. For the same reason the overlap test applies to each move and
// not just to some, as it does in can_copy.
bool KT_Tvx::can_move(const KT_FileManId& src, const KT_FileManId& dst, const KT_PathDef& dir_src,
                      const KT_PathDef& dir_dst, const KTTL::KT_ListVal<KT_String>& names,
                      bool check) {
    if (!(static_cast<const KT_DsId&>(src) == static_cast<const KT_DsId&>(dst))) return false;
    KT_FileManCommon* man = find_man(dst);
    if (!man) return false;
    KT_PathDef from = dir_src;
    if (!from.adjust(dir_dst, man->man_path())) return false;
    if (!names_below_prefix(from) || !dir_dst.valid()) return false;
    KT_FileManCaps* c = caps(man);
    if (!c || !c->can_move(from, dir_dst, check)) return false;
    return same_ds_ok(from, dir_dst, names, man->case_sens());
}

bool KT_Tvx::can_mkdir(const KT_FileManId& id, const KT_PathDef& path) {
    KT_FileManCaps* c = caps(find_man(id));
    return c && c->can_mkdir(path);
}

bool KT_Tvx::can_rename(const KT_FileManId& id, const KT_PathDef& path) {
    KT_FileManCaps* c = caps(find_man(id));
    return c && c->can_rename(path);
}

bool KT_Tvx::can_refresh(const KT_FileManId& id) {
    KT_FileManCommon* man = find_man(id);
    if (!man) return false;
    // Without a current folder refresh succeeds and reports that through its known result, so the
    // command may be offered.
    if (!man->cur_dir()) return true;
    KT_FileTree* tree = tree_of(man);
    const KT_FileTreeItem* item = tree ? tree->find(tree->path_curr()) : nullptr;
    // A folder that is queued or being scanned gets its listing anyway, and for one with the flag
    // refresh would not queue any.
    return item && (item->flags() & KT_TREE_ITEM_NSCAN) == 0 &&
           item->status() != KT_TREE_ITEM_QUEUED && item->status() != KT_TREE_ITEM_SCANNING;
}
