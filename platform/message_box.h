// The message box as types: which buttons a box offers and which of them is the default, its icon
// and the answer. UiHooks::MessageBox shows one; the program maps these types to the toolkit's
// message box in one place (win_api_widgets.cpp). No Qt.
#pragma once

#include <optional>

enum class MsgButtons { Ok, OkCancel, YesNoCancel, YesNo };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { Ok, Cancel, Yes, No };
// Second: the second button (No, or Cancel after OK) is the default, for questions whose safe
// answer is not the first.
enum class MsgDefault { First, Second };

// A box's buttons and its default button; a plain MsgButtons has the first as default.
struct MsgButtonSet {
    MsgButtons buttons = MsgButtons::Ok;
    MsgDefault default_button = MsgDefault::First;

    // Implicit, so a caller writes MsgButtons::YesNo or {MsgButtons::YesNo, MsgDefault::Second}.
    constexpr MsgButtonSet(MsgButtons set, MsgDefault first_or_second = MsgDefault::First)
        : buttons(set), default_button(first_or_second) {}
    friend constexpr bool operator==(const MsgButtonSet&, const MsgButtonSet&) = default;
};

// The answer a silenced box gives at once: OK for OK and OK/Cancel, Yes for Yes/No; nullopt for
// Yes/No/Cancel, which cannot be silenced (the box then says its buttons are invalid).
[[nodiscard]] constexpr std::optional<MsgAnswer> MsgSilencedAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
            return MsgAnswer::Yes;
        case MsgButtons::YesNoCancel:
            break;
    }
    return std::nullopt;
}

// The answer of a box closed without a button (Escape, its close box) or answered while no one
// can see it: Cancel where offered, else No, else OK; so nothing is started on the user's behalf.
[[nodiscard]] constexpr MsgAnswer MsgEscapeAnswer(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return MsgAnswer::Ok;
        case MsgButtons::YesNo:
            return MsgAnswer::No;
        case MsgButtons::OkCancel:
        case MsgButtons::YesNoCancel:
            break;
    }
    return MsgAnswer::Cancel;
}
