// Blowfish value encryption and Base64 members of KT_String.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "core/kt_blowfish.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"

namespace {

// '=' does not count as part of the alphabet: base64_decode cuts the text at a padding '=' before
// asking here, so one that still arrives stands at the wrong place and becomes 'A'.
bool is_base64_char(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'+' || c == u'/';
}

// RFC 4648 Base64 with padding and no line breaks, by OpenSSL's encoder.
std::u16string base64_of(const unsigned char* bytes, std::size_t n) {
    // OpenSSL takes and returns int lengths, and the output is a third longer than the input, so
    // the bound keeps both in range. Input above it gives the same empty text as no input.
    if (n == 0 || n > std::numeric_limits<int>::max() / 4 * 3 - 3) return std::u16string();
    // The extra byte is for the NUL that EVP_EncodeBlock writes but does not count: 4 input bytes
    // need 8 characters and 9 bytes of room.
    std::string out((n + 2) / 3 * 4 + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(n));
    return std::u16string(out.begin(), out.begin() + std::max(written, 0));
}

// The text in groups of four up to the first '=' in the third or fourth place of a group, every
// other character outside the alphabet read as 'A' (the value 0); decoded by OpenSSL's decoder. A
// last group of two or three characters gives one or two bytes; a last single character gives one
// byte (its upper six bits), as if a second character of value 0 followed.
bool base64_decode(std::u16string_view text, std::string& out) {
    for (std::size_t i = 2; i < text.size(); ++i) {
        if (text[i] == u'=' && i % 4 >= 2) {
            text = text.substr(0, i);
            break;
        }
    }
    // Leaves room for the padding below, so the size still fits the int passed to the decoder.
    if (text.size() > std::numeric_limits<int>::max() / 2) return false;
    std::string groups;
    groups.reserve(text.size() + 3);
    for (char16_t c : text) groups.push_back(is_base64_char(c) ? static_cast<char>(c) : 'A');
    const std::size_t tail = groups.size() % 4;
    const std::size_t tail_bytes = tail == 0 ? 0 : std::max<std::size_t>(tail - 1, 1);
    // Filled with 'A' and not '=', because the decoder returns three bytes for each group either
    // way; the surplus is cut off at the end. "QUI=" is cut to "QUI", decoded as "QUIA" and
    // shortened to the two bytes "AB".
    groups.append(tail == 0 ? 0 : 4 - tail, 'A');
    out.assign(groups.size() / 4 * 3, '\0');
    if (groups.empty()) return true;
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(groups.data()),
                                  static_cast<int>(groups.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) return false;
    if (tail != 0) out.resize(out.size() - 3 + tail_bytes);
    return true;
}

}  // namespace

// The -1 lets decrypt_bf tell a character that is no digit from the digit 0.
int kt_hex_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

KT_String KT_String::encrypt_bf(const KT_String& key) const {
    if (empty()) return KT_String();
    // The key bytes depend on the current locale for characters outside ASCII, so both directions
    // need the same locale. An empty key is recorded as a failure and gives an empty result.
    const KT_StringStd key8(key.data());
    KT_Stat st(key8.length() > 0, KT_STAT_AT);
    if (!st) return KT_String();
    const std::size_t n = length();
    // Rounds down to whole 8-byte blocks and adds one, so zero padding always follows the text: 3
    // characters (6 bytes) take 8 bytes, 4 characters (8 bytes) take 16.
    std::vector<unsigned char> buf(((2 * n) & ~std::size_t{7}) + 8, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Low byte first whatever the machine's byte order; decrypt_bf joins the units the same
        // way.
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
    // One block more than the whole blocks in the text, so that a cut-off last block still has
    // room: 16 digits give 16 bytes, 20 digits also 16.
    std::vector<unsigned char> buf(h / 16 * 8 + 8, 0);
    for (std::size_t i = 0; i < buf.size() && 2 * i < h; ++i) {
        const int hi = kt_hex_value(data()[2 * i]);
        // The byte stays 0 and the digit pairs after it keep their places.
        if (hi < 0) continue;
        const int lo = 2 * i + 1 < h ? kt_hex_value(data()[2 * i + 1]) : -1;
        // A high digit without a valid partner counts as the whole value: "7" at the end gives
        // 0x07, not 0x70.
        buf[i] = static_cast<unsigned char>(lo < 0 ? hi : hi * 16 + lo);
    }
    kt_bf_ecb_decrypt(buf.data(), buf.size(), reinterpret_cast<const unsigned char*>(key8.data()),
                      key8.length());
    std::u16string text;
    // Four hex digits make one unit, so h / 4 keeps the spare block out of the result: with 16
    // digits only the first 4 of 8 units are read.
    for (std::size_t i = 0; i < h / 4 && 2 * i + 1 < buf.size(); ++i) {
        const char16_t unit = static_cast<char16_t>(buf[2 * i] | (buf[2 * i + 1] << 8));
        // Drops the zero padding, and equally a zero unit inside the text.
        if (unit) text.push_back(unit);
    }
    return KT_String(std::u16string_view(text));
}

bool KT_String::encode_base64(const KT_Stream& stream) {
    // Cleared here so that no earlier content remains when there is nothing to encode.
    if (stream.empty()) {
        clear();
        return true;
    }
    KT_Stat st(assign_concat(base64_of(stream.data(), stream.length()), std::u16string_view()),
               KT_STAT_AT);
    return st;
}

KT_String KT_String::encode_base64() const {
    // Only the low 8 bits of each character are encoded, so text beyond that range must already be
    // carried as bytes.
    const std::string bytes = kt_low_bytes(*this);
    return KT_String(std::u16string_view(
        base64_of(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())));
}

bool KT_String::decode_base64(KT_Stream& stream) const {
    std::string bytes;
    KT_Stat st(base64_decode(view(), bytes), KT_STAT_AT);
    // The stream is not cleared first, and it stays untouched when decoding fails or yields
    // nothing.
    if (st && !bytes.empty()) st = stream.append(bytes.data(), bytes.size());
    return st;
}
