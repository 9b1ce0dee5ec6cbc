// The run's hit filters: the parser of the filter text the analyser sends (Filters_AddFilter3)
// and the include/exclude decision for every hit of a closed visit.
//
// The text's layout, its separators and the table of test kinds come from the public header
// filter_text_format.h (engine/include), the one definition the analyser's writer shares.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "visits/records.h"

namespace lv2::filters {

struct FilterTest {
    std::int32_t kind = 0;  // the block's kind; a file test (10) is kept as a URL test (8)
    bool case_sensitive = false;
    bool wildcards = false;
    std::vector<std::string> patterns;  // pattern kinds
    // Client-address tests: per pattern, whether it is an address pattern (compared with the
    // logged client text) or a host pattern (compared with the DNS name).
    std::vector<bool> address_patterns;
    // Number-set kinds: one flag per accepted number (status codes reach 510).
    std::array<bool, 512> set{};
    // The answer of a visit-level kind for the visit being evaluated: 2 not decided yet.
    mutable std::int8_t cached = 2;
};

struct Filter {
    bool include = false;
    std::vector<FilterTest> tests;
};

// Why a text was refused; kOk when a filter was built.
enum class ParseError {
    kOk,
    kEmpty,           // null or empty
    kNoOpening,       // the first byte is not the filter separator
    kUnknownKind,     // a block whose kind the engine does not evaluate
    kNoPatternList,   // a block whose value list lacks its opening unit separator
    kTruncatedBlock,  // a block cut short: no kind digits, no letters or no closing separator
};

struct ParseOutcome {
    ParseError error = ParseError::kOk;
    Filter filter;
    bool needs_query_split = false;     // a query-parameter test
    bool needs_classification = false;  // a user-agent category or browser-brand test
};

// Reads one filter text. A text with a block the engine cannot evaluate is refused whole, so a
// filter never silently loses a test (an exclude filter that lost its only test would drop every
// hit).
[[nodiscard]] ParseOutcome parse_filter_text(std::string_view text);

// The run's filters in the order they were added, open for additions from Lv2_InitRun to
// Lv2_UnInitRun.
class FilterList {
public:
    void open_run() {
        filters_.clear();
        open_ = true;
    }
    void close_run() {
        filters_.clear();
        open_ = false;
    }
    [[nodiscard]] bool is_open() const { return open_; }
    void clear() { filters_.clear(); }
    void add(Filter filter) { filters_.push_back(std::move(filter)); }
    [[nodiscard]] bool empty() const { return filters_.empty(); }
    [[nodiscard]] std::size_t size() const { return filters_.size(); }
    [[nodiscard]] const std::vector<Filter>& filters() const { return filters_; }

    // Decides every hit of the closed visit (Hit::is_kept) and sets kept_hit_count.
    void evaluate_visit(Visitor& visitor) const;

private:
    [[nodiscard]] bool hit_passes(const Visitor& visitor, const Hit& hit) const;
    std::vector<Filter> filters_;
    bool open_ = false;
};

}  // namespace lv2::filters
