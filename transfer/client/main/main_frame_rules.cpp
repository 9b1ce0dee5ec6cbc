/*
 * Answers the main window's questions about automatic mode, flashing and the menu title from the
 * arguments alone. No function here keeps state, so the caller must remember the current mode and
 * flash state and pass them in.
 */
#include "transfer/client/main/main_frame_rules.h"

namespace tarvex {

AutoPlan PlanAutoAction(AutoMode mode) {
    switch (mode) {
        case AutoMode::Exit:
            return {.count_down = false, .action = AutoAction::Exit};
        case AutoMode::ExitAfterCountDown:
            return {.count_down = true, .action = AutoAction::Exit};
        case AutoMode::Shutdown:
            return {.count_down = true, .action = AutoAction::PowerOff};
        case AutoMode::Suspend:
            return {.count_down = true, .action = AutoAction::Suspend};
        case AutoMode::Off:
        // A number outside the enum, cast to AutoMode, ends here too and plans nothing.
        default:
            return {};
    }
}

AutoMode ToggledAutoMode(AutoMode current, AutoMode command) {
    if (command == AutoMode::Exit || command == AutoMode::ExitAfterCountDown) {
        // Both exit modes act as one switch: from Exit either command gives Off, from Shutdown
        // either gives ExitAfterCountDown. Exit itself is therefore never returned.
        const bool on = current == AutoMode::Exit || current == AutoMode::ExitAfterCountDown;
        return on ? AutoMode::Off : AutoMode::ExitAfterCountDown;
    }
    return current == command ? AutoMode::Off : command;
}

bool FlashRestarts(std::uint32_t add, bool flashing, std::uint32_t flash_state) {
    // While state 2 flashes, another 2 changes nothing, but 3 or 4 restarts it. The range is not
    // checked here; FlashStateKnown does that.
    return add != 0 && (!flashing || add != flash_state || add == 4);
}

std::string_view FlashSound(std::uint32_t add) {
    switch (add) {
        case 1:
            return "sounds/reqdone.wav";
        case 2:
            return "sounds/reqerr.wav";
        case 3:
            return "sounds/reqerrs.wav";
        default:
            return {};
    }
}

bool FlashStateKnown(std::uint32_t add) {
    return add >= 1 && add <= 4;
}

TrayIconKind FlashIcon(std::uint32_t flash_state, bool phase_on) {
    if (!phase_on) return TrayIconKind::Normal;
    if (flash_state == 1) return TrayIconKind::Done;
    if (flash_state == 2 || flash_state == 3) return TrayIconKind::Error;
    // State 4, a start, keeps the normal icon in both phases.
    return TrayIconKind::Normal;
}

std::string_view HelpMenuTitle(int width) {
    return width < 260 ? "?" : "&Help";
}

}  // namespace tarvex
