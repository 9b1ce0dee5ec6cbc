/*
 * Converts between stored bit sets and the choices that a page shows, in both directions, and
 * keeps the comparison choices exclusive after a click.
 */
#include "transfer/client/options/req_option_rules.h"

namespace tarvex::options {

// Bit 8 counts only together with bit 4: 5 gives length and content On, 12 gives Second, and 8
// alone gives Off, which ToMethod writes back as 0.
CompareChoice CompareChoice::FromMethod(std::uint8_t method) {
    CompareChoice c;
    c.length = (method & 1) != 0;
    c.time = (method & 2) != 0;
    if ((method & 4) == 0) {
        c.content = ContentCompare::Off;
    } else {
        c.content = (method & 8) != 0 ? ContentCompare::Second : ContentCompare::On;
    }
    return c;
}

std::uint8_t CompareChoice::ToMethod() const {
    std::uint8_t method = 0;
    if (length) method |= 1;
    if (time) method |= 2;
    if (content != ContentCompare::Off) method |= 4;
    if (content == ContentCompare::Second) method |= 8;
    return method;
}

void CompareChoice::LengthOrTimeClicked() {
    // Clearing the last of the two turns content on, so such a click does not leave nothing to
    // compare.
    content = (length || time) ? ContentCompare::Off : ContentCompare::On;
}

void CompareChoice::ContentClicked() {
    const bool off = content == ContentCompare::Off;
    length = off;
    time = off;
}

// The order decides when sets overlap: a bit in both auto_rm_req and auto_hist gives RemoveNow.
EndAction EndActionSets::ActionOf(std::uint8_t bit) const {
    if ((auto_rm_req & bit) != 0) return EndAction::RemoveNow;
    if ((auto_rm_req_st & bit) != 0) return EndAction::RemoveAtRestart;
    if ((auto_hist & bit) != 0) return EndAction::History;
    return EndAction::None;
}

// Each outcome lands in at most one set: {RemoveNow, None, History} gives auto_rm_req 1 and
// auto_hist 4, and auto_rm_req_st stays 0.
EndActionSets EndActionSets::FromActions(const std::array<EndAction, 3>& actions) {
    EndActionSets sets;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const std::uint8_t bit = kEndOutcomeBits[i];
        switch (actions[i]) {
            case EndAction::RemoveNow:
                sets.auto_rm_req |= bit;
                break;
            case EndAction::RemoveAtRestart:
                sets.auto_rm_req_st |= bit;
                break;
            case EndAction::History:
                sets.auto_hist |= bit;
                break;
            case EndAction::None:
                break;
        }
    }
    return sets;
}

}  // namespace tarvex::options
