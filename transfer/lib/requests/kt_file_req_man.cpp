#include "requests/kt_file_req_man.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/kt_stat.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_log_trans.h"

KT_FileReqMan::KT_FileReqMan() {
    informer_.set_processor(this);
    queue_.set_grow_step(1024);
    // Every pass of the thread empties the added list, which frees its storage, so each hand-over
    // starts it anew: a small first step keeps that a block the allocator hands out from its
    // per-thread cache (a file's copy steps come a few at a time), doubling when more come.
    added_.set_grow_step(16);
}

KT_FileReqMan::~KT_FileReqMan() {
    shutdown();
}

void KT_FileReqMan::shutdown() {
    if (shut_down_.exchange(true)) return;
    if (start_on_demand_) start();
    stop(KT_STOP_2);
    cleanup();
    thread_end();
}

void KT_FileReqMan::set_clock(Clock clock) {
    clock_ = std::move(clock);
}

KT_Time KT_FileReqMan::now() const {
    if (clock_) return clock_();
    KT_Time t;
    t.now();
    return t;
}

// ---- adding ----

bool KT_FileReqMan::add(KT_FileReq* req, KT_Stoppable* parent, KT_FileReqObs* obs,
                        KT_REQ_STAT status, std::uint32_t* id_out) {
    KT_Stat st(req != nullptr, KT_STAT_AT);
    if (!st) return false;
    bool ok = false;
    {
        KT_LockGuard g(l_added_);
        if (++id_counter_ == 0) id_counter_ = 1;
        req->set_id(id_counter_);
        // A transfer request's journal knows its request by the same id (the request log on
        // display is found by it).
        if (KT_FileReqTransOps* ops = req->trans_ops())
            if (KT_TransLogTrans* journal = ops->journal()) journal->set_id(id_counter_);
        if (id_out) *id_out = id_counter_;
        req->set_data(this, parent ? parent : this, obs, status == KT_REQ_STAT_SUSPENDED);
        ok = !(blocked_ && !req->force_exec()) && added_.append(req);
        if (ok) req->set_status(status);
    }
    // Deleted outside the added lock: its end may add requests to this queue.
    if (!ok) delete req;
    if (start_on_demand_) start();
    return ok;
}

bool KT_FileReqMan::add_task(const KT_FileReqTask& task) {
    KT_Stat st(!stopped(), KT_STAT_AT);
    if (!st) return false;
    std::unique_ptr<KT_FileReqTask> copy(task.clone());
    st = copy != nullptr;
    if (!st) return false;
    {
        KT_LockGuard g(l_tasks_);
        st = tasks_in_.append(copy.get());
        if (st) copy.release();
    }
    wake_event_.set();
    if (start_on_demand_) start();
    return st;
}

bool KT_FileReqMan::resolve_link(const KT_PathDef& path, const KT_String& target) {
    auto req = std::make_unique<KT_FileReqResLnk>(informer(), path, target, nullptr);
    // The queue takes the request over in every case.
    return KT_Stat(add(req.release(), nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr), KT_STAT_AT);
}

bool KT_FileReqMan::queue_delete(std::uint32_t id, bool check) {
    return add_task(KT_FileReqTaskDelete(id, check, false));
}

bool KT_FileReqMan::queue_hist(std::uint32_t id) {
    return add_task(KT_FileReqTaskHist(id, true));
}

std::uint32_t KT_FileReqMan::shown_log() {
    return KT_TransLogTrans::id_log_req();
}

// ---- the thread ----

bool KT_FileReqMan::run() {
    KT_Stat st(KT_STAT_INIT);
    while (!check_idle()) {
        wake_event_.wait(wake_timeout_.load());
        st = pass();
    }
    const bool ended = thread_end();
    return st && ended;
}

bool KT_FileReqMan::run_once() {
    check_idle();
    return pass();
}

bool KT_FileReqMan::check_idle() {
    if (queue_.entries() != 0) return false;
    KT_LockGuard g(l_added_);
    if (added_.entries() != 0) return false;
    id_counter_ = 0;
    return stopped();
}

bool KT_FileReqMan::pass() {
    KT_Stat st(process_queue(), KT_STAT_AT);
    if (st) st = remove_processed();
    if (st) st = start_reqs(KT_REQ_STAT_RESTARTING);
    if (st) st = start_reqs(KT_REQ_STAT_QUEUED);
    return st;
}

