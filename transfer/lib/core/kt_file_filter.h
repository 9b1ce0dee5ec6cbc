// File filters: which directory entries take part in an operation. A filter has two elements,
// element 0 including and element 1 excluding the entries that meet its conditions: name masks
// with "*" and "?", a modification-time range and a size range; a content text is tested
// separately on the file's bytes. Both are plain values with a fixed-size record (556 bytes an
// element, 1113 a filter) that transfer journals store.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_file_data.h"
#include "core/kt_string.h"
#include "core/kt_time.h"
#include "core/kttl_list.h"

class KT_Storage;

enum KT_FF_INTRPR_TYPE : std::uint32_t {
    KT_FF_INCLUDE = 0,
    KT_FF_EXCLUDE = 1,
};

// The apply bits of an element.
enum KT_FF_APPLY : std::uint8_t {
    KT_FF_APPLY_FILES = 1,
    KT_FF_APPLY_DIRS = 2,
    KT_FF_PASS_OTHERS = 4,  // an entry of a kind the element does not apply to passes an include
};

class KT_API KT_FileFilterElem {
public:
    static constexpr unsigned kRecord = 556;
    static constexpr unsigned kTextField = 129;  // UTF-16 units of a text field, the last always 0

    KT_FileFilterElem() = default;
    KT_FileFilterElem(const KT_FileFilterElem&) = default;
    KT_FileFilterElem& operator=(const KT_FileFilterElem&) = default;
    virtual ~KT_FileFilterElem();
    bool operator==(const KT_FileFilterElem& o) const;

    // Masks separated by ",", each trimmed; empty ones are dropped.
    bool set_str_patt(const KT_String& text);
    // The masks joined with "," (no blank).
    KT_String str_patt() const;
    bool set_str_cont(const KT_String& text) {
        content_ = text;
        return true;
    }
    const KT_String& str_cont() const { return content_; }
    void set_case_sens(bool on) { case_sens_ = on; }
    bool case_sens() const { return case_sens_; }
    void set_test_tm(bool on) { test_tm_ = on; }
    bool test_tm() const { return test_tm_; }
    void set_test_sz(bool on) { test_sz_ = on; }
    bool test_sz() const { return test_sz_; }
    void set_tm_from(const KT_Time& t) { tm_from_ = t; }
    void set_tm_to(const KT_Time& t) { tm_to_ = t; }
    const KT_Time& tm_from() const { return tm_from_; }
    const KT_Time& tm_to() const { return tm_to_; }
    void set_sz_from(std::int64_t n) { sz_from_ = n; }
    void set_sz_to(std::int64_t n) { sz_to_ = n; }
    std::int64_t sz_from() const { return sz_from_; }
    std::int64_t sz_to() const { return sz_to_; }
    void set_intrpr(KT_FF_INTRPR_TYPE t) { intrpr_ = t; }
    KT_FF_INTRPR_TYPE intrpr() const { return intrpr_; }
    void set_apply(std::uint8_t bits) { apply_ = bits; }
    std::uint8_t apply() const { return apply_; }
    // The element tests something: a mask, a range or a content text.
    bool ff_set() const;
    KT_String descr() const;

    // The mask against a name: "*" any run of characters, "?" one character.
    static bool matches(const KT_String& mask, const KT_String& name, bool case_sensitive);
    // True without masks, else when one mask matches.
    bool matches(const KT_String& name, bool case_sensitive) const;
    // Whether the entry passes this element (the content text takes no part). With
    // `dir_pass` (a walk entering directories) an include element passes everything.
    bool matches(const KT_FileData& entry, bool case_sensitive, bool dir_pass) const;
    // True when the content text is empty or occurs in the bytes (one character each); an
    // exclude element does not invert it.
    bool matches_content(const char* bytes, std::size_t n) const;

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    // Takes the record only when all of it was read.
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KTTL::KT_ListVal<KT_String> masks_;
    KT_String content_;
    bool case_sens_ = false;
    bool test_tm_ = false;
    bool test_sz_ = false;
    KT_Time tm_from_;
    KT_Time tm_to_;
    std::int64_t sz_from_ = 0;
    std::int64_t sz_to_ = 0;
    KT_FF_INTRPR_TYPE intrpr_ = KT_FF_INCLUDE;
    std::uint8_t apply_ = KT_FF_APPLY_FILES;
};

class KT_API KT_FileFilter {
public:
    static constexpr unsigned kRecord = 1 + 2 * KT_FileFilterElem::kRecord;

    KT_FileFilter();
    KT_FileFilter(const KT_FileFilter&) = default;
    KT_FileFilter& operator=(const KT_FileFilter&) = default;
    virtual ~KT_FileFilter();
    bool operator==(const KT_FileFilter& o) const;

    void set_recursive(bool on) { recursive_ = on; }
    bool recursive() const { return recursive_; }
    // The same apply bits in both elements.
    void set_apply(std::uint8_t bits);
    // Copies the element into element `index` (0 or 1), keeping that element's interpretation.
    void set_elem(unsigned index, const KT_FileFilterElem& elem);
    KT_FileFilterElem& elem(unsigned index) { return elems_[index & 1]; }
    const KT_FileFilterElem& elem(unsigned index) const { return elems_[index & 1]; }

    // Both elements pass the entry. `descend` (when given) is cleared when the exclude element
    // rejects the entry; for a directory passed on a walk through a filter that is not recursive,
    // it becomes ff_set() and so does the result.
    bool matches(const KT_FileData& entry, bool case_sensitive, bool dir_pass,
                 bool* descend = nullptr) const;
    bool ff_set() const { return elems_[0].ff_set() || elems_[1].ff_set(); }
    bool ff_set_cont() const;

    // The recursive flag (one byte), then both elements.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

    // Ready mask lists of common file types ("*.txt, *.rtf, *.doc" ...); empty past the last.
    static KT_String ftype(unsigned index);
    static unsigned ftype_cnt();

private:
    bool recursive_ = true;
    KT_FileFilterElem elems_[2];
};
