/*
 * Decides whether a file falls under a rule, derives the destination name of a copied file, and
 * stores both kinds of settings. The name manager holds two rules and nests their binary forms in
 * its own, so a change to the rule's layout changes the manager's as well. Each reader fills a
 * fresh object and assigns it only once all fields have arrived, which keeps the held settings
 * intact when a read fails.
 */
#include "model/kt_dst_rules.h"

#include <cwctype>

#include "core/kt_file_data.h"
#include "core/kt_file_find.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"

bool KT_DstFileRules::matches(const KT_FileData& entry, bool case_sensitive) const {
    KTTL::KT_ListVal<KT_String> patterns;
    bool name = false;
    if (types_.parse(patterns, KT_String(u","), false)) {
        // The first hit ends the loop. With no pattern in the list the flag stays false, so an AND
        // size type cannot match and an OR type goes by the size alone.
        for (unsigned i = 0; i < patterns.list_count() && !name; ++i) {
            name = KT_FileFind::mask_matches(patterns.at(i), entry.name(), case_sensitive);
        }
    }
    const bool known = entry.valid_size();
    // Both comparisons are strict: with a limit of 1000, a size of 1000 is neither below nor
    // above. An unknown size is neither as well.
    const bool below = known && entry.size() < sz_;
    const bool above = known && entry.size() > sz_;
    switch (sz_type_) {
        case KT_DST_SZ_OR_BELOW:
            return name || below;
        case KT_DST_SZ_AND_BELOW:
            return name && below;
        case KT_DST_SZ_OR_ABOVE:
            return name || above;
        case KT_DST_SZ_AND_ABOVE:
            return name && above;
        // The type is a raw byte that neither the setter nor read_bin checks, so unlisted values
        // end here too and leave the decision to the name.
        default:
            return name;
    }
}

bool KT_DstFileRules::write_bin(KT_Storage& storage) const {
    KT_Stat st(types_.write_bin(storage) && storage.write_le(sz_type_) && storage.write_le(sz_),
               KT_STAT_AT);
    return st;
}

bool KT_DstFileRules::read_bin(KT_Storage& storage) {
    KT_DstFileRules read;
    KT_Stat st(read.types_.read_bin(storage) && storage.read_le(read.sz_type_) &&
                   storage.read_le(read.sz_),
               KT_STAT_AT);
    if (st) *this = read;
    return st;
}

KT_String KT_DstFileNameMan::get_dst(const KT_String& name, bool case_sensitive) const {
    switch (cmd_) {
        case KT_DST_REN_REPLACE:
            return name.replace(srch_, repl_, case_sensitive);
        case KT_DST_REN_LOWER:
            return name.lower();
        case KT_DST_REN_UPPER:
            return name.upper();
        case KT_DST_REN_WORDS: {
            std::u16string s(name.view());
            bool start = true;
            for (char16_t& c : s) {
                if (start) c = static_cast<char16_t>(std::towupper(c));
                // Each character decides whether the next one starts a word: "my 2nd FILE" gives
                // "My 2nd FILE", since the digit uses up the start and existing capitals are left
                // as they are.
                start = std::iswspace(c) != 0;
            }
            return KT_String(std::u16string_view(s));
        }
        default:
            return name;
    }
}

bool KT_DstFileNameMan::write_bin(KT_Storage& storage) const {
    KT_Stat st(skip_.write_bin(storage) && ovrwrt_.write_bin(storage) && srch_.write_bin(storage) &&
                   repl_.write_bin(storage) && storage.write_le(cmd_),
               KT_STAT_AT);
    return st;
}

bool KT_DstFileNameMan::read_bin(KT_Storage& storage) {
    KT_DstFileNameMan read;
    KT_Stat st(read.skip_.read_bin(storage) && read.ovrwrt_.read_bin(storage) &&
                   read.srch_.read_bin(storage) && read.repl_.read_bin(storage) &&
                   storage.read_le(read.cmd_),
               KT_STAT_AT);
    if (st) *this = read;
    return st;
}
