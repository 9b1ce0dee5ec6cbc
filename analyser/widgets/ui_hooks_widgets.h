// Installs the Qt forms of UiHooks: the message box that can be silenced
// (WinApi::MsgBoxMaybe), opening addresses with the desktop (WinApi::ShellOpen) and the active
// window with the help topic of its focused widget (help_topics.h). The program calls it once at
// start.
#pragma once

#include <optional>

#include "analyser/common/ui_hooks.h"

class QWidget;

namespace UiHooks {

void InstallWidgetUiHooks();
// The help topic of a window: HelpTopics::Describe (nullopt for nullptr).
[[nodiscard]] std::optional<ActiveWindowInfo> DescribeWindow(const QWidget* window);

}  // namespace UiHooks
