// C exports of the hit filters.
#include <new>

#include "engine.h"
#include "filters/hit_filters.h"
#include "lv2dll.h"
#include "platform/report.h"

LV2_API int32_t Filters_AddFilter3(const char* text) {
    namespace f = lv2::filters;
    lv2::Engine& engine = lv2::Engine::instance();
    if (!engine.filters.is_open() || text == nullptr) return 0;
    try {
        f::ParseOutcome parsed = f::parse_filter_text(text);
        if (parsed.error != f::ParseError::kOk) {
            platform::report_debug("Filters_AddFilter3: filter text refused");
            return 0;
        }
        engine.filters.add(std::move(parsed.filter));
        if (parsed.needs_query_split) engine.needs.query_split = true;
        if (parsed.needs_classification) engine.needs.classify = true;
        return 1;
    } catch (const std::bad_alloc&) {
        // Nothing was added: the list takes a filter whole or not at all.
        return 0;
    }
}
