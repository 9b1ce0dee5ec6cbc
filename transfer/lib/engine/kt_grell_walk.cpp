/*
 * Lists folders, sorts their entries with a filter and runs child requests for them through the
 * file manager's queue, keeping the state of entries in the journal log_. The methods that queue
 * requests keep two kinds of failure apart: a false return means that queue or journal failed,
 * while a server operation that failed shows in the executed flag of req_ or in an out parameter.
 * run() handles plain children in batches, run_all() the lock requests, and run_sub() a subfolder
 * whose request has its own journal. While run() hands a result to its callback, child_text_ and
 * child_final_ describe that child, and failed() reads the latter to choose between another try
 * and a skip.
 */
#include "engine/kt_grell_walk.h"

#include <algorithm>
#include <memory>

#include "core/kt_file_names.h"
#include "core/kt_informer.h"
#include "core/kt_stat.h"
#include "engine/kt_file_man_sync.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_file_req_trans_one.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

// Case sensitivity and the local capability are read from the manager once, here; the name and
// journal checks below rely on these copies.
KT_TransWalk::KT_TransWalk(KT_FileReq& req, KT_FileReqMan& man, KT_TransLogTrans& log,
                           const KT_FileFilter& filter, unsigned batch)
    : req_(req),
      man_(man),
      log_(log),
      filter_(filter),
      batch_(batch),
      case_(man.case_sens()),
      local_(man.can(KT_PROTO_CAP_LOCAL)) {}

// ---- listing and choice ----

bool KT_TransWalk::list(const KT_PathDef& dir, KT_FileListStore& store) {
    KT_FileReqObs obs;
    // The links of the listing are left as they are: a walk never goes through one.
    const bool added = KT_FileManSync::req_scan(store, man_, req_, dir, obs);
    // Waiting is right only for a queued scan: without one nothing would ever complete the
    // observer.
    if (added) obs.wait();
    // A listing that was queued but failed still returns true; the caller has to look at the
    // executed flag before it uses the store.
    req_.set_executed(added && obs.status() == KT_REQ_STAT_READY);
    return added;
}

// Falls back to the request's own journal when it has no transfer operations or these name no
// journal for warnings.
KT_TransLogTrans& KT_TransWalk::warn_log() {
    KT_FileReqTransOps* ops = req_.trans_ops();
    KT_TransLogTrans* top = ops ? ops->warn_journal() : nullptr;
    return top ? *top : log_;
}

// Sets error 1 with the names the listing missed, unless the journal has forced execution; the
// executed flag is not touched here.
void KT_TransWalk::report_missing(const KT_FileListStore& store) {
    if (log_.forced_exec()) return;
    const KT_String missing = store.missing();
    if (missing.empty()) return;
    req_.eh().set_err(1, u"The file(s) %s could not be found.", missing);
}

// A match wins over everything else. A folder that does not match is still passed through when the
// filter is recursive and did not clear `descend`: with a filter for text files, a folder "docs"
// gives kPass, but a link to a folder gives kDrop.
KT_TransWalk::Pick KT_TransWalk::pick(const KT_FileData& entry) const {
    bool descend = true;
    if (filter_.matches(entry, case_, false, &descend)) return kMatch;
    const bool folder = entry.is_dir() && !is_link(entry);
    return folder && descend && filter_.recursive() ? kPass : kDrop;
}

// `out` is written only on success. The name must be a plain one, so that an entry name sent by
// the server cannot lead out of `dir`. A link to a folder gets a path that is not marked as a
// folder, in line with pick().
bool KT_TransWalk::entry_path(const KT_PathDef& dir, const KT_FileData& entry, KT_PathDefDir& out) {
    if (!entry.valid_name() || !kt_plain_name(entry.name())) return false;
    KT_PathDef path(dir);
    if (!path.append(entry.name())) return false;
    out = KT_PathDefDir(path, entry.is_dir() && !is_link(entry));
    return true;
}

