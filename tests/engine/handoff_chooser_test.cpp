// The choice between counting closed visits on the caller's thread and handing them to the
// report threads, period by period, from the times the periods took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "reports/handoff_chooser.h"

namespace {

using lv2::reports::Handoff;
using lv2::reports::HandoffChooser;

// The ways a run of `periods` takes ("I" in place, "H" handed), when a period takes
// cost(handed, period) nanoseconds.
std::string handoff_ways(HandoffChooser& chooser, int periods,
                         const std::function<std::int64_t(bool, int)>& cost) {
    std::string out;
    bool handed = chooser.first();
    for (int p = 0; p < periods; ++p) {
        out += handed ? 'H' : 'I';
        handed = chooser.next(handed, cost(handed, p));
    }
    return out;
}

std::function<std::int64_t(bool, int)> fixed_costs(std::int64_t in_place, std::int64_t handed) {
    return [=](bool h, int) { return h ? handed : in_place; };
}

int occurrences(const std::string& s, char c) {
    return static_cast<int>(std::count(s.begin(), s.end(), c));
}

TEST(HandoffChooser, KeepsTheFasterWayAndTriesTheOtherLessAndLessOften) {
    struct Case {
        const char* name;
        std::int64_t in_place, handed;
        // The first periods: warm-up in place, in place, warm-up handed, handed, then the choice.
        const char* start;
        char kept;
    };
    const Case cases[] = {
        {"in place twice as fast", 100, 200, "IIHHIIIIIIIIIIIIIIIIH", 'I'},
        {"handed twice as fast", 200, 100, "IIHHHHHHHHHHHHHHHHHHI", 'H'},
        // Handing on must win by the margin: a few percent faster is not worth another core.
        {"handed slightly faster", 104, 100, "IIHHIIIIHIIIIIIIIH", 'I'},
        {"handed faster by more than the margin", 120, 100, "IIHHHHHHIHHHHHHHHI", 'H'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HandoffChooser chooser;
        const std::string run = handoff_ways(chooser, 600, fixed_costs(c.in_place, c.handed));
        EXPECT_EQ(run.substr(0, std::string(c.start).size()), c.start);
        // After the first four periods the other way is only ever tried one period at a time,
        // and less often as the choice stands: at most a few dozen periods in 600.
        const std::string after = run.substr(4);
        const char other = c.kept == 'I' ? 'H' : 'I';
        EXPECT_EQ(after.find(std::string(2, other)), std::string::npos);
        EXPECT_LE(occurrences(after, other), 12);
        EXPECT_GE(occurrences(after, other), 3);  // it keeps looking
    }
}

TEST(HandoffChooser, FollowsTheLogWhenTheFasterWayChanges) {
    HandoffChooser chooser;
    // Handed on is faster for the first 100 periods, then counting in place is.
    const std::string run = handoff_ways(chooser, 400, [](bool handed, int period) -> std::int64_t {
        const bool handing_wins = period < 100;
        return handed == handing_wins ? 100 : 200;
    });
    EXPECT_EQ(run[99], 'H');
    // The change is seen at the next try (at most the longest hold later), and kept.
    const std::size_t switched = run.find("III", 100);
    ASSERT_NE(switched, std::string::npos);
    EXPECT_LE(switched, 100u + HandoffChooser::kLongestHold + 2);
    EXPECT_EQ(run.substr(switched, 4), "IIII");
    EXPECT_LE(occurrences(run.substr(300), 'H'), 3);
}

TEST(HandoffChooser, OneSlowPeriodDoesNotDecideAlone) {
    HandoffChooser chooser;
    // Handed on is faster throughout, but the last held period before a try is slow (the
    // machine busy elsewhere): the held way is judged by the faster of its last two periods.
    const std::string run = handoff_ways(chooser, 40, [](bool handed, int period) -> std::int64_t {
        if (period == 7) return 300;
        return handed ? 100 : 130;
    });
    EXPECT_EQ(run.substr(0, 9), "IIHHHHHHI");
    EXPECT_EQ(run.substr(9, 8), "HHHHHHHH");
}

TEST(HandoffChooser, FixedModesIgnoreTheTimes) {
    struct Case {
        Handoff mode;
        const char* run;
    };
    const Case cases[] = {
        {Handoff::kAlways, "HHHHHHHH"},
        {Handoff::kNever, "IIIIIIII"},
        {Handoff::kAlternate, "IHIHIHIH"},
    };
    for (const Case& c : cases) {
        HandoffChooser chooser(c.mode);
        EXPECT_EQ(handoff_ways(chooser, 8, fixed_costs(100, 1)), c.run);
        EXPECT_EQ(handoff_ways(chooser, 8, fixed_costs(1, 100)), c.run);
    }
    // Alternating switches far more often, so that short test logs switch many times.
    EXPECT_LT(HandoffChooser(Handoff::kAlternate).period_hits(), HandoffChooser().period_hits());
}

TEST(HandoffChooser, ANewModeStartsAfresh) {
    HandoffChooser chooser;
    (void)handoff_ways(chooser, 30, fixed_costs(200, 100));
    chooser.set_mode(Handoff::kNever);
    chooser.set_mode(Handoff::kAdaptive);
    EXPECT_FALSE(chooser.first());
    EXPECT_EQ(handoff_ways(chooser, 6, fixed_costs(100, 200)), "IIHHII");
}

}  // namespace
