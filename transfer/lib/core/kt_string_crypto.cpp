// Blowfish value encryption and Base64 members of KT_String.
#include <string>
#include <vector>

#include "core/kt_blowfish.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"

namespace {

constexpr char16_t kBase64[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Position in the alphabet; characters outside it count as 0.
unsigned base64_value(char16_t c) {
    for (unsigned i = 0; i < 64; ++i) {
        if (kBase64[i] == c) return i;
    }
    return 0;
}

std::u16string base64_of(const unsigned char* bytes, std::size_t n) {
    std::u16string out;
    out.reserve((n + 2) / 3 * 4);
    for (std::size_t i = 0; i < n; i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < n ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < n ? bytes[i + 2] : 0;
        out.push_back(kBase64[b0 >> 2]);
        out.push_back(kBase64[((b0 & 0x03) << 4) | (b1 >> 4)]);
        out.push_back(i + 1 < n ? kBase64[((b1 & 0x0F) << 2) | (b2 >> 6)] : u'=');
        out.push_back(i + 2 < n ? kBase64[b2 & 0x3F] : u'=');
    }
    return out;
}

}  // namespace

KT_String KT_String::encrypt_bf(const KT_String& key) const {
    if (empty()) return KT_String();
    const KT_StringStd key8(key.data());
    KT_Stat st(key8.length() > 0, KT_STAT_AT);
    if (!st) return KT_String();
    const std::size_t n = length();
    std::vector<unsigned char> buf(((2 * n) & ~std::size_t{7}) + 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        buf[2 * i] = static_cast<unsigned char>(data()[i] & 0xFF);
        buf[2 * i + 1] = static_cast<unsigned char>(data()[i] >> 8);
    }
    kt_bf_ecb_encrypt(buf.data(), buf.size(), reinterpret_cast<const unsigned char*>(key8.data()),
                      key8.length());
    static const char16_t digits[] = u"0123456789abcdef";
    std::u16string hex;
    hex.reserve(buf.size() * 2);
    for (unsigned char b : buf) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0x0F]);
    }
    return KT_String(std::u16string_view(hex));
}

KT_String KT_String::decrypt_bf(const KT_String& key) const {
    if (empty()) return KT_String();
    const KT_StringStd key8(key.data());
    KT_Stat st(key8.length() > 0, KT_STAT_AT);
    if (!st) return KT_String();
    const std::size_t h = length();
    std::vector<unsigned char> buf(h / 16 * 8 + 8, 0);
    for (std::size_t i = 0; i < buf.size() && 2 * i < h; ++i) {
        const int hi = hex_value(data()[2 * i]);
        if (hi < 0) continue;
        const int lo = 2 * i + 1 < h ? hex_value(data()[2 * i + 1]) : -1;
        buf[i] = static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo);
    }
    kt_bf_ecb_decrypt(buf.data(), buf.size(), reinterpret_cast<const unsigned char*>(key8.data()),
                      key8.length());
    std::u16string text;
    for (std::size_t i = 0; i < h / 4 && 2 * i + 1 < buf.size(); ++i) {
        const char16_t unit = static_cast<char16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
        if (unit) text.push_back(unit);
    }
    return KT_String(std::u16string_view(text));
}

bool KT_String::encode_base64(const KT_Stream& stream) {
    if (stream.empty()) {
        clear();
        return true;
    }
    KT_Stat st(assign_concat(base64_of(stream.data(), stream.length()), std::u16string_view()),
               KT_STAT_AT);
    return st;
}

KT_String KT_String::encode_base64() const {
    const std::string bytes = kt_low_bytes(*this);
    return KT_String(std::u16string_view(
        base64_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())));
}

bool KT_String::decode_base64(KT_Stream& stream) const {
    const std::size_t n = length();
    const char16_t* c = data();
    KT_Stat st(KT_STAT_INIT);
    for (std::size_t i = 0; st && i < n; i += 4) {
        const unsigned v0 = base64_value(c[i]);
        const unsigned v1 = i + 1 < n ? base64_value(c[i + 1]) : 0;
        unsigned char b = static_cast<unsigned char>((v0 << 2) | (v1 >> 4));
        st = stream.append(&b, 1);
        if (!st || i + 2 >= n) break;
        if (c[i + 2] == u'=') return true;
        const unsigned v2 = base64_value(c[i + 2]);
        b = static_cast<unsigned char>(((v1 & 0x0F) << 4) | (v2 >> 2));
        st = stream.append(&b, 1);
        if (!st || i + 3 >= n) break;
        if (c[i + 3] == u'=') return true;
        const unsigned v3 = base64_value(c[i + 3]);
        b = static_cast<unsigned char>(((v2 & 0x03) << 6) | v3);
        st = stream.append(&b, 1);
    }
    return st;
}
