// ClsSeriesColors: the fixed colour of the n-th data point of a report chart. The HTML pages mark
// their first rows with the same colours, so a row and its bar or slice match.
#pragma once

#include <cstdint>
#include <string>

#include "templates/chart_template.h"

namespace ClsSeriesColors {

// Points 1-10 have colours of their own; any other number (0, 11 and up, negatives) is grey
// (153, 153, 153).
[[nodiscard]] lv2res::Rgb DataPointRgb(long point);
// The colour as red + 256 x green + 65536 x blue.
[[nodiscard]] std::uint32_t DataPointColor(long point);
// The colour as six upper-case hexadecimal digits, red first ("FF9900" for point 1).
[[nodiscard]] std::string DataPointColorAsHex(long point);

}  // namespace ClsSeriesColors
