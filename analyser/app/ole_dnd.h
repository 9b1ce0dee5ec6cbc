// OleDnd, the main window's half: what the main window takes of a drop, and the two deferred jobs
// of its drop timers. The drop state itself and how a drop is read are in ole_dnd_state.h; the
// filter windows' own drop targets in ui/filters/.
//
// The main window takes drops only while its New Report Set view (1) is shown with a web site
// open, and only the kinds of its drop timer's tag kMainWindowAcceptedKinds: report links, URLs
// and text ("Fxles" matches no kind, so files are refused). A drop is read once, at the drop, and
// kept as the main window's pending drop: later drags over any window do not change what the
// timers act on.
//
//   drop accepted   -> the main window starts TimerDnd (50 ms)
//   TimerDnd        -> TakePendingDrop: a report link makes the New Report Set view arm its
//                      filter list's deferred drop (which adds a filter for tests 1 to 99 and asks
//                      the main window's TimerDndAction for the actions); URLs and text end here
//   filter list     -> KeepDropForAction, then the main window starts TimerDndAction (50 ms)
//   TimerDndAction  -> RunPendingDropAction: 101 the WHOIS hint, 102 a spam referrer
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analyser/app/ole_dnd_state.h"

namespace OleDnd {

inline constexpr std::string_view kMainWindowAcceptedKinds = "Lv2Link Fxles Url Text";
// The main window's view that takes drops (New Report Set).
inline constexpr std::int32_t kDropView = 1;
// Both drop timers of the main window, in milliseconds.
inline constexpr int kMainDropTimerMs = 50;

// What the main window knows when a drag reaches it.
struct MainWindowState {
    std::int32_t current_view = 0;
    bool site_open = false;
};

// The reading of contents when the main window takes it now; nullopt when it is refused (another
// view, no site open, a kind it does not take).
[[nodiscard]] std::optional<DropReading> MainWindowReading(const MainWindowState& state,
                                                           const DropContents& contents);
// A drop on the main window: when taken, keeps the reading as the pending drop and answers true
// (the main window then starts TimerDnd).
[[nodiscard]] bool MainWindowDrop(const MainWindowState& state, const DropContents& contents);

// TimerDnd: makes the pending drop the current drop again (as it was when dropped) and answers
// whether the New Report Set view's filter list is to be armed (a report link).
[[nodiscard]] bool TakePendingDrop();
// When the filter list hands an action link to the main window (before it starts
// TimerDndAction): keeps the current drop for the action.
void KeepDropForAction();
// TimerDndAction: the special action of the kept drop's link (DropActions::DoDropAction), with the
// kept drop as the current drop.
void RunPendingDropAction();

}  // namespace OleDnd
