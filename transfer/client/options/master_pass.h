// The "Protect all data sources with a password" box of the main page: the pending master
// password that OK gives the data-source tree. Setting, changing or removing a password that is
// in force asks for that password first (once per sheet); Reset to Defaults leaves the box and the
// pending password as they are.
#pragma once

#include <functional>
#include <optional>

#include "core/kt_string.h"

namespace tarvex::options {

class MasterPassFlow {
public:
    // `current`: the running tree's password ("" when none).
    explicit MasterPassFlow(KT_String current) : current_(current), pending_(std::move(current)) {}

    [[nodiscard]] bool checked() const { return !pending_.empty(); }
    [[nodiscard]] const KT_String& pending() const { return pending_; }

    enum class Outcome { Set, Removed, Cancelled, WrongPassword };
    // The user clicked the box, which now shows `now_checked`. `ask_current` asks for the password
    // in force, `ask_new` for a new one (both nullopt when cancelled). Afterwards the box must show
    // checked(): a refused or cancelled click leaves everything as it was before.
    Outcome Clicked(bool now_checked, const std::function<std::optional<KT_String>()>& ask_current,
                    const std::function<std::optional<KT_String>()>& ask_new);

private:
    KT_String current_;
    KT_String pending_;
    bool proven_ = false;
};

}  // namespace tarvex::options
