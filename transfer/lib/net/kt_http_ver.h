// KT_HttpVer: an HTTP version (major.minor) as the options and the request line carry it.
#pragma once

#include <compare>
#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_HttpVer {
public:
    KT_HttpVer() = default;
    KT_HttpVer(std::uint32_t major, std::uint32_t minor) : major_(major), minor_(minor) {}
    // "1.1" -> 1.1: the decimal numbers before and after the first full stop, each read as far
    // as it goes; a text without full stop gives 0.0.
    explicit KT_HttpVer(const KT_String& text);

    std::uint32_t major() const { return major_; }
    std::uint32_t minor() const { return minor_; }
    // Either number is not 0.
    bool valid() const { return major_ != 0 || minor_ != 0; }
    // "%u.%u".
    KT_String as_str() const;

    auto operator<=>(const KT_HttpVer&) const = default;

private:
    std::uint32_t major_ = 0;
    std::uint32_t minor_ = 0;
};
