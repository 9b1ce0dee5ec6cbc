#include "transfer/client/browse/ui/file_icon_view.h"

#include <QKeyEvent>

#include <algorithm>

#include "transfer/client/browse/ui/entry_marks.h"
#include "transfer/client/browse/ui/file_list_view.h"
#include "transfer/client/browse/ui/info_tips.h"

namespace tarvex {

namespace file_icon_view {

// Icon sizes of the styles, and the room a large icon's name gets (in average characters).
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kLargeNameChars = 12;
constexpr int kSmallNameChars = 24;
// Rows laid out per step, so that a folder of many entries shows its first rows at once.
constexpr int kLayoutBatch = 1000;

}  // namespace file_icon_view

FileIconView::FileIconView(CFileListView& list)
    : QListView(&list), list_(list), delegate_(list.NewMarkDelegate(this)) {
    setObjectName(QStringLiteral("fileIcons"));
    setModel(list.model());
    setSelectionModel(list.selectionModel());
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(list.editTriggers());
    // Entries stay on their places: dragging one carries the files, never moves the icon.
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(file_icon_view::kLayoutBatch);
    setUniformItemSizes(false);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setFrameShape(list.frameShape());
    PrepareInfoTips(this);
    connect(this, &QAbstractItemView::doubleClicked, &list,
            [this](const QModelIndex& index) { list_.EnterRow(index.row()); });
}

void FileIconView::SetStyle(ListStyle style) {
    using namespace file_icon_view;
    // The entries' names are the list's Name column.
    setModelColumn(std::max(0, list_.rows_model().ModelColumn(0)));
    const int average = fontMetrics().averageCharWidth();
    const int line = fontMetrics().height();
    switch (style) {
        case ListStyle::kLargeIcons:
            setViewMode(QListView::IconMode);
            setFlow(QListView::LeftToRight);
            setWrapping(true);
            setWordWrap(true);
            setIconSize({kLargeIcon, kLargeIcon});
            setGridSize({average * kLargeNameChars, kLargeIcon + 2 * line + 10});
            setSpacing(0);
            delegate_->SetMaxWidth(0);
            break;
        case ListStyle::kSmallIcons:
            setViewMode(QListView::ListMode);
            setFlow(QListView::LeftToRight);
            setWrapping(true);
            setWordWrap(false);
            setIconSize({kSmallIcon, kSmallIcon});
            setGridSize({average * kSmallNameChars, std::max(line, kSmallIcon) + 4});
            setSpacing(0);
            // Names longer than a column end in an ellipsis.
            delegate_->SetMaxWidth(average * kSmallNameChars - 4);
            break;
        default:
            // The list: names in columns from top to bottom, each column as wide as its names.
            setViewMode(QListView::ListMode);
            setFlow(QListView::TopToBottom);
            setWrapping(true);
            setWordWrap(false);
            setIconSize({kSmallIcon, kSmallIcon});
            setGridSize({});
            setSpacing(1);
            delegate_->SetMaxWidth(0);
            break;
    }
    setMovement(QListView::Static);
    setTextElideMode(Qt::ElideRight);
    doItemsLayout();
}

void FileIconView::keyPressEvent(QKeyEvent* event) {
    if (!list_.HandleKey(event)) QListView::keyPressEvent(event);
}

void FileIconView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    list_.OnFocusIn();
}

void FileIconView::contextMenuEvent(QContextMenuEvent* event) {
    list_.contextMenuEvent(event);
}

void FileIconView::startDrag(Qt::DropActions supported) {
    list_.startDrag(supported);
}

// Drags and drops go to the list with the pointer's place in this view; the list asks this view
// for the entry there while the style is on.
void FileIconView::dragEnterEvent(QDragEnterEvent* event) {
    list_.dragEnterEvent(event);
}

void FileIconView::dragMoveEvent(QDragMoveEvent* event) {
    list_.dragMoveEvent(event);
}

void FileIconView::dragLeaveEvent(QDragLeaveEvent* event) {
    list_.dragLeaveEvent(event);
}

void FileIconView::dropEvent(QDropEvent* event) {
    list_.dropEvent(event);
}

void FileIconView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QListView::closeEditor(editor, hint);
    list_.EditorClosed(hint);
}

}  // namespace tarvex
