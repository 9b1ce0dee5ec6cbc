/*
 * Converts UTF-16 text into a NUL-terminated block of 8-bit text in the current locale's encoding,
 * stopping at the first zero unit.
 */
#include "core/kt_string_std.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

const unsigned char KT_StringStd::_empty[1] = {0};

KT_StringStd::KT_StringStd(const char16_t* text) {
    KT_Stat st(init(text), KT_STAT_AT);
}

KT_StringStd::~KT_StringStd() = default;

bool KT_StringStd::init(const char16_t* text) {
    std::string bytes;
    for (const char16_t* p = text; p && *p; ++p) {
        char out[MB_LEN_MAX];
        // A fresh state for each unit keeps a failed conversion from affecting the next one.
        std::mbstate_t state{};
        const std::size_t k = std::wcrtomb(out, static_cast<wchar_t>(*p), &state);
        if (k == static_cast<std::size_t>(-1)) {
            bytes.push_back(static_cast<char>(*p & 0xFF));
        } else {
            bytes.append(out, k);
        }
    }
    if (bytes.empty()) {
        clear();
        return true;
    }
    // The terminator is part of the stored count, since length() subtracts one.
    bytes.push_back('\0');
    KT_Stat st(
        KT_SharedBuffer<unsigned char>::init(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             static_cast<std::uint32_t>(bytes.size())),
        KT_STAT_AT);
    return st;
}
