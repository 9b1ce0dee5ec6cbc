/*
 * Decides what kind of content a request is, whether a referrer belongs to the site, and how query
 * and cookie text splits into pairs. Classification asks the method first and the URL only if the
 * method settles nothing; within the URL, special paths come before the directory rule and that
 * before file types. The functions keep no state between calls and only read the site's lists,
 * whose order matters because the first matching rule wins.
 */
#include "site_lists.h"

#include "text_util.h"
#include "wildcard.h"

namespace lv2 {

// A HEAD or POST whose own option is off falls through to 0, because the last test exempts both.
std::int32_t SiteLists::method_type(std::int32_t method, const ClassifyOptions& options) {
    if (method == LV2_METHOD_HEAD && options.ignore_head) return LV2_CONTENT_IGNORED;
    if (method == LV2_METHOD_POST && options.post_is_script) return LV2_CONTENT_SCRIPT;
    if (options.ignore_other_methods && method != LV2_METHOD_GET && method != LV2_METHOD_HEAD &&
        method != LV2_METHOD_POST)
        return LV2_CONTENT_IGNORED;
    return 0;
}

std::int32_t SiteLists::content_type(std::string_view url, std::int32_t method,
                                     const ClassifyOptions& options) const {
    // An empty URL is settled before the method is looked at, so even a HEAD that would be ignored
    // gets LV2_CONTENT_OTHER.
    if (url.empty()) return LV2_CONTENT_OTHER;
    std::int32_t by_method = method_type(method, options);
    return by_method != 0 ? by_method : url_type(url, options);
}

std::int32_t SiteLists::url_type(std::string_view url, const ClassifyOptions& options) const {
    if (url.empty()) return LV2_CONTENT_OTHER;
    for (const auto& rule : special_paths)
        if (pattern_match(rule.pattern, url, false, true)) return rule.type;

    std::size_t q = url.find('?');
    std::string_view path = url.substr(0, q);
    if (options.slash_is_page && !path.empty() && path.back() == '/') {
        if (q == std::string_view::npos) return LV2_CONTENT_PAGE;
        std::string_view rest = url.substr(q);
        // Accepts exactly the shape of "?C=N;O=D": eight characters with any value at positions 3
        // and 7. So "/docs/?C=N;O=D" remains a page, while "/docs/?id=5" is a script.
        bool sort_link = rest.size() == 8 && rest.substr(0, 3) == "?C=" && rest[4] == ';' &&
                         rest.substr(5, 2) == "O=";
        return sort_link ? LV2_CONTENT_PAGE : LV2_CONTENT_SCRIPT;
    }
    // Only the path is lowered, so a file type pattern must be in lower case to match.
    std::string lowered = lower_copy(path);
    bool had_query = q != std::string_view::npos;
    for (const auto& rule : file_types) {
        // An empty pattern would be found at the end of any path and so match everything.
        if (rule.pattern.empty()) continue;
        std::size_t at = lowered.find(rule.pattern);
        while (at != std::string::npos) {
            std::size_t after = at + rule.pattern.size();
            char next = after < lowered.size() ? lowered[after] : '\0';
            // The pattern must end the path or be followed by a separator: ".htm" fits "/a.htm"
            // and "/a.htm/x" but not "/a.html". A rejected occurrence does not end the search, as
            // a later one may fit.
            if (after == lowered.size() || next == '/' || next == ';' || next == '\\')
                return (rule.can_be_script && had_query) ? LV2_CONTENT_SCRIPT : rule.type;
            at = lowered.find(rule.pattern, at + 1);
        }
    }
    return LV2_CONTENT_OTHER;
}

// The domain must be given in lower case, since only the referrer's host is lowered for the
// comparison.
bool referrer_is_internal(std::string_view referrer, std::string_view domain,
                          std::string_view prefix) {
    if (domain.empty() || referrer.empty()) return false;
    std::size_t start = referrer.find("//");
    start = start == std::string_view::npos ? 0 : start + 2;
    while (start < referrer.size() && referrer[start] == '/') ++start;
    while (start < referrer.size() && referrer[start] == '\\') ++start;
    if (start >= referrer.size()) return false;
    std::size_t end = referrer.find('/', start);
    if (end == std::string_view::npos) end = referrer.size();
    std::string_view host = referrer.substr(start, end - start);
    if (host.size() > 256 || host.size() < domain.size()) return false;
    std::size_t cut = host.size() - domain.size();
    if (cut > 0 && host[cut - 1] != '.') return false;
    for (std::size_t i = 0; i < domain.size(); ++i)
        if (to_lower_c(host[cut + i]) != domain[i]) return false;
    if (prefix.empty()) return true;
    // A prefix can only be tested against a path, so a referrer that stops at the host fails here.
    if (end >= referrer.size()) return false;
    return istarts_with(referrer.substr(end), prefix);
}

namespace {
// Splits at the first "=" only: "Id=a%20b=c" gets the name "ID" and the value "a b=c". The name is
// not decoded.
NameValuePair make_pair(std::string_view piece) {
    NameValuePair pair;
    pair.text.assign(piece);
    std::size_t eq = pair.text.find('=');
    pair.has_equals = eq != std::string::npos;
    pair.name_length = pair.has_equals ? eq : pair.text.size();
    for (std::size_t i = 0; i < pair.name_length; ++i) pair.text[i] = to_upper_c(pair.text[i]);
    if (pair.has_equals) {
        std::size_t len = url_decode_in_place(pair.text.data() + eq + 1, pair.text.size() - eq - 1);
        // Decoding can shorten the value, so the leftover tail is cut off.
        pair.text.resize(eq + 1 + len);
    }
    return pair;
}
}  // namespace

std::vector<NameValuePair> query_pairs(std::string_view query) {
    std::vector<NameValuePair> pairs;
    std::size_t pos = 0;
    // Using <= lets a trailing "&" produce a last empty pair: "a=1&" gives two pairs. An empty
    // query gives none.
    while (pos <= query.size() && !query.empty()) {
        std::size_t amp = query.find('&', pos);
        if (amp == std::string_view::npos) amp = query.size();
        pairs.push_back(make_pair(query.substr(pos, amp - pos)));
        pos = amp + 1;
    }
    return pairs;
}

std::vector<NameValuePair> cookie_pairs(std::string_view cookie) {
    std::vector<NameValuePair> pairs;
    std::size_t pos = 0;
    // Here the test is strict, so a trailing ";" adds no empty pair, unlike in query_pairs().
    while (pos < cookie.size()) {
        std::size_t semi = cookie.find(';', pos);
        if (semi == std::string_view::npos) semi = cookie.size();
        pairs.push_back(make_pair(cookie.substr(pos, semi - pos)));
        pos = semi + 1;
        // W3C logs write the blank after ";" as "+"; other logs write it as it is.
        while (pos < cookie.size() && (cookie[pos] == '+' || cookie[pos] == ' ')) ++pos;
    }
    return pairs;
}

}  // namespace lv2
