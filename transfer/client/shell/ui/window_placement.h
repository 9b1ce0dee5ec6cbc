// A window's normal position in the registry store: "X1", "Y1", "X2", "Y2" under the window's
// layout key, brought back inside the screen's available area.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/client/panes/pane_record.h"

#include "transfer/client/shell/window_rect.h"

class QWidget;

namespace tarvex {

class CInnerFrm;

// False at the first value that cannot be written.
bool SaveWindowPlacement(const QWidget* window, std::string_view key);
// The stored rectangle fitted to a screen of width by height; nullopt when a value is missing.
[[nodiscard]] std::optional<WinRect> ReadWindowPlacement(std::string_view key, int width,
                                                         int height);
// Reads the rectangle for the window's screen, brings it wholly inside the screen's available
// area (moved, and shrunk where larger) and places the window there without activating it
// (first one pixel smaller, then at the full size, so it lays itself out); once the window is
// shown and its frame known, the frame is brought inside too. False when nothing is stored.
bool RestoreWindowPlacement(QWidget* window, std::string_view key);

// A frame's layout blob: whether its tool bar and status bar are shown (a missing bar counts as
// shown), its frame record, and the pane records of its splitter, or `pending` (the stored
// records, kept as they are) while its panes have not been placed yet. nullopt when a part
// cannot be written.
[[nodiscard]] std::optional<std::string> FrameLayoutBytes(const CInnerFrm& frame,
                                                          const QWidget* tool_bar,
                                                          const QWidget* status_bar,
                                                          const std::vector<PaneRecord>* pending);

}  // namespace tarvex
