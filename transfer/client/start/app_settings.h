// The settings that act on the whole client, read from the profile's "UI" and "Init" values:
// log retention and level, the user remote-control server, the automatic update check, the
// launch counter and the one-shot command lines; and running a helper program.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KT_Tvx;

namespace tarvex {

// The text without blanks, tabs and line ends on either side.
[[nodiscard]] std::string TrimBlanks(std::string_view text);

// A number of the profile's "UI" section (the default when absent or not a number).
[[nodiscard]] std::int32_t UiNumber(const char* name, std::int32_t fallback);
// A text of the profile's "UI" section ("" when absent).
[[nodiscard]] std::string UiText(const char* name);

// "LogDelDays" (default 10) and "LogLevel" (default 3, clamped to the library's 0 to 5).
void ApplyLogDelDays();
void ApplyLogLevel();
// "RemoteCtrl" not 0: the user server on "RemoteCtrlAddr" with the shared secret kept encrypted
// in "RemoteCtrlSecret" (without one the library refuses to start it); else it is stopped.
void ApplyRemoteCtrl(KT_Tvx& tvx);

// Reads profile Init "USCNT" (default 0), writes it back plus one; the value before.
std::uint32_t CountLaunch();

// What an interactive start offers the user once it is ready: the network setup (with the
// connection wizard to follow) on the first start (`launches_before` 0), the start tips on later
// ones while "StartTips" is above 0. A non-interactive (dispatch) start offers nothing.
enum class StartOffer : std::uint8_t { kNothing, kNetworkSetup, kStartTips };
[[nodiscard]] StartOffer ChooseStartOffer(bool interactive, std::uint32_t launches_before,
                                          std::int32_t start_tips);

// Whether an automatic update check is due for `user` at `now`: "AutoUpdate" not 0, the machine
// value "UserInst" equal to the user, and the profile's "AutoUpdtCheck" 14 days old or more. The
// time is stored as 8 bytes (little-endian seconds); a 4-byte value of an earlier version still
// reads. A missing or broken value records `now` and gives no check; a due check records `now`.
[[nodiscard]] bool AutoUpdateDue(const std::string& user, std::time_t now);
inline constexpr std::time_t kAutoUpdatePeriod = 1209600;

// Browser context-menu entries: there is no browser that would use them here. The switch stays
// in the options; applying it changes nothing and succeeds.
[[nodiscard]] bool ApplyBrowserIntegration(bool on);

// The login name of the process ("" when unknown).
[[nodiscard]] std::string UserName();

// Runs argv[0] (searched in PATH) and waits; its exit status, nullopt when it did not start or
// did not exit normally.
std::optional<int> RunProgramAndWait(const std::vector<std::string>& argv,
                                     std::string* error = nullptr);

// Takes the profile's one-shot "AutorunCmd" lines (separated by line feeds), clears the value
// and hands each non-empty line to `run` in order, stopping at the first that fails. The value
// is consumed once whatever happens to the lines; nothing runs when it cannot be cleared.
void RunAutorunCommands(const std::function<bool(const std::string& line)>& run);

}  // namespace tarvex
