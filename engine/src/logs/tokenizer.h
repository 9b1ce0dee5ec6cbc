// The three column splitters of log lines: space ("S"), tab ("T") and comma-and-space ("C").
// Columns are views into the line; nothing is copied or written.
#pragma once

#include <cstddef>
#include <string_view>

#include "text_util.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lv2 {

// Columns longer than this are cut, on a character boundary (the report tables keep at most this
// much of one column).
inline constexpr std::size_t kMaxColumn = 243;

class Tokenizer {
public:
    explicit Tokenizer(std::string_view line, char delimiter = 'S')
        : line_(line), delim_(delimiter) {}

    void set_delimiter(char letter) { delim_ = letter; }
    [[nodiscard]] char delimiter() const { return delim_; }
    [[nodiscard]] bool at_end() const { return pos_ >= line_.size(); }
    [[nodiscard]] std::size_t position() const { return pos_; }

    // The next column (cut to kMaxColumn); empty at the end of the line.
    std::string_view next();
    // next() of the space splitter, for a layout split by blanks throughout.
    std::string_view next_space_column() {
        if (pos_ >= line_.size()) return {};
        return cut(next_space());
    }

    // The space splitter with quotes counted: a blank inside double quotes does not end a column
    // (used when dating a file, where the request line must stay one column).
    std::string_view next_space_quoted();

private:
    static std::string_view cut(std::string_view col) {
        return col.size() > kMaxColumn ? cut_on_character(col, kMaxColumn) : col;
    }
    std::string_view next_space();
    // The first c at or after from, or the line's size. Sixteen bytes at a time; the last few
    // are read as the line's last sixteen bytes, so a column at the end of a line is not
    // searched byte by byte (nothing outside the line is read).
    [[nodiscard]] std::size_t find_in_line(char c, std::size_t from) const;
    std::string_view next_tab();
    std::string_view next_comma();

    std::string_view line_;
    std::size_t pos_ = 0;
    char delim_;
};

// The splitters run for every column of every line; next() and the space splitter are inline.
inline std::string_view Tokenizer::next() {
    if (pos_ >= line_.size()) return {};
    switch (delim_) {
        case 'T':
            return cut(next_tab());
        case 'C':
            return cut(next_comma());
        default:
            return cut(next_space());
    }
}

inline std::size_t Tokenizer::find_in_line(char c, std::size_t from) const {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)));
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    if (i >= size) return size;
    if (size >= 16) {
        // The line's last sixteen bytes, less the ones before i (searched already).
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) >>
                          (16 - (size - i));
        return mask != 0 ? i + static_cast<std::size_t>(__builtin_ctz(mask)) : size;
    }
#endif
    for (; i < size; ++i)
        if (data[i] == c) return i;
    return size;
}

inline std::string_view Tokenizer::next_space() {
    const char* const data = line_.data();
    const std::size_t size = line_.size();
    const char open = data[pos_];
    if (open == '"' || open == '\'' || open == '[') {
        const std::size_t start = pos_ + 1;
        const std::size_t end = find_in_line(open == '[' ? ']' : open, start);
        if (end >= size) {
            pos_ = size;
            return {data + start, size - start};
        }
        pos_ = end + 1;
        if (pos_ < size && data[pos_] == ' ') ++pos_;
        return {data + start, end - start};
    }
    const std::size_t start = pos_;
    const std::size_t end = find_in_line(' ', pos_);
    pos_ = end < size ? end + 1 : end;
    return {data + start, end - start};
}

}  // namespace lv2
