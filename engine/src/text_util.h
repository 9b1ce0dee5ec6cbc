// Small text helpers shared by the reader, the classifiers and the site lists. All work on 8-bit
// text with the C locale's case mapping ("A"-"Z" and "a"-"z" only).
#pragma once

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lv2 {

[[nodiscard]] inline char to_lower_c(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] inline char to_upper_c(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] inline bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void lower_in_place(std::string& text);
void upper_in_place(std::string& text);
[[nodiscard]] std::string lower_copy(std::string_view text);
[[nodiscard]] std::string upper_copy(std::string_view text);
[[nodiscard]] bool iequals(std::string_view a, std::string_view b);
[[nodiscard]] bool istarts_with(std::string_view text, std::string_view prefix);

// Decodes "+" to a space and "%hh" to its byte in place; "%%" becomes "%"; any other "%" stays.
// Returns the new length (never longer than before).
std::size_t url_decode_in_place(char* text, std::size_t length);
void url_decode_in_place(std::string& text);

// The text cut to at most max bytes, on a character boundary: never inside a UTF-8 sequence,
// whether its bytes are written raw or as "%hh" escapes, nor inside an escape. Text that is not
// UTF-8 is cut at max bytes (or before an escape there).
[[nodiscard]] std::string_view cut_on_character(std::string_view text, std::size_t max);

// A year column as years since 1900: a number of four or more digits is a calendar year (1000
// and on lose 1900, so 1899 gives -1 and 2040 gives 140, both checked by the date rules later);
// a shorter one already counts from 1900.
[[nodiscard]] constexpr std::int64_t years_since_1900(std::int64_t value) {
    return value >= 1000 ? value - 1900 : value;
}

// Two-digit year normalisation to years since 1900 (see the engine's date rules): 0 to 38 are
// 2000 to 2038, and calendar years count from 1900 as above.
[[nodiscard]] int normalize_year(int value);

// Removes leading and trailing blanks, tabs, CR, LF and backspaces.
[[nodiscard]] std::string_view trim_view(std::string_view text);

// 1 when the text holds any of * ? ( [ ~ \ | ^ ) ].
[[nodiscard]] bool has_wildcard_chars(std::string_view text);

// Reads leading decimal digits; stops at the first non-digit. Saturates instead of overflowing.
// Returns the number of digits read. Inline: every line reads several numbers.
inline std::size_t read_uint(std::string_view text, std::size_t pos, std::int64_t& value) {
    constexpr std::int64_t kMax = INT64_MAX / 16;
    std::int64_t v = 0;
    const std::size_t start = pos;
    const std::size_t size = text.size();
    const char* data = text.data();
    while (pos < size && is_digit(data[pos])) {
        if (v < kMax) v = v * 10 + (data[pos] - '0');
        ++pos;
    }
    value = v;
    return pos - start;
}

// The position of the first byte equal to a or b in [data, data + size), or size. Inline and
// sixteen bytes at a time: log columns are short, and a library call costs more than the search.
[[nodiscard]] inline std::size_t find_either(const char* data, std::size_t size, char a, char b) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < size; ++i)
        if (data[i] == a || data[i] == b) return i;
    return size;
}

// The position of the first byte equal to c at or after from, or npos (string_view::find).
[[nodiscard]] inline std::size_t find_char(std::string_view text, char c, std::size_t from = 0) {
    if (from >= text.size()) return std::string_view::npos;
    const std::size_t at = from + find_either(text.data() + from, text.size() - from, c, c);
    return at < text.size() ? at : std::string_view::npos;
}

}  // namespace lv2
