// Error reports: Bad URLs (56), bad referrers from search engines (57), Errors (58) and Script
// Errors (59), all two-level lists fed by one accumulator.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reports/dispatcher.h"
#include "reports/results.h"

namespace lv2::classify {
struct SearchEngine;
class SearchFamily;
}  // namespace lv2::classify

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

class ErrorFamily final : public ReportFamily {
public:
    // Bad referrers from search engines are counted on the search family's engines.
    ErrorFamily(const ReportSlots& slots, classify::SearchFamily& search)
        : slots_(slots), search_(search) {}
    void init_all() override;
    void uninit_all() override { init_all(); }
    void count_visit(const Visitor& visitor) override;

    CountedTable<const UrlEntry*, BadUrl> bad_urls;
    SortedResults<BadUrl> bad_url_results;
    std::int64_t bad_url_total = 0;

    std::map<std::int32_t, ErrorCode> errors;
    std::vector<ErrorCode*> error_rows;
    std::size_t error_cursor = 0;
    std::int64_t error_total = 0;

    CountedTable<const UrlEntry*, ScriptError> script_errors;
    SortedResults<ScriptError> script_results;
    std::int64_t script_total = 0;
    std::vector<ScriptDetail> detail_rows;
    std::size_t detail_cursor = 0;

    std::vector<classify::SearchEngine*> engine_rows;
    std::size_t engine_cursor = 0;
    std::int64_t engine_total = 0;

    // The current sub-list of a text-count inner export (URLs, referrers).
    std::vector<TextCount> sub_rows;
    std::size_t sub_cursor = 0;
    void set_sub_rows(std::vector<TextCount> rows);

private:
    const ReportSlots& slots_;
    classify::SearchFamily& search_;
};

}  // namespace lv2::reports
