// The marks the file panes draw over an entry's icon (the parent folder, a WebDAV lock, a queued
// and a running listing) as small glyphs of our own, and the item delegate that draws them after
// the item: the list puts a mark 3 pixels right of and below the icon's corner, the tree 16
// pixels left of and 3 below the corner of the item's text.
#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

#include "transfer/client/browse/file_list_rules.h"

namespace tarvex {

// Side length of a mark in pixels.
inline constexpr int kMarkSize = 10;

// The glyph of a mark (drawn once); a null pixmap for no mark.
[[nodiscard]] const QPixmap& MarkGlyph(file_list::EntryMark mark);

class EntryMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum class Anchor { kIcon, kText };
    // The mark of an item; the panes answer none while they have no side.
    using MarkOfIndex = std::function<file_list::EntryMark(const QModelIndex& index)>;

    EntryMarkDelegate(Anchor anchor, MarkOfIndex mark_of, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Items no wider than this (0: as wide as their text), so that a longer name is cut short
    // with an ellipsis in a style whose columns have one width.
    void SetMaxWidth(int width) { max_width_ = width; }
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override;
    // Where the mark of an item drawn in `option` goes (its top left corner); the view's style
    // places the icon and the text.
    [[nodiscard]] QPoint MarkCorner(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const;

private:
    Anchor anchor_;
    MarkOfIndex mark_of_;
    int max_width_ = 0;
};

}  // namespace tarvex
