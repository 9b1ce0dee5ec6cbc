/*
 * Builds display strings from trimmed or joined input texts and returns each as a new string.
 */
#include "analyser/common/display_text.h"

#include "analyser/common/text_codec.h"

namespace DisplayText {

std::string CollapseSpaces(std::string_view text) {
    const std::string_view t = TextCodec::TrimBlanks(text);
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
        // Looking at the last character written keeps the first blank of a run; a tab between two
        // blanks separates them into two runs.
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

std::string FileTypeDescription(std::string_view extension, std::string_view description) {
    const std::string_view d = TextCodec::TrimBlanks(description);
    if (!d.empty()) return std::string(d);
    return TextCodec::AsciiUpper(extension) + " file";
}

std::string AppendCommaList(std::string_view list, std::string_view item) {
    // An empty item is found in any list, so it adds nothing.
    if (list.find(item) != std::string_view::npos) return std::string(list);
    return std::string(list) + ", " + std::string(item);
}

}  // namespace DisplayText
