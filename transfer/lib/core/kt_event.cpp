#include "core/kt_event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The signal is an atomic flag, so that the common cases take neither the mutex nor a system
// call: a wait on a signalled event (an auto-reset one takes the signal by one exchange), a set
// of an event that is signalled already or that nobody waits for, and so a KT_Lock taken and
// released without contention. Only a waiter that finds the event clear blocks, under the mutex,
// on the condition; it counts itself in `waiters` first. A set stores the signal and then looks
// at `waiters` (both sequentially consistent, so either the waiter sees the signal or the setter
// sees the waiter); when someone waits it passes through the mutex, which a counted waiter holds
// until it is inside the condition's wait, and notifies after releasing the mutex, so the thread
// it wakes does not at once block on the mutex the setter still holds.
struct KT_Event::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    std::atomic<bool> signalled{false};
    std::atomic<unsigned> waiters{0};
    bool manual = false;

    // Takes the signal (auto-reset) or looks at it (manual-reset); true when it was there.
    bool take() {
        if (manual) return signalled.load();
        bool expected = true;
        return signalled.compare_exchange_strong(expected, false);
    }
};

KT_Event::KT_Event(bool initial_state, bool manual_reset) : impl_(std::make_shared<Impl>()) {
    impl_->signalled = initial_state;
    impl_->manual = manual_reset;
}

KT_Event::~KT_Event() = default;

bool KT_Event::wait(unsigned milliseconds) {
    if (impl_->take()) return false;
    // A poll (KT_Lock::unlock takes a pending signal this way): no timed wait.
    if (milliseconds == 0) return true;
    // The shared state stays alive for the whole wait, whatever happens to this object.
    const std::shared_ptr<Impl> keep = impl_;
    Impl& e = *keep;
    std::unique_lock lock(e.mutex);
    e.waiters.fetch_add(1);
    const auto ready = [&e] { return e.take(); };
    bool timed_out = false;
    if (milliseconds == KT_INFINITE) {
        e.cv.wait(lock, ready);
    } else {
        timed_out = !e.cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    }
    e.waiters.fetch_sub(1);
    return timed_out;
}

// The call keeps the shared state alive for its own duration: a thread that wakes from a wait may
// destroy the event object (a finished thread object, say) while the signalling call is still
// inside set().
void KT_Event::set() {
    const std::shared_ptr<Impl> keep = impl_;
    Impl& e = *keep;
    const bool was = e.signalled.exchange(true);
    // Already signalled: whoever waits has been or is being woken by the set that signalled it.
    if (was || e.waiters.load() == 0) return;
    { std::lock_guard lock(e.mutex); }
    if (e.manual) {
        e.cv.notify_all();
    } else {
        e.cv.notify_one();
    }
}

void KT_Event::reset() {
    impl_->signalled.store(false);
}
