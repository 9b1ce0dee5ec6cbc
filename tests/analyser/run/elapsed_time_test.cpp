#include "analyser/run/elapsed_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ElapsedTime, PausesResumesAndSurvivesTheTickWrap) {
    std::uint32_t now = 0xFFFFF000u;  // 4096 ms before the 32-bit tick wraps
    ElapsedTime watch([&] { return now; });
    watch.Start();
    now += 2000;
    watch.Stop();
    now += 5000;
    EXPECT_EQ(watch.ElapsedMs(), 2000);
    watch.Start();
    now += 1000;
    EXPECT_EQ(watch.ElapsedMs(), 3000);
    watch.Start();  // already running: keeps the interval's beginning
    now += 500;
    EXPECT_EQ(watch.ElapsedMs(), 3500);
    watch.Reset();  // a running interval keeps counting from its beginning
    EXPECT_EQ(watch.ElapsedMs(), 1500);
    EXPECT_EQ(watch.ElapsedSeconds(), 2);
    now += 1000;
    EXPECT_EQ(watch.ElapsedSeconds(), 2);  // 2500 ms: the half goes to the even neighbour
    watch.Stop();
    watch.Stop();
    EXPECT_EQ(watch.ElapsedMs(), 2500);
}

}  // namespace
