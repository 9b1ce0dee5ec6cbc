// The program-wide drop handler that plain windows pass their drags to (services.h: drop; the
// program puts the main window's drag-and-drop module there): asked once while a drag moves over a
// window (drop false: may it be dropped here?) and once when it is dropped (drop true: take it).
// Without a handler nothing is accepted.
#pragma once

#include <functional>

class QMimeData;

namespace DropHook {

using Handler = std::function<bool(const QMimeData* data, bool drop)>;

// The handler's answer; false without a handler or data.
bool Offer(const QMimeData* data, bool drop);

}  // namespace DropHook
