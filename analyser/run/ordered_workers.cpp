/*
 * Runs a job list on its own threads while a caller collects the jobs with Wait. Each thread goes
 * through Work into TakeJobs, claims the next index of start_order_ under lock_ and runs the job
 * with the lock released. The job states, the running weight and stopped_ change under that lock.
 * changed_ is notified at each job's end and by Stop, waking both callers in Wait and threads held
 * back by the budget.
 */
#include "analyser/run/ordered_workers.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "platform/cpu_count.h"

OrderedWorkers::OrderedWorkers(std::vector<Job> jobs, std::vector<std::size_t> start_order,
                               int threads, Around around, Budget budget)
    : jobs_(std::move(jobs)),
      start_order_(std::move(start_order)),
      around_(std::move(around)),
      budget_(std::move(budget)),
      states_(jobs_.size(), State::Waiting) {
    if (start_order_.size() != jobs_.size()) {
        start_order_.resize(jobs_.size());
        std::iota(start_order_.begin(), start_order_.end(), std::size_t{0});
    }
    // With 3 jobs, 8 threads asked for become 3 and 0 become 1; with no jobs none starts.
    const auto count =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), jobs_.size());
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Work(); });
}

OrderedWorkers::~OrderedWorkers() {
    Stop();
    for (std::thread& thread : threads_) thread.join();
}

void OrderedWorkers::Work() {
    if (around_)
        around_([this] { TakeJobs(); });
    else
        TakeJobs();
}

void OrderedWorkers::TakeJobs() {
    std::unique_lock<std::mutex> lock(lock_);
    while (!stopped_ && next_ < jobs_.size()) {
        const std::size_t index = start_order_[next_];
        const std::uintmax_t weight = WeightOf(index);
        // With a total of 10 and 7 running, a job of 4 waits and one of 3 starts. Without running_
        // > 0, a job heavier than the total would wait for an ending that never comes.
        if (budget_.total > 0 && running_ > 0 && weight_running_ + weight > budget_.total) {
            changed_.wait(lock);  // a job ending makes room
            // Another thread may have moved next_ during the wait, so index and weight are read
            // afresh.
            continue;
        }
        ++next_;
        ++running_;
        weight_running_ += weight;
        states_[index] = State::Running;
        lock.unlock();
        jobs_[index]();
        lock.lock();
        --running_;
        weight_running_ -= weight;
        states_[index] = State::Ended;
        changed_.notify_all();
    }
}

bool OrderedWorkers::Wait(std::size_t index, const std::function<void()>& idle,
                          std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> lock(lock_);
    auto idle_at = std::chrono::steady_clock::now() + interval;
    // After Stop only a job still Waiting is given up; a Running one is awaited to its end.
    while (states_[index] != State::Ended && !(stopped_ && states_[index] == State::Waiting)) {
        // Other jobs ending wake the wait too: idle keeps its own pace.
        if (changed_.wait_until(lock, idle_at) != std::cv_status::timeout) continue;
        // idle runs unlocked because it may call Stop, which takes lock_ itself.
        lock.unlock();
        if (idle) idle();
        lock.lock();
        idle_at = std::chrono::steady_clock::now() + interval;
    }
    return states_[index] == State::Ended;
}

void OrderedWorkers::Stop() {
    const std::lock_guard<std::mutex> lock(lock_);
    stopped_ = true;
    changed_.notify_all();
}

int OrderedWorkers::ThreadsForMachine() {
    return std::clamp(platform::UsableCpus(), 1, 8);
}
