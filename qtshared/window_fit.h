// Keeping windows on a visible monitor. Qt Widgets; call on the user-interface thread.
#pragma once

class QWidget;

namespace QtShared {

// Moves form so that it lies inside the work area of the monitor nearest to reference (form's
// own when reference is nullptr); a form larger than that area shrinks to it. Stacking and
// activation are unchanged.
void MoveFormOntoMonitor(const QWidget* reference, QWidget* form);
// Moves form so that its frame is centred over owner's window, then onto that monitor; call it
// once form has its final size (a message box has it only as it is shown).
void CentreFormOver(const QWidget* owner, QWidget* form);

}  // namespace QtShared
