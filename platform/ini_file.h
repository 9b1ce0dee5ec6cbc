// INI files with the semantics of the classic private-profile functions:
// - sections and keys match case-insensitively; blanks around names and values are ignored;
// - a value enclosed in one pair of matching quotes (" or ') is read without them;
// - lines beginning with ';' are comments and are kept when the file is written;
// - a missing file, section or key reads as the caller's default;
// - writing creates the file, the section and the key as needed, replaces the value in place
//   and leaves every other line as it was. Files are replaced atomically.
// A file whose lines end in CR LF keeps that ending when it is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ini {

[[nodiscard]] std::string read_value(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key, std::string_view fallback);

// False when the file cannot be written.
[[nodiscard]] bool write_value(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view value);

// Removes the key; true when it is gone afterwards.
bool delete_key(const std::filesystem::path& file, std::string_view section,
                std::string_view key);

[[nodiscard]] std::vector<std::string> section_names(const std::filesystem::path& file);
[[nodiscard]] std::vector<std::string> key_names(const std::filesystem::path& file,
                                                 std::string_view section);

}  // namespace platform::ini
