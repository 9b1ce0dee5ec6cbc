// KT_FileReq: the unit of work of the transfer library. A caller creates a request and hands it to
// a request queue (KT_FileReqMan::add), which owns it from then on, gives it an id, orders it,
// starts it on a worker and deletes it once it is finished and no longer wanted.
//
// The status machine (KT_REQ_STAT): 0 queued, 1 running, 2 paused, 4 suspended until a start
// time, 5 restarting after a lost connection, 6 ready, 7 error and 8 cancelled are final. Every
// change goes through `set_status` under the status lock; the hooks it calls (`req_processed`,
// `req_cancelled`, `req_status_changed`) run with that lock held and must not change the status
// of the same request again. Lock order: a request's status lock, then its queue's registration
// lock.
//
// KT_FileReqObs lets a thread wait for a request: its event is signalled when the request takes a
// final status, and it then holds that status, the skip reason and the data of the change.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "core/kt_err_handler.h"
#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_stoppable.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"
#include "model/kt_file_req_info.h"
#include "model/kt_req_types.h"

class KT_FileReq;
class KT_FileReqQueue;
class KT_FileReqTask;
class KT_FileReqTransOps;
class KT_Informer;
class KT_TransFileSet;

// What accompanies a final status for the observer.
struct KT_API KT_FileReqObsData {
    std::uint32_t value = 0;
    KT_String text;
};

// A completion observer, owned by whoever waits. Its event is manual-reset and starts signalled;
// a request that takes the observer resets it and signals it with its final status.
class KT_API KT_FileReqObs {
public:
    KT_FileReqObs() = default;
    KT_FileReqObs(const KT_FileReqObs&) = delete;
    KT_FileReqObs& operator=(const KT_FileReqObs&) = delete;

    // Completes a wait without a request: status 6, nothing skipped, no data.
    void set_ready();
    // Waits without a time limit for completion.
    void wait() { event_.wait(KT_INFINITE); }
    // True when the event is signalled within the time (not a timing rule: tests look without
    // waiting by passing 0).
    bool done(unsigned milliseconds = 0) { return !event_.wait(milliseconds); }

    KT_REQ_STAT status() const { return status_; }
    KT_REQ_SKIP skipped() const { return skipped_; }
    std::uint32_t value() const { return value_; }
    const KT_String& text() const { return text_; }
    // The request ended in error with a failure another attempt would only repeat
    // (KT_FileReq::set_final_fail), and why it failed (its error message; empty when it has
    // none).
    bool final() const { return final_; }
    const KT_String& why() const { return why_; }

private:
    friend class KT_FileReq;
    void prepare(KT_REQ_STAT status);
    void complete(KT_REQ_STAT status, KT_REQ_SKIP skipped, const KT_FileReqObsData& data,
                  bool final = false, const KT_String& why = KT_String());

    KT_Event event_{true, true};
    KT_REQ_STAT status_ = KT_REQ_STAT_QUEUED;
    KT_REQ_SKIP skipped_ = KT_REQ_SKIP_NONE;
    std::uint32_t value_ = 0;
    KT_String text_;
    bool final_ = false;
    KT_String why_;
};

class KT_API KT_FileReq : public KT_Stoppable {
public:
    explicit KT_FileReq(KT_ErrHandler& eh);
    KT_FileReq(const KT_FileReq&) = delete;
    KT_FileReq& operator=(const KT_FileReq&) = delete;
    // A request that never finished ends with status 7 and an end notification.
    ~KT_FileReq() override;

