// The tabs of a sheet tab strip without a window: titles, ids and widths, the equal-width rule,
// their overlapping geometry and which tab a point hits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvex {

struct SheetTab {
    std::string title;
    int id = 0;
    int width = 0;
};

class SheetTabs {
public:
    static constexpr int kOverlap = 7;
    static constexpr int kFirstLeft = 2;
    static constexpr int kHeight = 14;
    static constexpr int kTitlePadding = 20;

    explicit SheetTabs(bool equal_width) : equal_width_(equal_width) {}

    // Appends a tab `text_width` + 20 wide. In equal-width mode with `equalise`, a wider new tab
    // widens every tab to its width, a narrower one takes the widest width. The first tab added
    // becomes the active one.
    void Add(std::string title, int id, int text_width, bool equalise);
    // Sum of the widths, minus 7 for every tab after the first, plus 4; 0 without tabs.
    [[nodiscard]] int TotalWidth() const;
    // Left and right edge of tab i.
    [[nodiscard]] int Left(std::size_t i) const;
    [[nodiscard]] int Right(std::size_t i) const { return Left(i) + tabs_[i].width; }
    // The first tab whose rectangle holds the point (in an overlap, the left one).
    [[nodiscard]] std::optional<std::size_t> HitTest(int x, int y) const;

    [[nodiscard]] const std::vector<SheetTab>& tabs() const { return tabs_; }
    [[nodiscard]] int active_id() const { return active_id_; }
    void set_active_id(int id) { active_id_ = id; }

private:
    bool equal_width_;
    int active_id_ = -1;
    std::vector<SheetTab> tabs_;
};

}  // namespace tarvex
