// KT_TransFileSet: what a transfer request works on, one folder and the names of the entries
// chosen in it (no names: the folder itself). KT_FileSpec: the source and destination sides of a
// comparison, each a file-manager identity and a file set, filled in two steps by the panes.
//
// Binary form of a set (little-endian): the folder (KT_PathDef), a u32 count, the names as
// KT_String. Reading stops at the first short field and keeps the names read so far.
#pragma once

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_path.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_Storage;

class KT_API KT_TransFileSet {
public:
    KT_TransFileSet();
    KT_TransFileSet(const KT_PathDef& path, const KTTL::KT_ListVal<KT_String>& files);
    KT_TransFileSet(const KT_TransFileSet& other);
    KT_TransFileSet& operator=(const KT_TransFileSet& other);
    virtual ~KT_TransFileSet();

    bool operator==(const KT_TransFileSet& other) const;

    void clear();
    void set_path(const KT_PathDef& path) { path_ = path; }
    const KT_PathDef& path() const { return path_; }
    KT_PathDef& path() { return path_; }
    // Replaces the names by copies of the list's, in order.
    [[nodiscard]] bool set_files(const KTTL::KT_ListVal<KT_String>& files);
    const KTTL::KT_ListVal<KT_String>& list_files() const { return files_; }
    [[nodiscard]] bool add(const KT_String& name) { return files_.append(name); }
    // No folder names and no entry names.
    bool empty() const { return path_.empty() && files_.list_count() == 0; }

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KT_PathDef path_;
    KTTL::KT_ListVal<KT_String> files_;
};

class KT_API KT_FileSpec {
public:
    KT_FileSpec() = default;
    KT_FileSpec(const KT_FileSpec&) = default;
    KT_FileSpec& operator=(const KT_FileSpec&) = default;
    virtual ~KT_FileSpec();

    // Both sides empty, both identities the empty one.
    void clear();
    // Starts over: the source side becomes the manager and the folder, the destination is empty.
    void set_src(const KT_FileManId& id, const KT_PathDef& path);
    // The destination side becomes the manager and the folder; the source side is kept.
    void set_dst(const KT_FileManId& id, const KT_PathDef& path);
    [[nodiscard]] bool add_src(const KT_String& name) { return src_.add(name); }
    [[nodiscard]] bool add_dst(const KT_String& name) { return dst_.add(name); }
    const KT_FileManId& id_man_src() const { return id_src_; }
    const KT_FileManId& id_man_dst() const { return id_dst_; }
    KT_TransFileSet& set_src() { return src_; }
    KT_TransFileSet& set_dst() { return dst_; }

private:
    KT_FileManId id_src_;
    KT_FileManId id_dst_;
    KT_TransFileSet src_;
    KT_TransFileSet dst_;
};
