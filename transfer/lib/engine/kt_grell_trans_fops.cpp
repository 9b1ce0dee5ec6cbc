#include "engine/kt_grell_trans_fops.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_walk.h"
#include "model/kt_dst_rules.h"
#include "model/kt_protocol.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_trans_log_records.h"

namespace {

using Names = KTTL::KT_ListVal<KT_String>;
using Step = KT_TransWalk::Step;

// The operation bits of the data source's automatic WebDAV locks.
constexpr std::uint16_t kLockRm = 2;
constexpr std::uint16_t kLockRen = 4;

// One entry chosen in a folder.
struct Item {
    KT_PathDefDir path;
    KT_PathDefDir target;    // rename and conversion: where it goes
    bool matched = true;     // the entry itself matches the file filter
    bool replace = false;    // rename: an existing target is replaced
    bool rename = false;     // conversion: the folder itself gets its new name
    std::uint32_t info = 0;  // rename of a folder: 1 its target exists, 2 it does not match
};

void note(std::uint32_t& skip, std::uint32_t reason) {
    skip = std::max(skip, reason);
}

// The store keeps the entries that match one of the names (all without names).
void add_masks(KT_FileListStore& store, const Names* names) {
    if (!names) return;
    for (unsigned i = 0; i < names->list_count(); ++i) store.add_mask(names->at(i));
}

// Directories first, each group by name without regard to case.
void sort_items(std::vector<Item>& items) {
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.path.def().last().compare(b.path.def().last(), false) < 0;
    });
}

bool path_below(const KT_PathDef& dir, const KT_String& name, bool is_dir, KT_PathDefDir& out) {
    KT_PathDef path(dir);
    if (!path.append(name)) return false;
    out = KT_PathDefDir(path, is_dir);
    return true;
}

// Whether the state of an earlier run passes the entry over; `skip` takes its reason.
bool passed_over(KT_TransWalk& walk, const KT_PathDefDir& path, bool done_too,
                 std::uint32_t& skip) {
    std::uint32_t reason = 0;
    const std::uint8_t st = walk.state(path, &reason);
    if (done_too && st == KT_FOP_DONE) return true;
    if (st < KT_FOP_SKIP_ERRORS || st > KT_FOP_SKIP_TEMP) return false;
    note(skip, reason != 0 ? reason : KT_TransWalk::skip_of(st));
    return true;
}

// The outcome of one child that changed an entry: recorded as done, or counted as an error.
bool finish(KT_TransWalk& walk, const KT_PathDefDir& path, bool ok, std::uint8_t op,
            std::uint8_t ask_kind, const KT_PathDef& asked, std::uint32_t& skip) {
    if (!ok) {
        std::uint32_t reason = KT_REQ_SKIP_NONE;
        if (!walk.failed(path, op, reason)) return false;
        note(skip, reason);
        return true;
    }
    // The answer has served its entry, and a lock of the entry went with it.
    (void)walk.log().clr_answer(ask_kind, asked);
    return walk.record(path, KT_FOP_DONE, op) && walk.lock_gone(path);
}

// One folder of a walk and what the kind needs to know of it.
struct Level {
    KT_PathDef dir;
    const Names* names = nullptr;  // null: every entry of the folder
    // Rename: the destination folder, its names, and 1 when it exists (the contents are merged
    // into it), 2 when the folder does not match the filter (the destination is made only when
    // something goes into it).
    KT_PathDef dst;
    const Names* dst_names = nullptr;
    std::uint32_t info = 0;
    bool dst_made = true;
    std::unique_ptr<KT_FileListStore> dst_list;
};

// The walk of a folder tree that the kinds share: per folder, attempts of listing, choosing the
// entries, the subfolders (each walked one level down, then the folder itself changed) and the
// files in batches; a failed attempt lists the folder again until the retries run out.
class FolderRun {
public:
    virtual ~FolderRun() = default;

