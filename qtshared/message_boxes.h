// The message box of both programs: the typed buttons, icon and answer of platform/message_box.h
// mapped to QMessageBox, placed over the window it belongs to. Qt Widgets; call on the
// user-interface thread.
#pragma once

#include <string_view>

#include "platform/message_box.h"

namespace QtShared {

// Shows prompt (plain text) under title with the buttons and their default, and waits for the
// answer. With never_again, the box has the "Don't show this message again" check box and its
// state is stored there. Escape or the close box gives MsgEscapeAnswer.
MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again = nullptr);

}  // namespace QtShared
