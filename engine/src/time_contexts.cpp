/*
 * Keeps a local zone and a current zone, each paired with a daylight flag and an offset that stand
 * for it. The local side is filled by the first capture(), and the use functions then point the
 * current side at the local zone, UTC or a fixed offset.
 */
#include "time_contexts.h"

#include <cstdlib>

namespace lv2 {

// Zone counts offsets east of UTC, the context west: a standard offset of 3600 becomes -3600.
ZoneContext TimeContexts::context_of(const Zone& zone) {
    return {zone.has_dst() ? 1 : 0, -zone.standard_offset()};
}

void TimeContexts::capture() {
    // The flag is set before load("") below, because that reaches process_zone(), which calls
    // capture() again and would otherwise recurse without end.
    if (captured_) return;
    captured_ = true;
    // The one read of the environment: the zone the process was started in.
    if (const char* tz = std::getenv("TZ")) process_tz_ = tz;
    local_ = load("");
    if (!local_) local_ = Zone::utc();
    local_ctx_ = context_of(*local_);
    local_cursor_.reset(local_);
}

std::shared_ptr<const Zone> TimeContexts::load(std::string_view name) {
    auto found = zones_.find(name);
    if (found != zones_.end()) return found->second;
    std::shared_ptr<const Zone> zone = name.empty() ? process_zone() : Zone::load(name);
    // Only zones that loaded are kept, so an unknown name is tried again on each call.
    if (zone) zones_.emplace(std::string(name), zone);
    return zone;
}

std::shared_ptr<const Zone> TimeContexts::process_zone() {
    capture();
    // An empty TZ is UTC, as the C runtime reads it; a TZ the database does not know is too.
    if (process_tz_) {
        if (process_tz_->empty()) return Zone::utc();
        auto zone = Zone::load(*process_tz_);
        return zone ? zone : Zone::utc();
    }
    auto system = Zone::load("/etc/localtime");
    return system ? system : Zone::utc();
}

// An unknown name changes nothing. The current zone stays as it was until use_local() or a
// matching use().
bool TimeContexts::set_local_zone(std::string_view name) {
    capture();
    auto zone = load(name);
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
    // Compared first so that the local pair brings back the full zone with its daylight changes;
    // any other pair gives one constant offset, 18000 west becoming -18000 east.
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
