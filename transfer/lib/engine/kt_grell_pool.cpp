/*
 * Keeps the pool's workers and gives queued requests to them. process_queue first runs the base
 * queue, then brings the number of persistent workers to the configured one; assign picks a free
 * worker, or makes a temporary one for a request that wants its own. The worker list, the
 * persistent count and closing_ are shared under l_pool_, while stopping, waiting for and deleting
 * workers happen with the lock released. process_ntf feeds the worker records and turns some
 * messages into tasks or requests.
 */
#include "engine/kt_grell_pool.h"

#include <algorithm>

#include "core/kt_msg.h"
#include "core/kt_sess_msg.h"
#include "core/kt_stat.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_tasks.h"

KT_FileManGrell::KT_FileManGrell() { set_pool(this); }

KT_FileManGrell::~KT_FileManGrell() { close(); }

void KT_FileManGrell::close() {
    std::vector<KT_Grell*> all;
    {
        // From here on the queue thread leaves the workers in the list alone (it would delete an
        // idle temporary one while it is stopped and waited for here).
        KT_LockGuard g(l_pool_);
        // Makes remove_surplus return at once, so the workers copied here are not deleted by it
        // during the waits below.
        closing_ = true;
        all = grells_;
    }
    // A worker still ending a request must be done with it before the queue deletes it.
    for (KT_Grell* grell : all) {
        grell->stop(KT_STOP_2);
        grell->wait_term();
    }
    shutdown();
    clear_grells();
    KT_LockGuard g(l_pool_);
    closing_ = false;
}

// Takes no lock itself; the caller must hold l_pool_.
bool KT_FileManGrell::id_used(std::uint32_t id) const {
    return std::any_of(grells_.begin(), grells_.end(),
                       [id](const KT_Grell* g) { return g->id() == id; });
}

KT_Grell* KT_FileManGrell::add_grell(bool persistent) {
    KT_Grell* grell = create_grell();
    KT_Stat st(grell != nullptr, KT_STAT_AT);
    if (!st) return nullptr;
    {
        KT_LockGuard g(l_pool_);
        do {
            // Id 0 means "no particular worker" in requests and searches, so it is skipped when
            // the counter wraps, as are ids still in use.
            ++next_id_;
        } while (next_id_ == 0 || id_used(next_id_));
        grell->set_id(next_id_);
        grell->set_persistent(persistent);
        grell->set_owner(this);
        grells_.push_back(grell);
        if (persistent) ++npersistent_;
    }
    stop_reg(grell);
    // Temporary workers are not announced here, nor is their removal in remove_surplus.
    if (persistent) {
        informer().send(
            new KT_MsgGrellNtf(KT_GRELL_CREATED, grell->id(), KT_String(u"Ready"), KT_String()));
    }
    return grell;
}

std::uint32_t KT_FileManGrell::ngrells() {
    KT_LockGuard g(l_pool_);
    return npersistent_;
}

bool KT_FileManGrell::grell_ids(std::vector<std::uint32_t>& ids) {
    KT_LockGuard g(l_pool_);
    for (const KT_Grell* grell : grells_) ids.push_back(grell->id());
    return true;
}

std::uint32_t KT_FileManGrell::grell_at(unsigned index, bool* running) {
    KT_LockGuard g(l_pool_);
    if (index >= grells_.size()) {
        if (running) *running = false;
        return 0;
    }
    if (running) *running = grells_[index]->running();
    return grells_[index]->id();
}

std::uint32_t KT_FileManGrell::active_limit() { return 2 * ngrells(); }

bool KT_FileManGrell::clear_grells() {
    std::vector<KT_Grell*> all;
    {
        KT_LockGuard g(l_pool_);
        // Emptying the list under the lock hides the workers from every search before they are
        // stopped.
        all.swap(grells_);
        npersistent_ = 0;
    }
    for (KT_Grell* grell : all) {
        grell->stop(KT_STOP_2);
        grell->wait_term();
        // Out of the pool's stop list before its destruction begins: a stop of the pool on
        // another thread would otherwise call into a worker being destroyed.
        stop_unreg(grell);
        delete grell;
    }
    return true;
}

