// What closing a visit asks of the rest of the engine: the report accumulators that count it,
// and the classification, naming, filtering and spam check that come before them.
#pragma once

#include <string_view>

#include "visits/records.h"

namespace lv2 {

// A report accumulator: receives every closed visit that kept at least one hit.
class VisitAccumulator {
public:
    virtual ~VisitAccumulator() = default;
    virtual void count_visit(const Visitor& visitor) = 0;
    // Counts a visit as it closes, when this accumulator is the last to see it: it may move the
    // hits out of the visitor (their chunks are `pool`'s, the visits' own; whoever takes them
    // hands them back to that pool on the visits' thread, at the latest in settle()).
    virtual void count_closing_visit(Visitor& visitor, HitPool& /*pool*/) { count_visit(visitor); }
    // Counts every visit handed on so far (an accumulator may count on other threads), before a
    // record those visits point to changes, and hands back the hits it took.
    virtual void settle() {}
};

// The engine's answers to visit building (Engine implements them; tests may stand in).
class VisitHooks {
public:
    virtual ~VisitHooks() = default;
    // Fills category and brand of the visitor's agent.
    virtual void classify_user_agent(UserAgentInfo& agent) = 0;
    // Gives the visitor its DNS name: a host name as it stands, an address's name from the DNS
    // cache (resolved at once when blocking lookups are on).
    virtual void name_visitor(Visitor& visitor) = 0;
    // Runs the run's hit filters over the visit and sets kept_hit_count (no filters: all kept).
    virtual void evaluate_filters(Visitor& visitor) = 0;
    // Whether the referrer-spam cache concludes that a referrer is spam.
    [[nodiscard]] virtual bool is_spam_referrer(std::string_view referrer) = 0;
};

}  // namespace lv2
