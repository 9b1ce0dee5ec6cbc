// ShellApi: the shell services without windows: the recycle bin (the freedesktop trash under
// $XDG_DATA_HOME/Trash), special folders and two path helpers. The services that need windows
// (auto-completion, the folder picker, opening a file manager) are in shell_api_widgets.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ShellApi {

// Status of DeleteToRecycleBin.
inline constexpr int kDeleteDone = 1;     // done, or nothing to delete
inline constexpr int kDeleteAborted = 2;  // the user declined (part of) it
inline constexpr int kDeleteFailed = 3;

// Moves a file or folder, or a list of them separated by NUL characters, to the trash. A first
// path that does not exist gives kDeleteDone without doing anything. With confirm, the confirm
// hook is asked first (no hook: no question). Every item is tried; the status is the worst seen.
[[nodiscard]] int DeleteToRecycleBin(std::string_view paths, bool confirm);

// Asked with the list of paths before a confirmed deletion; false aborts it. The program puts a
// question box in its services (services.h: confirm_delete); empty: no question.
using ConfirmDeleteHook = std::function<bool(const std::string& paths)>;

// Special folders by their shell ids: 26 roaming application data, 28 local application data,
// 5 the user's documents; "" for any other id. `flags` is accepted for the callers' sake.
inline constexpr int CSIDL_APPDATA = 26;
inline constexpr int CSIDL_LOCAL_APPDATA = 28;
inline constexpr int CSIDL_PERSONAL = 5;
[[nodiscard]] std::string GetFolderPath(int folder_id, int flags = 0);

// The text up to its first NUL.
[[nodiscard]] std::string TrimAtNull(std::string_view text);
// The path without one trailing "/".
[[nodiscard]] std::string StripTrailingSlash(std::string_view path);

}  // namespace ShellApi
