#include "reports/error_reports.h"

#include <algorithm>

#include "classify/search.h"

namespace lv2::reports {

std::string_view script_error_query(std::string_view url) {
    std::size_t q = url.find('?');
    if (q == std::string_view::npos || q + 1 >= url.size()) return "-";
    return url.substr(q + 1);
}

void ErrorFamily::init_all() {
    bad_urls.clear();
    bad_url_results.clear();
    bad_url_total = 0;
    errors.clear();
    error_rows.clear();
    error_cursor = 0;
    error_total = 0;
    script_errors.clear();
    script_results.clear();
    script_total = 0;
    detail_rows.clear();
    detail_cursor = 0;
    engine_rows.clear();
    engine_cursor = 0;
    engine_total = 0;
    sub_rows.clear();
    sub_cursor = 0;
}

void ErrorFamily::set_sub_rows(std::vector<TextCount> rows) {
    std::sort(rows.begin(), rows.end(), [](const TextCount& a, const TextCount& b) {
        if (a.count != b.count) return a.count > b.count;
        return text_less(a.text, b.text);
    });
    sub_rows = std::move(rows);
    sub_cursor = 0;
}

void ErrorFamily::count_visit(const Visitor& visitor) {
    const bool bad_referrers = slots_.enabled(LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES);
    classify::SearchTables* search = bad_referrers ? search_.tables() : nullptr;
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept || hit.is_success || hit.url == nullptr) continue;
        if (hit.status >= 200 && hit.status <= 399) continue;
        classify::SearchEngine* engine = nullptr;
        if (search != nullptr && hit.referrer != nullptr) engine = search->engine_of(*hit.referrer);
        const bool script_error =
            (hit.method == 2 || hit.method == 4) && hit.status >= 500 && hit.status <= 599;
        if (hit.status == 404) {
            BadUrl& b = bad_urls.find_or_create(hit.url, [](const UrlEntry* u) {
                BadUrl n;
                n.url = u;
                return n;
            });
            ++b.hits;
            ++b.referrers[hit.referrer];
        }
        if (engine != nullptr) {
            ++engine->bad_referrers[std::string(hit.referrer->text)];
            ++engine->bad_referrer_hits;
        }
        if (script_error) {
            ScriptError& s = script_errors.find_or_create(hit.url, [](const UrlEntry* u) {
                ScriptError n;
                n.url = u;
                return n;
            });
            ++s.hits;
            ++s.details[{std::string(script_error_query(hit.url->text)), hit.status}];
        } else if (hit.status != 404) {
            ErrorCode& e = errors[hit.status];
            e.status = hit.status;
            ++e.count;
            ++e.urls[hit.url];
        }
    }
}

}  // namespace lv2::reports
