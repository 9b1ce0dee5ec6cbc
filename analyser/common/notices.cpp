/*
 * Composes two explanatory texts and shows each through UiHooks::MessageBox. The first is a
 * question whose answer goes back to the caller, the second only informs and its answer is
 * dropped.
 */
#include "analyser/common/notices.h"

#include <string>
#include <string_view>

#include "analyser/common/ui_hooks.h"

namespace Notices {

namespace {

// Wrapped in std::string where it is used, because a string literal and a string_view cannot be
// joined with +.
constexpr std::string_view kBreak2 = "\n\n";

}  // namespace

bool ConfirmUrlBrowser() {
    const std::string text =
        "You are about to browse to a web page in a small browser window of Logvane." +
        std::string(kBreak2) +
        "Type the address of a page and click Go, then follow the links of the page to the "
        "desired page. (Logvane will track your current page.)" +
        std::string(kBreak2) +
        "When you have reached the desired page, click OK in the browser window to return the "
        "URL of the current page to Logvane. You may also click Cancel at any time to cancel "
        "the operation.";
    // The last argument is the key that lets the user silence this box; the WHOIS hint passes
    // none. Only OK counts as consent, so Cancel gives false.
    return UiHooks::MessageBox(text, MsgButtons::OkCancel, MsgIcon::Information,
                               "BnLv2006-UrlBrowser") == MsgAnswer::Ok;
}

void ShowWhoisHint() {
    const std::string text =
        "To perform a WHOIS lookup on this DNS name, just click on the \"W\" icon (rather than "
        "drop it onto the Logvane window)." +
        std::string(kBreak2) + "A new window will open with the results of the WHOIS lookup.";
    UiHooks::MessageBox(text, MsgButtons::Ok, MsgIcon::Information);
}

}  // namespace Notices
