// The library's text (KT_String, UTF-16) to and from Qt's.
#pragma once

#include <QString>

#include "core/kt_string.h"

namespace tarvex {

inline QString ToQString(const KT_String& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.length()));
}

inline KT_String ToKtString(const QString& text) {
    return KT_String(reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<std::uint32_t>(text.size()));
}

}  // namespace tarvex
