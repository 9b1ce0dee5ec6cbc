// The records of the file model that the core produces and carries: a directory entry
// (KT_FileData, and KT_FileDataExt built from its listed values) and a node of a listing
// (KT_FileTreeNode); the identities they name are in kt_ds_id.h.
//
// These are the first form of the data-source and file-model layer: exactly what the core's
// listings, messages, questions and option records use of it. That layer grows them (the file
// tree, masks and fragments); the fields and operations here keep their meaning.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kt_time.h"

class KT_FileDavLock;
class KT_Storage;

// Flag bits of a directory entry.
enum KT_FD_FLAGS : std::uint16_t {
    KT_FD_DIR = 0x01,
    KT_FD_LNK = 0x02,  // the link target is valid
    KT_FD_SHARED = 0x04,
    KT_FD_SZ_ESTIMATED = 0x08,  // size known but possibly not exact
    KT_FD_ACCF = 0x10,          // access-flags text valid
    KT_FD_SZ_EXACT = 0x20,
    KT_FD_TIME = 0x40,
    KT_FD_TAG = 0x80,
    KT_FD_NOT_EMPTY = 0x100,  // a directory known to hold entries
    KT_FD_MULTI_FRAG = 0x200,
};

// The kind of an entry (KT_FileData::type).
enum KT_FD_TYPE : std::uint32_t {
    KT_FD_TYPE_BASE = 0,  // KT_FileData
    KT_FD_TYPE_EXT = 1,   // KT_FileDataExt: permission text, owner and group
    KT_FD_TYPE_DAV = 2,   // KT_FileDataDav: WebDAV locks
};

// What KT_FileData::compare sorts by.
enum KT_SORT_FD : std::uint32_t {
    KT_SORT_FD_NAME = 0,
    KT_SORT_FD_SIZE = 1,
    KT_SORT_FD_TIME = 2,
    KT_SORT_FD_ACCF = 3,
    KT_SORT_FD_OWNER = 4,
    KT_SORT_FD_GROUP = 5,
    KT_SORT_FD_EXT = 6,
};

class KT_API KT_FileData {
public:
    KT_FileData() = default;
    // An entry with a name alone, a directory when `dir` is set.
    KT_FileData(const KT_String& name, bool dir)
        : name_(name), flags_(dir ? std::uint16_t{KT_FD_DIR} : std::uint16_t{0}) {}
    KT_FileData(const KT_FileData&) = default;
    KT_FileData& operator=(const KT_FileData&) = default;
    virtual ~KT_FileData();

    virtual KT_FD_TYPE type() const { return KT_FD_TYPE_BASE; }
    // A heap copy of the most derived kind, deleted through the virtual destructor.
    virtual std::unique_ptr<KT_FileData> clone() const;
    // Takes the values of another entry of any kind: the common fields always, the fields of
    // this kind only from an entry of the same kind.
    virtual void assign(const KT_FileData& other);
    // Same name and time text (exactly), same size as size(false) gives it and the same flags;
    // entries of one kind also compare what that kind adds. Times, display times, link targets
    // and tags take no part.
    virtual bool equals(const KT_FileData& other) const;
    bool operator==(const KT_FileData& other) const { return equals(other); }
    // Negative, zero or positive: directories before files, "." and ".." before the other
    // directories, then by `kind` (permission text, owner and group only between two entries
    // that carry them), then by name ignoring case; `descending` reverses the whole order.
    virtual int compare(const KT_FileData& other, KT_SORT_FD kind, bool descending) const;
    // Applies an observed change (the KT_FD_EXP kinds of tree messages: 2 permissions changed,
    // 3 locks added, 4 locks removed) that `other` describes: the kinds belong to the entries
    // that carry permissions or locks; a plain entry takes none of them.
    virtual void update_exp(const KT_FileData* other, std::uint32_t kind);
    // Whether the entry is locked: with an empty token by any lock, else by that token.
    virtual bool locked(const KT_String& /*token*/) const { return false; }
    // The locks a listing reported on the entry, in token order; null for an entry of a listing
    // that reports no locks.
    virtual const std::vector<KT_FileDavLock>* locks() const { return nullptr; }
    // Marks a directory as holding entries when the installed hook says that the local
    // directory at `path` has sub-directories; never clears the mark. Without a hook nothing
    // changes.
    void update_nempty(const KT_String& path);
    // Installs the hook of update_nempty (null: none), once at start before other threads use
    // entries; the library's own (core/kt_host_defaults.h) is in force from the start.
    using NemptyHook = bool (*)(const KT_String& path);
    static void set_impl_dir_nempty(NemptyHook hook);

