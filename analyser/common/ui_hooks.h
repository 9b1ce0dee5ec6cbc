// UiHooks: how code without windows asks the user something, opens an address in the browser or
// learns which window is active, through the functions of the installed services (services.h:
// message_box, open_url, active_window). The program puts the Qt implementations there at
// start-up (AddWidgetUiHooks in ui_hooks_widgets.h); without them, and in tests, a question is
// answered without showing anything: a silenced box gives its remembered answer, any other box
// is reported through the platform report hook and answers OK for an OK-only box and Cancel (or
// No) otherwise, so nothing is started on the user's behalf; opening an address only writes a
// debug text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/message_box.h"

namespace UiHooks {

// The message box of WinApi::MsgBoxMaybe (message_box.h); an empty key shows a box that cannot
// be silenced; an empty title becomes the program's title. Returns the answer.
using MessageBoxFn =
    std::function<MsgAnswer(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                            std::string_view key, std::string_view title)>;
using OpenUrlFn = std::function<void(std::string_view url)>;

// The active window of the program: its name and the selected page of its tab control
// "TabMain" (nullopt when it has none).
struct ActiveWindowInfo {
    std::string name;
    std::optional<int> tab;
};
using ActiveWindowFn = std::function<std::optional<ActiveWindowInfo>()>;

MsgAnswer MessageBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                     std::string_view key = {}, std::string_view title = {});
void OpenUrl(std::string_view url);
[[nodiscard]] std::optional<ActiveWindowInfo> ActiveWindow();

}  // namespace UiHooks
