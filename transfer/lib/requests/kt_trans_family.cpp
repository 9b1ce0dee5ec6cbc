/*
 * Keeps a tree of requests in which parent_ and children_ always change together under one
 * process-wide mutex. The running count is found by climbing to the top node, while task and skip
 * decisions look at the parents. The mutex is not recursive: methods ending in _locked expect it
 * to be held, and fam_can_retry and fam_run_task fetch the parent first and call it only after the
 * lock is released.
 */
#include "requests/kt_trans_family.h"

#include <algorithm>

#include "core/kt_sat.h"
#include "requests/kt_file_req.h"
#include "requests/kt_file_req_task.h"
#include "requests/kt_req_trans_ops.h"

namespace {

// Whether a task aimed at `target` selects that transfer request itself.
bool selects(std::uint32_t target, KT_FileReq& req) {
    KT_FileReqTransOps* ops = req.trans_ops();
    // A request without transfer operations has no active or history state, so only KT_TASK_ALL or
    // its own id selects it.
    if (!ops) return target == KT_TASK_ALL || target == req.id();
    switch (target) {
        case KT_TASK_ALL:
            return !ops->is_child();
        case KT_TASK_ACTIVE:
            return !ops->is_child() && !ops->is_hist();
        case KT_TASK_HISTORY:
            return !ops->is_child() && ops->is_hist();
        default:
            return target == req.id();
    }
}

}  // namespace

std::mutex& KT_TransFamily::lock() {
    static std::mutex l;
    return l;
}

void KT_TransFamily::fam_set_parent(KT_TransFamily* parent) {
    // Both requests are whole here: their kinds may be asked.
    const bool same_kind = parent && parent->self_.type() == self_.type();
    std::lock_guard g(lock());
    if (parent_ == parent) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    // Stored with the link so that fam_skipped can climb without asking for types again. usage_ is
    // not carried over to the new top, so a request has to be linked before its start is counted.
    same_kind_ = same_kind;
    if (parent) parent->children_.push_back(this);
}

bool KT_TransFamily::fam_has_parent() const {
    std::lock_guard g(lock());
    return parent_ != nullptr;
}

KT_FileReq* KT_TransFamily::fam_parent_req() const {
    std::lock_guard g(lock());
    return parent_ ? &parent_->self_ : nullptr;
}

KT_FileReq& KT_TransFamily::fam_root() {
    std::lock_guard g(lock());
    KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    return at->self_;
}

bool KT_TransFamily::fam_parent_is(std::uint32_t id) const {
    if (id == 0) return false;
    std::lock_guard g(lock());
    return parent_ && parent_->self_.id() == id;
}

std::uint32_t KT_TransFamily::fam_usage() const {
    std::lock_guard g(lock());
    const KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    return at->usage_;
}

bool KT_TransFamily::fam_can_retry(bool& own) {
    KT_FileReq* parent = fam_parent_req();
    own = parent == nullptr;
    if (own || parent->can_retry()) return true;
    self_.set_skipped(KT_REQ_SKIP_ERRORS);
    return false;
}

void KT_TransFamily::fam_count(int delta) {
    std::lock_guard g(lock());
    KT_TransFamily* at = this;
    while (at->parent_) at = at->parent_;
    // Only the sign of delta matters: +3 still adds one. The test for zero keeps a surplus end
    // from wrapping the unsigned count to 4294967295.
    if (delta > 0)
        ++at->usage_;
    else if (at->usage_ > 0)
        --at->usage_;
}

void KT_TransFamily::fam_reset_usage() {
    std::lock_guard g(lock());
    usage_ = 0;
}

void KT_TransFamily::fam_release_children() {
    std::lock_guard g(lock());
    release_children_locked();
}

std::vector<KT_TransFamily*> KT_TransFamily::fam_tree_locked() {
    std::vector<KT_TransFamily*> tree{this};
    // The index stays usable while insert grows the vector, where an iterator would not. The order
    // is by level: A with children B and C, and D under B, gives A, B, C, D.
    for (std::size_t i = 0; i < tree.size(); ++i)
        tree.insert(tree.end(), tree[i]->children_.begin(), tree[i]->children_.end());
    return tree;
}

std::int64_t KT_TransFamily::fam_done_sum_locked(bool down) {
    // Runs under lock(), so an override of fam_done_sz must not call a method that takes that
    // lock.
    std::int64_t sum = fam_done_sz(down);
    for (KT_TransFamily* child : children_) sum = kt_add_sat(sum, child->fam_done_sum_locked(down));
    return sum;
}

bool KT_TransFamily::fam_run_task(const KT_FileReqTask& task, std::uint32_t& child_id) {
    if (selects(task.target(), self_)) return true;
    if (!task.auto_add()) return false;
    // The parent stays while the queue thread applies tasks: only that thread deletes requests.
    KT_FileReq* parent = fam_parent_req();
    // Only a direct parent counts. With top 5, child 8 and grandchild 9, KT_TASK_ALL reports 8; 9
    // is reported once a following task aimed at 8 arrives. In other cases child_id is left as the
    // caller set it.
    if (parent && selects(task.target(), *parent)) child_id = self_.id();
    return false;
}

KT_REQ_SKIP KT_TransFamily::fam_skipped() const {
    const KT_REQ_SKIP own = self_.skipped();
    if (own != KT_REQ_SKIP_NONE) return own;
    std::lock_guard g(lock());
    // The nearest ancestor with a reason ends the climb, whatever the reason: a parent skipped for
    // errors gives KT_REQ_SKIP_NONE even if the grandparent was skipped by the user.
    for (const KT_TransFamily* at = this; at->parent_ && at->same_kind_; at = at->parent_) {
        const KT_REQ_SKIP up = at->parent_->self_.skipped();
        if (up != KT_REQ_SKIP_NONE) return up == KT_REQ_SKIP_USER ? up : KT_REQ_SKIP_NONE;
    }
    return KT_REQ_SKIP_NONE;
}

void KT_TransFamily::release_children_locked() {
    // Only direct children are released; each keeps its own children. Both request calls run under
    // lock() while children_ is being walked, so they must not come back into a method that takes
    // the lock or changes the list.
    for (KT_TransFamily* child : children_) {
        child->parent_ = nullptr;
        child->self_.set_del_forced(true, false, false);
        child->self_.req_proc();
    }
    children_.clear();
}

void KT_TransFamily::fam_leave(const std::function<void(KT_TransFamily& parent)>& unbind) {
    std::lock_guard g(lock());
    if (parent_) {
        // Runs while the link still stands, so the callback sees this request among the parent's
        // children. Without a parent it is not called.
        if (unbind) unbind(*parent_);
        std::erase(parent_->children_, this);
        parent_ = nullptr;
    }
    // The children go with their parent: each is released for removal.
    release_children_locked();
}
