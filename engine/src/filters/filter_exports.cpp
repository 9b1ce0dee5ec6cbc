// C exports of the hit filters.
#include "engine.h"
#include "filters/hit_filters.h"
#include "lv2dll.h"
#include "platform/c_call.h"
#include "platform/report.h"

extern "C" {

// A failure (memory running out) adds nothing: the list takes a filter whole or not at all.
LV2_API int32_t Filters_AddFilter3(const char* text) noexcept {
    return platform::c_call(__func__, int32_t{LV2_FAILURE}, [&] {
        namespace f = lv2::filters;
        lv2::Engine& engine = lv2::Engine::instance();
        if (!engine.filters.is_open() || text == nullptr) return int32_t{LV2_FAILURE};
        f::ParseOutcome parsed = f::parse_filter_text(text);
        if (parsed.error != f::ParseError::kOk) {
            platform::report_debug("Filters_AddFilter3: filter text refused");
            return int32_t{LV2_FAILURE};
        }
        engine.filters.add(std::move(parsed.filter));
        if (parsed.needs_query_split) engine.needs.query_split = true;
        if (parsed.needs_classification) engine.needs.classify = true;
        return int32_t{LV2_SUCCESS};
    });
}

}  // extern "C"
