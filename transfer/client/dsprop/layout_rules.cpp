/*
 * Packs two pane sets and a side flag into one 16-bit word, unpacks them, and adjusts pane sets
 * that hold a protocol log.
 */
#include "transfer/client/dsprop/layout_rules.h"

namespace tarvex {

DsLayoutWord SplitDispInfo(std::uint16_t disp_info) {
    return {.panes = static_cast<std::uint8_t>(disp_info & kPaneAll),
            .second = static_cast<std::uint8_t>((disp_info >> 8) & kPaneAll),
            .left = (disp_info & 0x8000) != 0};
}

std::uint16_t JoinDispInfo(const DsLayoutWord& word) {
    // Bits outside kPaneAll are dropped, and 0x80 in the second byte lands on bit 15: panes 0,
    // second 0x02 and left give 0x8201.
    const unsigned panes = (word.panes & kPaneAll) != 0 ? (word.panes & kPaneAll) : kPaneTree;
    unsigned second = (word.second & kPaneAll) != 0 ? (word.second & kPaneAll) : kPaneTree;
    if (word.left) second |= 0x80;
    return static_cast<std::uint16_t>((second << 8) | panes);
}

std::uint8_t WithLogConnections(std::uint8_t panes) {
    if ((panes & kPaneProtocolLog) != 0) panes |= kPaneConnections;
    return panes;
}

std::uint8_t SecondPanes(std::uint8_t panes, bool local) {
    // For panes 0x0B a local source gives 0x03, any other 0x0F.
    if (local) return static_cast<std::uint8_t>(panes & ~(kPaneConnections | kPaneProtocolLog));
    return WithLogConnections(panes);
}

}  // namespace tarvex
