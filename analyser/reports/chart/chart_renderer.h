// ChartRenderer: draws a report chart (ChartModel) off screen with QPainter into a PNG picture of
// the model's size (700 x 525). QPainter rather than Qt Charts, because the report charts give
// every bar its own colour, which Qt Charts 6.4 cannot do within one bar set.
//
// What is drawn, from the chart template (templates/chart_template.h) and the points:
//  * the background (one colour or a vertical gradient) and the title in the template's font;
//  * bar charts: one slot per point position, the value axis with rounded steps and a grid; the
//    series side by side or, for a stacked template, on top of each other; each bar in its
//    point's colour (the series' colour when the point has none); the point labels under the
//    slots, turned upright when they do not fit, and cut with "..." beyond a length; the value
//    over a bar when it fits across, the scale growing by a step while the tallest bar's value
//    would stand outside the plot. Horizontal bars put the slots down the left side, first point on
//    top. The template's "axis bottom" title names the slots' axis and "axis left" the values'
//    axis, on whichever side each is drawn;
//  * pie charts: one slice per point above 0, clockwise from twelve o'clock;
//  * the legend (right or bottom): the series of a chart with several series, else the points
//    (a pie always has one, on the right unless the template puts it at the bottom);
//  * a chart carrying a message (its template could not be loaded) is blank with the message's
//    lines written from the top left, one under the other.
//
// Needs a QGuiApplication (fonts); QT_QPA_PLATFORM=offscreen is enough.
#pragma once

#include <QImage>
#include <QRectF>

#include <string>
#include <vector>

#include "analyser/reports/chart_model.h"

namespace ChartRenderer {

// Where a bar chart's parts were drawn: the plot (inside the axes) and each value written over or
// beside a bar, in slot order.
struct BarGeometry {
    QRectF plot;
    std::vector<QRectF> values;
};

// geometry, when given, receives where a bar chart's parts went (left alone for other charts).
[[nodiscard]] QImage Render(const ChartModel& chart, BarGeometry* geometry = nullptr);
// Render, then the PNG file written atomically (a temporary file renamed into place) with the mode
// the umask gives, as a report set's picture; false when it cannot be written. The program's chart
// renderer (services.h: chart_renderer).
[[nodiscard]] bool ExportPng(const ChartModel& chart, const std::string& path);

}  // namespace ChartRenderer
