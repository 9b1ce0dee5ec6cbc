// Search providers, search engines and search phrases: the tables the analyser fills from
// Search.xml before a run, the referrer matcher that finds a search phrase in a referrer, the
// search accumulator of slots 31 to 37 and the result lists of the seven search reports.
//
// A referrer is matched once per run: the result is kept in its interned ReferrerEntry, stamped
// with the tables' generation, so the hits that share a referrer cost one comparison each.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lv2dll.h"
#include "reports/dispatcher.h"
#include "reports/results.h"
#include "visits/records.h"

namespace lv2::classify {

struct SearchEngine;
struct SearchProvider;
struct SearchPhrase;

// A sub-dictionary: item -> count, listed by count descending, then name ascending.
template <typename Item>
using SearchCounts = absl::flat_hash_map<Item*, std::int64_t>;

struct SearchProvider {
    std::string name;
    std::string home;
    std::int32_t number = 0;  // 1-based position
    std::int64_t hits = 0;
    SearchCounts<SearchPhrase> phrases;
};

struct SearchEngine {
    std::string name;
    std::string home;
    SearchProvider* provider = nullptr;
    // Host entries: "*" + pattern (unchanged) or "0" + plain name in lower case.
    std::vector<std::string> hosts;
    std::vector<std::string> variables;
    std::int32_t method = 0;  // 0 query variable, 1 whole path, 2 path part
    std::int32_t path_part = 0;
    std::optional<std::string> path_prefix;
    std::int64_t hits = 0;
    SearchCounts<SearchPhrase> phrases;
    // Failed hits that came from this engine's result pages (the error reports): referrer
    // text -> hits.
    absl::flat_hash_map<std::string, std::int64_t> bad_referrers;
    std::int64_t bad_referrer_hits = 0;
};

struct SearchPhrase {
    std::string text;  // as first met
    std::int64_t hits = 0;
    SearchCounts<SearchEngine> engines;
    SearchCounts<SearchProvider> providers;
};

// What a referrer gave: the engine and the phrase.
struct SearchMatch {
    SearchEngine* engine = nullptr;
    SearchPhrase* phrase = nullptr;
};

// Parsing methods.

// "+" to a blank and "%hh" to its byte; any other "%" stays. The text ends at a decoded NUL.
[[nodiscard]] std::string search_decode(std::string_view text);
// Removes blanks, tabs, CR, LF and backspaces from both ends, never the last character left.
[[nodiscard]] std::string_view search_trim(std::string_view text);
// The decoded value of the first pair of the query whose name equals variable ignoring case;
// nullopt when a pair without "=" or the end of the query comes first.
[[nodiscard]] std::optional<std::string> query_value(std::string_view query,
                                                     std::string_view variable);

// A sorted two-level-capable result list with its cursor and running total.
template <typename Item>
struct SearchList {
    std::vector<Item*> rows;
    std::size_t cursor = 0;
    reports::RunningTotals<1> totals;  // of the hits of the rows read
    // The next row (nullptr at the end).
    Item* next() {
        if (cursor >= rows.size()) return nullptr;
        Item* item = rows[cursor++];
        totals.add(0, item->hits);
        return item;
    }
};

// A sub-list of the row delivered last: items with their counts.
template <typename Item>
struct SearchSubList {
    using Row = std::pair<Item*, std::int64_t>;  // item, hits
    std::vector<Row> rows;
    std::size_t cursor = 0;
    // The next row (nullptr at the end).
    const Row* next() { return cursor < rows.size() ? &rows[cursor++] : nullptr; }
};

class SearchTables {
public:
    // generations: where the tables take their generations from, shared by every tables object
    // of the family so that a referrer stamped by earlier tables is matched again; a tables
    // object on its own keeps its own.
    explicit SearchTables(reports::Generations* generations = nullptr)
        : generations_(generations != nullptr ? generations : &own_generations_) {}
    SearchTables(const SearchTables&) = delete;
    SearchTables& operator=(const SearchTables&) = delete;

    // Provider number (new length), or 0.
    std::int32_t add_provider(std::string_view name, std::string_view home);
    // The new engine, or nullptr when provider_number is not a provider's number.
    SearchEngine* add_engine(std::int32_t provider_number, std::string_view name,
                             std::string_view home, std::int32_t method, std::int32_t path_part,
                             const char* path_prefix);
    [[nodiscard]] bool add_host_name(SearchEngine* engine, std::string_view host);
    [[nodiscard]] bool add_variable(SearchEngine* engine, std::string_view variable);
    // True when the handle is one of this run's engines.
    [[nodiscard]] bool owns(const SearchEngine* engine) const;

