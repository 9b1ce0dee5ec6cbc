#include "transfer/client/shell/window_rect.h"

#include <algorithm>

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

// One direction of InsideArea: low/high edges of the rectangle and of the area.
void InsideAxis(int& low, int& high, int area_low, int area_high) {
    high = low + std::min(high - low, area_high - area_low);
    const int shift = high > area_high ? area_high - high : low < area_low ? area_low - low : 0;
    low += shift;
    high += shift;
}

}  // namespace

WinRect InsideArea(WinRect rect, const WinRect& area) {
    InsideAxis(rect.left, rect.right, area.left, area.right);
    InsideAxis(rect.top, rect.bottom, area.top, area.bottom);
    return rect;
}

WinRect FitToScreen(WinRect rect, int width, int height) {
    FitAxis(rect.left, rect.right, width);
    FitAxis(rect.top, rect.bottom, height);
    return rect;
}

}  // namespace tarvex
