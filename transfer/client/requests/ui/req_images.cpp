/*
 * Draws the list's small pictures with QPainter instead of loading them. ReqStatePixmap builds a
 * traffic light from a state number, and ReqKindPixmap looks up a drawing function by ReqImage
 * number and runs it on a transparent pixmap. Both reject numbers outside their range with a null
 * pixmap before painting. Nothing is cached here except the table of drawing functions, so each
 * call paints a new pixmap.
 */
#include "transfer/client/requests/ui/req_images.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <functional>

#include "transfer/client/requests/req_rows.h"

namespace tarvex {
namespace req_images {

const QColor kDark(70, 70, 70);
const QColor kRed(220, 0, 0);
const QColor kBlue(0, 70, 220);

void Page(QPainter& p, int x, int y) {
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // The outline adds a pixel to the right and below, so a page covers 8 by 10 pixels.
    p.drawRect(x, y, 7, 9);
}

void Folder(QPainter& p, bool open) {
    p.setPen(QColor(128, 96, 0));
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 3, 13, 8);
    p.drawRect(1, 1, 5, 2);
    // The open folder is the closed one with a lighter, slanted front drawn over its lower half.
    if (open) {
        p.setBrush(QColor(255, 225, 120));
        p.drawPolygon(QPolygon({{3, 6}, {15, 6}, {13, 11}, {1, 11}}));
    }
}

// The completed and the skipped outcome share this shape and differ in colour alone.
void Tick(QPainter& p, const QColor& colour) {
    p.setPen(QPen(colour, 2));
    p.drawPolyline(QPolygon({{3, 6}, {6, 10}, {13, 2}}));
}

void Mark(QPainter& p) {
    p.setPen(QPen(kRed, 3));
    p.drawLine(8, 1, 8, 7);
    // With the pen three pixels wide, the single point becomes the dot of the exclamation mark.
    p.drawPoint(8, 11);
}

using Painter = std::function<void(QPainter&)>;

// The position in the table is the ReqImage value, so entries must stay in the order of that enum.
// A new picture needs an entry at the same place: a missing one at the end would leave an empty
// function, and calling that throws. The table is built on the first call and shared afterwards.
const std::array<Painter, kReqImgCount>& Painters() {
    static const std::array<Painter, kReqImgCount> painters = {
        [](QPainter& p) {  // copy: two pages with a plus
            Page(p, 1, 0);
            Page(p, 5, 3);
            // The plus is centred on column 12, row 8, and comes after the pages so that it lies
            // on top of the front one.
            p.setPen(QPen(kBlue, 2));
            p.drawLine(12, 5, 12, 11);
            p.drawLine(9, 8, 15, 8);
        },
        [](QPainter& p) { Folder(p, true); },
        [](QPainter& p) {  // printer
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(4, 0, 8, 5);
            p.setBrush(QColor(160, 160, 160));
            p.drawRect(1, 5, 14, 6);
        },
        [](QPainter& p) {  // rename: two pages
            Page(p, 1, 0);
            Page(p, 6, 3);
        },
        [](QPainter& p) {  // delete: red cross
            p.setPen(QPen(kRed, 2));
            p.drawLine(3, 1, 13, 11);
            p.drawLine(13, 1, 3, 11);
        },
        [](QPainter& p) { Folder(p, false); },
        [](QPainter& p) {  // permissions: a key
            p.setPen(QPen(QColor(150, 110, 0), 2));
            p.drawEllipse(1, 3, 5, 5);
            p.drawLine(6, 6, 14, 6);
            p.drawLine(12, 6, 12, 9);
        },
        [](QPainter& p) {  // crawl: an insect
            p.setPen(Qt::black);
            p.setBrush(QColor(90, 60, 30));
            p.drawEllipse(5, 3, 6, 8);
            p.drawLine(2, 4, 14, 10);
            p.drawLine(14, 4, 2, 10);
        },
        [](QPainter& p) {  // watch: spectacles
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(1, 4, 5, 5);
            p.drawEllipse(9, 4, 5, 5);
            p.drawLine(6, 6, 9, 6);
        },
        [](QPainter& p) { Mark(p); },
        [](QPainter& p) { Tick(p, kBlue); },
        [](QPainter& p) {  // errors: red letter E
            p.setPen(QPen(kRed, 2));
            p.drawLine(5, 1, 5, 11);
            p.drawLine(5, 1, 11, 1);
            p.drawLine(5, 6, 10, 6);
            p.drawLine(5, 11, 11, 11);
        },
        [](QPainter& p) { Tick(p, kRed); },
    };
    return painters;
}

QPixmap Blank(int width, int height) {
    QPixmap pixmap(width, height);
    // A new pixmap has undefined contents, so it must be filled before drawing on it.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace req_images

QPixmap ReqStatePixmap(int state_image) {
    if (state_image < 1 || state_image > 4) return {};
    QPixmap pixmap = req_images::Blank(kLightWidth, kLightHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(1, 0, 7, 12);
    const std::array<QColor, 3> lit = {req_images::kRed, QColor(255, 210, 0), QColor(0, 200, 0)};
    // State 1 gives light 0, which matches no row below, so all three lamps stay dark.
    const int light = state_image - 1;  // 1 red top, 2 yellow middle, 3 green bottom
    for (int row = 0; row < 3; ++row) {
        p.setPen(Qt::NoPen);
        // State 3 gives light 2, which matches row 1: the middle lamp, at y 5, is yellow and the
        // others dark.
        p.setBrush(light == row + 1 ? lit[static_cast<std::size_t>(row)] : req_images::kDark);
        p.drawEllipse(3, 1 + 4 * row, 3, 3);
    }
    return pixmap;
}

QPixmap ReqKindPixmap(int image) {
    // kReqImgCount is the number of pictures and not a picture itself, so it is refused; the test
    // also keeps the table index in range.
    if (image < 0 || image >= kReqImgCount) return {};
    QPixmap pixmap = req_images::Blank(kKindWidth, kKindHeight);
    QPainter p(&pixmap);
    req_images::Painters()[static_cast<std::size_t>(image)](p);
    return pixmap;
}

}  // namespace tarvex
