/*
 * Changes bits or takes and releases locks for the entries of one folder, and through child
 * requests for those below it. proc_set_perm() sets up the walk and a PermRun, whose dir() repeats
 * round() until the walk calls the attempt done. A round lists the folder, lets choose() sort out
 * what is still pending, then works off the folders one by one and the files together. The journal
 * carries the state from round to round, and the highest skip reason is handed to the request at
 * the end.
 */
#include "engine/kt_grell_trans_perm.h"

#include <memory>
#include <vector>

#include "engine/kt_grell_trans_ops.h"
#include "engine/kt_grell_walk.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_perm.h"
#include "requests/kt_trans_log_records.h"

namespace {

using Names = KTTL::KT_ListVal<KT_String>;
using Step = KT_TransWalk::Step;

// In the methods that return bool, false ends the whole operation. A request that is stopped or no
// longer executed makes round() return true instead, which leaves it to dir() to ask the walk
// whether another attempt follows.
class PermRun {
public:
    PermRun(KT_TransWalk& walk, KT_FileReqTransSetPerm& req)
        : walk_(walk), req_(req), log_(req.log()), params_(log_.params()), op_(req.fileop()) {}

    // Changes the chosen entries of the folder (all without names) and everything below the
    // chosen folders.
    bool dir(const KT_PathDef& dir, const Names* names) {
        bool ok = true;
        for (;;) {
            // The flag must not carry over from the attempt before, because round() gives up early
            // on a request that is not executed.
            req_.reset_executed();
            if (!round(dir, names)) return false;
            if (walk_.attempt_done(dir, ok)) break;
        }
        return ok;
    }

private:
    struct Item {
        std::unique_ptr<KT_FileData> entry;
        KT_PathDefDir path;
        // False for a folder that is walked only for its contents; subdir() then leaves its own
        // bits alone.
        bool matched = true;
    };

    bool round(const KT_PathDef& dir, const Names* names) {
        KT_FileListStore store(walk_.case_sens());
        if (names)
            for (unsigned i = 0; i < names->list_count(); ++i) store.add_mask(names->at(i));
        if (!walk_.list(dir, store)) return false;
        if (!req_.executed() || req_.stopped()) return true;
        // Comes after the check above, since after a failed listing names would count as missing
        // that were merely not listed.
        if (names) walk_.report_missing(store);
        std::vector<Item> dirs;
        std::vector<Item> files;
        if (!choose(store, dir, dirs, files)) return false;
        for (Item& item : dirs) {
            if (!req_.executed() || req_.stopped()) return true;
            if (!subdir(item)) return false;
        }
        if (!req_.executed() || req_.stopped()) return true;
        return change(files, true);
    }

    bool choose(const KT_FileListStore& store, const KT_PathDef& dir, std::vector<Item>& dirs,
                std::vector<Item>& files) {
        for (const auto& node : store.nodes()) {
            const KT_FileData& entry = node->data();
            // "." and ".." would lead the walk back into this folder or up into its parent.
            if (!entry.valid_name() || KT_TransWalk::is_dot(entry.name())) continue;
            // A change of a link would reach whatever it points to.
            if (KT_TransWalk::is_link(entry)) {
                if (!walk_.warn_log().add_warn(u"The symbolic link %s is left as it is.",
                                               entry.name()))
                    return false;
                continue;
            }
            if (!log_.proc_file(entry)) continue;
            const KT_TransWalk::Pick pick = walk_.pick(entry);
            if (pick == KT_TransWalk::kDrop) continue;
            Item item;
            if (!KT_TransWalk::entry_path(dir, entry, item.path)) continue;
            if (walk_.in_journal(item.path.def())) {
                if (!walk_.record(item.path, KT_FOP_SKIP_TEMP, KT_TransWalk::kOpNone,
                                  KT_REQ_SKIP_TMP_FILE))
                    return false;
                note(KT_REQ_SKIP_TMP_FILE);
                continue;
            }
            // Entries done or skipped earlier are passed over; a folder is done once its
            // contents and its own bits are.
            std::uint32_t reason = 0;
            const std::uint8_t state = walk_.state(item.path, &reason);
            if (state != KT_FOP_PENDING) {
                // An entry skipped in an earlier round or run still counts as unchanged, so its
                // reason is noted again; when the journal gives 0, the reason is derived from the
                // state. Without this a resumed request would end as if everything had been
                // changed.
                if (state != KT_FOP_DONE) note(reason != 0 ? reason : KT_TransWalk::skip_of(state));
                continue;
            }
            item.entry = entry.clone();
            item.matched = pick == KT_TransWalk::kMatch;
            (item.path.is_dir() ? dirs : files).push_back(std::move(item));
        }
        // Case is ignored, so "Readme" and "README" compare equal and the stable sort keeps them
        // in listing order.
        const auto by_name = [](const Item& a, const Item& b) {
            return a.path.def().last().compare(b.path.def().last(), false) < 0;
        };
        std::stable_sort(dirs.begin(), dirs.end(), by_name);
        std::stable_sort(files.begin(), files.end(), by_name);
        return true;
    }