    const KT_String& name() const { return name_; }
    const KT_String& tm_text() const { return tm_text_; }
    std::int64_t size() const { return size_; }
    const KT_String& accf() const { return accf_; }
    const KT_String& owner() const { return owner_; }
    const KT_String& group() const { return group_; }
    const KT_Time& time() const { return time_; }
    const KT_String& lnk() const { return lnk_; }
    const KT_String& tag() const { return tag_; }
    std::uint16_t flags() const { return flags_; }
    void add_flags(std::uint16_t bits) { flags_ = static_cast<std::uint16_t>(flags_ | bits); }
    void set_flags(std::uint16_t bits) { flags_ = bits; }
    // The link target; a non-empty one marks the target valid.
    void set_lnk(const KT_String& lnk) {
        lnk_ = lnk;
        if (!lnk.empty()) add_flags(KT_FD_LNK);
    }
    // The permission text; marks it valid.
    void set_accf(const KT_String& accf) {
        accf_ = accf;
        add_flags(KT_FD_ACCF);
    }

    bool is_dir() const { return flags_ & KT_FD_DIR; }
    bool is_lnk() const { return flags_ & KT_FD_LNK; }
    bool is_shared() const { return flags_ & KT_FD_SHARED; }
    bool valid_accf() const { return flags_ & KT_FD_ACCF; }
    bool valid_time() const { return flags_ & KT_FD_TIME; }
    bool valid_size() const { return flags_ & (KT_FD_SZ_EXACT | KT_FD_SZ_ESTIMATED); }
    bool valid_tag() const { return flags_ & KT_FD_TAG; }
    // The size when it is known exactly, or (with `approx`) known roughly; else 0.
    std::int64_t size(bool approx) const { return valid_size(approx) ? size_ : 0; }
    bool valid_size(bool approx) const {
        return (flags_ & KT_FD_SZ_EXACT) || (approx && (flags_ & KT_FD_SZ_ESTIMATED));
    }
    // The content can be fetched in several parts at once: an exact, non-zero size from a
    // source that accepts byte ranges.
    bool multifrag() const {
        return (flags_ & KT_FD_SZ_EXACT) && size_ != 0 && (flags_ & KT_FD_MULTI_FRAG);
    }
    // The name's extension: what follows its last dot ("" without a dot or after a final one).
    KT_String fext() const;
    // Same time: by tm when both are known, else by the time texts. The strict form needs both
    // times marked valid; the other one holds when either is not.
    bool cmp_tm(const KT_FileData& other) const;
    bool cmp_tm(const KT_FileData& other, bool strict) const;
    // Same exact size, likewise by the size-valid marks.
    bool cmp_size(const KT_FileData& other, bool strict) const;
    bool not_empty() const { return flags_ & KT_FD_NOT_EMPTY; }
    // False for "." and "..".
    bool valid_name() const { return !(name_ == u"." || name_ == u".."); }

    // The ten-character access text of a type character and a Unix mode (07777): "rwx" triples,
    // with s/S in the owner's and group's execute place for set-user-id and set-group-id and t/T
    // in the others' for the sticky bit (lower case when the execute bit is set too).
    static KT_String mode_text(char16_t type, std::uint32_t mode);
    // The mode (07777) of such a text, letters in either case: "s" sets execute and the set-id
    // bit, "S" the set-id bit alone (likewise t and T); 0 for a text of another length.
    static std::uint32_t mode_bits(const KT_String& text);

    // The time as shown: tm formatted with the selected format when set_tm filled it, else the
    // time text.
    const KT_String& tm_disp() const { return tm_disp_.empty() ? tm_text_ : tm_disp_; }
    // Stores the time and formats the display time with the format selected now.
    void set_tm(const KT_Time& time);

    // The entry's record: name, time text and display time (string form), tm and size (signed
    // 64-bit) and the flags (u16), little-endian: 30 bytes plus twice the three lengths. Link
    // target, tag, permission text, owner and group are not part of it. Reading fills the record's
    // fields of whatever entry it is given, and only when the whole record was read.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

    // The date and time formats of file lists: 32 entries (strftime-style format and an example),
    // the first six preset; which one is in use, and a custom format. Read and written under a
    // lock of their own.
    static constexpr unsigned kTmForms = 32;
    static unsigned tm_form_sel();
    static void set_tm_form_sel(unsigned index);
    static KT_String tm_form(unsigned index);
    static KT_String tm_form_descr(unsigned index);
    static KT_String tm_form_custom();
    static void set_tm_form_custom(const KT_String& format);

protected:
    KT_String name_;
    KT_String tm_text_;
    KT_String tm_disp_;
    std::int64_t size_ = 0;
    KT_String accf_;
    KT_String owner_;
    KT_String group_;
    KT_Time time_;
    KT_String lnk_;
    KT_String tag_;
    std::uint16_t flags_ = 0;
};

