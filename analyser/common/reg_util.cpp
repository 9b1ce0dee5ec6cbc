/*
 * Reads and writes typed values in the platform's registry and INI files. Numbers, Booleans and
 * dates are mostly stored as text: their getters call GetString, pass the text to a parser that
 * answers nullopt when it cannot read it, and put the caller's fallback in its place. GetDword and
 * StoreDword work on binary DWORD values instead. The plain setters call their Store counterparts
 * and drop the result.
 */
#include "analyser/common/reg_util.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "analyser/common/text_codec.h"
#include "platform/ini_file.h"

namespace RegUtil {
namespace {

// A plain decimal number (sign, digits, fraction, exponent; white space around). strtod alone
// would also take hexadecimal, "inf" and "nan".
std::optional<double> ParseDecimal(std::string_view text) {
    // A copy, because strtod needs a terminated string and a string_view promises none.
    const std::string t(TextCodec::TrimSpace(text));
    if (t.empty()) return std::nullopt;
    for (char c : t) {
        const bool ok =
            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
        if (!ok) return std::nullopt;
    }
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(t.c_str(), &end);
    // The character test lets through texts such as "1-2" or "1e"; strtod stops early on them, so
    // end falls short of the text's end. "1e999" is refused through ERANGE.
    if (end != t.c_str() + t.size() || errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int32_t> TextToLong(std::string_view text) {
    const auto value = ParseDecimal(text);
    if (!value) return std::nullopt;
    // "2.5" gives 2 and "3.5" gives 4.
    const double rounded = std::nearbyint(*value);  // default rounding mode: halves to even
    // Tested after rounding and before the cast, which is undefined for a value outside the range:
    // "2147483647.4" still passes as 2147483647, "2147483647.5" does not.
    if (rounded > std::numeric_limits<std::int32_t>::max() ||
        rounded < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::optional<bool> TextToBool(std::string_view text) {
    const std::string t = TextCodec::AsciiLower(TextCodec::TrimSpace(text));
    if (t == "true" || t == "yes") return true;
    if (t == "false" || t == "no") return false;
    const auto value = ParseDecimal(t);
    if (!value) return std::nullopt;
    // Compared without rounding, so "0.4" is true although TextToLong makes 0 of it.
    return *value != 0.0;
}

std::string GetString(Hive hive, std::string_view key, std::string_view value) {
    const auto stored = platform::Registry::read(hive, key, value);
    if (!stored) return {};
    auto text = stored->as_string();
    if (!text) return {};
    // A text stored with its terminating NUL reads without it.
    const auto nul = text->find('\0');
    // Cut before decoding, so the NUL and what follows it do not reach the callers' parsers.
    if (nul != std::string::npos) text->resize(nul);
    return TextCodec::BytesToText(*text);
}

void SetString(Hive hive, std::string_view key, std::string_view value, std::string_view text) {
    (void)StoreString(hive, key, value, text);
}

bool StoreString(Hive hive, std::string_view key, std::string_view value, std::string_view text) {
    return platform::Registry::write(
        hive, key, value, platform::RegValue::string(TextCodec::TextToEngineBytes(text)));
}

std::int32_t GetNumber(Hive hive, std::string_view key, std::string_view value,
                       std::int32_t fallback) {
    // A missing value reads as "", which is no number, so missing and malformed values both end in
    // the fallback.
    return TextToLong(GetString(hive, key, value)).value_or(fallback);
}

bool GetBool(Hive hive, std::string_view key, std::string_view value, bool fallback) {
    return TextToBool(GetString(hive, key, value)).value_or(fallback);
}

LvDate::DateTime GetDate(Hive hive, std::string_view key, std::string_view value,
                         LvDate::DateTime fallback) {
    return LvDate::ParseDateText(GetString(hive, key, value)).value_or(fallback);
}

std::int32_t GetDword(Hive hive, std::string_view key, std::string_view value,
                      std::int32_t fallback) {
    const auto stored = platform::Registry::read(hive, key, value);
    if (!stored) return fallback;
    const auto number = stored->as_dword();
    // The bits are kept both ways: -1 is stored as 0xFFFFFFFF and reads back as -1.
    return number ? static_cast<std::int32_t>(*number) : fallback;
}

void SetDword(Hive hive, std::string_view key, std::string_view value, std::int32_t number) {
    (void)StoreDword(hive, key, value, number);
}

bool StoreDword(Hive hive, std::string_view key, std::string_view value, std::int32_t number) {
    return platform::Registry::write(hive, key, value,
                                     platform::RegValue::dword(static_cast<std::uint32_t>(number)));
}

void DeleteValue(Hive hive, std::string_view key, std::string_view value) {
    platform::Registry::delete_value(hive, key, value);
}

}  // namespace RegUtil

namespace IniFiles {

std::string ReadValue(std::string_view section, std::string_view key, std::string_view fallback,
                      const std::string& file) {
    // The fallback takes the same path as a stored value, so it is decoded too.
    return TextCodec::BytesToText(platform::ini::read_value(file, section, key, fallback));
}

void WriteValue(std::string_view section, std::string_view key, std::string_view value,
                const std::string& file) {
    (void)platform::ini::write_value(file, section, key, TextCodec::TextToEngineBytes(value));
}

}  // namespace IniFiles
