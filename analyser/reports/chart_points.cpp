/*
 * Bounds a chart's point count: 50 rows, maximum 20, limit 5 give 5.
 */
#include "analyser/reports/chart_points.h"

#include <algorithm>

namespace ChartPoints {

long ChartPointCount(long limit, long rows, long maximum) {
    const long points = std::min(rows, maximum);
    return limit == -1 ? points : std::min(limit, points);
}

}  // namespace ChartPoints
