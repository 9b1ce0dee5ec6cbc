/*
 * Checks KT_TransSpeedMan: the text of sizes and rates, the measured rate and the number of bytes
 * a limit still allows. The meter works from KT_Time, so ScopedClock replaces the clock and time
 * moves only when a test advances it. The clock must be in place before the meter is built, as the
 * results count from the meter's construction.
 */
#include <gtest/gtest.h>

#include "core/kt_speed.h"
#include "log_capture.h"

namespace speed_test {

// Every test starts at the same instant, and the destructor clears the replacement clock for the
// tests that follow. The time is static, so the clock function can read it without capturing an
// object.
class ScopedClock {
public:
    ScopedClock() {
        now_ms_ = 1'700'000'000'000;
        KT_Time::set_clock([] { return now_ms_; });
    }
    ~ScopedClock() { KT_Time::set_clock(nullptr); }
    static void advance_ms(std::int64_t ms) { now_ms_ += ms; }

private:
    static inline std::int64_t now_ms_ = 0;
};

TEST(KtSpeed, ConvB) {
    struct Row {
        double value;
        bool rate;
        bool compact;
        const char* text;
    };
    // A unit is left only above 1024: 1024 stays in bytes and 1025 becomes 1.00 Kb. The compact
    // form drops decimals as the number grows, 50.0 but 200. Tb is still used for 1024 Tb, which
    // is 2 to the power 50.
    const Row rows[] = {
        {1024, false, false, "1024 byte(s)"},
        {1025, false, false, "1.00 Kb"},
        {1025, false, true, "1.0 Kb"},
        {5242880, true, false, "5.00 Mb/s"},
        {51200, true, true, "50.0 Kb/s"},
        {204800, true, true, "200 Kb/s"},
        {1125899906842624.0, false, false, "1024.00 Tb"},
        {12, true, false, "12.00 b/s"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(u8(KT_TransSpeedMan::conv_b(r.value, r.rate, r.compact)), r.text);
    }
}

TEST(KtSpeed, WindowRateAndAllowance) {
    ScopedClock clock;
    KT_TransSpeedMan meter;
    // No time has passed yet, so the rate must be 0 rather than a division by zero, and nothing
    // may be sent.
    EXPECT_EQ(meter.speed(0), 0.0) << "right after construction";
    EXPECT_EQ(meter.can_trans(1000), 0);
    ScopedClock::advance_ms(2000);
    meter += 1500;
    // Two seconds at 1000 bytes per second allow 2000 bytes; 1500 are used, so 500 remain. The
    // rate below is 1500 / 2 = 750.
    EXPECT_EQ(meter.can_trans(1000), 500);
    EXPECT_DOUBLE_EQ(meter.speed(1000), 750.0);
    ScopedClock::advance_ms(500);
    // Only 500 ms have passed since the last answer, less than the 1000 asked for, and -1 says
    // that there is no new rate.
    EXPECT_EQ(meter.speed(1000), -1.0) << "asked again too soon";
    // 40 steps of 1000 bytes in 40.04 seconds come to about 999 bytes per second.
    for (int s = 0; s < 40; ++s) {
        ScopedClock::advance_ms(1001);
        meter += 1000;
    }
    const double rate = meter.speed(0);
    EXPECT_NEAR(rate, 1000.0, 100.0) << "the window forgets the first seconds";
}

// A limit that saw no traffic for a long time lets through at most its window's worth at once.
TEST(KtSpeed, IdleTimeEarnsAtMostTheWindow) {
    ScopedClock clock;
    KT_TransSpeedMan meter;
    ScopedClock::advance_ms(3600 * 1000);
    // Without the cap, an idle hour at 1000 bytes per second would allow 3,600,000 bytes at once.
    const std::int64_t burst = meter.can_trans(1000);
    EXPECT_LE(burst, std::int64_t{KT_TransSpeedMan::kBuckets} * 1000);
    EXPECT_GT(burst, 0);
}

}  // namespace speed_test