void KT_FileReqMan::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {
    KT_LockGuard g(l_reg_);
    wake_event_.set();
    cap_event_.set();
}

void KT_FileReqMan::wait_term() {
    KT_Thread::wait_term();
    for (;;) {
        {
            KT_LockGuard g(l_usage_);
            if (nusage_ == 0) return;
        }
        release_event_.wait(KT_INFINITE);
    }
}

void KT_FileReqMan::cleanup() {
    wait_term();
    KTTL::KT_ListPtr<KT_FileReq> doomed;
    {
        KT_LockGuard g(l_added_);
        for (unsigned i = 0; i < queue_.entries(); ++i) (void)doomed.append(queue_.at(i));
        for (unsigned i = 0; i < added_.entries(); ++i) (void)doomed.append(added_.at(i));
        queue_.clear();
        nqueued_ = 0;
        added_.clear();
        dupl_index_.clear();
        replacing_.clear();
    }
    doomed.clear_destroy();
    KT_LockGuard g(l_tasks_);
    tasks_.clear_destroy();
    tasks_in_.clear_destroy();
}

// ---- one pass ----

bool KT_FileReqMan::process_queue() {
    wake_timeout_ = KT_INFINITE;
    {
        KT_LockGuard g(l_tasks_);
        KT_Stat st(KT_STAT_INIT);
        for (unsigned i = 0; st && i < tasks_in_.entries(); ++i)
            st = tasks_.append(tasks_in_.at(i));
        if (!st) return false;
        tasks_in_.clear();
    }
    if (rekey_.exchange(false)) reindex();
    move_added();
    if (!stopped()) {
        queue_updated();
    } else {
        for (unsigned i = 0; i < queue_.entries(); ++i)
            if (!queue_.at(i)->stopped()) queue_.at(i)->stop(KT_STOP_2);
    }
    apply_tasks();
    visit_statuses();
    return true;
}

void KT_FileReqMan::move_added() {
    std::vector<KT_FileReq*> batch;
    {
        KT_LockGuard g(l_added_);
        batch.reserve(added_.entries());
        std::vector<KT_FileReq*> held;
        for (unsigned i = 0; i < added_.entries(); ++i) {
            KT_FileReq* req = added_.at(i);
            // One that replaces a restored request enters once that has left the queue (it
            // may be in this very batch).
            if (!held_back(req)) check_added(req);
            if (replacing_.count(req) != 0) {
                held.push_back(req);
                continue;
            }
            index_add(req);
            batch.push_back(req);
        }
        added_.clear();
        // The list had room for them all a moment ago.
        for (KT_FileReq* req : held) (void)added_.append(req);
    }
    if (batch.empty()) return;
    // One merge of the sorted batch keeps moving requests in linear in the queue's length, also
    // when they go to the front of it.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const KT_FileReq* a, const KT_FileReq* b) { return *a < b; });
    std::vector<KT_FileReq*> merged;
    merged.reserve(queue_.entries() + batch.size());
    unsigned i = 0;
    for (KT_FileReq* req : batch) {
        while (i < queue_.entries() && !(*req < queue_.at(i))) merged.push_back(queue_.at(i++));
        merged.push_back(req);
    }
    while (i < queue_.entries()) merged.push_back(queue_.at(i++));
    if (set_queue(merged)) return;
    // Out of memory: the queue holds what it could take; the others are deleted.
    for (KT_FileReq* req : batch) {
        unsigned pos = 0;
        if (queue_.find(req, nullptr, &pos) && queue_.at(pos) == req) continue;
        index_remove(req);
        delete req;
    }
}

