/*
 * Keeps one process-wide pointer to a table of bandwidth functions, swapped and read atomically,
 * and hands out a table of inert functions while the pointer is null, so callers needn't test it.
 */
#include "core/kt_bwt_limits.h"

#include <atomic>

namespace {

constexpr KT_BwtLimits kNone{
    .speed_in = [] { return 0.0; },
    .set_speed_in = [](double) {},
    .speed_out = [] { return 0.0; },
    .set_speed_out = [](double) {},
    .tm = [] { return KT_String(); },
    .set_tm = [](const KT_String&) { return true; },
};

std::atomic<const KT_BwtLimits*> g_limits{nullptr};

}  // namespace

void kt_set_bwt_limits(const KT_BwtLimits* limits) {
    g_limits.store(limits);
}

const KT_BwtLimits& kt_bwt_limits() {
    const KT_BwtLimits* limits = g_limits.load();
    return limits ? *limits : kNone;
}
