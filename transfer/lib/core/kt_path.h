// Paths of every file system: KT_PathDef (a list of names whose first may be the file system's
// directory prefix), KT_PathDefDir (a path and a directory flag), KT_PathMan (the syntax of one
// file system: directory separator, parameter separator, directory prefix, case rule) and
// KT_ComplPath (a path with its syntax).
//
// The library never passes paths around as text: every file manager, request and journal works on
// KT_PathDef values, and their binary form is part of the journal and parameter files (a prefix
// flag byte, a u32 count and the names as KT_String binary forms). Refused steps are recorded in a
// KT_Stat and leave the path as it was.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_stat.h"
#include "core/kt_string.h"
#include "core/kttl_list.h"

class KT_Storage;
class KT_PathMan;

class KT_API KT_PathDef {
public:
    // The name `first` and `last` return when there is none.
    static const KT_String _str_dummy;

    KT_PathDef();
    KT_PathDef(const KT_PathDef& other);
    KT_PathDef& operator=(const KT_PathDef& other);
    virtual ~KT_PathDef();

    // Copies the prefix flag and every name; false (recorded) when an append failed.
    [[nodiscard]] bool assign(const KT_PathDef& other);
    void clear();

    [[nodiscard]] bool append(const KT_String& name);
    // Inserts before the first name; as_prefix makes it the prefix (refused when there is one).
    [[nodiscard]] bool prepend(const KT_String& name, bool as_prefix);
    // Inserts the syntax's directory prefix as the first name and sets the flag; refused when the
    // path has a prefix already; nothing to do (true) when the syntax has none.
    [[nodiscard]] bool set_dir_pre(const KT_PathMan& man);
    // Removes a prefix equal to the syntax's; refused otherwise.
    [[nodiscard]] bool del_dir_pre(const KT_PathMan& man);
    // Gives this path a prefix exactly when `other` has one.
    [[nodiscard]] bool adjust(const KT_PathDef& other, const KT_PathMan& man);
    // One name less (nothing to do on an empty path); emptying the list clears the flag.
    bool remove_last();
    bool remove_first();

    bool has_prefix() const { return prefix_ != 0; }
    unsigned first_ind() const { return prefix_ ? 1 : 0; }
    // The first name after the prefix, or _str_dummy.
    const KT_String& first() const;
    const KT_String& last() const;
    const KT_String& at(unsigned index) const { return names_.at(index); }
    unsigned entries() const { return names_.list_count(); }
    const KTTL::KT_ListVal<KT_String>& list() const { return names_; }
    bool empty() const { return entries() == 0; }
    // At least one name after the prefix.
    bool valid() const { return entries() > first_ind(); }

    // Same count and equal names (case-sensitive); the prefix flag is not compared.
    bool operator==(const KT_PathDef& other) const;
    // Fewer names first; then the first differing name.
    bool operator<(const KT_PathDef& other) const;

    bool is_equal(const KT_PathDef& other, bool case_sensitive, bool ignore_last) const;
    // This path is `other` or one of its parents; `child` gets the next name towards `other`.
    bool is_parent(const KT_PathDef& other, bool case_sensitive, KT_String* child) const;

    // Removes "." names and each ".." with the name before it. A ".." that would remove the first
    // name after the prefix (climb above the start of the path) is refused, and so is a result
    // without a name after the prefix; a refused path is left as it was.
    [[nodiscard]] bool validate();
    // validate, then a last name "." or "*" is removed.
    [[nodiscard]] bool validate_dav();

    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    // All or nothing: a short or corrupt form leaves the path as it was.
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    std::uint8_t prefix_ = 0;
    KTTL::KT_ListVal<KT_String> names_;
};

class KT_API KT_PathDefDir {
public:
    KT_PathDefDir() = default;
    KT_PathDefDir(const KT_PathDef& path, bool is_dir);

