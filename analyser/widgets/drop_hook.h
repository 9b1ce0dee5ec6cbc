// The program-wide drop handlers that plain windows pass their drags to (the main window's
// drag-and-drop module installs them): asked once while a drag moves over a window (drop false:
// may it be dropped here?) and once when it is dropped (drop true: take it). Without handlers
// nothing is accepted.
#pragma once

#include <functional>

class QMimeData;

namespace DropHook {

using Handler = std::function<bool(const QMimeData* data, bool drop)>;

void SetHandler(Handler handler);
// The handler's answer; false without a handler or data.
bool Offer(const QMimeData* data, bool drop);

}  // namespace DropHook
