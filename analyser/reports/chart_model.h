// ChartModel: one report chart as the report draws it, without Qt (the hidden chart window of the
// design). A report loads a chart template ("<Id>.tee", the lvchart format of
// templates/chart_template.h) with Init, sets the title, adds points to the first series (value,
// label, colour) or, with the template's points kept, sets values and labels by position, trims
// the points, and exports the picture. The picture itself is drawn by the chart renderer the
// program puts in its services (services.h: chart_renderer; reports/chart/chart_renderer.h), which
// a run hands to its reports: this model only holds what to draw.
//
// A template that cannot be loaded leaves Init answering false and the chart carrying a message
// (ten lines naming the template and how to restore it); the renderer then draws the message on a
// blank picture, so the user sees it where the chart would be.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "templates/chart_template.h"

class ChartModel {
public:
    // Every report picture has this size, whatever its template says (the pages show it so).
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 525;

    // Clears the message, loads the template at template_path and sizes the chart to
    // kWidth x kHeight. With clear_data every series is cut to its first point, whose value
    // becomes 0 and its label empty (a placeholder the report's points follow); without it the
    // template's sample points stay. False when the file cannot be read or parsed: the chart is
    // then empty and Message() names the template (roaming_folder_with_slash is the part of the
    // path the message shows on a line of its own).
    [[nodiscard]] bool Init(const std::string& template_path, bool clear_data,
                            std::string_view roaming_folder_with_slash);

    // The chart's header text.
    [[nodiscard]] const std::string& Title() const { return layout_.title; }
    void SetTitle(std::string title) { layout_.title = std::move(title); }

    // Kind, size, fonts, background, legend, stacking, axes and the series with their points.
    [[nodiscard]] const lv2res::ChartTemplate& Layout() const { return layout_; }
    [[nodiscard]] std::size_t SeriesCount() const { return layout_.series.size(); }
    [[nodiscard]] const std::vector<lv2res::ChartPoint>& Points(std::size_t series) const;
    // The name the legend shows for a series: the template's series name unless a report named it.
    [[nodiscard]] const std::string& SeriesTitle(std::size_t series) const;
    void SetSeriesTitle(std::size_t series, std::string title);
    // The series' own colour (black for a series the chart does not have).
    [[nodiscard]] lv2res::Rgb SeriesColor(std::size_t series) const;

    // Appends a point; ignored for a series the chart does not have.
    void AddPoint(std::size_t series, double value, std::string label, lv2res::Rgb color);
    // Sets the value or the label of an existing point; false when there is no such point.
    bool SetValue(std::size_t series, std::size_t position, double value);
    bool SetLabel(std::size_t series, std::size_t position, std::string label);

    // Removes the first point of every series (nothing for an empty series).
    void DeleteRow0();
    // Removes every point whose value is 0, in every series.
    void DeleteZeroRows();
    // Keeps the first n points of every series (a negative n changes nothing).
    void KeepOnlyNRows(long n);
    // Marks the points as complete (the design's switch that turns repainting back on). The
    // renderer draws the chart as it stands either way; the flag tells the step was taken.
    void Finalize() { finalized_ = true; }
    [[nodiscard]] bool Finalized() const { return finalized_; }

    // The text drawn over the chart (lines ended by CR LF), empty unless Init failed.
    [[nodiscard]] const std::string& Message() const { return message_; }
    // The message's complete lines (a rest without CR LF is not drawn).
    [[nodiscard]] std::vector<std::string> MessageLines() const;

    // Draws the chart into a PNG file at path through the renderer. False when the renderer is
    // empty or fails; the file is then not guaranteed to exist.
    [[nodiscard]] bool ExportAsPng(
        const std::string& path,
        const std::function<bool(const ChartModel&, const std::string&)>& renderer) const;

private:
    lv2res::ChartTemplate layout_;
    std::vector<std::string> series_titles_;
    std::string message_;
    bool finalized_ = false;
};

namespace ChartExport {

// Draws a chart into a PNG file; false when it could not be written.
using Renderer = std::function<bool(const ChartModel& chart, const std::string& path)>;
// The renderer of the installed services (services.h: chart_renderer): the program puts the Qt
// renderer there at start-up, tests it or a fake. A run takes it into its render context when it
// begins (report_render_context.h).
[[nodiscard]] bool HasRenderer();
[[nodiscard]] Renderer Installed();

}  // namespace ChartExport
