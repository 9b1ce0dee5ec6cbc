// A reversible escaping of arbitrary bytes into one line of printable text, used by the
// file-backed stores: backslash, tab, CR, LF and other control bytes become \\, \t, \r, \n
// and \xHH; every other byte (UTF-8 included) stays as it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

[[nodiscard]] std::string escape_text(std::string_view bytes);

// nullopt for a malformed escape (a lone backslash, an unknown letter, bad hex digits).
[[nodiscard]] std::optional<std::string> unescape_text(std::string_view text);

// The value of a hexadecimal digit, or -1.
[[nodiscard]] constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace platform
