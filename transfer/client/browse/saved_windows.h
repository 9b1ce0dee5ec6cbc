// The browse windows saved at exit: each as the file-manager ids of its two sides and its layout
// word, stored as the binary value "BrWnds" of the client's Init key. Stored form, little-endian
// and without a tag: a u32 count, then per window the left id and the right id in the binary form
// of KT_FileManId and the u16 layout word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_ds_id.h"

namespace tarvex {

inline constexpr const char* kSavedWindowsKey = "Software\\Kestrum\\Tarvex\\Init";
inline constexpr const char* kSavedWindowsValue = "BrWnds";
// A stored value longer than this is not read.
inline constexpr std::size_t kSavedWindowsCap = 1048576;

struct SavedBrowseWindow {
    KT_FileManId left;
    KT_FileManId right;  // empty for a window with one side
    std::uint16_t layout = 0;
};

// nullopt when a record could not be written.
[[nodiscard]] std::optional<std::string> WriteSavedWindows(
    const std::vector<SavedBrowseWindow>& windows);
// The records read before the first one that is cut short or damaged; `complete` tells whether
// the whole value was read. A value over the cap reads as empty and complete (it is ignored).
[[nodiscard]] std::vector<SavedBrowseWindow> ReadSavedWindows(std::string_view bytes,
                                                              bool& complete);

}  // namespace tarvex
