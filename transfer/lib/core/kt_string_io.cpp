// The stream readers and writers of KT_String: the binary form, 8-bit text lines and UTF-8.
#include <algorithm>
#include <string>

#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_string_std.h"
#include "core/kt_utf8.h"

namespace {

// Counts of 2^20 characters or more are refused on reading.
constexpr std::uint32_t kMaxStringCount = 1u << 20;

}  // namespace

bool KT_String::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.opened(), KT_STAT_AT);
    if (st) st = storage.write_le<std::uint32_t>(length());
    if (!st || empty()) return st;
    std::string bytes(std::size_t{length()} * 2, '\0');
    for (std::uint32_t i = 0; i < length(); ++i) {
        bytes[2 * i] = static_cast<char>(data()[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(data()[i] >> 8);
    }
    st = storage.write(bytes.data(), bytes.size()) == bytes.size();
    return st;
}

// The units are collected as they arrive, so a corrupt count costs no more memory than the
// bytes that really follow it.
bool KT_String::read_bin(KT_Storage& storage) {
    KT_Stat st(storage.opened(), KT_STAT_AT);
    if (!st) return false;
    clear();
    std::uint32_t count = 0;
    st = storage.read_le(count) && count < kMaxStringCount;
    if (!st) return false;
    std::string bytes;
    unsigned char chunk[4096];
    std::size_t left = std::size_t{count} * 2;
    while (st && left > 0) {
        const std::size_t got = storage.read(chunk, std::min(left, sizeof chunk), KT_TRANS_BINARY);
        st = got > 0;
        bytes.append(reinterpret_cast<const char*>(chunk), got);
        left -= got;
    }
    if (!st) return false;
    std::u16string units(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    st = assign_concat(units, std::u16string_view());
    return st;
}

bool KT_String::read_txt(KT_Storage& storage, unsigned char delimiter, bool keep_empty) {
    KT_Stat st(storage.opened(), KT_STAT_AT);
    if (!st) return false;
    clear();
    for (;;) {
        std::u16string line;
        bool delimited = false;
        unsigned char byte = 0;
        while (storage.read(&byte, 1, KT_TRANS_BINARY) == 1) {
            if (byte == delimiter) {
                delimited = true;
                break;
            }
            if (byte) line.push_back(byte);
        }
        KT_String text = KT_String(std::u16string_view(line)).trim();
        if (text.empty() && delimited && !keep_empty) continue;
        *this = std::move(text);
        return delimited;
    }
}

bool KT_String::read_utf8(KT_Stream& stream) {
    clear();
    while (!stream.empty() && empty()) {
        std::size_t pos = 0;
        const bool has_lf = stream.find(static_cast<unsigned char>('\n'), pos);
        const std::size_t take = has_lf ? pos : stream.length();
        *this = utf8_to_str(reinterpret_cast<const char*>(stream.data()),
                            static_cast<std::uint32_t>(take))
                    .trim();
        if (has_lf) {
            KT_Stat st(stream.remove(take + 1), KT_STAT_AT);
            if (!st) break;
        } else {
            stream.clear();
        }
    }
    return !empty();
}

// The encoded bytes are taken from the low 8 bits of the carried characters: passing them through
// the locale's code page (as an 8-bit string would) changes them under a UTF-8 locale.
bool KT_String::write_utf8(KT_Storage& storage) const {
    KT_Stat st(storage.opened(), KT_STAT_AT);
    if (!st) return false;
    const std::string bytes = kt_low_bytes(utf8_encode(*this));
    if (bytes.empty()) return true;
    st = storage.write(bytes.data(), bytes.size()) == bytes.size();
    return st;
}
