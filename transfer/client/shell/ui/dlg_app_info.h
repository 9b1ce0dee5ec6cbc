// Information and confirmation boxes that the user can switch off ("Don't show this message
// again." / "Don't ask again."), each switch a UI value of its own name (1 on, 0 off). Shown with
// the shared message box; while the library runs without a user a box answers OK at once and
// never stores its switch, so an unattended run cannot switch a box off for the user. A box opens
// over the window of its parent (while that is shown), also when no window is active, as after
// the wizard or dialog whose outcome it tells has closed.
#pragma once

#include <string_view>

class QWidget;

namespace tarvex {

class CDlgAppInfo {
public:
    // The client's per-user key of user-interface values.
    static constexpr std::string_view kUiKey = "Software\\Kestrum\\Tarvex\\UI";

    // True when the name is empty or its value (default 1) is not 0.
    [[nodiscard]] static bool IsEnabled(std::string_view switch_name);
    // False without showing anything when the switch is off; otherwise shows the text and
    // returns true. An empty switch name shows no check box and stores nothing.
    static bool ShowInfo(std::string_view switch_name, std::string_view text, QWidget* parent,
                         bool initially_checked);
    // The caller's default answer when the switch is off; otherwise asks and returns whether
    // "Yes" was chosen. "Don't ask again." takes effect only together with "Yes".
    static bool Confirm(std::string_view switch_name, std::string_view text, QWidget* parent,
                        bool initially_checked, bool default_answer);

    // The boxes of the client, by their string number (247 to 263).
    struct Box {
        int id;
        std::string_view switch_name;  // empty: the box cannot be switched off
        bool confirm;                  // a Yes/No question; its default answer is Yes
        bool checked_at_start;
        std::string_view text;
    };
    [[nodiscard]] static const Box* FindBox(int id);
    // Shows the client's box: an information box as ShowInfo, a confirmation as Confirm; false
    // for an unknown number.
    static bool ShowBox(int id, QWidget* parent);
};

}  // namespace tarvex
