/*
 * Compares identities field by field and moves them to and from a storage in a fixed order. The
 * file-manager form puts its instance number after the base identity, in comparison, writing and
 * reading alike. Reads fill temporaries first and assign at the end, so a failed read changes
 * nothing in the object, though the storage has moved on.
 */
#include "core/kt_ds_id.h"

#include "core/kt_stat.h"
#include "core/kt_storage.h"

KT_DsId::KT_DsId(std::uint16_t type, const KT_String& name1, const KT_String& name2,
                 const KT_String& name3, std::uint8_t subtype)
    : type_(type), subtype_(subtype), name1_(name1), name2_(name2), name3_(name3) {}

KT_DsId::~KT_DsId() = default;

bool KT_DsId::operator==(const KT_DsId& o) const {
    return type_ == o.type_ && subtype_ == o.subtype_ && name1_ == o.name1_ && name2_ == o.name2_ &&
           name3_ == o.name3_;
}

bool KT_DsId::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(type_) && storage.write_le(subtype_), KT_STAT_AT);
    // The texts are tried after the numbers succeed, and && stops at the first failure, so a
    // failed write can leave a partial record behind.
    if (st)
        st = name1_.write_bin(storage) && name2_.write_bin(storage) && name3_.write_bin(storage);
    return st;
}

bool KT_DsId::read_bin(KT_Storage& storage) {
    // Read into a copy so that a short storage leaves the identity as it was.
    KT_DsId in;
    KT_Stat st(storage.read_le(in.type_) && storage.read_le(in.subtype_), KT_STAT_AT);
    if (st) {
        st = in.name1_.read_bin(storage) && in.name2_.read_bin(storage) &&
             in.name3_.read_bin(storage);
    }
    if (st) *this = in;
    return st;
}

KT_FileManId::KT_FileManId(const KT_DsId& id, std::uint32_t impl) : KT_DsId(id), impl_(impl) {}

KT_FileManId::~KT_FileManId() = default;

bool KT_FileManId::operator==(const KT_FileManId& o) const {
    return KT_DsId::operator==(o) && impl_ == o.impl_;
}

KT_FileManId::operator KT_String() const {
    return KT_String::format_impl(u"#%lu", static_cast<unsigned long>(impl_));
}

// Assigns the base part alone; impl_ keeps its value.
KT_FileManId& KT_FileManId::operator=(const KT_DsId& id) {
    KT_DsId::operator=(id);
    return *this;
}

bool KT_FileManId::write_bin(KT_Storage& storage) const {
    return KT_DsId::write_bin(storage) && storage.write_le(impl_);
}

bool KT_FileManId::read_bin(KT_Storage& storage) {
    KT_DsId id;
    std::uint32_t impl = 0;
    // Both parts must arrive before either is stored, otherwise a new identity could be paired
    // with the old instance number.
    if (!id.read_bin(storage) || !storage.read_le(impl)) return false;
    KT_DsId::operator=(id);
    impl_ = impl;
    return true;
}
