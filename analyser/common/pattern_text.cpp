/*
 * Checks and escapes pattern texts character by character, without a pattern engine.
 */
#include "analyser/common/pattern_text.h"

#include "analyser/common/text_codec.h"

namespace PatternText {

bool IsIpPattern(std::string_view text) {
    const std::string_view t = TextCodec::TrimBlanks(text);
    if (t.empty()) return false;
    // Counts dots plus one, so "1.2.3.4.5" gives 5 parts and is refused at the end.
    int parts = 1;
    for (char c : t) {
        if (c == '.') {
            ++parts;
            continue;
        }
        if (!((c >= '0' && c <= '9') || c == '*' || c == '?')) return false;
    }
    return parts <= 4;
}

std::string EscapePatternChars(std::string_view text) {
    constexpr std::string_view kSpecial = "()*?[\\]^|";
    std::string out;
    // Enough for the worst case, where each character gets a backslash.
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace PatternText
