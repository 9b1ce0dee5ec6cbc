// The message box of both programs: the typed buttons, icon and answer of platform/message_box.h
// mapped to QMessageBox, placed over the window it belongs to. Qt Widgets; call on the
// user-interface thread.
#pragma once

#include <QPointer>
#include <QWidget>

#include <string_view>

#include "platform/message_box.h"

namespace QtShared {

// Shows prompt (plain text) under title with the buttons and their default, and waits for the
// answer. With never_again, the box has the "Don't show this message again" check box and its
// state is stored there. Escape or the close box gives MsgEscapeAnswer. The box opens over owner;
// without one, over the window of the innermost BoxOwner, else over the active window.
MsgAnswer ShowBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                  std::string_view title, bool* never_again = nullptr, QWidget* owner = nullptr);

// While it lives, boxes shown without an owner of their own open over window: for the boxes a
// command shows after its wizard or dialog closed, when no window of the program may be active
// yet. User-interface thread only; scopes nest.
class BoxOwner {
public:
    explicit BoxOwner(QWidget* window);
    ~BoxOwner();
    BoxOwner(const BoxOwner&) = delete;
    BoxOwner& operator=(const BoxOwner&) = delete;

private:
    QPointer<QWidget> outer_;
};

}  // namespace QtShared
