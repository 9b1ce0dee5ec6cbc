// Installs the Qt forms of UiHooks: the message box that can be silenced
// (WinApi::MsgBoxMaybe), opening addresses with the desktop (WinApi::ShellOpen) and the active
// window with its "TabMain" tab control. The program calls it once at start.
#pragma once

#include <optional>

#include "analyser/common/ui_hooks.h"

class QWidget;

namespace UiHooks {

void InstallWidgetUiHooks();
// The name and "TabMain" page of a window (nullopt for nullptr).
[[nodiscard]] std::optional<ActiveWindowInfo> DescribeWindow(const QWidget* window);

}  // namespace UiHooks