void KT_FileReqMan::check_added(KT_FileReq* req) {
    if (req->processed() || !req->dupl_check()) return;
    KT_FileReq* dup = find_dupl(req);
    if (dup && !dup->processed() && dup->restored() && !dup->takes_up_as(*req)) {
        replace_restored(dup, req);
        return;
    }
    if (dup && dup->processed() && !dup->takes_up_as(*req)) {
        // An ended request that kept work the added one asks for otherwise: it goes, its
        // journals and kept data with it, and the added request does the work anew.
        index_remove(dup);
        dup->set_del_forced(true, false, false);
        dup = nullptr;
    }
    if (!dup) {
        if (!req->req_preadd()) req->set_status(KT_REQ_STAT_ERROR);
        return;
    }
    if (dup->status() == KT_REQ_STAT_QUEUED && !dup->restored()) {
        // The newer request replaces the queued one. One restored from its journal holds the
        // work of an interrupted run: the newer one joins it instead, like a running one.
        dupl_answers(req, dup);
        dup->set_del_forced(true, false, false);
        dup->set_dupl_found(true);
        dup->set_status(KT_REQ_STAT_CANCELLED);
        return;
    }
    dupl_added(dup, req);
    dupl_answers(dup, req);
    if (dup->processed()) dup->restart(nullptr, nullptr);
    req->set_del_forced(true, false, false);
    req->set_dupl_found(true);
    req->set_dupl_of(dup->id());
    req->set_status(KT_REQ_STAT_CANCELLED);
}

void KT_FileReqMan::replace_restored(KT_FileReq* restored, KT_FileReq* added) {
    // What the interrupted run kept was received for another copy (another transfer mode, say):
    // going on from it would give what was not asked for. The restored request is cancelled as
    // the user's cancel does, and its place, journals and kept data go once it has ended; the
    // added request does the work anew after that, so that nothing of the two overlaps.
    index_remove(restored);
    if (KT_FileReqTransOps* ops = restored->trans() ? restored->trans_ops() : nullptr)
        ops->journal_msg(KT_String(u"Cancelled: the same copy was asked for otherwise"));
    restored->stop(KT_STOP_1);
    restored->set_del_forced(true, false, false);
    restored->set_dupl_found(true);
    restored->set_dupl_of(added->id());
    replacing_[added] = restored->id();
}

bool KT_FileReqMan::held_back(KT_FileReq* req) {
    const auto at = replacing_.find(req);
    if (at == replacing_.end()) return false;
    // The replaced request stays in the queue, cancelled, until it is removed with what it kept.
    for (unsigned i = 0; i < queue_.entries(); ++i)
        if (queue_.at(i)->id() == at->second) return true;
    replacing_.erase(at);
    return false;
}

bool KT_FileReqMan::set_queue(const std::vector<KT_FileReq*>& ordered) {
    queue_.clear();
    KT_Stat st(queue_.resize(static_cast<unsigned>(ordered.size())), KT_STAT_AT);
    for (unsigned i = 0; st && i < ordered.size(); ++i) st = queue_.insert_at(i, ordered[i]);
    nqueued_ = queue_.entries();
    return st;
}

KT_FileReq* KT_FileReqMan::find_dupl(KT_FileReq* added) {
    KT_FileReq* first = nullptr;
    const auto range = dupl_index_.equal_range(added->dupl_key());
    for (auto it = range.first; it != range.second; ++it) {
        KT_FileReq* queued = it->second;
        if (queued == added || (queued->processed() && !queued->takes_up_dupl()) ||
            !queued->is_dupl(*added))
            continue;
        if (!first || *queued < first) first = queued;
    }
    return first;
}

void KT_FileReqMan::index_add(KT_FileReq* req) {
    if ((req->processed() && !req->takes_up_dupl()) || !req->dupl_check()) return;
    dupl_index_.emplace(req->dupl_key(), req);
}

void KT_FileReqMan::index_remove(KT_FileReq* req) {
    const auto range = dupl_index_.equal_range(req->dupl_key());
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == req) {
            dupl_index_.erase(it);
            return;
        }
    }
    // Not under its key (its key changed since): no entry may outlive the request.
    std::erase_if(dupl_index_, [req](const auto& entry) { return entry.second == req; });
}

void KT_FileReqMan::reindex() {
    dupl_index_.clear();
    for (unsigned i = 0; i < queue_.entries(); ++i) index_add(queue_.at(i));
}

