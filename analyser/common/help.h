// Help: the Help button of every window. Help pages are HTML files installed with the program and
// opened in the browser by their file:// address; nothing is fetched from the network. The pages
// are named after the windows ("FormOptions.html"); index.html is the contents page. Questions go
// through UiHooks::MessageBox (silenced boxes keep the user's choice under their key).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Help {

// The help folder of a program installed in program_dir: <program_dir>/../share/logvane/help
// when it holds index.html (the installed layout); else the source tree's docs/help when it holds
// one (a development build run from its build folder); else "".
[[nodiscard]] std::string HelpFolderFor(const std::filesystem::path& program_dir);
// HelpFolderFor the running program.
[[nodiscard]] std::string HelpFolder();
// The page of the folder for a topic. A topic of ASCII letters and digits names the page of that
// name, or else the longest page whose name begins the topic, so a tab or kind number falls back
// to the window's page ("FormOptions2" -> FormOptions.html when there is no FormOptions2.html).
// Any other topic, or a topic without a page, gives index.html. "" when the folder has no index.
[[nodiscard]] std::string HelpPagePath(std::string_view folder, std::string_view topic);
// The file:// address of the help page for a page name and tab number (an empty page name
// becomes "Unknown", which has no page); "" when the help pages are not installed.
[[nodiscard]] std::string HelpUrl(std::string_view page, std::optional<int> tab);
// The file:// address of the contents page; "" when the help pages are not installed.
[[nodiscard]] std::string HelpIndexUrl();
// Explains that help opens in the browser (silenced box "BnLv2006-OnlineHelp"); after OK opens
// the help page: the topic when given, else the name and "TabMain" page of the window that was
// active when help was asked for (looked up before the explanation takes the activation).
// When the help pages are missing the user is told where they belong and nothing is opened.
void ShowOnlineHelp(std::string_view topic = {});

}  // namespace Help
