/*
 * Reads focus and widget type from Qt at each call, storing nothing, and brings windows forward.
 */
#include "transfer/client/shell/ui/window_focus.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tarvex {

bool HasFocusWithin(const QWidget* window) {
    // Without a focus widget the loop body is not entered, so even a null window gives false.
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

bool IsEditControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

void ForceForeground(QWidget* window) {
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        // showNormal() here would also undo a maximised state.
        window->show();
    }
    window->raise();
    window->activateWindow();
    window->update();
}

}  // namespace tarvex
