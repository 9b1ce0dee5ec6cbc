// Pane records: one per pane of a window's nested splitters, depth first, each the pane's size
// (u32), its class name (u32 character count, UTF-16LE), its side (u32), the length (u32) and the
// bytes of the pane's own state. The records follow each other without a count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KT_Storage;

namespace tarvex {

struct PaneRecord {
    std::uint32_t size = 0;
    std::u16string class_name;
    std::uint32_t side = 0;
    std::string data;
    friend bool operator==(const PaneRecord&, const PaneRecord&) = default;
};

// A list of pane records handed on its own (the main window's layout) is read only up to this.
inline constexpr std::size_t kPaneRecordsCap = 1024 * 1024;
// Class names of panes are short identifiers; a longer one marks a damaged record.
inline constexpr std::size_t kMaxPaneClassName = 256;

// False when a field could not be written whole.
[[nodiscard]] bool WritePaneRecord(KT_Storage& storage, const PaneRecord& record);

// Every record up to the end of `bytes`. A record cut short, an empty or over-long class name or
// a data length beyond the bytes left makes the whole list damaged: nullopt, and nothing of it is
// applied. So does a list longer than kPaneRecordsCap. An empty input is an empty list.
[[nodiscard]] std::optional<std::vector<PaneRecord>> ReadPaneRecords(std::string_view bytes);

}  // namespace tarvex
