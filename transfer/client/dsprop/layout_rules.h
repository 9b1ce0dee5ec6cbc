// The browse-window layout of a data source as the layout page edits it: the display word
// (KT_LayoutInfo::disp_info) split into the default panes, the panes of the data source opened
// beside it and its side, and the rules that keep a protocol log next to its connections.
#pragma once

#include <cstdint>

namespace tarvex {

// The panes, one bit each (bits 0-4 of the default panes, 8-12 of the second data source's).
enum DsPane : std::uint8_t {
    kPaneTree = 0x01,
    kPaneList = 0x02,
    kPaneConnections = 0x04,
    kPaneProtocolLog = 0x08,
    kPaneSubrequests = 0x10,
};
inline constexpr std::uint8_t kPaneAll = 0x1F;
inline constexpr int kPaneCount = 5;

struct DsLayoutWord {
    std::uint8_t panes = 0;   // shown by default
    std::uint8_t second = 0;  // of the data source opened in the same window
    bool left = false;        // the second data source is on the left
};

[[nodiscard]] DsLayoutWord SplitDispInfo(std::uint16_t disp_info);
// An empty pane set is stored as the tree alone.
[[nodiscard]] std::uint16_t JoinDispInfo(const DsLayoutWord& word);
// A protocol log is shown with the connections it belongs to.
[[nodiscard]] std::uint8_t WithLogConnections(std::uint8_t panes);
// The second data source's panes: a local one has neither connections nor protocol log.
[[nodiscard]] std::uint8_t SecondPanes(std::uint8_t panes, bool local);

}  // namespace tarvex
