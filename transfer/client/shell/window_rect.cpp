#include "transfer/client/shell/window_rect.h"

namespace tarvex {
namespace {

constexpr int kVisible = 30;

// One direction: low/high edges of the rectangle, extent of the screen.
void FitAxis(int& low, int& high, int extent) {
    if (high >= kVisible) {
        if (extent < low + kVisible) {
            const int shift = low - (extent - kVisible);
            low -= shift;
            high -= shift;
        }
    } else {
        const int shift = kVisible - high;
        low += shift;
        high += shift;
    }
    if (high - low < kVisible) high = low + kVisible;
}

}  // namespace

WinRect FitToScreen(WinRect rect, int width, int height) {
    FitAxis(rect.left, rect.right, width);
    FitAxis(rect.top, rect.bottom, height);
    return rect;
}

}  // namespace tarvex
