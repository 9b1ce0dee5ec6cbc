// Log layout recognition: from W3C "#Fields:", WebSTAR "!!LOG_FORMAT" and Netscape "format="
// header lines, or from the delimiters of the first data line. The result is a string of field
// code letters, one per column, led by a delimiter letter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lv2dll.h"

namespace lv2 {

// The layout kinds, numbered as the public header numbers them.
enum class LayoutKind : std::int32_t {
    kUnknown = LV2_LAYOUT_UNKNOWN,
    kWebstar = LV2_LAYOUT_WEBSTAR,
    kW3cOther = LV2_LAYOUT_W3C_OTHER,
    kIisComma = LV2_LAYOUT_IIS_COMMA,
    kW3cIis = LV2_LAYOUT_W3C_IIS,
    kTab13 = LV2_LAYOUT_TAB13,
    kTab6 = LV2_LAYOUT_TAB6,
    kNetscape = LV2_LAYOUT_NETSCAPE,
    kWebstar21 = LV2_LAYOUT_WEBSTAR21,
    kNcsa = LV2_LAYOUT_NCSA,
};

// A layout holds at most this many field letters.
inline constexpr std::size_t kMaxLayoutLetters = 243;
// The columns of the NCSA common and combined logs (a common line ends after the bytes).
inline constexpr std::string_view kNcsaFormat = "Shmw1qrcfaz";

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
