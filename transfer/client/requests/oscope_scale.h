// The traffic chart's arithmetic: the rounded top of the scale, the row of a value, the decimals
// of a grid label, the samples a series keeps and the time-of-day label of a sample (UTC).
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

inline constexpr double kScaleEpsilon = 0.0001;
inline constexpr int kSampleStep = 10;  // pixels between two samples
inline constexpr int kAxisX = 45;       // x of the value axis

// 1, 2 or 5 times a power of ten above x: 37.5 -> 50, 50 -> 100, 120 -> 200, 0.003 -> 0.005;
// x itself when x <= 0.0001.
[[nodiscard]] double RoundUpMax(double x);

// Row of v on a plot from top to bottom with the scale lo..hi: lo lies 23 pixels above the
// bottom and hi 20 below the top; bottom - 23 when the scale is flat.
[[nodiscard]] int ValueRow(double v, double lo, double hi, int top, int bottom);

// Decimals of a grid label: 0 for whole numbers and 0; else max(0, 2 - |trunc(log10 |v|)|).
[[nodiscard]] int LabelDecimals(double v);
[[nodiscard]] std::string GridLabel(double v);

// Samples a series keeps in a window `width` pixels wide: (width - 50) / 10 + 1, never fewer
// than one (the newest sample always stays).
[[nodiscard]] int KeepCount(int width);

// "hh:mm:ss" of the time of day in UTC.
[[nodiscard]] std::string TimeMark(std::int64_t seconds_since_1970);

}  // namespace tarvex