void KT_FileReqMan::apply_tasks() {
    KTTL::KT_ListPtr<KT_FileReq> new_reqs;
    // Tasks are taken from the front; clones for children go to the back of the same list.
    for (unsigned t = 0; t < tasks_.entries(); ++t) {
        std::unique_ptr<KT_FileReqTask> task(tasks_.at(t));
        tasks_.at(t) = nullptr;
        task->init();
        for (unsigned i = 0; i < queue_.entries(); ++i) {
            KT_FileReq* req = queue_.at(i);
            std::uint32_t child = 0;
            if (req->run_task(*task, child)) task->process(req, new_reqs);
            if (child == 0 || !task->auto_add()) continue;
            std::unique_ptr<KT_FileReqTask> copy(task->clone());
            if (!copy) continue;
            copy->set_target(child);
            if (tasks_.append(copy.get())) copy.release();
        }
    }
    tasks_.clear();
    for (unsigned i = 0; i < new_reqs.entries(); ++i)
        add(new_reqs.at(i), nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
}

void KT_FileReqMan::lower_timeout(unsigned& timeout, std::int64_t seconds) {
    const std::int64_t ms = std::min<std::int64_t>(seconds * 1000, kMaxWakeMs);
    timeout = std::min(timeout, static_cast<unsigned>(ms));
}

void KT_FileReqMan::visit_statuses() {
    const KT_Time t_now = now();
    bool all = true;
    unsigned timeout = wake_timeout_.load();
    for (unsigned i = 0; i < queue_.entries(); ++i) {
        KT_FileReq* req = queue_.at(i);
        const KT_REQ_STAT seen = req->status();
        if (req->stopped() && seen != KT_REQ_STAT_RUNNING && seen != KT_REQ_STAT_PAUSED &&
            seen != KT_REQ_STAT_CANCELLED) {
            req->set_status(KT_REQ_STAT_CANCELLED);
        } else if (req->paused() != (seen == KT_REQ_STAT_PAUSED)) {
            req->set_status(seen == KT_REQ_STAT_PAUSED ? KT_REQ_STAT_RESUME : KT_REQ_STAT_PAUSED);
        }
        if (!req->processed()) all = false;
        if (req->status() == KT_REQ_STAT_SUSPENDED) {
            const KT_Time due = req->tm_start_susp();
            if (due.valid() && due <= t_now)
                req->start_susp(false);
            else if (due.valid())
                lower_timeout(timeout, due - t_now);
        } else if (req->status() == KT_REQ_STAT_RESTARTING) {
            const KT_Time due = req->tm_start_rest();
            if (due.valid() && due <= t_now)
                req->start_rest();
            else if (due.valid())
                lower_timeout(timeout, due - t_now);
        }
    }
    wake_timeout_ = timeout;
    KT_LockGuard g(l_complete_);
    all_proc_ = all;
    if (all && inf_all_proc_) informer_.send(new KT_MsgStdNtf(KT_STD_NTF_QUEUE_DONE));
}

bool KT_FileReqMan::remove_processed() {
    const bool queue_stopped = stopped();
    std::vector<KT_FileReq*> doomed;
    for (unsigned i = queue_.entries(); i-- > 0;) {
        KT_FileReq* req = queue_.at(i);
        if (!req->processed() || !req->can_del()) continue;
        if (!(queue_stopped || req->del_forced() || auto_rm(req, nullptr, false))) continue;
        doomed.push_back(req);
        queue_.at(i) = nullptr;
    }
    if (doomed.empty()) return true;
    // One compaction keeps removal linear in the queue's length.
    std::vector<KT_FileReq*> kept;
    kept.reserve(queue_.entries() - doomed.size());
    for (unsigned i = 0; i < queue_.entries(); ++i)
        if (queue_.at(i)) kept.push_back(queue_.at(i));
    KT_Stat st(set_queue(kept), KT_STAT_AT);
    for (KT_FileReq* req : doomed) {
        index_remove(req);
        if (!queue_stopped) req->req_prerm();
        req_removed(req->id());
        req->settle_status();
        delete req;
    }
    wake_event_.set();
    return st;
}

// ---- starting ----

bool KT_FileReqMan::start_reqs(KT_REQ_STAT status) {
    if (stopped()) return true;
    start_pops(status);
    if (!pool_) return true;
    for (unsigned i = 0; i < queue_.entries() && !stopped(); ++i) {
        KT_FileReq* req = queue_.at(i);
        if (req->type() == KT_REQ_TYPE_POP || !req->can_process(status)) continue;
        switch (pool_->assign(req)) {
            case KT_PoolAnswer::assigned:
                break;
            case KT_PoolAnswer::busy:
                return true;
            case KT_PoolAnswer::unserved:
                req->set_status(KT_REQ_STAT_CANCELLED);
                break;
            case KT_PoolAnswer::failed: {
                KT_Stat st(false, KT_STAT_AT);
                return st;
            }
        }
    }
    return true;
}

void KT_FileReqMan::start_pops(KT_REQ_STAT status) {
    for (unsigned i = 0; i < queue_.entries(); ++i) {
        auto* pop = dynamic_cast<KT_FileReqPop*>(queue_.at(i));
        if (!pop) return;  // pops have the highest priority: the first other request ends them
        if (!pop->can_process(status)) continue;
        pop->set_status(KT_REQ_STAT_RUNNING);
        KT_FileReq* found = nullptr;
        for (unsigned j = 0; j < queue_.entries() && !found; ++j) {
            KT_FileReq* req = queue_.at(j);
            if (req != pop && req->status() == status && req->pop_unproc_req(pop->parent_id()))
                found = req;
        }
        if (found) {
            found->reset_executed();
            found->set_status(KT_REQ_STAT_RUNNING);
        }
        pop->set_result(found);
        pop->set_status(KT_REQ_STAT_READY);
    }
}

// ---- registration, removal rules, users ----

bool KT_FileReqMan::auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) {
    return true;
}

