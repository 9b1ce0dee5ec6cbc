/*
 * Translates between access texts, permission bits, three-state boxes and the octal fields. Each
 * selected entry's text becomes bits through PermBitsOfAccessText, and PermStates::Merge folds
 * those into one state per box; value() and mask() then give the result, which PermissionsChanged
 * can compare with the starting pair. For the local attributes, LocalModeOfAttributes and
 * LocalNameHidden split that result into a mode change and a new name. Value and mask belong
 * together: a value bit counts only where the mask has it.
 */
#include "transfer/client/browse/file_prop_rules.h"

#include <span>

namespace tarvex {

namespace {

// The order matters beyond the screen: kUnixPermPage takes the first nine entries, so the special
// bits must stay last. The twelve entries also fill kMaxPermBoxes; a longer table needs a larger
// limit, as PermStates keeps its states in an array of that size.
constexpr PermBox kUnixBoxes[] = {
    {0400, "Read", "ownerRead"},  {0200, "Write", "ownerWrite"}, {0100, "Execute", "ownerExecute"},
    {040, "Read", "groupRead"},   {020, "Write", "groupWrite"},  {010, "Execute", "groupExecute"},
    {04, "Read", "othersRead"},   {02, "Write", "othersWrite"},  {01, "Execute", "othersExecute"},
    {04000, "Set UID", "setUid"}, {02000, "Set GID", "setGid"},  {01000, "Sticky", "sticky"},
};
// A local file has no system or archive attribute here: read-only is the owner's write
// permission, hidden a leading dot in the name.
constexpr PermBox kLocalBoxes[] = {{kLocalReadOnly, "Read-only", "readOnly"},
                                   {kLocalHidden, "Hidden", "hidden"}};

char16_t Upper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c;
}

// The character passed as `upper` must already be a capital, since only the text's side is
// converted.
bool HasUpper(std::u16string_view s, char16_t upper) {
    for (char16_t c : s)
        if (Upper(c) == upper) return true;
    return false;
}

bool Has(std::u16string_view s, char16_t c) {
    return s.find(c) != std::u16string_view::npos;
}

// Needs at least 10 characters, which both callers check. The first one, the entry's kind, is
// skipped. "-rwsr-xr-x" gives 04755.
std::uint32_t UnixBits(std::u16string_view text) {
    const std::u16string_view owner = text.substr(1, 3);
    const std::u16string_view group = text.substr(4, 3);
    const std::u16string_view others = text.substr(7, 3);
    std::uint32_t bits = 0;
    if (HasUpper(owner, u'R')) bits |= 0400;
    if (HasUpper(owner, u'W')) bits |= 0200;
    // Case matters here: a lower-case "s" means execute plus the special bit, a capital "S" the
    // special bit alone. The tests for 04000, 02000 and 01000 below accept either case.
    if (HasUpper(owner, u'X') || Has(owner, u's')) bits |= 0100;
    if (HasUpper(group, u'R')) bits |= 040;
    if (HasUpper(group, u'W')) bits |= 020;
    if (HasUpper(group, u'X') || Has(group, u's')) bits |= 010;
    if (HasUpper(others, u'R')) bits |= 04;
    if (HasUpper(others, u'W')) bits |= 02;
    if (HasUpper(others, u'X') || Has(others, u't')) bits |= 01;
    if (HasUpper(owner, u'S')) bits |= 04000;
    if (HasUpper(group, u'S')) bits |= 02000;
    if (HasUpper(others, u'T')) bits |= 01000;
    return bits;
}

}  // namespace

const PermPage kUnixModePage{.boxes = kUnixBoxes};
const PermPage kUnixPermPage{.boxes = std::span<const PermBox>(kUnixBoxes).first(9)};
const PermPage kAttributePage{.boxes = kLocalBoxes, .attributes = true};

std::vector<PermBox> PermBoxesOf(const PermPage& page) {
    return {page.boxes.begin(), page.boxes.end()};
}

std::uint32_t AllPermBits(const PermPage& page) {
    std::uint32_t all = 0;
    for (const PermBox& b : page.boxes) all |= b.bit;
    return all;
}

// On the attribute page the length picks the reading, and a result always comes back, even for an
// empty text. "-r--r--r--" with the name ".profile" gives both bits, 03.
std::optional<std::uint32_t> PermBitsOfAccessText(const PermPage& page, std::u16string_view text,
                                                  std::u16string_view name) {
    if (page.attributes) {
        std::uint32_t bits = 0;
        if (text.size() >= 10) {
            // The mode text a local listing carries: read-only when the owner may not write.
            if (!(UnixBits(text.substr(0, 10)) & 0200)) bits |= kLocalReadOnly;
        } else {
            // The short attribute text of a file search ("RH--").
            if (HasUpper(text, u'R')) bits |= kLocalReadOnly;
            if (HasUpper(text, u'H')) bits |= kLocalHidden;
        }
        if (!name.empty() && name.front() == u'.' && name != u"." && name != u"..")
            bits |= kLocalHidden;
        return bits;
    }
    if (text.size() < 10) return std::nullopt;
    // Drops bits the page has no box for: on the nine-box page 04755 becomes 0755.
    return UnixBits(text.substr(0, 10)) & AllPermBits(page);
}

