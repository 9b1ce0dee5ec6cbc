/*
 * Carries out the action chosen after a drop: 101 shows the whois hint, 102 adds the dropped value
 * to the spam list, and other numbers do nothing.
 */
#include "analyser/foundation/drop_actions.h"

#include <string>
#include <string_view>

#include "analyser/foundation/cls_settings.h"
#include "analyser/foundation/globals.h"
#include "analyser/foundation/lv_utils_help.h"
#include "analyser/foundation/ole_dnd_state.h"
#include "analyser/foundation/spam_mgr.h"
#include "analyser/foundation/text_codec.h"
#include "analyser/foundation/ui_hooks.h"
#include "analyser/foundation/win_api.h"

namespace LvUtils {

void DoDropAction(std::int32_t action) {
    if (action == 101) {
        ShowWhoisHint();
        return;
    }
    if (action != 102) return;
    const std::string_view value = TextCodec::TrimBlanks(OleDnd::CurrentDroppedValue);
    // Web logs write "-" for a missing referrer, so it must not reach the list.
    if (value.empty() || value == "-") return;
    const ClsSettings* settings = Globals::Settings();
    // InitSpam gets an empty path when no settings exist.
    SpamMgr::InitSpam(settings != nullptr ? settings->Path_SpamCacheFile() : std::string());
    SpamMgr::AddSpamUrl(value);
    UiHooks::MessageBox("The referrer has been added to the master list of spam referrers.",
                        WinApi::vbOKOnly, WinApi::vbInformation, "BnLv2006-Drop102");
}

}  // namespace LvUtils
