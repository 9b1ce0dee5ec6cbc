// Where visits come from: referrers (28), originating referrers (29), parasite pages (30),
// visitor DNS names (24) and the three domain reports (25 to 27).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "reports/dispatcher.h"
#include "reports/results.h"

namespace lv2::reports {

struct DomainKeys {
    std::string_view top, primary, secondary;
};

// The top-level, primary and secondary domain keys of a host name.
[[nodiscard]] DomainKeys domain_keys(std::string_view host);

struct ReferrerCounts {
    const ReferrerEntry* referrer = nullptr;
    std::int64_t visits = 0, hits = 0, originating = 0, parasite_hits = 0, parasite_bytes = 0;
};

struct HostEntry {
    std::string key;
    std::string address;
    bool has_address = false;
    std::int64_t visits = 0, hits = 0;
};

class ReferrerFamily final : public ReportFamily {
public:
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const ReferrerEntry*, ReferrerCounts> table;
    SortedResults<ReferrerCounts> referrer_results, originating_results, parasite_results;
    RunningTotals<2> referrer_totals, originating_totals, parasite_totals;
};

class HostFamily final : public ReportFamily {
public:
    explicit HostFamily(const ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    // By report index 24 to 27 (0 to 3).
    CountedTable<std::string, HostEntry> tables[4];
    SortedResults<HostEntry> host_results;
    RunningTotals<2> host_totals;
    SortedResults<HostEntry> domain_results;
    RunningTotals<2> domain_totals;
    bool init_results(std::int32_t index, SortedResults<HostEntry>& out, RunningTotals<2>& totals);

private:
    const ReportSlots& slots_;
};

}  // namespace lv2::reports
