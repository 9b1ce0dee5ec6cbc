// Writing a file so that a crash or a full disk never leaves it half-written: the bytes go to a
// temporary file in the same folder, which is flushed and then renamed over the target.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Writes bytes to path atomically, creating missing parent folders. Returns false (and leaves
// any existing file untouched) when any step fails; error, when given, says which and why.
[[nodiscard]] bool write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                                     std::string* error = nullptr);

// Reads a whole file. nullopt when it does not exist or cannot be read.
[[nodiscard]] std::optional<std::string> read_file(const std::filesystem::path& path);

namespace testing {
// Called after the temporary file is complete and before it is renamed into place; lets tests
// stand in for a crash at the worst moment. nullptr (the default) does nothing.
void set_before_rename_hook(void (*hook)(const std::filesystem::path& temp_file));
}  // namespace testing

}  // namespace platform
