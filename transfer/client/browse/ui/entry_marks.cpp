/*
 * Lays small state glyphs over the cells of an item view. The delegate paints a cell as usual,
 * asks its callback which mark the index carries, and draws the matching glyph at a corner taken
 * from the style's own cell geometry. The glyphs are painted in code on the first request and kept
 * in a function-local cache that every delegate shares. As the cache holds pixmaps, that first
 * request must come after the application object exists.
 */
#include "transfer/client/browse/ui/entry_marks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <array>

namespace tarvex {

using file_list::EntryMark;

namespace entry_marks {

// Colours of the marks: the queued and running ones are those of queued and listed entries.
const QColor kOutline(40, 40, 40);
const QColor kParent(0, 120, 215);
const QColor kLockBody(230, 170, 0);
const QColor kQueued(255, 128, 64);
const QColor kRunning(0, 176, 0);

// An arrow pointing up: the way to the parent folder.
void DrawParent(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(5, 0.5);
    arrow.lineTo(9.5, 5);
    arrow.lineTo(6.8, 5);
    arrow.lineTo(6.8, 9.5);
    arrow.lineTo(3.2, 9.5);
    arrow.lineTo(3.2, 5);
    arrow.lineTo(0.5, 5);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kParent);
    p.drawPath(arrow);
}

// A padlock: a shackle over a body.
void DrawLock(QPainter& p) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOutline, 1.4));
    // Qt counts arc angles in sixteenths of a degree, so a span of 180 * 16 is the upper half of
    // the ellipse. It ends at half the rectangle's height, y = 0.7 + 6 / 2 = 3.7, where the two
    // straight legs take over.
    p.drawArc(QRectF(2.5, 0.7, 5, 6), 0, 180 * 16);
    p.drawLine(QPointF(2.5, 3.7), QPointF(2.5, 5));
    p.drawLine(QPointF(7.5, 3.7), QPointF(7.5, 5));
    // The body comes last because its top edge at 4.5 must cover the legs, which run down to 5.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kLockBody);
    p.drawRect(QRectF(1, 4.5, 8, 5));
}

// A clock face: the listing waits its turn.
void DrawQueued(QPainter& p) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kQueued);
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    p.setPen(QPen(Qt::white, 1.3));
    p.drawLine(QPointF(5, 5), QPointF(5, 2.2));
    p.drawLine(QPointF(5, 5), QPointF(7.3, 6));
}

// A play sign: the listing runs.
void DrawRunning(QPainter& p) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kRunning);
    p.drawEllipse(QRectF(0.5, 0.5, 9, 9));
    QPainterPath play;
    play.moveTo(3.8, 2.6);
    play.lineTo(7.4, 5);
    play.lineTo(3.8, 7.4);
    play.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(play);
}

QPixmap Paint(EntryMark mark) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The buffer is sized in device pixels and then given its ratio, so the draw functions keep to
    // logical units: at ratio 2 it has twice kMarkSize pixels a side, yet their coordinates stay
    // the same.
    QPixmap glyph(QSize(kMarkSize, kMarkSize) * ratio);
    glyph.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it is cleared before a shape that leaves the corners
    // open.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    switch (mark) {
        case EntryMark::kParent:
            DrawParent(p);
            break;
        case EntryMark::kLock:
            DrawLock(p);
            break;
        case EntryMark::kQueued:
            DrawQueued(p);
            break;
        case EntryMark::kRunning:
            DrawRunning(p);
            break;
        case EntryMark::kNone:
            break;
    }
    return glyph;
}

}  // namespace entry_marks

const QPixmap& MarkGlyph(EntryMark mark) {
    static const QPixmap none;
    using entry_marks::Paint;
    // The order here must match the indices returned by the switch below.
    static const std::array<QPixmap, 4> glyphs{Paint(EntryMark::kParent), Paint(EntryMark::kLock),
                                               Paint(EntryMark::kQueued),
                                               Paint(EntryMark::kRunning)};
    switch (mark) {
        case EntryMark::kParent:
            return glyphs[0];
        case EntryMark::kLock:
            return glyphs[1];
        case EntryMark::kQueued:
            return glyphs[2];
        case EntryMark::kRunning:
            return glyphs[3];
        case EntryMark::kNone:
            // Falls through to the null pixmap, which paint() takes as nothing to draw.
            break;
    }
    return none;
}

EntryMarkDelegate::EntryMarkDelegate(Anchor anchor, MarkOfIndex mark_of, QObject* parent)
    : QStyledItemDelegate(parent), anchor_(anchor), mark_of_(std::move(mark_of)) {}

QPoint EntryMarkDelegate::MarkCorner(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // A copy, since the style can only place icon and text once initStyleOption() has filled them
    // in from the index.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    if (anchor_ == Anchor::kIcon) {
        const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
        return icon.topLeft() + QPoint(3, 3);
    }
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The mark goes left of the text: text starting at (40, 10) puts it at (24, 13).
    return text.topLeft() + QPoint(-16, 3);
}

QSize EntryMarkDelegate::sizeHint(const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The limit only narrows: 200 turns a hint of 260 into 200 and leaves 150 alone. Zero or less
    // means no limit.
    if (max_width_ > 0) size.setWidth(std::min(size.width(), max_width_));
    return size;
}

void EntryMarkDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // The cell is painted first so that the mark ends up on top.
    QStyledItemDelegate::paint(painter, option, index);
    if (!mark_of_) return;
    // Only the item's first cell carries its icon.
    if (anchor_ == Anchor::kIcon && !index.data(Qt::DecorationRole).isValid()) return;
    const QPixmap& glyph = MarkGlyph(mark_of_(index));
    if (glyph.isNull()) return;
    painter->drawPixmap(MarkCorner(option, index), glyph);
}

}  // namespace tarvex
