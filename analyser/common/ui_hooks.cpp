/*
 * Passes each request for a box, an address or the active window to the matching function of the
 * current Services, looked up anew on every call, and falls back to an answer without a window
 * when that function is not set.
 */
#include "analyser/common/ui_hooks.h"

#include "analyser/common/services.h"
#include "analyser/common/win_api.h"
#include "platform/report.h"

namespace UiHooks {

namespace {

const Services& TheHooks() {
    return Services::Current();
}

}  // namespace

MsgAnswer MessageBox(std::string_view prompt, MsgButtonSet buttons, MsgIcon icon,
                     std::string_view key, std::string_view title) {
    if (TheHooks().message_box) return TheHooks().message_box(prompt, buttons, icon, key, title);
    // Checked only without a hook; an installed one receives the key and is handed the whole
    // decision.
    if (!key.empty() && WinApi::IsBoxSilenced(key))
        return MsgSilencedAnswer(buttons.buttons).value_or(MsgAnswer::Cancel);
    platform::report_failure(title.empty() ? WinApi::kDefaultTitle : title, prompt);
    return MsgEscapeAnswer(buttons.buttons);
}

void OpenUrl(std::string_view url) {
    if (url.empty()) return;
    if (TheHooks().open_url) {
        TheHooks().open_url(url);
        return;
    }
    platform::report_debug(std::string("open address: ") + std::string(url));
}

std::optional<ActiveWindowInfo> ActiveWindow() {
    if (!TheHooks().active_window) return std::nullopt;
    return TheHooks().active_window();
}

}  // namespace UiHooks
