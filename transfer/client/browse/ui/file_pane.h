// CFilePane: what the side's file list and folder tree share as Qt views: the clipboard commands
// and drag and drop, both through the browse windows' clipboard exchange (a drag carries the
// pane's selection; a drop or paste goes into the pane's target folder), and the window's "&File"
// pop-up on the right button.
#pragma once

#include <QTreeView>

#include "transfer/client/browse/ui/file_view.h"

namespace tarvex {

class CFilePane : public QTreeView, public CFileView {
    Q_OBJECT

public:
    explicit CFilePane(QWidget* parent = nullptr);

    void ClipCopy(bool cut, bool extended) override;
    void ClipPaste(bool extended) override;

protected:
    // The folder a drop at the point goes into: a folder row's own folder; empty for the pane's
    // target folder (the base).
    [[nodiscard]] virtual KT_PathDef DropDirAt(const QPoint& /*pos*/) { return {}; }
    // A drag moved over the point (the tree opens a folder the drag rests on).
    virtual void OnDragOver(const QPoint& /*pos*/) {}
    // While a drag is over a folder row, that folder; the panes' GetTargetDir answers it first.
    [[nodiscard]] const KT_PathDef& drop_dir() const { return drop_dir_; }
    // The pane's selection was put on the clipboard (`cut`: to be moved), or the marks of an
    // earlier cut are to go (`cut` false after a paste).
    virtual void OnClip(bool /*cut*/) {}
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    // Decides the effect of data dragged to the point, with the folder under it as the target.
    Qt::DropAction DragOver(const QMimeData* data, const QPoint& pos,
                            Qt::KeyboardModifiers keys);

    KT_PathDef drop_dir_;
};

}  // namespace tarvex
