// Where visits come from: referrers (28), originating referrers (29), parasite pages (30),
// visitor DNS names (24) and the three domain reports (25 to 27).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reports/dispatcher.h"
#include "reports/results.h"

namespace lv2::reports {

// Visitor DNS Names and the three domain reports.
inline constexpr std::size_t kHostReports =
    LV2_REPORT_SECONDARY_DOMAINS - LV2_REPORT_VISITOR_DNS_NAMES + 1;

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

// The figures of a row that add up into its report's totals.
[[nodiscard]] inline std::array<std::int64_t, 2> referrer_counts(const ReferrerCounts& e) {
    return {e.visits, e.hits};
}
[[nodiscard]] inline std::array<std::int64_t, 1> originating_counts(const ReferrerCounts& e) {
    return {e.originating};
}
[[nodiscard]] inline std::array<std::int64_t, 2> parasite_counts(const ReferrerCounts& e) {
    return {e.parasite_hits, e.parasite_bytes};
}
[[nodiscard]] inline std::array<std::int64_t, 2> host_counts(const HostEntry& e) {
    return {e.visits, e.hits};
}
using HostList = ResultList<HostEntry, host_counts>;

class ReferrerFamily final : public ReportFamily {
public:
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const ReferrerEntry*, ReferrerCounts> table;
    // Referrers by visits, by originating visits, and the parasite pages by hits.
    bool referrer_init_results();
    ResultList<ReferrerCounts, referrer_counts> referrer_list;
    bool originating_init_results();
    ResultList<ReferrerCounts, originating_counts> originating_list;
    bool parasite_init_results();
    ResultList<ReferrerCounts, parasite_counts> parasite_list;
};

class HostFamily final : public ReportFamily {
public:
    explicit HostFamily(const ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    // By report, Visitor DNS Names to Secondary Domains.
    std::array<CountedTable<std::string, HostEntry>, kHostReports> tables;
    // Visitor DNS Names, and the domain report selected last.
    bool host_init_results() { return init_results(LV2_REPORT_VISITOR_DNS_NAMES, host_list); }
    HostList host_list;
    // False (with no rows) for an index that is no domain report.
    bool domain_init_results(std::int32_t index);
    HostList domain_list;

private:
    bool init_results(std::int32_t index, HostList& out);
    // The entries of one host text in the four tables, as found for it last (nullptr: not
    // looked up while that report was on).
    struct HostMemo {
        std::string host;
        std::array<HostEntry*, kHostReports> entries{};
        bool used = false;
    };
    static constexpr std::size_t kHostMemoLines = 512;
    [[nodiscard]] static std::size_t memo_line(std::string_view host);

    const ReportSlots& slots_;
    // Most visits come from a host counted before: a small direct-mapped memo by host text
    // gives its four entries for the comparison of the text, where the tables would take the
    // domain split and four hash lookups. Entries never move (the tables keep them in deques)
    // and the memo is emptied with the tables.
    std::vector<HostMemo> memo_;
};

}  // namespace lv2::reports
