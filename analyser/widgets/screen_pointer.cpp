/*
 * Keeps a stack of pointer shapes on top of Qt's override cursor. Pushing records the shape now
 * shown and replaces it; restoring shows the recorded one again, so pushes and restores must come
 * in pairs.
 */
#include "analyser/widgets/screen_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

struct ShapeRow {
    short shape;
    Qt::CursorShape cursor;
};

constexpr ShapeRow kShapes[] = {
    {.shape = ScreenPointer::kArrow, .cursor = Qt::ArrowCursor},
    {.shape = ScreenPointer::kCross, .cursor = Qt::CrossCursor},
    {.shape = ScreenPointer::kIBeam, .cursor = Qt::IBeamCursor},
    {.shape = ScreenPointer::kBusy, .cursor = Qt::WaitCursor},
    {.shape = ScreenPointer::kNoDrop, .cursor = Qt::ForbiddenCursor},
    {.shape = ScreenPointer::kArrowBusy, .cursor = Qt::BusyCursor},
};

}  // namespace

ScreenPointer& ScreenPointer::Instance() {
    static ScreenPointer pointer;
    return pointer;
}

short ScreenPointer::CurrentPointer() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor == nullptr) return kDefault;
    for (const ShapeRow& row : kShapes)
        if (row.cursor == cursor->shape()) return row.shape;
    return kDefault;
}

// The application shows at most one override cursor of ours: the default pointer is none.
void ScreenPointer::ShowPointer(short shape) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    // kDefault has no row, so asking for it leaves no override cursor and each widget's own cursor
    // shows.
    for (const ShapeRow& row : kShapes) {
        if (row.shape == shape) {
            QGuiApplication::setOverrideCursor(QCursor(row.cursor));
            return;
        }
    }
}

void ScreenPointer::PushPointer(short shape) {
    ++count_;
    if (count_ > static_cast<int>(saved_.size())) saved_.push_back(kDefault);
    // Must be read before ShowPointer replaces the cursor. Two nested busy pushes from the default
    // save 0, then 11; the first restore shows 11 again and the second shows 0.
    saved_[static_cast<std::size_t>(count_ - 1)] = CurrentPointer();
    ShowPointer(shape);
}

void ScreenPointer::RestorePointer() {
    if (count_ >= 1) {
        ShowPointer(saved_[static_cast<std::size_t>(count_ - 1)]);
        --count_;
    } else {
        ShowPointer(kDefault);
    }
}
