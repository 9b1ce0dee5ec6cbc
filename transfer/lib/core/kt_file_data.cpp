/*
 * Holds the data of one file-list entry and orders, compares, copies and stores it, with variants
 * that add permissions, owner and group or a list of locks. The variants call the base for the
 * common fields and touch their own only when the other entry has the same type, so entries of
 * mixed types can be used together. Setting a time also renders its display text in the
 * process-wide format chosen for file lists, which a mutex guards. The check that marks a folder
 * as not empty goes through a replaceable hook. Permission texts such as "rwxr-xr-x" are converted
 * to mode bits and back.
 */
#include "core/kt_file_data.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>

#include "core/kt_file_names.h"
#include "core/kt_host_defaults.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"

KT_FileData::~KT_FileData() = default;

// Copies by the concrete type. The variants override it, so a clone made through a KT_FileData
// reference keeps its extra fields instead of being cut down to the base.
std::unique_ptr<KT_FileData> KT_FileData::clone() const {
    return std::make_unique<KT_FileData>(*this);
}

// The display text is made here once, so entries set earlier keep their old text when the chosen
// format changes. The last index, kTmForms - 1, stands for the user's own format, the others for
// rows of the table. The original text in tm_text_ is not touched.
void KT_FileData::set_tm(const KT_Time& time) {
    time_ = time;
    const unsigned sel = tm_form_sel();
    const KT_String format = sel == kTmForms - 1 ? tm_form_custom() : tm_form(sel);
    tm_disp_ = time.as_str(format.data());
}

// The order and widths of the fields are the stored format, and read_bin has to match them
// exactly. lnk_ and tag_ are not part of the record.
bool KT_FileData::write_bin(KT_Storage& storage) const {
    KT_Stat st(name_.write_bin(storage) && tm_text_.write_bin(storage) &&
                   tm_disp_.write_bin(storage) && time_.write_bin(storage) &&
                   storage.write_le(size_) && storage.write_le(flags_),
               KT_STAT_AT);
    return st;
}

// Reads into locals first, so a short or damaged record leaves the entry as it was. The display
// text is taken from the record and not rendered again, so it shows the format in force when it
// was written.
bool KT_FileData::read_bin(KT_Storage& storage) {
    KT_String name, text, disp;
    KT_Time time;
    std::int64_t size = 0;
    std::uint16_t flags = 0;
    KT_Stat st(name.read_bin(storage) && text.read_bin(storage) && disp.read_bin(storage) &&
                   time.read_bin(storage) && storage.read_le(size) && storage.read_le(flags),
               KT_STAT_AT);
    if (!st) return false;
    name_ = name;
    tm_text_ = text;
    tm_disp_ = disp;
    time_ = time;
    size_ = size;
    flags_ = flags;
    return true;
}

// The values are assigned in the body because most of these members belong to KT_FileData, and an
// initializer list cannot name members of a base class.
KT_FileDataExt::KT_FileDataExt(const KT_String& name, const KT_String& tm_text, std::int64_t size,
                               const KT_String& accf, const KT_String& owner,
                               const KT_String& group, const KT_Time& time, const KT_String& lnk,
                               const KT_String& tag) {
    name_ = name;
    tm_text_ = tm_text;
    size_ = size;
    accf_ = accf;
    owner_ = owner;
    group_ = group;
    lnk_ = lnk;
    tag_ = tag;
    // The display time in the form the user chose for file lists, as set_tm gives it.
    set_tm(time);
}

namespace {

// Atomic, so the hook can be exchanged while other threads update entries. The default examines
// the local file system.
std::atomic<KT_FileData::NemptyHook> g_nempty_hook{&kt_local_dir_nempty};

}  // namespace

// The base has neither permissions nor locks to bring up to date, so each kind of change is
// ignored.
void KT_FileData::update_exp(const KT_FileData*, std::uint32_t) {}

void KT_FileDataExt::update_exp(const KT_FileData* other, std::uint32_t kind) {
    // 2: the permissions changed.
    if (kind == 2 && other && other->type() == KT_FD_TYPE_EXT && other->valid_accf())
        set_accf(other->accf());
}

// ---- comparisons ---------------------------------------------------------------------------

void KT_FileData::assign(const KT_FileData& other) {
    if (&other == this) return;
    name_ = other.name_;
    tm_text_ = other.tm_text_;
    tm_disp_ = other.tm_disp_;
    size_ = other.size_;
    time_ = other.time_;
    lnk_ = other.lnk_;
    tag_ = other.tag_;
    flags_ = other.flags_;
}

// If the other entry is of another type, the permissions, owner and group already here stay.
void KT_FileDataExt::assign(const KT_FileData& other) {
    KT_FileData::assign(other);
    if (&other == this || other.type() != KT_FD_TYPE_EXT) return;
    accf_ = other.accf();
    owner_ = other.owner();
    group_ = other.group();
}

