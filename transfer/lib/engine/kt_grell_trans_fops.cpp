#include "engine/kt_grell_trans_fops.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/kt_dst_rules.h"
#include "core/kt_file_names.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_http.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_man_sync.h"
#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_mkdir.h"
#include "requests/kt_file_req_trans_ren.h"
#include "requests/kt_file_req_trans_rm.h"
#include "requests/kt_trans_log_records.h"

namespace {

using Names = KTTL::KT_ListVal<KT_String>;
using Step = KT_TransWalk::Step;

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
        bool skipped = false;
        if (!walk.failed(path, op, skipped)) return false;
        if (skipped) note(skip, KT_REQ_SKIP_ERRORS);
        return true;
    }
    // The answer has served its entry.
    (void)walk.log().clr_answer(ask_kind, asked);
    return walk.record(path, KT_FOP_DONE, op);
}

// Renames the files to their targets in batches; the overwrite answer of a target has served
// once the file is there.
bool ren_files(KT_TransWalk& walk, const std::vector<Item>& files, std::uint32_t& skip) {
    std::vector<Step> steps;
    for (const Item& item : files)
        steps.push_back(Step{item.path,
                             new KT_FileReqRen(walk.req(), item.path, item.target, item.replace),
                             item.target.def()});
    return walk.run(steps, [&walk, &skip](Step& step, bool ok) {
        return finish(walk, step.path, ok, KT_TransWalk::kOpRen, KT_LOG_ASK_OVERWRITE, step.target,
                      skip);
    });
}

KT_FileReqMan* man_of(KT_FileReqTransOne& req) {
    KT_FileReqMan* man = req.man();
    if (!man) req.eh().set_err(2, u"The request has no file manager.");
    return man;
}

// ---- delete ----

class RmRun {
public:
    RmRun(KT_TransWalk& walk, bool at_once) : walk_(walk), at_once_(at_once) {}

    // Deletes the chosen entries of the folder (all without names), folders after their
    // contents; `skip` gets the highest skip reason of the entries left in place.
    bool dir(const KT_PathDef& dir, const Names* names, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        bool ok = true;
        for (;;) {
            req.reset_executed();
            skip = 0;
            KT_FileListStore store(walk_.case_sens());
            add_masks(store, names);
            if (!walk_.list(dir, store)) return false;
            if (req.executed() && !req.stopped()) {
                if (names) walk_.report_missing(store);
                std::vector<Item> dirs;
                std::vector<Item> files;
                if (!choose(store, dir, dirs, files, skip)) return false;
                for (const Item& item : dirs) {
                    if (!req.executed() || req.stopped()) break;
                    if (!subdir(item, skip)) return false;
                }
                if (req.executed() && !req.stopped() && !rm_files(files, skip)) return false;
            }
            if (walk_.attempt_done(dir, ok)) break;
        }
        return ok;
    }

private:
    bool choose(const KT_FileListStore& store, const KT_PathDef& dir, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) {
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name())) continue;
            const KT_TransWalk::Pick pick = walk_.pick(entry);
            if (pick == KT_TransWalk::kDrop) {
                note(skip, KT_REQ_SKIP_FILTER);
                continue;
            }
            Item item;
            if (!KT_TransWalk::entry_path(dir, entry, item.path)) continue;
            item.matched = pick == KT_TransWalk::kMatch;
            const bool whole = at_once_ && item.matched;
            if (walk_.in_journal(item.path.def()) ||
                (whole && item.path.is_dir() && walk_.holds_journal(item.path.def()))) {
                if (!walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                                  KT_REQ_SKIP_TMP_FILE))
                    return false;
                note(skip, KT_REQ_SKIP_TMP_FILE);
                continue;
            }
            if (passed_over(walk_, item.path, false, skip)) continue;
            if (item.matched) {
                bool yes = false;
                if (!walk_.ask(KT_LOG_ASK_DELETE, item.path.def(), entry, yes)) return false;
                if (!yes) {
                    note(skip, KT_REQ_SKIP_USER);
                    continue;
                }
            }
            (item.path.is_dir() && !whole ? dirs : files).push_back(item);
        }
        sort_items(dirs);
        sort_items(files);
        return true;
    }

    // Empties a folder through the walk one level down, then removes it unless something in
    // it stayed or the folder itself does not match the filter.
    bool subdir(const Item& item, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        if (!walk_.record(item.path, KT_FOP_PENDING, KT_TransWalk::kOpNone)) return false;
        std::uint32_t inner = 0;
        if (!dir(item.path.def(), nullptr, inner)) return false;
        if (!req.executed() || req.stopped()) return true;
        if (!item.matched) note(inner, KT_REQ_SKIP_FILTER);
        if (inner != 0) {
            note(skip, inner);
            return walk_.record(item.path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpRm);
        }
        bool ok = false;
        if (!walk_.run_one(item.path, new KT_FileReqRm(req, item.path, false), ok)) return false;
        return finish(walk_, item.path, ok, KT_TransWalk::kOpRm, KT_LOG_ASK_DELETE, item.path.def(),
                      skip);
    }

    bool rm_files(const std::vector<Item>& files, std::uint32_t& skip) {
        std::vector<Step> steps;
        for (const Item& item : files)
            steps.push_back(
                Step{item.path, new KT_FileReqRm(walk_.req(), item.path, at_once_), KT_PathDef()});
        return walk_.run(steps, [this, &skip](Step& step, bool ok) {
            return finish(walk_, step.path, ok, KT_TransWalk::kOpRm, KT_LOG_ASK_DELETE,
                          step.path.def(), skip);
        });
    }

    KT_TransWalk& walk_;
    bool at_once_;
};

