/*
 * Carries out the action number of a dropped report link on the value kept in the shared drop
 * state. The spam-referrer branch works in a fixed order: trim, refuse, ask, initialise the cache,
 * add. It ends silently only for a blank value or when the user does not answer Yes; its other
 * ways out show a message.
 */
#include "analyser/app/drop_actions.h"

#include <string>
#include <string_view>

#include "analyser/app/ole_dnd_state.h"
#include "analyser/common/help.h"
#include "analyser/common/notices.h"
#include "analyser/common/text_codec.h"
#include "analyser/common/ui_hooks.h"
#include "analyser/common/win_api.h"
#include "analyser/config/config_xml.h"
#include "analyser/logs/spam_mgr.h"
#include "analyser/site/cls_settings.h"
#include "analyser/site/globals.h"

namespace DropActions {

void DoDropAction(std::int32_t action) {
    if (action == 101) {
        Notices::ShowWhoisHint();
        return;
    }
    if (action != 102) return;
    // A copy of the global, so a drop recorded while the question is open cannot change what the
    // user agreed to add.
    const std::string value(TextCodec::TrimBlanks(OleDnd::CurrentDroppedValue));
    if (value.empty() || value == "-") return;
    // Refused before the question is built, because a line end in the value would spread it over
    // the lines of that question.
    if (ConfigXml::HoldsControlCharacter(value)) {
        UiHooks::MessageBox(
            "The dropped referrer holds a line end or another control character, so it has not "
            "been added to the master list of spam referrers.",
            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // A page can put any address behind a link, so the user always sees what is added.
    if (UiHooks::MessageBox("Add this referrer to the master list of spam referrers?\n\n" + value,
                            MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    const ClsSettings* settings = Globals::Settings();
    // The cache is given its file path before the add; without settings that path is empty.
    SpamMgr::InitSpam(settings != nullptr ? settings->Path_SpamCacheFile() : std::string());
    if (!SpamMgr::AddSpamUrl(value)) {
        UiHooks::MessageBox("The referrer \"" + value +
                                "\" could not be added to the master list of spam referrers.",
                            MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    UiHooks::MessageBox("The referrer has been added to the master list of spam referrers.",
                        MsgButtons::Ok, MsgIcon::Information, "BnLv2006-Drop102");
}

}  // namespace DropActions
