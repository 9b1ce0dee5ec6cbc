#include "analyser/common/help.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "analyser/common/file_utils.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "platform/app_dirs.h"

namespace LvUtils {

namespace {

constexpr std::string_view kBreak2 = "\n\n";
constexpr const char* kLaunchCount = "LaunchCount";

}  // namespace

const std::vector<std::string_view>& SilencedMessageKeys() {
    static const std::vector<std::string_view> keys = {
        "BnLv2006-CantOpenLogFile",   "BnLv2006-ConfigUpToDate",
        "BnLv2006-DefaultVerb",       "BnLv2006-DelRptsDone",
        "BnLv2006-DelRptsWarn",       "BnLv2006-DropAccepted",
        "BnLv2006-Drop102",           "BnLv2006-InstallTarvex",
        "BnLv2006-LogFolderSelected", "BnLv2006-LogFolderSelectedEmpty",
        "BnLv2006-NewWebsiteDefined", "BnLv2006-NoLocalFsos",
        "BnLv2006-NoLogSets",         "BnLv2006-OnlineHelp",
        "BnLv2006-OpenSpamUrl",       "BnLv2006-RescanDone",
        "BnLv2006-RescanNewReports",  "BnLv2006-RescanWait",
        "BnLx2006-SpamRefAdded",      "BnLv2006-SpamRefNone",
        "BnLv2006-UrlBrowser",        "BnLv2006-UseFilter",
        "BnLv2006-UseNewFilter",      "BnLv2006-VirtMem"};
    return keys;
}

std::string HelpFolderFor(const std::filesystem::path& program_dir) {
    std::error_code ec;
    if (!program_dir.empty()) {
        const std::filesystem::path installed =
            program_dir.parent_path() / "share" / "logvane" / "help";
        if (std::filesystem::is_regular_file(installed / "index.html", ec))
            return installed.string();
    }
#ifdef LV_SOURCE_HELP_DIR
    if (std::filesystem::is_regular_file(std::filesystem::path(LV_SOURCE_HELP_DIR) / "index.html",
                                         ec))
        return LV_SOURCE_HELP_DIR;
#endif
    return {};
}

std::string HelpFolder() {
    return HelpFolderFor(platform::program_dir());
}

std::string HelpPagePath(std::string_view folder, std::string_view topic) {
    if (folder.empty()) return {};
    const std::filesystem::path dir(folder);
    std::error_code ec;
    const auto is_page = [&](std::string_view name) {
        return std::filesystem::is_regular_file(dir / (std::string(name) + ".html"), ec);
    };
    const bool plain = std::all_of(topic.begin(), topic.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    for (std::size_t length = plain ? topic.size() : 0; length > 0; --length)
        if (is_page(topic.substr(0, length)))
            return (dir / topic.substr(0, length)).string() + ".html";
    return is_page("index") ? (dir / "index.html").string() : std::string();
}

std::string HelpUrl(std::string_view page, std::optional<int> tab) {
    std::string name = page.empty() ? std::string("Unknown") : std::string(page);
    if (tab) name += std::to_string(*tab);
    return FileUtils::FileUrl(HelpPagePath(HelpFolder(), name));
}

std::string HelpIndexUrl() {
    return FileUtils::FileUrl(HelpPagePath(HelpFolder(), "index"));
}

void ShowOnlineHelp(std::string_view topic) {
    // The window asking is found before the notice below takes the activation from it.
    std::string page(topic);
    std::optional<int> tab;
    if (page.empty()) {
        if (const auto active = UiHooks::ActiveWindow()) {
            page = active->name;
            tab = active->tab;
        }
    }
    const std::string text =
        "Help for Logvane 2006 is installed with the program and opens in your web browser." +
        std::string(kBreak2) + "Click OK to display the requested help page in your web browser.";
    if (UiHooks::MessageBox(text, MsgButtons::OkCancel, MsgIcon::Information,
                            "BnLv2006-OnlineHelp") != MsgAnswer::Ok)
        return;
    const std::string url = HelpUrl(page, tab);
    if (url.empty()) {
        UiHooks::MessageBox(
            "The help pages of Logvane 2006 were not found. They are installed with the program "
            "in the folder share/logvane/help beside its bin folder; installing the program again "
            "restores them.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    UiHooks::OpenUrl(url);
}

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

void ResetMessageBoxes() {
    const std::string question = "You are about to re-enable display of all messages." +
                                 std::string(kBreak2) + "Press OK to continue, or Cancel to stop.";
    if (UiHooks::MessageBox(question, MsgButtons::OkCancel, MsgIcon::Question) != MsgAnswer::Ok)
        return;
    for (std::string_view key : SilencedMessageKeys())
        RegUtil::DeleteValue(RegUtil::HKEY_CURRENT_USER, WinApi::kSilencedBoxesKey, key);
    UiHooks::MessageBox(
        "Display of all messages has been restored; you will see all"
        " messages from now on." +
            std::string(kBreak2) +
            "You will still be able to re-suppress individual messages the next "
            "time you see them.",
        MsgButtons::Ok, MsgIcon::Information);
}

std::int32_t GetLaunchCount() {
    const std::string text =
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kLaunchCount);
    const std::string_view trimmed = TextCodec::TrimBlanks(text);
    if (const auto whole = RegUtil::TextToLong(trimmed)) return *whole;
    // The leading number of a text such as "12 starts": sign, digits and a decimal fraction.
    std::size_t end = trimmed.starts_with('-') || trimmed.starts_with('+') ? 1 : 0;
    while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
    if (end < trimmed.size() && trimmed[end] == '.') {
        ++end;
        while (end < trimmed.size() && trimmed[end] >= '0' && trimmed[end] <= '9') ++end;
    }
    return RegUtil::TextToLong(trimmed.substr(0, end)).value_or(0);
}

void SetLaunchCount(std::int32_t count) {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, kLaunchCount,
                       std::to_string(count));
}

std::int32_t IncrementLaunchCount() {
    const std::int32_t current = GetLaunchCount();
    const std::int32_t next =
        current == std::numeric_limits<std::int32_t>::max() ? current : current + 1;
    SetLaunchCount(next);
    return next;
}

}  // namespace LvUtils
