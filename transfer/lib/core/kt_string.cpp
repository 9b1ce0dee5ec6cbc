/*
 * Implements a UTF-16 string whose characters live in a counted, zero-terminated block that
 * several strings may hold at once. Assignments and concatenations build a complete new block and
 * then swap it in; appending writes in place where this string is the block's sole holder and
 * there is room. A write to a shared block first makes a private copy, so other holders never see
 * the change. Searching, comparing and number reading work on views without allocating, through
 * the helpers in the unnamed namespace, and transformations return new strings. Running out of
 * memory is recorded in a KT_Stat.
 */
#include "core/kt_string.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <limits>

#include "core/kt_stat.h"

const char16_t KT_String::_empty[1] = {0};
// The set that trim uses when the caller passes none.
const char16_t KT_String::_std_space[] = u" \t\r\n";
// Characters that Windows does not allow in file names; fname drops them.
const char16_t KT_String::_ign_fname[] = u"\\/:*?\"<>|";

namespace {

using View = std::u16string_view;

// Maps one unit by the current C locale. A result that does not fit into one unit is refused in
// favour of the original, so changing case never changes a string's length.
char16_t lower_unit(char16_t c) {
    const wint_t w = std::towlower(static_cast<wint_t>(c));
    return w <= 0xFFFF ? static_cast<char16_t>(w) : c;
}

char16_t upper_unit(char16_t c) {
    const wint_t w = std::towupper(static_cast<wint_t>(c));
    return w <= 0xFFFF ? static_cast<char16_t>(w) : c;
}

// Different lengths settle the matter at once, which is sound because case mapping here goes unit
// by unit.
bool units_equal(View a, View b, bool case_sensitive) {
    if (a.size() != b.size()) return false;
    if (case_sensitive) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Equal units are equal in lower case: the locale's table is asked only where they differ.
        if (a[i] != b[i] && lower_unit(a[i]) != lower_unit(b[i])) return false;
    }
    return true;
}

// Null text counts as empty, so comparing a string with null is the same as comparing it with "".
View view_of(const char16_t* text) {
    return text ? View(text) : View();
}

// Only the sign of the result carries meaning: it is the difference of the first units that
// differ, or -1 or 1 when one string is the beginning of the other. "B" against "a" gives 66 - 97
// = -31 with case and 98 - 97 = 1 without. "ab" against "abc" gives -1.
int ordinal(View a, View b, bool case_sensitive) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const int x = case_sensitive ? a[i] : lower_unit(a[i]);
        const int y = case_sensitive ? b[i] : lower_unit(b[i]);
        if (x != y) return x - y;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// The set must not be null. Its terminator ends the search, so a zero unit never counts as a
// member.
bool in_set(char16_t c, const char16_t* set) {
    for (const char16_t* p = set; *p; ++p) {
        if (*p == c) return true;
    }
    return false;
}

// A start equal to the length is valid: an empty needle is found there, any other is not. Only a
// start beyond the end is refused outright.
std::size_t find_at(View hay, View needle, std::size_t start, bool case_sensitive) {
    if (start > hay.size()) return View::npos;
    if (needle.empty()) return start;
    if (needle.size() > hay.size()) return View::npos;
    for (std::size_t i = start; i + needle.size() <= hay.size(); ++i) {
        if (units_equal(hay.substr(i, needle.size()), needle, case_sensitive)) return i;
    }
    return View::npos;
}

// Reads an optionally signed decimal number the way wcstol/wcstoul do. `magnitude` is clamped to
// `limit`; `overflow` tells whether it was.
void read_decimal(View s, bool& negative, unsigned long long& magnitude, bool& overflow,
                  unsigned long long limit) {
    std::size_t i = 0;
    while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
    negative = false;
    // The sign is consumed together with the test, so at most one is accepted: "-12x" gives 12
    // with negative set, and "--1" gives 0.
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    magnitude = 0;
    overflow = false;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        const unsigned digit = s[i] - u'0';
        // Tests for overflow before multiplying. With a limit of 255 and 25 read so far, the digit
        // 5 passes since 25 is not above 250 / 10 = 25, while the digit 6 fails since 25 is above
        // 249 / 10 = 24. Once clamped, the value stays at the limit whatever digits follow.
        if (magnitude > (limit - digit) / 10) {
            overflow = true;
            magnitude = limit;
        } else if (!overflow) {
            magnitude = magnitude * 10 + digit;
        }
    }
}

}  // namespace

