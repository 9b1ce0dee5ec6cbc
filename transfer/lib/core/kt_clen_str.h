// KT_CLenStr<N>: the fixed-length text field of journals and parameter records, exactly N UTF-16LE
// units (2N bytes). At most N-1 characters are stored, the rest is zero units; reading forces the
// last unit to zero and keeps the characters up to the first zero unit. A fixed length is what
// lets a journal rewrite such a field in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kt_storage.h"
#include "core/kt_string.h"

template <unsigned N>
struct KT_CLenStr {
    static_assert(N >= 1, "a field holds at least its terminating unit");
    static constexpr unsigned kUnits = N;
    static constexpr std::size_t kBytes = 2u * N;

    // The field's bytes for a text (longer texts are cut to N-1 characters).
    static void encode(const KT_String& text, unsigned char* out) {
        for (unsigned i = 0; i < N; ++i) {
            const char16_t c = i + 1 < N ? text.data(i) : u'\0';
            out[2 * i] = static_cast<unsigned char>(c & 0xFF);
            out[2 * i + 1] = static_cast<unsigned char>(c >> 8);
        }
    }
    static KT_String decode(const unsigned char* in) {
        std::u16string s;
        for (unsigned i = 0; i + 1 < N; ++i) {
            const auto c = static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8));
            if (c == 0) break;
            s += c;
        }
        return KT_String(std::u16string_view(s));
    }
    [[nodiscard]] static bool write_bin(KT_Storage& storage, const KT_String& text) {
        unsigned char b[kBytes];
        encode(text, b);
        return storage.write(b, kBytes) == kBytes;
    }
    // All or nothing: a short field leaves the text as it was.
    [[nodiscard]] static bool read_bin(KT_Storage& storage, KT_String& text) {
        unsigned char b[kBytes];
        if (storage.read_full(b, kBytes) != kBytes) return false;
        text = decode(b);
        return true;
    }
};
