// The engine's time zones: the local zone that log dates in local time and every local
// breakdown use, and the current zone of the C interface's date conversions, with the saved
// contexts the analyser switches between.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "time_zone.h"

namespace lv2 {

// The saved zone states between which conversions switch.
struct ZoneContext {
    std::int32_t daylight = 0;
    std::int32_t offset_west = 0;
};

class TimeContexts {
public:
    // Captures the UTC and local contexts once per process (local: the process's own zone).
    void capture();
    // The zone of a name (Zone::load), loaded once per name; an empty name is the process's
    // own zone: TZ as it was at the first capture, or the system zone (/etc/localtime), else
    // UTC. Returns nullptr for an unknown name.
    [[nodiscard]] std::shared_ptr<const Zone> load(std::string_view name);
    // Makes a zone the local context (IANA name or runtime form); false for an unknown zone.
    [[nodiscard]] bool set_local_zone(std::string_view name);
    void use_utc();
    void use_local();
    void use(std::int32_t daylight, std::int32_t offset_west);
    // The runtime zone that Lv2Date_SetTz and Lv2Date_tzset set.
    void set_runtime_zone(std::shared_ptr<const Zone> zone);

    [[nodiscard]] const Zone& current() const { return *current_; }
    [[nodiscard]] ZoneContext current_context() const { return current_ctx_; }
    [[nodiscard]] const std::shared_ptr<const Zone>& local() {
        capture();
        return local_;
    }
    ZoneCursor& local_cursor() {
        capture();
        return local_cursor_;
    }
    [[nodiscard]] ZoneContext local_context() {
        capture();
        return local_ctx_;
    }

private:
    static ZoneContext context_of(const Zone& zone);
    [[nodiscard]] std::shared_ptr<const Zone> process_zone();

    bool captured_ = false;
    std::optional<std::string> process_tz_;  // TZ at the first capture
    std::map<std::string, std::shared_ptr<const Zone>, std::less<>> zones_;
    std::shared_ptr<const Zone> local_;
    std::shared_ptr<const Zone> current_ = Zone::utc();
    ZoneContext local_ctx_;
    ZoneContext current_ctx_;
    ZoneCursor local_cursor_;
};

}  // namespace lv2
