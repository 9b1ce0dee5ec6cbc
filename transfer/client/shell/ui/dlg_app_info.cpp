#include "transfer/client/shell/ui/dlg_app_info.h"

#include "analyser/widgets/win_api_widgets.h"
#include "core/kt_informer.h"
#include "platform/registry.h"

namespace tarvex {
namespace dlg_app_info {

constexpr std::string_view kInfoTitle = "Tarvex Info";
constexpr std::string_view kConfirmTitle = "Tarvex";

void StoreSwitch(std::string_view switch_name, bool never_again) {
    if (switch_name.empty()) return;
    (void)platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, switch_name,
                                    platform::RegValue::dword(never_again ? 0u : 1u));
}

}  // namespace dlg_app_info

bool CDlgAppInfo::IsEnabled(std::string_view switch_name) {
    if (switch_name.empty()) return true;
    const auto value = platform::Registry::read(platform::Hive::CurrentUser, kUiKey, switch_name);
    const auto number = value ? value->as_dword() : std::nullopt;
    return !number || *number != 0;
}

bool CDlgAppInfo::ShowInfo(std::string_view switch_name, std::string_view text, QWidget* parent,
                           bool initially_checked) {
    (void)parent;
    if (!IsEnabled(switch_name)) return false;
    if (!KT_Informer::interactive()) return true;
    bool never_again = initially_checked;
    (void)WinApi::ShowBox(text, MsgButtons::Ok, MsgIcon::Information, dlg_app_info::kInfoTitle,
                          switch_name.empty() ? nullptr : &never_again);
    dlg_app_info::StoreSwitch(switch_name, never_again);
    return true;
}

bool CDlgAppInfo::Confirm(std::string_view switch_name, std::string_view text, QWidget* parent,
                          bool initially_checked, bool default_answer) {
    (void)parent;
    if (!IsEnabled(switch_name)) return default_answer;
    if (!KT_Informer::interactive()) return true;
    bool never_again = initially_checked;
    const MsgAnswer answer =
        WinApi::ShowBox(text, MsgButtons::YesNo, MsgIcon::Question, dlg_app_info::kConfirmTitle,
                        switch_name.empty() ? nullptr : &never_again);
    if (answer != MsgAnswer::Yes) return false;
    dlg_app_info::StoreSwitch(switch_name, never_again);
    return true;
}

}  // namespace tarvex
