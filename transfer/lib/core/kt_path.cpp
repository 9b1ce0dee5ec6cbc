/*
 * Holds paths as lists of names, with a flag that marks the first name as the syntax's directory
 * prefix, and converts them from and to text and binary form. split_path makes names from text,
 * the list methods edit and compare them, and build_path joins them again. The flag and the name
 * at index 0 belong together, so code that wants the ordinary names starts at first_ind. validate,
 * read_bin and split_path work on a separate path and hand it over with assign at the end, which
 * keeps the old value when a step is refused.
 */
#include "core/kt_path.h"

#include "core/kt_storage.h"

const KT_String KT_PathDef::_str_dummy;

namespace {

bool names_equal(const KT_String& a, const KT_String& b, bool case_sensitive) {
    return a.compare(b, case_sensitive) == 0;
}

}  // namespace

// ---- KT_PathDef ------------------------------------------------------------------------------

KT_PathDef::KT_PathDef() {
    names_.set_grow_step(4);
}

KT_PathDef::KT_PathDef(const KT_PathDef& other) : prefix_(other.prefix_), names_(other.names_) {}

// The result of assign goes only into the status object here; code that must act on a failure
// calls assign itself.
KT_PathDef& KT_PathDef::operator=(const KT_PathDef& other) {
    KT_Stat st(assign(other), KT_STAT_AT);
    return *this;
}

KT_PathDef::~KT_PathDef() = default;

bool KT_PathDef::assign(const KT_PathDef& other) {
    if (&other == this) return true;
    // A path of as many names takes the other's where its own are; an empty one gets storage for
    // exactly that many first. A name's copy cannot fail, so neither leaves the path half changed,
    // and neither allocates more than once. Otherwise the names are gathered aside first.
    const unsigned n = other.names_.list_count();
    const unsigned have = names_.list_count();
    if (have == n || have == 0) {
        KT_Stat st(have == n || names_.resize(n), KT_STAT_AT);
        if (!st) return false;
        for (unsigned i = 0; i < have; ++i) names_.at(i) = other.names_.at(i);
        // With equal counts this loop does not run; with an empty path it does all the copying.
        // When both are empty, only the prefix flag is copied.
        for (unsigned i = have; i < n; ++i) st = names_.append(other.names_.at(i)) && st;
        prefix_ = other.prefix_;
        return st;
    }
    KTTL::KT_ListVal<KT_String> copy;
    copy.set_grow_step(4);
    KT_Stat st(copy.assign(other.names_), KT_STAT_AT);
    if (!st) return false;
    names_ = std::move(copy);
    prefix_ = other.prefix_;
    return true;
}

// The flag must go with the names: left set on an empty list, it would make entries() -
// first_ind() wrap below zero in is_parent.
void KT_PathDef::clear() {
    names_.clear();
    prefix_ = 0;
}

bool KT_PathDef::append(const KT_String& name) {
    KT_Stat st(names_.append(name), KT_STAT_AT);
    return st;
}

bool KT_PathDef::prepend(const KT_String& name, bool as_prefix) {
    KT_Stat st(!(as_prefix && prefix_), KT_STAT_AT);
    if (st) st = names_.insert_at(0, name);
    // Set only after the insertion succeeded, so a failure cannot turn an ordinary first name into
    // a prefix.
    if (st && as_prefix) prefix_ = 1;
    return st;
}

// The flag is tested first, so a path with a prefix is refused even when the syntax has none to
// add.
bool KT_PathDef::set_dir_pre(const KT_PathMan& man) {
    KT_Stat st(!prefix_, KT_STAT_AT);
    if (!st || man.dir_pre().empty()) return st;
    return prepend(man.dir_pre(), true);
}

// The prefix must equal this syntax's own, so one from another syntax is not removed. The empty
// test guards at(0).
bool KT_PathDef::del_dir_pre(const KT_PathMan& man) {
    KT_Stat st(prefix_ && !empty() && at(0) == man.dir_pre(), KT_STAT_AT);
    if (st) st = names_.remove_at(0);
    if (st) prefix_ = 0;
    return st;
}

// Only the flags are compared. When they differ, the text to insert or remove comes from man, not
// from other's first name.
bool KT_PathDef::adjust(const KT_PathDef& other, const KT_PathMan& man) {
    if (prefix_ == other.prefix_) return true;
    return other.prefix_ ? set_dir_pre(man) : del_dir_pre(man);
}