bool proc_rm(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransRm*>(&base);
    KT_FileReqMan* man = req ? man_of(*req) : nullptr;
    if (!man) return false;
    KT_TransLogTransRm& log = req->log();
    if (run.first && !log.add_info(man->opts().man_path())) return false;
    const KT_FileReqTransParamsRm params = log.params();
    // Only the local file system (to the recycle bin) and WebDAV remove a tree with one request.
    const bool tree = dynamic_cast<KT_FileManStd*>(man) || dynamic_cast<KT_FileManHttp*>(man);
    KT_TransWalk walk(*req, *man, log, params.filter(), run.ntmpfiles);
    RmRun rm(walk, params.del_at_once() && tree);
    Names names;
    const bool named = log.files_rm(names);
    std::uint32_t skip = 0;
    return rm.dir(log.set().path(), named ? &names : nullptr, skip);
}

// ---- rename and move ----

class RenRun {
public:
    RenRun(KT_TransWalk& walk, const KT_DstFileNameMan& rules) : walk_(walk), rules_(rules) {}

    // Moves the chosen entries of `src` (all without names) into `dst`. `info` 1: `dst` exists
    // and the contents are merged into it; 2: `src` does not match the filter and `dst` is made
    // only when something goes into it.
    bool dir(const KT_PathDef& src, const KT_PathDef& dst, const Names* src_names,
             const Names* dst_names, std::uint32_t info, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        bool made = info != 2;
        bool ok = true;
        for (;;) {
            req.reset_executed();
            skip = 0;
            KT_FileListStore src_list(walk_.case_sens());
            KT_FileListStore dst_list(walk_.case_sens());
            add_masks(src_list, src_names);
            if (!walk_.list(src, src_list)) return false;
            if (req.executed() && info != 2 && !walk_.list(dst, dst_list)) return false;
            if (req.executed() && !req.stopped()) {
                if (src_names) walk_.report_missing(src_list);
                std::vector<Item> dirs;
                std::vector<Item> files;
                if (!choose(src_list, dst_list, src, dst, src_names, dst_names, info, dirs, files,
                            skip))
                    return false;
                if (abort_) {
                    req.set_executed(false);
                    return true;
                }
                if (!made && !files.empty()) {
                    if (!KT_FileManSync::mkdir_parents(req, walk_.man(), dst)) return false;
                    made = req.executed();
                }
                for (const Item& item : dirs) {
                    if (!req.executed() || req.stopped()) break;
                    if (!subdir(item, skip)) return false;
                    if (abort_) return true;
                }
                if (req.executed() && !req.stopped() && !ren_files(walk_, files, skip))
                    return false;
            }
            if (walk_.attempt_done(src, ok)) break;
        }
        return ok;
    }

private:
    // The target name of an entry: the destination name at the position where the source
    // names hold the entry's name, else the name itself; then the conversion rules.
    KT_String target(const KT_String& name, const Names* src_names, const Names* dst_names) {
        const KT_String paired =
            KT_TransWalk::paired_name(src_names, dst_names, name, walk_.case_sens());
        const KT_String converted = rules_.get_dst(paired, walk_.case_sens());
        return converted.empty() ? paired : converted;
    }

