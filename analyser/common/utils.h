// Utils: general-purpose helpers without windows (versions, byte counts, Booleans, URL encoding,
// FTP addresses, reverse-lookup names, window positions in the registry). The helpers that work
// on widgets are in utils_widgets.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Utils {

// The decimal number a text starts with (blanks skipped, optional sign, digits, fraction,
// exponent), rounded half to even to a 32-bit integer; 0 when it starts with none or the value
// does not fit. "8080abc" -> 8080, "abc" -> 0, "0x10" -> 0.
[[nodiscard]] std::int32_t LeadingNumber(std::string_view text);

// The pieces between the separators, in order, empty ones included: "a,,b" gives "a", "", "b";
// "" gives one empty piece.
[[nodiscard]] std::vector<std::string_view> Split(std::string_view text, char sep);

// 0 equal, 1 the first is higher, 2 the second is higher, -1 not comparable (one empty, or a
// different number of dot-separated parts). Each part counts as the number it starts with.
[[nodiscard]] int CompareVersions(std::string_view first, std::string_view second);

// A byte count given as Currency (value x 10000) for people: "1.5 KB", "1 byte", "600 bytes".
// A unit is used from half of it upward; the quotient is rounded half to even to `decimals`
// places and written without trailing zeros, with `decimal_separator` (the user's).
[[nodiscard]] std::string FormatBytes(std::int64_t currency, int decimals,
                                      char decimal_separator = '.');

// "True"/"False" in any case or a number (nonzero is true), trimmed; else the default.
[[nodiscard]] bool StrToBool(std::string_view text, bool fallback);
[[nodiscard]] inline std::string BoolToDigit(bool b) {
    return b ? "1" : "0";
}
[[nodiscard]] inline std::string BoolToYesNo(bool b) {
    return b ? "Yes" : "No";
}
[[nodiscard]] inline int BoolToCheck(bool b) {
    return b ? 1 : 0;
}
// Only 1 (checked) is true; a greyed box (2) is false.
[[nodiscard]] inline bool CheckToBool(int value) {
    return value == 1;
}
[[nodiscard]] inline int ToggleSortOrder(int order) {
    return order == 0 ? 1 : 0;
}

// Percent-encoding: digits, ASCII letters and "." are kept; a blank becomes "+" (spaces_as_plus)
// or "%20"; every other byte of the UTF-8 text becomes "%" and two upper-case hex digits.
[[nodiscard]] std::string UrlEncode(std::string_view text, bool spaces_as_plus);

// "ftp://[user[:password]@]host/folder[/]" with encoded credentials (left out when anonymous or
// when the user name is empty) and the host in lower case; "" when the host is empty.
[[nodiscard]] std::string MakeFtpUrl(std::string_view host, bool anonymous, std::string_view user,
                                     std::string_view password, std::string_view folder,
                                     bool trailing_slash);

// "3.2.1.10.in-addr.arpa" for "10.1.2.3"; "" for a text with fewer than three dots.
[[nodiscard]] std::string ReverseDnsName(std::string_view ipv4);

// Window positions: per-user value "Pos_" + name under the product key, "left,top" in pixels.
[[nodiscard]] std::string PositionValueName(std::string_view window_name);
void SavePosition(std::string_view value_name, int left, int top);
// False for a missing value or one without exactly two comma-separated parts; a part that is
// not a number leaves its output unchanged.
[[nodiscard]] bool RestoreFormPosition(std::string_view value_name, float& left, float& top);

// Puts item at position index (from 1) in place of the one there; out of range does nothing.
template <typename T>
void ReplaceCollectionItem(std::vector<T>& collection, int index, T item) {
    if (index < 1 || index > static_cast<int>(collection.size())) return;
    collection[static_cast<std::size_t>(index - 1)] = std::move(item);
}

}  // namespace Utils
