// KT_FileReqMan: the request queue of a file manager and of the transfer manager. It accepts
// requests and tasks from any thread; one queue thread moves added requests into the queue sorted
// by priority, cancels duplicates, applies tasks, turns pause flags into status changes, wakes
// suspended and restarting requests when they are due, deletes processed requests that the
// removal rules let go, and starts pop requests itself and every other request through its
// worker pool (KT_FileReqPool).
//
// The thread sleeps on the wake event (at most an hour, or until the next due time) and never
// polls: every added request or task, every status change and every pause signals it.
//
// Duplicates are found through an index of the unprocessed queued requests by their duplicate key
// (KT_FileReq::dupl_key), so adding a request costs the same whatever the queue holds.
//
// Lock order: a request's status lock, then the registration lock. The added lock is held while
// added requests move into the queue and while `add` appends; the queue itself is changed only on
// the queue thread (and by `cleanup` once the thread has ended).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_informer.h"
#include "core/kt_msg.h"
#include "core/kt_thread.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"
#include "model/kt_file_req_info_man.h"
#include "model/kt_file_tree.h"
#include "model/kt_fman_opts.h"
#include "model/kt_protocol.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_task.h"
#include "requests/kt_req_pool.h"
#include "requests/kt_req_queue.h"

class KT_API KT_FileReqMan : public KT_Thread,
                             public KT_MsgProcessor,
                             public KT_FileReqQueue,
                             public KT_FileTreeLinks,
                             public KT_FileReqInfoQueue {
public:
    // Reads the current time; tests install their own.
    using Clock = std::function<KT_Time()>;

    // The longest the thread sleeps when something is due later.
    static constexpr unsigned kMaxWakeMs = 3600000;

    KT_FileReqMan();
    KT_FileReqMan(const KT_FileReqMan&) = delete;
    KT_FileReqMan& operator=(const KT_FileReqMan&) = delete;
    // Subclasses call shutdown() in their destructors, while their overrides still exist.
    ~KT_FileReqMan() override;

    // ---- requests and tasks ----
    // Takes the request over in every case. Gives it the next id (1 after 4294967295, never 0),
    // binds it (parent: `parent`, or the queue) and sets the initial status (4: suspended). False
    // when the request is null, or refused (a blocked queue takes only requests that force
    // execution): a refused request is deleted and must not be touched again.
    bool add(KT_FileReq* req, KT_Stoppable* parent, KT_FileReqObs* obs, KT_REQ_STAT status,
             std::uint32_t* id_out) override;
    // Queues a clone of the task; false on a stopped queue.
    bool add_task(const KT_FileReqTask& task);
    // Queues a link-resolution request for a link its file tree was shown (KT_FileTreeLinks).
    bool resolve_link(const KT_PathDef& path, const KT_String& target) override;
    // ---- KT_FileReqInfoQueue: the tasks its model of the request information asks for
    bool queue_delete(std::uint32_t id, bool check) override;
    bool queue_hist(std::uint32_t id) override;
    std::uint32_t shown_log() override;

    // ---- the thread ----
    // Stops the queue (kind 2), waits for the thread and the users and deletes every request and
    // task; idempotent.
    void shutdown();
    void wait_term() override;
    // Waits for the thread and the users, then deletes every request and task.
    void cleanup();
    // One turn of the thread without its wait: the empty check (which restarts ids at 1), then a
    // pass. For callers that drive a queue whose thread is not started.
    bool run_once();
    // The time-out of the thread's next wait in milliseconds (KT_INFINITE: none).
    unsigned wake_timeout() const { return wake_timeout_.load(); }

    // ---- settings and state ----
    void set_pool(KT_FileReqPool* pool) { pool_ = pool; }
    void set_clock(Clock clock);
    void set_start_on_demand(bool on) { start_on_demand_ = on; }
    void set_blocked(bool on) { blocked_ = on; }
    bool blocked() const { return blocked_.load(); }
    bool cur_dir() const { return cur_dir_.load(); }
    void set_inf_all_proc(bool on);
    bool all_proc();
    // Whether the queue or the added list holds any request.
    bool contains_reqs();
    std::uint32_t nreg();
    // Signalled while the registered requests do not exceed max_reg.
    KT_Event& capacity_event() { return cap_event_; }
    // Copies the case rule of the path syntax into the case-sensitive flag.
    bool update_case_sens();
    KT_PathMan man_path() const { return opts().man_path(); }

    // ---- users of the manager ----
    // The usage count, and the bound count when asked.
    std::uint32_t nreqs(std::uint32_t* bound);
    void use(bool bound);
    // One user is gone (bound: a transfer request that bound the manager).
    void release(bool bound);

    // ---- KT_FileReqQueue ----
    KT_Informer& informer() override { return informer_; }
    bool auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) override;
    void update_reg(KT_FileReq* req) override;
    void wake() override { wake_event_.set(); }
    bool case_sens() const override { return case_sens_.load(); }
    KT_Time now() const override;
    void set_cur_dir(bool known) override { cur_dir_ = known; }
    std::uint32_t ngrells_rsrv() override { return 0; }
    bool unreachable() const override { return unreachable_.load(); }
    void set_unreachable(bool on) override { unreachable_ = on; }

    // Whether this is the transfer manager.
    virtual bool trans_man() const { return false; }
    // The transfer manager's requests are always listed; a file manager's only while file
    // managers' request lists are kept (set_man_lists).
    bool lists_reqs() const override { return trans_man() || man_lists(); }
    // Whether the file managers' request lists are kept: on by default (the client shows one in
    // each file manager's window). A host that shows none (tvx-run) switches it off; the requests
    // of a file manager's queue (every file's copy steps among them) are then neither described
    // nor announced, since nobody would read their notifications. Set before requests are added.
    static void set_man_lists(bool on) { man_lists_.store(on, std::memory_order_relaxed); }
    static bool man_lists() { return man_lists_.load(std::memory_order_relaxed); }
    // The number of finished requests kept in the history, 0 for no limit.
    std::uint32_t hist_max() override { return 0; }

    // Whether a request of the type, added as the child of a request that waits for it, runs on
    // the waiting thread (run_here) in place of a worker: where the work needs no connection and
    // a hand-over to a worker and back would cost more than the work. None by default.
    virtual bool runs_here(KT_REQ_TYPE /*type*/) const { return false; }
    // Runs such a request, bound to this queue with `parent` and `obs`, to its end.
    virtual void run_here(std::unique_ptr<KT_FileReq> /*req*/, KT_FileReq& /*parent*/,
                          KT_FileReqObs& /*obs*/) {}

    // The protocol of the data source whose files the queue works on; null for the transfer
    // manager and for a queue of no data source.
    virtual const KT_Protocol* protocol() const { return nullptr; }
    // Whether that protocol has the capability; false without a protocol.
    bool can(KT_PROTO_CAP cap) const {
        const KT_Protocol* p = protocol();
        return p && p->can(cap);
    }
    // The operations during which the data source locks its files (the lock setting's bits;
    // bit 0 copies); 0 for a data source that takes no locks.
    virtual std::uint16_t lock_auto_bits() const { return 0; }
    // The address and the document paths of the data source's site map; false for a data
    // source that keeps none.
    virtual bool site_map_docs(KT_String& /*addr*/, std::vector<KT_String>& /*docs*/) const {
        return false;
    }