bool KT_TransWalk::is_link(const KT_FileData& entry) {
    // Some listings show a link only in the access string, as in "lrwxrwxrwx", so its first
    // character counts as well as the flag.
    return entry.is_lnk() ||
           (entry.valid_accf() && !entry.accf().empty() && entry.accf().view()[0] == u'l');
}

// Pairs the lists by position and returns the name itself when it has no partner. With sources a,
// b, c and targets x, y, the name b becomes y, while c stays c because only the first two
// positions are compared.
KT_String KT_TransWalk::paired_name(const KTTL::KT_ListVal<KT_String>* src_names,
                                    const KTTL::KT_ListVal<KT_String>* dst_names,
                                    const KT_String& name, bool case_sens) {
    if (!src_names || !dst_names) return name;
    const unsigned n = std::min(src_names->list_count(), dst_names->list_count());
    for (unsigned i = 0; i < n; ++i)
        if (src_names->at(i).compare(name, case_sens) == 0) return dst_names->at(i);
    return name;
}

bool KT_TransWalk::is_dot(const KT_String& name) {
    return name == u"." || name == u"..";
}

// Tells whether a local path lies in the journal folder. With temp_files_ set, files directly in
// the temporary sub-folder are excepted: if the journal folder has 3 entries, such a file has
// exactly 5, and a path of another depth still counts as journal. When the sub-folder's path
// cannot be built, the answer is true as well.
bool KT_TransWalk::in_journal(const KT_PathDef& path) const {
    const KT_PathDef& folder = KT_TmpFileMan::singleton().path_log();
    if (!local_ || !folder.is_parent(path, true, nullptr)) return false;
    if (!temp_files_ || path.entries() != folder.entries() + 2) return true;
    // A file directly in the temporary sub-folder.
    KT_PathDef temp = folder;
    return !temp.append(KT_String(KT_TmpFileMan::kTempFolder)) ||
           !temp.is_parent(path, true, nullptr);
}

// The opposite direction of in_journal(): the path is a folder above the journals, so an operation
// on the whole folder would reach them too.
bool KT_TransWalk::holds_journal(const KT_PathDef& path) const {
    return local_ && path.is_parent(KT_TmpFileMan::singleton().path_log(), true, nullptr);
}

// ---- questions and records ----

bool KT_TransWalk::ask(std::uint8_t kind, const KT_PathDef& path, const KT_FileData& entry,
                       bool& yes) {
    // An answer to all (recorded without a path) holds for every entry of the family: it is
    // kept in the top request's journal.
    KT_FileReqTransOps* ops = req_.trans_ops();
    KT_FileReq* root = ops ? ops->req_root() : nullptr;
    // `top` stays null when this request is itself the root; its own journal then serves for the
    // answers to all.
    KT_FileReqTransOps* root_ops = root && root != &req_ ? root->trans_ops() : nullptr;
    KT_TransLogTrans* top = root_ops ? root_ops->journal() : nullptr;
    // The order matters: an answer for this very path goes before one given for all entries, and
    // the family's answer to all goes before one in the request's own journal.
    std::uint8_t answer = log_.answer(kind, path);
    if (answer == KT_LOG_ANS_NONE && top) answer = top->answer(kind, KT_PathDef());
    if (answer == KT_LOG_ANS_NONE) answer = log_.answer(kind, KT_PathDef());
    bool for_all = false;
    KT_Informer* informer = req_.informer();
    if (!informer) informer = &man_.informer();
    const KT_ASK dialog = kind == KT_LOG_ASK_DELETE     ? KT_ASK_TRANSFER_PROPS_2
                          : kind == KT_LOG_ASK_SKIP_ERR ? KT_ASK_PLAIN
                                                        : KT_ASK_TRANSFER_PROPS_3;
    // The answer found so far, or none, goes in, and the one that counts is read from the same
    // variable afterwards. On failure `yes` is left as it was.
    if (!log_.prompt(kind, answer, for_all, path, *informer, entry, dialog, nullptr)) return false;
    // Stored without a path in the root's journal, so that the other requests of the family find
    // it by the lookup above.
    if (for_all && top) {
        KT_TransLogFileGrpAns all;
        all.kind = kind;
        all.ans = answer;
        if (!KT_Stat(top->set_answer(all), KT_STAT_AT)) return false;
    }
    yes = answer == KT_LOG_ANS_YES;
    return true;
}

