// Keeping a stored window rectangle usable on the current screen.
#pragma once

namespace tarvex {

struct WinRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const WinRect&, const WinRect&) = default;
};

// Moves the rectangle so that at least a 30-pixel corner lies on a screen of width by height
// (a left edge beyond the right of the screen comes back to width - 30; a right edge left of 30
// moves to 30; the same vertically), then widens and heightens it to at least 30 pixels.
[[nodiscard]] WinRect FitToScreen(WinRect rect, int width, int height);

// The rectangle brought wholly inside area (a screen's available area): first narrowed and
// lowered to the area's size where larger, then moved in by what sticks out on each side. A
// rectangle already inside comes back unchanged.
[[nodiscard]] WinRect InsideArea(WinRect rect, const WinRect& area);

}  // namespace tarvex
