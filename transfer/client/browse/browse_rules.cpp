/*
 * Works out what a browse window shows and where, from plain numbers and strings, without calling
 * a window itself. A 16-bit layout word with one byte of pane bits per side drives the pane order,
 * the first window size and its later narrowing. BrowseWindowSize gives the sizes that
 * NarrowBrowseSize then fits into a smaller width. BrowseCascade is the one part with state: Place
 * chooses a position, WindowCreated moves the stored point on, and WindowDestroyed resets it after
 * the last window. The remaining functions build the storage key of a layout, colour entries, make
 * names displayable, and wrap and unwrap numbered status messages.
 */
#include "transfer/client/browse/browse_rules.h"

#include <algorithm>
#include <cmath>

#include "core/kt_utf8.h"

namespace tarvex {

namespace {

// Drops bit 7 of a side's byte. In the high byte that bit is kLayoutSwapSides, which is not a
// pane.
constexpr std::uint8_t kSideMask = 0x7F;

bool Has(std::uint8_t mask, BrowsePane pane) {
    return (mask & static_cast<std::uint8_t>(pane)) != 0;
}

}  // namespace

// The word 0x8203 gives 0x03 for side 1 (tree and list) and 0x02 for side 2 (list), the swap bit
// being masked off.
std::uint8_t SideByte(std::uint16_t word, int side) {
    if (side == 1) return static_cast<std::uint8_t>(word & kSideMask);
    if (side == 2) return static_cast<std::uint8_t>((word >> 8) & kSideMask);
    return 0;
}

// The order of the tests is the order of the result, and FirstPaneOfMask depends on it. A mask of
// 0x0A gives list, connections, protocol log, so the list is created first.
std::vector<BrowsePane> PanesOfMask(std::uint8_t mask) {
    std::vector<BrowsePane> panes;
    if (Has(mask, BrowsePane::kTree)) panes.push_back(BrowsePane::kTree);
    if (Has(mask, BrowsePane::kList)) panes.push_back(BrowsePane::kList);
    if (Has(mask, BrowsePane::kConnections) || Has(mask, BrowsePane::kProtocolLog))
        panes.push_back(BrowsePane::kConnections);
    if (Has(mask, BrowsePane::kProtocolLog)) panes.push_back(BrowsePane::kProtocolLog);
    if (Has(mask, BrowsePane::kSubrequests)) panes.push_back(BrowsePane::kSubrequests);
    return panes;
}

BrowsePane FirstPaneOfMask(std::uint8_t mask) {
    const std::vector<BrowsePane> panes = PanesOfMask(mask);
    return panes.empty() ? BrowsePane::kTree : panes.front();
}

bool IsListHidden(std::uint16_t word, int side) {
    // SideByte answers 0 for an unknown side, which would otherwise read as a hidden list.
    if (side != 1 && side != 2) return false;
    return !Has(SideByte(word, side), BrowsePane::kList);
}

// With a 1920 by 1080 screen, the word 0x0303 and both sides valid, the tree is 384 and the list
// 480, so each side takes 864, the width is 1728 and the height 810.
BrowseSize BrowseWindowSize(int screen_width, int screen_height, std::uint16_t word,
                            bool left_valid, bool right_valid) {
    const bool single = !right_valid;
    BrowseSize size;
    size.tree = std::max(single ? 280 : 260, screen_width / 5);
    size.list = single ? std::max(370, screen_width / 3) : std::max(320, screen_width / 4);
    const auto side_width = [&size](std::uint8_t mask) {
        return (Has(mask, BrowsePane::kTree) ? size.tree : 0) +
               (Has(mask, BrowsePane::kList) ? size.list : 0);
    };
    int width = 0;
    // The raw bytes will do here, because side_width tests just the tree and list bits and bit 7
    // has no effect.
    if (left_valid) width += side_width(static_cast<std::uint8_t>(word & 0xFF));
    if (right_valid) width += side_width(static_cast<std::uint8_t>(word >> 8));
    size.width = std::max(width, 2 * size.tree);
    size.height = std::max(550, 3 * screen_height / 4);
    return size;
}

// The list width is left as it is even when the panes together exceed the new width. Sizes of tree
// 384, list 480 and width 1728 put into 1400 with a least tree of 200 become 200, 480 and 1400.
BrowseSize NarrowBrowseSize(BrowseSize size, int width, std::uint16_t word, bool left_valid,
                            bool right_valid, int least_tree) {
    if (width >= size.width) return size;
    const bool trees = (left_valid && Has(SideByte(word, 1), BrowsePane::kTree)) ||
                       (right_valid && Has(SideByte(word, 2), BrowsePane::kTree));
    if (trees) size.tree = std::min(size.tree, least_tree);
    size.width = width;
    return size;
}

// Does not move the cascade on; WindowCreated does that. The start values lie outside a normal
// work area, so the first window lands in its top left corner. The sums are done in 64 bits, as
// the start values are at the ends of the int range.
BrowseCascade::Point BrowseCascade::Place(const WorkArea& area, int width, int height) {
    const bool inside =
        x_ >= area.left && y_ >= area.top && x_ + width <= area.right && y_ + height <= area.bottom;
    if (!inside) {
        // Passing the bottom edge alone resets y and keeps x, which starts a new diagonal further
        // right: in an area of 1920 by 1040, an 800 by 600 window due at (450, 450) goes to (450,
        // 0). A window taller than the area fails at the top as well, so x goes back too.
        const bool back_left = x_ < area.left || x_ + width > area.right ||
                               std::int64_t{area.top} + height > area.bottom;
        y_ = area.top;
        if (back_left) x_ = area.left;
    }
    return {.x = static_cast<int>(std::clamp<std::int64_t>(x_, -0x7FFFFFFF, 0x7FFFFFFF)),
            .y = static_cast<int>(std::clamp<std::int64_t>(y_, -0x7FFFFFFF, 0x7FFFFFFF))};
}

void BrowseCascade::WindowCreated(int caption_height) {
    x_ += caption_height;
    y_ += caption_height;
}

void BrowseCascade::WindowDestroyed(int windows_left) {
    if (windows_left > 0) return;
    x_ = kStartX;
    y_ = kStartY;
}

// The empty text of an invalid id is what BrowseLayoutKey takes as a side without a data source.
KT_String DsLayoutText(const KT_DsId& id) {
    if (!id.valid()) return {};
    return KT_String::format_impl(u"%u: %s %s %s", static_cast<unsigned>(id.type()), id.name1(),
                                  id.name2(), id.name3());
}

KT_String BrowseLayoutKey(const KT_DsId& left, const KT_DsId& right) {
    const KT_String a = DsLayoutText(left);
    const KT_String b = DsLayoutText(right);
    if (a.empty()) return b;
    if (b.empty()) return a;
    return KT_String::format_impl(u"%s, %s", a, b);
}

std::string BrowseLayoutRegKey(const KT_String& layout_key) {
    if (layout_key.empty()) return {};
    std::u16string name(layout_key.view());
    std::replace(name.begin(), name.end(), u'\\', u'/');
    const std::string text =
        kt_utf8_from_utf16(name.data(), static_cast<std::uint32_t>(name.size()));
    return std::string(kBrowseLayoutRoot) + "\\" + text;
}

BrowseSaveMode BrowseSaveModeOf(std::uint32_t value) {
    // Any value above 1 acts like 2: the layout is loaded and saved, the frame settings are not
    // applied.
    return {.load_save = value != 0, .apply_frame = value == 1};
}

// The length is turned into a percentage of white's length, raised by the amount and turned back,
// and the components are scaled by the same ratio. Black with amount 50 counts as (1, 1, 1), is
// scaled by 128.5 and gives 0x808080.
std::uint32_t LightenColor(std::uint32_t colour, int amount) {
    const double full = std::sqrt(3.0 * 255.0 * 255.0);
    // The minimum of 1 keeps the length above zero, so that black does not divide by zero below.
    const double red = std::max<std::uint32_t>(colour & 0xFF, 1);
    const double green = std::max<std::uint32_t>((colour >> 8) & 0xFF, 1);
    const double blue = std::max<std::uint32_t>((colour >> 16) & 0xFF, 1);
    const double length = std::sqrt(red * red + green * green + blue * blue);
    const double lighter = (length * 100.0 / full + amount) * full * 0.01;
    const auto scaled = [lighter, length](double c) {
        // Without the upper limit a bright component would spill into the bits of its neighbour.
        // Pure red 0x0000FF with amount 15 is scaled by about 1.26, keeps red at 255 and becomes
        // 0x0101FF.
        return static_cast<std::uint32_t>(std::clamp(c * lighter / length, 0.0, 255.0));
    };
    return scaled(red) | scaled(green) << 8 | scaled(blue) << 16;
}

std::uint32_t EntryTextColor(std::uint32_t status, bool link, std::uint32_t colour,
                             std::uint32_t pane_colour, bool focus, int listing_state) {
    // Lightening amounts for listing states 3 and 2. The marked colours below replace them with
    // smaller ones, so they stay recognisable.
    int first = 50;
    int second = 70;
    if (status == 1 || status == 2 || status == 3 || link) {
        colour = status == 1   ? 0x0000FF
                 : status == 2 ? 0x4080FF
                 : status == 3 ? 0x00B000
                               : 0x00A0A0;
        first = 15;
        second = 20;
    } else if (!focus) {
        colour = pane_colour;
    }
    if (listing_state == 2) return LightenColor(colour, second);
    if (listing_state == 3) return LightenColor(colour, first);
    return colour;
}

// Replaces one UTF-16 unit by one, so the length and the positions in the text do not change. A
// tab (0x09) becomes U+2409.
KT_String InertText(const KT_String& text) {
    std::u16string out(text.view());
    for (char16_t& c : out) {
        if (c < 0x20) {
            c = static_cast<char16_t>(0x2400 + c);
        } else if (c == 0x7F) {
            c = u'\u2421';
        } else if ((c >= 0x80 && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
                   (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C) {
            c = u'\uFFFD';
        }
    }
    return KT_String(std::u16string_view(out));
}

KT_String DisplayName(const KT_String& name, bool local) {
    constexpr std::u16string_view kLnk = u".lnk";
    // A name that is just the ending stays, since cutting it would leave nothing to show.
    if (!local || name.length() <= kLnk.size()) return name;
    const std::uint32_t cut = name.length() - static_cast<std::uint32_t>(kLnk.size());
    const KT_String tail(name.view().substr(cut));
    if (tail.compare(KT_String(kLnk), false) != 0) return name;
    return KT_String(name.data(), cut);
}

// Takes the same steps as LightenColor, with the scale worked out once before the three parts use
// it.
std::uint32_t LightenColour(std::uint32_t colour, int amount) {
    const double red = std::max<std::uint32_t>(colour & 0xFF, 1);
    const double green = std::max<std::uint32_t>((colour >> 8) & 0xFF, 1);
    const double blue = std::max<std::uint32_t>((colour >> 16) & 0xFF, 1);
    const double length = std::sqrt(red * red + green * green + blue * blue);
    const double white = std::sqrt(3.0 * 255.0 * 255.0);
    const double grown = (length * 100.0 / white + amount) * white * 0.01;
    const auto part = [scale = grown / length](double value) {
        return static_cast<std::uint32_t>(std::clamp(value * scale, 0.0, 255.0));
    };
    return part(red) | part(green) << 8 | part(blue) << 16;
}

std::uint32_t EntryTextColour(int state, bool link, std::uint32_t colour,
                              std::uint32_t layout_colour, bool focus, int listing_state) {
    int first = 50;
    int second = 70;
    // Sets the colour together with its smaller lightening amounts. The state is tested before the
    // link, so a failed link is red.
    const auto marked = [&](std::uint32_t value) {
        colour = value;
        first = 15;
        second = 20;
    };
    if (state == 1) {
        marked(0x0000FF);
    } else if (state == 2) {
        marked(0x4080FF);
    } else if (state == 3) {
        marked(0x00B000);
    } else if (link) {
        marked(0x00A0A0);
    } else if (!focus) {
        colour = layout_colour;
    }
    if (listing_state == 2) return LightenColour(colour, second);
    if (listing_state == 3) return LightenColour(colour, first);
    return colour;
}

// ---- the status bar's message pane

KT_String StatusPaneText(unsigned n, const KT_String& text) {
    // Zero adds no prefix, which is how ParseStatusPaneText tells a plain message from a numbered
    // one.
    if (n == 0) return text;
    return KT_String::format_impl(u"\r\n%u\r\n%s", n, text);
}

// Undoes StatusPaneText: CR LF, 5, CR LF, "Failed" has its second pair at index 3, so the text is
// "Failed" and the error flag is set.
StatusPaneLine ParseStatusPaneText(const KT_String& kept) {
    const std::u16string_view text = kept.view();
    constexpr std::u16string_view kCrLf = u"\r\n";
    if (!text.starts_with(kCrLf)) return {kept, false};
    const std::size_t second = text.find(kCrLf, kCrLf.size());
    // The second pair must leave room for a number between the two.
    if (second == std::u16string_view::npos || second <= kCrLf.size()) return {kept, false};
    // Looks for a digit other than 0 instead of converting the number, so a long run of digits
    // cannot overflow.
    bool nonzero = false;
    for (std::size_t i = kCrLf.size(); i < second; ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') break;
        nonzero = nonzero || c != u'0';
    }
    return {KT_String(text.substr(second + kCrLf.size())), nonzero};
}

}  // namespace tarvex
