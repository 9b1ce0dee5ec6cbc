/*
 * Loads a chart template into layout_, then edits its series, points and titles in memory until a
 * renderer callback turns the model into a picture. Init comes first, since the setters reach only
 * series the loaded template brought in. series_titles_ runs parallel to layout_.series, so
 * renaming a series leaves the template's own name in layout_ as it was. Series and positions out
 * of range are ignored or answered with false, an empty value or a default colour.
 */
#include "analyser/reports/chart_model.h"

#include <algorithm>

#include "analyser/common/services.h"
#include "platform/atomic_file.h"

namespace {

// Refers into the current services without copying; Installed hands out a copy that stays usable
// if the services' renderer is replaced later.
const ChartExport::Renderer& InstalledRenderer() {
    return Services::Current().chart_renderer;
}

// Static, so the reference that Points returns for an unknown series stays valid.
const std::vector<lv2res::ChartPoint>& NoPoints() {
    static const std::vector<lv2res::ChartPoint> none;
    return none;
}

// The ten lines of a chart whose template could not be loaded, each ended by CR LF.
std::string TemplateErrorText(const std::string& template_path, std::string_view roaming_folder) {
    // The folder is cut off by length, not by comparison, so template_path has to begin with it:
    // "/r/Charts/A.tee" with "/r/Charts/" leaves "A.tee". The size test keeps substr from throwing
    // on a shorter path.
    const std::string rest = template_path.size() > roaming_folder.size()
                                 ? template_path.substr(roaming_folder.size())
                                 : std::string();
    const std::string lines[] = {"Error!",
                                 " ",
                                 "The following chart template file could not be loaded:",
                                 " ",
                                 std::string(roaming_folder),
                                 "  " + rest,
                                 " ",
                                 "To re-install the chart templates, open the Tools menu,",
                                 "choose the Options... menu item, then click on the",
                                 "'Chart Templates' tab and follow the instructions."};
    std::string text;
    // The last line is ended too, because MessageLines drops text without a line end.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace

bool ChartModel::Init(const std::string& template_path, bool clear_data,
                      std::string_view roaming_folder_with_slash) {
    // Everything is reset before loading, so a failed second Init shows nothing of the earlier
    // chart.
    message_.clear();
    finalized_ = false;
    layout_ = lv2res::ChartTemplate{};
    series_titles_.clear();
    const std::optional<std::string> text = platform::read_file(template_path);
    lv2res::ChartTemplateParse parsed;
    if (text) parsed = lv2res::parse_chart_template(*text);
    if (!parsed.chart) {
        // The size is set on failure too, so the message has a picture to be drawn on.
        layout_.width = kWidth;
        layout_.height = kHeight;
        message_ = TemplateErrorText(template_path, roaming_folder_with_slash);
        return false;
    }
    layout_ = std::move(*parsed.chart);
    layout_.width = kWidth;
    layout_.height = kHeight;
    for (const lv2res::ChartSeries& series : layout_.series) series_titles_.push_back(series.name);
    if (!clear_data) return true;
    for (auto series = layout_.series.rbegin(); series != layout_.series.rend(); ++series) {
        // Resizing only longer series keeps an empty one empty: five points become one, none stay
        // none. The point that remains keeps its colour.
        if (series->points.size() > 1) series->points.resize(1);
        if (series->points.size() == 1) {
            series->points.front().value = 0;
            series->points.front().label.clear();
        }
    }
    return true;
}

// The reference can dangle once points are added to or removed from the series.
const std::vector<lv2res::ChartPoint>& ChartModel::Points(std::size_t series) const {
    return series < layout_.series.size() ? layout_.series[series].points : NoPoints();
}

const std::string& ChartModel::SeriesTitle(std::size_t series) const {
    static const std::string none;
    return series < series_titles_.size() ? series_titles_[series] : none;
}

void ChartModel::SetSeriesTitle(std::size_t series, std::string title) {
    if (series < series_titles_.size()) series_titles_[series] = std::move(title);
}

lv2res::Rgb ChartModel::SeriesColor(std::size_t series) const {
    return series < layout_.series.size() ? layout_.series[series].color : lv2res::Rgb{};
}

void ChartModel::AddPoint(std::size_t series, double value, std::string label, lv2res::Rgb color) {
    if (series >= layout_.series.size()) return;
    layout_.series[series].points.push_back(
        lv2res::ChartPoint{.value = value, .label = std::move(label), .color = color});
}

bool ChartModel::SetValue(std::size_t series, std::size_t position, double value) {
    if (series >= layout_.series.size()) return false;
    auto& points = layout_.series[series].points;
    if (position >= points.size()) return false;
    points[position].value = value;
    return true;
}

bool ChartModel::SetLabel(std::size_t series, std::size_t position, std::string label) {
    if (series >= layout_.series.size()) return false;
    auto& points = layout_.series[series].points;
    if (position >= points.size()) return false;
    points[position].label = std::move(label);
    return true;
}

// Later points move down one position, so SetValue and SetLabel calls after this must count from
// the new start.
void ChartModel::DeleteRow0() {
    for (auto series = layout_.series.rbegin(); series != layout_.series.rend(); ++series)
        if (!series->points.empty()) series->points.erase(series->points.begin());
}

// The placeholder left by Init has value 0 and goes too, so a DeleteRow0 afterwards would take a
// real point. Each series is filtered by itself.
void ChartModel::DeleteZeroRows() {
    for (auto series = layout_.series.rbegin(); series != layout_.series.rend(); ++series)
        std::erase_if(series->points, [](const lv2res::ChartPoint& p) { return p.value == 0; });
}

void ChartModel::KeepOnlyNRows(long n) {
    // Without this, a negative n would turn into a huge unsigned size in the cast below.
    if (n < 0) return;
    for (auto series = layout_.series.rbegin(); series != layout_.series.rend(); ++series)
        if (series->points.size() > static_cast<std::size_t>(n))
            series->points.resize(static_cast<std::size_t>(n));
}

std::vector<std::string> ChartModel::MessageLines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = message_.find('\n'); end != std::string::npos;
         end = message_.find('\n', start)) {
        lines.push_back(message_.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Calling an empty std::function would throw, so it is tested first.
bool ChartModel::ExportAsPng(const std::string& path, const ChartExport::Renderer& renderer) const {
    return renderer ? renderer(*this, path) : false;
}

namespace ChartExport {

bool HasRenderer() {
    return static_cast<bool>(InstalledRenderer());
}

Renderer Installed() {
    return InstalledRenderer();
}

}  // namespace ChartExport
