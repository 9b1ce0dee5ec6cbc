/*
 * Keeps the list of silenceable message boxes and brings them all back. Each entry names a
 * registry value under WinApi::kSilencedBoxesKey for the current user; ResetMessageBoxes asks
 * first, deletes the values in list order and then reports that it is done.
 */
#include "analyser/common/silenced_messages.h"

#include <string>

#include "analyser/common/reg_util.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"

namespace SilencedMessages {

namespace {

constexpr std::string_view kBreak2 = "\n\n";

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// reset works from this list alone: a box with a key that is not listed stays silenced.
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

void ResetMessageBoxes() {
    const std::string question = "You are about to re-enable display of all messages." +
                                 std::string(kBreak2) + "Press OK to continue, or Cancel to stop.";
    // Neither box here passes a key of its own. Any answer but OK leaves the stored choices
    // untouched.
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

}  // namespace SilencedMessages
