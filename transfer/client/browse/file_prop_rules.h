// The rules of the file properties sheet without windows: which permission bits an entry's
// access text sets, the three-state boxes merged over a selection (set, cleared, or mixed:
// each file keeps its own bit), the value and mask the boxes give, the octal texts of the
// value and mask fields, and whether a permission change follows from the sheet at all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex {

// The attribute bits of the local file attributes' page.
inline constexpr std::uint32_t kLocalReadOnly = 0x01;
inline constexpr std::uint32_t kLocalHidden = 0x02;

// One box of a permission page: its bit in the value and mask, its text and the object name by
// which the page and tests find its box.
struct PermBox {
    std::uint32_t bit;
    const char* label;
    const char* name;
};

// A permission page of the file properties sheet: its boxes in screen order (owner, group and
// others read/write/execute, then the special bits; or the attributes), and whether they are the
// local file attributes (read-only and hidden, read from a mode text or a short attribute text and
// the name) rather than mode bits.
struct PermPage {
    std::span<const PermBox> boxes;
    bool attributes = false;
};

// The pages a protocol's row names: the Unix bits with set-UID, set-GID and sticky, the nine
// Unix bits alone, and the local file attributes (read-only, hidden).
extern const PermPage kUnixModePage;
extern const PermPage kUnixPermPage;
extern const PermPage kAttributePage;

// What the file properties sheet of a protocol's entries shows besides their name, folder, type,
// time and size: the server's name, the owner and group its listings give, and on the second page
// the permission boxes (its caption "Attributes" for the local file attributes, else
// "Permissions"), shown when some selected entry carries an access text or none is selected; no
// page of boxes: the locks its listings reported (WebDAV), always shown.
struct FilePropForm {
    bool server = false;
    bool owner = false;
    const PermPage* permissions = nullptr;
};

// A box's state: not decided yet (no entry contributed), cleared, set, or mixed.
enum class PermBoxState : std::int8_t { kUndecided = -1, kCleared = 0, kSet = 1, kMixed = 2 };

inline constexpr std::size_t kMaxPermBoxes = 12;

// The boxes of a page in screen order.
[[nodiscard]] std::vector<PermBox> PermBoxesOf(const PermPage& page);
// Every bit of a page OR-ed together (07777, 0777, 03).
[[nodiscard]] std::uint32_t AllPermBits(const PermPage& page);

// The bits an access text sets on a page, or nothing when the text does not describe the
// entry: a Unix text needs at least 10 characters and only its first 10 are read (listings
// append "." or "+" for security contexts and ACLs). A local entry is read-only when its mode
// text denies the owner writing (a short attribute text such as "RH--" is searched for R and
// H) and hidden when its name starts with a dot.
[[nodiscard]] std::optional<std::uint32_t> PermBitsOfAccessText(const PermPage& page,
                                                                std::u16string_view text,
                                                                std::u16string_view name = {});

// The boxes of a page over a selection.
class PermStates {
public:
    explicit PermStates(const PermPage& page);

    const PermPage& page() const { return *page_; }
    std::size_t size() const { return boxes_.size(); }
    const PermBox& box(std::size_t i) const { return boxes_[i]; }
    PermBoxState state(std::size_t i) const { return states_[i]; }
    void set_state(std::size_t i, PermBoxState s) { states_[i] = s; }

    // Merges one entry's access text; returns false (and changes nothing) when the text does
    // not describe the entry.
    bool Merge(std::u16string_view access_text, std::u16string_view name = {});
    // The value is the OR of the set boxes; the mask covers the decided boxes (set or
    // cleared), so neither mixed nor undecided boxes change a file's bit.
    std::uint32_t value() const;
    std::uint32_t mask() const;
    // Sets every box from a value and mask: mixed where the mask lacks the bit.
    void SetFromValueMask(std::uint32_t value, std::uint32_t mask);

private:
    const PermPage* page_;
    std::vector<PermBox> boxes_;
    std::array<PermBoxState, kMaxPermBoxes> states_{};
};

// The octal number at the start of a text (leading blanks skipped); 0 when none. Digits past
// 32 bits are ignored.
[[nodiscard]] std::uint32_t ParseOctalPrefix(std::u16string_view text);
// A value in octal, without a leading zero ("0" for zero).
[[nodiscard]] std::string OctalText(std::uint32_t value);

// The mode change the local page's attributes ask for: read-only decided clears or sets the
// owner's write permission and nothing else; hidden (a name's leading dot) is no mode bit.
struct LocalModeChange {
    std::uint32_t value = 0;
    std::uint32_t mask = 0;
};
[[nodiscard]] LocalModeChange LocalModeOfAttributes(std::uint32_t value, std::uint32_t mask);
// The name a local entry takes to be hidden (a leading dot added) or shown (its leading dots
// taken away); the name itself when it already is, and empty when no name is left.
[[nodiscard]] std::u16string LocalNameHidden(std::u16string_view name, bool hidden);

// Whether the sheet's result changes any permission: the edited value and mask against those
// the sheet started with. Bits outside a mask do not count.
[[nodiscard]] bool PermissionsChanged(std::uint32_t start_value, std::uint32_t start_mask,
                                      std::uint32_t edited_value, std::uint32_t edited_mask);

// The text shared by every entry of a selection, else empty (empty for no entries).
[[nodiscard]] std::u16string CommonText(const std::vector<std::u16string>& texts);

}  // namespace tarvex
