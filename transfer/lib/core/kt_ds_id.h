// KT_DsId names a data source or another node of the data-source tree; KT_FileManId names one
// file-manager instance (a data source plus an instance number). Both are plain values that
// requests, journals and messages carry in the binary form below. They live in the core because
// the core's messages and informer carry them; the data-source nodes compute them.
//
// Binary form, integers little-endian, texts as KT_String::write_bin:
//   type (u16), subtype (u8), name1, name2, name3 [, instance (u32) for KT_FileManId]
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_Storage;

class KT_API KT_DsId {
public:
    KT_DsId() = default;
    KT_DsId(std::uint16_t type, const KT_String& name1, const KT_String& name2,
            const KT_String& name3, std::uint8_t subtype = 0);
    KT_DsId(const KT_DsId&) = default;
    KT_DsId& operator=(const KT_DsId&) = default;
    virtual ~KT_DsId();

    // Every field equal; the texts are compared exactly (identities that ignore case hold
    // upper-cased texts).
    bool operator==(const KT_DsId& o) const;

    // An identity of type 0 names no data source.
    bool valid() const { return type_ != 0; }

    std::uint16_t type() const { return type_; }
    std::uint8_t subtype() const { return subtype_; }
    const KT_String& name1() const { return name1_; }
    const KT_String& name2() const { return name2_; }
    const KT_String& name3() const { return name3_; }

    // True only when every field was written or read in full.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    std::uint16_t type_ = 0;
    std::uint8_t subtype_ = 0;
    KT_String name1_;
    KT_String name2_;
    KT_String name3_;
};

class KT_API KT_FileManId : public KT_DsId {
public:
    KT_FileManId() = default;
    KT_FileManId(const KT_DsId& id, std::uint32_t impl);
    KT_FileManId(const KT_FileManId&) = default;
    KT_FileManId& operator=(const KT_FileManId&) = default;
    ~KT_FileManId() override;

    bool operator==(const KT_FileManId& o) const;
    // Ordered containers of identities treat all of them as equivalent.
    bool operator<(const KT_FileManId&) const { return false; }

    // A running file manager: a data source and an instance number from 1 up.
    bool valid_man() const { return valid() && impl_ != 0; }
    // The instance number; 0 stands for the data source itself.
    std::uint32_t impl() const { return impl_; }

    // "#" and the instance number in decimal.
    operator KT_String() const;  // NOLINT: used as a text where a window shows the instance

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

protected:
    // Replaces the identity and keeps the instance number.
    KT_FileManId& operator=(const KT_DsId& id);

private:
    std::uint32_t impl_ = 0;
};