    // Search_MatchReferrer: the engine and phrase of a referrer text, or nullopt.
    [[nodiscard]] std::optional<SearchMatch> match_referrer(std::string_view referrer);
    // The same, remembered in the interned referrer for the rest of the run.
    [[nodiscard]] const SearchMatch* match(const ReferrerEntry& referrer);
    // The engine that match() finds for the referrer, without making a phrase entry (the error
    // reports' bad referrers); nullptr when none.
    [[nodiscard]] SearchEngine* engine_of(const ReferrerEntry& referrer);

    [[nodiscard]] const std::deque<SearchProvider>& providers() const { return providers_; }
    [[nodiscard]] const std::deque<SearchEngine>& engines() const { return engines_; }
    [[nodiscard]] std::size_t phrase_count() const { return phrases_.size(); }
    std::deque<SearchPhrase>& phrases() { return phrases_; }
    std::deque<SearchEngine>& engines() { return engines_; }
    std::deque<SearchProvider>& providers() { return providers_; }

private:
    SearchPhrase* phrase_of(std::string_view text);
    std::optional<std::pair<SearchEngine*, std::string>> find(std::string_view referrer);
    std::optional<std::string> phrase_for(const SearchEngine& e, std::string_view path,
                                          std::string_view query, bool has_query) const;
    void touched();

    std::deque<SearchProvider> providers_;
    std::deque<SearchEngine> engines_;
    std::deque<SearchPhrase> phrases_;
    absl::flat_hash_map<std::string, SearchPhrase*> phrase_index_;  // lower-case key
    std::deque<SearchMatch> matches_;
    std::int32_t path_engines_ = 0;
    std::uint32_t generation_ = 0;
    reports::Generations own_generations_;
    reports::Generations* generations_;
};

class SearchFamily final : public reports::ReportFamily {
public:
    explicit SearchFamily(const reports::ReportSlots& slots) : slots_(slots) {}
    void init_all() override;
    void uninit_all() override;
    void count_visit(const Visitor& visitor) override;

    [[nodiscard]] SearchTables* tables() { return tables_.get(); }

    // The common InitResults of the seven search reports: prepares the lists once per run.
    std::int32_t init_results();

    // The outer rows of the per-phrase, per-engine and per-provider reports: each makes its
    // items the current inner list (emptied at the end).
    SearchPhrase* next_phrase_of_engines();
    SearchPhrase* next_phrase_of_providers();
    SearchEngine* next_engine_of_phrases();
    SearchProvider* next_provider_of_phrases();

    SearchList<SearchPhrase> phrases_list;   // SearchPhrases
    SearchList<SearchEngine> engines_list;   // SearchEngines
    SearchList<SearchProvider> providers_list;  // SearchProviders
    SearchList<SearchPhrase> engines_per_phrase;    // outer rows of report 32
    SearchList<SearchPhrase> providers_per_phrase;  // outer rows of report 33
    SearchList<SearchEngine> phrases_per_engine;    // outer rows of report 35
    SearchList<SearchProvider> phrases_per_provider;  // outer rows of report 37
    SearchSubList<SearchEngine> engines_of_phrase;
    SearchSubList<SearchProvider> providers_of_phrase;
    SearchSubList<SearchPhrase> phrases_of_engine;
    SearchSubList<SearchPhrase> phrases_of_provider;

private:
    const reports::ReportSlots& slots_;
    reports::Generations generations_;
    std::unique_ptr<SearchTables> tables_;
    bool prepared_ = false;
    std::vector<SearchPhrase*> sorted_phrases_;
    std::vector<SearchEngine*> sorted_engines_;
    std::vector<SearchProvider*> sorted_providers_;
};

// Builds a sub-list ordered by count descending, then name ascending byte-wise.
void build_sub_list(SearchSubList<SearchEngine>& out, const SearchCounts<SearchEngine>& from);
void build_sub_list(SearchSubList<SearchProvider>& out, const SearchCounts<SearchProvider>& from);
void build_sub_list(SearchSubList<SearchPhrase>& out, const SearchCounts<SearchPhrase>& from);

}  // namespace lv2::classify
