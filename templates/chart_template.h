// Chart templates: a small text format of our own that fixes a chart's kind, size, title,
// axes, colours and series, with sample points that the chart code replaces. One template per
// charted report is served by the template library as "<ReportId>.tee".
//
// The format, one directive per line (blank lines and lines starting with "#" are ignored;
// words are separated by blanks; a text with blanks is written between double quotes, with \"
// and \\ inside):
//
//   lvchart 1                                first directive: format name and version
//   kind bar | hbar | pie                    required
//   size <width> <height>                    required, 1 to 4096 pixels (700 525 for reports)
//   title "<text>"                           sample title that the chart code replaces
//   title-font "<family>" <points> [bold]
//   background #RRGGBB [#RRGGBB]             one colour, or the two ends of a vertical gradient
//   legend none | right | bottom
//   stacked yes | no                         bars of several series on top of each other
//   axis bottom | left "<title>"             not for pie charts
//   series <name> color #RRGGBB              one to three, named Series0 to Series2
//   point <series> <value> "<label>" [#RRGGBB]   sample point of a declared series
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lv2res {

enum class ChartKind { Bar, HorizontalBar, Pie };
enum class LegendPlace { None, Right, Bottom };

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct ChartPoint {
    double value = 0;
    std::string label;
    std::optional<Rgb> color;  // none: the series colour
    bool operator==(const ChartPoint&) const = default;
};

struct ChartSeries {
    std::string name;
    Rgb color;
    std::vector<ChartPoint> points;
    bool operator==(const ChartSeries&) const = default;
};

struct ChartAxis {
    std::string title;
    bool operator==(const ChartAxis&) const = default;
};

struct ChartTemplate {
    ChartKind kind = ChartKind::Bar;
    int width = 700;
    int height = 525;
    std::string title;
    std::string title_font_family = "DejaVu Sans";
    int title_font_points = 12;
    bool title_font_bold = true;
    Rgb background{255, 255, 255};
    std::optional<Rgb> background_gradient_end;
    LegendPlace legend = LegendPlace::None;
    bool stacked = false;
    std::optional<ChartAxis> bottom_axis;
    std::optional<ChartAxis> left_axis;
    std::vector<ChartSeries> series;
    bool operator==(const ChartTemplate&) const = default;
};

struct ChartTemplateParse {
    std::optional<ChartTemplate> chart;
    std::string error;  // set when chart is empty: what was wrong and on which line
};

// Parses a template. Never throws; bad input gives an error naming the line and the offending word.
[[nodiscard]] ChartTemplateParse parse_chart_template(std::string_view text);

// Writes a template in the format above; parse_chart_template reads it back unchanged.
[[nodiscard]] std::string format_chart_template(const ChartTemplate& chart);

}  // namespace lv2res
