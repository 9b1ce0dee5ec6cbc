/*
 * Runs the file managers and the transfer queue behind one registry. get_man finds a manager or
 * builds it from a data source's parameters in the tree; process_ntf passes a message to the tree,
 * then to the transfer manager, and then acts on manager notices itself. mans_ is guarded by the
 * recursive lock l_reg_, which look-ups take again inside a registration; registered managers are
 * destroyed after that lock is released. Shut-down has a fixed order: the queue ends, the holds of
 * restored requests are given back, and then the managers are deleted.
 */
#include "facade/kt_fman_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "core/kt_log.h"
#include "core/kt_stat.h"
#include "core/kt_thread.h"
#include "engine/kt_file_man_common.h"
#include "engine/kt_file_man_std.h"
#include "engine/kt_file_trans_man.h"
#include "engine/kt_grell_trans.h"
#include "engine/kt_protocol_engine.h"
#include "model/kt_ds_fvrt.h"
#include "model/kt_ds_pool.h"
#include "model/kt_ds_tree.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_trans_req_kinds.h"

// The pool as the data-source tree sees it.
class KT_FileManPool::DsView : public KT_DsPool {
public:
    // Stores the reference and nothing more, so the view can be made while the pool's own
    // constructor is still running.
    explicit DsView(KT_FileManPool& pool) : pool_(pool) {}

    KT_Informer* informer() override { return &pool_.trans_man_->informer(); }
    const KT_DsTreeView* tree() const override { return pool_.tree_.get(); }
    bool has_man(const KT_FileManId& id) const override { return pool_.find_man(id) != nullptr; }
    bool man_visible(const KT_FileManId& id) const override { return pool_.man_visible(id); }
    bool man_nreqs(const KT_FileManId& id, std::uint32_t& n) const override {
        return pool_.man_nreqs(id, n);
    }
    bool contains_man(const KT_DsId& ds) const override { return pool_.contains_man(ds); }
    void notify_man(const KT_FileManId& id) override { (void)pool_.notify_man(id); }
    void drop_requests(const KT_DsId& ds) override { pool_.drop_requests(ds); }
    bool use_man(const KT_FileManId& id, bool use) override { return pool_.use_man(id, use); }
    void delete_zombies() override { (void)pool_.delete_zombies(); }
    bool man_req_settings(const KT_FileManId& id, KT_DsManReqSettings& out) const override {
        return pool_.man_req_settings(id, out);
    }
    void set_trans_opts(const KT_FileTransManOpts& opts) override {
        pool_.trans_man_->set_opts(opts);
    }

private:
    KT_FileManPool& pool_;
};

// Restored transfer requests bind to the running managers, made when needed.
class KT_FileManPool::Lookup : public KT_TransManLookup {
public:
    explicit Lookup(KT_FileManPool& pool) : pool_(pool) {}
    // A restored request holds its managers from now on (as a new one does), so that they are
    // never deleted under it. The request kinds of the journals do not give them back: the pool
    // does once the transfer queue has ended.
    KT_FileReqMan* get_man(const KT_FileManId& id) override {
        // The start paths are empty because a restored request names no folder to open. Null goes
        // back to the caller without a hold being recorded.
        KT_FileManCommon* man = pool_.get_man(id, KT_String(), KT_String());
        if (man) {
            man->use(true);
            // l_held_ guards the list alone. A manager is entered once per successful call, so two
            // requests on one manager give two entries and later two releases.
            std::lock_guard<std::mutex> g(l_held_);
            held_.push_back(man);
        }
        return man;
    }
    void release_all() {
        // The list is swapped out first, so release runs without l_held_ and a second call finds
        // nothing left to release.
        std::vector<KT_FileManCommon*> held;
        {
            std::lock_guard<std::mutex> g(l_held_);
            held.swap(held_);
        }
        for (KT_FileManCommon* man : held) man->release(true);
    }

private:
    KT_FileManPool& pool_;
    std::mutex l_held_;
    std::vector<KT_FileManCommon*> held_;
};

