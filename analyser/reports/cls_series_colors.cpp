/*
 * Looks up a chart point's colour in a fixed table and encodes it as a number or as hexadecimal
 * text. Both encodings start from DataPointRgb, so the forms of one point's colour cannot
 * disagree.
 */
#include "analyser/reports/cls_series_colors.h"

#include <array>

#include <fmt/format.h>

namespace ClsSeriesColors {

namespace {

constexpr std::array<lv2res::Rgb, 10> kPointColors = {{
    {255, 153, 0},
    {102, 0, 51},
    {153, 0, 51},
    {0, 36, 81},
    {0, 102, 153},
    {94, 96, 69},
    {153, 153, 102},
    {153, 102, 102},
    {204, 153, 153},
    {102, 102, 102},
}};
constexpr lv2res::Rgb kOtherPoints{153, 153, 153};

}  // namespace

lv2res::Rgb DataPointRgb(long point) {
    if (point < 1 || point > static_cast<long>(kPointColors.size())) return kOtherPoints;
    return kPointColors[static_cast<std::size_t>(point - 1)];
}

std::uint32_t DataPointColor(long point) {
    const lv2res::Rgb c = DataPointRgb(point);
    // Red sits in the low byte: point 1 gives 255 + 256 x 153 + 65536 x 0 = 39423.
    return c.r + 256U * c.g + 65536U * c.b;
}

std::string DataPointColorAsHex(long point) {
    const lv2res::Rgb c = DataPointRgb(point);
    return fmt::format("{:02X}{:02X}{:02X}", c.r, c.g, c.b);
}

}  // namespace ClsSeriesColors
