// The fifteen kinds of request tasks (KT_REQ_TASK). The kinds marked "transfer requests only" act
// on requests whose `trans` is true, through their KT_FileReqTransOps, and leave the others alone.
#pragma once

#include <cstdint>
#include <memory>

#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"
#include "model/kt_req_records.h"
#include "requests/kt_file_req_task.h"

class KT_Informer;
class KT_FileReqTransOps;

// The kind number and the copy of a task kind.
template <class T, KT_REQ_TASK Kind>
class KT_FileReqTaskOf : public KT_FileReqTask {
public:
    using KT_FileReqTask::KT_FileReqTask;
    KT_REQ_TASK type() const override { return Kind; }
    KT_FileReqTask* clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this)).release();
    }
};

// Skip reason "user request" when asked; an unprocessed request is stopped (a running or paused
// transfer request notes "Cancelled" in its journal); marked delete forced when asked.
class KT_API KT_FileReqTaskCancel
    : public KT_FileReqTaskOf<KT_FileReqTaskCancel, KT_REQ_TASK_CANCEL> {
public:
    KT_FileReqTaskCancel(std::uint32_t target, bool del, bool skip)
        : KT_FileReqTaskOf(target), del_(del), skip_(skip) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    bool del_;
    bool skip_;
};

// A processed request is marked delete forced (with `check`, only when the queue's removal rule
// agrees).
class KT_API KT_FileReqTaskDelete
    : public KT_FileReqTaskOf<KT_FileReqTaskDelete, KT_REQ_TASK_DELETE> {
public:
    KT_FileReqTaskDelete(std::uint32_t target, bool check, bool at_start)
        : KT_FileReqTaskOf(target), check_(check), at_start_(at_start) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    bool check_;
    bool at_start_;
};

// A processed request runs again.
class KT_API KT_FileReqTaskRestart
    : public KT_FileReqTaskOf<KT_FileReqTaskRestart, KT_REQ_TASK_RESTART> {
public:
    explicit KT_FileReqTaskRestart(std::uint32_t target) : KT_FileReqTaskOf(target) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
};

// Pause: sets the pause flag of a running request. Resume: clears it on every request that is
// not running. The queue then changes the statuses.
class KT_API KT_FileReqTaskPause : public KT_FileReqTaskOf<KT_FileReqTaskPause, KT_REQ_TASK_PAUSE> {
public:
    KT_FileReqTaskPause(std::uint32_t target, bool pause)
        : KT_FileReqTaskOf(target), pause_(pause) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    bool pause_;
};

// Transfer requests only: reports the request's log for a query (with its information record when
// flag 2 is set and the request is not a child).
class KT_API KT_FileReqTaskInfo : public KT_FileReqTaskOf<KT_FileReqTaskInfo, KT_REQ_TASK_INFO> {
public:
    static constexpr std::uint8_t kWithInfo = 2;

    KT_FileReqTaskInfo(std::uint32_t target, KT_Informer* informer, std::uint8_t flags,
                       std::uint32_t query, KT_PROC_CHECK check)
        : KT_FileReqTaskOf(target),
          flags_(flags),
          informer_(informer),
          query_(query),
          check_(check) {}
    KT_FileReqTaskInfo(const KT_FileReqTaskInfo&) = default;
    KT_FileReqTaskInfo& operator=(const KT_FileReqTaskInfo&) = delete;
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    bool auto_add() const override { return true; }
    KT_Informer* informer() const { return informer_; }

private:
    std::uint8_t flags_;
    KT_Informer* informer_;
    std::uint32_t query_;
    KT_PROC_CHECK check_;
};

// Transfer requests only, processed ones: into the history (with `check`, when the history rules
// say so).
class KT_API KT_FileReqTaskHist : public KT_FileReqTaskOf<KT_FileReqTaskHist, KT_REQ_TASK_HIST> {
public:
    KT_FileReqTaskHist(std::uint32_t target, bool check)
        : KT_FileReqTaskOf(target), check_(check) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    bool auto_add() const override { return true; }

private:
    bool check_;
};

// Transfer requests only: the user skips the current error.
class KT_API KT_FileReqTaskSkipErr
    : public KT_FileReqTaskOf<KT_FileReqTaskSkipErr, KT_REQ_TASK_SKIP_ERR> {
public:
    explicit KT_FileReqTaskSkipErr(std::uint32_t target) : KT_FileReqTaskOf(target) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    bool auto_add() const override { return true; }
};

// Transfer requests only: open a browse window.
class KT_API KT_FileReqTaskBrowse
    : public KT_FileReqTaskOf<KT_FileReqTaskBrowse, KT_REQ_TASK_BROWSE> {
public:
    explicit KT_FileReqTaskBrowse(std::uint32_t target) : KT_FileReqTaskOf(target) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
};