// The members are built in the order of their declaration: trans_man_ comes before tree_, which
// takes the address of its informer.
KT_FileManPool::KT_FileManPool()
    : trans_man_(std::make_unique<KT_FileTransMan>()),
      tree_(std::make_unique<KT_DsTree>(&trans_man_->informer())),
      ds_view_(std::make_unique<DsView>(*this)),
      lookup_(std::make_unique<Lookup>(*this)) {
    // Transfer requests run on transfer workers bound to the main informer.
    trans_man_->set_grell_factory(
        [](KT_Informer& informer) -> KT_Grell* { return new KT_GrellTrans(&informer); });
    // Published last, when the queue, the tree and the view that the adapter forwards to all
    // exist.
    KT_DsPool::set(ds_view_.get());
}

// The queue goes first because its requests work through the managers. local_check_ is declared
// before trans_man_ and would otherwise outlive it, so it is reset by hand. The log target is
// removed while trans_man_, whose informer identifies it, still exists.
KT_FileManPool::~KT_FileManPool() {
    trans_shutdown();
    delete_all();
    local_check_.reset();
    KT_DsPool::set(nullptr);
    KT_Thread::man().term();
    KT_LogMan::singleton().rm_log_target(KT_LogTargetStd(trans_man_->informer()));
}

KT_TransManLookup& KT_FileManPool::lookup() {
    return *lookup_;
}

void KT_FileManPool::cleanup() {
    trans_shutdown();
    delete_all();
}

void KT_FileManPool::trans_shutdown() {
    // close() must come before the release: until the queue has ended, a restored request may
    // still use the manager it holds.
    trans_man_->close();
    // The restored requests are gone with the queue.
    lookup_->release_all();
}

void KT_FileManPool::delete_all() {
    std::vector<std::unique_ptr<KT_FileManCommon>> doomed;
    {
        std::lock_guard<std::recursive_mutex> g(l_reg_);
        // From the swap on, look-ups find an empty registry, even while the managers are still
        // being destroyed below.
        doomed.swap(mans_);
    }
    // Newest first, outside the lock: a manager's destructor waits for its workers.
    while (!doomed.empty()) doomed.pop_back();
}

// ---- registry ----

KT_FileManCommon* KT_FileManPool::find_man(const KT_FileManId& id) const {
    // get_man calls this with l_reg_ already held, which is why the mutex is recursive. The lock
    // protects the search, not the manager returned.
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    for (const auto& man : mans_)
        if (man->id() == id) return man.get();
    return nullptr;
}

// Returns a copy, so the caller can walk the identities without the lock; a manager may be gone by
// the time its identity is used.
std::vector<KT_FileManId> KT_FileManPool::man_ids() const {
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    std::vector<KT_FileManId> ids;
    ids.reserve(mans_.size());
    for (const auto& man : mans_) ids.push_back(man->id());
    return ids;
}

KT_FileManCaps* KT_FileManPool::caps(KT_FileManCommon* man) {
    // The cast yields null both for a null manager and for one that does not implement
    // KT_FileManCaps.
    return dynamic_cast<KT_FileManCaps*>(man);
}

KT_FileTree* KT_FileManPool::tree_of(KT_FileManCommon* man) {
    // The protocol's engine row answers for the manager, so this code needs no case per protocol.
    // A null manager or one without a row gives null.
    const KT_ProtocolEngine* row = man ? KT_ProtocolEngine::of(*man) : nullptr;
    return row ? row->tree(*man) : nullptr;
}

unsigned KT_FileManPool::conns_of(KT_FileManCommon* man) {
    const KT_ProtocolEngine* row = man ? KT_ProtocolEngine::of(*man) : nullptr;
    return row ? row->conns(*man) : 0;
}

bool KT_FileManPool::contains_man(const KT_DsId& ds) const {
    // Both sides are compared as KT_DsId, which leaves the instance number out: any instance of
    // the data source counts.
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    return std::any_of(mans_.begin(), mans_.end(), [&ds](const auto& man) {
        return static_cast<const KT_DsId&>(man->id()) == ds;
    });
}

