/*
 * Sorts the failed hits of each visit into accumulators: 404s by URL, script errors by URL,
 * remaining failures by status, and failures referred by a search engine on that engine's own
 * entry. To read a report, its init_results builds the sorted outer list, each outer next loads
 * the inner rows of the row it returns, and next_text or next_script_detail walks them. Three
 * reports share texts_ and its cursor, so their readings must not be interleaved.
 */
#include "reports/error_reports.h"

#include <algorithm>

#include "classify/search.h"

namespace lv2::reports {

// "/a.cgi?x=1" gives "x=1", and "/a?b?c" gives "b?c" since only the first "?" splits. With no "?",
// or with nothing after it, the answer is "-".
std::string_view script_error_query(std::string_view url) {
    std::size_t q = url.find('?');
    if (q == std::string_view::npos || q + 1 >= url.size()) return "-";
    return url.substr(q + 1);
}

// The bad referrer counts are not reset here: they sit in the engines of the search tables.
void ErrorFamily::init_all() {
    bad_urls.clear();
    errors.clear();
    script_errors.clear();
    bad_url_list.clear();
    bad_referrer_list.clear();
    error_list.clear();
    script_list.clear();
    texts_.clear();
    text_cursor_ = 0;
    details_.clear();
    detail_cursor_ = 0;
}

// Replaces the shared inner rows, highest count first and ties by text, and rewinds the cursor.
// Empty rows simply leave nothing to read.
void ErrorFamily::set_texts(std::vector<TextCount> rows) {
    std::sort(rows.begin(), rows.end(), [](const TextCount& a, const TextCount& b) {
        if (a.count != b.count) return a.count > b.count;
        return text_less(a.text, b.text);
    });
    texts_ = std::move(rows);
    text_cursor_ = 0;
}

void ErrorFamily::count_visit(const Visitor& visitor) {
    const bool bad_referrers = slots_.enabled(LV2_REPORT_BAD_REFERRERS_FROM_SEARCH_ENGINES);
    // Null when the report is off or there are no tables; either way the engine lookup below is
    // skipped for all hits.
    classify::SearchTables* search = bad_referrers ? search_.tables() : nullptr;
    for (const Hit& hit : visitor.hits) {
        if (!hit.is_kept || hit.is_success || hit.url == nullptr) continue;
        // A status from 200 to 399 is no error even when the hit is not marked as a success.
        if (hit.status >= 200 && hit.status <= 399) continue;
        classify::SearchEngine* engine = nullptr;
        if (search != nullptr && hit.referrer != nullptr) engine = search->engine_of(*hit.referrer);
        const bool script_error = (hit.method == LV2_METHOD_GET || hit.method == LV2_METHOD_POST) &&
                                  hit.status >= 500 && hit.status <= 599;
        // One hit can count twice: a 404 referred by a search engine goes to bad_urls and to the
        // engine. The engine count is independent of the status lists.
        if (hit.status == 404) {
            BadUrl& b = bad_urls.find_or_create(hit.url, [](const UrlEntry* u) {
                BadUrl n;
                n.url = u;
                return n;
            });
            ++b.hits;
            // A null referrer is a key like any other, so hits without one gather in a single row
            // with empty text.
            ++b.referrers[hit.referrer];
        }
        if (engine != nullptr) {
            // hit.referrer cannot be null here, because engine is set only after that check.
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
            // Keyed by query and status together, so the same query failing with 500 and 503 keeps
            // two counts.
            ++s.details[{std::string(script_error_query(hit.url->text)), hit.status}];
        } else if (hit.status != 404) {
            // Script errors took the branch above, so a GET with 500 is not counted again here,
            // while a 500 on other methods is.
            ErrorCode& e = errors[hit.status];
            e.status = hit.status;
            ++e.count;
            ++e.urls[hit.url];
        }
    }
}

namespace {

std::string_view url_text(const UrlEntry* url) {
    return url ? url->text : std::string_view{};
}

std::string_view referrer_text(const ReferrerEntry* referrer) {
    return referrer ? referrer->text : std::string_view{};
}

}  // namespace

bool ErrorFamily::bad_url_init_results() {
    // Inner rows left from an earlier reading are dropped, so next_text gives nothing before the
    // first outer row.
    texts_.clear();
    text_cursor_ = 0;
    bad_url_list.clear();
    return bad_url_list.build(bad_urls.entries(), [](const BadUrl& a, const BadUrl& b) {
        if (a.hits != b.hits) return a.hits > b.hits;
        return text_less(url_text(a.url), url_text(b.url));
    });
}

const BadUrl* ErrorFamily::next_bad_url() {
    const BadUrl* e = bad_url_list.next();
    std::vector<TextCount> rows;
    if (e != nullptr)
        for (const auto& [referrer, n] : e->referrers) rows.push_back({referrer_text(referrer), n});
    // Also runs at the end of the outer list, where the empty rows clear those of the last URL.
    set_texts(std::move(rows));
    return e;
}

bool ErrorFamily::bad_referrer_init_results() {
    texts_.clear();
    text_cursor_ = 0;
    bad_referrer_list.clear();
    classify::SearchTables* tables = search_.tables();
    if (tables == nullptr) return false;
    // All engines are candidates, so the last predicate drops those without a bad referrer.
    return bad_referrer_list.build_if(
        tables->engines(),
        [](const classify::SearchEngine& a, const classify::SearchEngine& b) {
            if (a.bad_referrer_hits != b.bad_referrer_hits)
                return a.bad_referrer_hits > b.bad_referrer_hits;
            return text_less(a.name, b.name);
        },
        [](const classify::SearchEngine& e) { return e.bad_referrer_hits > 0; });
}

const classify::SearchEngine* ErrorFamily::next_bad_referrer_engine() {
    const classify::SearchEngine* e = bad_referrer_list.next();
    std::vector<TextCount> rows;
    if (e != nullptr)
        for (const auto& [text, n] : e->bad_referrers) rows.push_back({text, n});
    set_texts(std::move(rows));
    return e;
}

bool ErrorFamily::error_init_results() {
    texts_.clear();
    text_cursor_ = 0;
    error_list.clear();
    std::vector<ErrorCode*> codes;
    // The list holds pointers to the entries in errors, which must stay in place while it is read.
    for (auto& [status, code] : errors) codes.push_back(&code);
    // Status codes are distinct, so the order is total.
    return error_list.build_rows(std::move(codes), [](const ErrorCode& a, const ErrorCode& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.status < b.status;
    });
}

const ErrorCode* ErrorFamily::next_error() {
    const ErrorCode* e = error_list.next();
    std::vector<TextCount> rows;
    if (e != nullptr)
        for (const auto& [url, n] : e->urls) rows.push_back({url_text(url), n});
    set_texts(std::move(rows));
    return e;
}

bool ErrorFamily::script_init_results() {
    details_.clear();
    detail_cursor_ = 0;
    script_list.clear();
    return script_list.build(script_errors.entries(),
                             [](const ScriptError& a, const ScriptError& b) {
                                 if (a.hits != b.hits) return a.hits > b.hits;
                                 return text_less(url_text(a.url), url_text(b.url));
                             });
}

const ScriptError* ErrorFamily::next_script_error() {
    const ScriptError* e = script_list.next();
    details_.clear();
    detail_cursor_ = 0;
    if (e == nullptr) return nullptr;
    for (const auto& [key, n] : e->details) details_.push_back({key.first, key.second, n});
    // Query and status form a unique key, so count, query and status give a total order: at equal
    // counts "a" with 500 comes before "a" with 502. Queries compare with string compare, not
    // text_less.
    std::stable_sort(details_.begin(), details_.end(),
                     [](const ScriptDetail& a, const ScriptDetail& b) {
                         if (a.count != b.count) return a.count > b.count;
                         const int c = a.query.compare(b.query);
                         if (c != 0) return c < 0;
                         return a.status < b.status;
                     });
    return e;
}

// Past the last row the list is emptied and the cursor rewound, so further calls keep answering
// null until an outer next loads new rows. A returned pointer is valid only until the rows are
// replaced or cleared.
const TextCount* ErrorFamily::next_text() {
    if (text_cursor_ < texts_.size()) return &texts_[text_cursor_++];
    texts_.clear();
    text_cursor_ = 0;
    return nullptr;
}

// Works like next_text on the script report's own rows.
const ScriptDetail* ErrorFamily::next_script_detail() {
    if (detail_cursor_ < details_.size()) return &details_[detail_cursor_++];
    details_.clear();
    detail_cursor_ = 0;
    return nullptr;
}

}  // namespace lv2::reports
