// UTF-8 encoding and decoding shared by the analyser, the transfer library and the tools, and the
// suite's rule for bytes that come from outside (log lines, file names): they are text in UTF-8
// when they are valid UTF-8, otherwise every byte is a Latin-1 character. The rule never fails and
// keeps each byte's identity, so a text taken from a report still matches the log it came from.
//
// The decoder is strict: truncated sequences, overlong forms, encoded surrogates (U+D800-U+DFFF)
// and values above U+10FFFF are malformed.
#pragma once

#include <cstddef>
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

// Decodes the sequence that starts at bytes[i] (i < bytes.size()). Returns its code point and
// moves i past it, or returns -1 and leaves i alone when the sequence is malformed.
inline long decode_utf8(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t extra = 0;
    long cp = 0;
    long min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
        return -1;
    }
    if (extra >= bytes.size() - i) return -1;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += extra + 1;
    return cp;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// Every byte as the Latin-1 character of that code, in UTF-8.
[[nodiscard]] std::string latin1_to_utf8(std::string_view bytes);

// The bytes as UTF-8 text by the rule above.
[[nodiscard]] std::string bytes_to_text(std::string_view bytes);

}  // namespace platform
