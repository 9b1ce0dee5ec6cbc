// Text and number values that cross the C interfaces of the libraries.
//
// A BSTR points at the first byte of its text; the 4-byte byte count sits just before it and a
// NUL just after the last byte. The bytes are 8-bit text held unchanged (no code-page
// conversion). Every BSTR is allocated with malloc by the library that hands it out and freed
// with bstr_free (the engine exports a C function that wraps it for its callers).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern "C" {
typedef char* BSTR;
}

namespace platform {

// Returns a new BSTR holding a copy of the bytes, or nullptr when memory runs out.
[[nodiscard]] BSTR bstr_alloc(std::string_view bytes);

// Frees a BSTR from bstr_alloc; nullptr is accepted.
void bstr_free(BSTR text);

// The byte count of a BSTR; 0 for nullptr.
[[nodiscard]] std::uint32_t bstr_len(const char* text);

// The bytes of a BSTR (embedded NULs included); empty for nullptr.
[[nodiscard]] std::string_view bstr_view(const char* text);

// Currency: a 64-bit integer holding value x 10000, as the C interfaces carry counts.
using Currency = std::int64_t;

inline constexpr std::int64_t kCurrencyScale = 10000;

// A whole count as Currency; counts beyond what Currency can hold saturate.
[[nodiscard]] Currency currency_from_count(std::int64_t count);

// The whole part of a Currency value (truncated toward zero).
[[nodiscard]] constexpr std::int64_t count_from_currency(Currency value) {
    return value / kCurrencyScale;
}

}  // namespace platform
