// The size rules of the pane splitter, apart from any window: the size kept for the existing
// pane when a pane is added, the size a stored record gives a pane, and the first pane's size
// that keeps a fixed pane at its size.
#pragma once

namespace tarvex {

// The smallest size kept for the existing pane when splitting by a catalogue size.
inline constexpr int kMinKeptPane = 60;
// A stored size must lie this far inside the splitter's extent to be used.
inline constexpr int kLoadMargin = 10;

// Adding a pane with catalogue size `entry_size` (negative: a fixed pane of that absolute size)
// to a first pane of size `cur` and minimum `min`: cur - |entry_size| (0 when entry_size is 0);
// below max(min, 60) or above cur: the middle, (cur + min) / 2.
[[nodiscard]] int AddPaneKeptSize(int cur, int min, int entry_size);

// A stored size within an extent: the size when it is above 10 and size + 10 is below the
// extent, else half the extent.
[[nodiscard]] int LoadedPaneSize(int stored, int extent);

// The first pane's size that leaves the fixed pane (not the first) at `fixed_pane` pixels in a
// splitter of `extent` pixels whose bars take `bars`: extent - bars - fixed_pane, at least `min`.
[[nodiscard]] int FirstPaneSizeForFixed(int extent, int bars, int fixed_pane, int min);

}  // namespace tarvex
