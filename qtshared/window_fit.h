// Keeping windows on a visible monitor. Qt Widgets; call on the user-interface thread.
#pragma once

class QWidget;

namespace QtShared {

// Moves form so that it lies inside the work area of the monitor nearest to reference (form's
// own when reference is nullptr); a form larger than that area shrinks to it. Stacking and
// activation are unchanged.
void MoveFormOntoMonitor(const QWidget* reference, QWidget* form);

}  // namespace QtShared
