// WinApi, the parts that need windows: the message box the user can silence, the system sound,
// placing windows on a visible monitor, opacity, opening documents and web addresses, and the
// modifier keys. Qt Widgets; call on the user-interface thread.
#pragma once

#include <string_view>

#include "analyser/common/win_api.h"
#include "platform/message_box.h"
#include "qtshared/desktop_open.h"
#include "qtshared/message_boxes.h"
#include "qtshared/window_fit.h"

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

// The box itself (QtShared::ShowBox), always shown, with its default button; prompt and title
// are plain text, an empty title becomes "Logvane 2006". With never_again, the box has the
// "Don't show this message again" check box and its state is stored there. Escape or the close
// box gives MsgEscapeAnswer.
MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again = nullptr);

// The system's alert sound; true when it could be played.
bool Beep();

// Shifts rect into the work area of screen (the whole screen when screen is nullptr: nothing).
void FitRectToMonitor(Rect& rect, const QScreen* screen);
// Moves form inside the work area of the monitor nearest to reference (qtshared/window_fit.h).
using QtShared::MoveFormOntoMonitor;
// Centres form over owner's window, then onto that monitor (qtshared/window_fit.h).
using QtShared::CentreFormOver;
// While it lives, boxes open over the given window (qtshared/message_boxes.h).
using QtShared::BoxOwner;
// Opacity in percent (see OpacityAlpha).
void SetWindowOpacity(QWidget* window, int percent);
// Opens a web address, document or folder with the desktop's handler, telling the user when
// that fails (qtshared/desktop_open.h).
using QtShared::ShellOpen;
// True while Shift, Ctrl or Alt is held down.
[[nodiscard]] bool ModifierKeyDown();

}  // namespace WinApi
