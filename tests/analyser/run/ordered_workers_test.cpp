// OrderedWorkers: jobs start in the order given and are waited for in the list's order; a stop
// keeps the jobs not yet started from starting; the waiting thread's idle work keeps running; with
// a budget, the jobs running never weigh more together than it allows, and a job heavier than the
// whole budget still runs, alone.
#include "analyser/run/ordered_workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(OrderedWorkers, JobsStartInTheGivenOrderAndAreTakenInTheListsOrder) {
    std::mutex lock;
    std::vector<std::size_t> started;
    std::vector<int> results(5, 0);
    std::vector<OrderedWorkers::Job> jobs;
    for (std::size_t i = 0; i < results.size(); ++i)
        jobs.emplace_back([&, i] {
            {
                const std::lock_guard<std::mutex> guard(lock);
                started.push_back(i);
            }
            results[i] = static_cast<int>(i) * 10;
        });
    int around = 0;
    {
        // One thread: the start order shows as it is.
        OrderedWorkers workers(std::move(jobs), {4, 2, 0, 1, 3}, 1,
                               [&around](const std::function<void()>& share) {
                                   ++around;
                                   share();
                               });
        for (std::size_t i = 0; i < results.size(); ++i) {
            ASSERT_TRUE(workers.Wait(i, {}, 1ms));
            EXPECT_EQ(results[i], static_cast<int>(i) * 10);
        }
    }
    EXPECT_EQ(started, (std::vector<std::size_t>{4, 2, 0, 1, 3}));
    EXPECT_EQ(around, 1) << "each thread runs its share inside its set-up once";
}

TEST(OrderedWorkers, AStopKeepsTheJobsNotStartedFromStartingAndIdleRunsWhileWaiting) {
    std::atomic<bool> first_started{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::vector<OrderedWorkers::Job> jobs;
    jobs.emplace_back([&] {
        first_started = true;
        while (!release) std::this_thread::sleep_for(1ms);
        ++ran;
    });
    for (int i = 0; i < 3; ++i) jobs.emplace_back([&] { ++ran; });
    OrderedWorkers workers(std::move(jobs), {}, 1);
    int idles = 0;
    // The first job runs until the idle work, after a few turns with the job under way, stops the
    // rest and lets it end. (On a busy machine the worker may take a while to start the job.)
    EXPECT_TRUE(workers.Wait(
        0,
        [&] {
            if (first_started && ++idles == 3) {
                workers.Stop();
                release = true;
            }
        },
        1ms));
    EXPECT_GE(idles, 3);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(workers.Wait(i, {}, 1ms)) << i;
    EXPECT_EQ(ran, 1);
}

TEST(OrderedWorkers, SeveralThreadsRunEveryJobOnce) {
    constexpr int kJobs = 200;
    std::vector<std::atomic<int>> runs(kJobs);
    std::vector<OrderedWorkers::Job> jobs;
    for (int i = 0; i < kJobs; ++i) jobs.emplace_back([&runs, i] { ++runs[i]; });
    OrderedWorkers workers(std::move(jobs), {}, 4);
    for (int i = 0; i < kJobs; ++i) ASSERT_TRUE(workers.Wait(i, {}, 1ms));
    for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << i;
}

TEST(OrderedWorkers, TheJobsRunningStayWithinTheBudgetAndAnOverweightOneRunsAlone) {
    // Weights in the start order (the list's): a job of 9 over a budget of 8 runs alone.
    const std::vector<std::uintmax_t> weights = {5, 3, 3, 9, 2, 2, 2, 2, 6, 1};
    std::mutex lock;
    std::uintmax_t running = 0;
    std::uintmax_t most = 0;
    int jobs_beside_heavy = 0;
    bool heavy_running = false;
    std::vector<OrderedWorkers::Job> jobs;
    for (std::size_t i = 0; i < weights.size(); ++i)
        jobs.emplace_back([&, i] {
            {
                const std::lock_guard<std::mutex> guard(lock);
                running += weights[i];
                most = std::max(most, weights[i] == 9 ? 0 : running);
                if (weights[i] == 9) {
                    heavy_running = true;
                    jobs_beside_heavy += running != weights[i] ? 1 : 0;
                } else if (heavy_running) {
                    ++jobs_beside_heavy;
                }
            }
            std::this_thread::sleep_for(5ms);
            const std::lock_guard<std::mutex> guard(lock);
            running -= weights[i];
            if (weights[i] == 9) heavy_running = false;
        });
    OrderedWorkers workers(std::move(jobs), {}, 4, {},
                           OrderedWorkers::Budget{.weights = weights, .total = 8});
    for (std::size_t i = 0; i < weights.size(); ++i) ASSERT_TRUE(workers.Wait(i, {}, 1ms));
    EXPECT_LE(most, 8U);
    EXPECT_GE(most, 6U) << "jobs that fit together run together";
    EXPECT_EQ(jobs_beside_heavy, 0);
}

}  // namespace
