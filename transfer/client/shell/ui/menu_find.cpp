/*
 * Searches menus depth first, in item order, by caption, by command id or by the sub-menu itself.
 * Removing and renaming share one lookup, which yields both the action that opens the sub-menu and
 * the menu holding that action. A null menu finds nothing.
 */
#include "transfer/client/shell/ui/menu_find.h"

#include <QAction>
#include <QMenu>

namespace tarvex {
namespace menu_find {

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
        // A plain item has no menu, so the recursion returns at once for it; holder is written
        // only on a match.
        if (QAction* found = SubMenuAction(action->menu(), popup, holder)) return found;
    }
    return nullptr;
}

}  // namespace menu_find

QMenu* FindMenuByText(QMenu* menu, const QString& caption, int* position, bool search_sub_menus) {
    if (!menu) return nullptr;
    const QString wanted = menu_find::Plain(caption);
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QAction* action = actions[i];
        if (menu_find::Plain(action->text()).compare(wanted, Qt::CaseInsensitive) == 0) {
            // With position, the first match ends the search whether or not it opens a sub-menu;
            // without it, a match that opens none is passed over and the search goes on.
            if (position) {
                *position = i;
                return menu;
            }
            if (action->menu()) return action->menu();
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
            continue;
        }
        bool numeric = false;
        // toInt() gives 0 for data that is no number, so without the numeric flag command 0 would
        // match items that carry no id.
        if (action->data().toInt(&numeric) == command && numeric) return menu;
    }
    return nullptr;
}

bool RemoveSubMenu(QMenu* menu, const QMenu* popup) {
    QMenu* holder = nullptr;
    QAction* action = menu_find::SubMenuAction(menu, popup, &holder);
    if (!action) return false;
    // removeAction() only detaches the action from its menu; the sub-menu itself is not deleted.
    holder->removeAction(action);
    return true;
}

bool SetSubMenuText(QMenu* menu, const QMenu* popup, const QString& caption) {
    QMenu* holder = nullptr;
    QAction* action = menu_find::SubMenuAction(menu, popup, &holder);
    if (!action) return false;
    if (action->text() != caption) action->setText(caption);
    return true;
}

}  // namespace tarvex