    // ---- identity and state ----
    std::uint32_t id() const { return id_.load(std::memory_order_acquire); }
    KT_REQ_STAT status() const { return status_.load(std::memory_order_acquire); }
    std::uint32_t err_cnt() const { return err_cnt_.load(std::memory_order_acquire); }
    KT_ErrHandler& eh() const { return eh_; }
    KT_FileReqQueue* man_resp() const { return queue_.load(std::memory_order_acquire); }
    KT_Stoppable* stop_resp() const { return parent_.load(); }
    // The queue's informer; null without a queue.
    KT_Informer* informer() const;
    KT_String descr() const;
    KT_Time tm_start_rest() const { return KT_Time(tm_rest_.load(std::memory_order_acquire)); }
    // The last run did everything it had to, and the request is not stopped.
    bool executed() const { return executed_.load() && !stopped(); }
    bool cancelled() const { return status() == KT_REQ_STAT_CANCELLED; }
    bool suspended() const { return status() == KT_REQ_STAT_SUSPENDED; }
    bool restarting() const { return status() == KT_REQ_STAT_RESTARTING; }
    bool processed() const { return processed(status()); }
    bool running() const { return running(status()); }
    static bool processed(KT_REQ_STAT s) { return kt_req_processed(s); }
    static bool running(KT_REQ_STAT s) { return kt_req_running(s); }
    bool fast_proc() const { return fast_proc_.load(); }
    bool del_forced() const { return del_forced_.load(); }
    bool dupl_found() const { return dupl_found_.load(); }
    // The request this one was cancelled in favour of as its duplicate (it joined that one);
    // 0 when none.
    std::uint32_t dupl_of() const { return dupl_of_.load(); }
    // Rebuilt from its journal at start, not yet ended: it holds the work of an interrupted run.
    bool restored() const { return restored_.load(); }
    bool req_reg() const { return req_reg_.load(); }
    bool busy_reg() const { return busy_reg_.load(); }
    // Whether the queue counts the request as active (neither paused nor ended) at present.
    bool counted_active() const { return counted_active_.load(); }
    // Carried by another request (a file handed over with a copy): bound to a queue but never in
    // it, so its status changes give the queue's thread nothing to do.
    bool carried() const { return carried_.load(); }
    // True when the queue exists and compares names case-sensitively.
    bool case_sens() const;
    const char16_t* op() const;
    KT_String prog() const;
    // The bytes done and the bytes in all (-1 unknown) that the progress text was made from.
    void prog_bytes(std::int64_t& done, std::int64_t& total) const;

    // ---- status texts ----
    // The text of the status; fills the display class and the highlight when asked. Ready reads
    // "Completed" when the display class is asked for.
    const char16_t* status_str(KT_REQ_TL* tl, KT_REQ_ADD* add) const {
        return status_str(status(), tl, add);
    }
    static const char16_t* status_str(KT_REQ_STAT status, KT_REQ_TL* tl, KT_REQ_ADD* add);
    // "Skipping (<reason>)" for the user, error and filter reasons; empty for the others.
    static KT_String skip_str(KT_REQ_SKIP skip);

    // ---- setters ----
    void set_err_msg(const KT_String& text);
    KT_String err_msg() const;
    void set_fast_proc() { fast_proc_ = true; }
    void set_skipped(KT_REQ_SKIP skip) { skipped_ = skip; }
    void set_req_reg(bool on) { req_reg_ = on; }
    void set_busy_reg(bool on) { busy_reg_ = on; }
    void set_counted_active(bool on) { counted_active_ = on; }
    void set_carried(bool on) { carried_ = on; }
    void set_dupl_found(bool on) { dupl_found_ = on; }
    void set_dupl_of(std::uint32_t id) { dupl_of_ = id; }
    void set_restored(bool on) { restored_ = on; }
    // No final status is taken from now on unless a change is forced.
    void set_no_term();
    // The request stays executed only while every call passes true.
    void set_executed(bool ok) {
        if (!ok) executed_ = false;
    }
    void reset_err_cnt();
    // Unsets the restart time, so a restarting request may run at the next pass.
    void start_rest() { tm_rest_ = -1; }
    // Wakes the queue thread.
    void req_proc();
    // With `check`, only when the queue exists and its auto_rm agrees.
    void set_del_forced(bool value, bool check, bool at_start);

    // Binds the request to the queue that accepted it (the queue calls it).
    void set_data(KT_FileReqQueue* queue, KT_Stoppable* parent, KT_FileReqObs* obs, bool suspended);
    // Binds a request that its caller runs on its own thread in place of the queue's worker (a
    // folder made or listed on the local file system): bound to the queue for its settings and
    // its informer, stopped and paused with `parent`, heard by `obs`, but carried (never in the
    // queue) and not listed: it is not one of the queue's requests, so it announces nothing.
    void bind_here(KT_FileReqQueue* queue, KT_Stoppable* parent, KT_FileReqObs* obs);
    // The only way to change the status. Pause (2) only from 0 or 1; resume (3) only from 2,
    // back to the status before the pause; a final status stays unless `reopen`; after
    // set_no_term a final status needs `force`. False when the change was refused.
    bool set_status(KT_REQ_STAT status, bool force = false,
                    const KT_FileReqObsData& data = KT_FileReqObsData(), bool reopen = false);
    // A suspended request becomes queued (forced).
    void start_susp(bool force);

    // ---- queue order ----
    // Higher priority first; within a priority the smaller order key first.
    bool operator<(const KT_FileReq* other) const;
    // Same place in the order (not the duplicate test).
    bool operator==(const KT_FileReq* other) const;

