/*
 * Counts, checks and sorts rows of tree widgets, and keeps window positions between runs. The
 * counting functions share CountUpTo, which visits rows at every depth. SaveFormPosition and
 * RestoreFormPosition are a pair that must use the same value name and encoding. Null widgets are
 * accepted throughout and give 0, false or no action.
 */
#include "analyser/widgets/utils_widgets.h"

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analyser/common/reg_util.h"
#include "analyser/common/utils.h"
#include "analyser/widgets/win_api_widgets.h"

namespace Utils {
namespace {

// Counts rows of the whole tree that pass, stopping at limit.
template <typename Pred>
int CountUpTo(const QTreeWidget* list, int limit, Pred pred) {
    if (list == nullptr) return 0;
    int found = 0;
    // The iterator takes only a non-const tree, hence the cast; the predicates just read the rows.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(list));
         *it != nullptr && found < limit; ++it)
        if (pred(*it)) ++found;
    return found;
}

// Values that Qt cannot order against each other count as not less.
bool LessByData(const QVariant& a, const QVariant& b) {
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

}  // namespace

int SelectedItemsCount(const QTreeWidget* list) {
    return CountUpTo(list, 2, [](const QTreeWidgetItem* item) { return item->isSelected(); });
}

bool AtLeastNSelected(const QTreeWidget* list, int n) {
    // Needed for n = 0: an empty list would otherwise give 0 >= 0, which is true.
    if (list == nullptr || list->topLevelItemCount() == 0) return false;
    return CountUpTo(list, n, [](const QTreeWidgetItem* item) { return item->isSelected(); }) >= n;
}

bool AtLeastNChecked(const QTreeWidget* list, int n) {
    if (list == nullptr || list->topLevelItemCount() == 0) return false;
    return CountUpTo(list, n, [](const QTreeWidgetItem* item) {
               return item->checkState(0) == Qt::Checked;
           }) >= n;
}

bool HasSelectedItem(const QTreeWidget* list) {
    // Only the current row is looked at; other selected rows do not make this true.
    return list != nullptr && list->currentItem() != nullptr && list->currentItem()->isSelected();
}

void CheckAllItems(QTreeWidget* list, bool checked) {
    if (list == nullptr) return;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void SortTreeDependents(QTreeWidget* grid, int column, int order, bool by_item_data) {
    if (grid == nullptr) return;
    const bool descending = (order != kSortAscending);
    for (int i = 0; i < grid->topLevelItemCount(); ++i) {
        QTreeWidgetItem* parent = grid->topLevelItem(i);
        // The children are detached while they are sorted and belong to no parent until
        // addChildren hands them back.
        QList<QTreeWidgetItem*> children = parent->takeChildren();
        std::stable_sort(children.begin(), children.end(),
                         [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
                             // Descending order swaps the operands instead of negating the result.
                             // Equal keys then still compare as not less, which std::stable_sort
                             // requires, and keep their order: 2, 3a, 3b with equal keys for both
                             // 3s becomes 3a, 3b, 2.
                             const QTreeWidgetItem* x = descending ? b : a;
                             const QTreeWidgetItem* y = descending ? a : b;
                             if (by_item_data)
                                 return LessByData(x->data(column, Qt::UserRole),
                                                   y->data(column, Qt::UserRole));
                             return x->text(column).localeAwareCompare(y->text(column)) < 0;
                         });
        parent->addChildren(children);
    }
}

void SaveFormPosition(const QWidget* form, std::string_view value_name) {
    if (form == nullptr) return;
    // Qt's own geometry record keeps the client area and the frame apart, so restoring it puts
    // the window back exactly where it was, however large the window manager's frame is.
    const QByteArray geometry = form->saveGeometry().toBase64();
    RegUtil::SetString(
        RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value_name,
        std::string_view(geometry.constData(), static_cast<std::size_t>(geometry.size())));
}

bool RestoreFormPosition(QWidget* form, std::string_view value_name) {
    if (form == nullptr) return false;
    const std::string text =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value_name);
    if (text.empty()) return false;
    // Base64 text has no comma, so a comma marks the older form.
    if (text.find(',') != std::string::npos) {
        // An older "left,top" value: the frame's top-left corner.
        float left = static_cast<float>(form->x());
        float top = static_cast<float>(form->y());
        // This is the overload that takes two floats, not a recursive call; left and top start
        // from the present position.
        if (!RestoreFormPosition(value_name, left, top)) return false;
        form->move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
    } else {
        // Decoding is strict: a damaged value fails here, or in restoreGeometry, which checks the
        // record, and the function answers false.
        const auto decoded = QByteArray::fromBase64Encoding(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())),
            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !form->restoreGeometry(*decoded)) return false;
    }
    // A window whose title bar would be off every screen comes back onto one.
    WinApi::MoveFormOntoMonitor(form, form);
    return true;
}

void OffsetFormFromOwner(const QWidget* owner, QWidget* dialog) {
    if (owner == nullptr || dialog == nullptr) return;
    // A window is measured with its frame, title bar included; an embedded widget by its own
    // corner in screen coordinates. A frame at (100, 50) puts the dialog at (122, 72).
    const QPoint corner =
        owner->isWindow() ? owner->frameGeometry().topLeft() : owner->mapToGlobal(QPoint(0, 0));
    dialog->move(corner + QPoint(22, 22));
}

}  // namespace Utils
