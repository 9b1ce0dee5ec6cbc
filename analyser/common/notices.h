// Notices: the explanations shown before an action the user may not expect: the URL picker's
// small browser and the WHOIS hint of a dropped DNS name. Shown through UiHooks::MessageBox.
#pragma once

namespace Notices {

// Explains the URL picker (silenced box "BnLv2006-UrlBrowser"); true after OK.
[[nodiscard]] bool ConfirmUrlBrowser();
void ShowWhoisHint();

}  // namespace Notices