KT_String::KT_String(const char16_t* text) {
    *this = text;
}

KT_String::KT_String(const char16_t* text, std::uint32_t count) {
    KT_Stat st(append(text, count), KT_STAT_AT);
}

KT_String::KT_String(std::u16string_view text) {
    KT_Stat st(assign_concat(text, View()), KT_STAT_AT);
}

// The count of 2 includes the terminator.
KT_String::KT_String(char16_t ch) {
    const char16_t unit[2] = {ch, 0};
    KT_Stat st(init(unit, 2), KT_STAT_AT);
}

KT_String::~KT_String() = default;

// The text may point into this very string, because the old block is let go only after the new one
// is filled. When memory runs out the old value stays.
KT_String& KT_String::operator=(const char16_t* text) {
    KT_Stat st(assign_concat(view_of(text), View()), KT_STAT_AT);
    return *this;
}

// Builds a block holding a then b and the terminator, and makes it this string's block. An empty
// result releases the block.
bool KT_String::assign_concat(View a, View b) {
    const std::size_t n = a.size() + b.size();
    if (n == 0) {
        clear();
        return true;
    }
    // The count stored in a block is 32 bits wide and includes the terminator, so n + 1 must fit.
    if (n >= std::numeric_limits<std::uint32_t>::max()) return false;
    Data* block = Data::make(static_cast<std::uint32_t>(n + 1));
    if (!block) return false;
    char16_t* out = block->elems();
    if (!a.empty()) std::memcpy(out, a.data(), a.size() * sizeof(char16_t));
    if (!b.empty()) std::memcpy(out + a.size(), b.data(), b.size() * sizeof(char16_t));
    out[n] = 0;
    // Must come after both copies: a and b may be views of the block that this call replaces.
    init_ncpy(block);
    return true;
}

// A block that only this string holds grows in place; a new block for appending gets at least
// twice the old room, so a string built by appends costs amortised O(1) per character.
bool KT_String::append(const char16_t* text, std::uint32_t count) {
    if (!text || count == 0) return true;
    const std::uint32_t n = length();
    // Keeps n + count + 1 below the 32-bit maximum. The test is arranged as a subtraction so that
    // it cannot wrap itself.
    if (count >= std::numeric_limits<std::uint32_t>::max() - 1 - n) {
        KT_Stat st(false, KT_STAT_AT);
        return false;
    }
    const std::uint32_t total = n + count + 1;
    Data* held = own_block();
    // In place only if no other string holds the block, as the others would see its terminator
    // overwritten. memmove is used because the text may be a part of this same block.
    if (held && !shared() && total <= held->capacity) {
        std::memmove(held->elems() + n, text, std::size_t{count} * sizeof(char16_t));
        held->elems()[n + count] = 0;
        held->count = total;
        return true;
    }
    std::uint64_t room = total;
    // With a capacity of 10 units, 9 characters held and 1 to add, the total is 11 and the room
    // becomes 20. The cap keeps the doubled value within 32 bits.
    if (held) room = std::max<std::uint64_t>(total, std::min(2ull * held->capacity, 0xFFFFFFFEull));
    // Text inside the held block must outlive the move, so it goes the copying way.
    const bool inside = held && !std::less<const char16_t*>()(text, held->elems()) &&
                        std::less<const char16_t*>()(text, held->elems() + held->capacity);
    if (held && !shared() && !inside) {
        if (!regrow_own(static_cast<std::uint32_t>(room))) {
            KT_Stat st(false, KT_STAT_AT);
            return false;
        }
        // Regrowing may have moved the block, so the earlier pointer must not be used any more.
        held = own_block();
        std::memcpy(held->elems() + n, text, std::size_t{count} * sizeof(char16_t));
        held->elems()[n + count] = 0;
        held->count = total;
        return true;
    }
    // Reached when there is no own block, when it is shared, or when the text lies inside it. The
    // old block stays untouched until the new one is complete, so both the text and the other
    // holders are unharmed.
    Data* block = Data::make(total, static_cast<std::uint32_t>(room));
    if (!block) {
        KT_Stat st(false, KT_STAT_AT);
        return false;
    }
    char16_t* out = block->elems();
    if (n) std::memcpy(out, data(), std::size_t{n} * sizeof(char16_t));
    std::memcpy(out + n, text, std::size_t{count} * sizeof(char16_t));
    out[n + count] = 0;
    init_ncpy(block);
    return true;
}

