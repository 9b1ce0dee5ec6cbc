/*
 * Resolves an address at the moment it is asked for: Address reads the per-user setting and falls
 * back to a computed default when that is blank, so storing "" through SetAddress brings the
 * default back.
 */
#include "analyser/app/app_links.h"

#include <algorithm>

#include "analyser/common/help.h"
#include "analyser/common/reg_util.h"
#include "analyser/common/text_codec.h"
#include "analyser/site/cls_settings.h"

namespace AppLinks {

namespace {

std::string_view ValueName(Link link) {
    const auto found = std::find_if(kLinkSettings.begin(), kLinkSettings.end(),
                                    [&](const LinkSetting& s) { return s.link == link; });
    // The result is used without a test for a missing row, so a new Link needs its row in
    // kLinkSettings before it is passed here.
    return found->value_name;
}

std::string Default(Link link) {
    switch (link) {
        case Link::Documentation:
            return Help::HelpIndexUrl();
        case Link::SupportEmail:
            return std::string(kDefaultSupportEmail);
        default:
            return ClsSettings::MakerWebAddress();
    }
}

}  // namespace

std::string Address(Link link) {
    const std::string stored(TextCodec::TrimBlanks(
        RegUtil::GetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, ValueName(link))));
    return stored.empty() ? Default(link) : stored;
}

void SetAddress(Link link, std::string_view address) {
    RegUtil::SetString(RegUtil::HKEY_CURRENT_USER, RegUtil::kProductKey, ValueName(link),
                       TextCodec::TrimBlanks(address));
}

}  // namespace AppLinks