std::uint8_t KT_TransWalk::state(const KT_PathDefDir& path, std::uint32_t* skip) {
    return log_.status(path, nullptr, skip, nullptr);
}

bool KT_TransWalk::record(const KT_PathDefDir& path, std::uint8_t state, std::uint8_t op,
                          std::uint32_t skip) {
    KT_TransLogFileGrpFop rec;
    rec.path = path;
    rec.state = state;
    rec.op = op;
    rec.skip = skip;
    return KT_Stat(log_.set_status(rec, nullptr), KT_STAT_AT);
}

// Maps a request's skip reason to the state kept in the journal. A reason without a case of its
// own, such as KT_REQ_SKIP_INCOMPLETE, becomes KT_FOP_SKIP_PARENT, which skip_of() turns back into
// KT_REQ_SKIP_INCOMPLETE.
std::uint8_t KT_TransWalk::state_of(std::uint32_t skip) {
    switch (skip) {
        case KT_REQ_SKIP_NONE:
            return KT_FOP_DONE;
        case KT_REQ_SKIP_USER:
            return KT_FOP_SKIP_USER;
        case KT_REQ_SKIP_ERRORS:
            return KT_FOP_SKIP_ERRORS;
        case KT_REQ_SKIP_FILTER:
            return KT_FOP_SKIP_FILTER;
        case KT_REQ_SKIP_TMP_FILE:
            return KT_FOP_SKIP_TEMP;
        default:
            return KT_FOP_SKIP_PARENT;
    }
}

// The way back from state_of(). States that are no skip, such as done or pending, give
// KT_REQ_SKIP_NONE.
std::uint32_t KT_TransWalk::skip_of(std::uint8_t state) {
    switch (state) {
        case KT_FOP_SKIP_USER:
            return KT_REQ_SKIP_USER;
        case KT_FOP_SKIP_ERRORS:
            return KT_REQ_SKIP_ERRORS;
        case KT_FOP_SKIP_FILTER:
            return KT_REQ_SKIP_FILTER;
        case KT_FOP_SKIP_TEMP:
            return KT_REQ_SKIP_TMP_FILE;
        case KT_FOP_SKIP_PARENT:
            return KT_REQ_SKIP_INCOMPLETE;
        default:
            return KT_REQ_SKIP_NONE;
    }
}

// ---- children ----

bool KT_TransWalk::run(std::vector<Step>& steps, const std::function<bool(Step&, bool)>& done) {
    // A batch size of 0 queues all steps at once. With 10 steps and a size of 4 the batches are 0
    // to 3, 4 to 7 and 8 to 9, each one finished before the next starts.
    const std::size_t per_batch = batch_ == 0 ? steps.size() : batch_;
    bool ok = true;
    std::size_t at = 0;
    while (ok && at < steps.size()) {
        if (req_.stopped()) break;
        const std::size_t end = std::min(steps.size(), at + per_batch);
        std::vector<std::unique_ptr<KT_FileReqObs>> obs;
        std::size_t started = at;
        for (; started < end && !req_.stopped(); ++started) {
            Step& step = steps[started];
            obs.push_back(std::make_unique<KT_FileReqObs>());
            std::uint32_t id = 0;
            KT_FileReq* child = step.child;
            // Cleared before the child is handed on, so that the clean-up at the end of the method
            // cannot delete it a second time.
            step.child = nullptr;
            // The journal shows the entry as pending before its child can start; without that
            // record the child is not queued.
            if (!record(step.path, KT_FOP_PENDING, 0)) {
                delete child;
                // Keeps obs[i] matched to steps[at + i], and leaves no observer that the loop
                // below would wait for in vain.
                obs.pop_back();
                ok = false;
                break;
            }
            // The queue owns the child from here on, also when it refuses it.
            ok = KT_Stat(man_.add(child, &req_, obs.back().get(), KT_REQ_STAT_QUEUED, &id),
                         KT_STAT_AT);
            if (!ok) {
                obs.pop_back();
                break;
            }
            (void)log_.set_id_req_child(step.path, id);
        }
        // Every child that was queued is waited for, whatever happens.
        for (std::size_t i = 0; i < obs.size(); ++i) {
            // The queued child reports to this observer, which must therefore live until the child
            // has ended, even after an error or a stop.
            obs[i]->wait();
            (void)log_.set_id_req_child(steps[at + i].path, 0);
        }
        // Results are handed out in the order of the steps and only once the whole batch has
        // ended; the first callback that returns false ends the handing out.
        for (std::size_t i = 0; ok && i < obs.size(); ++i) {
            child_text_ = obs[i]->text();
            child_final_ = obs[i]->final();
            // After a stop the callback is not called, yet the result stays true, so callers must
            // check stopped() before they take the steps as handled.
            ok = req_.stopped() || done(steps[at + i], obs[i]->status() == KT_REQ_STAT_READY);
            child_final_ = false;
        }
        at = started;
    }
    // Children that were never handed to the queue.
    for (Step& step : steps) {
        // Steps left over after a stop or an error still own their child; for the others the
        // pointer is null and the delete does nothing.
        delete step.child;
        step.child = nullptr;
    }
    return ok;
}