bool KT_String::append(const char16_t* text) {
    if (!text) return true;
    const View v(text);
    return append(text, static_cast<std::uint32_t>(v.size()));
}

// Every byte becomes exactly one unit, so count bytes add count units. With convert, each byte is
// decoded alone by the C locale from a fresh state, and one that is no complete character by
// itself becomes 0.
bool KT_String::append(const char* bytes, std::uint32_t count, bool convert) {
    if (!bytes || count == 0) return true;
    std::u16string units(count, u'\0');
    for (std::uint32_t i = 0; i < count; ++i) {
        if (convert) {
            std::mbstate_t state{};
            wchar_t wc = 0;
            const std::size_t k = std::mbrtowc(&wc, bytes + i, 1, &state);
            const bool ok = k != static_cast<std::size_t>(-1) && k != static_cast<std::size_t>(-2);
            units[i] =
                ok && static_cast<unsigned long>(wc) <= 0xFFFF ? static_cast<char16_t>(wc) : u'\0';
        } else {
            // Sign extension: the byte 0xE9 becomes the unit 0xFFE9. kt_low_bytes gets the byte
            // back by keeping the low 8 bits.
            units[i] = static_cast<char16_t>(
                static_cast<std::int16_t>(static_cast<signed char>(bytes[i])));
        }
    }
    return append(units.data(), count);
}

// append() records its own failure.
KT_String& KT_String::append_char(char16_t ch) {
    // A zero unit is ignored and the string stays as it is.
    if (ch) (void)append(&ch, 1);
    return *this;
}

KT_String& KT_String::operator+=(const char16_t* text) {
    (void)append(text);
    return *this;
}

KT_String& KT_String::operator+=(const KT_String& text) {
    (void)append(text.data(), text.length());
    return *this;
}

// If memory runs out the result is an empty string, not the left operand.
KT_String KT_String::operator+(const char16_t* text) const {
    KT_String r;
    KT_Stat st(r.assign_concat(view(), view_of(text)), KT_STAT_AT);
    return r;
}

KT_String KT_String::operator+(const KT_String& text) const {
    KT_String r;
    KT_Stat st(r.assign_concat(view(), text.view()), KT_STAT_AT);
    return r;
}

// An index at or past the end is ignored. A shared block is copied first so that other strings
// keep their text; if that copy fails, nothing is changed.
void KT_String::set_at(std::uint32_t index, char16_t ch) {
    if (index >= length()) return;
    if (shared()) {
        KT_String copy;
        if (!copy.assign_concat(view(), View())) {
            KT_Stat st(false, KT_STAT_AT);
            return;
        }
        *this = std::move(copy);
    }
    buffer()[index] = ch;
}

bool KT_String::operator==(const char16_t* o) const {
    return view() == view_of(o);
}
// Orders by code unit value, not by the rules of a language: "Z" comes before "a".
bool KT_String::operator<(const char16_t* o) const {
    return ordinal(view(), view_of(o), true) < 0;
}
bool KT_String::operator>(const char16_t* o) const {
    return ordinal(view(), view_of(o), true) > 0;
}

int KT_String::compare(const KT_String& other, bool case_sensitive) const {
    return ordinal(view(), other.view(), case_sensitive);
}

int KT_String::compare(std::u16string_view a, std::u16string_view b, bool case_sensitive) {
    return ordinal(a, b, case_sensitive);
}

// Gives the same answer as a case-sensitive comparison but starts at the end, where strings with a
// long common beginning, such as paths in one folder, differ sooner.
bool KT_String::eq_rev(const KT_String& other) const {
    const std::uint32_t n = length();
    if (n != other.length()) return false;
    const char16_t* a = data();
    const char16_t* b = other.data();
    for (std::uint32_t i = n; i > 0; --i) {
        if (a[i - 1] != b[i - 1]) return false;
    }
    return true;
}

bool KT_String::begins_with(const KT_String& text, bool case_sensitive) const {
    if (text.length() > length()) return false;
    return units_equal(view().substr(0, text.length()), text.view(), case_sensitive);
}

bool KT_String::ends_with(const KT_String& text, bool case_sensitive) const {
    // Needed before the subtraction below, which would otherwise wrap and make substr throw.
    if (text.length() > length()) return false;
    return units_equal(view().substr(length() - text.length()), text.view(), case_sensitive);
}

// pos may be null and is written only on a hit; it counts from the start of the string, not from
// start.
bool KT_String::contains(char16_t ch, std::uint32_t start, std::uint32_t* pos) const {
    const View v = view();
    if (start >= v.size()) return false;
    const std::size_t at = v.find(ch, start);
    if (at == View::npos) return false;
    if (pos) *pos = static_cast<std::uint32_t>(at);
    return true;
}

