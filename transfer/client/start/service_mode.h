// Service mode: the user's requests go on in the background while the client's window is closed.
// A systemd user unit, "tarvex-dispatch.service" in $XDG_CONFIG_HOME/systemd/user/, runs this
// program with the single argument DISPATCH (no windows, no questions); any normal start of the
// client replaces that instance, and the unit starts it again a minute after it ended. Switching
// the mode writes or removes the unit and tells the user's service manager through
// `systemctl --user`. No password is kept: the unit runs as the user it belongs to.
#pragma once

#include <filesystem>
#include <string>

namespace tarvex {

class ServiceMode {
public:
    static constexpr const char* kUnitName = "tarvex-dispatch.service";

    // The unit file of the user's service manager.
    [[nodiscard]] static std::filesystem::path UnitPath();
    // The unit's text for the program file `exe`.
    [[nodiscard]] static std::string UnitText(const std::filesystem::path& exe);

    // The stored switch (profile Init "ServiceMode"); a switch that is on while its unit file is
    // missing is turned off and stored so.
    [[nodiscard]] static bool Load();
    // Writes the unit and enables it, or disables and removes it; stores the switch. False (and
    // the switch left as it was) when a step failed; `error` says which.
    [[nodiscard]] static bool Save(bool on, std::string* error = nullptr);
};

}  // namespace tarvex
