// KT_TransFamily: the links of a transfer request family. A request that the transfer worker made
// for a subfolder (a child) names its parent; the parent knows its children, not owned; the count
// of the family's requests that started and have not ended lives at the top request. A request
// kind derives from this class after KT_FileReq and calls fam_leave() from its destructor.
//
// Every link and count is guarded by one process-wide lock (lock()), taken alone: never while a
// request's status lock or a journal's lock is held by the same thread after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "model/kt_req_types.h"

class KT_FileReq;
class KT_FileReqTask;

class KT_API KT_TransFamily {
public:
    KT_TransFamily(const KT_TransFamily&) = delete;
    KT_TransFamily& operator=(const KT_TransFamily&) = delete;

    static std::mutex& lock();

    // Links the request to `parent` (null: to none); the parent's id becomes the one a pop
    // request of the parent's worker asks for.
    void fam_set_parent(KT_TransFamily* parent);
    bool fam_has_parent() const;
    // The parent's request, null for a top request. The parent outlives a running child: it
    // waits for it.
    KT_FileReq* fam_parent_req() const;
    // The top request of the family (this one for a top request).
    KT_FileReq& fam_root();
    // Whether the request's parent has that id (0 never matches).
    bool fam_parent_is(std::uint32_t id) const;
    // The requests of the family that started and have not ended.
    std::uint32_t fam_usage() const;
    // Whether another request of the family may start: `limit` 0 means no limit.
    bool fam_below(std::uint32_t limit) const { return limit == 0 || fam_usage() < limit; }
    // A child's retry counts against its top request's error limit: the parent's can_retry
    // decides, and a refusal skips the child for too many errors. Without a parent `own` is set
    // and the request counts the retry itself.
    bool fam_can_retry(bool& own);
    // Counts a start (+1) or an end (-1) at the top request.
    void fam_count(int delta);
    // A top request that starts anew: nothing of the family is running.
    void fam_reset_usage();
    // Releases every child for removal (delete forced, no parent any more).
    void fam_release_children();
    // Which tasks the request takes (its run_task): a task aimed at its id; KT_TASK_ALL, a task
    // for every top request; KT_TASK_ACTIVE and KT_TASK_HISTORY, one for every top request out of
    // or in the history. A task that follows families (auto_add) and selects the request's
    // parent is not taken here: `child_id` reports the request, and the queue applies a copy
    // aimed at it after the parent, so that a family takes the task from the top down.
    bool fam_run_task(const KT_FileReqTask& task, std::uint32_t& child_id);
    // A request whose family decides whether it is skipped: its own reason when it has one; else
    // a skip on user request of its parent when the parent is of the same kind (a skipped
    // folder's subfolders are skipped with it), up the family.
    KT_REQ_SKIP fam_skipped() const;
    // The request and its descendants, under lock() (the caller holds it).
    std::vector<KT_TransFamily*> fam_tree_locked();
    // The sum of fam_done_sz over the request and its descendants, under lock() (the caller holds
    // it): one call a member, without a list of the members or a look at their kinds.
    std::int64_t fam_done_sum_locked(bool down);
    // The request's children, under lock() (the caller holds it).
    const std::vector<KT_TransFamily*>& fam_children_locked() const { return children_; }
    KT_FileReq& fam_req() const { return self_; }

    // The user asked to skip the entry in error (the request's req_skip_err): the next entry of
    // the request that fails asks whether to skip it. A task aimed at the top request reaches
    // the family's requests too.
    void fam_req_skip_err() { skip_err_ = true; }
    // Whether the user asked to skip an entry in error; the request is cleared.
    bool take_skip_err() { return skip_err_.exchange(false); }
    bool skip_err_requested() const { return skip_err_.load(); }
    // A request that starts anew forgets a request to skip.
    void fam_clr_skip_err() { skip_err_ = false; }

protected:
    explicit KT_TransFamily(KT_FileReq& self) : self_(self) {}
    ~KT_TransFamily() = default;

    // The bytes done of the request's own journal, counted the way the data go (`down`:
    // downloads); 0 for a request kind that moves no data.
    virtual std::int64_t fam_done_sz(bool /*down*/) { return 0; }

    // Leaves the parent (`unbind` runs first, under lock(), with the parent) and releases the
    // children for removal. Called by the destructor of the request kind.
    void fam_leave(const std::function<void(KT_TransFamily& parent)>& unbind = {});

private:
    void release_children_locked();

    KT_FileReq& self_;
    // Under lock().
    KT_TransFamily* parent_ = nullptr;
    // The parent is of the request's own kind.
    bool same_kind_ = false;
    std::vector<KT_TransFamily*> children_;
    std::uint32_t usage_ = 0;
    std::atomic<bool> skip_err_{false};
};