    // ---- virtual operations ----
    virtual const char16_t* op_word() = 0;
    virtual KT_REQ_TYPE type() const = 0;
    virtual bool req_started() { return true; }
    virtual bool req_processed();
    virtual bool req_cancelled() { return true; }
    virtual bool req_initialized();
    virtual bool req_status_changed();
    virtual bool req_err_cnt_changed() { return req_status_changed(); }
    virtual bool req_prog_perc_changed() { return req_status_changed(); }
    // The order key within a priority: the id.
    virtual std::uint32_t cmp_id() const { return id(); }
    // The duplicate test, called on the queued request with the added one: same type.
    virtual bool is_dupl(const KT_FileReq& added) const { return type() == added.type(); }
    // A hash of what `is_dupl` compares: requests that are duplicates of each other in one queue
    // have the same key.
    virtual std::size_t dupl_key() const { return type(); }
    // Whether this request, though ended, holds work that a duplicate added later carries on: the
    // queue then restarts it in the duplicate's place (as it does with one still running).
    virtual bool takes_up_dupl() const { return false; }
    // Whether such an ended request can carry on the duplicate's work as the duplicate asks for
    // it. When not, the queue removes the ended one with what it kept (it cannot be resumed) and
    // the duplicate starts anew.
    virtual bool takes_up_as(const KT_FileReq& /*added*/) const { return true; }
    virtual KT_REQ_PRIO priority() const { return KT_REQ_PRIO_NORMAL; }
    // The worker that must run the request, 0 for any.
    virtual std::uint32_t spec_grell() const { return 0; }
    virtual bool req_prestart() { return true; }
    virtual bool req_preterm() { return true; }
    // False makes the queue set status 7.
    virtual bool req_preadd() { return true; }
    virtual bool req_prerm() { return true; }
    virtual bool dupl_check() const { return true; }
    virtual bool trans() const { return false; }
    // The operations of a transfer request that tasks use; null for other requests.
    virtual KT_FileReqTransOps* trans_ops() { return nullptr; }
    virtual bool resume(bool& /*value*/) { return true; }
    virtual bool cnt_limit() const { return false; }
    virtual bool force_exec() const { return false; }
    virtual bool hidden() const { return false; }
    virtual bool can_del() const { return true; }
    // Returns once no status change of the request is in progress: a thread that set the final
    // status may still be in the hooks of that change when the queue takes the request out.
    void settle_status() { KT_LockGuard g(l_status_); }
    // Counts a failure; false once the limit is reached (no limit when it is 0), and false without
    // counting while the present failure is final (set_final_fail).
    virtual bool can_retry();
    // How many times one entry of a transfer request (a file, a folder, a deletion) is tried
    // again after it failed, before it is skipped: the queue's per-entry count (0: no limit of
    // its own, the request's retries bound it).
    std::uint32_t entry_retries() const;
    // The failure of the present attempt would only be repeated by another one (the server
    // refused to open a folder on a live connection): can_retry answers no until the next
    // attempt begins (reset_executed). A request that ends so marks its parent request too,
    // except a file's copy or a deletion: it tells its observer (KT_FileReqObs::final), and the
    // transfer skips that entry.
    void set_final_fail() { final_fail_ = true; }
    bool final_fail() const { return final_fail_.load(); }
    // Not suspended, of the status the queue is starting, and for status 5 due.
    virtual bool can_process(KT_REQ_STAT status) const;
    // Runs a processed request again (false for one that is not processed).
    virtual bool restart(KT_Stoppable* parent, KT_FileReqObs* obs);
    // Whether a task applies: its target is 0 or this request's id. `child_id` receives a child
    // that should get a copy of the task.
    virtual bool run_task(const KT_FileReqTask& task, std::uint32_t& child_id);
    // Whether a pop request of this parent may take this request.
    virtual bool pop_unproc_req(std::uint32_t /*parent_id*/) const { return false; }
    virtual bool own_grell() const { return false; }
    // Why the request left its work undone (its own reason, set_skipped).
    KT_REQ_SKIP skipped() const { return skipped_.load(); }
    // The reason the request reports to its observer when it ends: its own; a request of a
    // family may take one from its family.
    virtual KT_REQ_SKIP skip_reason() const { return skipped(); }
    virtual std::uint32_t max_err_cnt() const;
    virtual std::uint32_t ngrells_rsrv() { return 0; }
    virtual KT_String name() const { return KT_String(); }
    virtual void reset_executed();
    virtual void adj_info(KT_FileReqInfo& /*info*/, KT_TransFileSet* /*src*/,
                          KT_TransFileSet* /*dst*/) {}
    // Fills the request's own part of the snapshot (KT_FileReqInfo::init).
    virtual void get_info(KT_FileReqInfo& info) const;
    virtual void set_id(std::uint32_t id) { id_.store(id, std::memory_order_release); }
    // When a suspended request is to start; unset by default.
    virtual KT_Time tm_start_susp() const { return KT_Time(); }

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;
    void pause_done(bool paused) override;

