// The user-agent tables of a run (category and browser tests, counters and dictionaries), the
// user-agent accumulator of slots 42 to 55, the result lists of the fourteen user-agent reports,
// and the classification entry points that every reader of a visitor's category uses.
//
// The tables are made by the first UserAgentTests_Add or BrowserTests_Add of a run, or when a
// user-agent slot is enabled, whichever comes first: tests handed over before any slot was
// enabled are kept, so what a visit is classified as never depends on which reports were chosen.
#pragma once

#include <absl/container/node_hash_map.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classify/user_agents.h"
#include "reports/dispatcher.h"
#include "reports/results.h"
#include "run_needs.h"
#include "string_pool.h"
#include "visits/records.h"

namespace lv2::classify {

// A counted text: user-agent detail and unrecognised entries, version, .NET CLR and
// operating-system entries.
struct CountedText {
    std::string text;
    std::int32_t category = 0;
    std::int32_t brand = 0;
    std::int64_t visits = 0;
};

// Places of the fixed counters (per category, per brand).
inline constexpr std::int32_t kFixedPlaces = 20;

// A sorted result list over counted entries, with its cursor and running total.
struct TextResults {
    std::vector<const CountedText*> rows;
    std::size_t cursor = 0;
    std::int64_t total = 0;
    // Sorts by visits descending, then text ascending byte-wise.
    void build(const absl::node_hash_map<std::string, CountedText>& from);
    [[nodiscard]] const CountedText* next();
};

// A fixed-counter result list (categories, brands): places in result order with their counts.
struct FixedResults {
    using Row = std::pair<std::int32_t, std::int64_t>;  // place, count
    std::vector<Row> rows;
    std::size_t cursor = 0;
    // Takes the largest place until the largest is 0 or every place is taken (of equal counts
    // the lower place first), emptying the counters.
    void build(std::array<std::int64_t, kFixedPlaces>& counters);
    [[nodiscard]] const Row* next() { return cursor < rows.size() ? &rows[cursor++] : nullptr; }
};

struct UserAgentTables {
    AgentTests tests;
    std::int64_t agent_visits = 0;
    std::array<std::int64_t, kFixedPlaces> category_visits{};
    std::array<std::int64_t, kFixedPlaces> brand_visits{};
    std::int64_t clr_visits = 0;
    std::int64_t browser_visits_all_brands = 0;
    std::int64_t browser_visits_msie = 0;
    std::int64_t os_visits = 0;
    absl::node_hash_map<std::string, CountedText> detail;
    absl::node_hash_map<std::string, CountedText> unrecognized;
    // Brands 0 to 7, all brands, .NET CLR, OS details, OS families.
    std::array<absl::node_hash_map<std::string, CountedText>, LV2_VERSIONS_COUNT> versions;

    // Results.
    FixedResults categories_result;
    FixedResults brands_result;
    std::int64_t brands_total = 0;
    TextResults detail_result;
    TextResults unrecognized_result;
    TextResults version_result;
    std::int32_t version_kind = -1;  // the kind selected last (-1: none)
};

// The classification state of the engine: tests of the run, OS rules, the per-text cache.
class UserAgentFamily final : public reports::ReportFamily {
public:
    // Making the tables switches classification on for the run (needs.classify).
    UserAgentFamily(const reports::ReportSlots& slots, RunNeeds& needs)
        : slots_(slots), needs_(needs) {}
    void init_all() override;
    void uninit_all() override;
    void on_enable(std::int32_t index) override;
    // Finds the visit's classification on the caller's thread, so counting reads no cache.
    void prepare_visit(Visitor& copy) override;
    [[nodiscard]] bool prepares_visits() const override { return true; }
    void count_visit(const Visitor& visitor) override;

    // The tables, made on first use within a run (sets the classification flag).
    UserAgentTables& make_tables();
    [[nodiscard]] UserAgentTables* tables() { return tables_.get(); }
    OsRules& os_rules() { return os_rules_; }

    // The cached classification of a text (empty text: Unknown).
    AgentCache::Entry& classification_of(std::string_view text);
    // The operating-system rule of a classified text (installs the built-in rules when none
    // exist); nullptr when no rule matches.
    const OsRules::Rule* os_rule_of(AgentCache::Entry& entry);
    // Fills category and brand of the agent from its text (cached per distinct text).
    void classify(UserAgentInfo& agent);
    // The agent's cached classification, remembered on the agent.
    AgentCache::Entry& entry_of(UserAgentInfo& agent);
    // Tests changed: every cached classification is stale.
    void forget_classifications() { cache_.clear(); }
    [[nodiscard]] std::size_t classified_texts() const { return cache_.size(); }

private:
    void count_clr(UserAgentTables& t, std::string_view text, std::int32_t brand);

    const reports::ReportSlots& slots_;
    RunNeeds& needs_;
    std::unique_ptr<UserAgentTables> tables_;
    OsRules os_rules_;
    AgentCache cache_;
    AgentTests no_tests_;
};

}  // namespace lv2::classify
