/*
 * Turns the text of a numeric field into a number or nothing: the characters are checked first,
 * then std::from_chars converts, then the range is applied.
 */
#include "transfer/client/options/field_range.h"

#include <charconv>

#include "transfer/client/shell/app_settings.h"

namespace tarvex::options {
namespace {

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

std::optional<std::int64_t> ParseInt(std::string_view text, IntRange range) {
    const std::string trimmed = TrimBlanks(text);
    // A leading minus is allowed for ranges that hold negative numbers only.
    std::string_view digits = trimmed;
    // Only the digit check skips the minus; the conversion below runs on the whole trimmed text,
    // so the sign counts.
    if (range.min < 0 && !digits.empty() && digits.front() == '-') digits.remove_prefix(1);
    // Eighteen digits fit std::int64_t, whose maximum has 19, so a longer entry is refused before
    // conversion.
    if (!AllDigits(digits) || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    if (value < range.min || value > range.max) return std::nullopt;
    return value;
}

std::optional<double> ParseReal(std::string_view text, IntRange range) {
    const std::string trimmed = TrimBlanks(text);
    const auto point = trimmed.find('.');
    // Without a point, find gives npos and whole takes the entire text. A second point ends up in
    // fraction and fails the digit check, as in "1.2.3".
    const std::string_view whole = std::string_view(trimmed).substr(0, point);
    const std::string_view fraction =
        point == std::string::npos ? std::string_view() : std::string_view(trimmed).substr(point + 1);
    // One side of the point may be empty but not both: "5." and ".5" pass while "." fails. This
    // also keeps out forms that from_chars accepts, such as "1e3", "inf" or "-1".
    if (!AllDigits(whole) && !(whole.empty() && AllDigits(fraction))) return std::nullopt;
    if (point != std::string::npos && !fraction.empty() && !AllDigits(fraction)) return std::nullopt;
    if (whole.size() > 15 || fraction.size() > 15) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    // Both bounds are inclusive.
    if (value < static_cast<double>(range.min) || value > static_cast<double>(range.max))
        return std::nullopt;
    return value;
}

std::string IntRangeMessage(IntRange range) {
    return "Please enter an integer between " + std::to_string(range.min) + " and " +
           std::to_string(range.max) + ".";
}

std::string RealRangeMessage(IntRange range) {
    return "Please enter a number between " + std::to_string(range.min) + " and " +
           std::to_string(range.max) + ".";
}

}  // namespace tarvex::options
