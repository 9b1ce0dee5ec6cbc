/*
 * Spreads stop and pause requests down a tree of objects, and lets a worker poll for a stop or
 * block while paused. Each object passes a request to its registered children while holding its
 * own lock, so locks are taken parent first. Children are plain pointers that nothing here
 * deletes: one must be unregistered before it is destroyed.
 */
#include "core/kt_stoppable.h"

#include <functional>
#include <iterator>
#include <optional>

KT_Stoppable::KT_Stoppable() = default;

KT_Stoppable::KT_Stoppable(const KT_Stoppable& other)
    : KT_SafeObj(),
      pause_gate_(other.pause_gate_ ? std::make_unique<KT_Event>(*other.pause_gate_) : nullptr),
      lock_(other.lock_),
      level_(other.level_.load()),
      own_type_(other.own_type_),
      paused_(other.paused_.load()) {
    copy_children(other);
}

KT_Stoppable& KT_Stoppable::operator=(const KT_Stoppable& other) {
    if (this == &other) return *this;
    pause_gate_ = other.pause_gate_ ? std::make_unique<KT_Event>(*other.pause_gate_) : nullptr;
    lock_ = other.lock_;
    copy_children(other);
    level_ = other.level_.load();
    own_type_ = other.own_type_;
    paused_ = other.paused_.load();
    return *this;
}

KT_Stoppable::~KT_Stoppable() = default;

void KT_Stoppable::copy_children(const KT_Stoppable& other) {
    children_ = other.children_;
    // The map holds iterators into this object's own list, so it is rebuilt; copied entries would
    // point into the other's list.
    child_pos_.clear();
    for (auto it = children_.begin(); it != children_.end(); ++it) child_pos_.emplace(*it, it);
}

bool KT_Stoppable::operator<(const KT_Stoppable* other) const {
    // std::less orders addresses of unrelated objects consistently, which the built-in comparison
    // does not promise.
    return std::less<const KT_Stoppable*>()(this, other);
}

void KT_Stoppable::stop_reg(KT_Stoppable* child) {
    if (!child) return;
    KT_LockGuard guard(lock_);
    if (!child_pos_.contains(child)) {
        children_.push_back(child);
        child_pos_.emplace(child, std::prev(children_.end()));
    }
    // A child that registers late catches up with the current state. As stop and set_paused hold
    // the same lock, a request either finds the child in the list or is seen here. Registering
    // twice adds no second entry but applies the state again.
    const KT_STOP_TYPE level = level_.load();
    if (level > KT_STOP_NONE) child->stop(level);
    if (paused_) child->set_paused(true);
}

void KT_Stoppable::stop_unreg(KT_Stoppable* child) {
    KT_LockGuard guard(lock_);
    const auto pos = child_pos_.find(child);
    if (pos == child_pos_.end()) return;
    children_.erase(pos->second);
    child_pos_.erase(pos);
}

void KT_Stoppable::stop(KT_STOP_TYPE level) {
    KT_LockGuard guard(lock_);
    level_.store(level, std::memory_order_release);
    for (KT_Stoppable* child : children_) child->stop(level);
    stop_done(level, own_type_);
    // A stop also ends a pause; without opening the gate, a thread blocked in wait_npaused would
    // sleep on and not notice the stop.
    paused_ = false;
    if (pause_gate_) pause_gate_->set();
}

void KT_Stoppable::stop_reset() {
    KT_LockGuard guard(lock_);
    // Clears this object's level alone; children keep theirs until they are reset themselves.
    level_.store(KT_STOP_NONE, std::memory_order_release);
}

void KT_Stoppable::set_stop_type(KT_STOP_TYPE level) {
    KT_LockGuard guard(lock_);
    own_type_ = level;
}

bool KT_Stoppable::stopped(KT_STOP_TYPE* level_out, bool use_own_type) {
    KT_STOP_TYPE least = KT_STOP_1;
    {
        KT_LockGuard guard(lock_);
        if (use_own_type) least = own_type_;
    }
    return stopped(level_out, least);
}

bool KT_Stoppable::stopped(KT_STOP_TYPE* level_out, KT_STOP_TYPE least) {
    KT_LockGuard guard(lock_);
    const KT_STOP_TYPE level = level_.load();
    if (!stopped(level, least)) return false;
    // The level is written out only on a true answer, so the caller's variable is otherwise
    // unchanged.
    if (level_out) *level_out = level;
    return true;
}

void KT_Stoppable::set_paused(bool paused) {
    KT_LockGuard guard(lock_);
    // Once stopped, a pause is ignored here and not passed to the children, as it would block
    // threads that are meant to finish. Resuming is still accepted.
    if (paused && level_.load() > KT_STOP_NONE) return;
    paused_ = paused;
    for (KT_Stoppable* child : children_) child->set_paused(paused);
    pause_done(paused);
    if (paused) {
        if (!pause_gate_) pause_gate_ = std::make_unique<KT_Event>(false, true);
        pause_gate_->reset();
    } else if (pause_gate_) {
        pause_gate_->set();
    }
}

bool KT_Stoppable::paused() {
    KT_LockGuard guard(lock_);
    return paused_;
}

// Not paused (the common case): one atomic load. Paused: the gate, which exists from the first
// pause on and is never replaced, is taken under the lock as a copy sharing its state, so the
// wait needs nothing of this object; the lock is also what orders this look against the
// set_paused or stop that signals the gate (paused_ and the gate change together under it).
void KT_Stoppable::wait_npaused() {
    if (!paused_.load()) return;
    std::optional<KT_Event> gate;
    {
        KT_LockGuard guard(lock_);
        if (!paused_.load() || !pause_gate_) return;
        gate.emplace(*pause_gate_);
    }
    // The lock is released by now, since stop and set_paused need it to open the gate. There is no
    // second check after waking, so a new pause takes effect at the next call.
    gate->wait(KT_INFINITE);
}

// Called with lock_ held, after the children were told and before the pause is lifted.
void KT_Stoppable::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {}

void KT_Stoppable::pause_done(bool) {}
