/*
 * Converts between raw bytes, UTF-8, Latin-1 and code points, and offers ASCII case and trim
 * helpers. The functions that walk through code points first pass their input through BytesToText,
 * so the decoder sees valid UTF-8.
 */
#include "analyser/common/text_codec.h"

#include "platform/utf8.h"

namespace TextCodec {
namespace {

bool IsXmlChar(long cp) {
    // Of the control characters below 0x20, only tab, line feed and carriage return may stand in
    // XML 1.0.
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    return platform::is_valid_utf8(bytes);
}

std::string Latin1ToText(std::string_view bytes) {
    return platform::latin1_to_utf8(bytes);
}

std::string BytesToText(std::string_view bytes) {
    return platform::bytes_to_text(bytes);
}

std::string TextToEngineBytes(std::string_view text) {
    // Text that is valid already keeps its bytes.
    return BytesToText(text);
}

std::optional<std::string> TextToLatin1(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        // decode_utf8 moves i past the character it read, which is what ends the loop.
        const long cp = platform::decode_utf8(valid, i);
        // One character above U+00FF refuses the whole text: "é" becomes the byte E9, but "€"
        // (U+20AC) gives nullopt.
        if (cp < 0 || cp > 0xFF) return std::nullopt;
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

std::optional<std::string> LatinVariantOfPattern(std::string_view text) {
    auto latin = TextToLatin1(text);
    // Pure ASCII has the same bytes in both encodings, so there is no second variant to return.
    if (!latin || *latin == TextToEngineBytes(text)) return std::nullopt;
    return latin;
}

std::string XmlSafeText(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        const long cp = platform::decode_utf8(valid, i);
        if (IsXmlChar(cp)) platform::append_utf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

std::u32string ToCodePoints(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::u32string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) out.push_back(static_cast<char32_t>(platform::decode_utf8(valid, i)));
    return out;
}

std::string FromCodePoints(std::u32string_view code_points) {
    std::string out;
    // A lower bound of one byte per code point; the string grows for others.
    out.reserve(code_points.size());
    for (char32_t cp : code_points) platform::append_utf8(out, cp);
    return out;
}

// Bytes of multi-byte UTF-8 characters lie above 0x7F, so they pass unchanged, whatever the
// locale.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Strips only the space character, not tabs or line ends as TrimSpace does. Both return a view
// into the caller's text, which must outlive it.
std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Leaves early for an empty or all-blank text, since the length below needs two real
    // positions.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

}  // namespace TextCodec
