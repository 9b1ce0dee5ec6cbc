#include "analyser/common/display_text.h"

#include "analyser/common/text_codec.h"

namespace LvUtils {

bool IsIpPattern(std::string_view text) {
    const std::string_view t = TextCodec::TrimBlanks(text);
    if (t.empty()) return false;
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

std::string CollapseSpaces(std::string_view text) {
    const std::string_view t = TextCodec::TrimBlanks(text);
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

std::string EscapePatternChars(std::string_view text) {
    constexpr std::string_view kSpecial = "()*?[\\]^|";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) out.push_back('\\');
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
    if (list.find(item) != std::string_view::npos) return std::string(list);
    return std::string(list) + ", " + std::string(item);
}

std::string StripWww(std::string_view host) {
    if (host.substr(0, 4) == "www.") host.remove_prefix(4);
    return std::string(host);
}

std::string UrlWithoutSlash(std::string_view text) {
    while (!text.empty() && text.back() == '/') text.remove_suffix(1);
    return std::string(text);
}

}  // namespace LvUtils
