/*
 * Counts each visit's user agent into the run's tables and turns those tables into result lists. A
 * text is classified through the cache and remembered on the agent; count_visit then steers the
 * visit by category and brand into the counters and dictionaries whose report slots are enabled.
 * Cache entries keep pointers into the dictionaries and to operating-system rules, so tables and
 * cache are dropped together, and generation numbers show when a remembered pointer is out of
 * date. Text lists point at dictionary entries, so they too live no longer than the tables.
 */
#include "classify/user_agent_reports.h"

#include <absl/strings/string_view.h>

#include <algorithm>

#include "counts.h"
#include "reports/report_slots.h"
#include "run_needs.h"

namespace lv2::classify {
namespace {

// Searched for in the text as logged, so case matters here, unlike in the category and browser
// tests.
constexpr std::string_view kClrMarker = ".NET CLR ";

CountedText& text_entry(absl::node_hash_map<std::string, CountedText>& dict, std::string_view key,
                        std::int32_t category, std::int32_t brand) {
    // Looked up by view first: a counted text is copied once, not once per visit.
    auto it = dict.find(absl::string_view(key.data(), key.size()));
    if (it == dict.end()) {
        it = dict.try_emplace(std::string(key)).first;
        // The key is repeated inside the entry because result rows hold only a pointer to the
        // entry. Category and brand are set here once and stay those of the first visit.
        it->second.text = it->first;
        it->second.category = category;
        it->second.brand = brand;
    }
    return it->second;
}

void add_text(absl::node_hash_map<std::string, CountedText>& dict, std::string_view key,
              std::int32_t category, std::int32_t brand) {
    ++text_entry(dict, key, category, brand).visits;
}

// The same, the entry found once and remembered (node maps never move their entries).
void add_text(absl::node_hash_map<std::string, CountedText>& dict, CountedText*& memo,
              std::string_view key, std::int32_t category, std::int32_t brand) {
    // Once memo is set the key is no longer looked at, so a memo must stay with one dictionary and
    // one key.
    if (memo == nullptr) memo = &text_entry(dict, key, category, brand);
    ++memo->visits;
}

// Categories and brands come from the caller's tests unchecked, so they are tested here before
// they index a counter array.
bool in_fixed(std::int32_t place) {
    return place >= 0 && place < kFixedPlaces;
}

}  // namespace

void TextResults::build(const absl::node_hash_map<std::string, CountedText>& from) {
    rows.clear();
    rows.reserve(from.size());
    for (const auto& [key, entry] : from) rows.push_back(&entry);
    // Hash map order is arbitrary; since texts are unique, the second comparison makes the order
    // the same on each build.
    std::sort(rows.begin(), rows.end(), [](const CountedText* a, const CountedText* b) {
        if (a->visits != b->visits) return a->visits > b->visits;
        return a->text < b->text;
    });
    cursor = 0;
    total = 0;
}

const CountedText* TextResults::next() {
    if (cursor >= rows.size()) return nullptr;
    const CountedText* row = rows[cursor++];
    total = saturating_add(total, row->visits);
    return row;
}

void FixedResults::build(std::array<std::int64_t, kFixedPlaces>& counters) {
    rows.clear();
    cursor = 0;
    for (std::size_t taken = 0; taken < counters.size(); ++taken) {
        // Repeated selection of the maximum, with a strict comparison so that ties go to the lower
        // place: counts of 3, 5 and 5 at places 1, 2 and 3 come out as 2, 3, 1.
        std::size_t best = 0;
        for (std::size_t p = 1; p < counters.size(); ++p)
            if (counters[p] > counters[best]) best = p;
        if (counters[best] <= 0) break;
        rows.emplace_back(static_cast<std::int32_t>(best), counters[best]);
        counters[best] = 0;
    }
}

// Keeps the operating-system rules, so rules loaded before a run starts survive; uninit_all drops
// them as well.
void UserAgentFamily::init_all() {
    tables_.reset();
    cache_.clear();
}

void UserAgentFamily::uninit_all() {
    tables_.reset();
    cache_.clear();
    os_rules_.uninit();
}

void UserAgentFamily::on_enable(std::int32_t) {
    make_tables();
}

UserAgentTables& UserAgentFamily::make_tables() {
    if (!tables_) {
        tables_ = std::make_unique<UserAgentTables>();
        // Texts looked up before the tables existed were classified without tests, as Other, and
        // must be classified again.
        cache_.clear();
    }
    needs_.classify = true;
    return *tables_;
}

AgentCache::Entry& UserAgentFamily::classification_of(std::string_view text) {
    return cache_.lookup(text, tables_ ? tables_->tests : no_tests_);
}

const OsRules::Rule* UserAgentFamily::os_rule_of(AgentCache::Entry& entry) {
    // Must come before the generation check, because installing the rules raises the generation.
    if (!os_rules_.exists()) os_rules_.init_default();
    if (entry.os_generation != os_rules_.generation()) {
        entry.os_rule = os_rules_.match(entry.text);
        entry.os_generation = os_rules_.generation();
        // The remembered dictionary entries belong to the old rule's names; a new rule may name
        // others, so they are looked up afresh.
        entry.os_detail = nullptr;
        entry.os_family = nullptr;
    }
    return entry.os_rule;
}

// Adds 1 to the row of each marker followed by a version, or to "None" if there is none, and
// counts the visit once in either case.
void UserAgentFamily::count_clr(UserAgentTables& t, std::string_view text, std::int32_t brand) {
    auto& clr = t.versions[LV2_VERSIONS_NET_CLR];
    bool any = false;
    for (std::size_t pos = text.find(kClrMarker); pos != std::string_view::npos;
         pos = text.find(kClrMarker, pos + 1)) {
        // Only a version right after the marker is named by it: a digit further on belongs to
        // some other part of the user agent ("(.NET CLR x; rv 3.5)" names none).
        std::string_view version = version_at(text.substr(pos + kClrMarker.size()));
        if (version.empty()) continue;
        add_text(clr, version, LV2_CATEGORY_BROWSER, brand);
        any = true;
    }
    if (!any) add_text(clr, "None", LV2_CATEGORY_BROWSER, brand);
    ++t.clr_visits;
}

AgentCache::Entry& UserAgentFamily::entry_of(UserAgentInfo& agent) {
    // The generation is compared before the pointer is used, since clearing the cache destroys the
    // entry it points to.
    if (agent.classified == nullptr || agent.classified_generation != cache_.generation()) {
        agent.classified = &classification_of(agent.text);
        agent.classified_generation = cache_.generation();
    }
    return *agent.classified;
}

void UserAgentFamily::prepare_visit(Visitor& copy) {
    (void)entry_of(copy.user_agent);
}

void UserAgentFamily::count_visit(const Visitor& visitor) {
    const UserAgentInfo& agent = visitor.user_agent;
    std::string_view text = agent.text;
    if (text.empty()) return;
    // Enabling a slot of the family made the tables.
    UserAgentTables& t = tables_ ? *tables_ : make_tables();
    // The visitor is const, so an entry found by the fallback lookup is not remembered on it.
    AgentCache::Entry& entry =
        agent.classified != nullptr && agent.classified_generation == cache_.generation()
            ? *agent.classified
            : classification_of(text);
    const std::int32_t c = entry.klass.category;
    const std::int32_t b = entry.klass.brand;

    ++t.agent_visits;
    if (slots_.enabled(LV2_REPORT_USER_AGENT_DETAIL)) add_text(t.detail, entry.detail, text, c, b);
    if (slots_.enabled(LV2_REPORT_USER_AGENT_CATEGORIES) && in_fixed(c))
        ++t.category_visits[static_cast<std::size_t>(c)];
    if (slots_.enabled(LV2_REPORT_UNRECOGNIZED_USER_AGENTS) && c == LV2_CATEGORY_OTHER)
        add_text(t.unrecognized, entry.unrecognized, text, c, b);
    // Everything below, operating systems included, counts browsers only.
    if (c != LV2_CATEGORY_BROWSER) return;
    if (slots_.enabled(LV2_REPORT_BROWSERS_BY_BRAND) && in_fixed(b))
        ++t.brand_visits[static_cast<std::size_t>(b)];

    if (slots_.any_enabled(LV2_REPORT_ALL_BROWSER_VERSIONS, LV2_REPORT_OPERA_VERSIONS)) {
        // Empty means not built yet: a built key holds at least a brand name and a blank. MSIE
        // with version 6.0 gives "MSIE 6.0", and the key is cut to 103 characters.
        if (entry.version_key.empty()) {
            entry.version_key.append(brand_short_name(b)).append(" ").append(entry.klass.version);
            if (entry.version_key.size() > kVersionChars) entry.version_key.resize(kVersionChars);
        }
        const std::string& key = entry.version_key;
        add_text(t.versions[LV2_VERSIONS_ALL_BRANDS], entry.version_all, key, c, b);
        // The brand dictionaries are the first ones in versions, so this check keeps an odd brand
        // number out of the dictionaries behind them; such a visit appears under all brands only.
        if (b >= 0 && b < LV2_BRAND_COUNT)
            add_text(t.versions[static_cast<std::size_t>(b)], entry.version_brand, key, c, b);
    }
    if (slots_.enabled(LV2_REPORT_NET_CLR_SUPPORT)) {
        if (slots_.options().clr_all_brands != 0 || b == LV2_BRAND_MSIE) count_clr(t, text, b);
        ++t.browser_visits_all_brands;
        if (b == LV2_BRAND_MSIE) ++t.browser_visits_msie;
    }
    // Either report fills both dictionaries, and the visit adds 1 to os_visits just once.
    if (slots_.enabled(LV2_REPORT_OPERATING_SYSTEM_FAMILIES) ||
        slots_.enabled(LV2_REPORT_OPERATING_SYSTEMS_DETAIL)) {
        const OsRules::Rule* rule = os_rule_of(entry);
        add_text(t.versions[LV2_VERSIONS_OS_DETAIL], entry.os_detail,
                 rule ? std::string_view(rule->detail) : "Other", c, b);
        add_text(t.versions[LV2_VERSIONS_OS_FAMILY], entry.os_family,
                 rule ? std::string_view(rule->family) : "Other", c, b);
        ++t.os_visits;
    }
}

void UserAgentFamily::classify(UserAgentInfo& agent) {
    const AgentCache::Entry& e = entry_of(agent);
    agent.category = e.klass.category;
    agent.brand = e.klass.brand;
}

}  // namespace lv2::classify