    bool choose(const KT_FileListStore& src_list, const KT_FileListStore& dst_list,
                const KT_PathDef& src, const KT_PathDef& dst, const Names* src_names,
                const Names* dst_names, std::uint32_t info, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) {
        const bool cs = walk_.case_sens();
        for (const auto& node : src_list.nodes()) {
            const KT_FileData& entry = node->data();
            if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name())) continue;
            const KT_TransWalk::Pick pick = walk_.pick(entry);
            if (pick == KT_TransWalk::kDrop) {
                note(skip, KT_REQ_SKIP_FILTER);
                continue;
            }
            Item item;
            if (!KT_TransWalk::entry_path(src, entry, item.path)) continue;
            item.matched = pick == KT_TransWalk::kMatch;
            if (walk_.in_journal(item.path.def()) || walk_.holds_journal(item.path.def())) {
                if (!walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                                  KT_REQ_SKIP_TMP_FILE))
                    return false;
                note(skip, KT_REQ_SKIP_TMP_FILE);
                continue;
            }
            const KT_String name = target(entry.name(), src_names, dst_names);
            // A target name that is not a plain entry of its folder would lead elsewhere.
            if (!kt_plain_name(name) || !path_below(dst, name, item.path.is_dir(), item.target)) {
                req().eh().set_err(1,
                                   u"The name \"%s\" leaves the target folder; the entry is "
                                   u"skipped.",
                                   name);
                continue;
            }
            if (passed_over(walk_, item.path, false, skip)) continue;
            if (item.path.def().is_equal(item.target.def(), cs, false)) {
                if (!walk_.record(item.path, KT_FOP_DONE, KT_TransWalk::kOpRen)) return false;
                continue;
            }
            const KT_FileTreeNode* found = info == 2 ? nullptr : dst_list.find(name);
            const KT_FileData* existing = found ? &found->data() : nullptr;
            if (existing) {
                const bool existing_dir = existing->is_dir() && !KT_TransWalk::is_link(*existing);
                if (existing_dir != item.path.is_dir()) {
                    req().eh().set_err(2,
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

    // Moves a folder's contents through the walk one level down, then removes the emptied
    // folder unless something in it stayed or it does not match the filter.
    bool subdir(const Item& item, std::uint32_t& skip) {
        KT_FileReq& r = req();
        if (!walk_.record(item.path, KT_FOP_PENDING, KT_TransWalk::kOpNone)) return false;
        std::uint32_t inner = 0;
        if (!dir(item.path.def(), item.target.def(), nullptr, nullptr, item.info, inner))
            return false;
        if (abort_ || !r.executed() || r.stopped()) return true;
        if (!item.matched) note(inner, KT_REQ_SKIP_FILTER);
        if (inner != 0) {
            note(skip, inner);
            return walk_.record(item.path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpRen);
        }
        bool ok = false;
        if (!walk_.run_one(item.path, new KT_FileReqRm(r, item.path, false), ok)) return false;
        return finish(walk_, item.path, ok, KT_TransWalk::kOpRen, KT_LOG_ASK_OVERWRITE,
                      item.target.def(), skip);
    }

    KT_FileReq& req() { return walk_.req(); }

    KT_TransWalk& walk_;
    KT_DstFileNameMan rules_;
    // An existing target of the other kind ended the request.
    bool abort_ = false;
};

// ---- name conversion ----

class ConvRun {
public:
    ConvRun(KT_TransWalk& walk, const KT_DstFileNameMan& rules) : walk_(walk), rules_(rules) {}

    // Converts the names of the chosen entries of the folder (all without names) and of
    // everything below them.
    bool dir(const KT_PathDef& dir, const Names* names, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        bool ok = true;
        for (;;) {
            req.reset_executed();
            skip = 0;
            KT_FileListStore store(walk_.case_sens());
            add_masks(store, names);
            if (!walk_.list(dir, store)) return false;
            if (req.executed() && !req.stopped()) {
                if (names) walk_.report_missing(store);
                std::vector<Item> dirs;
                std::vector<Item> files;
                if (!choose(store, dir, dirs, files, skip)) return false;
                for (const Item& item : dirs) {
                    if (!req.executed() || req.stopped()) break;
                    if (!subdir(item, skip)) return false;
                }
                if (req.executed() && !req.stopped() && !ren_files(walk_, files, skip))
                    return false;
            }
            if (walk_.attempt_done(dir, ok)) break;
        }
        return ok;
    }

private:
    KT_String convert(const KT_String& name) {
        const KT_String converted = rules_.get_dst(name, walk_.case_sens());
        return converted.empty() ? name : converted;
    }

    bool choose(const KT_FileListStore& store, const KT_PathDef& dir, std::vector<Item>& dirs,
                std::vector<Item>& files, std::uint32_t& skip) {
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
            const KT_TransWalk::Pick pick = walk_.pick(entry);
            if (pick == KT_TransWalk::kDrop) {
                note(skip, KT_REQ_SKIP_FILTER);
                continue;
            }
            Item item;
            if (!KT_TransWalk::entry_path(dir, entry, item.path)) continue;
            item.matched = pick == KT_TransWalk::kMatch;
            if (walk_.in_journal(item.path.def())) {
                if (!walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                                  KT_REQ_SKIP_TMP_FILE))
                    return false;
                note(skip, KT_REQ_SKIP_TMP_FILE);
                continue;
            }
            if (passed_over(walk_, item.path, true, skip)) continue;
            // Two entries whose new names would be one: both keep their names.
            bool clash = false;
            for (std::size_t j = 0; j < listed.size() && !clash; ++j)
                clash = j != i && listed[j].second.compare(converted, cs) == 0;
            if (clash && !walk_.record(item.path, KT_FOP_EXISTS, KT_TransWalk::kOpRen))
                return false;
            const bool changes = item.matched && !clash &&
                                 converted.compare(entry.name(), true) != 0 &&
                                 kt_plain_name(converted);
            if (changes && !path_below(dir, converted, item.path.is_dir(), item.target))
                return false;
            item.rename = changes;
            if (item.path.is_dir())
                dirs.push_back(item);
            else if (changes)
                files.push_back(item);
        }
        sort_items(dirs);
        sort_items(files);
        return true;
    }

    // Converts the names inside a folder, then the folder's own name.
    bool subdir(const Item& item, std::uint32_t& skip) {
        KT_FileReq& req = walk_.req();
        if (item.rename && !walk_.record(item.path, KT_FOP_PENDING, KT_TransWalk::kOpNone))
            return false;
        std::uint32_t inner = 0;
        if (!dir(item.path.def(), nullptr, inner)) return false;
        if (!req.executed() || req.stopped()) return true;
        if (!item.rename) {
            note(skip, inner);
            return true;
        }
        if (inner != 0) {
            note(skip, inner);
            return walk_.record(item.path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpRen);
        }
        bool ok = false;
        if (!walk_.run_one(item.path, new KT_FileReqRen(req, item.path, item.target, false), ok))
            return false;
        return finish(walk_, item.path, ok, KT_TransWalk::kOpRen, KT_LOG_ASK_OVERWRITE,
                      item.target.def(), skip);
    }

    KT_TransWalk& walk_;
    KT_DstFileNameMan rules_;
};

