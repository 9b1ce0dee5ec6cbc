/*
 * Splits an edit into two steps: the view's commit records the text with a persistent index, and a
 * zero-length timer passes both to the owner's function once control is back in the event loop.
 * Return, Enter and Flush raise the same commitData signal, so they all meet in setModelData.
 */
#include "analyser/ui/filters/checked_edit_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

CheckedEditDelegate::CheckedEditDelegate(Editable editable, Commit commit, QObject* parent)
    : QStyledItemDelegate(parent), editable_(std::move(editable)), commit_(std::move(commit)) {}

QWidget* CheckedEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    if (!editable_(index)) return nullptr;
    open_editor_ = QStyledItemDelegate::createEditor(parent, option, index);
    return open_editor_;
}

void CheckedEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* /*model*/,
                                       const QModelIndex& index) const {
    const auto* line = qobject_cast<QLineEdit*>(editor);
    if (line == nullptr) return;
    pending_ = Pending{.index = QPersistentModelIndex(index), .text = line->text()};
    auto* self = const_cast<CheckedEditDelegate*>(this);
    QTimer::singleShot(0, self, [self] { self->Flush(); });
}

void CheckedEditDelegate::Flush() {
    if (open_editor_ && open_editor_->isVisible()) {
        QWidget* editor = open_editor_;
        open_editor_ = nullptr;
        // The view answers this signal by calling setModelData, which fills pending_ before the
        // test below reads it.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    if (!pending_) return;
    // Taken out and cleared before the call, because commit_ may open a message box whose event
    // loop runs the queued Flush. That run then finds nothing, and the edit is committed once.
    const Pending pending = *pending_;
    pending_.reset();
    if (pending.index.isValid()) commit_(pending.index, pending.text);
}

bool CheckedEditDelegate::eventFilter(QObject* watched, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(watched);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}