void KT_FileDataDav::assign(const KT_FileData& other) {
    KT_FileData::assign(other);
    // The type check has to come before the static_cast, which is valid only for a KT_FileDataDav.
    if (&other == this || other.type() != KT_FD_TYPE_DAV) return;
    locks_ = static_cast<const KT_FileDataDav&>(other).locks_;
}

// time_, tm_disp_, lnk_ and tag_ do not take part. Two entries that differ only in the format of
// their display time are therefore equal.
bool KT_FileData::equals(const KT_FileData& other) const {
    return name_ == other.name_ && tm_text_ == other.tm_text_ && size(false) == other.size(false) &&
           flags_ == other.flags_;
}

// Against an entry of another type only the common fields decide, so the result may be true
// although the other has no owner or permissions at all.
bool KT_FileDataExt::equals(const KT_FileData& other) const {
    if (!KT_FileData::equals(other)) return false;
    return other.type() != KT_FD_TYPE_EXT ||
           (accf_ == other.accf() && owner_ == other.owner() && group_ == other.group());
}

bool KT_FileDataDav::equals(const KT_FileData& other) const {
    if (!KT_FileData::equals(other)) return false;
    return other.type() != KT_FD_TYPE_DAV ||
           same_locks(static_cast<const KT_FileDataDav&>(other));
}

