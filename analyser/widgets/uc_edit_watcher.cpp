/*
 * Finds the end of an edit by comparing two polls: a timer calls Poll, which keeps the last state
 * in status_.
 */
#include "analyser/widgets/uc_edit_watcher.h"

#include <QAbstractItemView>

UcEditWatcher::UcEditWatcher(QObject* parent) : QObject(parent) {
    timer_.setInterval(50);
    connect(&timer_, &QTimer::timeout, this, &UcEditWatcher::Poll);
    timer_.start();
}

void UcEditWatcher::SetEnabled(bool enabled) {
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}

void UcEditWatcher::SetListView(QAbstractItemView* view) {
    list_view_ = view;
}

void UcEditWatcher::Poll() {
    // The QPointer turns null when the view is destroyed.
    if (list_view_.isNull()) {
        status_ = kNoListView;
        return;
    }
    // The in-place editor is a visible direct child of the view's viewport while it is open.
    bool editing = false;
    for (const QWidget* child :
         list_view_->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        editing = editing || child->isVisible();
    if (editing) {
        status_ = kEditorOpen;
        return;
    }
    const bool was_open = status_ == kEditorOpen;
    // Stored before the signal, so a slot that reads Status() already sees kNoEditor.
    status_ = kNoEditor;
    if (was_open) emit editorClosed();
}
