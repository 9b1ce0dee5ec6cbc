// C exports of the report slots and options.
#include "engine.h"
#include "lv2dll.h"
#include "platform/c_call.h"
#include "reports/report_set.h"

namespace {

// Passes slot selections and option values from C callers to the engine's one dispatcher, with
// platform::c_call keeping exceptions inside.
lv2::reports::Dispatcher& dispatcher() {
    return lv2::Engine::instance().reports().dispatcher;
}

}  // namespace

extern "C" {

LV2_API int32_t Reports_InitReport(int32_t index, int32_t number, int32_t selected) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&] {
        return dispatcher().init_report(index, number, selected) ? LV2_SUCCESS : LV2_FAILURE;
    });
}

// The answer is 0 whatever happens, so a caller cannot tell from it whether the option was taken.
LV2_API int32_t Report_SetOption_Long(int32_t id, int32_t value) noexcept {
    platform::c_call(__func__, [&] { dispatcher().set_option(id, value); });
    return 0;
}

}  // extern "C"
