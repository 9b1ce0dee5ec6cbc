/*
 * Turns a user-agent text into a category, a brand and a version, and matches operating-system
 * rules against it. AgentCache::lookup sends an unseen text to AgentTests::classify, which
 * lower-cases it, takes the first category pattern that fits and, for browsers only, the first
 * browser pattern, whose marker then locates the version. OsRules stands apart: it searches the
 * text with its case intact and raises a generation number at each change. A change of tests
 * reaches texts already seen only after the cache is cleared.
 */
#include "classify/user_agents.h"

#include "text_util.h"
#include "wildcard.h"

namespace lv2::classify {
namespace {

struct CategoryName {
    const char* singular;
    const char* plural;
};

// Indexed by category number, so the order must follow the LV2_CATEGORY constants. A missing entry
// at the end would leave null pointers that the name functions turn into string views.
constexpr CategoryName kCategoryNames[LV2_CATEGORY_COUNT] = {
    {"Unknown", "Unknown"},
    {"Other", "Other"},
    {"None", "None"},
    {"Browser", "Browsers"},
    {"Media Player", "Media Players"},
    {"Download Manager", "Download Managers"},
    {"Search Engine", "Search Engines"},
    {"Network Monitor", "Network Monitors"},
    {"Offline Reader", "Offline Readers"},
    {"WAP Device", "WAP Devices"},
    {"WebDAV Client", "WebDAV Clients"},
    {"Link Checker", "Link Checkers"},
    {"HTML Validator", "HTML Validators"},
    {"Anonymizer", "Anonymizers"},
    {"Update Checker", "Update Checkers"},
    {"Programming Library (Custom Program)", "Programming Libraries (Custom Programs)"},
    {"RSS Reader", "RSS Readers"},
    {"RSS Aggregator", "RSS Aggregators"},
    {"Proxy", "Proxies"},
};

struct BrandName {
    const char* short_name;
    const char* report_name;
};

// Indexed by brand number. The short name starts the key of the version reports, so changing one
// changes the texts of their rows.
constexpr BrandName kBrandNames[LV2_BRAND_COUNT] = {
    {"Unknown", "Unknown"},
    {"Other", "Other"},
    {"MSIE", "Microsoft Internet Explorer"},
    {"Firefox", "Firefox"},
    {"Mozilla (pre-Gecko)", "Mozilla (pre-Gecko)"},
    {"Gecko", "Gecko"},
    {"KHTML (Safari)", "KHTML (Safari)"},
    {"Opera", "Opera"},
};

struct BuiltInOsRule {
    const char* substring;
    const char* family;
    const char* detail;
};

// Order decides: "Windows NT 5.1" stands before "Windows NT", and that before "Windows". A text
// with "Windows NT 4.0" passes the numbered rules and ends at "Windows NT".
constexpr BuiltInOsRule kBuiltInOsRules[] = {
    {"Windows NT 5.1", "Windows", "Windows XP"},
    {"Windows NT 5.0", "Windows", "Windows 2000"},
    {"Windows 98", "Windows", "Windows 98"},
    {"Win 9x 4.90", "Windows", "Windows ME"},
    {"Windows NT 5.2", "Windows", "Windows 2003"},
    {"Windows 95", "Windows", "Windows 95"},
    {"Win98", "Windows", "Windows 98"},
    {"Win95", "Windows", "Windows 95"},
    {"Windows NT", "Windows", "Windows NT"},
    {"Windows", "Windows", "Windows (Other)"},
    {"Mac OS X", "Macintosh", "Mac OS X"},
    {"Mac_PowerPC", "Macintosh", "Mac Power PC"},
    {"PPC", "Macintosh", "Mac Power PC"},
    {"Linux", "Linux", "Linux"},
};

bool is_version_char(char c) {
    return is_digit(c) || is_alpha(c) || c == '.' || c == '-';
}

std::string cut(std::string_view text, std::size_t limit) {
    return std::string(text.substr(0, limit));
}

}  // namespace

std::string_view category_singular(std::int32_t category) {
    return category >= 0 && category < LV2_CATEGORY_COUNT ? kCategoryNames[category].singular
                                                          : "Unknown";
}

std::string_view category_plural(std::int32_t category) {
    return category >= 0 && category < LV2_CATEGORY_COUNT ? kCategoryNames[category].plural
                                                          : "Unknown";
}

std::string_view brand_short_name(std::int32_t brand) {
    return brand >= 0 && brand < LV2_BRAND_COUNT ? kBrandNames[brand].short_name : "Unknown";
}

std::string_view brand_report_name(std::int32_t brand) {
    return brand >= 0 && brand < LV2_BRAND_COUNT ? kBrandNames[brand].report_name : "Unknown";
}

std::string_view version_after(std::string_view text, std::string_view marker) {
    if (marker.empty()) return {};
    std::size_t pos = text.find(marker);
    if (pos == std::string_view::npos) return {};
    // Any text between marker and digit is skipped: in "msie 6.0; windows" the marker "msie" gives
    // "6.0", which ends at the semicolon.
    std::size_t i = pos + marker.size();
    while (i < text.size() && !is_digit(text[i])) ++i;
    return version_at(text.substr(i));
}

// The result is a view into text and lives only as long as the text does.
std::string_view version_at(std::string_view text) {
    if (text.empty() || !is_digit(text.front())) return {};
    std::size_t end = 0;
    while (end < text.size() && end < kVersionChars && is_version_char(text[end])) ++end;
    return text.substr(0, end);
}

AgentPattern::AgentPattern(std::string pattern) : pattern_(std::move(pattern)) {
    // A pattern without any star also goes to the general matcher, so the fast form can rely on
    // having at least two pieces.
    stars_only_ = pattern_.find_first_of("?[]()|\\~^") == std::string::npos &&
                  pattern_.find('*') != std::string::npos;
    if (!stars_only_) return;
    std::size_t start = 0;
    while (true) {
        std::size_t star = pattern_.find('*', start);
        // "*msie*" becomes "", "msie", "". After the last star, star is npos and the length
        // reaches to the end of the pattern.
        pieces_.push_back(pattern_.substr(start, star - start));
        if (star == std::string::npos) break;
        start = star + 1;
    }
}

bool AgentPattern::matches(std::string_view text) const {
    if (!stars_only_) return wildcard_match(pattern_, text);
    // pieces_ holds at least two texts: before the first star and after the last.
    const std::string& head = pieces_.front();
    const std::string& tail = pieces_.back();
    if (text.substr(0, head.size()) != head) return false;
    std::size_t pos = head.size();
    // Head and tail must not share characters: "ab*ba" does not match "aba", where one character
    // is left after the head but the tail needs two.
    if (text.size() - pos < tail.size()) return false;
    std::size_t end = text.size() - tail.size();
    if (text.substr(end) != tail) return false;
    for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
        const std::string& piece = pieces_[i];
        // Two stars in a row leave an empty piece, which demands nothing.
        if (piece.empty()) continue;
        // Taking the leftmost place for each piece leaves the most room for the next ones, so no
        // backtracking is needed. A piece that would run into the tail is a failure.
        std::size_t at = text.find(piece, pos);
        if (at == std::string_view::npos || at + piece.size() > end) return false;
        pos = at + piece.size();
    }
    return true;
}

