// OrderedWorkers: a few threads of its own that run a list of jobs, started in an order of the
// caller's (the longest first keeps the threads busy to the end), while the thread that made it
// waits for them one by one in the list's order and keeps its own work going (the create pass
// pumps the progress window's events) in between.
//
// With a budget, every job has a weight (what it holds while it runs, say) and the next job in the
// start order waits while the jobs running and it together would weigh more than the budget; a
// job starts at once when none runs, however heavy.
//
// Stop keeps every job not started yet from starting; a job that runs is never interrupted. The
// destructor stops and waits for the jobs that run. A job must not let an exception out (it would
// end the program): it catches what it can throw and keeps its result where its caller reads it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The weights of OrderedWorkers' jobs (one per job, in the list's order) and what those running
// may weigh together; no weights, or a total of 0, for no bound.
struct OrderedWorkersBudget {
    std::vector<std::uintmax_t> weights;
    std::uintmax_t total = 0;
};

class OrderedWorkers {
public:
    using Job = std::function<void()>;

    // Runs a thread's share of the jobs (the function given) inside its set-up and tear-down.
    using Around = std::function<void(const std::function<void()>& share)>;

    using Budget = OrderedWorkersBudget;

    // Starts up to `threads` threads (at least one, at most one per job); each takes the next job
    // not yet started until none is left, inside `around` when given. start_order lists every
    // job's index once, in the order they start; empty for the list's order.
    OrderedWorkers(std::vector<Job> jobs, std::vector<std::size_t> start_order, int threads,
                   Around around = {}, Budget budget = {});
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    // Waits until job `index` has ended (true) or will never start (false, after Stop), calling
    // idle every `interval` while it waits; idle may call Stop. What the job wrote is visible to
    // the caller once this returns true.
    [[nodiscard]] bool Wait(std::size_t index, const std::function<void()>& idle,
                            std::chrono::milliseconds interval);
    void Stop();

    // The threads a pass should use on this machine: one per core, at most eight.
    [[nodiscard]] static int ThreadsForMachine();

private:
    enum class State { Waiting, Running, Ended };

    void Work();
    void TakeJobs();
    [[nodiscard]] std::uintmax_t WeightOf(std::size_t index) const {
        return index < budget_.weights.size() ? budget_.weights[index] : 0;
    }

    std::vector<Job> jobs_;
    std::vector<std::size_t> start_order_;
    Around around_;
    Budget budget_;
    std::uintmax_t weight_running_ = 0;
    std::size_t running_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<State> states_;
    std::size_t next_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};
