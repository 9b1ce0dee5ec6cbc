/*
 * Works out what the caption bar, the worker list and the log pane show, from plain values and
 * without touching a window. The functions keep no state between calls and do not depend on each
 * other; only GrellSort remembers something, the column and direction that Click sets and Before
 * partly reads. Measuring text is left to the caller, which passes it to CaptionPathText as
 * `fits`.
 */
#include "transfer/client/browse/side_pane_rules.h"

#include <algorithm>

#include "core/kt_speed.h"

namespace tarvex {

namespace side_pane_rules {

constexpr std::u16string_view kElided = u"...";
constexpr double kNoSpeed = 0.0001;

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

}  // namespace side_pane_rules

ConnImage ConnStateImage(int state, bool has_login_state) {
    if (state == 2) return ConnImage::kLoggedIn;
    if (state == 1) return has_login_state ? ConnImage::kConnected : ConnImage::kLoggedIn;
    return ConnImage::kDisconnected;
}

KT_String CaptionPathText(const KT_PathMan& syntax, const KT_PathDef& path,
                          const std::function<bool(const KT_String&)>& fits) {
    using side_pane_rules::kElided;
    const char16_t sep = syntax.dir_sep();
    for (unsigned elide = 0;; ++elide) {
        KT_String text;
        if (!syntax.build_path(text, path, false, elide) || text.empty()) return {};
        // Every name went into "...": nothing of the folder would be left to show.
        if (elide > 0 && text.view().ends_with(kElided)) return {};
        // A text that already ends in the separator, such as "/", does not get a second one. This
        // step follows the test for "...", which needs the bare end of the text.
        if (text.data(text.length() - 1) != sep) (void)text.append(&sep, 1);
        const KT_String shown = KT_String::format_impl(u"[ %s ]", text);
        if (fits(shown)) return shown;
        // Ends the loop: a path of 3 entries is tried with at most 0 to 3 names elided.
        if (path.entries() <= elide) return {};
    }
}

// The fixed minimums win on narrow screens: at 1000 pixels two sides give -260 and 320, at 1920
// they give -384 and 480.
ConnPaneSizes ConnPaneSizesFor(int screen_width, bool two_sides) {
    if (two_sides)
        return {.list = -std::max(260, screen_width / 5), .log = std::max(320, screen_width / 4)};
    return {.list = -std::max(280, screen_width / 5), .log = std::max(370, screen_width / 3)};
}

GrellTraffic GrellTrafficTexts(std::int64_t trans_in, std::int64_t trans_out, double speed_in,
                               double speed_out) {
    // The direction is chosen by bytes alone, and the speed shown belongs to that direction even
    // if the other one is faster.
    const bool out = trans_out > trans_in;
    const std::int64_t bytes = out ? trans_out : trans_in;
    const double speed = out ? speed_out : speed_in;
    GrellTraffic texts;
    texts.trans = KT_String::format_impl(u"%lld", static_cast<long long>(bytes));
    if (speed > side_pane_rules::kNoSpeed)
        texts.speed = KT_TransSpeedMan::conv_b(speed, true, false);
    return texts;
}

void GrellSort::Click(int clicked) {
    if (clicked == column)
        descending = !descending;
    else
        column = clicked;
}

bool GrellSort::Before(const KT_String& a, const KT_String& b) const {
    using side_pane_rules::AsciiLower;
    // Descending swaps the operands instead of negating the result, so equal texts still yield
    // false both ways, as a sort predicate must. Ascending puts "10" before "9", descending the
    // reverse. Only A to Z are folded; other characters compare by their UTF-16 value.
    const std::u16string_view x = descending ? b.view() : a.view();
    const std::u16string_view y = descending ? a.view() : b.view();
    return std::lexicographical_compare(
        x.begin(), x.end(), y.begin(), y.end(),
        [](char16_t l, char16_t r) { return AsciiLower(l) < AsciiLower(r); });
}

LogLineLook LogLineStyle(std::uint32_t kind, bool error, std::uint32_t pane_colour) {
    constexpr std::uint32_t kRed = 0x0000FF;
    constexpr std::uint32_t kListing = 0x22889E;  // RGB(158, 136, 34)
    constexpr std::uint32_t kNote = 0x800000;     // RGB(0, 0, 128)
    LogLineLook look;
    switch (kind) {
        case 1:
            look.source = pane_colour ? LogColour::kFixed : LogColour::kDisabledText;
            look.colour = pane_colour;
            break;
        case 2:
            look.source = pane_colour ? LogColour::kFixed : LogColour::kWindowText;
            look.colour = pane_colour;
            break;
        case 3:
            look.colour = kListing;
            break;
        default:
            look.italic = true;
            look.colour = kNote;
            break;
    }
    // Runs after the switch so that it overrides any colour chosen there; the italic flag stays,
    // so a failed status note is red and italic.
    if (error) {
        look.source = LogColour::kFixed;
        look.colour = kRed;
    }
    return look;
}

LogScroll LogScrollFor(int lines, int client_height, int line_height) {
    const int visible = line_height > 0 ? client_height / line_height : 0;
    LogScroll scroll;
    scroll.range = std::max(0, lines - visible);
    // The page is capped by the range but kept at 1 or more: with 10 visible lines, 100 lines give
    // range 90 and page 10, 12 lines give 2 and 2, 5 lines give 0 and 1.
    scroll.page = std::max(1, std::min(visible, scroll.range));
    return scroll;
}

}  // namespace tarvex