bool KT_PathDef::remove_last() {
    if (empty()) return true;
    KT_Stat st(names_.remove_at(entries() - 1), KT_STAT_AT);
    // A path of a prefix and one name keeps its flag here, as the prefix is still at index 0; only
    // the next call clears it.
    if (empty()) prefix_ = 0;
    return st;
}

// Removes index 0, which is the prefix itself when there is one; the name that moves up is an
// ordinary one, hence the cleared flag.
bool KT_PathDef::remove_first() {
    if (empty()) return true;
    KT_Stat st(names_.remove_at(0), KT_STAT_AT);
    if (st) prefix_ = 0;
    return st;
}

// A path of just a prefix gives _str_dummy here, while last returns that prefix.
const KT_String& KT_PathDef::first() const {
    return valid() ? at(first_ind()) : _str_dummy;
}

const KT_String& KT_PathDef::last() const {
    return empty() ? _str_dummy : at(entries() - 1);
}

bool KT_PathDef::operator==(const KT_PathDef& other) const {
    if (entries() != other.entries()) return false;
    for (unsigned i = 0; i < entries(); ++i) {
        if (!(at(i) == other.at(i))) return false;
    }
    return true;
}

// Ignores the prefix flag, as operator== does. The count decides before any name: "z" sorts before
// "a", "b".
bool KT_PathDef::operator<(const KT_PathDef& other) const {
    if (entries() != other.entries()) return entries() < other.entries();
    for (unsigned i = 0; i < entries(); ++i) {
        const int c = at(i).compare(other.at(i), true);
        if (c != 0) return c < 0;
    }
    return false;
}

bool KT_PathDef::is_equal(const KT_PathDef& other, bool case_sensitive, bool ignore_last) const {
    if (prefix_ != other.prefix_) return false;
    // The prefix names are compared apart from the loop, so ignore_last cannot skip them.
    if (prefix_ && (empty() || other.empty() || !names_equal(at(0), other.at(0), case_sensitive)))
        return false;
    const unsigned a = first_ind();
    const unsigned b = other.first_ind();
    const unsigned n = entries() - a;
    if (n != other.entries() - b) return false;
    for (unsigned i = 0; i < n; ++i) {
        // The counts still have to match: "a", "b" equals "a", "c" with ignore_last, but not "a"
        // alone.
        if (ignore_last && i + 1 == n) break;
        if (!names_equal(at(a + i), other.at(b + i), case_sensitive)) return false;
    }
    return true;
}

// Unlike is_equal, this accepts a prefix on one side only and then compares just the names after
// it. A path without such names is a parent of any path whose prefix does not conflict. For "a"
// against "a", "b", "c" the child is "b"; for equal paths child is left untouched.
bool KT_PathDef::is_parent(const KT_PathDef& other, bool case_sensitive, KT_String* child) const {
    if (prefix_ && other.prefix_ && !names_equal(at(0), other.at(0), case_sensitive)) return false;
    const unsigned a = first_ind();
    const unsigned b = other.first_ind();
    const unsigned n = entries() - a;
    if (n > other.entries() - b) return false;
    for (unsigned i = 0; i < n; ++i) {
        if (!names_equal(at(a + i), other.at(b + i), case_sensitive)) return false;
    }
    if (child && n < other.entries() - b) *child = other.at(b + n);
    return true;
}

bool KT_PathDef::validate() {
    KT_PathDef work;
    KT_Stat st(work.assign(*this), KT_STAT_AT);
    const unsigned from = first_ind();
    // The index advances only past a name that stays, because a removal moves the next name into
    // the current place.
    for (unsigned i = from; st && i < work.entries();) {
        const KT_String& name = work.at(i);
        if (name == u".") {
            st = work.names_.remove_at(i);
        } else if (name == u"..") {
            // The name before ".." goes with it, but never the first one after the prefix.
            st = i >= from + 2;
            // The higher index goes first, so i - 1 still denotes the name before "..". For "a",
            // "b", "..", "c", i is 2; both names go and i becomes 1, where "c" now stands. For
            // "a", "..", i is 1 and the path is refused.
            if (st) st = work.names_.remove_at(i) && work.names_.remove_at(i - 1);
            if (st) i -= 1;
        } else {
            ++i;
        }
    }
    if (st) st = work.valid();
    if (!st) return false;
    return assign(work);
}

