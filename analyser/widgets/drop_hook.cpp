#include "analyser/widgets/drop_hook.h"

namespace DropHook {

namespace {
Handler& TheHandler() {
    static Handler handler;
    return handler;
}
}  // namespace

void SetHandler(Handler handler) {
    TheHandler() = std::move(handler);
}

bool Offer(const QMimeData* data, bool drop) {
    if (data == nullptr || !TheHandler()) return false;
    return TheHandler()(data, drop);
}

}  // namespace DropHook
