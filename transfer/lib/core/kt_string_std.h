// KT_StringStd: 8-bit text in a shared block (the current locale's code page). The line-end
// converter of ASCII-mode transfers is KT_AConv (kt_aconv.h).
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_shared_buffer.h"
#include "core/kt_stat.h"

class KT_API KT_StringStd : public KT_SharedBuffer<unsigned char> {
public:
    static const unsigned char _empty[1];

    KT_StringStd() = default;
    KT_StringStd(const KT_StringStd&) = default;
    KT_StringStd& operator=(const KT_StringStd&) = default;
    explicit KT_StringStd(const char16_t* text);
    virtual ~KT_StringStd();

    // The text converted unit by unit to the locale's code page; a unit that does not convert
    // contributes its low 8 bits. False when memory ran out.
    [[nodiscard]] bool init(const char16_t* text);

    std::uint32_t length() const { return bufflen() > 0 ? bufflen() - 1 : 0; }
    const char* data() const {
        return reinterpret_cast<const char*>(cbuffer() ? cbuffer() : _empty);
    }
    unsigned char data(std::uint32_t index) const {
        return index < length() ? cbuffer()[index] : 0;
    }

private:
    using KT_SharedBuffer<unsigned char>::init;
};
