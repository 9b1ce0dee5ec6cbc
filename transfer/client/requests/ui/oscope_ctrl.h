// A strip chart of two series against time, newest at the right edge, one sample every 10
// pixels. The scale grows at once to a rounded value above a new maximum and shrinks at the next
// painting when the samples in view fall below half of it. Time marks on the zero row are in UTC.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

namespace tarvex {

class COScopeCtrl : public QWidget {
    Q_OBJECT

public:
    struct Sample {
        double value = 0;
        std::int64_t time = 0;  // seconds since 1970
    };

    COScopeCtrl(QColor background, QString caption, QWidget* parent = nullptr);

    // The five-pixel border; the plot background until the owner gives another.
    QColor border_colour;
    QColor grid_colour = Qt::black;
    std::array<QColor, 2> series_colours = {Qt::black, Qt::black};
    std::array<QString, 2> series_names;
    QString units;
    double lower_bound = 2147483647.0;
    double upper_bound = -2147483648.0;
    unsigned connections = 0;
    // Seconds since 1970 of a new sample; tests replace it.
    std::function<std::int64_t()> clock;

    void AppendValue(double value, int series);

    [[nodiscard]] double min_value() const { return min_; }
    [[nodiscard]] double max_value() const { return max_; }
    [[nodiscard]] const std::deque<Sample>& samples(int series) const;
    // Bottom and top of the scale in use.
    [[nodiscard]] double lo() const { return std::min(min_, lower_bound); }
    [[nodiscard]] double hi() const { return std::max(max_, upper_bound); }

    // Paints the chart at the widget's size into an image (what the screen shows).
    [[nodiscard]] QImage Render();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Paint(QPainter& painter);
    void GridLine(QPainter& painter, double v, bool labelled);

    QColor background_;
    QString caption_;
    std::array<std::deque<Sample>, 2> values_;
    double min_ = 2147483647.0;
    double max_ = -2147483648.0;
};

}  // namespace tarvex
