/*
 * Checks two ways of arriving at a processor count: a quota text parsed into a number, and the
 * count the running process gets for itself. The first is a table of texts and results. The second
 * narrows the process's own affinity mask to one processor, so it puts the mask back before
 * judging the result.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <optional>
#include <string_view>

#include <gtest/gtest.h>

namespace {

struct QuotaCase {
    std::string_view text;
    // Empty for "max" as well as for texts that give no usable pair of numbers.
    std::optional<int> cpus;
};

TEST(CpuCount, QuotaTextsGiveWholeProcessors) {
    const QuotaCase cases[] = {
        {.text = "200000 100000", .cpus = 2},
        {.text = "150000 100000", .cpus = 2},  // a second thread still gets half a processor
        {.text = "50000 100000", .cpus = 1},
        {.text = "100000 100000", .cpus = 1},
        {.text = "max 100000", .cpus = std::nullopt},
        {.text = "", .cpus = std::nullopt},
        {.text = "200000", .cpus = std::nullopt},
        {.text = "-1 100000", .cpus = std::nullopt},
        {.text = "200000 0", .cpus = std::nullopt},
        {.text = "2x 100000", .cpus = std::nullopt},
    };
    // The quotient is rounded up: 150000 / 100000 is 1.5 and gives 2, 50000 / 100000 is 0.5 and
    // gives 1.
    for (const auto& c : cases) EXPECT_EQ(platform::CpusOfQuota(c.text), c.cpus) << c.text;
}

// taskset's mask is what a run on two cores of a larger machine sees; the count must follow it.
TEST(CpuCount, FollowsTheAffinityMask) {
    cpu_set_t saved;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    const int all = platform::UsableCpus();
    EXPECT_GE(all, 1);
    EXPECT_LE(all, CPU_COUNT(&saved));

    // Processor 0 may be outside the mask, so the first one that is allowed is looked up.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const int pinned = platform::UsableCpus();
    // Restored before the check on pinned, so a wrong count does not leave later tests on one
    // processor.
    ASSERT_EQ(::sched_setaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(pinned, 1);
}

}  // namespace
