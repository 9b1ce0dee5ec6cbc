// ChartPoints: how many points a report's chart shows.
#pragma once

namespace ChartPoints {

// min(rows, maximum) for limit -1, else min(limit, rows, maximum).
[[nodiscard]] long ChartPointCount(long limit, long rows, long maximum);

}  // namespace ChartPoints
