/*
 * Turns background running on and off by keeping three things in step: the unit file, the user's
 * service manager and the "ServiceMode" switch in the profile. Save changes the file first, then
 * tells the manager through Systemctl, and stores the switch last, so a failed switching on does
 * not store it. Load trusts the switch only while the unit file exists.
 */
#include "transfer/client/start/service_mode.h"

#include <system_error>

#include "platform/app_dirs.h"
#include "platform/atomic_file.h"
#include "platform/registry.h"
#include "transfer/client/start/app_settings.h"
#include "transfer/client/start/program_folders.h"

namespace tarvex {
namespace service_mode {

using platform::Hive;
using platform::Registry;
using platform::RegValue;

// A word of ExecStart: double-quoted, with the characters systemd treats specially escaped.
std::string QuoteExec(const std::string& text) {
    // Quotes and backslashes get a backslash, while a percent sign is doubled because systemd
    // expands % specifiers: /opt/a%b becomes "/opt/a%%b".
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + '"';
}

bool StoreSwitch(bool on) {
    return Registry::write(Hive::CurrentUser, kProfileInitKey, "ServiceMode",
                           RegValue::dword(on ? 1 : 0));
}

// `args` must not be empty, since the message names its first word, as in "systemctl --user enable
// failed (1)". Without an exit status, `error` keeps what RunProgramAndWait left in it.
bool Systemctl(const std::vector<std::string>& args, std::string* error) {
    std::vector<std::string> argv{"systemctl", "--user"};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::optional<int> status = RunProgramAndWait(argv, error);
    if (status == 0) return true;
    if (error && status)
        *error = "systemctl --user " + args.front() + " failed (" + std::to_string(*status) + ")";
    return false;
}

}  // namespace service_mode

using namespace service_mode;

std::filesystem::path ServiceMode::UnitPath() {
    return platform::user_config_dir() / "systemd" / "user" / kUnitName;
}

std::string ServiceMode::UnitText(const std::filesystem::path& exe) {
    return "[Unit]\n"
           "Description=Tarvex transfers in the background\n"
           "\n"
           "[Service]\n"
           "ExecStart=" +
           QuoteExec(exe.string()) +
           " DISPATCH\n"
           "Restart=always\n"
           "RestartSec=60\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

bool ServiceMode::Load() {
    const std::optional<RegValue> value =
        Registry::read(Hive::CurrentUser, kProfileInitKey, "ServiceMode");
    // A value that is not a number counts as off.
    const bool on = value && value->as_dword().value_or(0) != 0;
    std::error_code ec;
    if (on && !std::filesystem::is_regular_file(UnitPath(), ec)) {
        (void)StoreSwitch(false);
        return false;
    }
    return on;
}

bool ServiceMode::Save(bool on, std::string* error) {
    std::error_code ec;
    if (on) {
        // The link gives the path of the running program file itself, however it was started, and
        // that path goes into ExecStart.
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (ec || !platform::write_file_atomic(UnitPath(), UnitText(exe),
                                               platform::FileAccess::kPrivate, error))
            return false;
        // The manager must reread its units before it can enable the new one. If either call fails
        // the file is removed, so a switch still on from before is turned off by the next Load.
        if (!Systemctl({"daemon-reload"}, error) || !Systemctl({"enable", kUnitName}, error)) {
            std::filesystem::remove(UnitPath(), ec);
            return false;
        }
    } else {
        // A unit that is already gone is no failure: switching off must always be possible.
        (void)Systemctl({"disable", "--now", kUnitName}, nullptr);
        // Removed only after "disable --now", which needs the unit to stop it and drop its links;
        // the reload afterwards makes the manager forget it.
        std::filesystem::remove(UnitPath(), ec);
        (void)Systemctl({"daemon-reload"}, nullptr);
    }
    return StoreSwitch(on);
}

}  // namespace tarvex
