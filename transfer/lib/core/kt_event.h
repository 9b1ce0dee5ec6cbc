// KT_Event: a signalled/non-signalled event with manual or automatic reset; KT_Lock: the
// library's lock, built on an auto-reset event that is signalled while the lock is free.
//
// Copies share the same event (as copies of a handle would), so a copied KT_ErrHandler or
// KT_Stoppable uses its source's lock.
#pragma once

#include <memory>

#include "core/kt_export.h"

// Waits without a time limit.
inline constexpr unsigned KT_INFINITE = 0xFFFFFFFFu;

class KT_API KT_Event {
public:
    // initial_state true: created signalled. manual_reset false: a successful wait resets it.
    explicit KT_Event(bool initial_state = false, bool manual_reset = false);
    virtual ~KT_Event();
    KT_Event(const KT_Event&) = default;
    KT_Event& operator=(const KT_Event&) = default;

    // Returns true when the time ran out before the event was signalled, false when it was
    // signalled (callers treat false as success). KT_INFINITE waits without limit.
    bool wait(unsigned milliseconds);
    void set();
    void reset();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Not re-entrant: a holder that locks again blocks for ever. Any thread may unlock (the library
// releases locks on other threads than the one that took them), and unlocking a free lock leaves
// it free: the zero-time wait takes the signal and the signal gives it back.
class KT_API KT_Lock : public KT_Event {
public:
    KT_Lock() : KT_Event(true, false) {}
    void lock() { wait(KT_INFINITE); }
    void unlock() {
        wait(0);
        set();
    }
};

// Holds a KT_Lock for a scope.
class KT_LockGuard {
public:
    explicit KT_LockGuard(KT_Lock& lock) : lock_(lock) { lock_.lock(); }
    ~KT_LockGuard() { lock_.unlock(); }
    KT_LockGuard(const KT_LockGuard&) = delete;
    KT_LockGuard& operator=(const KT_LockGuard&) = delete;

private:
    KT_Lock& lock_;
};
