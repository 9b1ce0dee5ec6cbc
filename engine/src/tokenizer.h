// The three column splitters of log lines: space ("S"), tab ("T") and comma-and-space ("C").
// Columns are views into the line; nothing is copied or written.
#pragma once

#include <cstddef>
#include <string_view>

namespace lv2 {

// Columns longer than this are cut (the report tables keep at most this much of one column).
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

    // The space splitter with quotes counted: a blank inside double quotes does not end a column
    // (used when dating a file, where the request line must stay one column).
    std::string_view next_space_quoted();

private:
    std::string_view next_space();
    std::string_view next_tab();
    std::string_view next_comma();

    std::string_view line_;
    std::size_t pos_ = 0;
    char delim_;
};

}  // namespace lv2
