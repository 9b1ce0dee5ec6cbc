/*
 * Passes a drag on to the handler in the current services, looked up afresh on each use, never
 * cached.
 */
#include "analyser/widgets/drop_hook.h"

#include "analyser/common/services.h"

namespace DropHook {

namespace {
const Handler& TheHandler() {
    return Services::Current().drop;
}
}  // namespace

bool Offer(const QMimeData* data, bool drop) {
    if (data == nullptr || !TheHandler()) return false;
    return TheHandler()(data, drop);
}

}  // namespace DropHook
