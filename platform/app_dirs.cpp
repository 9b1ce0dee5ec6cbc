/*
 * Answers each folder from an environment variable or /proc, with a fixed fallback where a
 * variable is unset, empty or relative. The base-directory lookups go through env_or, and home_dir
 * supplies the root of their per-user defaults. Nothing is cached, so a changed variable counts
 * from the next call.
 */
#include "platform/app_dirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

// An XDG variable counts only when it holds an absolute path (XDG Base Directory rules).
const char* absolute_env(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && value[0] == '/') ? value : nullptr;
}

std::filesystem::path env_or(const char* name, const std::filesystem::path& fallback) {
    const char* value = absolute_env(name);
    return value != nullptr ? std::filesystem::path(value) : fallback;
}

}  // namespace

std::filesystem::path home_dir() {
    if (const char* home = absolute_env("HOME")) return home;
    // The record belongs to the C library and a later lookup may overwrite it; returning a path
    // copies the text out.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

std::filesystem::path app_dir(AppDir which) {
    switch (which) {
        case AppDir::Roaming:
        case AppDir::Local:
            // Both kinds share one folder, so their file names must not clash.
            return env_or("XDG_DATA_HOME", home_dir() / ".local" / "share");
        case AppDir::Cache:
            return env_or("XDG_CACHE_HOME", home_dir() / ".cache");
        case AppDir::Common:
            return env_or("LV_COMMON_DATA_DIR", "/var/lib");
    }
    return home_dir();
}

std::filesystem::path user_config_dir() {
    return env_or("XDG_CONFIG_HOME", home_dir() / ".config");
}

std::filesystem::path machine_config_dir() {
    return env_or("LV_MACHINE_CONFIG_DIR", "/etc/xdg");
}

std::filesystem::path program_dir() {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    // readlink writes no terminating NUL, so the returned length bounds the text.
    return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)))
        .parent_path();
}

std::filesystem::path runtime_dir(std::string_view name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') return std::filesystem::path(runtime) / name;
    // The user id keeps users apart in the shared /tmp.
    return "/tmp/" + std::string(name) + "-" + std::to_string(::getuid());
}

bool is_private_folder(const std::filesystem::path& path) {
    struct stat info {};
    // lstat judges a link itself, which then fails S_ISDIR. Mode 0700 passes; 0750 leaves group
    // bits under 077 and fails.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

}  // namespace platform