namespace {

// Reduces a 64-bit difference to its sign. A plain conversion to int could lose it: a difference
// of 4294967296 would become 0 and two unequal sizes would seem equal.
int sign_of(std::int64_t v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Compares code units, so upper and lower case differ and "Z" comes before "a".
int ordinal(const KT_String& a, const KT_String& b) {
    return sign_of(a.view().compare(b.view()));
}

// The order that does not depend on the sort kind: directories first, and among directories
// "." and ".." first. Sets `decided` when it decides.
int kind_order(const KT_FileData& a, const KT_FileData& b, bool& decided) {
    decided = true;
    if (a.is_dir() != b.is_dir()) return a.is_dir() ? -1 : 1;
    if (a.is_dir() && a.valid_name() != b.valid_name()) return a.valid_name() ? 1 : -1;
    decided = false;
    return 0;
}

}  // namespace

int KT_FileData::compare(const KT_FileData& other, KT_SORT_FD kind, bool descending) const {
    bool decided = false;
    int r = kind_order(*this, other, decided);
    if (!decided) {
        switch (kind) {
            case KT_SORT_FD_SIZE:
                r = sign_of(size(false) - other.size(false));
                break;
            case KT_SORT_FD_TIME:
                // The times count only if both are valid; otherwise both entries are compared by
                // their time text.
                r = time_.valid() && other.time_.valid() ? sign_of(time_ - other.time_)
                                                         : ordinal(tm_text_, other.tm_text_);
                break;
            case KT_SORT_FD_EXT:
                r = fext().compare(other.fext(), false);
                break;
            default:
                break;
        }
        // Equal keys fall back to the name, and so do sort kinds that have no case above, such as
        // the owner in a plain entry.
        if (r == 0) r = name_.compare(other.name_, false);
    }
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
    // The sign is turned for the result of kind_order too, so a descending order puts directories
    // last.
    return descending ? -r : r;
}

int KT_FileDataExt::compare(const KT_FileData& other, KT_SORT_FD kind, bool descending) const {
    const bool own = kind == KT_SORT_FD_ACCF || kind == KT_SORT_FD_OWNER || kind == KT_SORT_FD_GROUP;
    // Without these fields on both sides the base decides, and for these three kinds that means
    // the order by name.
    if (!own || other.type() != KT_FD_TYPE_EXT) return KT_FileData::compare(other, kind, descending);
    bool decided = false;
    int r = kind_order(*this, other, decided);
    if (!decided) {
        r = kind == KT_SORT_FD_ACCF    ? ordinal(accf_, other.accf())
            : kind == KT_SORT_FD_OWNER ? ordinal(owner_, other.owner())
                                       : ordinal(group_, other.group());
        if (r == 0) r = name_.compare(other.name(), false);
    }
    r = r < 0 ? -1 : r > 0 ? 1 : 0;
    return descending ? -r : r;
}

// Takes what follows the last dot: "a.tar.gz" gives "gz" and ".profile" gives "profile". A name
// without a dot, or with one only at its end, gives an empty text.
KT_String KT_FileData::fext() const {
    const std::u16string_view name = name_.view();
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return {};
    return KT_String(name.substr(dot + 1));
}

bool KT_FileData::cmp_tm(const KT_FileData& other) const {
    if (time_.valid() && other.time_.valid()) return time_ == other.time_;
    return tm_text_ == other.tm_text_;
}

// When a time is missing on either side, the strict form says they do not match, while the other
// form does not count it as a difference.
bool KT_FileData::cmp_tm(const KT_FileData& other, bool strict) const {
    const bool both = valid_time() && other.valid_time();
    if (strict) return both && cmp_tm(other);
    return !both || cmp_tm(other);
}

// Works like cmp_tm, with the exact-size flag deciding whether a size is known. For 100 exact
// against 200 not exact, strict gives false and the other form true.
bool KT_FileData::cmp_size(const KT_FileData& other, bool strict) const {
    const bool both = (flags_ & KT_FD_SZ_EXACT) && (other.flags_ & KT_FD_SZ_EXACT);
    if (strict) return both && size_ == other.size_;
    return !both || size_ == other.size_;
}

// Only adds the flag; a folder that has become empty keeps it. The hook is loaded once, so the
// null check and the call use the same function even if another thread exchanges it. A null hook
// leaves the entry alone.
void KT_FileData::update_nempty(const KT_String& path) {
    const NemptyHook hook = g_nempty_hook.load();
    if (hook && hook(path)) add_flags(KT_FD_NOT_EMPTY);
}

void KT_FileData::set_impl_dir_nempty(NemptyHook hook) {
    g_nempty_hook = hook;
}

// True when the folder holds at least one subfolder; plain files alone give false. A folder that
// cannot be opened also gives false. An entry that cannot be examined is passed over, since
// increment sets `ec` anew.
bool kt_local_dir_nempty(const KT_String& path) {
    std::error_code ec;
    std::filesystem::directory_iterator it(kt_native_name(path), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) return true;
    return false;
}

bool KT_FileDavLock::operator<(const KT_FileDavLock& o) const {
    return std::u16string_view(token_.data(), token_.length()) <
           std::u16string_view(o.token_.data(), o.token_.length());
}

std::unique_ptr<KT_FileData> KT_FileDataDav::clone() const {
    return std::make_unique<KT_FileDataDav>(*this);
}

// Inserting at the upper bound keeps the list sorted by token, which same_locks depends on. A lock
// whose token is already present is added again, after the existing one.
void KT_FileDataDav::add(const KT_FileDavLock& lock) {
    locks_.insert(std::upper_bound(locks_.begin(), locks_.end(), lock), lock);
}

bool KT_FileDataDav::contains_tkn(const KT_String& token) const {
    return std::any_of(locks_.begin(), locks_.end(),
                       [&token](const KT_FileDavLock& l) { return l.token() == token; });
}

// An empty token asks whether there is any lock at all.
bool KT_FileDataDav::locked(const KT_String& token) const {
    return token.empty() ? !locks_.empty() : contains_tkn(token);
}

// Comparing the vectors element by element is enough because `add` keeps them sorted: locks added
// as b, a and as a, b both end up as a, b.
bool KT_FileDataDav::same_locks(const KT_FileDataDav& other) const {
    return locks_ == other.locks_;
}

void KT_FileDataDav::update_exp(const KT_FileData* other, std::uint32_t kind) {
    const std::vector<KT_FileDavLock>* other_locks = other ? other->locks() : nullptr;
    if (!other_locks) return;
    // 3: locks were added; 4: locks were removed, one per token of the other entry.
    if (kind == 3) {
        for (const KT_FileDavLock& l : *other_locks) add(l);
    } else if (kind == 4) {
        for (const KT_FileDavLock& l : *other_locks) {
            auto it = std::find(locks_.begin(), locks_.end(), l);
            // Erasing one element keeps the others in order, and a lock held twice loses just one
            // of its entries.
            if (it != locks_.end()) locks_.erase(it);
        }
    }
}

std::unique_ptr<KT_FileData> KT_FileDataExt::clone() const {
    return std::make_unique<KT_FileDataExt>(*this);
}

// The node gets its own clone, so the caller's entry may change or go away afterwards, and the
// concrete type of the entry is kept.
KT_FileTreeNode::KT_FileTreeNode(bool case_sensitive, const KT_FileData& data,
                                 KT_TREE_NODE_STAT status)
    : case_sensitive_(case_sensitive), data_(data.clone()), status_(status) {}

KT_FileTreeNode::~KT_FileTreeNode() = default;

// ---- time formats of file lists
// ------------------------------------------------------------------

namespace {

// The chosen index and the user's own format are shared by the whole process; `lock` has to be
// held for both reading and writing them.
struct TmForms {
    std::mutex lock;
    unsigned sel = 0;
    KT_String custom;
};

// Created on first use, which C++ makes safe between threads and which also works for calls made
// during static initialisation.
TmForms& tm_forms() {
    static TmForms forms;
    return forms;
}

struct TmFormRow {
    const char16_t* format;
    const char16_t* example;
};

// The position of a row is the index that tm_form and tm_form_descr take, so moving a row changes
// what a chosen index means. The second column is fixed text for display and has to be kept in
// step with the format by hand.
constexpr TmFormRow kTmFormRows[] = {
    {KT_Time::kShortForm, u"Short representation (OS specific)"},
    {u"%#c", u"Long representation (OS specific)"},
    {u"%H:%M:%S %d.%m.%y", u"23:59:59 31.12.06"},
    {u"%H:%M:%S %d.%m.%Y", u"23:59:59 31.12.2006"},
    {u"%H:%M:%S %m/%d/%y", u"23:59:59 12/31/06"},
    {u"%m/%d/%y %I:%M:%S %p", u"12/31/06 11:59:59 PM"},
};

}  // namespace

unsigned KT_FileData::tm_form_sel() {
    std::lock_guard guard(tm_forms().lock);
    return tm_forms().sel;
}

// An index out of range selects the first form instead of being refused.
void KT_FileData::set_tm_form_sel(unsigned index) {
    std::lock_guard guard(tm_forms().lock);
    tm_forms().sel = index < kTmForms ? index : 0;
}

// An index past the table gives an empty text; set_tm does not ask here for the user's own format.
KT_String KT_FileData::tm_form(unsigned index) {
    return index < std::size(kTmFormRows) ? KT_String(kTmFormRows[index].format) : KT_String();
}

KT_String KT_FileData::tm_form_descr(unsigned index) {
    return index < std::size(kTmFormRows) ? KT_String(kTmFormRows[index].example) : KT_String();
}

KT_String KT_FileData::tm_form_custom() {
    std::lock_guard guard(tm_forms().lock);
    // The copy is made before the guard is released, so the caller's text is independent of later
    // changes.
    return tm_forms().custom;
}

void KT_FileData::set_tm_form_custom(const KT_String& format) {
    std::lock_guard guard(tm_forms().lock);
    tm_forms().custom = format;
}

// Builds the ten characters of a long listing: the type, then three groups for owner, group and
// others. Type 'd' with mode 0755 gives "drwxr-xr-x", and '-' with 04755 gives "-rwsr-xr-x".
KT_String KT_FileData::mode_text(char16_t type, std::uint32_t mode) {
    struct Triple {
        std::uint32_t shift, special;
        char16_t on, off;
    };
    static const Triple kTriples[] = {
        {6, 04000, u's', u'S'}, {3, 02000, u's', u'S'}, {0, 01000, u't', u'T'}};
    KT_String text(type);
    for (const Triple& t : kTriples) {
        const std::uint32_t bits = (mode >> t.shift) & 07;
        text += (bits & 04) ? u'r' : u'-';
        text += (bits & 02) ? u'w' : u'-';
        const bool x = bits & 01;
        // The special bit shares its place with the execute bit, so the case of the letter carries
        // the latter: 02644 has no execute bit for the group and gives "-rw-r-Sr--".
        if (mode & t.special) {
            text += x ? t.on : t.off;
        } else {
            text += x ? u'x' : u'-';
        }
    }
    return text;
}

// The reverse of mode_text; the type character is ignored. A text that is not ten characters long
// gives 0, the same value as ten characters without any permission letter, so 0 does not prove a
// valid text.
std::uint32_t KT_FileData::mode_bits(const KT_String& text) {
    if (text.length() != 10) return 0;
    const std::u16string_view v = text.view();
    static const std::uint32_t kShift[] = {6, 3, 0};
    static const std::uint32_t kSpecial[] = {04000, 02000, 01000};
    std::uint32_t mode = 0;
    for (unsigned i = 0; i < 3; ++i) {
        // Group i takes the three characters after the type and the groups before it: for i = 1
        // these are 4, 5 and 6.
        const char16_t r = v[1 + 3 * i], w = v[2 + 3 * i], x = v[3 + 3 * i];
        const char16_t set_on = i == 2 ? u't' : u's';
        const char16_t set_off = i == 2 ? u'T' : u'S';
        if (r == u'r' || r == u'R') mode |= 04u << kShift[i];
        if (w == u'w' || w == u'W') mode |= 02u << kShift[i];
        if (x == u'x' || x == u'X' || x == set_on) mode |= 01u << kShift[i];
        // A small letter was counted as execute above and adds the special bit here, a capital
        // adds only the special bit. In "-rwsr-xr-x" the "s" gives 0100 and 04000, and the whole
        // text 04755.
        if (x == set_on || x == set_off) mode |= kSpecial[i];
    }
    return mode;
}
