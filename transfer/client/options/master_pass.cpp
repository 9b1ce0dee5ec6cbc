/*
 * Handles a click on the password box by proving the current password where needed, then changing
 * only the pending one.
 */
#include "transfer/client/options/master_pass.h"

namespace tarvex::options {

MasterPassFlow::Outcome MasterPassFlow::Clicked(
    bool now_checked, const std::function<std::optional<KT_String>()>& ask_current,
    const std::function<std::optional<KT_String>()>& ask_new) {
    // The check is against current_, not pending_, so a password set earlier in the sheet is not
    // asked for. Once proven, later clicks skip the question.
    if (!current_.empty() && !proven_) {
        const std::optional<KT_String> given = ask_current();
        if (!given) return Outcome::Cancelled;
        if (given->compare(current_, true) != 0) return Outcome::WrongPassword;
        proven_ = true;
    }
    if (!now_checked) {
        pending_ = KT_String();
        return Outcome::Removed;
    }
    const std::optional<KT_String> entered = ask_new();
    if (!entered || entered->empty()) {
        pending_ = KT_String();
        return Outcome::Cancelled;
    }
    pending_ = *entered;
    return Outcome::Set;
}

}  // namespace tarvex::options