void KT_FileReqMan::update_reg(KT_FileReq* req) {
    const std::uint32_t limit = max_reg();
    {
        KT_LockGuard g(l_reg_);
        const KT_REQ_STAT st = req->status();
        const bool active = st != KT_REQ_STAT_PAUSED && !KT_FileReq::processed(st);
        if (active != req->counted_active()) {
            req->set_counted_active(active);
            req_active(req, active);
        }
        if (req->busy_reg()) {
            if (!req->req_reg() && (st == KT_REQ_STAT_QUEUED || KT_FileReq::running(st))) {
                req->set_req_reg(true);
                ++nreg_;
                req_reg_changed(req, true);
            }
            if (req->req_reg() && (st == KT_REQ_STAT_PAUSED || KT_FileReq::processed(st))) {
                req->set_req_reg(false);
                if (nreg_ > 0) --nreg_;
                req_reg_changed(req, false);
            }
            if (limit != 0 && nreg_ > limit) {
                cap_event_.reset();
            } else {
                cap_event_.set();
            }
        }
    }
    // A file carried by a copy request is not in the queue: the thread has nothing to look at
    // (the copy that carries it ends, and wakes the thread, once all its files have ended).
    if (!req->carried()) wake_event_.set();
}

std::uint32_t KT_FileReqMan::nreg() {
    KT_LockGuard g(l_reg_);
    return nreg_;
}

void KT_FileReqMan::set_inf_all_proc(bool on) {
    {
        KT_LockGuard g(l_complete_);
        inf_all_proc_ = on;
    }
    if (on) wake_event_.set();
}

bool KT_FileReqMan::all_proc() {
    KT_LockGuard g(l_complete_);
    return all_proc_;
}

bool KT_FileReqMan::contains_reqs() {
    KT_LockGuard g(l_added_);
    return nqueued_.load() != 0 || added_.entries() != 0;
}

bool KT_FileReqMan::update_case_sens() {
    const bool cs = opts().man_path().case_sens();
    // Duplicate keys of paths depend on the rule: the queue thread indexes its requests again.
    if (case_sens_.exchange(cs) != cs) rekey_ = true;
    wake_event_.set();
    return true;
}

std::uint32_t KT_FileReqMan::nreqs(std::uint32_t* bound) {
    KT_LockGuard g(l_usage_);
    if (bound) *bound = nbound_;
    return nusage_;
}

void KT_FileReqMan::use(bool bound) {
    KT_LockGuard g(l_usage_);
    ++nusage_;
    if (bound) ++nbound_;
}

void KT_FileReqMan::release(bool bound) {
    // Told while this user still counts: once the count is down, the last user is gone and the
    // owner may delete the manager at any moment (the pool deletes idle managers on another
    // thread), so nothing here touches it after the usage lock is let go.
    if (bound) nreqs_changed();
    KT_LockGuard g(l_usage_);
    if (nusage_ > 0) --nusage_;
    if (bound && nbound_ > 0) --nbound_;
    release_event_.set();
}
