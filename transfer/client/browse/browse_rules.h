// The browse window's rules without windows: the layout word (which panes each side shows and
// whether the sides are swapped), the window's first size and the cascade of new windows, the
// registry key of a stored layout per pair of data sources, the "BrowseSave" modes, and the
// texts a side shows (server names made inert, local shortcut names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/kt_ds_id.h"
#include "core/kt_string.h"

namespace tarvex {

// ---- the layout word: low byte side 1, high byte side 2; bit 15 shows side 2 on the left.

enum class BrowsePane : std::uint8_t {
    kTree = 0x01,
    kList = 0x02,
    kConnections = 0x04,
    kProtocolLog = 0x08,  // brings the connections pane with it
    kSubrequests = 0x10,
};

inline constexpr std::uint16_t kLayoutSwapSides = 0x8000;

// The byte of a side (1 or 2) with bit 7 cleared; 0 for any other side number.
[[nodiscard]] std::uint8_t SideByte(std::uint16_t word, int side);
// The panes a side's byte selects, in the order tree, list, connections (0x04 or 0x08),
// protocol log, subrequests.
[[nodiscard]] std::vector<BrowsePane> PanesOfMask(std::uint8_t mask);
// The pane a side is created with first: the first of its list, else the tree.
[[nodiscard]] BrowsePane FirstPaneOfMask(std::uint8_t mask);
// True when the side's byte has no list pane; false for side numbers other than 1 and 2.
[[nodiscard]] bool IsListHidden(std::uint16_t word, int side);

// ---- the first size of a window

struct BrowseSize {
    int tree = 0;
    int list = 0;
    int width = 0;
    int height = 0;
};

// For a screen of width by height: tree and list widths (a single side gets more), the width of
// the shown panes of the valid sides (at least twice the tree), the height (at least 550).
[[nodiscard]] BrowseSize BrowseWindowSize(int screen_width, int screen_height, std::uint16_t word,
                                          bool left_valid, bool right_valid);
// The size within `width` (the screen's free area) when that is less than the panes ask: the
// trees give way first, each to `least_tree` (a narrower one keeps its width), so that the lists
// keep what they ask for and show their columns; the panes share what there is in proportion.
[[nodiscard]] BrowseSize NarrowBrowseSize(BrowseSize size, int width, std::uint16_t word,
                                          bool left_valid, bool right_valid, int least_tree);

// ---- the cascade of new windows

struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive
};

// Where the next browse window goes. Each created window moves it on by the caption height in
// both directions; it starts over when the last browse window is gone. The first window, and one
// that would leave the work area, goes back to the work area's top (and, when needed, its left).
class BrowseCascade {
public:
    // The platform's "default position" values the cascade starts from.
    static constexpr std::int64_t kStartX = -0x80000000LL;
    static constexpr std::int64_t kStartY = 0x7FFFFFFFLL;

    // The place of a window of that size inside the work area; the cascade follows it.
    struct Point {
        int x = 0;
        int y = 0;
    };
    Point Place(const WorkArea& area, int width, int height);
    void WindowCreated(int caption_height);
    // The number of windows left after one was destroyed.
    void WindowDestroyed(int windows_left);

    [[nodiscard]] std::int64_t x() const { return x_; }
    [[nodiscard]] std::int64_t y() const { return y_; }

private:
    std::int64_t x_ = kStartX;
    std::int64_t y_ = kStartY;
};

// ---- stored layouts

inline constexpr const char* kBrowseLayoutRoot = "Software\\Kestrum\\Tarvex\\LayoutWnd-Browse";

// "<type>: <name1> <name2> <name3>" for a valid id, else empty.
[[nodiscard]] KT_String DsLayoutText(const KT_DsId& id);
// The left text and the right text, joined by ", " when both are there. Sides A and B give
// another key than B and A.
[[nodiscard]] KT_String BrowseLayoutKey(const KT_DsId& left, const KT_DsId& right);
// The registry key of a layout key: one key below kBrowseLayoutRoot (a backslash of a name would
// open a key further down, so it is written as "/"); empty for an empty layout key.
[[nodiscard]] std::string BrowseLayoutRegKey(const KT_String& layout_key);

// The "UI" value "BrowseSave": 0 nothing is loaded or saved, 1 everything, 2 the layout without
// the stored always-on-top and transparency settings.
struct BrowseSaveMode {
    bool load_save = true;
    bool apply_frame = true;
};
[[nodiscard]] BrowseSaveMode BrowseSaveModeOf(std::uint32_t value);

// ---- colours of entries (Windows colour values 0x00BBGGRR)

// The colour lightened by `amount` percent of white's length, each component kept within 255.
[[nodiscard]] std::uint32_t LightenColor(std::uint32_t colour, int amount);
// The text colour of an entry: by its listing state (1 failed red, 2 queued orange, 3 listing
// green) or as a link (teal); otherwise the pane's text colour, or `colour` when the pane has the
// focus. A folder being listed again (2) or queued (3) lightens it.
[[nodiscard]] std::uint32_t EntryTextColor(std::uint32_t status, bool link, std::uint32_t colour,
                                           std::uint32_t pane_colour, bool focus,
                                           int listing_state);

// ---- texts

// Control characters (C0, DEL, C1) and the bidirectional controls made visible and inert: C0
// and DEL as their control pictures (U+2400...), the others as U+FFFD.
[[nodiscard]] KT_String InertText(const KT_String& text);
// The name a side shows for an entry: a local shortcut without its ".lnk" (any case) when the
// name is longer than that ending; remote names unchanged.
[[nodiscard]] KT_String DisplayName(const KT_String& name, bool local);

// ---- the text colour of an entry in the list and the tree (colour values 0x00BBGGRR)

// The colour moved towards white: its length as a vector of red, green and blue (each taken as at
// least 1) grows by `amount` percent of white's length, each part limited to 0-255.
[[nodiscard]] std::uint32_t LightenColour(std::uint32_t colour, int amount);

// The colour an entry is written in: a failed entry red, a queued one orange, one being listed
// green, a link of no such state cyan; any other entry the pane's layout colour, unless the row
// has the focus (the colour passed in stays). While the shown folder is queued (listing state 2)
// or being listed (3), every entry is lightened.
[[nodiscard]] std::uint32_t EntryTextColour(int state, bool link, std::uint32_t colour,
                                            std::uint32_t layout_colour, bool focus,
                                            int listing_state);

// ---- the status bar's message pane

// What the window keeps as the message pane's text: the text itself for n = 0, else CR LF, n in
// decimal, CR LF and the text, which the pane then draws in red.
[[nodiscard]] KT_String StatusPaneText(unsigned n, const KT_String& text);
// The drawn form of a kept text: a text that begins with CR LF, a number and a second CR LF loses
// that prefix and is an error when the number is not 0; any other text is drawn as it is. The
// number is read from its leading digits (none read as 0).
struct StatusPaneLine {
    KT_String text;
    bool error = false;
};
[[nodiscard]] StatusPaneLine ParseStatusPaneText(const KT_String& kept);

}  // namespace tarvex