bool KT_TransWalk::run_one(const KT_PathDefDir& path, KT_FileReq* child, bool& ok) {
    std::vector<Step> steps(1);
    steps[0].path = path;
    steps[0].child = child;
    // Stays false when a stop keeps the callback from running, so a true return alone does not
    // mean that the child succeeded.
    ok = false;
    return run(steps, [&ok](Step&, bool ready) {
        ok = ready;
        return true;
    });
}

// Decides what becomes of an entry whose child failed. `skip` stays KT_REQ_SKIP_NONE when the
// entry is to be tried again; otherwise it holds the reason, which is also recorded. False means
// that the question or the journal failed.
bool KT_TransWalk::failed(const KT_PathDefDir& path, std::uint8_t op, std::uint32_t& skip) {
    skip = KT_REQ_SKIP_NONE;
    const KT_PathDef& at = path.def();
    // A path with no entry beyond its first index has no last name to show, so the question then
    // gets an empty one.
    const KT_FileData entry(at.entries() > at.first_ind() ? at.last() : KT_String(), path.is_dir());
    bool yes = false;
    if (!user_skip(at, entry, yes)) return false;
    if (yes) {
        skip = KT_REQ_SKIP_USER;
        return record(path, KT_FOP_SKIP_USER, op, KT_REQ_SKIP_USER);
    }
    // An entry the server refused for good is skipped at once; another failure is tried again
    // by the next round until the entry has had its retries.
    if (!child_final_ && log_.inc_err(path, req_.entry_retries()) != KT_LOG_SKIP_ERRORS) {
        req_.set_executed(false);
        return true;
    }
    skip = KT_REQ_SKIP_ERRORS;
    return record(path, KT_FOP_SKIP_ERRORS, op, KT_REQ_SKIP_ERRORS);
}

bool KT_TransWalk::user_skip(const KT_PathDef& path, const KT_FileData& entry, bool& yes) {
    yes = false;
    auto* fam = dynamic_cast<KT_TransFamily*>(&req_);
    // Without a family request that wants the question, nobody is asked and `yes` stays false,
    // which leaves the decision to the error count in failed().
    if (!fam || !fam->take_skip_err()) return true;
    return ask(KT_LOG_ASK_SKIP_ERR, path, entry, yes);
}

// ---- automatic locks ----

bool KT_TransWalk::locks_auto(std::uint16_t bit) const {
    // The bit selects one kind of operation among those the manager locks for: with bits 5, bit 4
    // is on and bit 2 is off. Bit 0 means that no lock applies.
    return bit != 0 && (man_.lock_auto_bits() & bit) != 0;
}

