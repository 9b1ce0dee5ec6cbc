/*
 * Carries the browse windows from one session to the next through a single binary registry value.
 * Saving copies each window's two manager ids and its layout word into list_ and writes them out.
 * Restoring reads the value back into list_, picks the entries that have a side whose manager is
 * already registered, and creates a window for each. Restore therefore has to run after the
 * requests have registered their managers.
 */
#include "transfer/client/browse/ui/saved_browse_windows.h"

#include <algorithm>
#include <memory>

#include "facade/kt_tvx.h"
#include "platform/registry.h"
#include "transfer/client/browse/ui/browse_frm.h"

namespace tarvex {

bool BrWndMan::Load() {
    const auto value =
        platform::Registry::read(platform::Hive::CurrentUser, kSavedWindowsKey, kSavedWindowsValue);
    // Nothing stored, or more than a list can hold: nothing to restore.
    if (!value || value->data.size() > kSavedWindowsCap) return true;
    // A value of another type is a failure, unlike a missing one, so Restore stops before it
    // creates a window.
    if (value->type != platform::RegType::Binary) return false;
    bool complete = false;
    list_ = ReadSavedWindows(value->data, complete);
    return complete;
}

bool BrWndMan::Restore(KT_Tvx& tvx, QWidget* owner) {
    if (!Load()) return false;
    const auto registered = [&tvx](const KT_FileManId& id) {
        return id.valid() && tvx.man_informer(id) != nullptr;
    };
    // Only the windows of managers that the loaded requests use come back.
    std::vector<KT_FileManId> used;
    // This pass ends before the loop below registers managers, so a manager registered there
    // brings back no further windows. With A registered and A|B and B|C saved, the first returns
    // and registers B, but the second stays out.
    for (const SavedBrowseWindow& saved : list_) {
        if (registered(saved.left)) used.push_back(saved.left);
        if (registered(saved.right)) used.push_back(saved.right);
    }
    const auto in_use = [&used](const KT_FileManId& id) {
        return std::any_of(used.begin(), used.end(),
                           [&id](const KT_FileManId& u) { return u == id; });
    };
    bool ok = true;
    for (const SavedBrowseWindow& saved : list_) {
        if (!in_use(saved.left) && !in_use(saved.right)) continue;
        for (const KT_FileManId* id : {&saved.left, &saved.right}) {
            // One used side is enough for a window, so the other side's manager may still need
            // registering.
            if (ok && id->valid() && !registered(*id)) ok = tvx.reg_man(*id).valid_man();
        }
        if (!ok) break;
        auto window = std::make_unique<CBrowseSplt>(tvx, saved.left, saved.layout, KT_String(),
                                                    KT_String(), saved.right, owner);
        // The window list owns a created window; it deletes itself once unused.
        if (window->CreateFrame(false)) (void)window.release();
    }
    return ok;
}

bool BrWndMan::SaveOpenWindows() {
    list_.clear();
    for (const CBrowseSplt* window : CBrowseSplt::Windows())
        list_.push_back({.left = window->GetLeftManId(),
                         .right = window->GetRightManId(),
                         .layout = window->layout_word()});
    const auto bytes = WriteSavedWindows(list_);
    if (!bytes) return false;
    (void)platform::Registry::write(platform::Hive::CurrentUser, kSavedWindowsKey,
                                    kSavedWindowsValue, platform::RegValue::binary(*bytes));
    return true;
}

}  // namespace tarvex
