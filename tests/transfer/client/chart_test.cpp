// The traffic chart: the rounded top of its scale, labels, rows, time marks in UTC, the samples
// it keeps and how the scale grows and shrinks.
#include <gtest/gtest.h>

#include "qt_app.h"
#include "transfer/client/requests/oscope_scale.h"
#include "transfer/client/requests/ui/oscope_ctrl.h"

namespace chart_test {

using namespace tarvex;

// Checks the chart from its arithmetic up to the control. The free functions for the scale's top,
// labels, rows, sample count and time marks are compared with fixed values; then the Chart fixture
// feeds samples to a real control and reads back its samples and scale. A control's width decides
// how many samples it keeps, so a test resizes it before appending. ScaleCase pairs a value with
// the top expected for it.
struct ScaleCase {
    double value;
    double top;
};

class ScaleTop : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleTop, RoundsUpTo1_2Or5TimesAPowerOfTen) {
    EXPECT_DOUBLE_EQ(RoundUpMax(GetParam().value), GetParam().top) << GetParam().value;
}

// An exact 1 stays 1, but an exact 5 goes on to the next power of ten: 50 gives 100 and 0.5 gives
// 1. Zero and negative values come back unchanged.
INSTANTIATE_TEST_SUITE_P(Values, ScaleTop,
                         ::testing::Values(ScaleCase{37.5, 50}, ScaleCase{50, 100},
                                           ScaleCase{120, 200}, ScaleCase{0.003, 0.005},
                                           ScaleCase{1, 1}, ScaleCase{1.5, 2}, ScaleCase{0.5, 1},
                                           ScaleCase{7, 10}, ScaleCase{0.0001, 0.0001},
                                           ScaleCase{0, 0}, ScaleCase{-3, -3}));

TEST(ChartLabels, DecimalsShrinkWithTheMagnitude) {
    EXPECT_EQ(GridLabel(0), "0");
    EXPECT_EQ(GridLabel(50), "50");
    EXPECT_EQ(GridLabel(0.5), "0.50");
    EXPECT_EQ(GridLabel(2.5), "2.50");
    EXPECT_EQ(GridLabel(25.5), "25.5");
    EXPECT_EQ(GridLabel(250.7), "251");
    EXPECT_EQ(LabelDecimals(0.05), 1);
}

TEST(ChartRows, LowSits23AboveTheBottomAndHigh20BelowTheTop) {
    // With rows 0 to 199 the low value lands on 199 - 23 = 176 and the high one on 0 + 20 = 20.
    EXPECT_EQ(ValueRow(0, 0, 50, 0, 199), 176);
    EXPECT_EQ(ValueRow(50, 0, 50, 0, 199), 20);
    EXPECT_EQ(ValueRow(5, 5, 5, 0, 199), 176);  // a flat scale
}

TEST(ChartKeep, OneSamplePer10PixelsAndNeverNone) {
    // The counts fit (width - 40) / 10 with a minimum of 1: 100 gives 6, 700 gives 66, and 40 or
    // less still gives 1.
    const std::pair<int, int> cases[] = {{100, 6}, {50, 1}, {40, 1},  {31, 1},
                                         {30, 1},  {0, 1},  {-20, 1}, {700, 66}};
    for (const auto& [width, keep] : cases) EXPECT_EQ(KeepCount(width), keep) << width;
}

TEST(ChartTime, MarksAreTimesOfDayInUtc) {
    EXPECT_EQ(TimeMark(0), "00:00:00");
    EXPECT_EQ(TimeMark(86400 + 3661), "01:01:01");
    // 1,800,000,000 seconds leave 28,800 after whole days, which is 08:00. A time before the epoch
    // wraps back into the previous day.
    EXPECT_EQ(TimeMark(1800000000), "08:00:00");
    EXPECT_EQ(TimeMark(-1), "23:59:59");
}

class Chart : public ::testing::Test {
protected:
    Chart() : chart_(QColor(0, 0, 64), QStringLiteral("connection(s)")) {
        qt_test::App();
        chart_.lower_bound = 0.0;
        // Each reading of the clock moves it on by one second, so the sample times do not depend
        // on the real time.
        chart_.clock = [this] { return now_++; };
    }
    // Must stay declared before chart_: members are built in this order, and the control needs the
    // application before the constructor's body runs.
    bool app_ = (qt_test::App(), true);
    COScopeCtrl chart_;
    std::int64_t now_ = 1800000000;
};

TEST_F(Chart, AWindow100PixelsWideKeeps6SamplesPerSeries) {
    chart_.resize(100, 200);
    for (int i = 0; i < 10; ++i) chart_.AppendValue(i, 0);
    chart_.AppendValue(1, 1);
    ASSERT_EQ(chart_.samples(0).size(), 6u);
    // Of the samples 0 to 9 the last six remain, so the oldest is 4. Series 1 has its own samples
    // and is not cut by series 0.
    EXPECT_DOUBLE_EQ(chart_.samples(0).front().value, 4);
    EXPECT_EQ(chart_.samples(1).size(), 1u);
}

TEST_F(Chart, ANarrowWindowStillKeepsTheNewestSample) {
    chart_.resize(20, 200);
    chart_.AppendValue(3, 0);
    chart_.AppendValue(4, 0);
    ASSERT_EQ(chart_.samples(0).size(), 1u);
    EXPECT_DOUBLE_EQ(chart_.samples(0).back().value, 4);
}

TEST_F(Chart, ASampleOf37_5RaisesTheTopTo50) {
    chart_.resize(300, 200);
    chart_.AppendValue(37.5, 0);
    EXPECT_DOUBLE_EQ(chart_.max_value(), 50);
    EXPECT_DOUBLE_EQ(chart_.lo(), 0);
    EXPECT_DOUBLE_EQ(chart_.hi(), 50);
}

TEST_F(Chart, AFirstSampleOf0MakesAFlatScaleAt0) {
    chart_.resize(300, 200);
    chart_.AppendValue(0, 0);
    EXPECT_DOUBLE_EQ(chart_.min_value(), 0);
    EXPECT_DOUBLE_EQ(chart_.max_value(), 0);
}

TEST_F(Chart, TheScaleShrinksWhenTheTrafficStops) {
    chart_.resize(100, 200);
    chart_.AppendValue(37.5, 0);
    // Four samples fit into the six kept, so 37.5 still holds the top at 50.
    for (int i = 0; i < 3; ++i) chart_.AppendValue(8, 0);
    (void)chart_.Render();
    EXPECT_DOUBLE_EQ(chart_.max_value(), 50);  // 37.5 is still in view
    // Six more samples push out 37.5; the largest is then 8, which rounds up to 10.
    for (int i = 0; i < 6; ++i) chart_.AppendValue(8, 0);
    (void)chart_.Render();
    EXPECT_DOUBLE_EQ(chart_.max_value(), 10);
    for (int i = 0; i < 6; ++i) chart_.AppendValue(0, 0);
    (void)chart_.Render();
    EXPECT_DOUBLE_EQ(chart_.max_value(), 0);
}

TEST_F(Chart, PaintingWithoutSamplesLeavesTheScaleAsItIs) {
    chart_.resize(300, 200);
    (void)chart_.Render();
    // The minimum lies above the maximum while there is no sample, and painting must not replace
    // this starting state.
    EXPECT_DOUBLE_EQ(chart_.min_value(), 2147483647.0);
    EXPECT_DOUBLE_EQ(chart_.max_value(), -2147483648.0);
}

}  // namespace chart_test