// Takes over all children and clears the caller's pointers. `ok` and `texts` get one element for
// each queued child, in order; after a refusal they are shorter than the list, but index i still
// belongs to child i. A child that ran and failed shows only in `ok`.
bool KT_TransWalk::run_all(std::vector<KT_FileReq*>& children, std::vector<bool>& ok,
                           std::vector<KT_String>& texts) {
    std::vector<std::unique_ptr<KT_FileReqObs>> obs;
    bool queued = true;
    for (KT_FileReq*& child : children) {
        KT_FileReq* next = child;
        child = nullptr;
        // Once the queue has refused a child, the rest are deleted here, since no one else would
        // own them.
        if (!queued) {
            delete next;
            continue;
        }
        obs.push_back(std::make_unique<KT_FileReqObs>());
        std::uint32_t id = 0;
        // The queue owns the child from here on, also when it refuses it.
        queued =
            KT_Stat(man_.add(next, &req_, obs.back().get(), KT_REQ_STAT_QUEUED, &id), KT_STAT_AT);
        if (!queued) obs.pop_back();
    }
    for (auto& o : obs) {
        o->wait();
        ok.push_back(o->status() == KT_REQ_STAT_READY);
        texts.push_back(o->text());
    }
    return queued;
}

// Locks the paths that have no token in the journal yet, so a repeated call adds only what is
// lacking. With A, B and C wanted and B held, A and C are requested; if the queue refuses C, A's
// token is still recorded and the result is false.
bool KT_TransWalk::lock_auto(std::uint16_t bit, const std::vector<KT_PathDefDir>& paths,
                             std::uint32_t scope, std::uint32_t timeout) {
    if (!locks_auto(bit)) return true;
    std::vector<KT_TransLogFileGrpLck> held;
    if (!log_.get_lcks(held)) return false;
    std::vector<KT_PathDefDir> locking;
    std::vector<KT_FileReq*> children;
    for (const KT_PathDefDir& path : paths) {
        const bool has = std::any_of(held.begin(), held.end(), [&path](const auto& lck) {
            return lck.path == path && !lck.token.empty();
        });
        if (has) continue;
        locking.push_back(path);
        children.push_back(new KT_FileReqLock(req_.eh(), path, scope, timeout));
    }
    std::vector<bool> ok;
    std::vector<KT_String> tokens;
    const bool queued = run_all(children, ok, tokens);
    for (std::size_t i = 0; i < ok.size(); ++i) {
        // A lock without a token could not be released by unlock_auto(), so it counts as failed,
        // and the other paths are still recorded.
        if (!ok[i] || tokens[i].empty()) {
            req_.set_executed(false);
            continue;
        }
        KT_TransLogFileGrpLck lck;
        lck.path = locking[i];
        lck.token = tokens[i];
        if (!log_.set_lck(lck)) return false;
    }
    return queued;
}

bool KT_TransWalk::unlock_auto(std::uint16_t bit) {
    if (!locks_auto(bit)) return true;
    std::vector<KT_TransLogFileGrpLck> held;
    if (!log_.get_lcks(held)) return false;
    std::vector<KT_PathDefDir> paths;
    std::vector<KT_FileReq*> children;
    for (const KT_TransLogFileGrpLck& lck : held) {
        if (lck.token.empty()) continue;
        paths.push_back(lck.path);
        children.push_back(new KT_FileReqUnlock(nullptr, req_.eh(), lck.path, lck.token));
    }
    std::vector<bool> ok;
    std::vector<KT_String> texts;
    const bool queued = run_all(children, ok, texts);
    // Only a lock the server released is cleared; a failed unlock keeps its token in the journal,
    // so a later call can try it again.
    for (std::size_t i = 0; i < ok.size(); ++i)
        if (ok[i] && !lock_gone(paths[i])) return false;
    return queued;
}

// Records the path with an empty token, which lock_auto() and unlock_auto() both take as not
// locked.
bool KT_TransWalk::lock_gone(const KT_PathDefDir& path) {
    KT_TransLogFileGrpLck lck;
    lck.path = path;
    return log_.set_lck(lck);
}

// ---- subfolders ----

