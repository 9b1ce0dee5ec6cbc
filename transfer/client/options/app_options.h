// The application-wide options that the options sheet keeps in the client's per-user settings
// ("UI" values): the main page's switches, log settings and remote control, the user-interface
// pages' switches. Each page reads its values when the sheet is built and writes them on OK.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex::options {

// One number of the "UI" values and its default.
struct UiSwitch {
    const char* name;
    std::int32_t fallback;
};

[[nodiscard]] std::int32_t ReadUi(const UiSwitch& value);
[[nodiscard]] std::optional<std::int32_t> ReadUiOptional(const char* name);
bool WriteUi(const char* name, std::int32_t value);
bool WriteUiText(const char* name, std::string_view text);
[[nodiscard]] std::string ReadInitText(const char* name);
bool WriteInitText(const char* name, std::string_view text);

// The check boxes of the User Interface page besides the tips, of the Browse Windows page (its
// first five) and of the Control Window page, in the order of the page.
inline constexpr UiSwitch kQuickConnTmp{"QuickConnTmp", 0};
inline constexpr UiSwitch kSounds{"Sounds", 1};
inline constexpr UiSwitch kBrowseSwitches[] = {
    {"BrowseSave", 1},     {"BrowseSaveFF", 0},  {"PaneRmBrowse", 0},
    {"AutoExpandTree", 2}, {"BrowseSmallTB", 0},
};
inline constexpr UiSwitch kControlSwitches[] = {
    {"CtrlSave", 1},    {"DsDblclckNew", 2},    {"DsAutosel", 0}, {"ReqInfoClose", 1},
    {"PromptDelDs", 1}, {"PromptCancelReq", 1}, {"CtrlHide", 1},  {"BrowseMin", 1},
};
inline constexpr UiSwitch kReqResume{"ReqResume", 1};

// "StartTips": its magnitude is the index of the next tip, a positive value shows tips. The box
// shows tips when the value is positive or absent.
inline constexpr const char* kStartTips = "StartTips";
[[nodiscard]] bool TipsShown(std::optional<std::int32_t> stored);
// What OK writes for the box's state; nullopt: nothing (tips on and no value yet).
[[nodiscard]] std::optional<std::int32_t> StartTipsToStore(bool shown,
                                                           std::optional<std::int32_t> stored);

// The main page.
struct MainOptions {
    bool auto_update = true;
    bool browser_int = true;
    std::int32_t log_level = 3;  // 1 to 5
    std::int32_t log_del_days = 10;
    // Remote control: off unless switched on, on the loopback address, with a shared secret.
    bool remote_ctrl = false;
    std::string remote_addr;
    std::string remote_secret;  // in clear; stored encrypted

    // The values as stored (the defaults where nothing is).
    [[nodiscard]] static MainOptions Read();
    // Writes every value; false when one could not be written.
    bool Write() const;
    // The values of "Reset to Defaults" (the secret is kept: it is not a preference).
    void ResetToDefaults();
};

// Where the remote-control server would listen.
enum class BindScope { Loopback, Network, Invalid };
// "host", "host:port", ":port", "[v6]:port" or "" (the loopback address, port 7302).
[[nodiscard]] BindScope ClassifyBindAddress(std::string_view address);
// The refusal of switched-on remote control (an invalid address, no secret); nullopt when fine.
[[nodiscard]] std::optional<std::string> RemoteCtrlError(const MainOptions& options);
// The warning for an address reachable from other computers; nullopt when none is due.
[[nodiscard]] std::optional<std::string> RemoteCtrlWarning(const MainOptions& options);
// Whether OK must restart or stop the server: the switch changed, or it is on and the address or
// the secret changed.
[[nodiscard]] bool RemoteCtrlChanged(const MainOptions& before, const MainOptions& after);

// The windows of reduced speed: "" or comma-separated "h:m-h:m" items (hours 0 to 23, minutes
// 0 to 59, blanks around items allowed), as "10:30-12:00,01:00-08:00".
[[nodiscard]] bool ValidBandwidthWindows(std::string_view text);
inline constexpr const char* kBandwidthWindowsError =
    "Please enter the time intervals as in this example: 10:30-12:00,01:00-08:00.";

}  // namespace tarvex::options
