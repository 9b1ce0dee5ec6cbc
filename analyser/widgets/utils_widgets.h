// Utils, the parts that work on widgets: counting and checking rows of list views (QTreeWidget),
// sorting the dependents of a tree-list grid, and saving, restoring and offsetting window
// positions. Call on the user-interface thread.
#pragma once

#include <string_view>

class QTreeWidget;
class QWidget;

namespace Utils {

// Grid sort types: 0 ascending, 1 descending (by text); 8 ascending, 9 descending by item data
// (the cell's Qt::UserRole value).
inline constexpr int kSortAscending = 0;
inline constexpr int kSortDescending = 1;
inline constexpr int kSortAscendingByData = 8;
inline constexpr int kSortDescendingByData = 9;

// 0, 1 or 2: the number of selected rows, counting stops at 2.
[[nodiscard]] int SelectedItemsCount(const QTreeWidget* list);
// True as soon as n selected (checked, in column 0) rows were counted; false for fewer and
// for an empty list whatever n is.
[[nodiscard]] bool AtLeastNSelected(const QTreeWidget* list, int n);
[[nodiscard]] bool AtLeastNChecked(const QTreeWidget* list, int n);
// True when the list has a current row and that row is selected.
[[nodiscard]] bool HasSelectedItem(const QTreeWidget* list);
// Sets the check mark (column 0) of every top-level row.
void CheckAllItems(QTreeWidget* list, bool checked);
// Sorts the children of every top-level row by column: by text for order 0/1, by item data
// when by_item_data is set (stable, so equal keys keep their order).
void SortTreeDependents(QTreeWidget* grid, int column, int order, bool by_item_data);

// Writes the window's geometry (QWidget::saveGeometry, base64) under a "Pos_<name>"-style value
// name.
void SaveFormPosition(const QWidget* form, std::string_view value_name);
// Gives the window its saved geometry (or, for an older "left,top" value, its frame's position)
// and then moves it onto a visible monitor; false (and nothing moved) when no usable value is
// stored.
bool RestoreFormPosition(QWidget* form, std::string_view value_name);
// Places dialog 22 pixels right of and below the owner's top-left corner; neither shows nor
// resizes it. Callers call it just before showing a dialog modally.
void OffsetFormFromOwner(const QWidget* owner, QWidget* dialog);

}  // namespace Utils
