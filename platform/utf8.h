// UTF-8 encoding shared by the analyser, the transfer library and the tools, and the suite's
// rule for bytes that come from outside (log lines, file names): they are text in UTF-8 when
// they are valid UTF-8, otherwise every byte is a Latin-1 character. The rule never fails and
// keeps each byte's identity, so a text taken from a report still matches the log it came from.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Appends the UTF-8 form of one code point (at most U+10FFFF; callers check validity).
inline void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Every byte as the Latin-1 character of that code, in UTF-8.
[[nodiscard]] std::string latin1_to_utf8(std::string_view bytes);

// The bytes as UTF-8 text by the rule above.
[[nodiscard]] std::string bytes_to_text(std::string_view bytes);

}  // namespace platform
