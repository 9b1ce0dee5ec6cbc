// A frame window's transparency settings, the fading rules and the frame record that the
// window layouts carry (always-on-top byte, then mode, minimum opacity, speed and hold time as
// little-endian u32).
#pragma once

#include <cstdint>

class KT_Storage;

namespace tarvex {

enum class TransparencyMode : std::uint32_t { Off = 0, Fixed = 1, Automatic = 2 };

inline constexpr int kOpaque = 255;
// Fading never goes below this opacity, whatever the minimum says.
inline constexpr int kFadeFloor = 40;
inline constexpr int kFadeDecrement = 5;

struct FrameRecord {
    bool always_on_top = false;
    std::uint32_t mode = 0;  // TransparencyMode; other values read as they are and act as Off
    std::uint32_t min_opacity = 40;
    std::uint32_t speed = 1;  // 1 or more; a stored 0 reads as 1
    std::uint32_t hold_seconds = 5;
    friend bool operator==(const FrameRecord&, const FrameRecord&) = default;
};

// Period of the fade timer: 750 / speed milliseconds, at most 250 (speed 0 counts as 1).
[[nodiscard]] int FadePeriodMs(std::uint32_t speed);

// One tick of automatic fading: opaque while the pointer is over the window; after the hold time
// 5 less per tick down to the larger of the minimum and 40; else unchanged.
[[nodiscard]] int FadeStep(int opacity, int min_opacity, bool pointer_inside, bool hold_over);

// The commands every frame offers, and what their states depend on.
enum class FrameCommand { AlwaysOnTop, Transparency, Find, FindNext, NextPane, PrevPane };

struct FrameFacts {
    int leaf_panes = 0;  // the leaf panes of the frame's splitter, nested frames included
    bool always_on_top = false;
    TransparencyMode mode = TransparencyMode::Off;
    bool can_find = false;  // the focus is a tree or a list with at least one item
    bool has_search_text = false;
};

struct FrameCommandState {
    bool enabled = false;
    bool checked = false;
};

// Always on Top and Transparency are always enabled and checked while on; Find needs a tree or
// list with items, Find Next also a search text; moving between panes needs two panes.
[[nodiscard]] FrameCommandState FrameCommandRule(FrameCommand command, const FrameFacts& facts);

// Writes the record; false when a field could not be written whole.
[[nodiscard]] bool WriteFrameRecord(KT_Storage& storage, const FrameRecord& record);
// Reads the fields in order into `record` (which keeps the values of the fields not reached);
// false as soon as one is short. A speed of 0 reads as 1.
[[nodiscard]] bool ReadFrameRecord(KT_Storage& storage, FrameRecord& record);

}  // namespace tarvex
