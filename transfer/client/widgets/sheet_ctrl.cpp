/*
 * Draws a strip of trapezoid tabs and turns a left click into a new active tab and a signal. Tab
 * positions, the active id and hit testing come from the SheetTabs member; the widget measures
 * each title for it in the same bold font it paints with, so the widths fit the drawn text.
 */
#include "transfer/client/widgets/sheet_ctrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace tarvex {

CSheetCtrl::CSheetCtrl(QColor active_colour, bool equal_width, QWidget* parent)
    : QWidget(parent), tabs_(equal_width), active_colour_(active_colour) {}

QFont CSheetCtrl::TitleFont() const {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(13);
    font.setBold(true);
    return font;
}

void CSheetCtrl::AddSheet(const QString& title, int id, bool equalise) {
    const int text_width = QFontMetrics(TitleFont()).horizontalAdvance(title);
    tabs_.Add(title.toStdString(), id, text_width, equalise);
    update();
}

void CSheetCtrl::set_active_id(int id) {
    tabs_.set_active_id(id);
    update();
}

void CSheetCtrl::SetGround(const QColor& colour) {
    ground_ = colour;
    update();
}

QColor CSheetCtrl::ground() const {
    return ground_.value_or(palette().color(QPalette::Button));
}

// With an owner's ground the edge takes the same colour and disappears into the fill of the
// inactive tabs.
QColor CSheetCtrl::edge() const {
    return ground_.value_or(palette().color(QPalette::Shadow));
}

void CSheetCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor ground = this->ground();
    const QPen edge(this->edge(), 1, Qt::SolidLine);
    painter.fillRect(rect(), ground);
    painter.setPen(Qt::black);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setFont(TitleFont());
    const int b = SheetTabs::kHeight;
    const int o = SheetTabs::kOverlap;
    auto draw = [&](std::size_t i, bool active) {
        const int l = tabs_.Left(i);
        const int r = tabs_.Right(i);
        painter.setPen(Qt::NoPen);
        painter.setBrush(active ? active_colour_ : ground);
        // For an overlap of 7 and a height of, say, 20, a tab from 0 to 60 has the corners (0, 0),
        // (7, 20), (53, 20) and (60, 0).
        painter.drawPolygon(
            QPolygon({QPoint(l, 0), QPoint(l + o, b), QPoint(r - o, b), QPoint(r, 0)}));
        painter.setPen(Qt::black);
        painter.drawLine(l, 0, l + o, b);
        painter.drawLine(r, 0, r - o, b);
        // The active tab's fill has covered the strip's top line, and leaving the line out here
        // opens the tab towards the area above.
        if (!active) painter.drawLine(l, 0, r, 0);
        painter.setPen(edge);
        painter.drawLine(l + o, b, r - o, b);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QRect(l, 0, r - l, b), Qt::AlignCenter | Qt::TextSingleLine,
                         QString::fromStdString(tabs_.tabs()[i].title));
    };
    // Each tab covers part of the one before it, so the active tab is drawn a second time after
    // the loop to lie on top of both neighbours. When no tab has the active id, none is drawn as
    // active.
    std::optional<std::size_t> active;
    for (std::size_t i = 0; i < tabs_.tabs().size(); ++i) {
        draw(i, false);
        if (tabs_.tabs()[i].id == tabs_.active_id()) active = i;
    }
    if (active) draw(*active, true);
}

void CSheetCtrl::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QPoint at = event->position().toPoint();
    const auto hit = tabs_.HitTest(at.x(), at.y());
    if (!hit) return;
    const int id = tabs_.tabs()[*hit].id;
    set_active_id(id);
    // Paints the new active tab at once, before the slots of sheetClicked run; update alone would
    // wait for the event loop.
    repaint();
    // A click on the tab that is already active is reported too, whereas set_active_id called by
    // the owner emits nothing.
    emit sheetClicked(id);
}

}  // namespace tarvex
