// Destination-file rules of copy requests: KT_DstFileRules (name patterns and a size condition)
// and KT_DstFileNameMan (the skip and overwrite rules and the renaming of destination names).
// Both are stored in journals through write_bin/read_bin: a rule is the file types as a KT_String
// binary form, the size type (1 byte) and the size (8 bytes); the name manager is both rules, the
// search and replacement texts and the rename command (1 byte).
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_Storage;
class KT_FileData;

// When a file matches a rule.
enum KT_DST_SZ_TYPE : std::uint8_t {
    KT_DST_SZ_NONE = 0,       // its name matches a pattern
    KT_DST_SZ_OR_BELOW = 1,   // its name matches, or its size is known and below the size
    KT_DST_SZ_AND_BELOW = 2,  // its name matches and its size is known and below
    KT_DST_SZ_OR_ABOVE = 3,
    KT_DST_SZ_AND_ABOVE = 4,
};

// Renaming of destination names.
enum KT_DST_REN_CMD : std::uint8_t {
    KT_DST_REN_KEEP = 0,
    KT_DST_REN_REPLACE = 1,  // every occurrence of the search text by the replacement
    KT_DST_REN_LOWER = 2,
    KT_DST_REN_UPPER = 3,
    KT_DST_REN_WORDS = 4,  // capitalise the first letter and each letter after white space
};

class KT_API KT_DstFileRules {
public:
    bool operator==(const KT_DstFileRules&) const = default;

    void set_file_types(const KT_String& types) { types_ = types; }
    const KT_String& file_types() const { return types_; }
    void set_sz_type(std::uint8_t type) { sz_type_ = type; }
    std::uint8_t sz_type() const { return sz_type_; }
    void set_sz(std::int64_t size) { sz_ = size; }
    std::int64_t sz() const { return sz_; }
    // In use: a size condition or patterns.
    bool set() const { return sz_type_ != KT_DST_SZ_NONE || !types_.empty(); }

    // The patterns ("," separated, trimmed, empty ones dropped) as wildcard masks against the
    // entry's name, combined with the size condition by the size type.
    bool matches(const KT_FileData& entry, bool case_sensitive) const;

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    // All or nothing: a short form leaves the rule as it was.
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KT_String types_;
    std::uint8_t sz_type_ = KT_DST_SZ_NONE;
    std::int64_t sz_ = 0;
};

class KT_API KT_DstFileNameMan {
public:
    bool operator==(const KT_DstFileNameMan&) const = default;

    void set_rules_skip(const KT_DstFileRules& rules) { skip_ = rules; }
    const KT_DstFileRules& rules_skip() const { return skip_; }
    void set_rules_ovrwrt(const KT_DstFileRules& rules) { ovrwrt_ = rules; }
    const KT_DstFileRules& rules_ovrwrt() const { return ovrwrt_; }
    void set_ren_srch(const KT_String& text) { srch_ = text; }
    const KT_String& ren_srch() const { return srch_; }
    void set_ren_repl(const KT_String& text) { repl_ = text; }
    const KT_String& ren_repl() const { return repl_; }
    void set_cmd(std::uint8_t cmd) { cmd_ = cmd; }
    std::uint8_t cmd() const { return cmd_; }

    // The destination name of a file by the rename command.
    KT_String get_dst(const KT_String& name, bool case_sensitive) const;

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KT_DstFileRules skip_;
    KT_DstFileRules ovrwrt_;
    KT_String srch_;
    KT_String repl_;
    std::uint8_t cmd_ = KT_DST_REN_KEEP;
};
