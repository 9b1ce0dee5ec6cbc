// C exports of the report slots and options.
#include "engine.h"
#include "lv2dll.h"
#include "reports/report_set.h"

extern "C" {

// Both exports pass their arguments to the engine's report dispatcher; the first turns its answer
// into 1 or 0, the second returns 0 whatever became of the option.
LV2_API int32_t Reports_InitReport(int32_t index, int32_t number, int32_t selected) {
    return lv2::Engine::instance().reports().dispatcher.init_report(index, number, selected) ? 1
                                                                                           : 0;
}

LV2_API int32_t Report_SetOption_Long(int32_t id, int32_t value) {
    lv2::Engine::instance().reports().dispatcher.set_option(id, value);
    return 0;
}

}  // extern "C"
