// Switching the computer off and suspending it through systemd-logind over D-Bus (the system
// bus, or the bus that DBUS_SYSTEM_BUS_ADDRESS names). logind decides through polkit whether the
// user may; a refusal comes back as "not permitted". Built on Qt D-Bus, in a library of its own
// (lv_power) so the rest of the platform layer stays without Qt.
#pragma once

#include <string>

namespace platform {

enum class PowerResult {
    Done,          // logind took the order
    NotPermitted,  // logind or polkit refused it
    Failed,        // no bus, no logind, or another error
};

struct PowerOutcome {
    PowerResult result = PowerResult::Failed;
    std::string detail;  // the bus's error text, empty when done
};

// `interactive`: polkit may ask the user for a password.
PowerOutcome PowerOff(bool interactive);
PowerOutcome Suspend(bool interactive);

}  // namespace platform
