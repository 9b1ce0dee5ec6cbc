#include "text_util.h"

#include <limits>

namespace lv2 {

void lower_in_place(std::string& text) {
    for (char& c : text) c = to_lower_c(c);
}
void upper_in_place(std::string& text) {
    for (char& c : text) c = to_upper_c(c);
}
std::string lower_copy(std::string_view text) {
    std::string out(text);
    lower_in_place(out);
    return out;
}
std::string upper_copy(std::string_view text) {
    std::string out(text);
    upper_in_place(out);
    return out;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower_c(a[i]) != to_lower_c(b[i])) return false;
    return true;
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte the escape "%hh" at pos stands for, or -1 when none starts there.
int escaped_byte(std::string_view text, std::size_t pos) {
    if (pos + 2 >= text.size() || text[pos] != '%') return -1;
    const int high = hex_value(text[pos + 1]);
    const int low = hex_value(text[pos + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

bool is_utf8_continuation(int byte) {
    return (byte & 0xC0) == 0x80;
}
}  // namespace

std::string_view cut_on_character(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t n = max;
    // Not inside an escape: a "%" or "%h" left at the end would show as itself.
    for (std::size_t back = 1; back <= 2 && back <= n; ++back) {
        if (escaped_byte(text, n - back) >= 0) {
            n -= back;
            break;
        }
    }
    // Not inside a UTF-8 sequence, written raw or as escapes: back to the byte that starts the
    // character. A sequence holds at most three continuation bytes; more in a row is no UTF-8
    // (Latin-1, say), and that text is cut where it was.
    const std::size_t plain_cut = n;
    for (int back = 0; back <= 3; ++back) {
        const int escaped = escaped_byte(text, n);
        const int byte = escaped >= 0 ? escaped : static_cast<unsigned char>(text[n]);
        if (!is_utf8_continuation(byte)) return text.substr(0, n);
        if (escaped >= 0 && n >= 3 && escaped_byte(text, n - 3) >= 0) {
            n -= 3;
        } else if (escaped < 0 && n >= 1) {
            n -= 1;
        } else {
            break;
        }
    }
    return text.substr(0, plain_cut);
}

std::size_t url_decode_in_place(char* text, std::size_t length) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '+') {
            text[out++] = ' ';
        } else if (c == '%' && i + 1 < length && text[i + 1] == '%') {
            text[out++] = '%';
            ++i;
        } else if (c == '%' && i + 2 < length && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            text[out++] = static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            text[out++] = c;
        }
    }
    return out;
}

void url_decode_in_place(std::string& text) {
    text.resize(url_decode_in_place(text.data(), text.size()));
}

int normalize_year(int value) {
    if (value < 0) return value;
    if (value >= 39 && value <= 138) return value;
    if (value <= 38) return value + 100;
    return static_cast<int>(years_since_1900(value));
}

std::string_view trim_view(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\b';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool has_wildcard_chars(std::string_view text) {
    return text.find_first_of("*?([~\\|^)]") != std::string_view::npos;
}


}  // namespace lv2