std::int32_t AgentTests::add_category_test(std::int32_t category, std::string_view pattern) {
    // The pattern is stored in lower case because classify() compares it with a lower-case copy of
    // the text.
    categories_.push_back({category, AgentPattern(lower_copy(pattern))});
    return static_cast<std::int32_t>(categories_.size());
}

std::int32_t AgentTests::add_browser_test(std::int32_t brand, std::string_view pattern,
                                          std::string_view version_marker) {
    browsers_.push_back({brand, AgentPattern(lower_copy(pattern)), lower_copy(version_marker)});
    return static_cast<std::int32_t>(browsers_.size());
}

void AgentTests::clear() {
    categories_.clear();
    browsers_.clear();
}

AgentClass AgentTests::classify(std::string_view text) const {
    AgentClass out;
    if (text.empty()) return out;
    // Only the first 255 characters take part, so a pattern cannot match on anything further
    // along.
    std::string copy = lower_copy(text.substr(0, kClassifiedChars));
    out.category = LV2_CATEGORY_OTHER;
    for (const CategoryTest& t : categories_) {
        if (t.pattern.matches(copy)) {
            out.category = t.category;
            break;
        }
    }
    if (out.category != LV2_CATEGORY_BROWSER) return out;
    for (const BrowserTest& t : browsers_) {
        if (t.pattern.matches(copy)) {
            out.brand = t.brand;
            // The version is a view into the local copy and must become a string before that goes
            // away. It is in lower case: "MSIE 7.0B" gives "7.0b".
            out.version = std::string(version_after(copy, t.marker));
            break;
        }
    }
    return out;
}

void OsRules::init() {
    rules_.clear();
    exists_ = true;
    ++generation_;
}

std::int32_t OsRules::add(std::string_view substring, std::string_view family,
                          std::string_view detail) {
    exists_ = true;
    // Family and detail are cut to 127 characters, the substring is kept whole. Appending may move
    // the rules in memory, so pointers returned by match() hold only until the generation changes.
    rules_.push_back(
        {std::string(substring), cut(family, kOsNameChars), cut(detail, kOsNameChars)});
    ++generation_;
    return static_cast<std::int32_t>(rules_.size());
}

std::int32_t OsRules::init_default() {
    // Replaces whatever list was there, the caller's own rules included.
    init();
    for (const BuiltInOsRule& r : kBuiltInOsRules) add(r.substring, r.family, r.detail);
    return static_cast<std::int32_t>(rules_.size());
}

void OsRules::uninit() {
    rules_.clear();
    exists_ = false;
    ++generation_;
}

const OsRules::Rule* OsRules::match(std::string_view text) const {
    for (const Rule& r : rules_) {
        // An empty substring occurs in every text, as a C substring search would find it.
        if (text.find(r.substring) != std::string_view::npos) return &r;
    }
    return nullptr;
}

AgentCache::Entry& AgentCache::lookup(std::string_view text, const AgentTests& tests) {
    // A hit returns the stored result without looking at tests, so the cache must be cleared
    // whenever they change.
    auto it = map_.find(text);
    if (it != map_.end()) return *it->second;
    // A deque does not move its elements when it grows at the end, so the pointers in the map and
    // those remembered on agents stay valid.
    Entry& e = entries_.emplace_back();
    e.text = arena_.store(text);
    e.klass = tests.classify(text);
    // The map key is the arena's copy, not the caller's view, which may be gone after the call.
    map_.emplace(e.text, &e);
    return e;
}

void AgentCache::clear() {
    // Zero is skipped when the counter wraps, which leaves it free to mean that nothing is
    // remembered.
    if (++generation_ == 0) ++generation_;
    // The map's keys and the entries' texts point into the arena, so the arena is emptied last.
    map_.clear();
    entries_.clear();
    arena_.clear();
}

}  // namespace lv2::classify