KT_FileManId KT_FileManPool::free_id(const KT_DsId& ds) const {
    if (!ds.valid()) return KT_FileManId();
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    // Only instances of this data source count as used. With 1, 2 and 4 taken the result is 3;
    // with 2 and 3 taken, or none, it is 1. The number is not reserved, so a caller that registers
    // it must keep l_reg_ held from here to the registration, as get_man does.
    std::vector<std::uint32_t> used;
    for (const auto& man : mans_) {
        const KT_FileManId id = man->id();
        if (static_cast<const KT_DsId&>(id) == ds) used.push_back(id.impl());
    }
    std::uint32_t n = 1;
    while (std::find(used.begin(), used.end(), n) != used.end()) ++n;
    return KT_FileManId(ds, n);
}

KT_FileManCommon* KT_FileManPool::get_man(const KT_FileManId& id, const KT_String& path_start,
                                          const KT_String& path_start_peer) {
    // One lock for the look-up and the registration: two threads asking for a new instance of
    // one data source get two instances.
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    KT_FileManId use = id;
    // An id with an instance number that is registered returns that manager and posts its creation
    // notice again; the start paths are then ignored. If the number is not registered, a manager
    // is created under exactly that number.
    if (id.valid_man()) {
        if (KT_FileManCommon* man = find_man(id)) {
            man->ntf_created();
            return man;
        }
    } else {
        use = free_id(id);
    }
    // free_id answers an empty identity for an invalid data source, so the check is needed after
    // both branches.
    KT_Stat st(use.valid_man(), KT_STAT_AT);
    if (!st) return nullptr;
    return create_man(use, path_start, path_start_peer);
}

// Expects l_reg_ to be held by the caller, get_man. Each failure returns before the registration,
// so the unfinished manager is destroyed by its unique_ptr and the registry stays as it was.
KT_FileManCommon* KT_FileManPool::create_man(const KT_FileManId& id, const KT_String& path_start,
                                             const KT_String& path_start_peer) {
    KT_Stat st(KT_STAT_INIT);
    KT_DsTreeNode* ds_node = nullptr;
    // The parameters are initialised on a clone, not on the tree's own node; ds_node receives the
    // node that init needs to go with it.
    std::unique_ptr<KT_DsTreeNode> copy =
        tree_->clone(static_cast<const KT_DsId&>(id), true, &ds_node);
    st = copy && ds_node && copy->params();
    if (!st) return nullptr;
    KT_FileManParams* params = copy->params();
    st = params->init(*tree_, ds_node);
    if (!st) return nullptr;
    const KT_ProtocolEngine* protocol = KT_ProtocolEngine::find(params->type());
    std::unique_ptr<KT_FileManCommon> man = protocol ? protocol->new_file_man(id) : nullptr;
    st = man != nullptr;
    if (!st) return nullptr;
    man->set_pool(&trans_man_->informer(), trans_man_.get());
    st = man->init(params);
    if (!st) return nullptr;
    man->set_paths_start(path_start, path_start_peer);
    // The raw pointer is taken before the move empties the unique_ptr. Registration comes before
    // announce(), so a look-up made in answer to the announcement finds the manager.
    KT_FileManCommon* made = man.get();
    mans_.push_back(std::move(man));
    made->announce();
    return made;
}

bool KT_FileManPool::notify_man(const KT_FileManId& id) {
    std::lock_guard<std::recursive_mutex> g(l_reg_);
    for (const auto& man : mans_)
        if (man->id() == id) man->ntf_created();
    // True even when no manager matched: having nobody to notify is not a failure.
    return true;
}