// Transfer requests only: new parameters and file sets (each request gets its own copy of the
// parameter record).
class KT_API KT_FileReqTaskPropSet
    : public KT_FileReqTaskOf<KT_FileReqTaskPropSet, KT_REQ_TASK_PROP_SET> {
public:
    // Takes the parameter record over (may be null).
    KT_FileReqTaskPropSet(std::uint32_t target, KT_FileReqTransParams* params,
                          const KT_TransFileSet& src, const KT_TransFileSet& dst)
        : KT_FileReqTaskOf(target), params_(params), src_(src), dst_(dst) {}
    KT_FileReqTaskPropSet(const KT_FileReqTaskPropSet& other);
    KT_FileReqTaskPropSet& operator=(const KT_FileReqTaskPropSet&) = delete;
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    bool auto_add() const override { return true; }

private:
    std::unique_ptr<KT_FileReqTransParams> params_;
    KT_TransFileSet src_;
    KT_TransFileSet dst_;
};

// Transfer requests only, with a queue: sends the request's parameters to the queue's informer.
class KT_API KT_FileReqTaskPropReq
    : public KT_FileReqTaskOf<KT_FileReqTaskPropReq, KT_REQ_TASK_PROP_REQ> {
public:
    KT_FileReqTaskPropReq(std::uint32_t target, std::uint32_t usr_data)
        : KT_FileReqTaskOf(target), usr_data_(usr_data) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    std::uint32_t usr_data_;
};

// Whether a file manager is used by an unprocessed transfer request (usage check) or by one that
// has not ended and is not in the history (visibility check); the answer goes to the informer
// when the task ends. A request's end and its move to the history both queue a new visibility
// check, so a manager shown only for a request that ended is shown no longer.
class KT_API KT_FileReqTaskManChck : public KT_FileReqTask {
public:
    KT_FileReqTaskManChck(KT_Informer* informer, const KT_FileManId& man);
    KT_FileReqTaskManChck(const KT_FileReqTaskManChck& other);
    KT_FileReqTaskManChck& operator=(const KT_FileReqTaskManChck&) = delete;

    void init() override { started_ = true; }
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    bool started() const { return started_; }
    bool found() const { return found_; }

protected:
    // Whether a transfer request that names the manager counts.
    virtual bool counts(KT_FileReq* req, KT_FileReqTransOps& ops) const = 0;
    void send(std::uint32_t kind);

private:
    bool started_ = false;
    bool found_ = false;
    KT_FileManId man_;
    KT_Informer* informer_;
};

class KT_API KT_FileReqTaskUsgChck : public KT_FileReqTaskManChck {
public:
    using KT_FileReqTaskManChck::KT_FileReqTaskManChck;
    // Sends kind 13 when nothing unprocessed uses the manager.
    ~KT_FileReqTaskUsgChck() override;
    KT_REQ_TASK type() const override { return KT_REQ_TASK_USG_CHCK; }
    KT_FileReqTask* clone() const override;

protected:
    bool counts(KT_FileReq* req, KT_FileReqTransOps& ops) const override;
};

class KT_API KT_FileReqTaskVisChck : public KT_FileReqTaskManChck {
public:
    using KT_FileReqTaskManChck::KT_FileReqTaskManChck;
    // Sends kind 6 when found, 7 when not.
    ~KT_FileReqTaskVisChck() override;
    KT_REQ_TASK type() const override { return KT_REQ_TASK_VIS_CHCK; }
    KT_FileReqTask* clone() const override;

protected:
    bool counts(KT_FileReq* req, KT_FileReqTransOps& ops) const override;
};

// Transfer requests only: a command for one entry of the request's log.
class KT_API KT_FileReqTaskLogCtrl
    : public KT_FileReqTaskOf<KT_FileReqTaskLogCtrl, KT_REQ_TASK_LOG_CTRL> {
public:
    KT_FileReqTaskLogCtrl(std::uint32_t target, std::uint32_t id, KT_REQ_LOG_CTRL_CMD cmd)
        : KT_FileReqTaskOf(target), id_(id), cmd_(cmd) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    std::uint32_t id_;
    KT_REQ_LOG_CTRL_CMD cmd_;
};

// Transfer requests only: a new request like the selected one for the given paths.
class KT_API KT_FileReqTaskClone : public KT_FileReqTaskOf<KT_FileReqTaskClone, KT_REQ_TASK_CLONE> {
public:
    KT_FileReqTaskClone(std::uint32_t target, const KTTL::KT_ListVal<KT_String>& paths)
        : KT_FileReqTaskOf(target), paths_(paths) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;

private:
    KTTL::KT_ListVal<KT_String> paths_;
};

// Transfer requests only, processed ones that involve the data source: marked delete forced.
class KT_API KT_FileReqTaskDeleteInvolved
    : public KT_FileReqTaskOf<KT_FileReqTaskDeleteInvolved, KT_REQ_TASK_DELETE_INVOLVED> {
public:
    explicit KT_FileReqTaskDeleteInvolved(const KT_DsId& ds)
        : KT_FileReqTaskOf(KT_TASK_ALL), ds_(ds) {}
    bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) override;
    const KT_DsId& id_ds() const { return ds_; }

private:
    KT_DsId ds_;
};
