/*
 * Finds search phrases in referrers and counts them by phrase, engine and provider. SearchTables
 * holds the definitions and the phrases found, and SearchFamily counts visits into them and
 * prepares the sorted report lists. Providers must be added before their engines, and engines
 * before their hosts and variables; then visits are counted, and init_results sorts once. Engines,
 * phrases, counts and report lists refer to each other by address, so the containers must not move
 * their elements while growing. A match is remembered on the referrer with a generation number,
 * which changes when the definitions change.
 */
#include "classify/search.h"

#include <algorithm>

#include "reports/report_slots.h"
#include "text_util.h"
#include "wildcard.h"

namespace lv2::classify {
namespace {

constexpr std::size_t kShortestReferrer = 13;

// The -1 lets the decoder tell a real escape from a stray percent sign.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_trimmed_char(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\b';
}

// No prefix, an empty one and "*" all accept every path without calling the matcher.
bool prefix_allows(const std::optional<std::string>& prefix, std::string_view path) {
    if (!prefix || prefix->empty() || *prefix == "*") return true;
    return pattern_match(*prefix, path, false, true);
}

template <typename Item>
void sort_sub_list(SearchSubList<Item>& out, const SearchCounts<Item>& from,
                   std::string Item::*name) {
    out.rows.assign(from.begin(), from.end());
    // Higher counts come first. Equal counts are ordered by name as plain bytes, so upper case
    // sorts before lower case.
    std::sort(out.rows.begin(), out.rows.end(), [name](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        return a.first->*name < b.first->*name;
    });
    out.cursor = 0;
}

template <typename Item>
void reset_list(SearchList<Item>& list, const std::vector<Item*>& rows) {
    // Each list gets its own copy of the rows and its own cursor, so reports sharing one sorted
    // order can be read independently.
    list.rows = rows;
    list.cursor = 0;
    list.totals.reset();
}

// The next outer row of list; its counts (member counts) become the inner list.
template <typename Item, typename Inner>
Item* next_outer(SearchList<Item>& list, SearchSubList<Inner>& inner,
                 SearchCounts<Inner> Item::*counts) {
    Item* item = list.next();
    if (item == nullptr) {
        inner = {};
        return nullptr;
    }
    build_sub_list(inner, item->*counts);
    return item;
}

}  // namespace

// Decodes once from left to right: "+" becomes a space and "%41" becomes "A" (4 * 16 + 1 = 65). A
// "%" without two hex digits after it is kept. Decoded text is not decoded again, so "%2541" gives
// "%41".
std::string search_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    // Texts leave the engine as C texts: a decoded NUL ends the phrase.
    std::size_t nul = out.find('\0');
    // "abc%00def" therefore ends up as "abc".
    if (nul != std::string::npos) out.resize(nul);
    return out;
}

// Both loops stop at one character, so a text of blanks shrinks to a single blank and a non-empty
// text never becomes empty. The result is a view into the argument, which must outlive it.
std::string_view search_trim(std::string_view text) {
    while (text.size() > 1 && is_trimmed_char(text.back())) text.remove_suffix(1);
    while (text.size() > 1 && is_trimmed_char(text.front())) text.remove_prefix(1);
    return text;
}

