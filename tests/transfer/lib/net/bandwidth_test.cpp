/*
 * Drives the static rate limit and time-window settings of KT_Session against a clock that moves
 * only when a test moves it. The fixture installs that clock before each test and clears both
 * limits and the window afterwards, because the settings belong to the class and would otherwise
 * carry over into the next test. Tests set a limit or window, move the clock, and then read the
 * allowance or the window state.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "core/kt_time.h"
#include "net/kt_session.h"
#include "net_test_util.h"

namespace bandwidth_test {

// Milliseconds: KT_Time's impl() value is multiplied by 1000 before it is stored here.
std::atomic<std::int64_t> g_now{0};
std::int64_t fake_clock() {
    return g_now.load();
}

// Installs a clock the test moves, and leaves no limit or window behind.
class BandwidthTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 2026-03-02 10:00:00 local time.
        g_now = KT_Time(2, 3, 2026, 10, 0, 0).impl() * 1000;
        KT_Time::set_clock(&fake_clock);
    }
    void TearDown() override {
        KT_Session::set_bwt_speed_in(0);
        KT_Session::set_bwt_speed_out(0);
        ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String()));
        KT_Time::set_clock(nullptr);
    }
    static void at(unsigned hour, unsigned minute) {
        g_now = KT_Time(2, 3, 2026, static_cast<std::uint16_t>(hour),
                        static_cast<std::uint16_t>(minute), 0)
                    .impl() *
                1000;
    }
};

TEST_F(BandwidthTest, WindowsTextRoundTrip) {
    // Single digits are accepted and come back padded to two.
    ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String(u"8:5-9:0")));
    EXPECT_EQ(u8(KT_Session::bwt_tm()), "08:05-09:00");
    EXPECT_FALSE(KT_Session::set_bwt_tm(KT_String(u"10:30-12:00, soon")));
    EXPECT_EQ(u8(KT_Session::bwt_tm()), "10:30-12:00") << "the windows before the bad item stay";
    // Hours past 24 parse and are kept as written; they do not wrap to the next day.
    ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String(u"25:00-26:30")));
    EXPECT_EQ(u8(KT_Session::bwt_tm()), "25:00-26:30");
}

TEST_F(BandwidthTest, WindowEdgesAndMidnight) {
    struct Row {
        const char16_t* windows;
        unsigned hour, minute;
        bool inside;
    };
    // Both ends count as inside to the minute: 18:00 is in 08:00-18:00 and 18:01 is not. A start
    // later than the end spans midnight, so 23:30 and 06:00 are in 22:00-06:00 while 12:00 is out.
    // 25:00 does not stand for 01:00.
    const Row rows[] = {
        {u"08:00-18:00", 8, 0, true},   {u"08:00-18:00", 18, 0, true},
        {u"08:00-18:00", 18, 1, false}, {u"08:00-18:00", 7, 59, false},
        {u"22:00-06:00", 23, 30, true}, {u"22:00-06:00", 6, 0, true},
        {u"22:00-06:00", 12, 0, false}, {u"", 12, 0, true},
        {u"25:00-26:30", 1, 0, false},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String(r.windows)));
        at(r.hour, r.minute);
        EXPECT_EQ(KT_Session::in_bwt_window(), r.inside)
            << u8(KT_String(r.windows)) << " at " << r.hour << ":" << r.minute;
    }
}

TEST_F(BandwidthTest, OneMegabytePerSecondStretchesThreeMegabytes) {
    KT_Session::set_bwt_speed_in(1024.0 * 1024.0);
    const std::int64_t start = g_now;
    std::int64_t moved = 0;
    const std::int64_t total = 3 * 1024 * 1024;
    while (moved < total) {
        const std::uint32_t allowed = KT_Session::recv_allowance();
        if (allowed == 0) {
            // Time advances only here, when the allowance is used up, so the elapsed clock time is
            // purely what the limiter imposed.
            g_now += 20;  // one session pass later
            continue;
        }
        const std::int64_t n = std::min<std::int64_t>({allowed, 256 * 1024, total - moved});
        KT_Session::count_in(n);
        moved += n;
    }
    // The lower bound is below the nominal 3000 ms, which leaves room for an initial allowance
    // granted before any waiting.
    EXPECT_GE(g_now - start, 2500) << "3 MiB at 1 MiB/s take at least 2.5 s of the clock";
    EXPECT_LE(g_now - start, 3500);
}

TEST_F(BandwidthTest, NoLimitOrOutsideWindowIsUnlimited) {
    EXPECT_EQ(KT_Session::send_allowance(), 0xFFFFFFFFu);
    KT_Session::set_bwt_speed_out(1000);
    // With a limit but no window, the limit applies at any hour.
    EXPECT_LT(KT_Session::send_allowance(), 0xFFFFFFFFu);
    ASSERT_TRUE(KT_Session::set_bwt_tm(KT_String(u"01:00-02:00")));
    at(12, 0);
    EXPECT_EQ(KT_Session::send_allowance(), 0xFFFFFFFFu) << "outside every window";
}

}  // namespace bandwidth_test