    // `skip` gets the highest skip reason of the entries left in place.
    bool walk(Level& level, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        bool ok = true;
        for (;;) {
            req.reset_executed();
            skip = 0;
            KT_FileListStore store(walk_.case_sens());
            add_masks(store, level.names);
            if (!walk_.list(level.dir, store) || !list_more(level)) return false;
            if (req.executed() && !req.stopped() && level.names) {
                walk_.report_missing(store);
                if (!lock_named(level, store)) return false;
            }
            if (req.executed() && !req.stopped()) {
                std::vector<Item> dirs;
                std::vector<Item> files;
                if (!choose(level, store, dirs, files, skip)) return false;
                if (abort_) {
                    req.set_executed(false);
                    return true;
                }
                if (!files_ahead(level, files)) return false;
                for (const Item& item : dirs) {
                    if (!req.executed() || req.stopped()) break;
                    if (!subdir(level, item, skip)) return false;
                    if (abort_) return true;
                }
                if (req.executed() && !req.stopped() && !run_files(files, skip)) return false;
            }
            if (walk_.attempt_done(level.dir, ok)) break;
        }
        return ok;
    }

    // Automatic WebDAV locks of the named entries (operation bit, KT_LOCK_TYPE, timeout).
    void set_lock(std::uint16_t bit, std::uint32_t scope, std::uint32_t timeout) {
        lock_bit_ = bit;
        lock_scope_ = scope;
        lock_tmout_ = timeout;
    }
    // Releases the automatic locks at the end, unless the request was stopped to go on later or
    // ended at an existing target of the other kind.
    bool unlock() {
        KT_STOP_TYPE level = KT_STOP_NONE;
        walk_.req().stopped(&level, false);
        return level == KT_STOP_2 || abort_ || walk_.unlock_auto(lock_bit_);
    }

protected:
    // Where the journal folder protects an entry beyond the entries inside it.
    enum Holds : std::uint8_t { kNever, kWhenMatched, kAlways };

    FolderRun(KT_TransWalk& walk, std::uint8_t op, std::uint8_t ask)
        : walk_(walk), op_(op), ask_(ask) {}

    // Lists what the kind needs besides the folder (the executed flag tells whether it could).
    virtual bool list_more(Level&) { return true; }
    virtual bool choose(Level& level, const KT_FileListStore& store, std::vector<Item>& dirs,
                        std::vector<Item>& files, std::uint32_t& skip) = 0;
    // Called before the folder's entries are changed, with the files that will be.
    virtual bool files_ahead(Level&, const std::vector<Item>&) { return true; }
    // The level below a folder.
    virtual void sub_level(const Level& level, const Item& item, Level& sub) = 0;
    // The request of the walking request's kind that walks the level below a folder (not
    // queued yet), and what it is told before each of its runs.
    virtual KT_FileReqTransOne* new_child(const Level& sub) = 0;
    virtual void prepare_child(KT_FileReqTransOne&, const Level&) {}
    // Whether a folder itself is changed after its contents.
    virtual bool changes_folder(const Item&) const { return true; }
    // Whether a folder's contents are walked before the folder itself is changed.
    virtual bool descends(const Item&) const { return true; }
    // The child request that changes a file, and a folder after its contents.
    virtual KT_FileReq* file_child(const Item& item) = 0;
    virtual KT_FileReq* folder_child(const Item& item) = 0;
    // The path whose answer has served once the entry is changed.
    virtual const KT_PathDef& asked(const Item& item) const = 0;

    // The prologue of every listed entry: the names "." and "..", the file filter, names that
    // are no plain names, the journal folder, and the states of an earlier run; false when the
    // entry is passed over (`ok` false for an internal failure).
    bool item_of(const KT_FileData& entry, const KT_PathDef& dir, Holds holds, bool done_too,
                 Item& item, std::uint32_t& skip, bool& ok) {
        ok = true;
        if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name())) return false;
        const KT_TransWalk::Pick pick = walk_.pick(entry);
        if (pick == KT_TransWalk::kDrop) {
            note(skip, KT_REQ_SKIP_FILTER);
            return false;
        }
        if (!KT_TransWalk::entry_path(dir, entry, item.path)) return false;
        item.matched = pick == KT_TransWalk::kMatch;
        const bool holding = item.path.is_dir() &&
                             (holds == kAlways || (holds == kWhenMatched && item.matched)) &&
                             walk_.holds_journal(item.path.def());
        if (holding || walk_.in_journal(item.path.def())) {
            ok = walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                              KT_REQ_SKIP_TMP_FILE);
            note(skip, KT_REQ_SKIP_TMP_FILE);
            return false;
        }
        return !passed_over(walk_, item.path, done_too, skip);
    }

    KT_TransWalk& walk_;
    // An existing target of the other kind ended the request.
    bool abort_ = false;

