/*
 * Decides whether a directory entry passes a pair of tests, one including and one excluding, and
 * stores that pair as a fixed-size record. A filter hands the entry to both elements; each checks
 * the name against its masks, then the optional time and size ranges, and turns the outcome round
 * if it excludes. Content is tested apart from this, on bytes the caller supplies. Writing and
 * reading go through the same fields in the same order, so the two sides must change together.
 */
#include "core/kt_file_filter.h"

#include <cwctype>
#include <iterator>
#include <string>
#include <vector>

#include "core/kt_clen_str.h"
#include "core/kt_stat.h"
#include "core/kt_storage.h"

namespace {

// Folds one UTF-16 unit at a time, so both sides of a comparison must go through it.
char16_t fold(char16_t c, bool case_sensitive) {
    return case_sensitive ? c : static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
}

// Mask matching with a memo of the (mask position, name position) pairs already tried, so that
// masks with many stars stay linear in the product of the two lengths.
class MaskMatch {
public:
    // The memo has one extra row and column because both positions may stand just past the end of
    // their text.
    MaskMatch(std::u16string_view mask, std::u16string_view name, bool case_sensitive)
        : mask_(mask),
          name_(name),
          case_(case_sensitive),
          tried_((mask.size() + 1) * (name.size() + 1), 0) {}

    // A memo cell holds 0 for untried, 1 for failed and 2 for matched. The reference stays valid
    // through the recursion because the vector is never resized, and a star only recurses to a
    // later mask position, so a pair cannot re-enter itself.
    bool run(std::size_t i, std::size_t j) {
        char& seen = tried_[i * (name_.size() + 1) + j];
        if (seen) return seen == 2;
        const bool ok = step(i, j);
        seen = ok ? 2 : 1;
        return ok;
    }

private:
    // Walks mask and name in step until a star forces a choice. For "*.txt" and "a.txt" the star
    // tries the rest at name position 0, where "." fails against "a", then at 1, where everything
    // matches to the end.
    bool step(std::size_t i, std::size_t j) {
        for (; i < mask_.size(); ++i) {
            const char16_t m = mask_[i];
            if (m == u'*') {
                if (i + 1 == mask_.size()) return true;
                for (std::size_t k = j; k < name_.size(); ++k)
                    if (run(i + 1, k)) return true;
                return false;
            }
            if (j >= name_.size()) return false;
            if (m != u'?' && fold(m, case_) != fold(name_[j], case_)) return false;
            ++j;
        }
        // The whole name must be used up: "a" does not match "ab".
        return j == name_.size();
    }

    std::u16string_view mask_;
    std::u16string_view name_;
    bool case_;
    std::vector<char> tried_;
};

using TextField = KT_CLenStr<KT_FileFilterElem::kTextField>;

// The position in this table is the index that ftype takes, so reordering it changes what callers
// get.
constexpr const char16_t* kFileTypes[] = {
    u"*.txt, *.rtf, *.doc",
    u"*.htm, *.html, *.php, *.asp, *.js",
    u"*.bmp, *.gif, *.jpg, *.png, *.tif",
    u"*.mid, *.mp3, *.snd, *.wav",
    u"*.avi, *.mpg, *.mpeg, *.wmv",
    u"*.exe, *.com, *.dll",
};

}  // namespace

KT_FileFilterElem::~KT_FileFilterElem() = default;

bool KT_FileFilterElem::operator==(const KT_FileFilterElem& o) const {
    // Masks are compared as joined text, so the same masks in another order make the elements
    // unequal.
    return str_patt() == o.str_patt() && content_ == o.content_ && case_sens_ == o.case_sens_ &&
           test_tm_ == o.test_tm_ && test_sz_ == o.test_sz_ && tm_from_ == o.tm_from_ &&
           tm_to_ == o.tm_to_ && sz_from_ == o.sz_from_ && sz_to_ == o.sz_to_ &&
           intrpr_ == o.intrpr_ && apply_ == o.apply_;
}

bool KT_FileFilterElem::set_str_patt(const KT_String& text) {
    return text.parse(masks_, u",", false);
}

KT_String KT_FileFilterElem::str_patt() const {
    KT_String out;
    for (unsigned i = 0; i < masks_.list_count(); ++i) {
        if (i > 0) out += u",";
        out += masks_.at(i);
    }
    return out;
}

