// The semaphore bounds how many hold it at once, and threads taking turns on it all finish: the
// last release wakes a thread that went to sleep while the count looked positive.
#include "platform/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Semaphore, ThreadsTakingTurnsAllFinishAndNeverHoldMoreThanTheCount) {
    for (const int places : {1, 2, 3}) {
        // A new semaphore for each count; with 1 it acts as a mutex, the tightest case for six
        // threads.
        platform::Semaphore semaphore(places);
        std::atomic<int> holding{0};
        std::atomic<int> most{0};
        std::atomic<int> finished{0};
        {
            // The threads are joined when this vector goes out of scope, so the checks after the
            // block see final numbers.
            std::vector<std::jthread> threads;
            for (int t = 0; t < 6; ++t)
                threads.emplace_back([&] {
                    for (int round = 0; round < 3000; ++round) {
                        semaphore.acquire();
                        const int now = ++holding;
                        int seen = most.load();
                        // Raises most to now unless it is already as high. A failed exchange loads
                        // the current value into seen, and the comparison is then made again.
                        while (now > seen && !most.compare_exchange_weak(seen, now)) {
                        }
                        // Lowered before the release; the other way round, the next holder could
                        // be counted together with this one and most could exceed places.
                        --holding;
                        semaphore.release();
                    }
                    ++finished;
                });
        }
        EXPECT_EQ(finished.load(), 6) << places;
        EXPECT_LE(most.load(), places) << places;
        // Every acquire was paired with a release, so exactly places free places must be left.
        for (int i = 0; i < places; ++i) EXPECT_TRUE(semaphore.try_acquire()) << places;
        EXPECT_FALSE(semaphore.try_acquire()) << places;
    }
}

TEST(Semaphore, AReleaseOfSeveralWakesAsManyWaiters) {
    platform::Semaphore semaphore(0);
    std::atomic<int> through{0};
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            semaphore.acquire();
            ++through;
        });
    // Three of the four waiters may pass; the fourth stays asleep until the next release.
    semaphore.release(3);
    while (through.load() < 3) std::this_thread::yield();
    EXPECT_EQ(through.load(), 3);
    semaphore.release();
    // Clearing joins the threads, so it would hang if the fourth had not been released first.
    threads.clear();
    EXPECT_EQ(through.load(), 4);
    EXPECT_FALSE(semaphore.try_acquire());
}

}  // namespace
