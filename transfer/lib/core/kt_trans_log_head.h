// KT_TransLogHead: the fixed head that every journal file starts with, whatever its kind (the
// transfer journals of the request layer and the per-file sub-journals that the transfers write).
//
//   0  16  magic, the UTF-16LE text "TVX:2.7" and a zero unit
//   16  4  u32 link id: the parent's record that made this journal, 0 = none
//   20 54  the parent journal's name as stored (KT_CLenStr<27>): relative to the journal folder
//          unless it starts with "/"
//   74  1  u8 journal type; 0 while the journal is not committed
#pragma once

#include <cstdint>

#include "core/kt_clen_str.h"
#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"

struct KT_API KT_TransLogHead {
    static constexpr char16_t kMagic[8] = u"TVX:2.7";
    static constexpr std::int64_t kLinkPos = 16;
    static constexpr unsigned kNameField = 27;  // KT_CLenStr units of the link name
    static constexpr std::int64_t kTypePos = 74;
    static constexpr std::int64_t kSize = 75;

    std::uint32_t link_id = 0;
    KT_String link_name;  // as stored
    std::uint8_t type = 0;

    [[nodiscard]] bool write_bin(KT_Storage& out) const {
        for (const char16_t c : kMagic)
            if (!out.write_le(static_cast<std::uint16_t>(c))) return false;
        return out.write_le(link_id) && KT_CLenStr<kNameField>::write_bin(out, link_name) &&
               out.write_le(type);
    }
    // `magic_ok` tells whether the magic matched (false also when it was cut short).
    [[nodiscard]] bool read_bin(KT_Storage& in, bool& magic_ok) {
        magic_ok = false;
        for (const char16_t c : kMagic) {
            std::uint16_t u = 0;
            if (!in.read_le(u) || u != c) return false;
        }
        magic_ok = true;
        return in.read_le(link_id) && KT_CLenStr<kNameField>::read_bin(in, link_name) &&
               in.read_le(type);
    }
};
