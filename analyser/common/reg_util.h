// RegUtil: the analyser's only way to the registry (the platform's file-backed store).
//
// Reads fall back to "" or the caller's default; the Set functions lose a failed write
// (machine-wide values need rights a normal user may lack), the Store functions report it. Texts
// are stored as UTF-8 and read back through TextCodec::BytesToText, so whatever the program writes
// reads back unchanged and a value written by hand in another encoding still becomes valid text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/common/lv_date.h"
#include "platform/registry.h"

namespace RegUtil {

using Hive = platform::Hive;
inline constexpr Hive HKEY_CURRENT_USER = Hive::CurrentUser;
inline constexpr Hive HKEY_LOCAL_MACHINE = Hive::LocalMachine;

// The product's own key, per user and machine-wide.
inline constexpr std::string_view kProductKey = "Software\\Brindle Software\\Logvane 2006";

// The text of a string value; "" when the key or value is missing or of another type.
[[nodiscard]] std::string GetString(Hive hive, std::string_view key, std::string_view value);
void SetString(Hive hive, std::string_view key, std::string_view value, std::string_view text);
// As SetString, for the values whose loss the user must hear of: false when it was not written.
[[nodiscard]] bool StoreString(Hive hive, std::string_view key, std::string_view value,
                               std::string_view text);

// The trimmed text as a number rounded to the nearest 32-bit integer (halves to even); the
// default when it is empty, not numeric or out of range.
[[nodiscard]] std::int32_t GetNumber(Hive hive, std::string_view key, std::string_view value,
                                     std::int32_t fallback);
// "true"/"yes" -> true, "false"/"no" -> false (any case, trimmed), a number -> nonzero;
// anything else the default.
[[nodiscard]] bool GetBool(Hive hive, std::string_view key, std::string_view value, bool fallback);
// The trimmed text as a date (ISO or regional form, LvDate::ParseDateText); else the default.
[[nodiscard]] LvDate::DateTime GetDate(Hive hive, std::string_view key, std::string_view value,
                                       LvDate::DateTime fallback);
// A DWORD value of exactly 4 bytes, else the default.
[[nodiscard]] std::int32_t GetDword(Hive hive, std::string_view key, std::string_view value,
                                    std::int32_t fallback);
void SetDword(Hive hive, std::string_view key, std::string_view value, std::int32_t number);
// As SetDword; false when it was not written.
[[nodiscard]] bool StoreDword(Hive hive, std::string_view key, std::string_view value,
                              std::int32_t number);
void DeleteValue(Hive hive, std::string_view key, std::string_view value);

// Shared by GetNumber and the other readers of numbers stored as text: a whole decimal text
// (sign, digits, optional fraction and exponent, blanks around) rounded half to even into the
// 32-bit range; nullopt otherwise.
[[nodiscard]] std::optional<std::int32_t> TextToLong(std::string_view text);
// The Boolean rule of GetBool on an already read text; nullopt for "anything else".
[[nodiscard]] std::optional<bool> TextToBool(std::string_view text);

}  // namespace RegUtil

// IniFiles: private-profile access through the platform's INI module, with the same text rule.
namespace IniFiles {

// The value, the default when the key is missing.
[[nodiscard]] std::string ReadValue(std::string_view section, std::string_view key,
                                    std::string_view fallback, const std::string& file);
// Writes the key, creating file, section and key as needed; a failure is lost.
void WriteValue(std::string_view section, std::string_view key, std::string_view value,
                const std::string& file);

}  // namespace IniFiles
