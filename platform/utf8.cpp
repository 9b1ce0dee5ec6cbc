/*
 * Checks bytes for well-formed UTF-8 and converts those that fail the check from Latin-1.
 */
#include "platform/utf8.h"

namespace platform {

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
        } else if (decode_utf8(bytes, i) < 0) {
            return false;
        }
    }
    return true;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    // Without the cast a negative char would become a huge code point; 0xE9 gives the two bytes C3
    // A9.
    for (char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string bytes_to_text(std::string_view bytes) {
    if (is_valid_utf8(bytes)) return std::string(bytes);
    return latin1_to_utf8(bytes);
}

}  // namespace platform