bool proc_ren(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransRen*>(&base);
    KT_FileReqMan* man = req ? man_of(*req) : nullptr;
    if (!man) return false;
    KT_TransLogTransRen& log = req->log();
    if (run.first && !log.add_info(man->opts().man_path())) return false;
    const KT_FileReqTransParamsRen params = log.params();
    KT_TransWalk walk(*req, *man, log, params.filter(), run.ntmpfiles);
    Names src_names;
    const bool src_named = log.files_ren_src(src_names);
    std::uint32_t skip = 0;
    if (log.conv()) {
        ConvRun conv(walk, params.dfnm_rules());
        return conv.dir(log.set_src().path(), src_named ? &src_names : nullptr, skip);
    }
    Names dst_names;
    const bool dst_named = log.files_ren_dst(dst_names);
    RenRun ren(walk, params.dfnm_rules());
    return ren.dir(log.set_src().path(), log.set_dst().path(), src_named ? &src_names : nullptr,
                   dst_named ? &dst_names : nullptr, 0, skip);
}

// ---- make directory ----

bool proc_mkdir(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = dynamic_cast<KT_FileReqTransMkdir*>(&base);
    KT_FileReqMan* man = req ? man_of(*req) : nullptr;
    if (!man) return false;
    KT_TransLogTransMkdir& log = req->log();
    if (run.first && !log.add_info(man->opts().man_path())) return false;
    const KT_PathDef path = log.path();
    const bool parents = log.crparent();
    bool ok = true;
    for (;;) {
        req->reset_executed();
        if (req->stopped()) break;
        ok = parents ? KT_FileManSync::mkdir_parents(*req, *man, path)
                     : KT_FileManSync::mkdir_wait(*req, *man, path);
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
