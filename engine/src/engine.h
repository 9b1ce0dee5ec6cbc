// The engine's one context object: run options, the site's lists, the time-zone contexts and
// the state of the current run. The C interface is a thin shell over it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "logs/log_reader.h"
#include "run_stats.h"
#include "site_lists.h"
#include "time_zone.h"
#include "visits/visits.h"

namespace lv2 {

enum EngineOptionId : std::int32_t {
    kOptWindowStart = 1,
    kOptWindowEnd = 2,
    kOptResolveDns = 3,
    kOptJoinQuery = 4,
    kOptSlashIsPage = 5,
    kOptIgnoreOtherMethods = 6,
    kOptIgnoreHead = 7,
    kOptPostIsScript = 8,
    kOptSpamCheck = 9,
    kOptDnsDays = 10,
    kOptRedirectMode = 11,
    kOptRedirectSeconds = 12,
    kOptRedirectHits = 13,
    kOptTrimDefaultPages = 14,
    kOptVisitTimeout = 15,
};
inline constexpr int kOptionCount = 16;  // ids 1 to 15
inline constexpr std::int64_t kNoWindowStart = INT64_MIN;
inline constexpr std::int64_t kNoWindowEnd = INT64_MAX;

// The saved zone states between which conversions switch.
struct ZoneContext {
    std::int32_t daylight = 0;
    std::int32_t offset_west = 0;
};

class TimeContexts {
public:
    // Captures the UTC and local contexts once per process (local: the process's own zone).
    void capture();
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
    bool captured_ = false;
    std::shared_ptr<const Zone> local_;
    std::shared_ptr<const Zone> current_ = Zone::utc();
    ZoneContext local_ctx_;
    ZoneContext current_ctx_;
    ZoneCursor local_cursor_;
};

// Counts what the reported visits hold, for the run's own figures.
class RunTotals final : public VisitAccumulator {
public:
    explicit RunTotals(RunStats& stats) : stats_(stats) {}
    void count_visit(const Visitor& visitor) override;

private:
    RunStats& stats_;
};

struct Run {
    explicit Run(const SiteLists& site) : visits(site, stats), totals(stats) {
        visits.add_accumulator(&totals);
        visits.add_accumulator(hooks::report_dispatcher());
    }
    RunStats stats;
    Visits visits;
    RunTotals totals;
    LogReader reader;
};

class Engine {
public:
    static Engine& instance();

    // Lifecycle
    void init_run();
    void uninit_run();
    void uninit_program();
    void reset_reader();  // SuperLog2_Init

    // Options
    [[nodiscard]] bool set_option(std::int32_t id, std::int32_t value);
    // The 64-bit form: options 1 and 2 (the analysis window) take any time; the other options
    // take values that fit their 32-bit slot.
    [[nodiscard]] bool set_option64(std::int32_t id, std::int64_t value);
    [[nodiscard]] bool set_string_option(std::int32_t id, const char* text);
    [[nodiscard]] std::int32_t option(std::int32_t id) const { return options_[id]; }
    [[nodiscard]] std::int64_t visit_timeout_seconds() const { return visit_timeout_seconds_; }
    [[nodiscard]] std::int64_t dns_lifetime_seconds() const { return dns_lifetime_seconds_; }
    // The analysis window in UTC seconds; open at both ends until a caller closes it.
    [[nodiscard]] std::int64_t window_start() const { return window_start_; }
    [[nodiscard]] std::int64_t window_end() const { return window_end_; }
    [[nodiscard]] const std::string& site_domain() const { return site_domain_; }
    [[nodiscard]] const std::string& internal_prefix() const { return internal_prefix_; }
    [[nodiscard]] ClassifyOptions classify_options() const;
    [[nodiscard]] VisitOptions visit_options() const;

    std::int32_t debug_flag = 0;
    bool classify_flag = false;     // a report or filter needs agent classification
    bool query_split_flag = false;  // a filter tests query parameters
    LineObserver* observer = nullptr;

    SiteLists site;
    TimeContexts tz;

    // The current run (created by the first reset of the reader).
    Run& run();
    [[nodiscard]] bool has_run() const { return run_ != nullptr; }

    // The hit's time broken down in the engine's local zone.
    [[nodiscard]] BrokenDownTime local_time_of(const Hit& hit) {
        BrokenDownTime t;
        tz.local_cursor().breakdown(hit.time, t);
        return t;
    }

    // Reads up to n lines.
    [[nodiscard]] int process_some_lines(int n);
    void expire_all();

private:
    std::array<std::int32_t, kOptionCount> options_{};
    std::int64_t visit_timeout_seconds_ = 0;
    std::int64_t dns_lifetime_seconds_ = 0;
    // Kept from run to run like their option slots. Hit times are 64-bit, so the window is too:
    // a 32-bit end would end every log set at its first line after 2038-01-19.
    std::int64_t window_start_ = kNoWindowStart;
    std::int64_t window_end_ = kNoWindowEnd;
    std::string site_domain_;
    std::string internal_prefix_;
    std::string kept_text_;
    std::unique_ptr<Run> run_;
};

}  // namespace lv2
