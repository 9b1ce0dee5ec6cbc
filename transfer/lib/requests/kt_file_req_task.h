// KT_FileReqTask: an operation that someone wants applied to requests of a queue (cancel, delete,
// restart, pause, information, history, ...). Tasks are never applied by the thread that asks for
// them: KT_FileReqMan::add_task queues a clone, and the queue thread applies it, in submission
// order, to every request it selects during its next pass. The kinds are in kt_req_tasks.h.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kttl_list.h"

class KT_FileReq;

// The kind of a task.
enum KT_REQ_TASK : std::uint32_t {
    KT_REQ_TASK_CANCEL = 0,
    KT_REQ_TASK_DELETE = 1,
    KT_REQ_TASK_RESTART = 2,
    KT_REQ_TASK_PAUSE = 3,
    KT_REQ_TASK_INFO = 4,
    KT_REQ_TASK_HIST = 5,
    KT_REQ_TASK_SKIP_ERR = 6,
    KT_REQ_TASK_BROWSE = 7,
    KT_REQ_TASK_PROP_SET = 8,
    KT_REQ_TASK_PROP_REQ = 9,
    KT_REQ_TASK_USG_CHCK = 10,
    KT_REQ_TASK_VIS_CHCK = 11,
    KT_REQ_TASK_LOG_CTRL = 12,
    KT_REQ_TASK_CLONE = 13,
    KT_REQ_TASK_DELETE_INVOLVED = 14,
};

// Targets besides a request id.
inline constexpr std::uint32_t KT_TASK_ALL = 0;                // every request (without parent)
inline constexpr std::uint32_t KT_TASK_HISTORY = 0xFFFFFFFFu;  // every history entry
inline constexpr std::uint32_t KT_TASK_ACTIVE = 0xFFFFFFFEu;   // every request not in the history

class KT_API KT_FileReqTask {
public:
    explicit KT_FileReqTask(std::uint32_t target) : target_(target) {}
    KT_FileReqTask(const KT_FileReqTask&) = default;
    KT_FileReqTask& operator=(const KT_FileReqTask&) = default;
    // Kinds that collect a result report it here.
    virtual ~KT_FileReqTask() = default;

    // Called once before the task visits the requests.
    virtual void init() {}
    // Applies the task to one selected request; may append requests to be added to the queue.
    virtual bool process(KT_FileReq* req, KTTL::KT_ListPtr<KT_FileReq>& new_reqs) = 0;
    virtual KT_REQ_TASK type() const = 0;
    // A heap copy (null when out of memory).
    virtual KT_FileReqTask* clone() const = 0;
    // Whether the task follows a request family: a copy aimed at a reported child is queued.
    virtual bool auto_add() const { return false; }

    std::uint32_t target() const { return target_; }
    void set_target(std::uint32_t target) { target_ = target; }

    // Identity, for pointer lists.
    bool operator==(const KT_FileReqTask* o) const { return this == o; }

private:
    std::uint32_t target_;
};
