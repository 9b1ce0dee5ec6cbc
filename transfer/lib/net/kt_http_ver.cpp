/*
 * Parses text such as "1.1" into two numbers and prints them back; a part that does not start with
 * a digit counts as 0.
 */
#include "net/kt_http_ver.h"

namespace {

std::uint32_t read_number(const KT_String& text, std::uint32_t from, std::uint32_t to) {
    std::uint64_t v = 0;
    for (std::uint32_t i = from; i < to; ++i) {
        const char16_t c = text.data(i);
        if (c < u'0' || c > u'9') break;
        v = v * 10 + static_cast<std::uint64_t>(c - u'0');
        // Tested after each digit, so the 64-bit value cannot wrap: 4294967296 gives 4294967295.
        if (v > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(v);
}

}  // namespace

KT_HttpVer::KT_HttpVer(const KT_String& text) {
    std::uint32_t dot = 0;
    if (!text.contains(u'.', 0, &dot)) return;
    major_ = read_number(text, 0, dot);
    minor_ = read_number(text, dot + 1, text.length());
}

KT_String KT_HttpVer::as_str() const {
    return KT_String::format_impl(u"%u.%u", major_, minor_);
}
