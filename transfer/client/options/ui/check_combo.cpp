/*
 * Keeps a check state in each item of a combo box and draws the checked texts in place of a
 * current item. A click in the open list goes through eventFilter, which flips the item; the
 * model's itemChanged signal then repaints the box and emits checksChanged, as it does for changes
 * made by SetChecked.
 */
#include "transfer/client/options/ui/check_combo.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

#include <algorithm>

namespace tarvex {

CCheckComboBox::CCheckComboBox(QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)) {
    setModel(model_);
    view()->viewport()->installEventFilter(this);
    connect(model_, &QStandardItemModel::itemChanged, this, [this] {
        update();
        emit checksChanged();
    });
}

void CCheckComboBox::AddCheckItem(const QString& text, bool checked) {
    // The state is set before the item joins the model, so adding an item does not emit
    // checksChanged.
    auto* item = new QStandardItem(text);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    model_->appendRow(item);
}

bool CCheckComboBox::IsChecked(int index) const {
    const QStandardItem* item = model_->item(index);
    // An index out of range has no item and counts as unchecked.
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CCheckComboBox::SetChecked(int index, bool checked) {
    if (QStandardItem* item = model_->item(index))
        item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

std::uint32_t CCheckComboBox::CheckedBits() const {
    std::uint32_t bits = 0;
    // Shifting a 32-bit value by 32 or more is undefined, hence the limit. Items 0 and 2 checked
    // give 1 | 4 = 5.
    for (int i = 0; i < std::min(count(), 32); ++i) {
        if (IsChecked(i)) bits |= std::uint32_t{1} << i;
    }
    return bits;
}

void CCheckComboBox::SetCheckedBits(std::uint32_t bits) {
    for (int i = 0; i < std::min(count(), 32); ++i) SetChecked(i, (bits >> i) & 1U);
}

QString CCheckComboBox::SummaryText() const {
    QStringList checked;
    for (int i = 0; i < count(); ++i) {
        if (IsChecked(i)) checked << itemText(i);
    }
    return checked.join(QStringLiteral(", "));
}

void CCheckComboBox::hidePopup() {
    // The flag works once: the first call after a tick clears it and keeps the list open, the next
    // one closes it.
    if (keep_open_) {
        keep_open_ = false;
        return;
    }
    QComboBox::hidePopup();
}

bool CCheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid()) {
            SetChecked(index.row(), !IsChecked(index.row()));
            keep_open_ = true;
        }
        // The release is consumed even outside an item, so the combo box does not select a row.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void CCheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = SummaryText();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

}  // namespace tarvex
