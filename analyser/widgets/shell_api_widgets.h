// ShellApi, the parts that need windows: auto-completion in edit boxes, the folder picker,
// showing a file or folder in the desktop's file manager, and the desktop questions that the
// model code asks through hooks (moving files to the trash, files that cannot be read).
#pragma once

#include <string>
#include <string_view>

#include "qtshared/desktop_open.h"

class QLineEdit;
class QWidget;
struct Services;

namespace ShellApi {

// The flag sets the program uses: the default (file system), URLs typed before, folders only.
inline constexpr unsigned kAutoCompleteDefault = 0;
inline constexpr unsigned kAutoCompleteUrls = 1342177286u;
inline constexpr unsigned kAutoCompleteFolders = 1342177328u;

// Switches on completion of file-system paths (folders only for kAutoCompleteFolders; nothing is
// offered for URLs, which the desktop keeps no list of); true when a completer was attached.
bool EnableAutoComplete(QLineEdit* edit, unsigned flags);

// The folder the user picks (qtshared/desktop_open.h).
using QtShared::BrowseForFolder;

// Opens the folder holding path (the home folder for an empty path) in the file manager
// (WinApi::ShellOpen, which tells the user when that fails).
void ExplorerSelect(std::string_view path);
void ExplorerOpenFolder(std::string_view folder);

// The program's questions, for its services: confirmation before moving files to the trash
// (confirm_delete), and the choice for a settings file that cannot be read (unreadable_file).
// The program adds them to its services at start.
void AddDesktopQuestions(Services& services);

}  // namespace ShellApi