bool KT_FileManPool::upd_params(const KT_DsTreeNode* node, const KT_LoginData* ldata) {
    KT_Stat st(node != nullptr, KT_STAT_AT);
    if (!st) return false;
    // Nodes other than instances are descended into, so a call on a folder reaches the instances
    // of the data sources under it. The first failure ends the walk; managers updated before it
    // keep their new settings.
    for (const auto& child : node->list()) {
        if (child->type() != KT_DS_NODE_MAN_INST) {
            st = upd_params(child.get(), ldata);
            if (!st) return false;
            continue;
        }
        KT_FileManCommon* man = find_man(child->id());
        if (!man) continue;
        // The parameters belong to the data source, so the parent node is cloned, not the
        // instance. The clone is made anew for each running instance.
        std::unique_ptr<KT_DsTreeNode> copy = tree_->clone(node, true);
        st = copy && copy->params();
        if (!st) return false;
        st = copy->params()->init(*tree_, node);
        if (!st) return false;
        // Login data goes into the clone alone; the tree's node is not changed by it.
        if (ldata) copy->params()->set_ldata(*ldata, true);
        const KT_FileManId was = man->id();
        const KT_DsId now = copy->id();
        // The data source's identity may have changed since the manager was made. In that case the
        // instance node is renumbered as well as the manager, because the two are matched by
        // identity; a null first argument to set_params means the identity stays.
        const bool moved = !(now == static_cast<const KT_DsId&>(was));
        if (moved) {
            if (auto* inst = dynamic_cast<KT_DsTreeNodeManInst*>(child.get())) inst->updt_id(now);
        }
        st = man->set_params(moved ? &now : nullptr, copy->params());
        if (!st) return false;
    }
    return true;
}

