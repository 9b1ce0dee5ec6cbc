// The file editors: rules telling which editor program opens a remote file of given types for
// editing, and whether the edit request resumes (uploads the changes) by itself afterwards. The
// client keeps the list as one binary value of its settings: a u32 count, then per rule the file
// types and the editor path in the string's binary form and the flag as one byte.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_Storage;

class KT_API KT_FileEditElem {
public:
    // Rules are never found by value; the list keeps insertion order.
    bool operator==(const KT_FileEditElem&) const { return false; }
    bool operator<(const KT_FileEditElem&) const { return false; }

    const KT_String& file_type() const { return file_type_; }
    void set_file_type(const KT_String& types) { file_type_ = types; }
    const KT_String& path_ed() const { return path_ed_; }
    void set_path_ed(const KT_String& path) { path_ed_ = path; }
    bool auto_resume() const { return auto_resume_; }
    void set_auto_resume(bool on) { auto_resume_ = on; }

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KT_String file_type_;
    KT_String path_ed_;
    bool auto_resume_ = false;
};

class KT_API KT_FileEditOpts {
public:
    KT_FileEditOpts();
    KT_FileEditOpts(const KT_FileEditOpts&) = default;
    KT_FileEditOpts& operator=(const KT_FileEditOpts&) = default;
    virtual ~KT_FileEditOpts();

    const KTTL::KT_ListVal<KT_FileEditElem>& list() const { return rules_; }
    void clear() { rules_.clear(); }
    // The newest rule comes first.
    [[nodiscard]] bool add(const KT_FileEditElem& rule);
    [[nodiscard]] bool remove(unsigned index);
    [[nodiscard]] bool update(unsigned index, const KT_FileEditElem& rule);

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    // Appends the rules read after those held. All or nothing: a short or corrupt form appends
    // none of its rules.
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KTTL::KT_ListVal<KT_FileEditElem> rules_;
};