bool KT_FileFilterElem::ff_set() const {
    return masks_.list_count() > 0 || test_tm_ || test_sz_ || !content_.empty();
}

KT_String KT_FileFilterElem::descr() const {
    return intrpr_ == KT_FF_EXCLUDE ? KT_String(u"Exclude Files") : KT_String(u"Include Files");
}

bool KT_FileFilterElem::matches(const KT_String& mask, const KT_String& name, bool case_sensitive) {
    return MaskMatch(mask.view(), name.view(), case_sensitive).run(0, 0);
}

bool KT_FileFilterElem::matches(const KT_String& name, bool case_sensitive) const {
    // Without masks every name fits, which lets an element test a range alone.
    if (masks_.list_count() == 0) return true;
    for (unsigned i = 0; i < masks_.list_count(); ++i)
        if (matches(masks_.at(i), name, case_sensitive)) return true;
    return false;
}

// An element that tests nothing passes everything, even when it excludes. Otherwise the entry's
// kind is checked first, then name, time and size, all of which must hold.
bool KT_FileFilterElem::matches(const KT_FileData& entry, bool case_sensitive,
                                bool dir_pass) const {
    const bool include = intrpr_ != KT_FF_EXCLUDE;
    if (!ff_set() || (dir_pass && include)) return true;
    const std::uint8_t kind = entry.is_dir() ? KT_FF_APPLY_DIRS : KT_FF_APPLY_FILES;
    // With apply bits 1 (files only), a directory passes an exclude element but fails an include
    // one; bits 5 let it pass both.
    if (!(apply_ & kind)) return !include || (apply_ & KT_FF_PASS_OTHERS);
    bool holds = matches(entry.name(), case_sensitive);
    if (holds && test_tm_) {
        // Both ends of the range are inclusive. An entry without a valid time does not meet the
        // condition, so an include element rejects it and an exclude element lets it pass.
        holds = entry.valid_time() && tm_from_ <= entry.time() && entry.time() <= tm_to_;
    }
    if (holds && test_sz_) {
        // An estimated size never meets the range: with 100 to 200, an exact 200 holds but an
        // estimated 150 does not.
        holds =
            (entry.flags() & KT_FD_SZ_EXACT) && sz_from_ <= entry.size() && entry.size() <= sz_to_;
    }
    return include == holds;
}

bool KT_FileFilterElem::matches_content(const char* bytes, std::size_t n) const {
    if (content_.empty()) return true;
    std::u16string text;
    text.reserve(n);
    // The cast through unsigned char prevents sign extension: byte 0xE9 becomes U+00E9, not
    // U+FFE9.
    for (std::size_t i = 0; i < n; ++i)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    // Case follows the element's own setting here, whereas name masks use the caller's argument.
    return KT_String(std::u16string_view(text)).contains(content_, 0, nullptr, case_sens_);
}

bool KT_FileFilterElem::write_bin(KT_Storage& storage) const {
    // The chain stops at the first failed write, so a failure can leave part of a record behind.
    // Two texts of 258 bytes, three flag bytes, two times of 8, two sizes of 8, the 4-byte
    // interpretation and the apply byte make 556.
    KT_Stat st(
        TextField::write_bin(storage, str_patt()) && TextField::write_bin(storage, content_) &&
            storage.write_le(static_cast<std::uint8_t>(case_sens_)) &&
            storage.write_le(static_cast<std::uint8_t>(test_tm_)) &&
            storage.write_le(static_cast<std::uint8_t>(test_sz_)) && tm_from_.write_bin(storage) &&
            tm_to_.write_bin(storage) && storage.write_le(sz_from_) && storage.write_le(sz_to_) &&
            storage.write_le(static_cast<std::uint32_t>(intrpr_)) && storage.write_le(apply_),
        KT_STAT_AT);
    return st;
}

