// Character tests and trimming shared by the reply parser and the listing parsers. Both read text
// already decoded to UTF-16 and judge it by these ASCII rules only, whatever the locale.
#pragma once

#include <string_view>

namespace KT_FtpChars {

// Blank or line end: space, tab, vertical tab, form feed, CR, LF.
inline bool is_ws(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

inline bool is_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// s without the blanks and line ends at either end.
inline std::u16string_view trim(std::u16string_view s) {
    while (!s.empty() && is_ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_ws(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace KT_FtpChars
