// Handing addresses, documents and folders to the desktop, and picking a folder. Qt Widgets; call
// on the user-interface thread.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace QtShared {

// Opens a web address, document or folder with the desktop's handler (xdg-open, found on PATH,
// started without a shell and not waited for); nothing for an empty text. When the handler
// cannot be started, ends abnormally or reports a failure (non-zero exit), FormOpenFailed tells
// the user why and shows the address (a local file as its path) in a selectable field, under the
// title and with the program name of the program that asked.
void ShellOpen(std::string_view target, std::string_view title = "Logvane 2006",
               std::string_view program = "Logvane");

// The folder the user picks, starting at start_folder (trimmed, one trailing "/" removed);
// the prepared start folder when the dialog is cancelled. An empty prompt becomes
// "Please select a &folder:".
[[nodiscard]] std::string BrowseForFolder(std::string_view start_folder, QWidget* owner,
                                          std::string_view prompt);

}  // namespace QtShared
