/*
 * Connects the service hooks to their Qt forms; the hooks capture nothing, so they depend on no
 * object's lifetime.
 */
#include "analyser/widgets/ui_hooks_widgets.h"

#include <QApplication>
#include <QWidget>

#include "analyser/widgets/help_topics.h"
#include "analyser/widgets/win_api_widgets.h"

namespace UiHooks {

std::optional<ActiveWindowInfo> DescribeWindow(const QWidget* window) {
    return HelpTopics::Describe(window);
}

void AddWidgetUiHooks(Services& services) {
    services.message_box = [](std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                              std::string_view key, std::string_view title) {
        // Without a key there is nothing to store an answer under, so the box has no check box and
        // is shown every time.
        if (key.empty()) return WinApi::ShowBox(prompt, buttons, icon, title);
        return WinApi::MsgBoxMaybe(prompt, buttons, icon, key, title);
    };
    services.open_url = [](std::string_view url) { WinApi::ShellOpen(url); };
    // The active window is looked up at each call.
    services.active_window = [] { return DescribeWindow(QApplication::activeWindow()); };
}

}  // namespace UiHooks