// The last name is dropped after validate has made its own check, so a lone "*" ends as an empty
// path and a true result.
bool KT_PathDef::validate_dav() {
    if (!validate()) return false;
    if (last() == u"." || last() == u"*") return remove_last();
    return true;
}

// The count includes the prefix name, and read_bin expects the same order: flag, count, names.
bool KT_PathDef::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(prefix_) && storage.write_le<std::uint32_t>(entries()), KT_STAT_AT);
    for (unsigned i = 0; st && i < entries(); ++i) st = at(i).write_bin(storage);
    return st;
}

bool KT_PathDef::read_bin(KT_Storage& storage) {
    KT_PathDef read;
    std::uint8_t flag = 0;
    std::uint32_t count = 0;
    KT_Stat st(storage.read_le(flag) && flag <= 1 && storage.read_le(count), KT_STAT_AT);
    // A prefix flag without a name would break the rule that a flagged path has its prefix at
    // index 0.
    if (st) st = count > 0 || flag == 0;
    // Names are read one at a time with no room reserved for count, so a corrupt large count ends
    // at the first read that fails.
    for (std::uint32_t i = 0; st && i < count; ++i) {
        KT_String name;
        st = name.read_bin(storage);
        if (st) st = read.append(name);
    }
    if (!st) return false;
    read.prefix_ = flag;
    return assign(read);
}

// ---- KT_PathDefDir ---------------------------------------------------------------------------

KT_PathDefDir::KT_PathDefDir(const KT_PathDef& path, bool is_dir) : path_(path), dir_(is_dir) {}

void KT_PathDefDir::clear(bool is_dir) {
    path_.clear();
    dir_ = is_dir;
}

// An empty path stays empty, since remove_last accepts it, but is still marked as a directory.
bool KT_PathDefDir::make_parent() {
    if (!path_.remove_last()) return false;
    dir_ = true;
    return true;
}

bool KT_PathDefDir::operator<(const KT_PathDefDir& other) const {
    if (dir_ != other.dir_) return !dir_;
    return path_ < other.path_;
}

bool KT_PathDefDir::operator==(const KT_PathDefDir& other) const {
    return dir_ == other.dir_ && path_ == other.path_;
}

bool KT_PathDefDir::is_equal(const KT_PathDefDir& other, bool case_sensitive) const {
    return dir_ == other.dir_ && path_.is_equal(other.path_, case_sensitive, false);
}

bool KT_PathDefDir::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(dir_), KT_STAT_AT);
    if (st) st = path_.write_bin(storage);
    return st;
}

// Both parts are read into locals and the flag is set last, so a short form or a failed assign
// does not leave a new flag beside the old path.
bool KT_PathDefDir::read_bin(KT_Storage& storage) {
    bool flag = false;
    KT_PathDef read;
    KT_Stat st(storage.read_le(flag) && read.read_bin(storage), KT_STAT_AT);
    if (st) st = path_.assign(read);
    if (st) dir_ = flag;
    return st;
}

// ---- KT_PathMan ------------------------------------------------------------------------------

KT_PathMan::KT_PathMan(char16_t dir_sep) : dir_sep_(dir_sep) {}

// Cuts at each directory separator up to the parameter separator; whatever remains, parameters
// included, becomes the last name. With ";" as parameter separator, "a/b;x/y" gives "a" and
// "b;x/y".
bool KT_PathMan::split_path(const KT_String& text, KT_PathDef& path) const {
    KT_PathDef out;
    const std::u16string_view v = text.view();
    const std::size_t params = par_sep_ ? v.find(par_sep_) : std::u16string_view::npos;
    KT_Stat st(KT_STAT_INIT);
    std::size_t from = 0;
    while (st) {
        const std::size_t at = v.find(dir_sep_, from);
        if (at == std::u16string_view::npos || (params != std::u16string_view::npos && at > params))
            break;
        // A separator at position 0 is the root's name ("/" of an absolute path).
        const std::size_t end = at == 0 ? 1 : at;
        st = out.append(KT_String(v.substr(from, end - from)));
        from = at + 1;
    }
    // A text that ends in a separator has nothing left here, so no empty last name is added.
    if (st && from < v.size()) st = out.append(KT_String(v.substr(from)));
    if (st) st = path.assign(out);
    return st;
}

