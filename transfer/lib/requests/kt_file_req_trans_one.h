// KT_FileReqTransOne: the part that the transfer requests working on one file manager share
// (rename and move, delete, make directory): the journal that is the request's error handler,
// the file manager (not owned), the journal file made when the request enters its queue and
// deleted when the queue's rules remove it, and the binding of a request rebuilt from its
// journal to the file manager the journal names. A transfer worker (engine/kt_grell_trans.h)
// executes the requests; each kind says what it works on.
//
// A kind derives from a holder of its journal first and from this class second, so that its
// journal exists before the request base that reports to it:
//
//     class KT_FileReqTransRm : private kt_detail::KT_TransOneLogHolder<KT_TransLogTransRm>,
//                               public KT_FileReqTransOne { ... };
//
// Families: the worker makes each subfolder of a delete, rename or set-permissions request a
// child request of the same kind with a journal of its own, linked to the parent journal's record
// of that folder (the record names the child's journal). A child runs on the worker of its parent
// (which pops it from the queue) or, while the family's usage is below max_child_usg, on a worker
// of its own; it is hidden, writes no result file, counts its failures against its top request's
// error limit and waits, rebuilt at start, until its parent's worker restarts it. A child outlives
// its parent only to be removed: the parent's end releases it (delete forced).
//
// Lock order: the request's status lock, then the journal's lock; the family lock
// (KT_TransFamily::lock) is taken alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_req_trans_ops.h"
#include "requests/kt_trans_family.h"
#include "requests/kt_trans_log_trans.h"

namespace kt_detail {
// Holds a request's journal so that it is built before the request base.
template <class Log>
struct KT_TransOneLogHolder {
    template <class... Args>
    explicit KT_TransOneLogHolder(Args&&... args) : log_(std::forward<Args>(args)...) {}
    // Read by the request's const answers (the journal takes its own lock).
    mutable Log log_;
};
}  // namespace kt_detail

class KT_API KT_FileReqTransOne : public KT_FileReq,
                                  public KT_FileReqTransOps,
                                  public KT_TransFamily {
public:
    // The journal file stays: a request deleted when its queue ends resumes from it at the next
    // start.
    ~KT_FileReqTransOne() override;

    // The file manager the request works on (null for a rebuilt request not bound yet).
    KT_FileReqMan* man() const { return man_; }
    // The identity of the file manager, kept in the journal for a restart; set before the
    // request is added.
    virtual void set_man_id(const KT_FileManId& id) = 0;
    virtual KT_FileManId man_id() const = 0;

    bool trans() const override { return true; }
    KT_FileReqTransOps* trans_ops() override { return this; }
    // Creates the journal file; false (the queue ends the request with an error) when it cannot
    // be created.
    bool req_preadd() override;
    // Removed by the queue's rules: the journal file is deleted.
    bool req_prerm() override;
    // A new top request tells the manager's windows that its history changed.
    bool req_initialized() override;
    // So does a top request restarted from a final status, which first starts its journal anew
    // (its children are released for removal, their journals deleted); a child goes on from its
    // journal.
    bool restart(KT_Stoppable* parent, KT_FileReqObs* obs) override;
    // A child counts its failures against its top request's error limit; once that refuses, the
    // child is skipped for too many errors.
    bool can_retry() override;
    bool can_process(KT_REQ_STAT status) const override;
    // A task aimed at a request of the family reaches its children too when it follows
    // families (information, history, skipping an error, parameters); KT_TASK_ALL,
    // KT_TASK_ACTIVE and KT_TASK_HISTORY select top requests.
    bool run_task(const KT_FileReqTask& task, std::uint32_t& child_id) override {
        return fam_run_task(task, child_id);
    }
    // A subfolder's request whose parent folder was skipped on the user's request is skipped
    // with it.
    KT_REQ_SKIP skip_reason() const override { return fam_skipped(); }
    bool req_prestart() override;
    bool req_preterm() override;
    // A child of the family goes only once its parent is gone or released it.
    bool can_del() const override;
    // A finished top request on a manager has the request's queue ask whether anything
    // unprocessed still uses the manager (the answer goes to the file-manager pool's informer).
    bool req_processed() override;
    // `value`: whether the request resumes by itself at the next start (the queue's resume kinds
    // hold the kind's bit). A request of these kinds can always be resumed.
    bool resume(bool& value) override;
    // A child request (one a copy made, such as the delete of its temporary files) is hidden.
    bool hidden() const override { return is_child(); }
    // The scheduled start of the parameters, unset without one.
    KT_Time tm_start_susp() const override { return jlog_.tm_start(); }
    bool req_cancelled() override {
        note_cancelled();
        return true;
    }
    // A child runs on the worker of its parent, which pops it from the queue, or on a worker of
    // its own.
    bool own_grell() const override { return is_child(); }
    bool pop_unproc_req(std::uint32_t parent_id) const override {
        return parent_id != 0 && parent_id_.load() == parent_id;
    }
    // Makes the request a child of a copy request with that id (the delete of an edit's
    // temporary files).
    void set_parent_id(std::uint32_t id) {
        parent_id_ = id;
        by_copy_ = true;
    }
    // Whether a copy request made the request (set_parent_id).
    bool by_copy() const { return by_copy_.load(); }
    // Makes the request a child of a request of its family (a subfolder's request).
    void set_parent(KT_FileReqTransOne* parent);
    // The child of this request whose journal has that name; null when none.
    KT_FileReqTransOne* child_of(const KT_String& journal_name);
    // The id of the top request of the family (its own for a top request).
    std::uint32_t id_master() const;
    // A subfolder's request ends with the highest reason why its entries stayed (KT_REQ_SKIP),
    // which its parent learns; an earlier reason stays. Nothing for other requests.
    void keep_skip(std::uint32_t skip);
    // How many requests of the family may run at once: the manager's worker count (0: no
    // limit, also without a manager).
    std::uint32_t max_child_usg() const;
    // Takes a child of its kind rebuilt from its journal when a record of this journal names that
    // journal.
    bool reg_child(KT_FileReq* child, bool running) override;
    // The information names the manager (no second one) and the kind's path; `src` and `dst`,
    // where given, receive the kind's sets.
    void adj_info(KT_FileReqInfo& info, KT_TransFileSet* src, KT_TransFileSet* dst) override;

    // ---- KT_FileReqTransOps ----
    bool is_child() const override { return parent_id_.load() != 0 || jlog_.has_link(); }
    std::uint32_t parent_id() const override { return parent_id_.load(); }
    bool is_hist() const override;
    bool check_hist() override { return !hist_due(*this) || set_hist(true); }
    // Records the history mark; the manager's windows are told that the history changed.
    bool set_hist(bool on) override;
    void journal_msg(const KT_String& text) override;
    // Answers a log query through the journal; the message goes to the log informer.
    bool get_log(KT_FileReq* req, std::uint32_t query, std::uint8_t flags, KT_PROC_CHECK check,
                 KT_FileReqInfo* info) override;
    // Pauses, resumes or skips one entry of the log in the journal.
    bool log_cmd(std::uint32_t seq, KT_REQ_LOG_CTRL_CMD cmd) override;
    // The request's own information, then the journal's (label, times, last error).
    void get_info(KT_FileReqInfo& info) const override;
    // The status also goes to the request log on display.
    bool req_status_changed() override;
    // The user asked to skip the entry in error: the next failure of an entry asks whether to
    // skip it (KT_TransWalk::failed). The task that asks reaches the children too.
    bool req_skip_err() override {
        fam_req_skip_err();
        return true;
    }
    // Asks the user interface for a browse window on the manager.
    bool req_browse() override;
    // Takes the record over (a record of the request's kind replaces the parameters); the sets
    // change while the request neither runs nor is paused.
    bool set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                    const KT_TransFileSet& dst) override;
    KT_FileReqTransParams* clone_params() const override;
    // A kind that can be cloned for an entry overrides it; the others make none.
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>&) override { return nullptr; }
    bool ds_involved(const KT_DsId& ds) const override;
    bool man_involved(const KT_FileManId& man) const override;
    KT_FileReqQueue* man_src() const override { return man_; }
    KT_FileReqQueue* man_dst() const override { return man_; }
    KT_TransLogTrans* journal() override { return &jlog_; }
    KT_FileReq* req_root() override { return &fam_root(); }
    // The file manager named by the journal must run; what the request works on comes from the
    // journal.
    bool bind_mans(KT_TransManLookup& lookup) override;

