/*
 * Splits a log line into columns where a delimiter inside double quotes must not end the column.
 * Each splitter scans on from pos_, flips a flag at every double quote, returns a view into the
 * line and leaves pos_ just past the delimiter, or at the line's end. A quote that is never closed
 * therefore makes the rest of the line one column.
 */
#include "logs/tokenizer.h"

#include "text_util.h"

namespace lv2 {

std::string_view Tokenizer::next_space_quoted() {
    if (pos_ >= line_.size()) return {};
    char open = line_[pos_];
    // These two marks go to next_space(), which looks for their own closing mark and drops both.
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
        // A comma with no blank after it belongs to the column: "1,234, 5" gives "1,234" and then
        // "5".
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
