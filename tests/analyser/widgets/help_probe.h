// Clicks a window's Help button as a user would and answers the address the program opened,
// with the real active-window lookup and a notice that, like the real one, takes the activation
// while it is up.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <string_view>
#include <vector>

#include "analyser/common/services.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/widgets/ui_hooks_widgets.h"

namespace help_probe {

// Shows the window and waits until it is the active window.
inline void Activate(QWidget& window) {
    window.show();
    window.activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i)
        QApplication::processEvents();
}

inline std::vector<std::string> OpenedByHelpButton(QWidget& window) {
    Services widget_hooks = Services::Current();
    UiHooks::AddWidgetUiHooks(widget_hooks);
    Services::Install(std::move(widget_hooks));
    std::vector<std::string> opened;
    Services::Replace(&Services::open_url, [&](std::string_view url) { opened.emplace_back(url); });
    Services::Replace(&Services::message_box, [](std::string_view, MsgButtonSet, MsgIcon,
                                                 std::string_view, std::string_view) {
        QWidget notice;
        notice.show();
        notice.activateWindow();
        QApplication::processEvents();
        return MsgAnswer::Ok;
    });
    Activate(window);
    if (auto* help = window.findChild<QPushButton*>(QStringLiteral("ButHelp"))) help->click();
    Services::Replace(&Services::open_url, nullptr);
    Services::Replace(&Services::message_box, nullptr);
    return opened;
}

}  // namespace help_probe