bool KT_FileManPool::delete_zombies() {
    std::vector<std::unique_ptr<KT_FileManCommon>> doomed;
    {
        std::lock_guard<std::recursive_mutex> g(l_reg_);
        // Counting down keeps the index right across erase: of three managers, erasing number 1
        // moves number 2 into its place, and that one was already checked.
        for (std::size_t i = mans_.size(); i-- > 0;) {
            KT_FileManCommon* man = mans_[i].get();
            man->wake();
            // Users and busy connections are both tested, since either one alone must keep the
            // manager alive.
            if (man->nreqs(nullptr) != 0) continue;
            if (conns_of(man) != 0) continue;
            doomed.push_back(std::move(mans_[i]));
            mans_.erase(mans_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // Deleted outside the lock (a manager's destructor waits for its workers), newest first.
    doomed.clear();
    return true;
}

bool KT_FileManPool::man_stopped(KT_FileManCommon* man) {
    if (!man->stopped()) man->stop(KT_STOP_2);
    return !man->running();
}

bool KT_FileManPool::stop(unsigned wait_ms) {
    // One deadline covers the whole call. With 50 ms, a queue that needs 30 ms leaves 20 ms for
    // all managers together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    const auto left_ms = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped before the cast: 5 ms past the deadline would otherwise turn from -5 into a huge
        // unsigned wait.
        return static_cast<unsigned>(std::max<std::int64_t>(0, left.count()));
    };
    // The host polls this method, so a stop is requested only where none has been yet. A false
    // result means call again.
    if (!trans_man_->stopped()) trans_man_->stop(KT_STOP_2);
    // The queue thread ends as soon as its requests have let go: waited for, not slept on.
    if (!trans_man_->wait_term_for(left_ms())) return false;
    trans_shutdown();
    std::vector<KT_FileManCommon*> mans;
    {
        std::lock_guard<std::recursive_mutex> g(l_reg_);
        // Every manager is asked to stop before any is waited for, so they wind down side by side
        // instead of one after another.
        for (const auto& man : mans_) {
            if (!man->stopped()) man->stop(KT_STOP_2);
            mans.push_back(man.get());
        }
    }
    // Outside the registration lock (a manager's thread may take it on its way out); managers
    // are deleted only on this thread, so the pointers stay valid.
    bool all = true;
    // After the first manager that misses the deadline the rest are not waited for; the next poll
    // checks them.
    for (KT_FileManCommon* man : mans)
        if (all) all = man->wait_term_for(left_ms());
    return all;
}

KT_FileManCommon* KT_FileManPool::local_check_man() {
    // Kept outside mans_, so look-ups, stop and delete_zombies do not see it. It is stored only
    // after init succeeded, so a failed attempt is repeated on the next call.
    if (local_check_) return local_check_.get();
    KT_DsTreeNode* local = tree_->find(KT_DS_NODE_STD, false);
    KT_Stat st(local != nullptr && local->params() != nullptr, KT_STAT_AT);
    if (!st) return nullptr;
    auto man = std::make_unique<KT_FileManStd>();
    st = man->init(local->params());
    if (!st) return nullptr;
    local_check_ = std::move(man);
    return local_check_.get();
}

// ---- what the tree asks ----

bool KT_FileManPool::man_visible(const KT_FileManId& id) const {
    KT_FileManCommon* man = find_man(id);
    return man && man->visibility() == KT_FILE_MAN_VIS_SHOWN;
}

bool KT_FileManPool::man_nreqs(const KT_FileManId& id, std::uint32_t& n) const {
    // On false n is left untouched, so the caller must check the result before reading it.
    KT_FileManCommon* man = find_man(id);
    if (!man) return false;
    n = man->nreqs(nullptr);
    return true;
}

void KT_FileManPool::drop_requests(const KT_DsId& ds) {
    (void)trans_man_->add_task(KT_FileReqTaskDeleteInvolved(ds));
}

bool KT_FileManPool::use_man(const KT_FileManId& id, bool use) {
    KT_FileManCommon* man = find_man(id);
    if (!man) return false;
    // Holds taken here pass false, while those of restored requests pass true; use and release
    // must be paired with the same flag.
    if (use)
        man->use(false);
    else
        man->release(false);
    return true;
}

bool KT_FileManPool::man_req_settings(const KT_FileManId& id, KT_DsManReqSettings& out) const {
    KT_FileManCommon* man = find_man(id);
    if (!man) return false;
    // A manager without a directory tree leaves the three filter fields of out as the caller set
    // them; the transfer mode and mfrag are filled in either way.
    if (KT_FileTree* tree = tree_of(man)) {
        out.tree_filter_on = tree->use_filter();
        out.filter_for_reqs = tree->req_filter();
        out.filter = tree->filter();
    }
    out.tmode = static_cast<std::uint8_t>(man->tmode());
    out.mfrag = man->mfrag();
    return true;
}

// ---- notifications ----

bool KT_FileManPool::process_ntf(KT_Msg* msg) {
    KT_Stat st(msg != nullptr, KT_STAT_AT);
    if (!st) return false;
    // A failure in the tree or the transfer manager ends the routing, and the later stages do not
    // see the message.
    st = tree_->process_ntf(*msg);
    if (!st) return false;
    st = trans_man_->process_ntf(msg);
    if (!st) return false;
    if (msg->type() != KT_MSG_MAN_NTF) return true;
    const auto* ntf = static_cast<const KT_MsgManNtf*>(msg);
    // Switching on the plain number lets values without a case of their own fall through to
    // default, which accepts them.
    switch (static_cast<std::uint32_t>(ntf->ntf())) {
        case std::uint32_t{KT_MAN_NTF_DESTROYED}: {
            if (!deltemp_) return true;
            // Instance 0 addresses the data source itself, as running instances are numbered from
            // 1. A node that is already gone counts as success.
            KT_DsTreeNode* node = tree_->find(KT_FileManId(ntf->id(), 0));
            bool removed = false;
            return !node || tree_->deltemp_node(node, removed);
        }
        case std::uint32_t{KT_MAN_NTF_RELEASED}:
            // The check is queued as a task for the transfer manager instead of being run here.
            return trans_man_->add_task(KT_FileReqTaskVisChck(&trans_man_->informer(), ntf->id()));
        case std::uint32_t{KT_MAN_NTF_SHOWN}:
        case std::uint32_t{KT_MAN_NTF_HIDDEN}: {
            KT_FileManCommon* man = find_man(ntf->id());
            return !man || man->process_ntf(msg);
        }
        case std::uint32_t{KT_MAN_NTF_IDLE}:
            // This deletes managers, so the router must run on the host's thread, the only one
            // allowed to do that.
            return delete_zombies();
        case std::uint32_t{KT_MAN_NTF_REFUSED}: {
            // The user refused the server or the login: no more requests until restored.
            if (KT_FileManCommon* man = find_man(ntf->id())) man->set_blocked(true);
            return true;
        }
        default:
            return true;
    }
}
