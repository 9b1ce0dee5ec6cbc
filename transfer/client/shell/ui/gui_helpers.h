// Small helpers of the client's windows: focus tests, bringing a window to the front, measuring
// wrapped text, and finding items of menus by caption (trimmed, without "&", without case).
#pragma once

#include <QString>

class QFont;
class QMenu;
class QWidget;

namespace tarvex {

// The focus widget is the window or one of its descendants.
[[nodiscard]] bool HasFocusWithin(const QWidget* window);
// A text entry field (line edit, text edit, plain text edit, or an editable combo's field).
[[nodiscard]] bool IsEditControl(const QWidget* widget);
// Shows the window (restored when minimised), raises it and activates it.
void ForceForeground(QWidget* window);
// The name a field's label gives it ("Download (KB/s)"): the label whose buddy it is, else its
// label in a form layout of its page; mnemonic marks and the closing colon left out. Empty when
// it has none.
[[nodiscard]] QString FieldName(const QWidget* field);
// The message prefixed with the field's name ("Upload (KB/s): Please enter ..."), when it has one.
[[nodiscard]] QString NamedFieldMessage(const QWidget* field, const QString& message);
// Height of the text drawn word-wrapped at that width in the font.
[[nodiscard]] int MeasureTextHeight(const QFont& font, const QString& text, int width);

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
