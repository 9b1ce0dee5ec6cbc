// The common rules of the option records and the smallest record, the ASCII-mode list.
//
// A record saves itself against a reference record of its type, writing one "SET <key> <value>"
// line for each field that differs (a record equal to its reference writes nothing), and loads one
// key and value at a time: `known` tells whether the key was the record's; only a boolean or byte
// blob that does not parse fails, and then the field keeps its value. Values are text: decimal
// integers, "YES"/"NO", "%f" reals, texts as they are, blobs as lower-case hex. `set_params` copies
// the fields of the option groups selected by a mask (KT_OPT_GROUP), the bits of a data-source
// node's inheritance mask. Failures are reported through the status object.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_FileData;

// Option groups: the bits of the inheritance mask ("INH_PARAMS") and of set_params.
enum KT_OPT_GROUP : std::uint16_t {
    KT_OPT_PROXY = 1,
    KT_OPT_LAYOUT = 2,
    KT_OPT_CONNECTIONS = 4,
    KT_OPT_TRANSFERS = 8,
    KT_OPT_PROTOCOL = 16,
    KT_OPT_LOW_LEVEL = 32,
    KT_OPT_WEBDAV = 64,
    KT_OPT_FTP_DATA = 128,
    KT_OPT_FTP_PORTS = 256,
    KT_OPT_ASCII = 512,
    KT_OPT_ANON_PASS = 1024,
    KT_OPT_RULES = 2048,
    KT_OPT_NAME_CONV = 4096,
};

// The value writers and readers of the data-source file, one "SET <key> <value>" line (UTF-8,
// LF) per value. The data-source node (KT_DsTreeNode of model/) derives from it, so
// the nodes and the option records write their values the same way.
class KT_API KT_DsVal {
public:
    // Text: a CR LF inside the line is written as "|".
    [[nodiscard]] static bool save_var(KT_Storage& storage, const KT_String& key,
                                       const KT_String& value);
    [[nodiscard]] static bool save_var(KT_Storage& storage, const KT_String& key,
                                       std::int64_t value);
    [[nodiscard]] static bool save_real(KT_Storage& storage, const KT_String& key, double value);
    [[nodiscard]] static bool save_bool(KT_Storage& storage, const KT_String& key, bool value);
    // Two lower-case hex digits per byte.
    [[nodiscard]] static bool save_strm(KT_Storage& storage, const KT_String& key,
                                        const KT_Stream& value);
    // "YES" or "NO", white space trimmed and case ignored; anything else fails (value unchanged).
    [[nodiscard]] static bool set_bool(const KT_String& text, bool& value);
    // Pairs of hex digits appended as bytes; an odd length or a pair that is not hex fails and
    // appends nothing.
    [[nodiscard]] static bool set_strm(const KT_String& text, KT_Stream& value);
    // Decimal, leading white space skipped, up to the first non-digit; no number gives 0, and a
    // minus sign wraps as the C run-time does.
    static std::int64_t get_int(const KT_String& text);
};

// The extensions transferred (or compared) in ASCII mode.
class KT_API KT_AModeOpts {
public:
    KT_AModeOpts();
    KT_AModeOpts(const KT_AModeOpts&) = default;
    KT_AModeOpts& operator=(const KT_AModeOpts&) = default;
    virtual ~KT_AModeOpts();

    // Replaces the list from comma-separated text: items trimmed and upper-cased, duplicates and
    // empty items dropped, the order of first appearance kept.
    void set_amode_exts(const KT_String& text);
    // The entries joined by ", ".
    KT_String amode_exts() const;
    // 2 (ASCII) when the text after the first "." of the name (trimmed, upper-cased) is listed,
    // else 1 (binary).
    KT_TRANS_MODE tmode(const KT_FileData& file) const;
    void set_params(const KT_AModeOpts& source, std::uint16_t mask);
    const KTTL::KT_ListVal<KT_String>& list() const { return exts_; }

private:
    KTTL::KT_ListVal<KT_String> exts_;
};