private:
    bool lock_named(const Level& level, const KT_FileListStore& store) {
        if (lock_bit_ == 0) return true;
        std::vector<KT_PathDefDir> paths;
        for (const auto& node : store.nodes()) {
            KT_PathDefDir path;
            const KT_FileData& entry = node->data();
            if (!KT_TransWalk::is_dot(entry.name()) &&
                KT_TransWalk::entry_path(level.dir, entry, path))
                paths.push_back(path);
        }
        return walk_.lock_auto(lock_bit_, paths, lock_scope_, lock_tmout_);
    }

    // A folder: its contents by a request of the same kind one level down, then the folder
    // itself unless something in it stayed or it does not match the filter.
    bool subdir(const Level& level, const Item& item, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        const bool changes = changes_folder(item);
        const bool descend = descends(item);
        std::uint32_t inner = 0;
        if (descend) {
            Level sub;
            sub_level(level, item, sub);
            if (!walk_.run_sub(
                    item.path, [this, &sub] { return new_child(sub); },
                    [this, &sub](KT_FileReqTransOne& child) { prepare_child(child, sub); }, inner))
                return false;
        } else if (changes && !walk_.record(item.path, KT_FOP_PENDING, KT_TransWalk::kOpNone)) {
            return false;
        }
        if (abort_ || !req.executed() || req.stopped()) return true;
        if (!item.matched) note(inner, KT_REQ_SKIP_FILTER);
        note(skip, inner);
        // A folder that stays as it is: done once its contents are.
        if (!changes)
            return !descend ||
                   walk_.record(item.path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpNone);
        if (inner != 0) return walk_.record(item.path, KT_TransWalk::state_of(inner), op_);
        bool ok = false;
        if (!walk_.run_one(item.path, folder_child(item), ok)) return false;
        return finish(walk_, item.path, ok, op_, ask_, asked(item), skip);
    }

    bool run_files(const std::vector<Item>& files, std::uint32_t& skip) {
        std::vector<Step> steps;
        for (const Item& item : files)
            steps.push_back(Step{item.path, file_child(item), asked(item)});
        return walk_.run(steps, [this, &skip](Step& step, bool ok) {
            return finish(walk_, step.path, ok, op_, ask_, step.target, skip);
        });
    }

    std::uint8_t op_;
    std::uint8_t ask_;
    std::uint16_t lock_bit_ = 0;
    std::uint32_t lock_scope_ = 0;
    std::uint32_t lock_tmout_ = 0;
};

// ---- delete ----

class RmRun : public FolderRun {
public:
    RmRun(KT_TransWalk& walk, bool at_once)
        : FolderRun(walk, KT_TransWalk::kOpRm, KT_LOG_ASK_DELETE), at_once_(at_once) {}

private:
    bool choose(Level& level, const KT_FileListStore& store, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) override {
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            Item item;
            bool ok = true;
            const bool chosen =
                item_of(entry, level.dir, at_once_ ? kWhenMatched : kNever, false, item, skip, ok);
            if (!ok) return false;
            if (!chosen) continue;
            if (item.matched) {
                bool yes = false;
                if (!walk_.ask(KT_LOG_ASK_DELETE, item.path.def(), entry, yes)) return false;
                if (!yes) {
                    note(skip, KT_REQ_SKIP_USER);
                    continue;
                }
            }
            // A matching folder goes with one request when the manager removes trees at once.
            const bool whole = at_once_ && item.matched;
            (item.path.is_dir() && !whole ? dirs : files).push_back(item);
        }
        sort_items(dirs);
        sort_items(files);
        return true;
    }
    void sub_level(const Level&, const Item& item, Level& sub) override {
        sub.dir = item.path.def();
    }
    KT_FileReqTransOne* new_child(const Level& sub) override {
        auto& req = static_cast<KT_FileReqTransRm&>(walk_.req());
        return new KT_FileReqTransRm(&walk_.man(), KT_TransFileSet(sub.dir, Names()),
                                     req.log().params(), req.id_master());
    }
    KT_FileReq* file_child(const Item& item) override {
        return new KT_FileReqRm(walk_.req(), item.path, at_once_);
    }
    KT_FileReq* folder_child(const Item& item) override {
        return new KT_FileReqRm(walk_.req(), item.path, false);
    }
    const KT_PathDef& asked(const Item& item) const override { return item.path.def(); }

    bool at_once_;
};

