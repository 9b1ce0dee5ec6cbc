/*
 * Connects Qt's clipboard and drag events of a browse pane to BrowseClip, which does the actual
 * exchange. Every drag position passes through DragOver, which records the folder under the
 * pointer before it asks for the effect. That folder lasts only as long as the drag and is cleared
 * on leaving and after a drop.
 */
#include "transfer/client/browse/ui/file_pane.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "transfer/client/browse/ui/browse_clip.h"
#include "transfer/client/browse/ui/browse_cmds.h"
#include "transfer/client/browse/ui/browse_frm.h"

namespace tarvex {

CFilePane::CFilePane(QWidget* parent) : QTreeView(parent) {
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
}

void CFilePane::ClipCopy(bool cut, bool extended) {
    // Marks of an earlier cut go first, whatever happens next. New marks are set only after a cut
    // that really reached the clipboard, so a failed one leaves none.
    OnClip(false);
    if (BrowseClip::Copy(*this, cut, extended) && cut) OnClip(true);
}

void CFilePane::ClipPaste(bool extended) {
    OnClip(false);
    (void)BrowseClip::Paste(*this, extended);
}

void CFilePane::startDrag(Qt::DropActions /*supported*/) {
    // Without data for the selection no drag starts.
    QMimeData* data = BrowseClip::MimeForDrag(*this);
    if (!data) return;
    auto* drag = new QDrag(this);  // owned by the view
    drag->setMimeData(data);
    (void)drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
}

void CFilePane::dragEnterEvent(QDragEnterEvent* event) {
    // Entering is judged by the same rule as moving, so the first position already shows the right
    // effect.
    dragMoveEvent(event);
}

Qt::DropAction CFilePane::DragOver(const QMimeData* data, const QPoint& pos,
                                   Qt::KeyboardModifiers keys) {
    OnDragOver(pos);
    // Must precede DropEffect, because the pane's target folder is answered from this field first;
    // otherwise the effect would be judged for the previous position.
    drop_dir_ = DropDirAt(pos);
    return BrowseClip::DropEffect(*this, data, keys);
}

void CFilePane::dragMoveEvent(QDragMoveEvent* event) {
    const Qt::DropAction effect =
        DragOver(event->mimeData(), event->position().toPoint(), event->modifiers());
    if (effect == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The effect chosen here replaces the one Qt proposed, so the event is accepted only after it
    // is set.
    event->setDropAction(effect);
    event->accept();
}

void CFilePane::dragLeaveEvent(QDragLeaveEvent* event) {
    drop_dir_ = KT_PathDef();
    QTreeView::dragLeaveEvent(event);
}

void CFilePane::dropEvent(QDropEvent* event) {
    // The effect is worked out again for the point and keys of the release, which may differ from
    // the last move.
    const Qt::DropAction effect =
        DragOver(event->mimeData(), event->position().toPoint(), event->modifiers());
    const bool dropped =
        effect != Qt::IgnoreAction && BrowseClip::Drop(*this, event->mimeData(), effect);
    // Cleared only after Drop, which needs the folder as its target, and on failure too, so that a
    // later paste does not go there.
    drop_dir_ = KT_PathDef();
    if (!dropped) {
        event->ignore();
        return;
    }
    event->setDropAction(effect);
    event->accept();
}

// The right button has selected the row under it (the view's own press); the window's "&File"
// pop-up follows, with the commands' states of that selection.
void CFilePane::contextMenuEvent(QContextMenuEvent* event) {
    // A pane outside a browse window, or in one without commands, falls back to Qt's own handling.
    CBrowseSplt* window = CBrowseSplt::FromChildWnd(this);
    CBrowseCmds* commands = window ? window->commands() : nullptr;
    if (!commands) {
        QTreeView::contextMenuEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    commands->ShowContextMenu(QStringLiteral("&File"), event->globalPos());
    event->accept();
}

}  // namespace tarvex