// An empty needle is found at start, as long as start is not past the end.
bool KT_String::contains(const KT_String& needle, std::uint32_t start, std::uint32_t* pos,
                         bool case_sensitive) const {
    const std::size_t at = find_at(view(), needle.view(), start, case_sensitive);
    if (at == View::npos) return false;
    if (pos) *pos = static_cast<std::uint32_t>(at);
    return true;
}

// Compares whole words, where a word is a run of letters, digits and underscores. In "foo_bar,
// baz" the word "baz" is found but "foo" is not. A word that contains any other character, such as
// "a-b", can never match.
bool KT_String::containsw(const KT_String& word, bool case_sensitive) const {
    const View v = view();
    std::size_t begin = 0;
    // Runs one step past the last unit so that the word ending the string is compared too.
    for (std::size_t i = 0; i <= v.size(); ++i) {
        const bool cut =
            i == v.size() || !(std::iswalnum(static_cast<wint_t>(v[i])) || v[i] == u'_');
        if (!cut) continue;
        const KT_String piece = KT_String(v.substr(begin, i - begin)).trim();
        if (piece.compare(word, case_sensitive) == 0) return true;
        begin = i + 1;
    }
    return false;
}

// Linear search; pos receives the index of the first equal entry and stays unwritten when there is
// none.
bool KT_String::in(const KTTL::KT_ListVal<KT_String>& list, bool case_sensitive,
                   std::uint32_t* pos) const {
    for (unsigned i = 0; i < list.list_count(); ++i) {
        if (compare(list.at(i), case_sensitive) == 0) {
            if (pos) *pos = i;
            return true;
        }
    }
    return false;
}

long KT_String::as_signed() const {
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
    // The limit is the magnitude of LONG_MIN, one more than LONG_MAX. With a 32-bit long,
    // "-2147483648" is read exactly and "2147483648" is clamped to 2147483647.
    const unsigned long long limit = static_cast<unsigned long long>(LONG_MAX) + 1;
    read_decimal(view(), negative, magnitude, overflow, limit);
    // The lowest value is returned as a constant because its magnitude does not fit into a long
    // and could not be negated.
    if (negative) return magnitude >= limit ? LONG_MIN : -static_cast<long>(magnitude);
    return magnitude > static_cast<unsigned long long>(LONG_MAX) ? LONG_MAX
                                                                 : static_cast<long>(magnitude);
}

unsigned long KT_String::as_unsigned() const {
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
    read_decimal(view(), negative, magnitude, overflow, ULONG_MAX);
    if (overflow) return ULONG_MAX;
    // A minus sign wraps around as in wcstoul: "-1" gives ULONG_MAX. An overflow was answered
    // before, with or without a sign.
    return negative ? static_cast<unsigned long>(0 - magnitude)
                    : static_cast<unsigned long>(magnitude);
}

double KT_String::as_real() const {
    std::string ascii;
    for (char16_t c : view()) {
        // strtod needs narrow text, and no ASCII number continues past a unit of 0x80 or above, so
        // the copy stops there. Text that does not start with a number gives 0.
        if (c == 0 || c >= 0x80) break;
        ascii.push_back(static_cast<char>(c));
    }
    return std::strtod(ascii.c_str(), nullptr);
}

// Empty text leaves the present value in place and still answers true; it does not clear the
// string.
bool KT_String::assign_formatted(const std::u16string& text) {
    if (text.empty()) return true;
    KT_Stat st(assign_concat(text, View()), KT_STAT_AT);
    return st;
}

// The end is exclusive and clamped to the length: part(1, 3) of "hello" is "el", and part(3, 99)
// is "lo". A start at or past the end gives an empty string.
KT_String KT_String::part(std::uint32_t start, std::uint32_t end) const {
    end = std::min(end, length());
    if (start >= length() || end < start) return KT_String();
    return KT_String(view().substr(start, end - start));
}

// Bit 1 of sides trims the front and bit 2 the back, so 3 trims both. A string made up of set
// characters alone becomes empty.
KT_String KT_String::trim(int sides, const char16_t* set) const {
    if (!set) set = _std_space;
    View v = view();
    if (sides & 1) {
        while (!v.empty() && in_set(v.front(), set)) v.remove_prefix(1);
    }
    if (sides & 2) {
        while (!v.empty() && in_set(v.back(), set)) v.remove_suffix(1);
    }
    if (v.size() == length()) return *this;
    return KT_String(v);
}

