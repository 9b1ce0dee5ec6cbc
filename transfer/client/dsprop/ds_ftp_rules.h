// Rules of the FTP protocol pages that do not need a window: the two three-state LIST boxes and
// their bits, the radio buttons of the data-connection mode, and the port ranges the PORT
// command may use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facade/kt_view_options.h"

namespace tarvex {

// A three-state check box as the LIST boxes use it.
enum class TriState { Clear = 0, Checked = 1, Third = 2 };

// LIST_PARAMS bits: "-a" checked 1, third state 4; "-L" checked 2, third state 8.
struct ListBoxes {
    TriState all = TriState::Clear;    // "All files (-a)"
    TriState links = TriState::Clear;  // "Resolve links (-L)"
};

// A box is checked when its "checked" bit is set, else in the third state when its third-state
// bit is set, else clear.
[[nodiscard]] ListBoxes ListBoxesOfFlags(std::uint8_t flags);
// The flags from the two boxes alone; no other bit is kept.
[[nodiscard]] std::uint8_t ListFlagsOfBoxes(const ListBoxes& boxes);

// The data-connection radio buttons in their order: "Automatic", "Passive", "Normal". A stored
// mode outside 1-3 shows "Automatic".
[[nodiscard]] int ConnModeButton(int stored_mode);
[[nodiscard]] KT_FTP_CONN_MODE ConnModeOfButton(int button);

// Ports the PORT command may be limited to.
inline constexpr unsigned kPortRangeMin = 256;
inline constexpr unsigned kPortRangeMax = 65535;

// Whether the range can be added to the listed ones: first <= last, first at least
// kPortRangeMin, last at most kPortRangeMax, and no listed range holds it whole.
[[nodiscard]] bool CanAddPortRange(const std::vector<KT_PortInt>& listed, unsigned first,
                                   unsigned last);
// A port typed into a range edit: digits only (blanks around allowed), nullopt otherwise or
// above 65535.
[[nodiscard]] std::optional<unsigned> ParsePort(std::u16string_view text);
// The ranges as the record stores them: "first-last" joined with ",".
[[nodiscard]] std::u16string PortRangesText(const std::vector<KT_PortInt>& ranges);

}  // namespace tarvex
