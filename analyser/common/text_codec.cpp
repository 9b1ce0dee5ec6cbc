#include "analyser/common/text_codec.h"

#include "platform/utf8.h"

#include <cstdint>

namespace TextCodec {
namespace {

// Decodes one UTF-8 sequence at bytes[i]. Returns the code point and advances i, or -1 when the
// sequence is malformed (overlong forms, surrogates and values above U+10FFFF included).
long DecodeOne(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int extra = 0;
    long cp = 0;
    long min = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    if (i + static_cast<std::size_t>(extra) >= bytes.size()) return -1;
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

bool IsXmlChar(long cp) {
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (DecodeOne(bytes, i) < 0) return false;
    }
    return true;
}

std::string Latin1ToText(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (char c : bytes) platform::append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string BytesToText(std::string_view bytes) {
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Latin1ToText(bytes);
}

std::string TextToEngineBytes(std::string_view text) {
    return BytesToText(text);
}

std::optional<std::string> TextToLatin1(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        const long cp = DecodeOne(valid, i);
        if (cp < 0 || cp > 0xFF) return std::nullopt;
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

std::optional<std::string> LatinVariantOfPattern(std::string_view text) {
    auto latin = TextToLatin1(text);
    if (!latin || *latin == TextToEngineBytes(text)) return std::nullopt;
    return latin;
}

std::string XmlSafeText(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) {
        const long cp = DecodeOne(valid, i);
        if (IsXmlChar(cp)) platform::append_utf8(out, static_cast<char32_t>(cp));
    }
    return out;
}

std::u32string ToCodePoints(std::string_view text) {
    const std::string valid = BytesToText(text);
    std::u32string out;
    out.reserve(valid.size());
    std::size_t i = 0;
    while (i < valid.size()) out.push_back(static_cast<char32_t>(DecodeOne(valid, i)));
    return out;
}

std::string FromCodePoints(std::u32string_view code_points) {
    std::string out;
    out.reserve(code_points.size());
    for (char32_t cp : code_points) platform::append_utf8(out, cp);
    return out;
}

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

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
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