bool KT_PathMan::build_path(KT_String& text, const KT_PathDef& path, bool with_prefix,
                            unsigned elide) const {
    std::u16string out;
    bool leading = true;
    unsigned i = 0;
    // The prefix is added or skipped only when the path's flag disagrees with with_prefix. Under a
    // syntax without a prefix, all names are written whatever the flag says.
    if (!dir_pre_.empty()) {
        if (with_prefix && !path.has_prefix()) {
            out.append(dir_pre_.view());
            leading = false;
        } else if (!with_prefix && path.has_prefix()) {
            i = 1;
        }
    }
    if (elide) {
        out.append(u"...");
        leading = false;
    }
    for (; i < path.entries(); ++i) {
        const KT_String& name = path.at(i);
        if (name.empty()) continue;
        // Empty names were passed over above and do not use up elide: "a", "", "b", "c" with elide
        // 2 gives ".../c".
        if (elide) {
            --elide;
            continue;
        }
        // No separator goes before the first name or after text that already ends in one, so "/",
        // "a", "b" gives "/a/b" and not "//a/b".
        if (!leading && (out.empty() || out.back() != dir_sep_)) out.push_back(dir_sep_);
        out.append(name.view());
        leading = false;
    }
    text = KT_String(std::u16string_view(out));
    return true;
}

// Adds name as a single entry, without splitting it, to a copy of the path; path itself stays
// unchanged.
bool KT_PathMan::build_path(KT_String& text, const KT_PathDef& path, const KT_String& name,
                            bool with_prefix, unsigned elide) const {
    KT_PathDef full;
    KT_Stat st(!name.empty(), KT_STAT_AT);
    if (st) st = full.assign(path) && full.append(name);
    if (st) st = build_path(text, full, with_prefix, elide);
    return st;
}

bool KT_PathMan::ends_with_sep_and(const KT_String& text, const char16_t* suffix,
                                   KT_String* base) const {
    const KT_String tail = KT_String(dir_sep_) + suffix;
    if (!text.ends_with(tail, true)) return false;
    // The + 1 keeps the separator: "x/.." has length 4 and the tail "/.." length 3, so the first 2
    // characters, "x/", remain.
    if (base) *base = text.part(0, text.length() - tail.length() + 1);
    return true;
}

bool KT_PathMan::is_dir_std(const KT_String& text) const {
    return !text.empty() && text.data()[text.length() - 1] == dir_sep_;
}

bool KT_PathMan::is_dir_nwd(const KT_String& text, KT_String* base) const {
    return ends_with_sep_and(text, u".", base);
}

bool KT_PathMan::is_dir_undef(const KT_String& text, KT_String* base) const {
    return ends_with_sep_and(text, u"*", base);
}

bool KT_PathMan::is_dir_parent(const KT_String& text, KT_String* base) const {
    return ends_with_sep_and(text, u"..", base);
}

// The dot and star forms need a separator before them, so a bare "." or ".." is not a directory
// here and is_file accepts it.
bool KT_PathMan::is_dir(const KT_String& text) const {
    return is_dir_std(text) || is_dir_nwd(text) || is_dir_undef(text) || is_dir_parent(text);
}

bool KT_PathMan::is_file(const KT_String& text) const {
    return !text.empty() && !is_dir(text);
}

bool KT_PathMan::is_abs(const KT_String& text) const {
    // With a backslash as separator, a drive form such as "C:\" is required; "C:" and "\dir" are
    // not absolute. The length test comes first and guards both indexes.
    if (dir_sep_ == u'\\') {
        return text.length() >= 3 && text.data()[1] == u':' && text.data()[2] == u'\\';
    }
    return !text.empty() && text.data()[0] == dir_sep_;
}

KT_String KT_PathMan::compl_dir(const KT_String& text) const {
    // An empty text is returned as it is, since adding a separator would turn it into the root
    // "/".
    if (text.empty()) return text;
    const char16_t set[2] = {dir_sep_, 0};
    return text.trim(2, set) + KT_String(dir_sep_).data();
}
