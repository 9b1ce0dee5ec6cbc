/*
 * Shows information and Yes/No boxes that a per-user registry value can silence, and holds the
 * table of the client's numbered boxes. ShowBox looks a number up and passes its row to Confirm or
 * ShowInfo. Both work in the same order: the switch is tested first, then whether a user is
 * present, and only then is the box shown and the state of its check box stored. The order
 * matters, because a run without a user must neither open a box nor write a switch, yet still
 * respects a switch the user has set.
 */
#include "transfer/client/shell/ui/dlg_app_info.h"

#include "core/kt_informer.h"
#include "platform/registry.h"
#include "qtshared/message_boxes.h"

namespace tarvex {
namespace dlg_app_info {

constexpr std::string_view kInfoTitle = "Tarvex Info";
constexpr std::string_view kConfirmTitle = "Tarvex";

// Writes the inverse of the check box: ticked stores 0 (off), unticked stores 1 (on), so a box
// that was shown and left unticked still gets a value. The result of the write is dropped; if it
// fails, the old value stays and the box simply appears again next time.
void StoreSwitch(std::string_view switch_name, bool never_again) {
    // ShowInfo and Confirm call this for boxes without a switch too; this return keeps them from
    // writing a value with an empty name.
    if (switch_name.empty()) return;
    (void)platform::Registry::write(platform::Hive::CurrentUser, CDlgAppInfo::kUiKey, switch_name,
                                    platform::RegValue::dword(never_again ? 0u : 1u));
}

using Box = CDlgAppInfo::Box;

// Each row gives the number, the switch name, whether it is a question, whether the check box
// starts ticked, and the text. Row 254 (InfoReqAdd) starts ticked, so a plain OK already switches
// it off. There is no row 252, so ShowBox(252) shows nothing and returns false.
constexpr Box kBoxes[] = {
    {247, "InfoExpMode", false, false,
     "WARNING! Changing this expert option causes Tarvex not to prompt you before operations "
     "possibly leading to loss of  data. Are you sure you want to proceed ?"},
    {248, "InfoExtCopy", false, false,
     "This command allows you to start a \"copy\" request with additional parameters. Please "
     "select the destination directory and then choose the \"Paste\" command. A request "
     "properties dialog will be opened giving you an opportunity to set the request parameters."},
    {249, "InfoExtCut", false, false,
     "This command allows you to start a \"move/rename\" request with additional parameters. "
     "Please select the destination directory and then choose the \"Paste\" command. A request "
     "properties dialog will be opened giving you an opportunity to set the request parameters."},
    {250, "InfoFiltered", false, false,
     "WARNING! Your opening a browse window with an activated file filter. Only files and "
     "directories matching this filter will be displayed. You can use the View->Filter menu item "
     "to turn the filtering off."},
    {251, "InfoOpts", false, false,
     "Please remember that the following dialog displays the main options only. All application "
     "settings are stored in the data source tree and you can access them by opening the "
     "properties dialog for the appropriate item (e.g. \"Ftp\" for the FTP-related settings, "
     "\"Tarvex\" for the main application options, etc.)."},
    {253, "InfoRename", true, false,
     "WARNING! The names of selected file(s) will be changed. You will NOT be prompted before a "
     "file or directory will be renamed ! Do you want to continue ?"},
    {254, "InfoReqAdd", false, true,
     "Your request has been successfully registered by Tarvex. You can now close the browse "
     "window(s). The status of the request processing will be displayed in this small control "
     "window, whereby the corresponding browse windows can be re-opened at any time by choosing "
     "the \"browse\" menu item in the context menu."},
    {255, "InfoReqEd", false, true,
     "The file(s) you want to edit were downloaded and can be changed now. Please resume the "
     "request processing as soon as you'll wish to upload the changes back to the server."},
    {256, "InfoReqReg", false, false,
     "This data source is currently involved in at least one request. You can't change some of "
     "the data source properties until you delete these requests. (When resuming an interrupted "
     "request Tarvex must be able to identify the involved data sources according to their name, "
     "server addresses, etc.)."},
    {257, "", false, false,
     "Errors occurred during the request processing and some of the selected files/directories "
     "were skipped. Please open the request info dialog for details ( use the context menu or "
     "double-click on the request )."},
    {258, "", false, false,
     "This data source is currently in use and cannot be removed. In order to remove this item "
     "close all browse windows and remove all involved requests from the Active tab."},
    {259, "", false, false,
     "This data source is currently in use and cannot be renamed. In order to rename this item "
     "close all browse windows and remove all involved requests from the Active tab."},
    {260, "InfoUnrelSz", false, false,
     "Please turn this option on only if the server doesn't report correct file sizes as a "
     "response to the LIST command. In such case, Tarvex will not check the sizes of transferred "
     "files (there is no guarantee that the destionation file matches the source file exactly)."},
    {261, "QuitApp", true, false,
     "There are some requests running.\nAre you sure you want to quit the application ?"},
    {262, "", false, false, "The request log has been successfully exported."},
    {263, "", false, false, "The site map has been successfully exported."},
};

}  // namespace dlg_app_info

bool CDlgAppInfo::IsEnabled(std::string_view switch_name) {
    if (switch_name.empty()) return true;
    const auto value = platform::Registry::read(platform::Hive::CurrentUser, kUiKey, switch_name);
    // A missing value and one that does not read as a number both end as nullopt, which counts as
    // on. Only a stored 0 silences a box.
    const auto number = value ? value->as_dword() : std::nullopt;
    return !number || *number != 0;
}

bool CDlgAppInfo::ShowInfo(std::string_view switch_name, std::string_view text, QWidget* parent,
                           bool initially_checked) {
    if (!IsEnabled(switch_name)) return false;
    // Without a user the box counts as shown and acknowledged; returning here also skips
    // StoreSwitch.
    if (!KT_Informer::interactive()) return true;
    // Goes in as the starting state of the check box and comes back as the user left it. With an
    // empty switch name a null pointer is passed instead.
    bool never_again = initially_checked;
    (void)QtShared::ShowBox(text, MsgButtons::Ok, MsgIcon::Information, dlg_app_info::kInfoTitle,
                            switch_name.empty() ? nullptr : &never_again, parent);
    dlg_app_info::StoreSwitch(switch_name, never_again);
    return true;
}

bool CDlgAppInfo::Confirm(std::string_view switch_name, std::string_view text, QWidget* parent,
                          bool initially_checked, bool default_answer) {
    // A silenced question gives the caller's default, while the next line answers true for a run
    // without a user whatever that default is. With the switch off and default_answer false, the
    // result is therefore false in both kinds of run.
    if (!IsEnabled(switch_name)) return default_answer;
    if (!KT_Informer::interactive()) return true;
    bool never_again = initially_checked;
    const MsgAnswer answer =
        QtShared::ShowBox(text, MsgButtons::YesNo, MsgIcon::Question, dlg_app_info::kConfirmTitle,
                          switch_name.empty() ? nullptr : &never_again, parent);
    // Leaving before StoreSwitch means a ticked box is forgotten on any answer but Yes. Otherwise
    // a No could silence the question, and later calls would get the default answer without
    // asking.
    if (answer != MsgAnswer::Yes) return false;
    dlg_app_info::StoreSwitch(switch_name, never_again);
    return true;
}

}  // namespace tarvex

namespace tarvex {

// Linear search over the table; the pointer refers to constant static data, so callers may keep it
// and must not free it.
const CDlgAppInfo::Box* CDlgAppInfo::FindBox(int id) {
    for (const Box& box : dlg_app_info::kBoxes)
        if (box.id == id) return &box;
    return nullptr;
}

// False has several meanings here: an unknown number, an information box that is switched off, or
// a question not answered with Yes. A caller that must tell them apart can use FindBox and
// IsEnabled first.
bool CDlgAppInfo::ShowBox(int id, QWidget* parent) {
    const Box* box = FindBox(id);
    if (!box) return false;
    // The default answer passed is true, so a silenced question lets the action go ahead: with
    // QuitApp stored as 0, box 261 returns true at once.
    if (box->confirm)
        return Confirm(box->switch_name, box->text, parent, box->checked_at_start, true);
    return ShowInfo(box->switch_name, box->text, parent, box->checked_at_start);
}

}  // namespace tarvex
