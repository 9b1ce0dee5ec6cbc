// The conversions every transfer test uses: the library's UTF-16 strings from UTF-8 literals and
// back to UTF-8 for readable assertions, and the bytes a stream holds. One definition for all the
// test binaries, whose files compile in batches where a second copy would clash.
#pragma once

#include <cstdint>
#include <string>

#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_utf8.h"

// UTF-8 text as a library string.
inline KT_String ku(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

// A library string as UTF-8.
inline std::string u8(const KT_String& s) {
    return kt_utf8_from_utf16(s.data(), s.length());
}

// The bytes a stream holds.
inline std::string bytes_of(const KT_Stream& s) {
    return s.empty() ? std::string()
                     : std::string(reinterpret_cast<const char*>(s.data()), s.length());
}
