/*
 * Paints a chart into an image of the template's size, or encodes that image as a PNG file. Title
 * and legend each take a strip off the drawing area and hand back the rest, so they must come
 * before the bars or the pie, which fill what is left. A model carrying a message is drawn as text
 * alone. Bars are laid out by trial before they are painted, because the scale, the tick texts and
 * the plot's size depend on one another. Nothing is kept between calls except the constants, and a
 * bar chart can report where its plot and values came to lie.
 */
#include "analyser/reports/chart/chart_renderer.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/atomic_file.h"

namespace ChartRenderer {

namespace {

// Kept free around the whole picture, and once more around a pie within its own area.
constexpr double kMargin = 12;
constexpr double kGap = 6;
constexpr double kMostLabelLength = 150;  // category labels beyond this many pixels are cut
// Fixed for a legend on the right, whatever its texts need; longer ones are cut with an ellipsis.
constexpr double kLegendWidth = 190;
constexpr double kBarShare = 0.72;  // of a slot, the rest is space between bars
const QColor kInk(0x26, 0x32, 0x3F);
const QColor kMuted(0x5B, 0x68, 0x75);
const QColor kGrid(0xD5, 0xDD, 0xE6);
const QColor kAxis(0x8A, 0x96, 0xA3);

QColor ToColor(const lv2res::Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// Passing the size keeps a text whole even when it contains a NUL byte.
QString ToText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont Font(const QString& family, double points, bool bold = false) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont BodyFont(double points = 8) {
    return Font(QStringLiteral("DejaVu Sans"), points);
}

// One position of the chart: its label and, per series, the value and colour of its point.
struct Category {
    QString label;
    // Parallel to colors, with one element per series even where a series has no point here, so a
    // series index is valid in both.
    std::vector<double> values;
    std::vector<QColor> colors;
};

// Turns the model's points per series into series per position. The longest series sets the count:
// with series of 3 and 2 points there are 3 categories, the last holding 0 for the second series.
// A category exists only if some series has a point, so its values are not empty and front() may
// be used on them.
std::vector<Category> Categories(const ChartModel& chart) {
    std::size_t count = 0;
    for (std::size_t s = 0; s < chart.SeriesCount(); ++s)
        count = std::max(count, chart.Points(s).size());
    std::vector<Category> categories(count);
    for (std::size_t i = 0; i < count; ++i) {
        Category& category = categories[i];
        for (std::size_t s = 0; s < chart.SeriesCount(); ++s) {
            const auto& points = chart.Points(s);
            const bool has = i < points.size();
            // Negative values are drawn as 0, because the value axis starts there.
            category.values.push_back(has ? std::max(points[i].value, 0.0) : 0.0);
            // A point's own colour wins over that of its series.
            category.colors.push_back(has && points[i].color ? ToColor(*points[i].color)
                                                             : ToColor(chart.SeriesColor(s)));
            // The first series with a label at this position names the category; later ones are
            // ignored.
            if (has && category.label.isEmpty()) category.label = ToText(points[i].label);
        }
    }
    return categories;
}

// A value axis from 0 with a round step, about five steps to the top.
struct Scale {
    // These defaults serve a chart with nothing to measure and give ticks from 0 to 1.
    double top = 1;
    double step = 0.2;
};

// Rounds a fifth of the highest value up to 1, 2, 2.5, 5 or 10 times a power of ten. For 120 the
// rough step is 24, the magnitude 10 and the residual 2.4, so the step is 25 and the top 125.
Scale NiceScale(double most) {
    // Written as a negation so that NaN is caught together with zero and negative values; log10
    // has no usable answer for any of them.
    if (!(most > 0) || !std::isfinite(most)) return {};
    const double rough = most / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    const double residual = rough / magnitude;
    const double nice = residual <= 1     ? 1
                        : residual <= 2   ? 2
                        : residual <= 2.5 ? 2.5
                        : residual <= 5   ? 5
                                          : 10;
    const double step = nice * magnitude;
    // The small subtraction absorbs rounding. A highest value of 100 with step 20 should end at
    // 100, but a quotient of 5.0000000001 would otherwise be lifted to 6 steps and 120.
    return {.top = std::ceil(most / step - 1e-9) * step, .step = step};
}

// The step sets the decimals: 1 or more gives none, 0.05 gives 2, and 6 is the most. The fixed
// locale writes 12500 as "12,500" whatever the user's system settings are.
QString Number(double value, double step) {
    const int decimals =
        step >= 1 ? 0 : std::min(6, static_cast<int>(std::ceil(-std::log10(step))));
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', decimals);
}

void DrawBackground(QPainter& painter, const lv2res::ChartTemplate& layout, const QRectF& all) {
    if (!layout.background_gradient_end) {
        painter.fillRect(all, ToColor(layout.background));
        return;
    }
    // Start and end share the same x, so the colour changes from top to bottom only.
    QLinearGradient gradient(all.topLeft(), all.bottomLeft());
    gradient.setColorAt(0, ToColor(layout.background));
    gradient.setColorAt(1, ToColor(*layout.background_gradient_end));
    painter.fillRect(all, gradient);
}

// The title across the top; answers the area below it.
QRectF DrawTitle(QPainter& painter, const ChartModel& chart, const QRectF& area) {
    const lv2res::ChartTemplate& layout = chart.Layout();
    const QFont font =
        Font(ToText(layout.title_font_family), layout.title_font_points, layout.title_font_bold);
    const QFontMetricsF metrics(font);
    const QString title = metrics.elidedText(ToText(chart.Title()), Qt::ElideRight, area.width());
    // An empty title takes no height, so the chart starts right at the margin.
    if (title.isEmpty()) return area;
    painter.setFont(font);
    painter.setPen(kInk);
    const QRectF box(area.left(), area.top(), area.width(), metrics.height());
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, title);
    return area.adjusted(0, metrics.height() + kGap, 0, 0);
}

struct LegendItem {
    QString text;
    QColor color;
};

std::vector<LegendItem> LegendItems(const ChartModel& chart) {
    std::vector<LegendItem> items;
    // With several series the colours tell the series apart, so those are listed. A single series
    // or a pie lists its categories instead, using the first series' colours.
    if (chart.Layout().kind != lv2res::ChartKind::Pie && chart.SeriesCount() > 1) {
        for (std::size_t s = 0; s < chart.SeriesCount(); ++s)
            items.push_back({ToText(chart.SeriesTitle(s)), ToColor(chart.SeriesColor(s))});
        return items;
    }
    for (const Category& category : Categories(chart)) {
        // DrawPie leaves these slices out as well, so the legend names no colour that is missing
        // from the picture.
        if (chart.Layout().kind == lv2res::ChartKind::Pie && !(category.values.front() > 0))
            continue;
        items.push_back({category.label, category.colors.front()});
    }
    return items;
}

// The legend at the place the template names; answers the area left for the chart.
QRectF DrawLegend(QPainter& painter, const ChartModel& chart, const QRectF& area) {
    lv2res::LegendPlace place = chart.Layout().legend;
    // Slices carry only percentages, so without a legend nothing would say what they stand for.
    if (place == lv2res::LegendPlace::None && chart.Layout().kind == lv2res::ChartKind::Pie)
        place = lv2res::LegendPlace::Right;
    if (place == lv2res::LegendPlace::None) return area;
    const std::vector<LegendItem> items = LegendItems(chart);
    // No space is set aside when there is nothing to list.
    if (items.empty()) return area;
    const QFont font = BodyFont();
    const QFontMetricsF metrics(font);
    const double line = metrics.height() + 3;
    const double swatch = metrics.ascent() * 0.85;
    painter.setFont(font);
    // Draws one swatch and its text within width. The swatch and a gap of 5 pixels come off the
    // room for the text, and the rest of a long text is cut.
    const auto draw_item = [&](const LegendItem& item, QPointF at, double width) {
        painter.fillRect(QRectF(at.x(), at.y() + (line - swatch) / 2, swatch, swatch), item.color);
        painter.setPen(kInk);
        const double text_left = at.x() + swatch + 5;
        painter.drawText(
            QRectF(text_left, at.y(), width - (text_left - at.x()), line),
            Qt::AlignLeft | Qt::AlignVCenter,
            metrics.elidedText(item.text, Qt::ElideRight, width - (text_left - at.x())));
    };
    if (place == lv2res::LegendPlace::Right) {
        const double left = area.right() - kLegendWidth;
        // The conversion drops the fraction: a height of 200 with lines of 16 holds 12 items, and
        // further ones are left out. The lower bound of 0 is needed because a negative double has
        // no defined value as an unsigned integer.
        const auto fitting = static_cast<std::size_t>(std::max(0.0, area.height() / line));
        const std::size_t shown = std::min(items.size(), fitting);
        // A list shorter than the area is centred in its height.
        double top =
            area.top() + std::max(0.0, (area.height() - static_cast<double>(shown) * line) / 2);
        for (std::size_t i = 0; i < shown; ++i, top += line)
            draw_item(items[i], QPointF(left, top), kLegendWidth);
        return area.adjusted(0, 0, -kLegendWidth - kGap, 0);
    }
    // Bottom: items side by side, each as wide as the widest (at most a third of the width).
    double widest = 0;
    for (const LegendItem& item : items)
        widest = std::max(widest, metrics.horizontalAdvance(item.text));
    // Limiting a cell to a third of the width leaves room for about three items in a row even when
    // one text is very long.
    const double cell = std::min(area.width() / 3, widest + swatch + 20);
    const auto per_row = static_cast<std::size_t>(std::max(1.0, std::floor(area.width() / cell)));
    // Rounds up in whole numbers: 9 items at 4 per row give (9 + 3) / 4 = 3 rows.
    const double rows = static_cast<double>((items.size() + per_row - 1) / per_row);
    const double top = area.bottom() - rows * line;
    // Centres a full row, or the only row if it is shorter. A shorter last row starts at the same
    // left edge, which keeps the columns aligned.
    const double left =
        area.left() +
        (area.width() - static_cast<double>(std::min(items.size(), per_row)) * cell) / 2;
    for (std::size_t i = 0; i < items.size(); ++i)
        draw_item(items[i],
                  QPointF(left + static_cast<double>(i % per_row) * cell,
                          top + static_cast<double>(i / per_row) * line),
                  cell);
    return area.adjusted(0, 0, 0, -rows * line - kGap);
}

double Widest(const QFontMetricsF& metrics, const std::vector<QString>& texts) {
    double widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// The value written over each bar (beside it for horizontal bars): the total of its slot, for a
// chart of one series or a stacked one; empty where none is written.
std::vector<QString> ValueMarks(const std::vector<Category>& categories, std::size_t series,
                                bool stacked) {
    // Has one element per category, empty ones included, so that a slot's index also finds its
    // mark.
    std::vector<QString> marks;
    for (const Category& category : categories) {
        double total = 0;
        for (double value : category.values) total += value;
        // Bars standing side by side get no mark, because the slot's total would be the height of
        // none of them.
        const bool shown = total > 0 && (series == 1 || stacked);
        // Whole totals are written without decimals and others with two: 1234 becomes "1,234" and
        // 2.5 becomes "2.50".
        marks.push_back(shown ? Number(total, total == std::floor(total) ? 1 : 0.01) : QString());
    }
    return marks;
}

// The bars of a vertical or horizontal bar chart, with both axes, inside area.
void DrawBars(QPainter& painter, const ChartModel& chart, QRectF area, bool horizontal,
              BarGeometry* geometry) {
    const lv2res::ChartTemplate& layout = chart.Layout();
    const std::vector<Category> categories = Categories(chart);
    // At least 1, so that a chart without categories does not divide the plot by zero; the same
    // holds for series below.
    const double count = std::max<double>(1, static_cast<double>(categories.size()));
    const std::size_t series = std::max<std::size_t>(1, chart.SeriesCount());
    double most = 0;
    std::vector<double> totals;
    for (const Category& category : categories) {
        double sum = 0;
        for (double value : category.values) {
            most = std::max(most, value);
            sum += value;
        }
        // The axis must reach the top of a stack. Values 3 and 4 need 4 side by side but 7 when
        // stacked.
        if (layout.stacked) most = std::max(most, sum);
        totals.push_back(sum);
    }
    // Not const, because the layout loop may raise its top.
    Scale scale = NiceScale(most);
    const QFont font = BodyFont();
    const QFontMetricsF metrics(font);
    const QFont axis_font = BodyFont(9);
    const QFontMetricsF axis_metrics(axis_font);
    painter.setFont(font);

    std::vector<QString> labels;
    for (const Category& category : categories)
        labels.push_back(metrics.elidedText(category.label, Qt::ElideRight, kMostLabelLength));
    const std::vector<QString> marks = ValueMarks(categories, series, layout.stacked);
    // The template's bottom axis names the slots and its left axis the values, even for horizontal
    // bars; only the places where the titles are drawn change over.
    const QString slots_title = layout.bottom_axis ? ToText(layout.bottom_axis->title) : QString();
    const QString values_title = layout.left_axis ? ToText(layout.left_axis->title) : QString();
    const double axis_title = axis_metrics.height() + kGap;
    const double label_width = Widest(metrics, labels);

    std::vector<QString> ticks;
    double tick_width = 0;
    QRectF plot;
    bool upright = false;
    double slot = 0;
    // This and mark_rect capture by reference, so each call uses the plot, slot and scale of the
    // current trial. They give meaningful results only after the loop below has set these.
    const auto value_at = [&](double value) {  // pixels from the plot's base
        return value / scale.top * (horizontal ? plot.width() : plot.height());
    };
    // Where slot i's value is written, or nothing when it is not (none, or no room across).
    const auto mark_rect = [&](std::size_t i) -> std::optional<QRectF> {
        // The trial and the painting both ask here, so the rectangle that was tested is the one
        // that gets drawn.
        if (marks[i].isEmpty()) return std::nullopt;
        const double mark_width = metrics.horizontalAdvance(marks[i]);
        // Half of the slot's free share lies before the bars: a slot of 50 leaves 7 pixels on each
        // side of 36 pixels of bar.
        const double slot_start = static_cast<double>(i) * slot + slot * (1 - kBarShare) / 2;
        const double centre = slot_start + slot * kBarShare / 2;
        if (!horizontal && mark_width <= slot)
            return QRectF(plot.left() + static_cast<double>(i) * slot,
                          plot.bottom() - value_at(totals[i]) - metrics.height(), slot,
                          metrics.height());
        if (horizontal && metrics.height() <= slot)
            return QRectF(plot.left() + value_at(totals[i]) + 3,
                          plot.top() + centre - metrics.height() / 2, mark_width, metrics.height());
        return std::nullopt;
    };
    // The plot, with room for the axes' texts around it. The tallest bars keep room for their
    // values inside it: while a value would stand outside, the scale grows by a step.
    constexpr int kMostExtraSteps = 4;
    // Each round rebuilds everything from the ticks on, since a higher top can bring wider tick
    // texts, a smaller plot and narrower slots. A higher top also shortens the bars, which brings
    // their values back inside: with step 10 the top goes from 40 to 50. After four extra steps
    // the layout is taken as it stands.
    for (int extra = 0;; ++extra) {
        ticks.clear();
        // The half step of tolerance keeps the last tick when repeated adding of, say, 0.2 lands
        // slightly above the top.
        for (double v = 0; v <= scale.top + scale.step / 2; v += scale.step)
            ticks.push_back(Number(v, scale.step));
        tick_width = Widest(metrics, ticks);
        // The height of one text stays free at the top, because a vertical chart's highest tick
        // text is centred on the plot's upper edge and reaches beyond it.
        plot = area.adjusted(0, metrics.height(), -metrics.height(), 0);
        if (!horizontal) {
            plot.setLeft(plot.left() + tick_width + kGap +
                         (values_title.isEmpty() ? 0 : axis_title));
            // One label that is too wide turns them all. A plot of 600 with 12 slots allows 50 - 4
            // = 46 pixels, so a widest label of 60 sets them upright, and the room below then
            // becomes the label's width instead of its height.
            upright = label_width > plot.width() / count - 4;
            const double below = upright ? label_width : metrics.height();
            plot.setBottom(plot.bottom() - below - kGap - (slots_title.isEmpty() ? 0 : axis_title));
        } else {
            plot.setLeft(plot.left() + label_width + kGap +
                         (slots_title.isEmpty() ? 0 : axis_title));
            plot.setBottom(plot.bottom() - metrics.height() - kGap -
                           (values_title.isEmpty() ? 0 : axis_title));
            // The last tick text is centred under the right edge, so half of it hangs over.
            plot.setRight(plot.right() - tick_width / 2);
        }
        // With no useful room left, neither bars nor axes are painted and geometry stays as the
        // caller passed it; the title and legend are already in the picture.
        if (plot.width() < 10 || plot.height() < 10) return;
        slot = (horizontal ? plot.height() : plot.width()) / count;
        bool outside = false;
        for (std::size_t i = 0; i < categories.size() && !outside; ++i) {
            const std::optional<QRectF> rect = mark_rect(i);
            outside = rect && !plot.contains(*rect);
        }
        if (!outside || extra == kMostExtraSteps) break;
        scale.top += scale.step;
    }
    // Reported only once the trials are over, so it matches what is painted.
    if (geometry != nullptr) geometry->plot = plot;

    // Grid and value ticks.
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // Tick i stands for i steps, so its place is computed afresh rather than from a running
        // sum.
        const double offset = value_at(static_cast<double>(i) * scale.step);
        // The line at value 0 takes the axis colour and the others the paler grid colour.
        painter.setPen(QPen(i == 0 ? kAxis : kGrid, 1));
        if (!horizontal) {
            const double y = plot.bottom() - offset;
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            painter.setPen(kMuted);
            painter.drawText(QRectF(plot.left() - kGap - tick_width, y - metrics.height() / 2,
                                    tick_width, metrics.height()),
                             Qt::AlignRight | Qt::AlignVCenter, ticks[i]);
        } else {
            const double x = plot.left() + offset;
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            painter.setPen(kMuted);
            const double width = metrics.horizontalAdvance(ticks[i]);
            painter.drawText(
                QRectF(x - width / 2, plot.bottom() + kGap / 2, width, metrics.height()),
                Qt::AlignCenter, ticks[i]);
        }
    }
    painter.setPen(QPen(kAxis, 1));
    if (!horizontal)
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
    else
        painter.drawLine(plot.topLeft(), plot.bottomLeft());

    // Bars, labels and the values that fit over their bars.
    const double bar = slot * kBarShare / (layout.stacked ? 1 : static_cast<double>(series));
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Category& category = categories[i];
        const double slot_start = static_cast<double>(i) * slot + slot * (1 - kBarShare) / 2;
        // Where the next bar begins, in pixels from the axis. It grows only for stacks; side by
        // side every bar starts at 0.
        double base = 0;
        for (std::size_t s = 0; s < category.values.size(); ++s) {
            const double length = value_at(category.values[s]);
            const double across = slot_start + (layout.stacked ? 0 : static_cast<double>(s) * bar);
            // Image coordinates grow downwards, so a vertical bar's rectangle starts at its upper
            // end, base plus length above the plot's bottom.
            const QRectF rect =
                horizontal
                    ? QRectF(plot.left() + base, plot.top() + across, length, bar)
                    : QRectF(plot.left() + across, plot.bottom() - base - length, bar, length);
            painter.fillRect(rect, category.colors[s]);
            if (layout.stacked) base += length;
        }
        painter.setPen(kInk);
        const double centre = slot_start + slot * kBarShare / 2;
        if (horizontal) {
            painter.drawText(
                QRectF(plot.left() - kGap - label_width, plot.top() + centre - metrics.height() / 2,
                       label_width, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, labels[i]);
        } else if (upright) {
            // The origin moves below the middle of the bars and the axes turn, so text runs
            // upwards and, being right-aligned, ends next to the axis. Without the restore the
            // following bars would be turned as well.
            painter.save();
            painter.translate(plot.left() + centre, plot.bottom() + kGap / 2);
            painter.rotate(-90);
            painter.drawText(
                QRectF(-label_width, -metrics.height() / 2, label_width, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, labels[i]);
            painter.restore();
        } else {
            painter.drawText(QRectF(plot.left() + static_cast<double>(i) * slot,
                                    plot.bottom() + kGap / 2, slot, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, labels[i]);
        }
        // A value with no room across its slot is left out here and in geometry->values, so an
        // index in that list need not be the slot's index.
        const std::optional<QRectF> mark = mark_rect(i);
        if (!mark) continue;
        painter.setPen(kMuted);
        painter.drawText(
            *mark,
            horizontal ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignBottom,
            marks[i]);
        if (geometry != nullptr) geometry->values.push_back(*mark);
    }

    // Axis titles: the slots' axis and the values' axis, wherever each is drawn.
    painter.setFont(axis_font);
    painter.setPen(kMuted);
    const auto draw_along_bottom = [&](const QString& title) {
        painter.drawText(QRectF(plot.left(), area.bottom() - axis_metrics.height(), plot.width(),
                                axis_metrics.height()),
                         Qt::AlignCenter, title);
    };
    // After the turn the text's downward direction points right, so the box starts at the area's
    // left edge and is centred on the plot's height.
    const auto draw_up_left = [&](const QString& title) {
        painter.save();
        painter.translate(area.left(), plot.center().y());
        painter.rotate(-90);
        painter.drawText(QRectF(-plot.height() / 2, 0, plot.height(), axis_metrics.height()),
                         Qt::AlignCenter, title);
        painter.restore();
    };
    // Horizontal bars have their slots up the left side and their values along the bottom, so the
    // two titles trade places.
    if (!slots_title.isEmpty())
        horizontal ? draw_up_left(slots_title) : draw_along_bottom(slots_title);
    if (!values_title.isEmpty())
        horizontal ? draw_along_bottom(values_title) : draw_up_left(values_title);
}

void DrawPie(QPainter& painter, const ChartModel& chart, const QRectF& area) {
    // Only the first series is drawn; a pie has no place for a second.
    const std::vector<Category> categories = Categories(chart);
    double total = 0;
    for (const Category& category : categories) total += category.values.front();
    // The shorter side decides: an area of 400 by 300 gives 300 - 24 = 276.
    const double diameter = std::min(area.width(), area.height()) - 2 * kMargin;
    if (diameter < 10) return;
    const QRectF circle(area.center().x() - diameter / 2, area.center().y() - diameter / 2,
                        diameter, diameter);
    // Switched on for the curved edges only here; bars are drawn without it.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // With no positive value there are no shares to divide by, so an empty circle marks the place.
    if (!(total > 0)) {
        painter.setPen(QPen(kAxis, 1));
        painter.drawEllipse(circle);
        return;
    }
    const QFont font = BodyFont(8);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree, so 90 is the
    // top and a negative span runs clockwise. A first value of 25 out of 100 is drawn from 1440
    // over -1440.
    double start = 90;  // twelve o'clock, going clockwise
    for (const Category& category : categories) {
        const double value = category.values.front();
        if (!(value > 0)) continue;
        const double span = value / total * 360;
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(category.colors.front());
        painter.drawPie(circle, static_cast<int>(std::lround(start * 16)),
                        -static_cast<int>(std::lround(span * 16)));
        // A slice below 12 degrees, about 3.3 percent, is too narrow for its text and goes
        // without.
        if (span >= 12) {
            // The text sits on the slice's middle line, at 0.32 of the diameter or 64 percent of
            // the radius. A first slice of 90 degrees has its middle at 45, up to the right; the
            // sine is subtracted because y grows downwards.
            const double middle = (start - span / 2) * M_PI / 180;
            const QPointF at(circle.center().x() + std::cos(middle) * diameter * 0.32,
                             circle.center().y() - std::sin(middle) * diameter * 0.32);
            const QString share = QString::number(value / total * 100, 'f', 1) + QLatin1Char('%');
            const double width = metrics.horizontalAdvance(share);
            painter.setPen(Qt::white);
            painter.drawText(
                QRectF(at.x() - width / 2, at.y() - metrics.height() / 2, width, metrics.height()),
                Qt::AlignCenter, share);
        }
        // Falls below zero after the first quarter and ends near -270, which both the drawing call
        // and the cosine accept.
        start -= span;
    }
    painter.setBrush(Qt::NoBrush);
}

// The message of a chart whose template could not be loaded, on a blank picture: from one
// letter's width in, one line under the other from one line's height down.
void DrawMessage(QPainter& painter, const ChartModel& chart, const QRectF& all) {
    painter.fillRect(all.adjusted(0, 0, all.width(), all.height()), Qt::white);
    const QFont font = BodyFont(10);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const double left = metrics.horizontalAdvance(QLatin1Char('W'));
    const double line = metrics.height();
    double top = line;
    for (const std::string& text : chart.MessageLines()) {
        // drawText takes the baseline at a point, not the upper edge, so the ascent is added: a
        // line starting at 20 with an ascent of 15 is written at 35.
        painter.drawText(QPointF(left, top + metrics.ascent()), ToText(text));
        top += line;
    }
}

}  // namespace

QImage Render(const ChartModel& chart, BarGeometry* geometry) {
    const lv2res::ChartTemplate& layout = chart.Layout();
    // A new QImage holds undefined pixels, so the message or the background has to cover all of it
    // before anything else is drawn.
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF all(0, 0, layout.width, layout.height);
    // Returns before the chart is laid out, so geometry is left untouched here, as it is for a
    // pie.
    if (!chart.Message().empty()) {
        DrawMessage(painter, chart, all);
        return image;
    }
    DrawBackground(painter, layout, all);
    QRectF area = all.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Each call narrows the area for the next one; in another order the title or legend would
    // overlap the plot.
    area = DrawTitle(painter, chart, area);
    area = DrawLegend(painter, chart, area);
    switch (layout.kind) {
        case lv2res::ChartKind::Bar:
            DrawBars(painter, chart, area, false, geometry);
            break;
        case lv2res::ChartKind::HorizontalBar:
            DrawBars(painter, chart, area, true, geometry);
            break;
        case lv2res::ChartKind::Pie:
            DrawPie(painter, chart, area);
            break;
    }
    return image;
}

bool ExportPng(const ChartModel& chart, const std::string& path) {
    const QImage image = Render(chart);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding into memory first means that a failure here touches no file. False stands for a
    // failed encoding as well as a failed write.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return false;
    return platform::write_file_atomic(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
        platform::FileAccess::kShared);
}

}  // namespace ChartRenderer
