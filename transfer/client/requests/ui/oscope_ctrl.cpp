/*
 * Draws two series of timed samples as a scrolling chart. AppendValue stamps and stores a sample,
 * widens the scale, drops old samples and repaints; paintEvent then shows the image that Render
 * has Paint fill. Painting is not read-only: Paint ends by narrowing min_ and max_ to the samples
 * it drew, so calling Render can change the scale of the following picture. The bounds set by the
 * owner can widen the scale through lo() and hi() but never narrow it.
 */
#include "transfer/client/requests/ui/oscope_ctrl.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "transfer/client/requests/oscope_scale.h"

namespace tarvex {
namespace oscope_ctrl {

constexpr int kBorder = 5;
constexpr int kCaptionX = 51;
constexpr int kCaptionY = 7;

QFont ArialFont(int pixel_size) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixel_size);
    font.setWeight(QFont::Light);
    return font;
}

}  // namespace oscope_ctrl

COScopeCtrl::COScopeCtrl(QColor background, QString caption, QWidget* parent)
    : QWidget(parent),
      border_colour(background),
      background_(background),
      caption_(std::move(caption)) {
    clock = [] { return QDateTime::currentSecsSinceEpoch(); };
    // Paint fills the whole widget rectangle first, so Qt need not erase the background before a
    // paint event.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const std::deque<COScopeCtrl::Sample>& COScopeCtrl::samples(int series) const {
    // An index other than 1 selects the first series, here and in AppendValue, so the array is not
    // read out of range.
    return values_[series == 1 ? 1 : 0];
}

void COScopeCtrl::AppendValue(double value, int series) {
    auto& values = values_[series == 1 ? 1 : 0];
    values.push_back({.value = value, .time = clock()});
    // The bottom takes the value exactly while the top is rounded up. Both start at opposite
    // extremes, so the first ordinary sample sets both.
    if (value < min_) min_ = value;
    if (value > max_) max_ = RoundUpMax(value);
    // The limit follows the present width and is applied to the series being appended to. At 250
    // pixels it is 21 samples, in columns 244 down to 44, next to the axis at 45.
    const auto keep = static_cast<std::size_t>(KeepCount(width()));
    while (values.size() > keep) values.pop_front();
    repaint();
}

// Draws a full line with its number in the caller's pen, or a row of single dots without a number.
// The labelled form puts the caller's pen back afterwards; the dotted form leaves the grid pen
// set.
void COScopeCtrl::GridLine(QPainter& painter, double v, bool labelled) {
    const int bottom = height() - 1;
    const int right = width() - 1;
    const int y = ValueRow(v, lo(), hi(), 0, bottom);
    if (!labelled) {
        painter.setPen(grid_colour);
        for (int x = right - oscope_ctrl::kBorder; x >= kAxisX; x -= 10) painter.drawPoint(x, y);
        return;
    }
    painter.drawLine(kAxisX, y, right - oscope_ctrl::kBorder, y);
    const QPen line_pen = painter.pen();
    painter.setPen(grid_colour);
    painter.setFont(oscope_ctrl::ArialFont(12));
    painter.drawText(QRect(0, y, 40, 20), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(GridLabel(v)));
    painter.setPen(line_pen);
}

