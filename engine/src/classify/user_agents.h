// User-agent classification: the category tests and browser tests that the analyser loads from
// UserAgents.XML, the operating-system rules of OperatingSystems.XML, and the cache that makes
// the classification run once per distinct user-agent text instead of once per visit.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "lv2dll.h"
#include "string_pool.h"

namespace lv2::classify {

// Working-buffer limits: the lower-case copy that is classified, a version text, an
// operating-system family or detail name (each without its terminator).
inline constexpr std::size_t kClassifiedChars = 255;
inline constexpr std::size_t kVersionChars = 103;
inline constexpr std::size_t kOsNameChars = 127;

// Names that results carry; any value outside the table gives "Unknown".
[[nodiscard]] std::string_view category_singular(std::int32_t category);
[[nodiscard]] std::string_view category_plural(std::int32_t category);
[[nodiscard]] std::string_view brand_short_name(std::int32_t brand);
[[nodiscard]] std::string_view brand_report_name(std::int32_t brand);

// The version after the first occurrence of marker in text: from the first digit after it, the
// longest run of digits, ".", letters and "-" (at most kVersionChars). Empty when the marker is
// empty or absent or no digit follows.
[[nodiscard]] std::string_view version_after(std::string_view text, std::string_view marker);
// The version at the very start of text: the longest run of digits, ".", letters and "-" (at
// most kVersionChars) when text begins with a digit; empty otherwise.
[[nodiscard]] std::string_view version_at(std::string_view text);

struct AgentClass {
    std::int32_t category = LV2_CATEGORY_UNKNOWN;
    std::int32_t brand = LV2_BRAND_UNKNOWN;
    std::string version;
};

// A test pattern with its fast form: a pattern whose only wildcard is "*" (nearly every
// user-agent pattern) is matched by finding its literal pieces in order, without the general
// matcher; any other pattern goes to the general matcher. Both give the same answer.
class AgentPattern {
public:
    explicit AgentPattern(std::string pattern);
    [[nodiscard]] bool matches(std::string_view text) const;
    [[nodiscard]] const std::string& text() const { return pattern_; }

private:
    std::string pattern_;
    std::vector<std::string> pieces_;  // the texts between the stars, first and last included
    bool stars_only_ = false;
};

// The ordered category and browser tests (patterns kept in lower case; first match wins).
class AgentTests {
public:
    // Both return the new number of tests.
    std::int32_t add_category_test(std::int32_t category, std::string_view pattern);
    std::int32_t add_browser_test(std::int32_t brand, std::string_view pattern,
                                  std::string_view version_marker);
    void clear();
    [[nodiscard]] std::size_t category_test_count() const { return categories_.size(); }
    [[nodiscard]] std::size_t browser_test_count() const { return browsers_.size(); }

    // Classifies one text: empty gives Unknown; the first kClassifiedChars characters, lower
    // case, are matched against the category tests (no match: Other) and, for a browser, the
    // browser tests (no match: brand Unknown, empty version).
    [[nodiscard]] AgentClass classify(std::string_view text) const;

private:
    struct CategoryTest {
        std::int32_t category;
        AgentPattern pattern;
    };
    struct BrowserTest {
        std::int32_t brand;
        AgentPattern pattern;
        std::string marker;
    };
    std::vector<CategoryTest> categories_;
    std::vector<BrowserTest> browsers_;
};

// The operating-system rules: a case-sensitive substring of the user agent as logged names a
// family and a detail; first match wins.
class OsRules {
public:
    struct Rule {
        std::string substring;
        std::string family;
        std::string detail;
    };
    // Frees any list and starts an empty one.
    void init();
    // Appends a rule, starting a list when there is none; returns the new number of rules.
    std::int32_t add(std::string_view substring, std::string_view family, std::string_view detail);
    // init() and the fourteen built-in rules; returns 14.
    std::int32_t init_default();
    void uninit();
    [[nodiscard]] bool exists() const { return exists_; }
    [[nodiscard]] std::size_t size() const { return rules_.size(); }
    // The first rule whose substring occurs in text; nullptr when none does.
    [[nodiscard]] const Rule* match(std::string_view text) const;
    // Changes whenever the rules change, so cached matches can tell they are stale.
    [[nodiscard]] std::uint32_t generation() const { return generation_; }

private:
    std::vector<Rule> rules_;
    bool exists_ = false;
    std::uint32_t generation_ = 1;
};

struct CountedText;

// A classified text with what the user-agent reports remember about it.
struct AgentCacheEntry {
    std::string_view text;  // owned copy
    AgentClass klass;
    // The operating-system rule that matched (nullptr: none), valid for os_generation.
    const OsRules::Rule* os_rule = nullptr;
    std::uint32_t os_generation = 0;
    // The key of the version reports (brand short name, blank, version), made on first use.
    std::string version_key;
    // The text's entries in the user-agent tables' detail and unrecognised dictionaries, found
    // once (the tables and the cache are emptied together).
    CountedText* detail = nullptr;
    CountedText* unrecognized = nullptr;
    CountedText* version_all = nullptr;    // all brands
    CountedText* version_brand = nullptr;  // its own brand's
    // The same for the operating-system dictionaries, valid for os_generation.
    CountedText* os_detail = nullptr;
    CountedText* os_family = nullptr;
};

// One classification per distinct text. Entries live until clear(); the texts are copied, so
// callers may pass any view.
class AgentCache {
public:
    using Entry = AgentCacheEntry;
    // The entry of the text, classified with the tests on first sight.
    Entry& lookup(std::string_view text, const AgentTests& tests);
    void clear();
    [[nodiscard]] std::size_t size() const { return map_.size(); }
    // Changes at every clear(), so an entry remembered elsewhere can tell it is gone (never 0).
    [[nodiscard]] std::uint32_t generation() const { return generation_; }

private:
    absl::flat_hash_map<std::string_view, Entry*, TextHash> map_;
    std::deque<Entry> entries_;
    TextArena arena_;
    std::uint32_t generation_ = 1;
};

}  // namespace lv2::classify