    // The informer that carries this request's notifications: the queue's by default.
    virtual KT_Informer* ntf_informer() const { return informer(); }
    void set_prog(const KT_String& text, std::int64_t done = -1, std::int64_t total = -1);
    // The bytes behind the progress text change, the text and the notification wait for the
    // next set_prog (or the next notification of the request, which carries them).
    void set_prog_bytes(std::int64_t done, std::int64_t total);
    // Recomputes the operation word (with the description) when asked and sends a notification
    // of kind 0 (initial) or 1; a change notification that repeats the last one is dropped.
    // Neither is done for a request of a queue that nobody lists.
    void update_descr(bool refresh_op, bool initial);
    // Every destructor calls it first: status 7 for a request that never finished, then the end
    // notification; notifications are off afterwards.
    void set_term_status();
    // Stores the description (kinds call it from op_word; the operation lock is held there).
    void set_descr(const KT_String& text) { descr_ = text; }
    // Writes a path in the path syntax of the queue; false without a queue or when it cannot.
    bool path_text(const KT_PathDef& path, KT_String& text) const;
    // For op_word: the path written by the queue's syntax becomes the description (left as it
    // was without a queue); returns the word.
    const char16_t* describe(const KT_PathDef& path, const char16_t* word);
    // The names joined by ", " (see the definition for the rules).
    static KT_String descr_files(const KTTL::KT_ListVal<KT_String>& names, bool all,
                                 const KTTL::KT_ListVal<KT_String>* targets);
    // Hash helpers for dupl_key: a path's names, folded when names ignore case; mixing a value
    // into a seed.
    std::size_t path_key(const KT_PathDef& path) const;
    static void hash_mix(std::size_t& seed, std::size_t value);
    KT_FileReqObs* observer() const { return obs_.load(); }

private:
    void prepare_obs();

    mutable std::mutex l_prog_;
    mutable std::mutex l_op_;
    mutable std::mutex l_info_;  // the last information sent
    std::atomic<std::uint32_t> id_{0};
    KT_ErrHandler& eh_;
    const char16_t* op_ = nullptr;
    std::atomic<KT_REQ_STAT> status_{KT_REQ_STAT_QUEUED};
    KT_REQ_STAT status_before_pause_ = KT_REQ_STAT_QUEUED;
    std::atomic<std::uint32_t> err_cnt_{0};
    KT_String prog_;
    std::int64_t prog_done_ = -1;   // under l_prog_
    std::int64_t prog_total_ = -1;  // under l_prog_
    std::atomic<std::int64_t> tm_rest_{-1};
    // The last information sent (under l_info_), made by the first notification: a request of a
    // queue that nobody lists never sends one, and a copy makes two requests a file.
    std::unique_ptr<KT_FileReqInfo> last_info_;
    std::atomic<KT_FileReqObs*> obs_{nullptr};
    std::atomic<KT_REQ_SKIP> skipped_{KT_REQ_SKIP_NONE};
    bool ntf_on_ = true;
    // Whether the queue's requests are listed (KT_FileReqQueue::lists_reqs), taken at binding.
    std::atomic<bool> listed_{true};
    std::atomic<bool> req_reg_{false};
    std::atomic<bool> busy_reg_{true};
    std::atomic<bool> counted_active_{false};
    std::atomic<bool> carried_{false};
    std::atomic<bool> executed_{false};
    std::atomic<bool> final_fail_{false};
    std::atomic<bool> fast_proc_{false};
    bool term_ok_ = true;
    std::atomic<bool> del_forced_{false};
    std::atomic<bool> dupl_found_{false};
    std::atomic<std::uint32_t> dupl_of_{0};
    std::atomic<bool> restored_{false};
    KT_Lock l_status_;
    std::atomic<KT_FileReqQueue*> queue_{nullptr};
    std::atomic<KT_Stoppable*> parent_{nullptr};
    KT_String err_msg_;
    KT_String descr_;
};