// Works from back to front: background, units, axis and grid, caption, curves, then the border.
// The low and high read early on serve the whole picture, so the new limits stored near the end
// cannot shift rows halfway through.
void COScopeCtrl::Paint(QPainter& painter) {
    using namespace oscope_ctrl;
    const int bottom = height() - 1;
    const int right = width() - 1;
    painter.fillRect(rect(), background_);
    // Units, running upwards along the left edge.
    painter.save();
    painter.setPen(grid_colour);
    painter.setFont(ArialFont(14));
    painter.translate(10, bottom - 11);
    painter.rotate(-90);
    // The text's top lies on the anchor's column and the text runs upwards from it.
    painter.drawText(0, painter.fontMetrics().ascent(), units);
    painter.restore();

    const double low = lo();
    const double high = hi();
    painter.setPen(QPen(grid_colour, 2));
    painter.drawLine(kAxisX, kBorder, kAxisX, bottom - kBorder);
    const bool zero_in_view = low <= 0 && 0 <= high;
    if (zero_in_view) GridLine(painter, 0, true);
    painter.setPen(QPen(grid_colour, 1, Qt::DotLine));
    // A limit at zero is skipped because the zero line above has already drawn and labelled that
    // row.
    if (std::fabs(low) > kScaleEpsilon) GridLine(painter, low, true);
    painter.setPen(QPen(grid_colour, 1, Qt::DotLine));
    if (std::fabs(high) > kScaleEpsilon) GridLine(painter, high, true);
    // Bands are at least 10 pixels high and at most ten in number. Rows 120 and 20 give 10 bands
    // and nine inner lines; a flat scale gives 0 bands and no lines.
    const int bands = std::min(
        10, (ValueRow(low, low, high, 0, bottom) - ValueRow(high, low, high, 0, bottom)) / 10);
    for (int i = 1; i < bands; ++i) {
        const double v = low + i * (high - low) / bands;
        if (std::fabs(v) > kScaleEpsilon) GridLine(painter, v, false);
    }
    const int zero_row = zero_in_view ? ValueRow(0, low, high, 0, bottom) : -1;

    painter.setFont(ArialFont(12));
    int x = kCaptionX;
    if (!caption_.isEmpty()) {
        const QString text = QStringLiteral("%1 %2").arg(connections).arg(caption_);
        painter.setPen(grid_colour);
        painter.drawText(QPoint(kCaptionX, kCaptionY + painter.fontMetrics().ascent()), text);
        x = kCaptionX + painter.fontMetrics().horizontalAdvance(text) + 12;
    }
    // These start values double as the sign that no sample was drawn, which the tests after the
    // loop check.
    double drawn_min = 2147483647.0;
    double drawn_max = -2147483648.0;
    for (int s = 0; s < 2; ++s) {
        painter.setPen(series_colours[static_cast<std::size_t>(s)]);
        painter.drawText(QPoint(x, kCaptionY + painter.fontMetrics().ascent()),
                         series_names[static_cast<std::size_t>(s)]);
        x += painter.fontMetrics().horizontalAdvance(series_names[static_cast<std::size_t>(s)]) + 6;
        const auto& values = values_[static_cast<std::size_t>(s)];
        int last_mark = 0;
        bool marked = false;
        QPoint previous;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Index 0 is the newest sample, so the curve is drawn from the right edge leftwards.
            const Sample& sample = values[values.size() - 1 - i];
            const int column = right - kBorder - 10 * static_cast<int>(i);
            if (zero_row >= 0) {
                if (!marked) {
                    // Pretends a mark 30 pixels right of the newest sample. With that sample at
                    // column 244 the value is 274, so the first real mark falls at 214, the next
                    // at 154.
                    last_mark = column + 30;
                    marked = true;
                }
                if (std::abs(last_mark - column) > 50 && column > 70) {
                    painter.setPen(grid_colour);
                    painter.drawLine(column, zero_row - 3, column, zero_row + 3);
                    last_mark = column;
                    painter.drawText(
                        QRect(column - 35, zero_row + 4, 70, bottom - kBorder - zero_row - 4),
                        Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                        QString::fromStdString(TimeMark(sample.time)));
                }
            }
            const QPoint point(column, ValueRow(sample.value, low, high, 0, bottom));
            // The pen is set again for each sample because a time mark may have switched it to the
            // grid colour.
            painter.setPen(QPen(series_colours[static_cast<std::size_t>(s)], 1));
            if (i > 0) painter.drawLine(previous, point);
            previous = point;
            drawn_min = std::min(drawn_min, sample.value);
            drawn_max = std::max(drawn_max, sample.value);
        }
    }
    // The scale shrinks when the samples in view no longer need it.
    if (2 * low < drawn_min && drawn_min != 2147483647.0) min_ = drawn_min;
    // A top of 200 with 60 as the largest drawn value becomes 100, used from the next painting on.
    // The test against the start value keeps an empty chart's limits as they are.
    if (0.5 * high > drawn_max && drawn_max != -2147483648.0) max_ = RoundUpMax(drawn_max);
    // Border strips.
    painter.setPen(Qt::NoPen);
    // Painted last so that the strips cover whatever text or curve reached into the outer five
    // pixels.
    painter.setBrush(border_colour);
    painter.drawRect(0, 0, width(), kBorder);
    painter.drawRect(0, height() - kBorder, width(), kBorder);
    painter.drawRect(0, 0, kBorder, height());
    painter.drawRect(width() - kBorder, 0, kBorder, height());
}

QImage COScopeCtrl::Render() {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter);
    return image;
}

void COScopeCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, Render());
}

}  // namespace tarvex