bool KT_TransWalk::run_sub(const KT_PathDefDir& path,
                           const std::function<KT_FileReqTransOne*()>& make,
                           const std::function<void(KT_FileReqTransOne&)>& prepare,
                           std::uint32_t& skip) {
    skip = KT_REQ_SKIP_NONE;
    auto* owner = dynamic_cast<KT_FileReqTransOne*>(&req_);
    auto* queue = dynamic_cast<KT_FileReqMan*>(req_.man_resp());
    if (!owner || !queue || !run_children_) {
        req_.eh().set_err(2, u"The request has no queue for the requests of its subfolders.");
        return false;
    }
    // The record's `sub` is the name of the child's journal, written further down; by it a later
    // attempt finds the same child instead of making a second one.
    KT_String sub;
    (void)log_.status(path, &sub, nullptr, nullptr);
    KT_FileReqTransOne* child = owner->child_of(sub);
    if (child && !child->processed()) {
        // Still at work on another worker: the folder is tried again once it ended.
        req_.set_executed(false);
        return true;
    }
    KT_FileReqObs obs;
    if (child) {
        // A child of an earlier attempt or run goes on from its own journal.
        prepare(*child);
        // The restarted child is at work again only after this call, so prepare() has to come
        // before it.
        if (!child->restart(&req_, &obs)) return false;
        queue->wake();
    } else {
        // The record first: the child's journal is linked to it.
        KT_TransLogFileGrpFop rec;
        rec.path = path;
        rec.state = KT_FOP_PENDING;
        rec.op = kOpNone;
        std::uint32_t seq = 0;
        // This first write yields the sequence number that init_link() needs, and 0 is no usable
        // number.
        if (!KT_Stat(log_.set_status(rec, &seq) && seq != 0, KT_STAT_AT)) return false;
        std::unique_ptr<KT_FileReqTransOne> made(make());
        if (!made) return false;
        made->set_man_id(owner->man_id());
        made->journal()->init_link(seq, log_.file_name());
        if (!made->req_preadd()) {
            req_.eh().set_err(2, u"The journal of the folder %s could not be created.",
                              path.def().last());
            return false;
        }
        // The journal's name is known only now, so the record is written a second time. If that
        // fails, the new journal is deleted, as no record would lead to it.
        rec.sub = KT_TransLogName(made->journal()->file_name());
        if (!KT_Stat(log_.set_status(rec, nullptr), KT_STAT_AT)) {
            (void)made->journal()->del_log();
            return false;
        }
        // Parent and settings must be in place before the child is queued, because another worker
        // may start it at once.
        made->set_parent(owner);
        prepare(*made);
        std::uint32_t id = 0;
        // The queue owns the child from here on, also when it refuses it.
        if (!queue->add(made.release(), &req_, &obs, KT_REQ_STAT_QUEUED, &id)) return false;
    }
    // The subfolder runs here, depth-first, unless another worker took it already.
    const bool ran = run_children_(req_);
    // Needed even when run_children_ failed: `obs` is local, and another worker may still be
    // running the child that reports to it.
    obs.wait();
    skip = obs.skipped();
    // A subfolder that was skipped counts as dealt with; only a failure without a skip reason
    // leaves the executed flag false for another round.
    const bool done = obs.status() == KT_REQ_STAT_READY || skip != KT_REQ_SKIP_NONE;
    if (!done && !req_.stopped()) req_.set_executed(false);
    return ran;
}

// True ends the attempts at a folder, false asks for another round. `ok` turns false only when the
// check for the folder's existence itself failed, and the attempts end then too.
bool KT_TransWalk::attempt_done(const KT_PathDef& dir, bool& ok) {
    ok = true;
    if (req_.executed() || req_.stopped()) return true;
    bool found = true;
    ok = KT_FileManSync::path_exists(dir, req_, man_, found);
    if (!ok) return true;
    if (!found && !req_.stopped()) {
        // Nothing is left to do in a folder that is gone.
        req_.reset_executed();
        return true;
    }
    // The folder still exists, so the attempt stands as failed; the rounds end when the request
    // was stopped or has no retry left.
    req_.set_executed(false);
    return req_.stopped() || !req_.can_retry();
}
