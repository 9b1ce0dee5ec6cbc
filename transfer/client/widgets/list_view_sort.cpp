/*
 * Shows a sort arrow in the header of a tree widget while Qt's own sorting stays off.
 * SetSortColumn records the owner's choice, and a signal follows each layout of the view.
 */
#include "transfer/client/widgets/list_view_sort.h"

#include <QHeaderView>

namespace tarvex {

CListViewSort::CListViewSort(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setSortingEnabled(false);
    header()->setSortIndicatorShown(false);
}

void CListViewSort::SetSortColumn(int column, bool ascending) {
    // A column outside the present ones becomes -1, so the columns have to exist before this call.
    sort_column_ = column < 0 || column >= columnCount() ? -1 : column;
    ascending_ = ascending;
    header()->setSortIndicatorShown(sort_column_ >= 0);
    if (sort_column_ >= 0)
        header()->setSortIndicator(sort_column_,
                                   ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CListViewSort::updateGeometries() {
    QTreeWidget::updateGeometries();
    emit geometriesUpdated();
}

}  // namespace tarvex
