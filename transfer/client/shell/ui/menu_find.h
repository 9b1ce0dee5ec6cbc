// Items of menus found by caption (trimmed, without "&", without case) or by command id, and
// sub-menus removed or renamed at any depth.
#pragma once

#include <QString>

class QMenu;

namespace tarvex {

// The menu whose item has the caption: with `position`, the menu holding the item (searched in
// sub-menus when `search_sub_menus`) and the item's index; without it, the item's sub-menu.
// nullptr when nothing matches.
[[nodiscard]] QMenu* FindMenuByText(QMenu* menu, const QString& caption, int* position,
                                    bool search_sub_menus);
// The menu or sub-menu (depth first) holding the action whose data is the command id.
[[nodiscard]] QMenu* FindMenuByCommand(QMenu* menu, int command);
// Removes the sub-menu at any depth; false when it is not there.
bool RemoveSubMenu(QMenu* menu, const QMenu* popup);
// Gives the sub-menu at any depth the caption (unchanged when it is the same); false when the
// sub-menu is not there.
bool SetSubMenuText(QMenu* menu, const QMenu* popup, const QString& caption);

}  // namespace tarvex