KT_String KT_String::upper() const {
    std::u16string s(view());
    for (char16_t& c : s) c = upper_unit(c);
    return KT_String(View(s));
}

KT_String KT_String::lower() const {
    std::u16string s(view());
    for (char16_t& c : s) c = lower_unit(c);
    return KT_String(View(s));
}

// Every unit found in the set is exchanged one for one, so the length stays the same; a null set
// changes nothing.
KT_String KT_String::convert(const char16_t* set, char16_t replacement) const {
    if (!set) return *this;
    std::u16string s(view());
    for (char16_t& c : s) {
        if (in_set(c, set)) c = replacement;
    }
    return KT_String(View(s));
}

KT_String KT_String::replace(const KT_String& search, const KT_String& replacement,
                             bool case_sensitive) const {
    // An empty search text would be found at every position without moving on, and the loop below
    // would never end.
    if (search.empty()) return *this;
    const View v = view();
    std::u16string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = find_at(v, search.view(), from, case_sensitive);
        if (at == View::npos) break;
        out.append(v.substr(from, at - from));
        out.append(replacement.view());
        // Continues behind the match in the source, so inserted text is not searched again:
        // replacing "aa" by "a" in "aaa" gives "aa".
        from = at + search.length();
    }
    out.append(v.substr(from));
    return KT_String(View(out));
}

KT_String KT_String::unquot() const {
    const std::uint32_t n = length();
    // Removes one pair of quotes at most. The length test keeps a lone quote from counting as both
    // the opening and the closing one.
    if (n >= 2 && data()[0] == u'"' && data()[n - 1] == u'"') return part(1, n - 1);
    return *this;
}

// Forbidden characters are dropped, not replaced: "a:b?.txt" becomes "ab.txt". The result may be
// empty, which the caller has to expect.
KT_String KT_String::fname() const {
    std::u16string s;
    for (char16_t c : view()) {
        if (!in_set(c, _ign_fname)) s.push_back(c);
    }
    return KT_String(View(s)).trim();
}

// Without keep_empty, empty pieces are dropped. With it they are kept, except that a string
// without any separator gives its one piece only when that piece is not empty. An empty
// separator gives the whole string as one piece.
bool KT_String::parse(KTTL::KT_ListVal<KT_String>& list, const KT_String& separator,
                      bool keep_empty) const {
    list.clear();
    KT_Stat st(KT_STAT_INIT);
    const View v = view();
    // Pieces are trimmed before the test for emptiness, so "a, ,b" split at "," gives a and b, or
    // a, an empty piece and b with keep_empty. After a failed append nothing more is added, and
    // the list keeps what it has.
    auto add = [&](View piece, bool keep) {
        const KT_String t = KT_String(piece).trim();
        if (st && (!t.empty() || keep)) st = list.append(t);
    };
    if (separator.empty()) {
        add(v, false);
        return st;
    }
    std::size_t from = 0;
    bool found = false;
    for (;;) {
        const std::size_t at = v.find(separator.view(), from);
        if (at == View::npos) break;
        found = true;
        add(v.substr(from, at - from), keep_empty);
        from = at + separator.length();
    }
    add(v.substr(from), keep_empty && found);
    return st;
}

// A quote switches quoting on or off and is itself dropped, and a comma inside quotes belongs to
// the field: a,"b,c",d gives a then b,c then d. Fields are not trimmed, and a doubled quote adds
// no quote character.
bool KT_String::parse_csv(KTTL::KT_ListVal<KT_String>& list) const {
    list.clear();
    KT_Stat st(KT_STAT_INIT);
    std::u16string field;
    bool quoted = false;
    for (char16_t c : view()) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            if (st) st = list.append(KT_String(View(field)));
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    // The last field has no comma behind it and is added here, even when empty, as after "a,".
    // Text without a separating comma gives an empty list and still answers true.
    if (st && list.list_count() > 0) st = list.append(KT_String(View(field)));
    return st;
}

// Keeps the low 8 bits of each unit and one byte per unit, zeros included, so the result can hold
// zero bytes and its length must be taken from size().
std::string kt_low_bytes(const KT_String& s) {
    std::string r(s.length(), '\0');
    for (std::uint32_t i = 0; i < s.length(); ++i) r[i] = static_cast<char>(s.data()[i] & 0xFF);
    return r;
}