    // A folder: its contents by a set-permissions request one level down (when the filter
    // reaches into subfolders), its own bits before or after them. A folder that does not match
    // the filter, or one in which entries stayed unchanged, keeps its own bits.
    bool subdir(Item& item) {
        // Read before the item is moved into `self`, the list of one that change() takes.
        const bool own = item.matched;
        const bool first = !params_.subdirs_first();
        std::vector<Item> self;
        self.push_back(std::move(item));
        const KT_PathDefDir path = self.front().path;
        // Before the contents, the change is not recorded: the folder is done only with them.
        if (own && first) {
            if (!change(self, false)) return false;
            if (!req_.executed() || req_.stopped()) return true;
        }
        std::uint32_t inner = 0;
        if (params_.filter().recursive()) {
            const auto make = [this, &path]() -> KT_FileReqTransOne* {
                // The empty name list makes the child take everything in the folder; the
                // parameters and the operation are passed on unchanged, so the same filter applies
                // at every depth.
                return new KT_FileReqTransSetPerm(&walk_.man(),
                                                  KT_TransFileSet(path.def(), Names()), params_,
                                                  op_, req_.id_master());
            };
            if (!walk_.run_sub(
                    path, make, [](KT_FileReqTransOne&) {}, inner))
                return false;
            if (!req_.executed() || req_.stopped()) return true;
        }
        // A reason from below keeps the folder from being recorded as done: it gets the matching
        // skip state, and the reason also counts for this request. When contents go first, the
        // return comes before the folder's own change; when the folder goes first, that change has
        // been made by now.
        if (inner != 0) {
            note(inner);
            return walk_.record(path, KT_TransWalk::state_of(inner), KT_TransWalk::kOpPerm, inner);
        }
        // Here change() writes the done record itself, so the record below is not needed.
        if (own && !first) return change(self, true);
        // Reached by a folder changed before its contents, whose record was held back until now,
        // and by one that does not match, which is recorded with no operation because only its
        // contents were handled.
        return walk_.record(path, KT_FOP_DONE, own ? KT_TransWalk::kOpPerm : KT_TransWalk::kOpNone);
    }

    // Only the largest value survives: noting 3 and then 1 leaves 3.
    void note(std::uint32_t reason) { skip_ = std::max(skip_, reason); }

    // Builds the request for one entry. Unlock and chmod get a bare pointer to the listing entry
    // that the Item owns, so the items have to stay alive until walk_.run() in change() has
    // returned.
    KT_FileReq* child(const Item& item) {
        switch (op_) {
            case KT_FILEOP_LOCK:
                return new KT_FileReqLock(req_.eh(), item.path,
                                          static_cast<std::uint32_t>(log_.lock_type()),
                                          log_.lock_tmout());
            case KT_FILEOP_UNLOCK:
                // The selected tokens; without a selection every lock the listing shows.
                return new KT_FileReqUnlock(item.entry.get(), req_.eh(), item.path,
                                            log_.lock_tkn());
            default:
                return new KT_FileReqChmod(item.entry.get(), req_.eh(), item.path.def(),
                                           params_.perm(), params_.mask());
        }
    }

    // `recorded`: each entry changed is recorded as done.
    bool change(const std::vector<Item>& items, bool recorded) {
        std::vector<Step> steps;
        for (const Item& item : items) steps.push_back(Step{item.path, child(item), KT_PathDef()});
        // The callback handles the outcome of a single step. A failed entry whose reason could be
        // dealt with returns true, so it does not fail the operation; false is left for a failure
        // of the walk or the journal.
        return walk_.run(steps, [this, recorded](Step& step, bool ok) {
            if (!ok) {
                std::uint32_t reason = KT_REQ_SKIP_NONE;
                if (!walk_.failed(step.path, KT_TransWalk::kOpPerm, reason)) return false;
                if (reason != KT_REQ_SKIP_NONE) note(reason);
                return true;
            }
            if (recorded && !walk_.record(step.path, KT_FOP_DONE, KT_TransWalk::kOpPerm))
                return false;
            // A change of bits ends here; only lock and unlock go on to write a lock record.
            if (op_ != KT_FILEOP_LOCK && op_ != KT_FILEOP_UNLOCK) return true;
            // The journal is the list of the locks the request holds.
            KT_TransLogFileGrpLck lck;
            lck.path = step.path;
            // The token is the text of the child that has just finished, so it has to be fetched
            // inside this callback. An unlock sets only the path and leaves the token as
            // constructed.
            if (op_ == KT_FILEOP_LOCK) lck.token = walk_.child_text();
            return log_.set_lck(lck);
        });
    }

public:
    // The highest reason why an entry stayed unchanged.
    std::uint32_t skip() const { return skip_; }

private:
    KT_TransWalk& walk_;
    KT_FileReqTransSetPerm& req_;
    KT_TransLogTransSetPerm& log_;
    // Initialised from log_, and members are initialised in the order of their declaration, so
    // log_ must stay declared above this one.
    const KT_FileReqTransParamsSetPerm params_;
    const KT_FILEOP op_;
    std::uint32_t skip_ = 0;
};

bool proc_set_perm(const KT_TransOpRun& run, KT_FileReq& base) {
    auto* req = kt_trans_op_begin<KT_FileReqTransSetPerm>(run, base);
    if (!req) return false;
    KT_FileReqMan* man = req->man();
    KT_TransLogTransSetPerm& log = req->log();
    // Held in a local because `names` below refers into it during the whole run.
    const KT_TransFileSet set = log.set();
    KT_TransWalk walk(*req, *man, log, log.params().filter(), run.ntmpfiles);
    walk.set_run_children(run.run_children);
    PermRun perm(walk, *req);
    const Names& names = set.list_files();
    // An empty list is passed as null, which round() takes as the whole folder: no masks are set
    // and no names are reported missing.
    const bool ok = perm.dir(set.path(), names.list_count() > 0 ? &names : nullptr);
    // Handed over even when dir() failed, so the reasons gathered up to then are not lost.
    req->keep_skip(perm.skip());
    return ok;
}

}  // namespace

void KT_GrellTransPerm::register_ops() {
    // A second registration (the operation is there already) changes nothing.
    (void)KT_GrellTransOps::singleton().add(KT_REQ_TYPE_TRANS_SET_PERM, &proc_set_perm);
}
