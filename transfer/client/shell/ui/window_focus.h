// Where the keyboard focus is, whether a widget is a text entry field, and bringing a window to
// the front.
#pragma once

class QWidget;

namespace tarvex {

// The focus widget is the window or one of its descendants.
[[nodiscard]] bool HasFocusWithin(const QWidget* window);
// A text entry field (line edit, text edit, plain text edit, or an editable combo's field).
[[nodiscard]] bool IsEditControl(const QWidget* widget);
// Shows the window (restored when minimised), raises it and activates it.
void ForceForeground(QWidget* window);

}  // namespace tarvex
