// The three column splitters of log lines: space ("S"), tab ("T") and comma-and-space ("C").
// Columns are views into the line; nothing is copied or written.
#pragma once

#include <cstddef>
#include <string_view>

#include "text_util.h"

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

inline std::string_view Tokenizer::next_space() {
    const char open = line_[pos_];
    char close = 0;
    if (open == '"' || open == '\'') close = open;
    if (open == '[') close = ']';
    if (close != 0) {
        const std::size_t start = pos_ + 1;
        const std::size_t end = find_char(line_, close, start);
        if (end == std::string_view::npos) {
            pos_ = line_.size();
            return line_.substr(start);
        }
        pos_ = end + 1;
        if (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
        return line_.substr(start, end - start);
    }
    const std::size_t start = pos_;
    const std::size_t end = pos_ + find_either(line_.data() + pos_, line_.size() - pos_, ' ', ' ');
    pos_ = end < line_.size() ? end + 1 : end;
    return line_.substr(start, end - start);
}

}  // namespace lv2
