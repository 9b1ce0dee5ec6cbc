// The main window's rules without a window: what the automatic mode does once every request is
// processed, when a fresh request outcome restarts the flashing and which sound it plays, which
// icon the tray shows in a flash phase, and the title of the help menu at a width.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvex {

// Automatic mode: 0 off, 1 exit, 2 exit after the count-down, 3 shut down, 4 suspend.
enum class AutoMode : int { Off = 0, Exit = 1, ExitAfterCountDown = 2, Shutdown = 3, Suspend = 4 };

enum class AutoAction { None, Exit, PowerOff, Suspend };

struct AutoPlan {
    bool count_down = false;  // the count-down dialog is shown first (Cancel ends the plan)
    AutoAction action = AutoAction::None;
};

// What happens when every request is processed: mode 1 exits at once; 2, 3 and 4 count down
// first, then exit, exit and switch off, or suspend.
[[nodiscard]] AutoPlan PlanAutoAction(AutoMode mode);

// The mode a menu command of the "Automatic" pop-up sets: the command's own mode, or off when
// that mode is on already (Exit counts modes 1 and 2 as its own).
[[nodiscard]] AutoMode ToggledAutoMode(AutoMode current, AutoMode command);

// Attention states of the request list: 0 nothing new, 1 completed, 2 failed, 3 errors while
// running, 4 started.
// Whether a fresh state restarts the flashing: a state, and the flashing not running, or another
// state than the one that started it, or a start (which always restarts).
[[nodiscard]] bool FlashRestarts(std::uint32_t add, bool flashing, std::uint32_t flash_state);
// The sound of a state ("sounds/reqdone.wav" ...); empty for a start or an unknown state.
[[nodiscard]] std::string_view FlashSound(std::uint32_t add);
// States the flashing knows (1 to 4); any other stops it.
[[nodiscard]] bool FlashStateKnown(std::uint32_t add);

enum class TrayIconKind { Normal, Done, Error };
// The tray icon in a flash phase: the state's icon while the phase is on (done for 1, error for
// 2 and 3), else the normal one.
[[nodiscard]] TrayIconKind FlashIcon(std::uint32_t flash_state, bool phase_on);

// The last menu title: "?" below 260 pixels, else "&Help".
[[nodiscard]] std::string_view HelpMenuTitle(int width);

// Speeds of 0.0001 bytes per second or less count as none.
[[nodiscard]] inline bool SpeedShown(double bytes_per_second) {
    return bytes_per_second > 0.0001;
}

}  // namespace tarvex