bool proc_rm(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = kt_trans_op_begin<KT_FileReqTransRm>(run, base);
    if (!req) return false;
    KT_FileReqMan* man = req->man();
    KT_TransLogTransRm& log = req->log();
    const KT_FileReqTransParamsRm params = log.params();
    // Only some protocols remove a tree with one request: the local file system (to the recycle
    // bin) and WebDAV.
    auto* common = dynamic_cast<KT_FileManCommon*>(man);
    const bool tree =
        common && KT_Protocols::can_man(common->type(), KT_PROTO_CAP_DELETE_TREE);
    KT_TransWalk walk(*req, *man, log, params.filter(), run.ntmpfiles);
    // A delete that a copy made for the files it fetched may remove them from the temporary
    // folder; the journals themselves stay protected.
    walk.set_temp_files(req->by_copy());
    walk.set_run_children(run.run_children);
    RmRun rm(walk, params.del_at_once() && tree);
    // Forced execution deletes without taking locks first.
    if (!log.forced_exec())
        rm.set_lock(kLockRm, static_cast<std::uint32_t>(params.lock_type()), params.lock_tmout());
    Names names;
    Level top;
    top.dir = log.set().path();
    if (log.files_rm(names)) top.names = &names;
    std::uint32_t skip = 0;
    const bool ok = rm.walk(top, skip) && rm.unlock();
    req->keep_skip(skip);
    return ok;
}

// ---- rename and move ----

// A subfolder's request of a rename, move or conversion: the same parameters and operation.
KT_FileReqTransOne* ren_child(KT_TransWalk& walk, const KT_PathDef& src, const KT_PathDef& dst) {
    auto& req = static_cast<KT_FileReqTransRen&>(walk.req());
    return new KT_FileReqTransRen(&walk.man(), KT_TransFileSet(src, Names()),
                                  KT_TransFileSet(dst, Names()), req.log().params(),
                                  req.log().fileop(), req.id_master());
}

class RenRun : public FolderRun {
public:
    RenRun(KT_TransWalk& walk, const KT_DstFileNameMan& rules)
        : FolderRun(walk, KT_TransWalk::kOpRen, KT_LOG_ASK_OVERWRITE), rules_(rules) {}

private:
    bool list_more(Level& level) override {
        level.dst_list = std::make_unique<KT_FileListStore>(walk_.case_sens());
        if (!walk_.req().executed() || level.info == 2) return true;
        return walk_.list(level.dst, *level.dst_list);
    }

    // The target name of an entry: the destination name at the position where the source
    // names hold the entry's name, else the name itself; then the conversion rules.
    KT_String target(const Level& level, const KT_String& name) const {
        const KT_String paired =
            KT_TransWalk::paired_name(level.names, level.dst_names, name, walk_.case_sens());
        const KT_String converted = rules_.get_dst(paired, walk_.case_sens());
        return converted.empty() ? paired : converted;
    }