protected:
    KT_FileReqTransOne(KT_TransLogTrans& log, KT_FileReqMan* man);

    // The kind's bit of the resume kinds.
    virtual std::uint16_t resume_bit() const = 0;
    // The path the information names, and the kind's sets (`src`, `dst` may be null).
    virtual KT_PathDef info_path() const = 0;
    virtual void info_sets(KT_TransFileSet* /*src*/, KT_TransFileSet* /*dst*/) const {}
    // For op_word: with a manager bound, the description is `head` followed by the manager's
    // text "[<prefix> #<instance>]" (a blank between them when the head is not empty); without
    // one the path's text. Returns the word.
    const char16_t* describe_on_man(const KT_String& head, const KT_PathDef& path,
                                    const char16_t* word);
    // The head of a description: the last name of the path, empty for a path without names.
    static KT_String last_name(const KT_PathDef& path);

    // The kind's sets changed (set_params) or were read back (bind_mans): the request takes
    // them from its journal.
    virtual void sets_from_log() {}
    // The kind takes the sets; false when they are refused or unchanged.
    virtual bool take_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst) = 0;
    // For a clone: the names of `path` but the last extend `base` into `dir`; `names` gets the
    // last one. False for an empty path.
    static bool clone_set(const KT_PathDef& base, const KTTL::KT_ListVal<KT_String>& path,
                          KT_PathDef& dir, KTTL::KT_ListVal<KT_String>& names);
    // Whether two requests of the same kind work on the same data source (both bound).
    bool same_man(const KT_FileReqTransOne& other) const;
    // Whether both lists hold the same names in the same order (case as the manager says).
    bool same_names(const KTTL::KT_ListVal<KT_String>& a,
                    const KTTL::KT_ListVal<KT_String>& b) const;
    bool names_case() const { return man_ ? man_->case_sens() : true; }

private:
    // A manager notification of that kind through the queue's informer, with a queue and a
    // manager.
    bool man_ntf(std::uint32_t kind);

    KT_TransLogTrans& jlog_;
    std::atomic<std::uint32_t> parent_id_{0};
    std::atomic<bool> by_copy_{false};
    KT_FileReqMan* man_;
};