bool KT_FileFilterElem::read_bin(KT_Storage& storage) {
    // Values are read into locals first, so a short record leaves the element as it was.
    KT_String patt, content;
    std::uint8_t cs = 0, tt = 0, ts = 0, apply = 0;
    KT_Time from, to;
    std::int64_t szf = 0, szt = 0;
    std::uint32_t intrpr = 0;
    KT_Stat st(TextField::read_bin(storage, patt) && TextField::read_bin(storage, content) &&
                   storage.read_le(cs) && storage.read_le(tt) && storage.read_le(ts) &&
                   from.read_bin(storage) && to.read_bin(storage) && storage.read_le(szf) &&
                   storage.read_le(szt) && storage.read_le(intrpr) && storage.read_le(apply),
               KT_STAT_AT);
    // The masks go first because setting them can fail; the other fields are then still untouched.
    if (!st || !set_str_patt(patt)) return false;
    content_ = content;
    case_sens_ = cs != 0;
    test_tm_ = tt != 0;
    test_sz_ = ts != 0;
    tm_from_ = from;
    tm_to_ = to;
    sz_from_ = szf;
    sz_to_ = szt;
    // Any stored value other than exclude is taken as include.
    intrpr_ = intrpr == KT_FF_EXCLUDE ? KT_FF_EXCLUDE : KT_FF_INCLUDE;
    apply_ = apply;
    return true;
}

KT_FileFilter::KT_FileFilter() {
    elems_[1].set_intrpr(KT_FF_EXCLUDE);
}

KT_FileFilter::~KT_FileFilter() = default;

bool KT_FileFilter::operator==(const KT_FileFilter& o) const {
    return recursive_ == o.recursive_ && elems_[0] == o.elems_[0] && elems_[1] == o.elems_[1];
}

void KT_FileFilter::set_apply(std::uint8_t bits) {
    elems_[0].set_apply(bits);
    elems_[1].set_apply(bits);
}

void KT_FileFilter::set_elem(unsigned index, const KT_FileFilterElem& elem) {
    // Only the lowest bit of the index counts, so 2 addresses element 0 and the array is never
    // overrun.
    KT_FileFilterElem& target = elems_[index & 1];
    const KT_FF_INTRPR_TYPE keep = target.intrpr();
    target = elem;
    target.set_intrpr(keep);
}

// `descend` is written only in the cases below, so the caller must set it beforehand. A rejection
// by the include element alone leaves it unchanged.
bool KT_FileFilter::matches(const KT_FileData& entry, bool case_sensitive, bool dir_pass,
                            bool* descend) const {
    // Both elements are evaluated without short-circuiting, since the exclude result is needed for
    // `descend` even when the include element has rejected the entry.
    const bool inc = elems_[0].matches(entry, case_sensitive, dir_pass);
    const bool exc = elems_[1].matches(entry, case_sensitive, dir_pass);
    if (!exc && descend) *descend = false;
    const bool pass = inc && exc;
    // Applies only when `descend` is given; without it the plain result is returned even for a
    // filter that is not recursive.
    if (pass && descend && dir_pass && entry.is_dir() && !recursive_) {
        *descend = ff_set();
        return *descend;
    }
    return pass;
}

bool KT_FileFilter::ff_set_cont() const {
    return !elems_[0].str_cont().empty() || !elems_[1].str_cont().empty();
}

bool KT_FileFilter::write_bin(KT_Storage& storage) const {
    KT_Stat st(storage.write_le(static_cast<std::uint8_t>(recursive_)) &&
                   elems_[0].write_bin(storage) && elems_[1].write_bin(storage),
               KT_STAT_AT);
    return st;
}

bool KT_FileFilter::read_bin(KT_Storage& storage) {
    std::uint8_t recursive = 0;
    // Temporaries keep the filter unchanged if the second element fails after the first was read.
    KT_FileFilterElem e0, e1;
    KT_Stat st(storage.read_le(recursive) && e0.read_bin(storage) && e1.read_bin(storage),
               KT_STAT_AT);
    if (!st) return false;
    recursive_ = recursive != 0;
    // Whole elements are assigned, so their interpretations come from the record, unlike in
    // set_elem.
    elems_[0] = e0;
    elems_[1] = e1;
    return true;
}

KT_String KT_FileFilter::ftype(unsigned index) {
    return index < std::size(kFileTypes) ? KT_String(kFileTypes[index]) : KT_String();
}

unsigned KT_FileFilter::ftype_cnt() {
    return static_cast<unsigned>(std::size(kFileTypes));
}
