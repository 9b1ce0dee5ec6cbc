// Option records as tables: one row per key, naming the record's field, in the order the record
// writes them. kt_opt_save writes the rows whose field differs from the reference; kt_opt_load
// sets the field of the row with that key (integers read as decimal and cut to the field's width,
// booleans "YES"/"NO" with a bad one refused and the field kept, texts as they are).
#pragma once

#include <cstdint>
#include <span>
#include <variant>

#include "core/kt_opts.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

// Writes a value under its key when it differs from the reference's; after the first failed
// write it writes nothing more (`ok` tells).
class KT_OptWriter {
public:
    explicit KT_OptWriter(KT_Storage& storage) : storage_(storage) {}
    void num(const char16_t* key, std::int64_t value, std::int64_t ref) {
        if (ok_ && value != ref) ok_ = KT_DsVal::save_var(storage_, key, value);
    }
    void text(const char16_t* key, const KT_String& value, const KT_String& ref) {
        if (ok_ && !(value == ref)) ok_ = KT_DsVal::save_var(storage_, key, value);
    }
    void flag(const char16_t* key, bool value, bool ref) {
        if (ok_ && value != ref) ok_ = KT_DsVal::save_bool(storage_, key, value);
    }
    bool ok() const { return ok_; }

private:
    KT_Storage& storage_;
    bool ok_ = true;
};

template <class R>
struct KT_OptField {
    const char16_t* key;
    std::variant<std::uint8_t R::*, std::uint16_t R::*, std::uint32_t R::*, bool R::*,
                 KT_String R::*>
        member;
};

template <class R>
[[nodiscard]] bool kt_opt_save(KT_Storage& storage, const R& rec, const R& ref,
                               std::span<const KT_OptField<R>> rows) {
    KT_Stat st(KT_STAT_INIT);
    for (const KT_OptField<R>& row : rows) {
        if (!st) break;
        std::visit(
            [&](auto member) {
                if (rec.*member == ref.*member) return;
                using T = std::remove_cvref_t<decltype(rec.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    st = KT_DsVal::save_bool(storage, row.key, rec.*member);
                } else if constexpr (std::is_same_v<T, KT_String>) {
                    st = KT_DsVal::save_var(storage, row.key, rec.*member);
                } else {
                    st = KT_DsVal::save_var(storage, row.key,
                                            static_cast<std::int64_t>(rec.*member));
                }
            },
            row.member);
    }
    return st;
}

template <class R>
[[nodiscard]] bool kt_opt_load(R& rec, const KT_String& key, const KT_String& value, bool& known,
                               std::span<const KT_OptField<R>> rows) {
    for (const KT_OptField<R>& row : rows) {
        if (!(key == row.key)) continue;
        known = true;
        bool ok = true;
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(rec.*member)>;
                if constexpr (std::is_same_v<T, bool>) {
                    ok = KT_DsVal::set_bool(value, rec.*member);
                } else if constexpr (std::is_same_v<T, KT_String>) {
                    rec.*member = value;
                } else {
                    rec.*member = static_cast<T>(KT_DsVal::get_int(value));
                }
            },
            row.member);
        return ok;
    }
    return true;
}
