/*
 * Splits a log line into columns by moving one cursor, pos_, past each column and its delimiter.
 * next() picks the splitter from the delimiter letter on every call, so the letter may change
 * mid-line. The cursor moves before the length cut is applied, so the dropped tail of a long
 * column never turns up as the next one. An empty column looks the same as the end of the line;
 * at_end() tells them apart.
 */
#include "tokenizer.h"

#include "text_util.h"

namespace lv2 {
namespace {
std::string_view cut(std::string_view col) {
    return col.size() > kMaxColumn ? col.substr(0, kMaxColumn) : col;
}
}  // namespace

std::string_view Tokenizer::next() {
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

// Reads line_[pos_] unchecked, so callers first make sure the line has not ended. Two blanks in a
// row yield an empty column: "a  b" gives "a", "" and "b".
std::string_view Tokenizer::next_space() {
    char open = line_[pos_];
    char close = 0;
    if (open == '"' || open == '\'') close = open;
    if (open == '[') close = ']';
    if (close != 0) {
        std::size_t start = pos_ + 1;
        std::size_t end = line_.find(close, start);
        // Without a closing mark, the rest of the line is the column.
        if (end == std::string_view::npos) {
            pos_ = line_.size();
            return line_.substr(start);
        }
        pos_ = end + 1;
        if (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
        return line_.substr(start, end - start);
    }
    std::size_t start = pos_;
    std::size_t end = pos_ + find_either(line_.data() + pos_, line_.size() - pos_, ' ', ' ');
    pos_ = end < line_.size() ? end + 1 : end;
    return line_.substr(start, end - start);
}

std::string_view Tokenizer::next_space_quoted() {
    if (pos_ >= line_.size()) return {};
    char open = line_[pos_];
    if (open == '[' || open == '\'') return cut(next_space());
    std::size_t start = pos_;
    bool quoted = false;
    std::size_t i = pos_;
    for (; i < line_.size(); ++i) {
        if (line_[i] == '"') quoted = !quoted;
        if (line_[i] == ' ' && !quoted) break;
    }
    std::string_view col = line_.substr(start, i - start);
    pos_ = i < line_.size() ? i + 1 : i;
    // A lone quote is both front and back; the size check leaves it as it is.
    if (col.size() >= 2 && col.front() == '"' && col.back() == '"')
        col = col.substr(1, col.size() - 2);
    return cut(col);
}

std::string_view Tokenizer::next_tab() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
    std::size_t start = pos_;
    bool quoted = false;
    std::size_t i = pos_;
    for (; i < line_.size(); ++i) {
        if (line_[i] == '"') quoted = !quoted;
        if (line_[i] == '\t' && !quoted) break;
    }
    std::string_view col = line_.substr(start, i - start);
    pos_ = i < line_.size() ? i + 1 : i;
    if (col.size() >= 2 && col.front() == '"' && col.back() == '"')
        col = col.substr(1, col.size() - 2);
    return col;
}

std::string_view Tokenizer::next_comma() {
    while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
    std::size_t start = pos_;
    bool quoted = false;
    std::size_t i = pos_;
    for (; i < line_.size(); ++i) {
        if (line_[i] == '"') quoted = !quoted;
        // A comma inside a value does not split: "1,234, x" gives "1,234", then "x". A comma
        // ending the line has no blank after it, so it stays in the column until it is stripped
        // below.
        if (line_[i] == ',' && !quoted && i + 1 < line_.size() && line_[i + 1] == ' ') break;
    }
    std::string_view col = line_.substr(start, i - start);
    if (i >= line_.size()) {
        pos_ = i;
        // The last column of an IIS comma line is followed by a comma of its own.
        if (!col.empty() && col.back() == ',') col.remove_suffix(1);
    } else {
        pos_ = i + 1;  // stands on the blank after the comma
    }
    return col;
}

}  // namespace lv2