protected:
    bool run() override;
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

    // One pass: tasks in, added requests into the queue, tasks applied, statuses and due times.
    virtual bool process_queue();
    // Starts pop requests, then hands requests of the status to the pool.
    virtual bool start_reqs(KT_REQ_STAT status);
    // Hook when an added request duplicates one that is not queued any more.
    virtual void dupl_added(KT_FileReq* /*existing*/, KT_FileReq* /*added*/) {}
    // Hook when one of two duplicates ends cancelled and the other does its work: whoever waits
    // for the outcome of `gone` gets that of `doer`.
    virtual void dupl_answers(KT_FileReq* /*doer*/, KT_FileReq* /*gone*/) {}
    // Hook after a bound request released the manager.
    virtual void nreqs_changed() {}
    // Hook after a processed request was deleted.
    virtual void req_removed(std::uint32_t /*id*/) {}
    // Hook after added requests were moved into the queue (not while stopped).
    virtual void queue_updated() {}
    virtual void req_reg_changed(KT_FileReq* /*req*/, bool /*registered*/) {}
    // Hook when a request begins to count as active (waiting or running) and when it stops
    // (paused or ended). Called on the thread that changed the status, under the registration
    // lock: it must not block.
    virtual void req_active(KT_FileReq* /*req*/, bool /*active*/) {}
    // Limit of registered requests, 0 for none.
    virtual std::uint32_t max_reg() { return 0; }
    virtual bool thread_end() { return true; }
    virtual void opts_changed() {}

    // The accepted requests in queue order; only the queue thread changes them.
    KTTL::KT_ListPtrSrt<KT_FileReq>& queue() { return queue_; }
    // Runs `f` on the list of added requests that have not entered the queue yet, under the
    // added lock (for start-up steps that run before the thread).
    template <class F>
    void with_added(F&& f) {
        KT_LockGuard g(l_added_);
        f(added_);
    }

