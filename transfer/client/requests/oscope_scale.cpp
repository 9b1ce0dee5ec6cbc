/*
 * Turns sample values into rows, scale tops and label text for the chart, as pure functions
 * without state.
 */
#include "transfer/client/requests/oscope_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tarvex {

double RoundUpMax(double x) {
    // Zero and negative values leave here, before the logarithm, which has no finite result for
    // them.
    if (x <= kScaleEpsilon) return x;
    const double c = std::pow(10.0, std::ceil(std::log10(x)));
    if (x < 0.2 * c) return 0.2 * c;
    if (x < 0.5 * c) return 0.5 * c;
    return c;
}

int ValueRow(double v, double lo, double hi, int top, int bottom) {
    // An inverted scale (hi below lo) counts as flat too.
    if (hi - lo <= kScaleEpsilon) return bottom - 23;
    const double span = static_cast<double>(bottom - top - 43);
    // With top 0 and bottom 143 the span is 100, so a value halfway up gives 143 - 50 - 23 = 70.
    return bottom - static_cast<int>(std::trunc(span * (v - lo) / (hi - lo))) - 23;
}

int LabelDecimals(double v) {
    if (std::fabs(v) <= kScaleEpsilon || std::fabs(v - std::trunc(v)) <= kScaleEpsilon) return 0;
    // 37.5 has magnitude 1 and gets one decimal; 2.5 has magnitude 0 and gets two.
    const int magnitude = static_cast<int>(std::trunc(std::log10(std::fabs(v))));
    return std::max(0, 2 - std::abs(magnitude));
}

std::string GridLabel(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", LabelDecimals(v), v);
    return text;
}

int KeepCount(int width) {
    return std::max(1, (width - 50) / kSampleStep + 1);
}

std::string TimeMark(std::int64_t seconds_since_1970) {
    std::int64_t day = seconds_since_1970 % 86400;
    // The remainder of a negative time is negative: -1 becomes 86399, shown as 23:59:59.
    if (day < 0) day += 86400;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(day / 3600),
                  static_cast<int>(day / 60 % 60), static_cast<int>(day % 60));
    return text;
}

}  // namespace tarvex
