// The bytes of names on the control connection. A server's names are bytes: most servers keep
// them in UTF-8, this platform's file-name encoding, whether they agreed to OPTS UTF8 ON or not;
// some hold names in an 8-bit code page. Lines from the server are read as UTF-8 where they are
// valid UTF-8, else as 8-bit text (Latin-1, one character per byte: kt_ftp_line_text). A name that
// a listing gave in 8-bit text goes back to the server as the bytes it was listed with; every
// other text of a command goes as UTF-8 (a new name, an upload's local name).
//
// KT_FtpNames remembers the names listed in 8-bit text. The connections of one data source share
// one (its file manager hands it to each), so that a name listed on one connection goes back right
// on another.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_API KT_FtpNames {
public:
    // Names beyond this many are not remembered (a hostile listing cannot grow it without end).
    static constexpr std::size_t kMaxNames = 1u << 18;

    // A name a listing gave in 8-bit text (every character below U+0100).
    void note(const KT_String& name);
    // The command line as it goes on the wire (without CR LF): each name of a path (between
    // slashes; before the first slash, after a blank) that was listed in 8-bit text as the bytes
    // it was listed with, everything else as UTF-8. A lone surrogate, which UTF-8 cannot carry,
    // goes as '?'.
    std::string line_bytes(const KT_String& line) const;

private:
    // Whether `name` was listed in 8-bit text; the caller holds the lock.
    bool eight_bit(std::u16string_view name) const;

    mutable std::mutex lock_;
    std::unordered_set<std::u16string> names_;
};
