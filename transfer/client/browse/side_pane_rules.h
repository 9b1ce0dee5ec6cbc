// The rules of a side's caption bar, details frames and worker panes without windows: the
// connection picture of a state, the current folder as the bar writes it (leading names elided
// until it fits), the widths of the connection part's panes, the worker list's cells and sort
// order, how a connection-log line is drawn and the log pane's scroll range.
#pragma once

#include <cstdint>
#include <functional>

#include "core/kt_path.h"
#include "core/kt_string.h"

namespace tarvex {

// ---- caption bar

// The picture at the right end of a remote side's bar.
enum class ConnImage { kDisconnected, kConnected, kLoggedIn };
// State 0 disconnected, 1 connected (logged in for a manager without a separate login
// state), 2 logged in.
[[nodiscard]] ConnImage ConnStateImage(int state, bool has_login_state);

// The folder as the bar shows it, "[ /a/b/c/ ]": the whole path, else with its first 1, 2, ...
// names written as "...", the first text that `fits`; the last name is never elided. Empty when
// none fits or the path cannot be written.
[[nodiscard]] KT_String CaptionPathText(const KT_PathMan& syntax, const KT_PathDef& path,
                                        const std::function<bool(const KT_String&)>& fits);

// ---- details frames

// The catalogue sizes of the connection part: the worker list's (negative: it keeps its width
// when the frame is resized) and the log's, for a screen `screen_width` pixels wide.
struct ConnPaneSizes {
    int list = 0;
    int log = 0;
};
[[nodiscard]] ConnPaneSizes ConnPaneSizesFor(int screen_width, bool two_sides);

// ---- worker list

// "Trans." and "Speed" of a worker: the direction that moved more bytes (received on a tie);
// no speed text while the speed is not above 0.0001.
struct GrellTraffic {
    KT_String trans;
    KT_String speed;
};
[[nodiscard]] GrellTraffic GrellTrafficTexts(std::int64_t trans_in, std::int64_t trans_out,
                                             double speed_in, double speed_out);

// The sort state of the worker list: a click on the sort column reverses the direction, a
// click on another column makes it the sort column with the direction kept. Descending first.
struct GrellSort {
    int column = -1;
    bool descending = true;
    void Click(int clicked);
    // Whether row text `a` goes before `b`: compared without regard to case, reversed while
    // descending; numbers compare as text.
    [[nodiscard]] bool Before(const KT_String& a, const KT_String& b) const;
};

// ---- connection log

// How a log line is drawn: italic or not, and its colour, either a fixed colour value
// (0x00BBGGRR) or a colour of the palette.
enum class LogColour { kFixed, kDisabledText, kWindowText };
struct LogLineLook {
    bool italic = false;
    LogColour source = LogColour::kFixed;
    std::uint32_t colour = 0;
};
// By kind (1 sent, 2 received, 3 listing data, others status notes); an error line is red
// whatever its kind. A pane text colour of 0 counts as none.
[[nodiscard]] LogLineLook LogLineStyle(std::uint32_t kind, bool error, std::uint32_t pane_colour);

// The vertical scroll of the log in lines: the first line shown goes from 0 to `range`; `page`
// lines fit (at least 1).
struct LogScroll {
    int range = 0;
    int page = 1;
};
[[nodiscard]] LogScroll LogScrollFor(int lines, int client_height, int line_height);

}  // namespace tarvex
