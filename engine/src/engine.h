// The engine's one context object: run options, the site's lists, the time-zone contexts, the
// report families, the hit filters, the DNS and spam caches, the template library and the state
// of the current run. The C interface is a thin shell over it and reaches it only through
// Engine::instance(); nothing below it keeps state of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "caches/dns_cache.h"
#include "caches/spam_cache.h"
#include "filters/hit_filters.h"
#include "hooks.h"
#include "logs/log_reader.h"
#include "lv2dll.h"
#include "run_needs.h"
#include "run_stats.h"
#include "site_lists.h"
#include "template_library.h"
#include "time_contexts.h"
#include "visits/visits.h"

namespace lv2 {

namespace reports {
struct ReportSet;
}

inline constexpr std::int64_t kNoWindowStart = INT64_MIN;
inline constexpr std::int64_t kNoWindowEnd = INT64_MAX;

// Counts what the reported visits hold, for the run's own figures.
class RunTotals final : public VisitAccumulator {
public:
    explicit RunTotals(RunStats& stats) : stats_(stats) {}
    void count_visit(const Visitor& visitor) override;

private:
    RunStats& stats_;
};

// The state of one reading of log sets (SuperLog2_Init starts a new one).
struct Run {
    Run(const SiteLists& site, VisitHooks& hooks, VisitAccumulator& reports)
        : visits(site, stats, hooks), totals(stats) {
        visits.add_accumulator(&totals);
        visits.add_accumulator(&reports);
    }
    RunStats stats;
    Visits visits;
    RunTotals totals;
    LogReader reader;
};

// The report hook the analyser installed (Lv2_SetReportHook).
struct ReportHook {
    Lv2ReportHook function = nullptr;
    void* context = nullptr;
};

class Engine final : public VisitHooks {
public:
    // The one engine of the program.
    static Engine& instance();

    Engine();
    ~Engine() override;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Lifecycle
    void init_run();
    void uninit_run();
    void uninit_program();
    void reset_reader();  // SuperLog2_Init

    // Options
    [[nodiscard]] bool set_option(std::int32_t id, std::int32_t value);
    // The 64-bit form: the analysis window's options take any time; the other options
    // take values that fit their 32-bit slot.
    [[nodiscard]] bool set_option64(std::int32_t id, std::int64_t value);
    [[nodiscard]] bool set_string_option(std::int32_t id, const char* text);
    // The value of an option id (LV2_OPT_*); 0 for any other id.
    [[nodiscard]] std::int32_t option(std::int32_t id) const {
        return is_option(id) ? options_[static_cast<std::size_t>(id)] : 0;
    }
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
    RunNeeds needs;
    LineObserver* observer = nullptr;

    SiteLists site;
    TimeContexts tz;
    filters::FilterList filters;
    caches::DnsCache dns;
    caches::SpamCache spam;
    TemplateLibrary templates;
    ReportHook hook;

    // The report families, their slots and dispatcher, with every visit handed to the report
    // threads counted: what the C interface reads or changes of them is as if they had counted
    // each visit as it closed.
    reports::ReportSet& reports();

    // The current run (created by the first reset of the reader).
    Run& run();
    [[nodiscard]] bool has_run() const { return run_ != nullptr; }

    // Reads up to n lines.
    [[nodiscard]] int process_some_lines(int n);
    void expire_all();

    // VisitHooks
    void classify_user_agent(UserAgentInfo& agent) override;
    void name_visitor(Visitor& visitor) override;
    void evaluate_filters(Visitor& visitor) override;
    [[nodiscard]] bool is_spam_referrer(std::string_view referrer) override;

private:
    [[nodiscard]] static bool is_option(std::int32_t id) {
        return id >= LV2_OPT_WINDOW_START && id < LV2_OPT_COUNT;
    }
    std::int32_t& option_slot(std::int32_t id) { return options_[static_cast<std::size_t>(id)]; }

    std::array<std::int32_t, LV2_OPT_COUNT> options_{};
    std::int64_t visit_timeout_seconds_ = 0;
    std::int64_t dns_lifetime_seconds_ = 0;
    // Kept from run to run like their option slots. Hit times are 64-bit, so the window is too:
    // a 32-bit end would end every log set at its first line after 2038-01-19.
    std::int64_t window_start_ = kNoWindowStart;
    std::int64_t window_end_ = kNoWindowEnd;
    std::string site_domain_;
    std::string internal_prefix_;
    std::string kept_text_;
    std::unique_ptr<reports::ReportSet> reports_;
    std::unique_ptr<Run> run_;
};

}  // namespace lv2
