#include "core/kt_event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct KT_Event::Impl {
    std::mutex mutex;
    std::condition_variable cv;
    bool signalled = false;
    bool manual = false;
};

KT_Event::KT_Event(bool initial_state, bool manual_reset) : impl_(std::make_shared<Impl>()) {
    impl_->signalled = initial_state;
    impl_->manual = manual_reset;
}

KT_Event::~KT_Event() = default;

// Each call keeps the shared state alive for its own duration: a thread that wakes from a wait may
// destroy the event object (a finished thread object, say) while the signalling call is still
// inside set().
bool KT_Event::wait(unsigned milliseconds) {
    const std::shared_ptr<Impl> keep = impl_;
    Impl& e = *keep;
    std::unique_lock lock(e.mutex);
    auto ready = [&e] { return e.signalled; };
    if (milliseconds == 0) {
        // A poll (KT_Lock::unlock takes a pending signal this way): no timed wait, which would
        // cost a system call and often a switch of threads.
        if (!e.signalled) return true;
    } else if (milliseconds == KT_INFINITE) {
        e.cv.wait(lock, ready);
    } else if (!e.cv.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
        return true;
    }
    if (!e.manual) e.signalled = false;
    return false;
}

void KT_Event::set() {
    const std::shared_ptr<Impl> keep = impl_;
    Impl& e = *keep;
    std::lock_guard lock(e.mutex);
    e.signalled = true;
    if (e.manual) {
        e.cv.notify_all();
    } else {
        e.cv.notify_one();
    }
}

void KT_Event::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->signalled = false;
}
