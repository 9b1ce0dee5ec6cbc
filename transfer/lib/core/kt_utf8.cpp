/*
 * Converts text between UTF-16 units and UTF-8 bytes: surrogate pairs are joined and split here,
 * while the platform helpers handle the bytes of a single code point. Both directions build their
 * result in a local string and append it to the caller's only once the whole input has passed. The
 * KT_String functions sit on top and replace a failure by a fallback result.
 */
#include "core/kt_utf8.h"

#include "core/kt_stat.h"
#include "platform/utf8.h"

namespace {

bool is_high(char16_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Encodes; a lone surrogate fails, or becomes U+FFFD when `lenient`.
bool encode(std::u16string_view units, std::string& out, bool lenient) {
    std::string r;
    r.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        char32_t cp = u;
        if (is_high(u) && i + 1 < units.size() && is_low(units[i + 1])) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra ++i steps over the low half.
            cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (is_high(u) || is_low(u)) {
            if (!lenient) return false;
            cp = 0xFFFD;
        }
        platform::append_utf8(r, cp);
    }
    out += r;
    return true;
}

}  // namespace

bool kt_utf8_decode(const unsigned char* bytes, std::size_t count, std::u16string& out) {
    const std::string_view in(reinterpret_cast<const char*>(bytes), count);
    std::u16string r;
    r.reserve(count);
    // The loop has no step of its own: decode_utf8 moves i past the sequence it read.
    for (std::size_t i = 0; i < count;) {
        const long cp = platform::decode_utf8(in, i);
        if (cp < 0) return false;
        if (cp >= 0x10000) {
            // The reverse split: 0x1F600 leaves v = 0xF600, hence D83D and DE00.
            const auto v = static_cast<char32_t>(cp - 0x10000);
            r.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
    }
    out += r;
    return true;
}

bool kt_utf8_encode(std::u16string_view units, std::string& out) {
    return encode(units, out, false);
}

std::string kt_utf8_from_utf16(const char16_t* units, std::size_t count) {
    std::string r;
    if (units) encode(std::u16string_view(units, count), r, true);
    return r;
}

KT_String utf8_to_str(const char* bytes, std::uint32_t count) {
    KT_String result;
    if (!bytes || count == 0) return result;
    std::u16string units;
    if (kt_utf8_decode(reinterpret_cast<const unsigned char*>(bytes), count, units)) {
        return KT_String(std::u16string_view(units));
    }
    // The append's outcome goes only into the KT_Stat; the caller gets the result either way.
    KT_Stat st(result.append(bytes, count, true), KT_STAT_AT);
    return result;
}

KT_String utf8_decode(const KT_String& s) {
    if (s.empty()) return KT_String();
    const std::string bytes = kt_low_bytes(s);
    return utf8_to_str(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

KT_String utf8_encode(const KT_String& s) {
    std::string bytes;
    // The result alone does not reveal this fallback: plain ASCII also comes back as the same
    // characters.
    if (!kt_utf8_encode(s.view(), bytes)) return s;
    KT_String result;
    if (!result.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false)) return s;
    return result;
}
