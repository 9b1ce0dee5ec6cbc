// A counting semaphore on a mutex and a condition variable. std::counting_semaphore of the
// libstdc++ this suite builds with (GCC 12) can lose a wake-up under contention: release() skips
// the notify while the count is still positive, a racing acquire() that failed its exchange sees
// zero and sleeps for good. The create pass shares one semaphore among the threads of all its
// reports, so it uses this one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace platform {

class Semaphore {
public:
    explicit Semaphore(std::ptrdiff_t count) : count_(count) {}
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void acquire() {
        std::unique_lock<std::mutex> held(lock_);
        available_.wait(held, [this] { return count_ > 0; });
        --count_;
    }
    [[nodiscard]] bool try_acquire() {
        const std::lock_guard<std::mutex> held(lock_);
        if (count_ <= 0) return false;
        --count_;
        return true;
    }
    void release(std::ptrdiff_t update = 1) {
        {
            const std::lock_guard<std::mutex> held(lock_);
            count_ += update;
        }
        if (update == 1)
            available_.notify_one();
        else
            available_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable available_;
    std::ptrdiff_t count_;
};

}  // namespace platform
