// WinApi, the parts that need windows: the message box the user can silence, the system sound,
// placing windows on a visible monitor, opacity, opening documents and web addresses, and the
// modifier keys. Qt Widgets; call on the user-interface thread.
#pragma once

#include <string_view>

#include "analyser/common/message_box.h"
#include "analyser/common/win_api.h"

class QScreen;
class QWidget;

namespace WinApi {

// Shows prompt in a message box with a "Don't show this again" check box, unless the box with
// this key was silenced; then answers at once, without a sound (MsgSilencedAnswer). Buttons that
// cannot be silenced (Yes/No/Cancel) first show "Error! Invalid Buttons value!", then the box.
// An empty title becomes "Logvane 2006". Ticking the check box and closing the box with any
// answer but Cancel records "no" under the key (per user, kSilencedBoxesKey).
MsgAnswer MsgBoxMaybe(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                      std::string_view key, std::string_view title);

// The box itself, always shown, with its default button; prompt and title are plain text. With
// never_again, the box has the "Don't show this message again" check box and its state is
// stored there. Escape or the close box gives MsgEscapeAnswer.
MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again = nullptr);

// The system's alert sound; true when it could be played.
bool Beep();

// Shifts rect into the work area of screen (the whole screen when screen is nullptr: nothing).
void FitRectToMonitor(Rect& rect, const QScreen* screen);
// Moves form so that it lies inside the work area of the monitor nearest to reference (form's
// own when reference is nullptr); size, stacking and activation are unchanged.
void MoveFormOntoMonitor(const QWidget* reference, QWidget* form);
// Moves form so that its frame is centred over owner's window, then onto that monitor; call it
// once form has its final size (a message box has it only as it is shown).
void CentreFormOver(const QWidget* owner, QWidget* form);
// Opacity in percent (see OpacityAlpha).
void SetWindowOpacity(QWidget* window, int percent);
// Opens a web address, document or folder with the desktop's handler (xdg-open, found on PATH,
// started without a shell and not waited for); nothing for an empty text. When the handler
// cannot be started, ends abnormally or reports a failure (non-zero exit), FormOpenFailed tells
// the user why and shows the address (a local file as its path) in a selectable field.
void ShellOpen(std::string_view target);
// True while Shift, Ctrl or Alt is held down.
[[nodiscard]] bool ModifierKeyDown();

}  // namespace WinApi
