#include "qtshared/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace QtShared {

void MoveFormOntoMonitor(const QWidget* reference, QWidget* form) {
    if (form == nullptr) return;
    const QWidget* anchor = reference != nullptr ? reference : form;
    const QScreen* screen = QGuiApplication::screenAt(anchor->frameGeometry().center());
    if (screen == nullptr) screen = anchor->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect frame = form->frameGeometry();
    const QRect work = screen->availableGeometry();
    // The frame keeps its size; one larger than the work area lands on its left or top edge.
    const int right = work.left() + work.width();
    const int bottom = work.top() + work.height();
    const int left = std::max(work.left(), std::min(right - frame.width(), frame.left()));
    const int top = std::max(work.top(), std::min(bottom - frame.height(), frame.top()));
    if (left != frame.left() || top != frame.top()) form->move(left, top);
    // A window larger than the screen's free area (stored on a larger screen) shrinks to it.
    const int excess_width = std::max(0, frame.width() - work.width());
    const int excess_height = std::max(0, frame.height() - work.height());
    if (excess_width > 0 || excess_height > 0)
        form->resize(std::max(1, form->width() - excess_width),
                     std::max(1, form->height() - excess_height));
}

void CentreFormOver(const QWidget* owner, QWidget* form) {
    if (owner == nullptr || form == nullptr) return;
    QRect frame = form->frameGeometry();
    frame.moveCenter(owner->window()->frameGeometry().center());
    form->move(frame.topLeft());
    MoveFormOntoMonitor(owner, form);
}

}  // namespace QtShared
