/*
 * Stateless helpers for widgets and menus. The menu functions walk the tree of actions depth
 * first, and removing or renaming a sub-menu both rest on SubMenuAction(), which finds the action
 * together with the menu holding it. Captions are compared after Plain() has stripped them.
 */
#include "transfer/client/shell/ui/gui_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarvex {
namespace gui_helpers {

// Applied to both sides of a comparison, so "&Open " and "open" match once case is ignored.
QString Plain(QString caption) {
    return caption.remove(QLatin1Char('&')).trimmed();
}

// The action that opens the sub-menu, searched at any depth, and the menu that holds it.
QAction* SubMenuAction(QMenu* menu, const QMenu* popup, QMenu** holder) {
    if (!menu || !popup) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu() == popup) {
            *holder = menu;
            return action;
        }
        // An action without a sub-menu passes null here, which ends the recursion; holder is
        // written only on a match.
        if (QAction* found = SubMenuAction(action->menu(), popup, holder)) return found;
    }
    return nullptr;
}

}  // namespace gui_helpers

// Follows parents across window borders, so focus in a child dialog counts for its parent window
// too. Without a focus widget the result is false.
bool HasFocusWithin(const QWidget* window) {
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

bool IsEditControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

void ForceForeground(QWidget* window) {
    // show() alone would leave a minimised window minimised, while showNormal() would shrink a
    // maximised one.
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
    window->update();
}

int MeasureTextHeight(const QFont& font, const QString& text, int width) {
    // The zero height does not limit the result; only the width steers the wrapping.
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, text).height();
}

QMenu* FindMenuByText(QMenu* menu, const QString& caption, int* position, bool search_sub_menus) {
    if (!menu) return nullptr;
    const QString wanted = gui_helpers::Plain(caption);
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (gui_helpers::Plain(action->text()).compare(wanted, Qt::CaseInsensitive) == 0) {
            // The index counts within the returned menu, which may be a sub-menu of the one passed
            // in.
            if (position) {
                *position = i;
                return menu;
            }
            if (action->menu()) return action->menu();
            // Without position a plain item with the right caption has no menu to return, so the
            // search goes on.
            continue;
        }
        if (action->menu() && search_sub_menus)
            if (QMenu* found = FindMenuByText(action->menu(), caption, position, true))
                return found;
    }
    return nullptr;
}

QMenu* FindMenuByCommand(QMenu* menu, int command) {
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        if (action->menu()) {
            if (QMenu* found = FindMenuByCommand(action->menu(), command)) return found;
            // An action that opens a sub-menu is judged by its contents; its own data is not
            // compared.
            continue;
        }
        bool numeric = false;
        // toInt also yields 0 for missing or non-numeric data, so without the flag command 0 would
        // match such actions.
        if (action->data().toInt(&numeric) == command && numeric) return menu;
    }
    return nullptr;
}

bool RemoveSubMenu(QMenu* menu, const QMenu* popup) {
    QMenu* holder = nullptr;
    QAction* action = gui_helpers::SubMenuAction(menu, popup, &holder);
    if (!action) return false;
    // Takes the entry out of its menu but does not delete the popup.
    holder->removeAction(action);
    return true;
}

bool SetSubMenuText(QMenu* menu, const QMenu* popup, const QString& caption) {
    QMenu* holder = nullptr;
    QAction* action = gui_helpers::SubMenuAction(menu, popup, &holder);
    if (!action) return false;
    if (action->text() != caption) action->setText(caption);
    return true;
}

QString FieldName(const QWidget* field) {
    if (!field) return {};
    QString text;
    const QWidget* page = field->window();
    for (const QLabel* label : page->findChildren<QLabel*>())
        if (label->buddy() == field) text = label->text();
    // A buddy label wins. Otherwise the form layouts under each parent are searched, nearest
    // parent first, ending with the field's own window.
    for (const QWidget* up = field->parentWidget(); text.isEmpty() && up;
         up = up->parentWidget()) {
        for (const QFormLayout* form : up->findChildren<QFormLayout*>()) {
            if (const auto* label = qobject_cast<const QLabel*>(
                    form->labelForField(const_cast<QWidget*>(field)))) {
                text = label->text();
                break;
            }
        }
        if (up == page) break;
    }
    // Literal ampersands survive as \x01 while mnemonic marks go: "&Rate (KB/s): " ends as "Rate
    // (KB/s)".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':'))) text.chop(1);
    return text.trimmed();
}

QString NamedFieldMessage(const QWidget* field, const QString& message) {
    const QString name = FieldName(field);
    return name.isEmpty() ? message : name + QStringLiteral(": ") + message;
}

}  // namespace tarvex
