// WinApi, the parts that need windows: the message box the user can silence, the system sound,
// placing windows on a visible monitor, opacity, opening documents and web addresses, and the
// modifier keys. Qt Widgets; call on the user-interface thread.
#pragma once

#include <string_view>

#include "analyser/common/win_api.h"

class QScreen;
class QWidget;

namespace WinApi {

// Shows prompt in a message box with a "Don't show this again" check box, unless the box with
// this key was silenced; then answers at once, without a sound: OK (1) for buttons 0 and 1, Yes
// (6) for 4. Buttons: 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel; an unsupported code first shows "Error! Invalid Buttons value!" and then the
// box with an OK button. Icon: 16 stop, 32 question, 48 exclamation, 64 information. An empty
// title becomes "Logvane 2006". Ticking the check box and closing the box with any answer but
// Cancel records "no" under the key (per user, kSilencedBoxesKey). Returns the button's code
// (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No).
int MsgBoxMaybe(std::string_view prompt, int buttons, int icon, std::string_view key,
                std::string_view title);

// The box itself, always shown, with the buttons and icon codes of MsgBoxMaybe (vbDefaultButton2
// added to buttons makes the second button the default); prompt and title are plain text. With
// never_again, the box has the "Don't show this message again" check box and its state is
// stored there. Returns the button's code; Escape gives Cancel, else No, where offered.
int ShowBox(std::string_view prompt, int buttons, int icon, std::string_view title,
            bool* never_again = nullptr);

// The system's alert sound; true when it could be played.
bool Beep(int sound_type);

// Shifts rect into the work area of screen (the whole screen when screen is nullptr: nothing).
void FitRectToMonitor(Rect& rect, const QScreen* screen);
// Moves form so that it lies inside the work area of the monitor nearest to reference (form's
// own when reference is nullptr); size, stacking and activation are unchanged.
void MoveFormOntoMonitor(const QWidget* reference, QWidget* form);
// Opacity in percent (see OpacityAlpha).
void SetWindowOpacity(QWidget* window, int percent);
// Opens a web address or document with the desktop's handler; nothing for an empty text.
void ShellOpen(std::string_view target);
// True while Shift, Ctrl or Alt is held down.
[[nodiscard]] bool ModifierKeyDown();

}  // namespace WinApi