    bool choose(Level& level, const KT_FileListStore& store, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) override {
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            Item item;
            bool ok = true;
            const bool chosen = item_of(entry, level.dir, kAlways, false, item, skip, ok);
            if (!ok) return false;
            if (!chosen) continue;
            const KT_String name = target(level, entry.name());
            // A target name that is not a plain entry of its folder would lead elsewhere.
            if (!kt_plain_name(name) ||
                !path_below(level.dst, name, item.path.is_dir(), item.target)) {
                if (!walk_.warn_log().add_warn(
                        u"The name \"%s\" leaves the target folder; the entry is skipped.", name))
                    return false;
                continue;
            }
            if (item.path.def().is_equal(item.target.def(), walk_.case_sens(), false)) {
                if (!walk_.record(item.path, KT_FOP_DONE, KT_TransWalk::kOpRen)) return false;
                continue;
            }
            const KT_FileTreeNode* found = level.dst_list->find(name);
            const KT_FileData* existing = found ? &found->data() : nullptr;
            if (existing) {
                const bool existing_dir = existing->is_dir() && !KT_TransWalk::is_link(*existing);
                if (existing_dir != item.path.is_dir()) {
                    walk_.req().eh().set_err(2,
                                             existing_dir ? u"The directory %s already exists."
                                                          : u"The file %s already exists.",
                                             existing->name());
                    abort_ = true;
                    return true;
                }
                if (item.matched) {
                    bool yes = false;
                    if (!walk_.ask(KT_LOG_ASK_OVERWRITE, item.target.def(), *existing, yes))
                        return false;
                    if (!yes) {
                        note(skip, KT_REQ_SKIP_USER);
                        continue;
                    }
                }
            }
            item.replace = existing != nullptr;
            if (!item.path.is_dir() || (item.matched && !existing)) {
                files.push_back(item);
            } else {
                item.info = existing ? 1 : 2;
                dirs.push_back(item);
            }
        }
        sort_items(dirs);
        sort_items(files);
        return true;
    }
    bool files_ahead(Level& level, const std::vector<Item>& files) override {
        if (level.dst_made || files.empty()) return true;
        if (!KT_FileManSync::make_dir(walk_.req(), walk_.man(), level.dst, true)) return false;
        level.dst_made = walk_.req().executed();
        return true;
    }
    void sub_level(const Level&, const Item& item, Level& sub) override {
        sub.dir = item.path.def();
        sub.dst = item.target.def();
        sub.info = item.info;
        sub.dst_made = item.info != 2;
    }
    KT_FileReqTransOne* new_child(const Level& sub) override {
        return ren_child(walk_, sub.dir, sub.dst);
    }
    void prepare_child(KT_FileReqTransOne& child, const Level& sub) override {
        static_cast<KT_FileReqTransRen&>(child).set_dir_info(sub.info);
    }
    KT_FileReq* file_child(const Item& item) override {
        return new KT_FileReqRen(walk_.req(), item.path, item.target, item.replace);
    }
    // The emptied source folder goes.
    KT_FileReq* folder_child(const Item& item) override {
        return new KT_FileReqRm(walk_.req(), item.path, false);
    }
    const KT_PathDef& asked(const Item& item) const override { return item.target.def(); }

    KT_DstFileNameMan rules_;
};

// ---- name conversion ----

class ConvRun : public FolderRun {
public:
    // `recursive`: the file filter reaches into subfolders; without it a matching folder only
    // gets its own new name.
    ConvRun(KT_TransWalk& walk, const KT_DstFileNameMan& rules, bool recursive)
        : FolderRun(walk, KT_TransWalk::kOpRen, KT_LOG_ASK_OVERWRITE),
          rules_(rules),
          recursive_(recursive) {}

private:
    KT_String convert(const KT_String& name) const {
        const KT_String converted = rules_.get_dst(name, walk_.case_sens());
        return converted.empty() ? name : converted;
    }

    bool choose(Level& level, const KT_FileListStore& store, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) override {
        const bool cs = walk_.case_sens();
        std::vector<std::pair<const KT_FileData*, KT_String>> listed;
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            if (entry.valid_name() && !KT_TransWalk::is_dot(entry.name()))
                listed.emplace_back(&entry, convert(entry.name()));
        }
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const KT_FileData& entry = *listed[i].first;
            const KT_String& converted = listed[i].second;
            Item item;
            bool ok = true;
            const bool chosen = item_of(entry, level.dir, kNever, true, item, skip, ok);
            if (!ok) return false;
            if (!chosen) continue;
            // Two entries whose new names would be one: both keep their names.
            bool clash = false;
            for (std::size_t j = 0; j < listed.size() && !clash; ++j)
                clash = j != i && listed[j].second.compare(converted, cs) == 0;
            if (clash && !walk_.record(item.path, KT_FOP_EXISTS, KT_TransWalk::kOpRen))
                return false;
            item.rename = item.matched && !clash && converted.compare(entry.name(), true) != 0 &&
                          kt_plain_name(converted);
            if (item.rename && !path_below(level.dir, converted, item.path.is_dir(), item.target))
                return false;
            if (item.path.is_dir())
                dirs.push_back(item);
            else if (item.rename)
                files.push_back(item);
        }
        sort_items(dirs);
        sort_items(files);
        return true;
    }
    void sub_level(const Level&, const Item& item, Level& sub) override {
        sub.dir = item.path.def();
    }
    KT_FileReqTransOne* new_child(const Level& sub) override {
        return ren_child(walk_, sub.dir, sub.dir);
    }
    bool changes_folder(const Item& item) const override { return item.rename; }
    bool descends(const Item&) const override { return recursive_; }
    KT_FileReq* file_child(const Item& item) override {
        return new KT_FileReqRen(walk_.req(), item.path, item.target, false);
    }
    KT_FileReq* folder_child(const Item& item) override { return file_child(item); }
    const KT_PathDef& asked(const Item& item) const override { return item.target.def(); }

    KT_DstFileNameMan rules_;
    bool recursive_;
};

