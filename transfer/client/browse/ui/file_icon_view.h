// FileIconView: the file list's styles other than details (large icons, small icons, and the list
// of names in columns). It shows the list's own rows and shares its selection, covers the whole
// list pane while one of these styles is on, and hands keys, double clicks, the right button,
// drags and drops and the end of a name edit to the list, so that the list behaves alike in every
// style.
#pragma once

#include <QListView>

#include "transfer/client/browse/browse_cmd_rules.h"

namespace tarvex {

class CFileListView;
class EntryMarkDelegate;

class FileIconView : public QListView {
    Q_OBJECT

public:
    explicit FileIconView(CFileListView& list);

    // Lays the entries out for the style (large icons, small icons or list).
    void SetStyle(ListStyle style);
    [[nodiscard]] bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    CFileListView& list_;
    EntryMarkDelegate* delegate_;
};

}  // namespace tarvex
