// Log layout recognition: from W3C "#Fields:", WebSTAR "!!LOG_FORMAT" and Netscape "format="
// header lines, or from the delimiters of the first data line. The result is a string of field
// code letters, one per column, led by a delimiter letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lv2 {

enum class LayoutKind : std::int32_t {
    kUnknown = 0,
    kWebstar = 1,
    kW3cOther = 2,
    kIisComma = 3,
    kW3cIis = 4,
    kTab13 = 5,
    kTab6 = 6,
    kNetscape = 7,
    kWebstar21 = 9,
    kNcsa = 10,
};
inline constexpr int kLayoutKindSlots = 11;

// A layout holds at most this many field letters.
inline constexpr std::size_t kMaxLayoutLetters = 243;

struct Layout {
    bool known = false;
    std::string format;  // field codes, first letter a delimiter
    LayoutKind kind = LayoutKind::kUnknown;
    bool local_dates = false;  // W3C dates ("3") are local time (H-Sphere)
};

// Directive parsers. The W3C one handles "#Software:" and "#Fields:" (kinds 4 and 9); the
// WebSTAR one handles "!!LOG_FORMAT" and "#Fields:" of other servers (kinds 1 and 2).
void parse_w3c_directive(std::string_view line, Layout& layout);
void parse_webstar_directive(std::string_view line, Layout& layout);
void parse_netscape_header(std::string_view line, Layout& layout);

// Layout of a headerless set from its first data line; false when nothing fits.
[[nodiscard]] bool detect_by_delimiters(std::string_view line, Layout& layout);

struct DelimiterCounts {
    std::int32_t commas = 0, spaces = 0, tabs = 0;
};
[[nodiscard]] DelimiterCounts count_delimiters(std::string_view line);

}  // namespace lv2
