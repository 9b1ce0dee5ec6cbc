// What a window's picture is for, checked on the shown window before it is saved: its key widgets
// on show, each wholly inside every widget it lies in (so none is cut or out of the picture), and
// no text cut: window_rules' labels, buttons, columns and cells over the whole window, and the
// text of each key line edit or combo box within its box. Each fault is one line naming the
// widget, so a failing test says what the picture would not show.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWidget>

#include <string>
#include <vector>

#include "window_rules.h"

namespace shot_checks {

// How a key widget fails to show whole in the window; empty when it shows whole.
inline std::string KeyWidgetFault(const QWidget& window, const QWidget* key) {
    if (!key) return "a key widget is missing";
    const std::string name = window_rules::Name(key);
    if (!key->isVisible() || key->window() != &window) return name + " is not shown";
    if (key->width() <= 0 || key->height() <= 0) return name + " has no size";
    for (const QWidget* up = key->parentWidget(); up; up = up->parentWidget()) {
        const QRect inside(key->mapTo(up, QPoint(0, 0)), key->size());
        if (!up->rect().contains(inside))
            return name + " is cut by " + window_rules::Name(up);
        if (up == &window) break;
    }
    QString text;
    int room = 0;
    if (const auto* edit = qobject_cast<const QLineEdit*>(key)) {
        if (edit->echoMode() != QLineEdit::Normal) return {};
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? 1 : 0;
        const QRect box = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins margins = edit->textMargins();
        text = edit->text();
        // Qt keeps two pixels of the box on each side free of text.
        room = box.width() - margins.left() - margins.right() - 4;
    } else if (const auto* combo = qobject_cast<const QComboBox*>(key)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        const QRect box = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                         QStyle::SC_ComboBoxEditField, combo);
        text = combo->currentText();
        room = box.width();
    } else {
        return {};
    }
    const int need = key->fontMetrics().horizontalAdvance(text);
    if (need > room)
        return name + " text \"" + text.toStdString() + "\" " + std::to_string(room) +
               " wide for " + std::to_string(need);
    return {};
}

// The faults of the shown window's picture: window_rules::Breaches, then the key widgets'.
inline std::vector<std::string> PictureFaults(QWidget& window,
                                              const std::vector<const QWidget*>& keys) {
    std::vector<std::string> faults = window_rules::Breaches(window);
    for (const QWidget* key : keys)
        if (std::string fault = KeyWidgetFault(window, key); !fault.empty())
            faults.push_back(fault);
    return faults;
}

}  // namespace shot_checks
