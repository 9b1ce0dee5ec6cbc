// The application-data folders of the suite, on the XDG base directories.
//
// roaming: the user's data that would follow them between machines  ($XDG_DATA_HOME)
// local:   the user's data of this machine                             ($XDG_DATA_HOME)
// cache:   data that can be rebuilt (unzipped logs and the like)        ($XDG_CACHE_HOME)
// common:  data shared by all users of the machine                     ($LV_COMMON_DATA_DIR,
//          default /var/lib)
// Each is overridable by its environment variable, so tests use temporary folders. The folders
// are returned, not created.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

enum class AppDir { Roaming, Local, Cache, Common };

[[nodiscard]] std::filesystem::path app_dir(AppDir which);

// $XDG_CONFIG_HOME (default ~/.config): where the per-user settings store lives.
[[nodiscard]] std::filesystem::path user_config_dir();

// $LV_MACHINE_CONFIG_DIR (default /etc/xdg): the machine-wide settings store.
[[nodiscard]] std::filesystem::path machine_config_dir();

// The user's home folder ($HOME, else the password database, else /tmp).
[[nodiscard]] std::filesystem::path home_dir();

// The folder of the running program (from /proc/self/exe); empty when it cannot be read. Files
// installed with the program (libraries, help pages) are found from here, never from a folder
// the user or a download can write to.
[[nodiscard]] std::filesystem::path program_dir();

// A per-user folder for sockets, locks and files handed between programs:
// $XDG_RUNTIME_DIR/<name> when that variable holds an absolute path, else /tmp/<name>-<uid>.
// Returned, not created.
[[nodiscard]] std::filesystem::path runtime_dir(std::string_view name);

// True when path is a folder, not a link, owned by this user, that no one else may enter.
[[nodiscard]] bool is_private_folder(const std::filesystem::path& path);

}  // namespace platform
