// UTF-8 <-> UTF-16 conversion of the library core.
//
// The strict codec refuses malformed input: truncated or overlong sequences, encoded surrogates,
// code points above U+10FFFF, and (encoding) a lone surrogate unit. A surrogate pair encodes as
// one 4-byte sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kt_export.h"
#include "core/kt_string.h"

// Appends the decoded units to `out`; false (out unchanged) at malformed input.
KT_API bool kt_utf8_decode(const unsigned char* bytes, std::size_t count, std::u16string& out);
// Appends the UTF-8 bytes to `out`; false (out unchanged) at a lone surrogate.
KT_API bool kt_utf8_encode(std::u16string_view units, std::string& out);
// Lenient encoding for diagnostics: a lone surrogate becomes U+FFFD.
KT_API std::string kt_utf8_from_utf16(const char16_t* units, std::size_t count);

// UTF-8 bytes decoded to text; when decoding fails, the bytes converted one by one in the current
// locale instead.
KT_API KT_String utf8_to_str(const char* bytes, std::uint32_t count);
// The low 8 bits of each character taken as UTF-8 bytes and decoded by utf8_to_str.
KT_API KT_String utf8_decode(const KT_String& s);
// The UTF-8 encoding carried one byte per character (sign-extended); on failure the input.
KT_API KT_String utf8_encode(const KT_String& s);
