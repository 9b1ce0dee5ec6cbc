// A run gives back the memory it took: after a whole run over a generated log of 1,000,000 lines
// (tools/loggen, seven days; every report in HTML, Word and CSV with charts), the idle program's
// resident size is within 50 MB of what it was before the run. The run's engine state, the
// report documents and the allocator's padding of the create pass must all be gone by then.
//
// A whole run takes about fifteen seconds: the binary carries the label "slow-memory" and runs
// with the suite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "analyser/common/lv_date.h"
#include "analyser/reports/cls_run_settings.h"
#include "analyser/ui/run/run_harness.h"
#include "tests/analyser/common/message_boxes.h"
#include "tests/analyser/common/run_program.h"
#include "tests/analyser/run/ui/run_world.h"

namespace run_memory_test {

constexpr std::int64_t kLines = 1'000'000;
constexpr int kDays = 7;
constexpr std::int64_t kSlackBytes = 50LL * 1000 * 1000;

// The resident size of the program (the second figure of /proc/self/statm, in pages).
std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

double MiB(std::int64_t bytes) {
    return static_cast<double>(bytes) / 1048576.0;
}

TEST(RunMemory, TheIdleProgramHoldsAfterARunWhatItHeldBefore) {
    run_test::RunWorld world(false);
    ASSERT_TRUE(world.Bound());
    ClsWebsite& site = *world.Site().Site();
    ASSERT_TRUE(common_test::RunProgram(
        {LOGGEN_PATH, "-n", std::to_string(kLines), "--days", std::to_string(kDays), "-o",
         world.Site().LogFolder() + "/access.log"},
        "/dev/null"));
    ASSERT_TRUE(site.LogSets().Update(0));
    world.Site().SaveLogSets();
    ui_test::Boxes boxes(MsgAnswer::Ok);
    RunHarness harness;
    const LvDate::Date first = LvDate::MakeDate(2024, 3, 1);

    const std::int64_t before = ResidentBytes();
    // Kept as the main window keeps it until its next run.
    const auto runner =
        harness.Run(RunHarness::EveryReport(first, LvDate::AddDays(first, kDays - 1)));
    ASSERT_EQ(runner->Result(), ClsRunner::Ending::Recorded);
    for (const auto& box : boxes.shown) ADD_FAILURE() << box.prompt;
    const std::int64_t after = ResidentBytes();

    RecordProperty("before_MiB", std::to_string(MiB(before)));
    RecordProperty("after_MiB", std::to_string(MiB(after)));
    EXPECT_LT(after - before, kSlackBytes)
        << "resident before the run " << MiB(before) << " MiB, after it " << MiB(after) << " MiB";
}

}  // namespace run_memory_test