// Pairs are split before decoding, so "q=a%26b" gives "a&b" for q. The first pair with the name
// decides, even with an empty value, and a pair without "=" ends the search.
std::optional<std::string> query_value(std::string_view query, std::string_view variable) {
    while (!query.empty() && query.front() == '?') query.remove_prefix(1);
    while (true) {
        std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) return std::nullopt;
        if (iequals(pair.substr(0, eq), variable)) return search_decode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

// ---- Tables ------------------------------------------------------------------------------------

void SearchTables::touched() {
    // A new number makes the matches remembered on referrers out of date. It comes from the
    // counter owned by SearchFamily, so new tables do not start a count of their own.
    generation_ = generations_->next();
}

std::int32_t SearchTables::add_provider(std::string_view name, std::string_view home) {
    SearchProvider& p = providers_.emplace_back();
    p.name = std::string(name);
    p.home = std::string(home);
    // Taken after the insertion, so the first provider gets number 1. No new generation is needed,
    // as a provider alone cannot change a match.
    p.number = static_cast<std::int32_t>(providers_.size());
    return p.number;
}

SearchEngine* SearchTables::add_engine(std::int32_t provider_number, std::string_view name,
                                       std::string_view home, std::int32_t method,
                                       std::int32_t path_part, const char* path_prefix) {
    // Rejecting the number before emplace_back leaves no half-made engine behind.
    if (provider_number < 1 || provider_number > static_cast<std::int32_t>(providers_.size()))
        return nullptr;
    SearchEngine& e = engines_.emplace_back();
    e.name = std::string(name);
    e.home = std::string(home);
    e.provider = &providers_[static_cast<std::size_t>(provider_number - 1)];
    e.method = method;
    e.path_part = path_part;
    if (path_prefix != nullptr) e.path_prefix = std::string(path_prefix);
    // Counts engines that may match without a query. While it is 0, find can drop a referrer
    // without "?" at once.
    if (method != LV2_SEARCH_BY_QUERY_VARIABLE) ++path_engines_;
    touched();
    return &e;
}

bool SearchTables::owns(const SearchEngine* engine) const {
    if (engine == nullptr) return false;
    for (const SearchEngine& e : engines_)
        if (&e == engine) return true;
    return false;
}

bool SearchTables::add_host_name(SearchEngine* engine, std::string_view host) {
    if (engine == nullptr || host.empty()) return false;
    if (has_wildcard_chars(host)) {
        engine->hosts.push_back("*" + std::string(host));
    } else {
        engine->hosts.push_back("0" + lower_copy(host));
    }
    touched();
    return true;
}

bool SearchTables::add_variable(SearchEngine* engine, std::string_view variable) {
    if (engine == nullptr || variable.empty()) return false;
    engine->variables.emplace_back(variable);
    touched();
    return true;
}

// Phrases differing only in case are one phrase, shown in the spelling seen first: "Cats" followed
// by "cats" gives one entry, "Cats".
SearchPhrase* SearchTables::phrase_of(std::string_view text) {
    std::string key = lower_copy(text);
    auto it = phrase_index_.find(key);
    if (it != phrase_index_.end()) return it->second;
    SearchPhrase& p = phrases_.emplace_back();
    p.text = std::string(text);
    phrase_index_.emplace(std::move(key), &p);
    return &p;
}

std::optional<std::string> SearchTables::phrase_for(const SearchEngine& e, std::string_view path,
                                                    std::string_view query,
                                                    bool has_query) const {
    switch (e.method) {
        case LV2_SEARCH_BY_QUERY_VARIABLE:
            for (const std::string& var : e.variables) {
                std::optional<std::string> value = query_value(query, var);
                // A variable with an empty value is passed over and the next one tried. Trimming
                // follows decoding, so blanks written as "+" or "%20" go too.
                if (value && !value->empty()) return std::string(search_trim(*value));
            }
            return std::nullopt;
        case LV2_SEARCH_BY_WHOLE_PATH: {
            // A path of just "/" holds no phrase. Otherwise the leading slash stays in the phrase,
            // so "/red+cats" gives "/red cats".
            if (has_query || !prefix_allows(e.path_prefix, path) || path.size() <= 1)
                return std::nullopt;
            std::string decoded = search_decode(path);
            std::string phrase(search_trim(decoded));
            if (phrase.empty()) return std::nullopt;
            return phrase;
        }
        case LV2_SEARCH_BY_PATH_PART: {
            if (has_query) return std::nullopt;
            std::int32_t count = 0;
            std::size_t i = 0;
            // Moves just past slash number path_part. With path_part 2 and "/search/red+cats/1", i
            // stops at 8, the part is "red+cats", and the prefix is tested against "/search/".
            while (i < path.size() && count < e.path_part) {
                if (path[i] == '/') ++count;
                ++i;
            }
            // The path has fewer slashes than the engine asks for.
            if (count != e.path_part) return std::nullopt;
            std::size_t end = path.find('/', i);
            std::string_view part = path.substr(i, end == std::string_view::npos ? end : end - i);
            if (!prefix_allows(e.path_prefix, path.substr(0, i))) return std::nullopt;
            std::string decoded = search_decode(part);
            std::string phrase(search_trim(decoded));
            if (phrase.empty()) return std::nullopt;
            return phrase;
        }
        default:
            return std::nullopt;
    }
}

std::optional<SearchMatch> SearchTables::match_referrer(std::string_view referrer) {
    std::optional<std::pair<SearchEngine*, std::string>> found = find(referrer);
    if (!found) return std::nullopt;
    // phrase_of creates the phrase if it is new, so a successful call can add to the report data.
    return SearchMatch{found->first, phrase_of(found->second)};
}

SearchEngine* SearchTables::engine_of(const ReferrerEntry& referrer) {
    if (referrer.search_generation == generation_ && generation_ != 0)
        return referrer.search_match ? referrer.search_match->engine : nullptr;
    // find is used instead of match so that merely asking for the engine adds no phrase without
    // hits.
    std::optional<std::pair<SearchEngine*, std::string>> found = find(referrer.text);
    return found ? found->first : nullptr;
}

std::optional<std::pair<SearchEngine*, std::string>> SearchTables::find(std::string_view r) {
    if (r.size() < kShortestReferrer) return std::nullopt;
    std::size_t q = r.find('?');
    bool has_query = q != std::string_view::npos;
    if (!has_query && path_engines_ == 0) return std::nullopt;
    std::size_t start = r.find("//");
    if (start == std::string_view::npos) return std::nullopt;
    std::size_t h = start + 2;
    while (h < r.size() && r[h] == '/') ++h;
    std::size_t slash = r.find('/', h);
    // A slash must follow the host somewhere, even if it only comes within the query.
    if (slash == std::string_view::npos) return std::nullopt;

    std::string_view copy = has_query ? r.substr(0, q) : r;
    std::string_view query = has_query ? r.substr(q + 1) : std::string_view{};
    std::string host = h < copy.size() ? lower_copy(copy.substr(h, std::min(slash, copy.size()) - h))
                                       : std::string();
    std::string_view path = slash < copy.size() ? copy.substr(slash) : std::string_view{};

    for (SearchEngine& e : engines_) {
        for (const std::string& entry : e.hosts) {
            std::string_view name = std::string_view(entry).substr(1);
            bool hit = entry[0] == '*' ? pattern_match(name, host, false, true)
                                       : cmp_hostnames(name, host);
            if (!hit) continue;
            // A host hit without a phrase does not end the search, so a later engine on the same
            // host can still match by another method. Otherwise the engine added first wins.
            std::optional<std::string> phrase = phrase_for(e, path, query, has_query);
            if (phrase) return std::make_pair(&e, std::move(*phrase));
        }
    }
    return std::nullopt;
}

const SearchMatch* SearchTables::match(const ReferrerEntry& referrer) {
    if (referrer.search_generation == generation_ && generation_ != 0)
        return referrer.search_match;
    // Generation 0 never counts as a valid stamp, so tables still at 0 take a real number before
    // the result is stored.
    if (generation_ == 0) touched();
    std::optional<SearchMatch> m = match_referrer(referrer.text);
    // A miss is stored as null with the same stamp, so a referrer that is no search is not parsed
    // again either.
    referrer.search_match = m ? &matches_.emplace_back(*m) : nullptr;
    referrer.search_generation = generation_;
    return referrer.search_match;
}

// ---- Accumulator and results -------------------------------------------------------------------

void SearchFamily::init_all() {
    tables_ = std::make_unique<SearchTables>(&generations_);
    prepared_ = false;
    // The sorted vectors point into the tables just replaced, so they must not be kept.
    sorted_phrases_.clear();
    sorted_engines_.clear();
    sorted_providers_.clear();
}

void SearchFamily::uninit_all() {
    tables_.reset();
    prepared_ = false;
    sorted_phrases_.clear();
    sorted_engines_.clear();
    sorted_providers_.clear();
    // The inner lists hold pointers into the freed tables as well.
    engines_of_phrase = {};
    providers_of_phrase = {};
    phrases_of_engine = {};
    phrases_of_provider = {};
}

void SearchFamily::count_visit(const Visitor& visitor) {
    if (!tables_) return;
    const bool by_engine = slots_.enabled(LV2_REPORT_SEARCH_ENGINES_PER_PHRASE);
    const bool by_provider = slots_.enabled(LV2_REPORT_SEARCH_PROVIDERS_PER_PHRASE);
    const bool engine_phrases = slots_.enabled(LV2_REPORT_SEARCH_PHRASES_PER_ENGINE);
    const bool provider_phrases = slots_.enabled(LV2_REPORT_SEARCH_PHRASES_PER_PROVIDER);
    for (const Hit& hit : visitor.hits) {
        // Hits that were not kept, or that have no referrer, count for nothing.
        if (!hit.is_kept || hit.referrer == nullptr) continue;
        const SearchMatch* m = tables_->match(*hit.referrer);
        if (m == nullptr) continue;
        SearchEngine* e = m->engine;
        SearchPhrase* p = m->phrase;
        SearchProvider* pv = e->provider;
        // Counting is per hit, so a referrer occurring twice among a visitor's kept hits adds 2 to
        // the phrase, the engine and the provider.
        ++p->hits;
        ++e->hits;
        ++pv->hits;
        // The counts by pair are kept only for enabled reports; with a report off its inner lists
        // stay empty.
        if (by_engine) ++p->engines[e];
        if (by_provider) ++p->providers[pv];
        if (engine_phrases) ++e->phrases[p];
        if (provider_phrases) ++pv->phrases[p];
    }
}

std::int32_t SearchFamily::init_results() {
    // Sorting is done once until init_all or uninit_all clears the flag, so visits must be counted
    // before the first call.
    if (prepared_) return 1;
    prepared_ = true;
    if (!tables_) return 0;
    sorted_phrases_.clear();
    for (SearchPhrase& p : tables_->phrases()) sorted_phrases_.push_back(&p);
    std::sort(sorted_phrases_.begin(), sorted_phrases_.end(),
              [](const SearchPhrase* a, const SearchPhrase* b) {
                  if (a->hits != b->hits) return a->hits > b->hits;
                  std::string la = lower_copy(a->text), lb = lower_copy(b->text);
                  if (la != lb) return la < lb;
                  return a->text < b->text;
              });
    sorted_engines_.clear();
    for (SearchEngine& e : tables_->engines()) sorted_engines_.push_back(&e);
    // Unlike phrases, engines may share a name. The stable sort then keeps them in the order they
    // were added.
    std::stable_sort(sorted_engines_.begin(), sorted_engines_.end(),
                     [](const SearchEngine* a, const SearchEngine* b) {
                         if (a->hits != b->hits) return a->hits > b->hits;
                         return a->name < b->name;
                     });
    sorted_providers_.clear();
    for (SearchProvider& p : tables_->providers()) sorted_providers_.push_back(&p);
    std::stable_sort(sorted_providers_.begin(), sorted_providers_.end(),
                     [](const SearchProvider* a, const SearchProvider* b) {
                         if (a->hits != b->hits) return a->hits > b->hits;
                         return a->name < b->name;
                     });
    // Three lists take the phrase order, two the engine order and two the provider order.
    reset_list(phrases_list, sorted_phrases_);
    reset_list(engines_per_phrase, sorted_phrases_);
    reset_list(providers_per_phrase, sorted_phrases_);
    reset_list(engines_list, sorted_engines_);
    reset_list(phrases_per_engine, sorted_engines_);
    reset_list(providers_list, sorted_providers_);
    reset_list(phrases_per_provider, sorted_providers_);
    engines_of_phrase = {};
    providers_of_phrase = {};
    phrases_of_engine = {};
    phrases_of_provider = {};
    // Engines and providers are listed even without hits, so once both are defined the answer
    // depends on whether a phrase was found.
    if (sorted_phrases_.empty() || sorted_engines_.empty() || sorted_providers_.empty()) return 0;
    return 1;
}

// This and the next three methods move the outer list on and rebuild its inner list together, so
// the two levels cannot drift apart.
SearchPhrase* SearchFamily::next_phrase_of_engines() {
    return next_outer(engines_per_phrase, engines_of_phrase, &SearchPhrase::engines);
}

SearchPhrase* SearchFamily::next_phrase_of_providers() {
    return next_outer(providers_per_phrase, providers_of_phrase, &SearchPhrase::providers);
}

SearchEngine* SearchFamily::next_engine_of_phrases() {
    return next_outer(phrases_per_engine, phrases_of_engine, &SearchEngine::phrases);
}

SearchProvider* SearchFamily::next_provider_of_phrases() {
    return next_outer(phrases_per_provider, phrases_of_provider, &SearchProvider::phrases);
}

void build_sub_list(SearchSubList<SearchEngine>& out, const SearchCounts<SearchEngine>& from) {
    sort_sub_list(out, from, &SearchEngine::name);
}

void build_sub_list(SearchSubList<SearchProvider>& out, const SearchCounts<SearchProvider>& from) {
    sort_sub_list(out, from, &SearchProvider::name);
}

// Phrases have no name, so ties between equal counts are settled by their text.
void build_sub_list(SearchSubList<SearchPhrase>& out, const SearchCounts<SearchPhrase>& from) {
    sort_sub_list(out, from, &SearchPhrase::text);
}

}  // namespace lv2::classify
