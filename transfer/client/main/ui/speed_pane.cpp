/*
 * Draws a direction triangle and a text from stored state: the setters change that state and
 * request a paint, and paintEvent turns it into pixels.
 */
#include "transfer/client/main/ui/speed_pane.h"

#include <QPainter>
#include <QPolygon>

#include "transfer/client/shell/ui/tarvex_app.h"

namespace tarvex {

SpeedPane::SpeedPane(bool down, QWidget* parent) : QWidget(parent), down_(down) {}

void SpeedPane::SetText(const QString& text) {
    // An unchanged text costs no painting, which matters because repaint() below paints at once,
    // whereas update() only queues a paint event.
    if (text == text_) return;
    text_ = text;
    repaint();
}

void SpeedPane::SetColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize SpeedPane::sizeHint() const {
    // As wide as 14 blanks of the status bar's font.
    return {fontMetrics().horizontalAdvance(QString(14, QLatin1Char(' '))) + 12,
            fontMetrics().height() + 4};
}

void SpeedPane::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter painter(this);
    const QRect area = rect();
    if (colour_.isValid()) {
        // QRect::right() is left + width - 1, so the added 1 gives the true edge: a pane 60 wide
        // puts the triangle's corners at x 53 and 57 and its tip at 55.
        const int right = area.right() + 1;
        const int top = area.top();
        painter.setPen(colour_);
        painter.setBrush(colour_);
        const QPolygon triangle =
            down_ ? QPolygon({{right - 7, top + 2}, {right - 3, top + 2}, {right - 5, top + 7}})
                  : QPolygon({{right - 7, top + 7}, {right - 3, top + 7}, {right - 5, top + 2}});
        painter.drawPolygon(triangle);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(CTarvexApp::Get().fonts[0]);
    painter.drawText(area.adjusted(2, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

}  // namespace tarvex
