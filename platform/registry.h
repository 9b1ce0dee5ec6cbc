// A small file-backed settings store with the shape of a registry: two hives (the user's and the
// machine's), keys as backslash-separated paths, typed values (text, 32-bit number, binary).
//
// Layout: each key is a folder under the hive's root, its values one file `.values` in it:
//   per user:     $XDG_CONFIG_HOME/logvane/registry/<key path>/
//   machine-wide: $LV_MACHINE_CONFIG_DIR (default /etc/xdg)/logvane/registry/<key path>/
// Key and value names match case-insensitively and keep the case they were created with.
// Writers take a lock on the key and replace its file atomically, so two processes writing the
// same key never lose each other's values and a crash never leaves a half-written file.
// A values file that cannot be parsed reads as empty and is never written over; the failure is
// sent to the report hook.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine };

// The numbers are those of the registry's value types, so they read the same in files and logs.
enum class RegType : std::uint8_t { String = 1, Binary = 3, Dword = 4 };

struct RegValue {
    RegType type = RegType::String;
    std::string data;  // String: the text's bytes; Dword: 4 bytes little-endian; Binary: as is

    [[nodiscard]] static RegValue string(std::string_view text);
    [[nodiscard]] static RegValue dword(std::uint32_t number);
    [[nodiscard]] static RegValue binary(std::string_view bytes);

    // The number when this is a Dword of exactly 4 bytes.
    [[nodiscard]] std::optional<std::uint32_t> as_dword() const;
    // The text when this is a String.
    [[nodiscard]] std::optional<std::string> as_string() const;

    friend bool operator==(const RegValue&, const RegValue&) = default;
};

class Registry {
public:
    // The folder that holds a hive.
    [[nodiscard]] static std::filesystem::path root(Hive hive);

    [[nodiscard]] static bool key_exists(Hive hive, std::string_view key);
    // nullopt when the key or value is missing, the key name is invalid or its file unreadable.
    [[nodiscard]] static std::optional<RegValue> read(Hive hive, std::string_view key,
                                                      std::string_view name);
    // Creates the key as needed. False when the key name is invalid or the store cannot be
    // written (no rights, disk full, an unreadable values file it must not replace).
    [[nodiscard]] static bool write(Hive hive, std::string_view key, std::string_view name,
                                    const RegValue& value);
    // True when the value is gone afterwards (also when it never existed).
    static bool delete_value(Hive hive, std::string_view key, std::string_view name);
    // Deletes the key with all its values and subkeys.
    static bool delete_key(Hive hive, std::string_view key);

    [[nodiscard]] static std::vector<std::string> value_names(Hive hive, std::string_view key);
    [[nodiscard]] static std::vector<std::string> subkeys(Hive hive, std::string_view key);
};

}  // namespace platform
