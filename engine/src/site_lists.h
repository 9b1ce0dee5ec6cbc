// A site's own lists as the analyser hands them over before a run (file types, special paths,
// default page names, tracker definitions), and what the engine derives from them: the content
// type of a request, whether a referrer is internal, and the name-value pairs of queries and
// cookies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lv2dll.h"

namespace lv2 {

struct FileTypeRule {
    std::string pattern;  // as given, e.g. ".htm"
    std::int32_t type;
    bool can_be_script;
};

struct SpecialPathRule {
    std::string pattern;  // wildcard pattern matched against the whole URL, ignoring case
    std::int32_t type;
};

struct TrackerDefinition {
    std::string name;  // upper-cased
    bool has_equals;
    std::int32_t kind;  // 1 user tracker, anything else session tracker
};

struct ClassifyOptions {
    bool slash_is_page = true;          // option 5
    bool ignore_other_methods = false;  // option 6
    bool ignore_head = false;           // option 7
    bool post_is_script = true;         // option 8
};

class SiteLists {
public:
    std::vector<FileTypeRule> file_types;
    std::vector<SpecialPathRule> special_paths;
    std::vector<std::string> default_pages;
    std::vector<TrackerDefinition> trackers;

    // The content type of a request (first rule that applies).
    [[nodiscard]] std::int32_t content_type(std::string_view url, std::int32_t method,
                                            const ClassifyOptions& options) const;
    // The part decided by the method alone: 0 when the method decides nothing.
    [[nodiscard]] static std::int32_t method_type(std::int32_t method,
                                                  const ClassifyOptions& options);
    // The part decided by the URL alone (special paths, directory rule, file types).
    [[nodiscard]] std::int32_t url_type(std::string_view url, const ClassifyOptions& options) const;
};

[[nodiscard]] bool referrer_is_internal(std::string_view referrer, std::string_view domain,
                                        std::string_view prefix);

struct NameValuePair {
    std::string text;  // NAME=value, name upper-cased, value decoded
    std::size_t name_length = 0;
    bool has_equals = false;
    [[nodiscard]] std::string_view name() const {
        return std::string_view(text).substr(0, name_length);
    }
    [[nodiscard]] std::string_view value() const {
        return has_equals ? std::string_view(text).substr(name_length + 1) : std::string_view{};
    }
};

[[nodiscard]] std::vector<NameValuePair> query_pairs(std::string_view query);
[[nodiscard]] std::vector<NameValuePair> cookie_pairs(std::string_view cookie);

}  // namespace lv2