// Keeps a pointer to the page, so the page must outlive this object.
PermStates::PermStates(const PermPage& page) : page_(&page), boxes_(PermBoxesOf(page)) {
    // Needed because the array's zero start would mean kCleared, and the first merged entry could
    // then produce kMixed.
    states_.fill(PermBoxState::kUndecided);
}

// The first entry decides each box, later ones confirm or mix it. kMixed is final while merging,
// as no entry's own state equals it. On the twelve-box page, 0644 then 0600 leaves group and
// others read mixed: value 0600, mask 07733.
bool PermStates::Merge(std::u16string_view access_text, std::u16string_view name) {
    const std::optional<std::uint32_t> bits = PermBitsOfAccessText(*page_, access_text, name);
    if (!bits) return false;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const PermBoxState mine =
            (*bits & boxes_[i].bit) ? PermBoxState::kSet : PermBoxState::kCleared;
        PermBoxState& s = states_[i];
        if (s == PermBoxState::kUndecided)
            s = mine;
        else if (s != mine)
            s = PermBoxState::kMixed;
    }
    return true;
}

std::uint32_t PermStates::value() const {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (states_[i] == PermBoxState::kSet) v |= boxes_[i].bit;
    return v;
}

std::uint32_t PermStates::mask() const {
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (states_[i] == PermBoxState::kSet || states_[i] == PermBoxState::kCleared)
            m |= boxes_[i].bit;
    return m;
}

// No box is left undecided, and value bits outside the mask are dropped: value 0644 with mask 0700
// reads back as 0600.
void PermStates::SetFromValueMask(std::uint32_t value, std::uint32_t mask) {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const std::uint32_t bit = boxes_[i].bit;
        states_[i] = !(mask & bit)   ? PermBoxState::kMixed
                     : (value & bit) ? PermBoxState::kSet
                                     : PermBoxState::kCleared;
    }
}

// Stops at the first character that is not an octal digit, so "689" gives 6.
std::uint32_t ParseOctalPrefix(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    std::uint64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'7'; ++i) {
        // Cannot overflow: v is at most 32 bits wide before each step, leaving ample space in 64
        // for three more.
        v = v * 8 + std::uint64_t(text[i] - u'0');
        if (v > 0xFFFFFFFFu) v &= 0xFFFFFFFFu;  // keep the low 32 bits of an overlong text
    }
    return std::uint32_t(v);
}

std::string OctalText(std::uint32_t value) {
    // The loop below would yield an empty text for zero. It takes the lowest digit first, so each
    // goes in at the front: 420 gives 4, 4, 6 and reads "644".
    if (value == 0) return "0";
    std::string s;
    for (; value; value >>= 3) s.insert(s.begin(), char('0' + (value & 7)));
    return s;
}

LocalModeChange LocalModeOfAttributes(std::uint32_t value, std::uint32_t mask) {
    LocalModeChange change;
    if (mask & kLocalReadOnly) {
        change.mask = 0200;
        // The sense is reversed: read-only set means the write bit is cleared. With read-only
        // undecided, mask stays 0 and no mode bit changes.
        change.value = (value & kLocalReadOnly) ? 0 : 0200;
    }
    return change;
}

std::u16string LocalNameHidden(std::u16string_view name, bool hidden) {
    if (name == u"." || name == u"..") return std::u16string(name);
    const bool is_hidden = !name.empty() && name.front() == u'.';
    if (is_hidden == hidden) return std::u16string(name);
    if (hidden) return u"." + std::u16string(name);
    // Every leading dot has to go, as one left over would keep the name hidden: "..cfg" becomes
    // "cfg". A name of dots alone, such as "...", gives an empty text the caller must handle.
    const std::size_t first = name.find_first_not_of(u'.');
    return first == std::u16string_view::npos ? std::u16string()
                                              : std::u16string(name.substr(first));
}

bool PermissionsChanged(std::uint32_t start_value, std::uint32_t start_mask,
                        std::uint32_t edited_value, std::uint32_t edited_mask) {
    // A differing mask is a change by itself, even with equal values, since a box then moved
    // between decided and mixed.
    return start_mask != edited_mask || (start_value & start_mask) != (edited_value & edited_mask);
}

// An empty result can mean differing texts or texts that are all empty; callers cannot tell these
// apart.
std::u16string CommonText(const std::vector<std::u16string>& texts) {
    if (texts.empty()) return {};
    for (const std::u16string& t : texts)
        if (t != texts.front()) return {};
    return texts.front();
}

}  // namespace tarvex
