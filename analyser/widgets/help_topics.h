// HelpTopics: which help page a Help button or F1 opens. A widget names its page with the
// "helpPage" property (SetPage: the main window's views, the tabs of a view); the page asked for
// is that of the focused widget or of its nearest parent that names one. A widget that holds
// pages (a tab control, a stack of views, a main window's central widget, a child tab control
// named "TabMain") stands for the page it shows, so F1 on a tab bar or a view bar opens the
// page of the tab or view shown. Where no widget names a page, the window's object name and
// the page number of its "TabMain" tab control are the topic, which Help::HelpPagePath turns
// into the window's page ("FormOptions2" -> FormOptions.html when the tab has no page).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analyser/common/ui_hooks.h"

class QWidget;

namespace HelpTopics {

// The dynamic property that names a widget's help page (the page's file name without ".html").
inline constexpr const char* kPageProperty = "helpPage";

void SetPage(QWidget* widget, std::string_view page);
// The page the widget names itself ("" when none).
[[nodiscard]] std::string PageOf(const QWidget* widget);

// The help topic of a window as described above, from its focused widget (the window itself
// when nothing in it has the focus); nullopt for nullptr.
[[nodiscard]] std::optional<UiHooks::ActiveWindowInfo> Describe(const QWidget* window);
// The same as one topic text: the page, or the window's name followed by its tab number.
[[nodiscard]] std::string Topic(const QWidget* window);

// Makes F1 ask for help in every window of the program, as its Help button does: the active
// window's visible, enabled Help button ("ButHelp") is clicked, so a window that chooses its
// page by its step or kind keeps doing so; a window without one opens the help of its Topic. A
// window whose own F1 shortcut takes the key (the main window's "Help on This Window") is not
// reached. Message boxes are left alone. Installed once on the application.
void InstallHelpKey();

}  // namespace HelpTopics
