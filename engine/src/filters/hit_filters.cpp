/*
 * Turns filter text into tests and decides for each hit of a closed visit whether it is kept.
 * parse_filter_text walks the text block by block through parse_block and returns a Filter, which
 * the caller adds to a FilterList. evaluate_visit first resets the answers the tests hold from the
 * previous visit, then asks hit_passes about each hit, which goes down through filter_matches and
 * test_matches. Answers that hold for a whole visit are worked out once and stored in
 * FilterTest::cached, mutable state inside a const list, so one list must not evaluate two visits
 * at the same time.
 */
#include "filters/hit_filters.h"

#include "caches/dns_cache.h"
#include "filter_text_format.h"
#include "site_lists.h"
#include "text_util.h"
#include "wildcard.h"

namespace lv2::filters {

namespace tf = FilterTextFormat;

namespace {

constexpr std::int32_t kPage = 2;  // content type Page

// Reads the value list that starts at `pos` (its opening unit separator) and ends before `end`
// (the block's closing record separator): every text between two unit separators is one value.
std::vector<std::string_view> split_values(std::string_view text, std::size_t pos,
                                           std::size_t end) {
    // A value is stored when its closing separator is met: writing the separator as '|', "|a||b|"
    // gives "a", "" and "b", and a lone "|" gives nothing. The views point into `text`, so the
    // caller has to copy what it keeps.
    std::vector<std::string_view> values;
    std::size_t start = pos + 1;
    for (std::size_t i = start; i < end; ++i) {
        if (text[i] != tf::kPatternSeparator) continue;
        values.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    return values;
}

// Parses the block whose record separator is at `pos`; on success `next` is the position of its
// closing record separator.
ParseError parse_block(std::string_view text, std::size_t pos, FilterTest& test,
                       const tf::TestKindFormat*& row, std::size_t& next) {
    std::size_t digits = pos + 1;
    if (digits + tf::kKindDigits > text.size()) return ParseError::kTruncatedBlock;
    int kind = 0;
    for (int i = 0; i < tf::kKindDigits; ++i) {
        char c = text[digits + static_cast<std::size_t>(i)];
        if (!is_digit(c)) return ParseError::kUnknownKind;
        kind = kind * 10 + (c - '0');
    }
    row = tf::FindTestKind(kind);
    if (row == nullptr) return ParseError::kUnknownKind;
    std::size_t letters = digits + tf::kKindDigits;
    std::size_t end = text.find(tf::kTestSeparator, letters);
    // Two option letters must stand between the kind digits and the closing separator; checking
    // this here keeps the reads of text[letters] and text[letters + 1] below inside the block.
    if (end == std::string_view::npos || end < letters + 2) return ParseError::kTruncatedBlock;
    std::size_t list = letters + 2;
    if (list >= end || text[list] != tf::kPatternSeparator) return ParseError::kNoPatternList;

    test.kind = row->stored_as;
    test.case_sensitive = text[letters] == tf::kCaseSensitive;
    test.wildcards = text[letters + 1] == tf::kWildcards;
    std::vector<std::string_view> values = split_values(text, list, end);
    if (row->values == tf::ValueKind::Patterns) {
        test.patterns.reserve(values.size());
        for (std::string_view v : values) {
            test.patterns.emplace_back(v);
            // Pushed in step with `patterns`, because client_matches reads both vectors with the
            // same index.
            test.address_patterns.push_back(caches::is_ip_address_or_pattern(v));
        }
    } else {
        // The first value that does not start with a digit ends the list, while a number outside
        // the row's range is only skipped: with a range of 1 to 5, the values 2, 9, 4 set flags 2
        // and 4. This range check is what guards the index, so a row's set_max has to stay below
        // the 512 flags of `set`.
        for (std::string_view v : values) {
            if (v.empty() || !is_digit(v.front())) break;
            std::int64_t n = 0;
            read_uint(v, 0, n);
            if (n >= row->set_min && n <= row->set_max)
                test.set[static_cast<std::size_t>(n)] = true;
        }
    }
    next = end;
    return ParseError::kOk;
}

// One matching pattern is enough; a test without patterns matches nothing.
bool any_pattern(const FilterTest& t, std::string_view subject) {
    for (const std::string& p : t.patterns)
        if (pattern_match(p, subject, t.case_sensitive, t.wildcards)) return true;
    return false;
}

// The bounds are checked before the index is used, so a negative value or one of 512 and above
// counts as not in the set.
bool in_set(const FilterTest& t, std::int64_t value) {
    return value >= 0 && value < static_cast<std::int64_t>(t.set.size()) &&
           t.set[static_cast<std::size_t>(value)];
}

// Picks the text to compare pattern by pattern, so one test can mix address and host patterns. A
// visitor without a DNS name has its host patterns compared with ip_or_host instead.
bool client_matches(const FilterTest& t, const Visitor& v) {
    std::string_view host = v.has_dns_name ? std::string_view(v.dns_name) : v.ip_or_host;
    for (std::size_t i = 0; i < t.patterns.size(); ++i) {
        std::string_view subject = t.address_patterns[i] ? v.ip_or_host : host;
        if (pattern_match(t.patterns[i], subject, t.case_sensitive, t.wildcards)) return true;
    }
    return false;
}

// Hits without a URL record are passed over. The result points into v.hits, so it holds only while
// that container is unchanged; null means the visit has no page.
const Hit* first_page(const Visitor& v) {
    for (const Hit& h : v.hits)
        if (h.url != nullptr && h.url->content_type == kPage) return &h;
    return nullptr;
}

const Hit* last_page(const Visitor& v) {
    const Hit* last = nullptr;
    for (const Hit& h : v.hits)
        if (h.url != nullptr && h.url->content_type == kPage) last = &h;
    return last;
}

// The answers that are the same for every hit of the visit.
bool visit_matches(const FilterTest& t, const Visitor& v) {
    switch (t.kind) {
        case 2:
            return client_matches(t, v);
        case 3:
            return any_pattern(t, v.user_agent.text);
        case 4:
            // A single hit with a matching user name makes the test true for the whole visit,
            // including its hits that carry no name.
            for (const Hit& h : v.hits)
                if (h.user_name != nullptr && any_pattern(t, h.user_name)) return true;
            return false;
        case 5: {
            const Hit* h = first_page(v);
            return h != nullptr && any_pattern(t, h->url->text);
        }
        case 6: {
            const Hit* h = last_page(v);
            return h != nullptr && any_pattern(t, h->url->text);
        }
        case 7: {
            const Hit* h = last_page(v);
            if (h == nullptr || h->referrer == nullptr) return false;
            std::string_view ref = h->referrer->text;
            // An empty referrer or one starting with '-' fails before any pattern is tried, so
            // even a match-all wildcard cannot accept it.
            if (ref.empty() || ref.front() == '-') return false;
            return any_pattern(t, ref);
        }
        case 19:
            return in_set(t, v.user_agent.category);
        case 21:
            return in_set(t, v.user_agent.brand);
        default:
            return false;
    }
}

// A pattern is split at its first '=': "q=shoe" needs a parameter whose name matches "q" and whose
// value matches "shoe", "q" alone accepts that parameter with any value or none, and "a=b=c" looks
// for the value "b=c". Name and value must match within the same pair.
bool query_matches(const FilterTest& t, const Hit& hit) {
    if (hit.query_text == nullptr || hit.query_text[0] == '\0') return false;
    std::vector<NameValuePair> pairs = query_pairs(hit.query_text);
    for (const std::string& p : t.patterns) {
        std::string_view pattern(p);
        std::size_t eq = pattern.find('=');
        std::string_view name = pattern.substr(0, eq);
        for (const NameValuePair& pair : pairs) {
            if (!pattern_match(name, pair.name(), t.case_sensitive, t.wildcards)) continue;
            if (eq == std::string_view::npos) return true;
            if (pair.has_equals &&
                pattern_match(pattern.substr(eq + 1), pair.value(), t.case_sensitive, t.wildcards))
                return true;
        }
    }
    return false;
}

bool test_matches(const FilterTest& t, const Visitor& v, const Hit& hit) {
    switch (t.kind) {
        case 8:
        case 9:
            return hit.url != nullptr && any_pattern(t, hit.url->text);
        case 11:
            return query_matches(t, hit);
        case 13:
            return hit.url != nullptr && in_set(t, hit.url->content_type);
        case 14:
            return in_set(t, hit.status);
        case 18:
            return hit.referrer != nullptr && any_pattern(t, hit.referrer->text);
        case 20:
            // The hit record carries no server name: a server-name test never matches.
            return false;
        default:
            // Visit-level kinds are decided at the first hit that reaches them; later hits reuse
            // the stored 0 or 1.
            if (t.cached == 2) t.cached = visit_matches(t, v) ? 1 : 0;
            return t.cached == 1;
    }
}

// All tests must hold, and the first that fails ends the check. A filter without tests therefore
// matches every hit.
bool filter_matches(const Filter& f, const Visitor& v, const Hit& hit) {
    for (const FilterTest& t : f.tests)
        if (!test_matches(t, v, hit)) return false;
    return true;
}

}  // namespace

ParseOutcome parse_filter_text(std::string_view text) {
    ParseOutcome out;
    if (text.empty()) {
        out.error = ParseError::kEmpty;
        return out;
    }
    if (text[0] != tf::kFilterSeparator) {
        out.error = ParseError::kNoOpening;
        return out;
    }
    out.filter.include = text.size() > 1 && text[1] == tf::kActionInclude;
    std::size_t pos = 2;
    // Each further block needs both a filter separator and a test separator in front of it;
    // anything else ends the reading without an error.
    while (pos < text.size() && text[pos] == tf::kFilterSeparator && pos + 1 < text.size() &&
           text[pos + 1] == tf::kTestSeparator) {
        FilterTest test;
        const tf::TestKindFormat* row = nullptr;
        std::size_t end = 0;
        ParseError e = parse_block(text, pos + 1, test, row, end);
        if (e != ParseError::kOk) {
            out.error = e;
            // Drops the tests already read, so a refused text leaves no partial filter. The needs
            // flags may still be set from earlier blocks, so check `error` before using them.
            out.filter = Filter{};
            return out;
        }
        out.needs_query_split = out.needs_query_split || row->sets_query_split;
        out.needs_classification = out.needs_classification || row->sets_classification;
        out.filter.tests.push_back(std::move(test));
        pos = end + 1;  // continue when the byte after the block is the filter separator
    }
    return out;
}

void FilterList::evaluate_visit(Visitor& visitor) const {
    // Must run before the hit loop, or visit-level tests would answer for the previous visit.
    for (const Filter& f : filters_)
        for (const FilterTest& t : f.tests) t.cached = 2;
    std::int32_t kept = 0;
    for (Hit& hit : visitor.hits) {
        hit.is_kept = hit_passes(visitor, hit);
        kept += hit.is_kept ? 1 : 0;
    }
    visitor.kept_hit_count = kept;
}

bool FilterList::hit_passes(const Visitor& visitor, const Hit& hit) const {
    const std::size_t n = filters_.size();
    if (n == 0) return true;
    // The leading include filters: the first that matches includes the hit; when there are some
    // and none matches, the hit fails.
    std::size_t i = 0;
    // Tells "no leading include filters", where the hit goes on to the excludes, from "some, but
    // none matched", where it fails.
    bool saw_include = false;
    bool included = false;
    for (; i < n && filters_[i].include; ++i) {
        saw_include = true;
        if (filter_matches(filters_[i], visitor, hit)) {
            included = true;
            break;
        }
    }
    if (saw_include && !included) return false;
    // From the first exclude filter on, any filter that matches drops the hit.
    std::size_t j = included ? i + 1 : i;
    while (j < n && filters_[j].include) ++j;
    // With include A, include B, exclude C and a hit that matches A, the first loop stops at i =
    // 0, j steps from 1 over B to 2, and C alone decides.
    for (; j < n; ++j)
        if (filter_matches(filters_[j], visitor, hit)) return false;
    return true;
}

}  // namespace lv2::filters
