/*
 * Converts between the stored FTP settings and what the pages show, and checks port input. The
 * functions keep no state. The LIST and connection-mode conversions come in pairs over shared
 * constants, so each pair must change together.
 */
#include "transfer/client/dsprop/ds_ftp_rules.h"

#include <array>
#include <string>

namespace tarvex {
namespace ftp_rules {

struct ListBit {
    std::uint8_t checked;
    std::uint8_t third;
};

// The four masks share no bit, so the results for both boxes can be joined with OR.
constexpr ListBit kAllBits{.checked = 1, .third = 4};
constexpr ListBit kLinkBits{.checked = 2, .third = 8};

TriState StateOf(std::uint8_t flags, const ListBit& bit) {
    // The checked bit wins when both are set: flags 5 show "-a" as Checked, and writing that back
    // gives 1.
    if (flags & bit.checked) return TriState::Checked;
    if (flags & bit.third) return TriState::Third;
    return TriState::Clear;
}

std::uint8_t BitsOf(TriState state, const ListBit& bit) {
    switch (state) {
        case TriState::Checked:
            return bit.checked;
        case TriState::Third:
            return bit.third;
        case TriState::Clear:
            break;
    }
    return 0;
}

// Radio order of the data-connection page.
constexpr std::array<KT_FTP_CONN_MODE, 3> kConnButtons{KT_FTP_AUTO, KT_FTP_PASSIVE, KT_FTP_ACTIVE};

}  // namespace ftp_rules

ListBoxes ListBoxesOfFlags(std::uint8_t flags) {
    // Flags 9 (1 + 8) give all Checked and links Third.
    return ListBoxes{.all = ftp_rules::StateOf(flags, ftp_rules::kAllBits),
                     .links = ftp_rules::StateOf(flags, ftp_rules::kLinkBits)};
}

std::uint8_t ListFlagsOfBoxes(const ListBoxes& boxes) {
    return static_cast<std::uint8_t>(ftp_rules::BitsOf(boxes.all, ftp_rules::kAllBits) |
                                     ftp_rules::BitsOf(boxes.links, ftp_rules::kLinkBits));
}

int ConnModeButton(int stored_mode) {
    for (std::size_t i = 0; i < ftp_rules::kConnButtons.size(); ++i) {
        if (ftp_rules::kConnButtons[i] == stored_mode) return static_cast<int>(i);
    }
    return 0;
}

KT_FTP_CONN_MODE ConnModeOfButton(int button) {
    if (button < 0 || button >= static_cast<int>(ftp_rules::kConnButtons.size()))
        return KT_FTP_AUTO;
    return ftp_rules::kConnButtons[static_cast<std::size_t>(button)];
}

bool CanAddPortRange(const std::vector<KT_PortInt>& listed, unsigned first, unsigned last) {
    if (last < first || first < kPortRangeMin || last > kPortRangeMax) return false;
    for (const KT_PortInt& row : listed) {
        // Only full containment refuses a range. With 1000-2000 listed, 1500-1800 is refused, but
        // 1500-2500 and 500-3000 are accepted.
        if (row.first <= first && last <= row.last) return false;
    }
    return true;
}

std::optional<unsigned> ParsePort(std::u16string_view text) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    // Five digits reach at most 99999, so the sum cannot overflow; "00080" gives 80, while
    // "000080" is refused.
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - u'0');
    }
    // Small ports such as 0 pass here; the lower limit is applied in CanAddPortRange.
    if (value > kPortRangeMax) return std::nullopt;
    return value;
}

std::u16string PortRangesText(const std::vector<KT_PortInt>& ranges) {
    std::string out;
    for (const KT_PortInt& r : ranges) {
        // Ranges 1000-2000 and 3000-3000 give "1000-2000,3000-3000"; an empty list gives empty
        // text.
        if (!out.empty()) out += ',';
        out += std::to_string(r.first) + '-' + std::to_string(r.last);
    }
    return std::u16string(out.begin(), out.end());
}

}  // namespace tarvex
