/*
 * Draws a combo box whose items can be ticked independently of each other. The check state lives
 * in the items of the model and nowhere else: the bit mask, the summary text and the painting are
 * worked out from it on demand. A mouse release in the open list passes through eventFilter to
 * toggle, which flips the item and emits checksChanged. setChecked and setCheckedBits change items
 * without that signal, so code can fill the box quietly.
 */
#include "transfer/client/dsprop/ui/check_combo.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

namespace tarvex {

CCheckCombo::CCheckCombo(const QStringList& items, QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)) {
    for (const QString& text : items) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setData(Qt::Unchecked, Qt::CheckStateRole);
        model_->appendRow(item);
    }
    setModel(model_);
    // An item view receives its mouse events on the viewport, so a filter on the view itself would
    // miss the clicks.
    view()->viewport()->installEventFilter(this);
}

bool CCheckCombo::isChecked(int index) const {
    const QStandardItem* item = model_->item(index);
    return item != nullptr && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CCheckCombo::setChecked(int index, bool on) {
    if (QStandardItem* item = model_->item(index)) {
        item->setData(on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // The closed box shows a text built from the checks, so it needs a repaint after each change.
    update();
}

void CCheckCombo::toggle(int index) {
    if (index < 0 || index >= model_->rowCount()) return;
    setChecked(index, !isChecked(index));
    emit checksChanged();
}

std::uint32_t CCheckCombo::checkedBits() const {
    std::uint32_t bits = 0;
    // Shifting a 32-bit value by 32 or more is undefined, so items from index 32 on have no bit.
    // Items 0 and 2 checked give 1 | 4 = 5.
    for (int i = 0; i < model_->rowCount() && i < 32; ++i) {
        if (isChecked(i)) bits |= 1u << i;
    }
    return bits;
}

void CCheckCombo::setCheckedBits(std::uint32_t bits) {
    for (int i = 0; i < model_->rowCount() && i < 32; ++i) setChecked(i, (bits >> i) & 1u);
}

QString CCheckCombo::summary() const {
    QStringList texts;
    for (int i = 0; i < model_->rowCount(); ++i) {
        if (isChecked(i)) texts << model_->item(i)->text();
    }
    return texts.join(QStringLiteral(", "));
}

void CCheckCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = summary();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool CCheckCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view()->indexAt(mouse->position().toPoint());
        if (index.isValid()) toggle(index.row());
        // Swallowing the release keeps the default handling from choosing the item and closing the
        // list.
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

}  // namespace tarvex
