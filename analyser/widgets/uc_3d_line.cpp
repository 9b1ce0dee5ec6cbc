/*
 * Paints a two-pixel separator from two stored lines; they are recomputed at construction and on
 * each resize, so painting only reads them.
 */
#include "analyser/widgets/uc_3d_line.h"

#include <QPainter>
#include <QPalette>

Uc3dLine::Uc3dLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(2);
    LayoutLines();
}

void Uc3dLine::LayoutLines() {
    // The last column is width - 1: a width of 100 gives 99.
    const int right = width() > 0 ? width() - 1 : 0;
    line_top_ = QLine(0, 0, right, 0);
    line_bottom_ = QLine(0, 1, right, 1);
}

void Uc3dLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutLines();
}

void Uc3dLine::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(line_top_);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(line_bottom_);
}
