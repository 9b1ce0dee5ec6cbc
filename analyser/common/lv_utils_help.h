// LvUtils: the Help button of every window, the explanation before a browser is used to pick a
// URL, the WHOIS hint, restoring every silenced message and the program's launch counter.
// Questions go through UiHooks::MessageBox (silenced boxes keep the user's choice under their
// key). The drop actions of report links are in drop_actions.h; the folder name of a new web site
// in website_folders.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LvUtils {

// The maker's site; the help dispatcher is its path "/go/lv2006-helpdocs.asp".
inline constexpr std::string_view kMakerSite = "https://www.brindlesoftware.com";

// The silenced-box keys that ResetMessageBoxes clears, in order.
[[nodiscard]] const std::vector<std::string_view>& SilencedMessageKeys();

// The help address for a page name and tab number: an empty page becomes "Unknown"; the page
// name is percent-encoded.
[[nodiscard]] std::string HelpUrl(std::string_view page, std::optional<int> tab);
// Explains that help is on the web (silenced box "BnLv2006-OnlineHelp"); after OK opens the help
// page: the topic when given, else the active window's name and its "TabMain" page.
void ShowOnlineHelp(std::string_view topic = {});
// Explains the URL picker (silenced box "BnLv2006-UrlBrowser"); true after OK.
[[nodiscard]] bool ConfirmUrlBrowser();
void ShowWhoisHint();
// Asks, then deletes the 24 silenced-box values and confirms.
void ResetMessageBoxes();

// "LaunchCount" under the product key (per user): 0 when empty or not a number.
[[nodiscard]] std::int32_t GetLaunchCount();
void SetLaunchCount(std::int32_t count);
// Stores and answers the count read plus one.
std::int32_t IncrementLaunchCount();

}  // namespace LvUtils