// An entry built from the values a listing shows; no flag is set.
class KT_API KT_FileDataExt : public KT_FileData {
public:
    KT_FileDataExt() = default;
    KT_FileDataExt(const KT_String& name, const KT_String& tm_text, std::int64_t size,
                   const KT_String& accf, const KT_String& owner, const KT_String& group,
                   const KT_Time& time, const KT_String& lnk, const KT_String& tag);
    KT_FD_TYPE type() const override { return KT_FD_TYPE_EXT; }
    std::unique_ptr<KT_FileData> clone() const override;
    void assign(const KT_FileData& other) override;
    bool equals(const KT_FileData& other) const override;
    int compare(const KT_FileData& other, KT_SORT_FD kind, bool descending) const override;
    // Kind 2 (permissions changed) takes the permission text of another entry that carries one.
    void update_exp(const KT_FileData* other, std::uint32_t kind) override;
};

// A WebDAV lock as a server reported it. Equality and order look at the token alone.
class KT_API KT_FileDavLock {
public:
    KT_FileDavLock() = default;
    KT_FileDavLock(const KT_String& token, const KT_String& owner, const KT_String& scope,
                   const KT_String& depth, const KT_String& tmout)
        : token_(token), owner_(owner), scope_(scope), depth_(depth), tmout_(tmout) {}
    const KT_String& token() const { return token_; }
    const KT_String& owner() const { return owner_; }
    const KT_String& scope() const { return scope_; }
    const KT_String& depth() const { return depth_; }
    const KT_String& tmout() const { return tmout_; }
    bool operator==(const KT_FileDavLock& o) const { return token_ == o.token_; }
    bool operator<(const KT_FileDavLock& o) const;

private:
    KT_String token_;
    KT_String owner_;
    KT_String scope_;
    KT_String depth_;
    KT_String tmout_;
};

// An entry of a WebDAV listing with the locks held on it, kept in token order (two locks may
// share a token).
class KT_API KT_FileDataDav : public KT_FileData {
public:
    KT_FileDataDav() = default;
    KT_FileDataDav(const KT_String& name, bool dir) : KT_FileData(name, dir) {}
    explicit KT_FileDataDav(const KT_FileData& entry) : KT_FileData(entry) {}
    KT_FD_TYPE type() const override { return KT_FD_TYPE_DAV; }
    std::unique_ptr<KT_FileData> clone() const override;
    void assign(const KT_FileData& other) override;
    bool equals(const KT_FileData& other) const override;
    // Kind 3 adds the other WebDAV entry's locks; kind 4 removes, for each of them, one lock
    // with the same token. Other entries change nothing.
    void update_exp(const KT_FileData* other, std::uint32_t kind) override;
    bool locked(const KT_String& token) const override;
    const std::vector<KT_FileDavLock>* locks() const override { return &locks_; }

    const std::vector<KT_FileDavLock>& list() const { return locks_; }
    void add(const KT_FileDavLock& lock);
    void clear() { locks_.clear(); }
    // Whether some lock has exactly this token (an empty token finds only a lock without one).
    bool contains_tkn(const KT_String& token) const;
    // Same locks in the same order (by token).
    bool same_locks(const KT_FileDataDav& other) const;

private:
    std::vector<KT_FileDavLock> locks_;
};

// A node of a listing: an entry, the case rule of its file system and a status.
enum KT_TREE_NODE_STAT : std::uint8_t {
    KT_TREE_NODE_NEW = 0,
};

class KT_API KT_FileTreeNode {
public:
    KT_FileTreeNode(bool case_sensitive, const KT_FileData& data, KT_TREE_NODE_STAT status);
    KT_FileTreeNode(const KT_FileTreeNode&) = delete;
    KT_FileTreeNode& operator=(const KT_FileTreeNode&) = delete;
    virtual ~KT_FileTreeNode();

    bool case_sensitive() const { return case_sensitive_; }
    const KT_FileData& data() const { return *data_; }
    KT_TREE_NODE_STAT status() const { return status_; }

private:
    bool case_sensitive_;
    std::unique_ptr<KT_FileData> data_;
    KT_TREE_NODE_STAT status_;
};
