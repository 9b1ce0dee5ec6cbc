/*
 * Converts between texts and values for display, comparison, addresses and stored settings. The
 * functions keep no state of their own; only the window positions are stored, through RegUtil.
 * Split and LeadingNumber carry the version comparison, Split also reads positions back, and
 * UrlEncode prepares the credentials of FTP addresses.
 */
#include "analyser/common/utils.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "analyser/common/file_utils.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"

namespace Utils {

// The pieces are views into text, so the caller's characters must outlive the result.
std::vector<std::string_view> Split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto pos = text.find(sep, start);
        // For the last piece pos is npos; the length is then still larger than what remains, and
        // substr cuts it to the end.
        parts.push_back(text.substr(start, pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return parts;
}

namespace {

// value rounded half to even to `decimals` places, shortest form.
std::string ShortNumber(double value, int decimals, char separator) {
    const double scale = std::pow(10.0, decimals);
    // Rounded here rather than by the formatting, so that ties follow the rounding mode, by
    // default half to even: 2.5 with no decimals becomes 2.
    const double rounded = std::nearbyint(value * scale) / scale;
    std::string text = fmt::format("{:.{}f}", rounded, decimals < 0 ? 0 : decimals);
    // Zeros are removed only behind a decimal point; otherwise "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    const auto dot = text.find('.');
    if (dot != std::string::npos) text[dot] = separator;
    return text;
}

}  // namespace

std::int32_t LeadingNumber(std::string_view text) {
    const std::string_view t = TextCodec::TrimSpace(text);
    // Only the characters a decimal number can hold go to strtod, which would also read
    // hexadecimal, "inf" and "nan".
    const auto end = t.find_first_not_of("0123456789+-.eE");
    const std::string number(t.substr(0, end));
    char* stop = nullptr;
    const double value = std::strtod(number.c_str(), &stop);
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined.
    if (stop == number.c_str() || !std::isfinite(value) || std::fabs(value) > 2147483647.0)
        return 0;
    return static_cast<std::int32_t>(std::nearbyint(value));
}

// Parts compare as numbers, not as text: "1.10" against "1.9" gives 1 because 10 > 9. "1.2"
// against "1.2.0" gives -1, as the part counts differ. The result is a code, not a sign, so it
// cannot serve as a sort comparison.
int CompareVersions(std::string_view first, std::string_view second) {
    const std::string_view a = TextCodec::TrimBlanks(first);
    const std::string_view b = TextCodec::TrimBlanks(second);
    if (a.empty() && b.empty()) return 0;
    if (a.empty() || b.empty()) return -1;
    const auto pa = Split(a, '.');
    const auto pb = Split(b, '.');
    if (pa.size() != pb.size()) return -1;
    for (std::size_t i = 0; i < pa.size(); ++i) {
        const std::int32_t x = LeadingNumber(pa[i]);
        const std::int32_t y = LeadingNumber(pb[i]);
        if (x > y) return 1;
        if (x < y) return 2;
    }
    return 0;
}

std::string FormatBytes(std::int64_t currency, int decimals, char decimal_separator) {
    struct Unit {
        double threshold;
        double size;
        const char* name;
    };
    static constexpr Unit kUnits[] = {
        {.threshold = 562949953421312.0, .size = 1125899906842624.0, .name = " PB"},
        {.threshold = 549755813888.0, .size = 1099511627776.0, .name = " TB"},
        {.threshold = 536870912.0, .size = 1073741824.0, .name = " GB"},
        {.threshold = 524288.0, .size = 1048576.0, .name = " MB"},
        {.threshold = 512.0, .size = 1024.0, .name = " KB"},
    };
    const bool negative = currency < 0;
    // Undoes the Currency scale: 15360000 stands for 1536 bytes, which is above 512 and so becomes
    // 1536 / 1024 = "1.5 KB".
    const double bytes = std::fabs(static_cast<double>(currency) / 10000.0);
    const std::string sign = negative ? "-" : "";
    // Goes from the largest unit down, so the first threshold exceeded decides. The test is
    // strict: exactly 512 bytes stays "512 bytes".
    for (const Unit& unit : kUnits) {
        if (bytes > unit.threshold)
            return sign + ShortNumber(bytes / unit.size, decimals, decimal_separator) + unit.name;
    }
    if (bytes == 1.0) return sign + "1 byte";
    // Uses four places whatever decimals says, matching the four a Currency value can hold.
    return sign + ShortNumber(bytes, 4, decimal_separator) + " bytes";
}

bool StrToBool(std::string_view text, bool fallback) {
    const std::string t = TextCodec::AsciiLower(TextCodec::TrimSpace(text));
    if (t == "true") return true;
    if (t == "false") return false;
    if (t == "yes" || t == "no") return fallback;  // words other than True/False do not convert
    const auto value = RegUtil::TextToBool(t);
    return value.value_or(fallback);
}

// Meant for one component, not a whole address, since separators are encoded too: "a/b" becomes
// "a%2Fb".
std::string UrlEncode(std::string_view text, bool spaces_as_plus) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : TextCodec::TextToEngineBytes(text)) {
        const bool keep =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
        if (keep) {
            out.push_back(c);
        } else if (c == ' ' && spaces_as_plus) {
            out.push_back('+');
        } else {
            // The cast makes fmt print the byte as a number from 0 to 255; "é" is two bytes and
            // gives "%C3%A9".
            out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string MakeFtpUrl(std::string_view host, bool anonymous, std::string_view user,
                       std::string_view password, std::string_view folder, bool trailing_slash) {
    const std::string h = TextCodec::AsciiLower(TextCodec::TrimBlanks(host));
    if (h.empty()) return {};
    const std::string_view u = TextCodec::TrimBlanks(user);
    const std::string_view p = TextCodec::TrimBlanks(password);
    std::string url = "ftp://";
    // A password without a user name is dropped. Encoding keeps an "@" or ":" inside the
    // credentials from being read as a separator: "a@b" becomes "a%40b".
    if (!anonymous && !u.empty()) {
        url += UrlEncode(u, false);
        if (!p.empty()) url += ":" + UrlEncode(p, false);
        url += "@";
    }
    return url + h + FileUtils::UrlPathWithSlash(folder, trailing_slash);
}

// Cuts at the first three dots and joins the pieces backwards. The pieces are not checked to be
// numbers, and whatever follows the third dot becomes the first label.
std::string ReverseDnsName(std::string_view ipv4) {
    const auto d1 = ipv4.find('.');
    if (d1 == std::string_view::npos) return {};
    const auto d2 = ipv4.find('.', d1 + 1);
    if (d2 == std::string_view::npos) return {};
    const auto d3 = ipv4.find('.', d2 + 1);
    if (d3 == std::string_view::npos) return {};
    std::string out(ipv4.substr(d3 + 1));
    out += ".";
    out += ipv4.substr(d2 + 1, d3 - d2 - 1);
    out += ".";
    out += ipv4.substr(d1 + 1, d2 - d1 - 1);
    out += ".";
    out += ipv4.substr(0, d1);
    return out + ".in-addr.arpa";
}

std::string PositionValueName(std::string_view window_name) {
    return "Pos_" + std::string(window_name);
}

void SavePosition(std::string_view value_name, int left, int top) {
    // RestoreFormPosition splits at this comma, so the two formats must change together.
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value_name,
                       fmt::format("{},{}", left, top));
}

// The caller should put defaults in left and top first: "120,abc" sets left to 120, leaves top
// alone and still returns true.
bool RestoreFormPosition(std::string_view value_name, float& left, float& top) {
    const std::string text =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, value_name);
    if (text.empty()) return false;
    const auto parts = Split(text, ',');
    if (parts.size() != 2) return false;
    auto convert = [](std::string_view part, float& out) {
        const std::string t(TextCodec::TrimSpace(part));
        char* end = nullptr;
        const float value = std::strtof(t.c_str(), &end);
        // The number must use up the whole part, so "12px" is refused instead of being read as 12.
        if (!t.empty() && end == t.c_str() + t.size()) out = value;
    };
    convert(parts[0], left);
    convert(parts[1], top);
    return true;
}

}  // namespace Utils
