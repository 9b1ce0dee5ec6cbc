#include "time_contexts.h"

namespace lv2 {

ZoneContext TimeContexts::context_of(const Zone& zone) {
    return {zone.has_dst() ? 1 : 0, -zone.standard_offset()};
}

void TimeContexts::capture() {
    if (captured_) return;
    captured_ = true;
    local_ = Zone::load("");
    if (!local_) local_ = Zone::utc();
    local_ctx_ = context_of(*local_);
    local_cursor_.reset(local_);
}

bool TimeContexts::set_local_zone(std::string_view name) {
    capture();
    auto zone = Zone::load(name);
    if (!zone) return false;
    local_ = zone;
    local_ctx_ = context_of(*local_);
    local_cursor_.reset(local_);
    return true;
}

void TimeContexts::use_utc() {
    capture();
    current_ = Zone::utc();
    current_ctx_ = {};
}

void TimeContexts::use_local() {
    capture();
    current_ = local_;
    current_ctx_ = local_ctx_;
}

void TimeContexts::use(std::int32_t daylight, std::int32_t offset_west) {
    capture();
    if (daylight == local_ctx_.daylight && offset_west == local_ctx_.offset_west) {
        current_ = local_;
    } else if (daylight == 0 && offset_west == 0) {
        current_ = Zone::utc();
    } else {
        current_ = Zone::fixed(-offset_west, false);
    }
    current_ctx_ = {daylight, offset_west};
}

void TimeContexts::set_runtime_zone(std::shared_ptr<const Zone> zone) {
    if (!zone) return;
    current_ = std::move(zone);
    current_ctx_ = context_of(*current_);
}

}  // namespace lv2
