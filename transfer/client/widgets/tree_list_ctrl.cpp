/*
 * Shows a tree whose cells keep text, colour, progress and sort key in the item's data roles,
 * where painting and sorting both find them. SetCell writes the roles and Cell reads them back;
 * the delegate paints cells with a progress value itself and leaves the others to Qt; SortByHeader
 * makes Qt sort, which compares items through CTreeListItem's operator<. Qt's automatic sorting is
 * off, so items added or changed later stay where they are until the next sort.
 */
#include "transfer/client/widgets/tree_list_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <cstdlib>

namespace tarvex {
namespace tree_list_ctrl {

const QColor kBarColour(224, 224, 224);

// Cells with a progress value get a sunken frame and, from 0 up, a bar.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant progress = index.data(CTreeListCtrl::kProgressRole);
        // A role that was never set reads as -1, the same as a stored -1.
        const int value = progress.isValid() ? progress.toInt() : -1;
        if (value == -1) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        // Leaves one pixel free above, below and at the right, so the frames of neighbouring cells
        // do not touch. A cell of 100 by 20 gets a frame of 99 by 18.
        const QRect frame = option.rect.adjusted(0, 1, -1, -1);
        painter->setPen(option.palette.color(QPalette::Shadow));
        painter->drawLine(frame.topLeft(), frame.topRight());
        painter->drawLine(frame.topLeft(), frame.bottomLeft());
        painter->setPen(option.palette.color(QPalette::Light));
        painter->drawLine(frame.bottomLeft(), frame.bottomRight());
        painter->drawLine(frame.topRight(), frame.bottomRight());
        if (value >= 0) {
            const QRect inner = frame.adjusted(1, 1, -1, -1);
            // An inner width of 97 at progress 50 gives 48 pixels; a value above 100 is held at
            // the full width. Negative values other than -1 do not get here and show the frame
            // alone.
            const int filled = inner.width() * std::min(value, 100) / 100;
            painter->fillRect(QRect(inner.left(), inner.top(), filled, inner.height()),
                              selected ? option.palette.highlight().color() : kBarColour);
        }
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : index.data(Qt::ForegroundRole).value<QColor>());
        // Drawn last so that the text lies over the bar.
        painter->drawText(option.rect.adjusted(5, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
    }
};

}  // namespace tree_list_ctrl

bool CTreeListItem::operator<(const QTreeWidgetItem& other) const {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    // A column that either item lacks makes neither item less than the other, so they count as
    // equal in the sort.
    if (column < 0 || column >= columnCount() || column >= other.columnCount()) return false;
    const QVariant a = data(column, CTreeListCtrl::kSortValueRole);
    const QVariant b = other.data(column, CTreeListCtrl::kSortValueRole);
    const double va = a.isValid() ? a.toDouble() : -1;
    const double vb = b.isValid() ? b.toDouble() : -1;
    // Keys decide only if both cells have one and they differ; equal keys fall through to the
    // text. By key 9 comes before 10, while as texts "10" comes before "9".
    if (va != -1 && vb != -1 && va != vb) return va < vb;
    return text(column).compare(other.text(column), Qt::CaseSensitive) < 0;
}

CTreeListCtrl::CTreeListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(0);
    setHeaderLabels({});
    setItemDelegate(new tree_list_ctrl::CellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    // The header emits sectionClicked only for clickable sections. This has to follow
    // setSortingEnabled(false), which switches clicking off along with sorting.
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &CTreeListCtrl::SortByHeader);
}

int CTreeListCtrl::InsertColumn(const QString& title, int width) {
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, title);
    setColumnWidth(column, width);
    return column;
}

CTreeListItem* CTreeListCtrl::InsertItem(const QString& label, CTreeListItem* parent) {
    // The constructor inserts the item into its parent or the tree, which owns it from then on.
    auto* item = parent ? new CTreeListItem(parent) : new CTreeListItem(this);
    item->setText(0, label);
    // The delegate and Cell read a QColor from this role; without a stored value they would get an
    // invalid colour.
    for (int c = 0; c < columnCount(); ++c) item->setData(c, Qt::ForegroundRole, QColor(Qt::black));
    return item;
}

// All four roles are written on every call, so a default CellData also clears an earlier progress
// value and sort key.
bool CTreeListCtrl::SetCell(int column, CTreeListItem* item, const CellData& cell) {
    if (!item || column < 0 || column >= columnCount()) return false;
    item->setText(column, cell.text);
    item->setData(column, Qt::ForegroundRole, cell.colour);
    item->setData(column, kProgressRole, cell.progress);
    item->setData(column, kSortValueRole, cell.sort_value);
    return true;
}

CellData CTreeListCtrl::Cell(const CTreeListItem* item, int column) const {
    CellData cell;
    if (!item || column < 0 || column >= columnCount()) return cell;
    cell.text = item->text(column);
    cell.colour = item->data(column, Qt::ForegroundRole).value<QColor>();
    const QVariant progress = item->data(column, kProgressRole);
    cell.progress = progress.isValid() ? progress.toInt() : -1;
    const QVariant sort = item->data(column, kSortValueRole);
    cell.sort_value = sort.isValid() ? sort.toDouble() : -1;
    return cell;
}

void CTreeListCtrl::SetItemData(CTreeListItem* item, std::unique_ptr<TreeItemData> data) {
    // The parameter owns the object, so with a null item it is destroyed on return.
    if (item) item->owned_data = std::move(data);
}

void CTreeListCtrl::ExpandAll(bool expand, QTreeWidgetItem* item) {
    if (!item) {
        // Items below topLevelItemCount are not null, so these calls go on to the part below and
        // do not start over here.
        for (int i = 0; i < topLevelItemCount(); ++i) ExpandAll(expand, topLevelItem(i));
        return;
    }
    item->setExpanded(expand);
    for (int i = 0; i < item->childCount(); ++i) ExpandAll(expand, item->child(i));
}

void CTreeListCtrl::SortByHeader(int column) {
    // The column is stored plus one so that column 0 can carry a sign too. From 0, a click on
    // column 2 gives 3 (ascending), the next one -3 (descending), then 3 again; a click on column
    // 0 after that gives 1.
    sort_column_ = std::abs(sort_column_) == column + 1 ? -sort_column_ : column + 1;
    sortItems(column, sort_column_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, sort_column_ > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CTreeListCtrl::SetMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    viewport()->update();
}

void CTreeListCtrl::paintEvent(QPaintEvent* event) {
    if (message_.isEmpty()) {
        QTreeWidget::paintEvent(event);
        return;
    }
    // The paint event of a scroll area is meant for its viewport, so the painter has to be opened
    // there. The items stay in the tree behind the message and show again once it is empty.
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextSingleLine, message_);
}

}  // namespace tarvex