    void clear(bool is_dir);
    [[nodiscard]] bool append(const KT_String& name) { return path_.append(name); }
    const KT_String& at(unsigned index) const { return path_.at(index); }
    unsigned entries() const { return path_.entries(); }
    bool empty() const { return path_.empty(); }
    const KT_PathDef& def() const { return path_; }
    KT_PathDef& def() { return path_; }
    bool is_dir() const { return dir_; }
    // One name less; on success the path denotes a directory.
    [[nodiscard]] bool make_parent();

    // Files before directories, then by path.
    bool operator<(const KT_PathDefDir& other) const;
    bool operator==(const KT_PathDefDir& other) const;
    bool is_equal(const KT_PathDefDir& other, bool case_sensitive) const;

    // A directory flag byte, then the path's binary form.
    [[nodiscard]] bool write_bin(KT_Storage& storage) const;
    [[nodiscard]] bool read_bin(KT_Storage& storage);

private:
    KT_PathDef path_;
    bool dir_ = false;
};

class KT_API KT_PathMan {
public:
    // The default syntax is the local file system's: "/" and case-sensitive names.
    explicit KT_PathMan(char16_t dir_sep = u'/');

    void set_case_sens(bool on) { case_sens_ = on; }
    bool case_sens() const { return case_sens_; }
    void set_dir_sep(char16_t sep) { dir_sep_ = sep; }
    char16_t dir_sep() const { return dir_sep_; }
    // A path text is split into names only before its first parameter separator (0: none).
    void set_par_sep(char16_t sep) { par_sep_ = sep; }
    char16_t par_sep() const { return par_sep_; }
    void set_dir_pre(const KT_String& prefix) { dir_pre_ = prefix; }
    const KT_String& dir_pre() const { return dir_pre_; }

    // "/a/b" gives "/", "a", "b"; "a/b/" gives "a", "b"; "a//b" gives "a", "", "b". The prefix
    // flag is never set here.
    [[nodiscard]] bool split_path(const KT_String& text, KT_PathDef& path) const;
    // Joins the non-empty names with the separator; `with_prefix` writes or drops the syntax's
    // prefix; `elide` > 0 writes "..." for the first `elide` names after it. On failure `text`
    // is left as it was.
    [[nodiscard]] bool build_path(KT_String& text, const KT_PathDef& path, bool with_prefix,
                                  unsigned elide) const;
    // The same for the path followed by `name` (an empty name is refused).
    [[nodiscard]] bool build_path(KT_String& text, const KT_PathDef& path, const KT_String& name,
                                  bool with_prefix, unsigned elide) const;

    // Text classes: "x/" (std), "x/." (nwd), "x/*" (undef), "x/.." (parent). The three latter give
    // the text without their last "." "*" or ".." (separator kept) through `base`.
    bool is_dir_std(const KT_String& text) const;
    bool is_dir_nwd(const KT_String& text, KT_String* base = nullptr) const;
    bool is_dir_undef(const KT_String& text, KT_String* base = nullptr) const;
    bool is_dir_parent(const KT_String& text, KT_String* base = nullptr) const;
    bool is_dir(const KT_String& text) const;
    bool is_file(const KT_String& text) const;
    bool is_abs(const KT_String& text) const;
    // A non-empty text with exactly one trailing separator.
    KT_String compl_dir(const KT_String& text) const;

private:
    bool ends_with_sep_and(const KT_String& text, const char16_t* suffix, KT_String* base) const;

    bool case_sens_ = true;
    char16_t dir_sep_;
    char16_t par_sep_ = 0;
    KT_String dir_pre_;
};

class KT_API KT_ComplPath {
public:
    KT_ComplPath(const KT_PathMan& man, const KT_PathDef& path) : man_(man), path_(path) {}

    const KT_PathMan& man() const { return man_; }
    const KT_PathDef& path() const { return path_; }
    [[nodiscard]] bool build_path(KT_String& text, bool with_prefix, unsigned elide) const {
        return man_.build_path(text, path_, with_prefix, elide);
    }

private:
    KT_PathMan man_;
    KT_PathDef path_;
};
