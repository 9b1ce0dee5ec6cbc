/*
 * Lays tabs out left to right, each overlapping its neighbour. Only widths are stored; edges are
 * summed from them on demand, so widening earlier tabs in Add moves the later ones without further
 * updates.
 */
#include "transfer/client/shell/sheet_tabs.h"

#include <algorithm>

namespace tarvex {

void SheetTabs::Add(std::string title, int id, int text_width, bool equalise) {
    int width = text_width + kTitlePadding;
    if (equal_width_ && equalise && !tabs_.empty()) {
        const int widest =
            std::max_element(tabs_.begin(), tabs_.end(), [](const SheetTab& a, const SheetTab& b) {
                return a.width < b.width;
            })->width;
        // With tabs 60 wide, a new width of 70 widens them all to 70, and one of 50 becomes 60.
        if (width > widest) {
            for (SheetTab& tab : tabs_) tab.width = width;
        } else {
            width = widest;
        }
    }
    tabs_.push_back({.title = std::move(title), .id = id, .width = width});
    if (active_id_ == -1) active_id_ = id;
}

int SheetTabs::TotalWidth() const {
    if (tabs_.empty()) return 0;
    // Widths 60 and 50 give 4 + 110 - 7 = 107: the right edge of the last tab, 105, plus a margin
    // of 2 like the one on the left.
    int total = 4;
    for (const SheetTab& tab : tabs_) total += tab.width;
    return total - kOverlap * static_cast<int>(tabs_.size() - 1);
}

int SheetTabs::Left(std::size_t i) const {
    int left = kFirstLeft;
    for (std::size_t k = 0; k < i; ++k) left += tabs_[k].width - kOverlap;
    return left;
}

std::optional<std::size_t> SheetTabs::HitTest(int x, int y) const {
    if (y < 0 || y >= kHeight) return std::nullopt;
    // Right edges are exclusive. With those widths tab 0 covers 2 to 61 and tab 1 starts at 55, so
    // x = 57 hits tab 0.
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (x >= Left(i) && x < Right(i)) return i;
    return std::nullopt;
}

}  // namespace tarvex
