// The one pattern matcher of the engine: exact or wildcard, with or without regard to case.
// Wildcards: "*", "?", "[...]" classes (ranges, "^" negation), "\" escapes and "(a|b)" groups.
#pragma once

#include <string_view>

namespace lv2 {

// 1 when the text matches the pattern under the given rules.
[[nodiscard]] bool pattern_match(std::string_view pattern, std::string_view text,
                                 bool case_sensitive, bool wildcards);

// The raw wildcard match (case-sensitive); true only for a full match.
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view text);

// Host name against a domain: equal, or the host ends in "." + domain. Addresses (digits with
// exactly three dots) only ever equal each other.
[[nodiscard]] bool cmp_hostnames(std::string_view domain, std::string_view host);

// Digits with exactly three dots and nothing else.
[[nodiscard]] bool is_dotted_address(std::string_view text);

}  // namespace lv2
