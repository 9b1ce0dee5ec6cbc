/*
 * Unpacks four 16-bit numbers from one 64-bit value and joins them into a short text.
 */
#include "transfer/client/shell/version_text.h"

#include <array>

namespace tarvex {

std::string FormatVersion(std::uint64_t product_version) {
    std::array<unsigned, 4> parts{};
    for (int i = 0; i < 4; ++i)
        parts[static_cast<std::size_t>(i)] =
            static_cast<unsigned>((product_version >> (48 - 16 * i)) & 0xFFFFu);
    std::string text = std::to_string(parts[0]) + "." + std::to_string(parts[1]);
    if (parts[2] != 0 || parts[3] != 0) text += "." + std::to_string(parts[2]);
    if (parts[3] == 0) return text;
    if (parts[3] <= 26) {
        text += static_cast<char>('a' + parts[3] - 1);
        return text;
    }
    return text + "." + std::to_string(parts[3]);
}

}  // namespace tarvex