bool proc_ren(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = kt_trans_op_begin<KT_FileReqTransRen>(run, base);
    if (!req) return false;
    KT_FileReqMan* man = req->man();
    KT_TransLogTransRen& log = req->log();
    const KT_FileReqTransParamsRen params = log.params();
    KT_TransWalk walk(*req, *man, log, params.filter(), run.ntmpfiles);
    walk.set_run_children(run.run_children);
    Names src_names;
    Names dst_names;
    Level top;
    top.dir = log.set_src().path();
    if (log.files_ren_src(src_names)) top.names = &src_names;
    std::uint32_t skip = 0;
    bool ok = false;
    if (log.conv()) {
        ConvRun conv(walk, params.dfnm_rules(), params.filter().recursive());
        ok = conv.walk(top, skip);
    } else {
        top.dst = log.set_dst().path();
        if (log.files_ren_dst(dst_names)) top.dst_names = &dst_names;
        // A subfolder's request knows from its parent whether its destination exists.
        if (req->is_child()) {
            top.info = req->dir_info();
            top.dst_made = top.info != 2;
        }
        RenRun ren(walk, params.dfnm_rules());
        ren.set_lock(kLockRen, static_cast<std::uint32_t>(params.lock_type()), params.lock_tmout());
        ok = ren.walk(top, skip) && ren.unlock();
    }
    req->keep_skip(skip);
    return ok;
}

// ---- make directory ----

bool proc_mkdir(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = kt_trans_op_begin<KT_FileReqTransMkdir>(run, base);
    if (!req) return false;
    KT_FileReqMan* man = req->man();
    KT_TransLogTransMkdir& log = req->log();
    const KT_PathDef path = log.path();
    const bool parents = log.crparent();
    bool ok = true;
    for (;;) {
        req->reset_executed();
        if (req->stopped()) break;
        ok = KT_FileManSync::make_dir(*req, *man, path, parents);
        if (!ok || req->executed() || req->stopped() || !req->can_retry()) break;
    }
    if (!ok) return false;
    KT_STOP_TYPE level = KT_STOP_NONE;
    req->stopped(&level, false);
    if (level == KT_STOP_2) return true;
    const std::uint8_t state = req->executed()  ? KT_FOP_DONE
                               : req->stopped() ? KT_FOP_SKIP_USER
                                                : KT_FOP_SKIP_ERRORS;
    KT_TransLogFileGrpFop rec;
    rec.path = KT_PathDefDir(path, true);
    rec.state = state;
    rec.op = KT_TransWalk::kOpMkdir;
    return KT_Stat(log.set_status(rec, nullptr), KT_STAT_AT);
}

}  // namespace

void KT_GrellTransFops::register_ops() {
    KT_GrellTransOps& ops = KT_GrellTransOps::singleton();
    // A second registration (the operation is there already) changes nothing.
    (void)ops.add(KT_REQ_TYPE_TRANS_RM, &proc_rm);
    (void)ops.add(KT_REQ_TYPE_TRANS_REN, &proc_ren);
    (void)ops.add(KT_REQ_TYPE_TRANS_MKDIR, &proc_mkdir);
}
