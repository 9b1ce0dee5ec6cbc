// The Qt forms of UiHooks, for the program's services: the message box that can be silenced
// (WinApi::MsgBoxMaybe), opening addresses with the desktop (WinApi::ShellOpen) and the active
// window with the help topic of its focused widget (help_topics.h). The program adds them to its
// services at start.
#pragma once

#include <optional>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"

class QWidget;

namespace UiHooks {

// Fills message_box, open_url and active_window.
void AddWidgetUiHooks(Services& services);
// The help topic of a window: HelpTopics::Describe (nullopt for nullptr).
[[nodiscard]] std::optional<ActiveWindowInfo> DescribeWindow(const QWidget* window);

}  // namespace UiHooks
