// Where visit processing calls into the families that arrive later (user-agent classification,
// reverse DNS, hit filters, referrer spam, report accumulators). Each hook does the least that
// keeps the run correct until its family lands.
#pragma once

#include <string_view>

#include "visits/records.h"

namespace lv2 {

// A report accumulator: receives every closed visit that kept at least one hit.
class VisitAccumulator {
public:
    virtual ~VisitAccumulator() = default;
    virtual void count_visit(const Visitor& visitor) = 0;
};

namespace hooks {

// Fills category and brand of the visitor's agent (no classification yet: both stay 0).
void classify_user_agent(UserAgentInfo& agent);
// Gives the visitor its DNS name: a host name as it stands, an address's name from the DNS cache
// (resolved at once when blocking lookups are on).
void dns_name_of_visitor(Visitor& visitor);
// Runs the run's hit filters over the visit and sets kept_hit_count (no filters: all hits kept).
void evaluate_filters(Visitor& visitor);
// Whether the referrer-spam cache concludes that a referrer is spam.
[[nodiscard]] bool is_spam_referrer(std::string_view referrer);

// The run's hit-filter list: open from Lv2_InitRun to Lv2_UnInitRun.
void filters_open_run();
void filters_close_run();

// Lifecycle of the caches and report tables.
void dns_init_app();
void dns_save_cache();
void dns_uninit_app();
void spam_save_cache();
void reports_init_all();
void reports_uninit_all();
// The report dispatcher, which every run hands its reported visits to.
VisitAccumulator* report_dispatcher();

}  // namespace hooks
}  // namespace lv2
