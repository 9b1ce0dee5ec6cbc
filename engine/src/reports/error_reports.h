// Error reports: Bad URLs (56), bad referrers from search engines (57), Errors (58) and Script
// Errors (59), all two-level lists fed by one accumulator.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classify/search.h"
#include "reports/dispatcher.h"
#include "reports/results.h"

namespace lv2::reports {

// The query text of a script error: what follows the first "?" of the URL, "-" when empty.
[[nodiscard]] std::string_view script_error_query(std::string_view url);

struct TextCount {
    std::string_view text;
    std::int64_t count = 0;
};

struct BadUrl {
    const UrlEntry* url = nullptr;
    absl::flat_hash_map<const ReferrerEntry*, std::int64_t> referrers;
    std::int64_t hits = 0;
};

struct ErrorCode {
    std::int32_t status = 0;
    absl::flat_hash_map<const UrlEntry*, std::int64_t> urls;
    std::int64_t count = 0;
};

struct ScriptError {
    const UrlEntry* url = nullptr;
    std::map<std::pair<std::string, std::int32_t>, std::int64_t> details;
    std::int64_t hits = 0;
};

struct ScriptDetail {
    std::string_view query;
    std::int32_t status = 0;
    std::int64_t count = 0;
};

// The figures of a row that add up into its report's totals.
[[nodiscard]] inline std::array<std::int64_t, 1> bad_url_counts(const BadUrl& e) {
    return {e.hits};
}
[[nodiscard]] inline std::array<std::int64_t, 1> error_counts(const ErrorCode& e) {
    return {e.count};
}
[[nodiscard]] inline std::array<std::int64_t, 1> script_error_counts(const ScriptError& e) {
    return {e.hits};
}
[[nodiscard]] inline std::array<std::int64_t, 1> bad_referrer_counts(
    const classify::SearchEngine& e) {
    return {e.bad_referrer_hits};
}

class ErrorFamily final : public ReportFamily {
public:
    // Bad referrers from search engines are counted on the search family's engines.
    ErrorFamily(const ReportSlots& slots, classify::SearchFamily& search)
        : slots_(slots), search_(search) {}
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const UrlEntry*, BadUrl> bad_urls;
    std::map<std::int32_t, ErrorCode> errors;
    CountedTable<const UrlEntry*, ScriptError> script_errors;

    // Each report is a two-level list: after each outer row, its inner rows. Taking an outer
    // row (next_*) makes its inner rows the current ones.
    // Bad URLs by hits; inner rows: their referrers (next_text).
    bool bad_url_init_results();
    const BadUrl* next_bad_url();
    ResultList<BadUrl, bad_url_counts> bad_url_list;
    // Search engines by referrers that led to bad URLs; inner rows: those referrers (next_text).
    bool bad_referrer_init_results();
    const classify::SearchEngine* next_bad_referrer_engine();
    ResultList<classify::SearchEngine, bad_referrer_counts> bad_referrer_list;
    // Status codes by hits; inner rows: their URLs (next_text).
    bool error_init_results();
    const ErrorCode* next_error();
    ResultList<ErrorCode, error_counts> error_list;
    // Script URLs by hits; inner rows: query text and status (next_script_detail).
    bool script_init_results();
    const ScriptError* next_script_error();
    ResultList<ScriptError, script_error_counts> script_list;

    // The current inner rows; nullptr past the last (the list is then emptied).
    const TextCount* next_text();
    const ScriptDetail* next_script_detail();

private:
    void set_texts(std::vector<TextCount> rows);

    std::vector<TextCount> texts_;
    std::size_t text_cursor_ = 0;
    std::vector<ScriptDetail> details_;
    std::size_t detail_cursor_ = 0;

    const ReportSlots& slots_;
    classify::SearchFamily& search_;
};

}  // namespace lv2::reports