// Removes at most one idle worker per call and returns whether it did, so the caller repeats it.
// With 3 persistent and 2 temporary workers and 2 wanted, up to three calls succeed: one for a
// persistent worker, two for the temporaries. Busy ones stay until a later call.
bool KT_FileManGrell::remove_surplus(std::uint32_t wanted) {
    KT_Grell* victim = nullptr;
    {
        KT_LockGuard g(l_pool_);
        if (closing_) return false;
        const bool extra_persistent = npersistent_ > wanted;
        const bool temporaries = grells_.size() > npersistent_;
        if (!extra_persistent && !temporaries) return false;
        for (auto it = grells_.begin(); it != grells_.end(); ++it) {
            KT_Grell* grell = *it;
            const bool surplus = grell->persistent() ? extra_persistent : temporaries;
            if (!surplus || grell->busy(nullptr)) continue;
            victim = grell;
            // Once out of the list the worker can't be selected any more, which allows the stop
            // and wait without the lock.
            grells_.erase(it);
            if (grell->persistent() && npersistent_ > 0) --npersistent_;
            break;
        }
    }
    if (!victim) return false;
    // Read before the delete, since the message is sent only after the worker is gone.
    const bool announce = victim->persistent() && victim->id() != 0;
    const std::uint32_t id = victim->id();
    victim->stop(KT_STOP_2);
    victim->wait_term();
    stop_unreg(victim);
    delete victim;
    if (announce) informer().send(new KT_MsgGrellNtf(KT_GRELL_REMOVED, id, KT_String(), KT_String()));
    return true;
}

bool KT_FileManGrell::process_queue() {
    KT_Stat st(KT_FileReqMan::process_queue(), KT_STAT_AT);
    if (!st) return false;
    const std::uint32_t wanted = opts().ngrells();
    while (remove_surplus(wanted)) {
    }
    bool added = false;
    while (ngrells() < wanted) {
        st = KT_Stat(add_grell(true) != nullptr, KT_STAT_AT);
        if (!st) return false;
        added = true;
    }
    // Sent once for the whole batch, with id 0 because it concerns no single worker.
    if (added) informer().send(new KT_MsgGrellNtf(KT_GRELL_CONNECT, 0, KT_String(), KT_String()));
    return true;
}

// Returns the first free proven worker, else the first free one. If none is free but a busy one
// reports fast(), it waits for that worker outside the lock and searches again; a time-out gives
// null. With a given id, only that worker counts and there is no wait.
KT_Grell* KT_FileManGrell::select(KT_FileReq* req, std::uint32_t id, bool& warm_seen) {
    for (;;) {
        KT_Grell* candidate = nullptr;
        KT_Grell* finishing = nullptr;
        {
            KT_LockGuard g(l_pool_);
            for (KT_Grell* grell : grells_) {
                if (id != 0 && grell->id() != id) continue;
                if (grell->busy(req)) {
                    if (id == 0 && grell->fast() && !finishing) finishing = grell;
                    continue;
                }
                if (grell->proven()) warm_seen = true;
                if (!candidate || (grell->proven() && !candidate->proven())) candidate = grell;
                if (candidate->proven()) break;
            }
        }
        if (candidate || !finishing) return candidate;
        // A worker that is ending its request will be free in a moment; a time-out keeps a worker
        // that hangs in its clean-up from blocking the queue thread.
        if (finishing->idle_event().wait(kFinishWaitMs)) return nullptr;
    }
}

