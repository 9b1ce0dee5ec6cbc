// DropActions: the two special actions a dropped report link can ask for in place of a filter test.
// The drag-and-drop module calls DoDropAction with the link's number after it has stored the
// dropped value in OleDnd::CurrentDroppedValue.
#pragma once

#include <cstdint>

namespace DropActions {

// 101: the WHOIS hint. 102: the dropped value (trimmed; "-" counts as empty) is shown to the user,
// who is always asked (the question cannot be silenced) before it is added to the referrer-spam
// cache; a value holding a line end or another control character is refused with a message, and
// so is one the cache does not take. Any other number does nothing.
void DoDropAction(std::int32_t action);

}  // namespace DropActions