private:
    // Step 1 of the thread: restarts ids on an empty queue; true when the thread is to end.
    bool check_idle();
    bool pass();
    void move_added();
    // The duplicate test and the pre-add hook of a request that enters the queue.
    void check_added(KT_FileReq* req);
    // An interrupted request restored from its journal that the added one asks for otherwise
    // (its takes_up_as refuses it): it is cancelled and goes with what it kept, and the added
    // request is held back until it has left the queue.
    void replace_restored(KT_FileReq* restored, KT_FileReq* added);
    // Whether the request still waits for the one it replaces to leave the queue.
    bool held_back(KT_FileReq* req);
    // Replaces the queue's content by requests already in queue order.
    bool set_queue(const std::vector<KT_FileReq*>& ordered);
    KT_FileReq* find_dupl(KT_FileReq* added);
    void index_add(KT_FileReq* req);
    void index_remove(KT_FileReq* req);
    void reindex();
    void apply_tasks();
    void visit_statuses();
    bool remove_processed();
    void start_pops(KT_REQ_STAT status);
    static void lower_timeout(unsigned& timeout, std::int64_t seconds);

    KT_Lock l_added_;
    KT_Lock l_complete_;
    KT_Lock l_reg_;
    KT_Lock l_tasks_;
    KT_Lock l_usage_;
    KT_Event cap_event_{true, true};
    KT_Event wake_event_{true, false};
    KT_Event release_event_{true, false};
    std::uint32_t nusage_ = 0;
    std::uint32_t nbound_ = 0;
    std::atomic<unsigned> wake_timeout_{0};
    std::atomic<bool> case_sens_{true};
    std::uint32_t id_counter_ = 0;
    KT_Informer informer_{false};
    std::uint32_t nreg_ = 0;
    KTTL::KT_ListPtrSrt<KT_FileReq> queue_;
    // The queue's length for other threads (only the queue thread changes the queue).
    std::atomic<unsigned> nqueued_{0};
    KTTL::KT_ListPtr<KT_FileReq> added_;
    KTTL::KT_ListPtr<KT_FileReqTask> tasks_;
    KTTL::KT_ListPtr<KT_FileReqTask> tasks_in_;
    // Queued requests that look for duplicates, by duplicate key; queue thread only.
    std::unordered_multimap<std::size_t, KT_FileReq*> dupl_index_;
    // Added requests held back, each with the id of the restored request it replaces; queue
    // thread only.
    std::unordered_map<KT_FileReq*, std::uint32_t> replacing_;
    std::atomic<bool> rekey_{false};
    std::atomic<bool> start_on_demand_{false};
    bool inf_all_proc_ = false;
    bool all_proc_ = false;
    std::atomic<bool> cur_dir_{false};
    std::atomic<bool> blocked_{false};
    std::atomic<bool> unreachable_{false};
    std::atomic<bool> shut_down_{false};
    KT_FileReqPool* pool_ = nullptr;
    Clock clock_;
    static inline std::atomic<bool> man_lists_{true};
};