KT_Grell* KT_FileManGrell::find_grell(KT_FileReq* req, bool restarting, bool& exists) {
    const std::uint32_t id = req->spec_grell();
    {
        KT_LockGuard g(l_pool_);
        exists = id == 0 || id_used(id);
        if (!exists) return nullptr;
        // The request's reserve counts as busy workers. With 4 persistent workers and a reserve of
        // 1, 2 busy ones give 3 and the search goes on; 3 busy ones give 4 and the request must
        // wait. While none is busy the reserve is ignored, so a reserve as large as the pool can't
        // block a request for good.
        std::uint32_t reserved = req->ngrells_rsrv();
        bool any_busy = false;
        for (KT_Grell* grell : grells_) {
            if (grell->persistent() && grell->busy(req)) {
                ++reserved;
                any_busy = true;
            }
        }
        if (any_busy && reserved >= npersistent_) return nullptr;
    }
    bool warm_seen = false;
    KT_Grell* grell = select(req, id, warm_seen);
    // A restarting request gets a second search, and with it another chance to wait for a worker
    // that is finishing.
    if (restarting && !grell && !warm_seen) grell = select(req, id, warm_seen);
    return grell;
}

bool KT_FileManGrell::hand_over(KT_FileReq* req, KT_Grell* grell) {
    KT_Stat st(req != nullptr && grell != nullptr, KT_STAT_AT);
    if (!st) return false;
    // A stopped pool starts nothing, yet this is no failure: assign then answers `assigned`.
    if (stopped()) return true;
    // The steps run in this order, and the first that fails skips the rest, so the worker gets the
    // request only after both prestarts succeeded.
    if (st) st = KT_Stat(req_prestart(grell), KT_STAT_AT);
    if (st) st = KT_Stat(req->req_prestart(), KT_STAT_AT);
    if (st) st = KT_Stat(grell->assign_req(req), KT_STAT_AT);
    return st;
}

KT_PoolAnswer KT_FileManGrell::assign(KT_FileReq* req) {
    KT_Grell* grell = nullptr;
    if (req->own_grell()) {
        // The temporary worker joins the common list; remove_surplus takes it away once it is
        // idle.
        grell = add_grell(false);
        if (!grell) return KT_PoolAnswer::busy;
    } else {
        bool exists = true;
        grell = find_grell(req, req->status() == KT_REQ_STAT_RESTARTING, exists);
        // `busy` means a suitable worker may become free later, `unserved` that the worker the
        // request names is not in the pool.
        if (!grell) return exists ? KT_PoolAnswer::busy : KT_PoolAnswer::unserved;
    }
    return hand_over(req, grell) ? KT_PoolAnswer::assigned : KT_PoolAnswer::failed;
}

bool KT_FileManGrell::process_ntf(KT_Msg* msg) {
    if (!msg) return true;
    // Comes before the stopped() test, so the records still follow the workers while the pool is
    // stopped.
    if (!grell_info_.process_ntf(msg)) return false;
    if (stopped()) return true;
    if (const auto* ctrl = dynamic_cast<const KT_MsgReqLogCtrl*>(msg)) {
        switch (static_cast<std::uint32_t>(ctrl->cmd())) {
            case 1: return add_task(KT_FileReqTaskPause(ctrl->id(), true));
            case 2: return add_task(KT_FileReqTaskPause(ctrl->id(), false));
            case 3: return add_task(KT_FileReqTaskCancel(ctrl->id(), false, true));
            default: return true;
        }
    }
    if (const auto* log = dynamic_cast<const KT_MsgSessLog*>(msg);
        log && log->log().type() == KT_SESS_LOG_KEEP_ALIVE) {
        // The keep-alive line is already in the worker's log by now; a request for that worker is
        // queued only while the informer is visible.
        if (!informer().visible()) return true;
        std::uint32_t id = 0;
        return add(new KT_FileReqUMan(informer(), log->id(), KT_MANAGE_KEEP_ALIVE, KT_String()),
                   nullptr, nullptr, KT_REQ_STAT_QUEUED, &id);
    }
    return true;
}
