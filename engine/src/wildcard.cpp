/*
 * Matches whole texts against patterns with "*", "?", "[...]" classes, "(a|b)" groups and
 * backslash escapes, and compares host names with domains. match_from walks the pattern and, at a
 * star or group, tries each possibility by calling match_at on the rest of the pattern. match_at
 * counts these calls in a MatchState that lives for one wildcard_match, and remembers failures
 * once there are many.
 */
#include "wildcard.h"

#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <string>

#include "text_util.h"

namespace lv2 {
namespace {

// kNoMatch lets a star try the next text position. kAbort says that more retries there are
// pointless: the text ran out, the pattern is malformed or the recursion is too deep.
enum class Result { kMatch, kNoMatch, kAbort };

// Finds the end of a "[...]" class starting at pos ("["); npos when unterminated.
std::size_t class_end(std::string_view p, std::size_t pos) {
    std::size_t i = pos + 1;
    if (i < p.size() && p[i] == '^') ++i;
    // A "]" or "-" in first place is a member, not the end: in "[]a]" the class ends at index 3.
    if (i < p.size() && (p[i] == ']' || p[i] == '-')) ++i;
    while (i < p.size() && p[i] != ']') ++i;
    return i < p.size() ? i : std::string_view::npos;
}

// Scans a group that opens at p[open] == '('. Fills the starts of its alternatives and returns
// the position of its closing ")", or npos when the pattern ends inside the group.
std::size_t scan_group(std::string_view p, std::size_t open, std::size_t* alt_starts,
                       std::size_t max_alts, std::size_t& alt_count) {
    // For "(ab|c)" opened at 0 the starts are 1 and 4 and the result is 5. Bars inside nested
    // groups belong to those groups and are passed over.
    alt_count = 0;
    if (alt_count < max_alts) alt_starts[alt_count++] = open + 1;
    int depth = 0;
    for (std::size_t i = open + 1; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            std::size_t e = class_end(p, i);
            if (e == std::string_view::npos) return std::string_view::npos;
            i = e;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) return i;
            --depth;
        } else if (c == '|' && depth == 0) {
            if (alt_count < max_alts) alt_starts[alt_count++] = i + 1;
        }
    }
    return std::string_view::npos;
}

// Position just after the ")" that closes the innermost open group containing pos.
std::size_t skip_to_group_end(std::string_view p, std::size_t pos) {
    // In "(ab|c)d", once "ab" has matched, the scan from index 4 returns 6, the "d".
    int depth = 0;
    for (std::size_t i = pos; i < p.size(); ++i) {
        char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            std::size_t e = class_end(p, i);
            if (e == std::string_view::npos) return std::string_view::npos;
            i = e;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) return i + 1;
            --depth;
        }
    }
    return std::string_view::npos;
}

// Stars and groups can retry the same (pattern position, text position) many times; past a
// number of calls the states that failed are remembered, so no pattern takes exponential time.
struct MatchState {
    std::uint64_t calls = 0;
    absl::flat_hash_set<std::uint64_t> failed;
};
constexpr std::uint64_t kCallsBeforeMemo = 4096;

std::uint64_t state_key(std::size_t pi, std::size_t ti, int groups) {
    // Keys are distinct for patterns below 2^24 and texts below 2^32 characters; the depth limit
    // of 200 keeps groups within its 8 bits.
    return (static_cast<std::uint64_t>(pi) << 40) ^ (static_cast<std::uint64_t>(ti) << 8) ^
           static_cast<std::uint64_t>(groups & 0xff);
}

Result match_from(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti, int groups,
                  int budget_depth, MatchState& st);

Result match_at(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti, int groups,
                int budget_depth, MatchState& st) {
    // Short matches never pay for the set. Only kNoMatch is stored, so a hit in the set can be
    // answered at once.
    if (++st.calls <= kCallsBeforeMemo) return match_from(p, pi, t, ti, groups, budget_depth, st);
    std::uint64_t key = state_key(pi, ti, groups);
    if (st.failed.contains(key)) return Result::kNoMatch;
    Result r = match_from(p, pi, t, ti, groups, budget_depth, st);
    if (r == Result::kNoMatch) st.failed.insert(key);
    return r;
}

Result match_from(std::string_view p, std::size_t pi, std::string_view t, std::size_t ti, int groups,
                  int budget_depth, MatchState& st) {
    if (budget_depth > 200) return Result::kAbort;
    while (pi < p.size()) {
        char c = p[pi];
        // Reaching "|" or ")" means the current alternative has matched, so matching goes on after
        // the group. Outside a group either one aborts; a literal one needs a backslash.
        if (c == '|' || c == ')') {
            if (groups <= 0) return Result::kAbort;
            if (c == '|') {
                std::size_t after = skip_to_group_end(p, pi + 1);
                if (after == std::string_view::npos) return Result::kAbort;
                pi = after;
            } else {
                ++pi;
            }
            --groups;
            continue;
        }
        if (c == '*') {
            while (pi < p.size() && p[pi] == '*') ++pi;
            if (pi == p.size()) return Result::kMatch;
            for (; ti < t.size(); ++ti) {
                Result r = match_at(p, pi, t, ti, groups, budget_depth + 1, st);
                // An abort ends this star too, since later positions leave even less text.
                if (r != Result::kNoMatch) return r;
            }
            return Result::kAbort;
        }
        if (c == '(') {
            std::size_t alts[64];
            std::size_t count = 0;
            std::size_t close = scan_group(p, pi, alts, 64, count);
            if (close == std::string_view::npos) return Result::kAbort;
            // Each alternative is matched together with all that follows the group. "(abcd|ab)" on
            // "ab" aborts in the first alternative, but text was left at the group's start, so the
            // second is tried and matches.
            for (std::size_t a = 0; a < count; ++a) {
                Result r = match_at(p, alts[a], t, ti, groups + 1, budget_depth + 1, st);
                if (r == Result::kMatch) return r;
                if (r == Result::kAbort && ti >= t.size()) return r;
            }
            return Result::kNoMatch;
        }
        if (ti >= t.size()) return Result::kAbort;
        unsigned char tc = static_cast<unsigned char>(t[ti]);
        if (c == '?') {
            // any one character
        } else if (c == '[') {
            std::size_t end = class_end(p, pi);
            if (end == std::string_view::npos) return Result::kAbort;
            std::size_t i = pi + 1;
            bool negate = false;
            if (i < end && p[i] == '^') {
                negate = true;
                ++i;
            }
            bool member = false;
            while (i < end) {
                unsigned char lo = static_cast<unsigned char>(p[i]);
                // A "-" just before the closing bracket fails this test and is a plain member, as
                // in "[a-]".
                if (i + 2 < end && p[i + 1] == '-') {
                    unsigned char hi = static_cast<unsigned char>(p[i + 2]);
                    if (tc >= lo && tc <= hi) member = true;
                    i += 3;
                } else {
                    if (tc == lo) member = true;
                    ++i;
                }
            }
            // For "[^0-9]" and "5" both flags are true, so the match fails.
            if (member == negate) return Result::kNoMatch;
            pi = end;
        } else if (c == '\\') {
            ++pi;
            if (pi >= p.size()) return Result::kAbort;
            if (p[pi] != t[ti]) return Result::kNoMatch;
        } else if (c != t[ti]) {
            return Result::kNoMatch;
        }
        ++pi;
        ++ti;
    }
    // Leftover text is kNoMatch, so an earlier star can retry: "*b" on "abb" fails at the first b
    // and matches at the second.
    return ti == t.size() ? Result::kMatch : Result::kNoMatch;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view text) {
    if (pattern.empty()) return text.empty();
    MatchState st;
    return match_at(pattern, 0, text, 0, 0, 0, st) == Result::kMatch;
}

bool pattern_match(std::string_view pattern, std::string_view text, bool case_sensitive,
                   bool wildcards) {
    if (!wildcards) return case_sensitive ? pattern == text : iequals(pattern, text);
    if (case_sensitive) {
        if (pattern == "*") return true;
        return wildcard_match(pattern, text);
    }
    if (pattern.empty()) return text.empty();
    // Lowering the pattern lowers its class ranges too, so "[A-Z]" accepts letters of either case.
    return wildcard_match(lower_copy(pattern), lower_copy(text));
}

bool is_dotted_address(std::string_view text) {
    if (text.empty()) return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.') {
            ++dots;
        } else if (!is_digit(c)) {
            return false;
        }
    }
    return dots == 3;
}

bool cmp_hostnames(std::string_view domain, std::string_view host) {
    int addresses = (is_dotted_address(domain) ? 1 : 0) + (is_dotted_address(host) ? 1 : 0);
    if (addresses == 2) return domain == host;
    if (addresses == 1) return false;
    if (host.size() < domain.size()) return false;
    if (host.size() == domain.size()) return host == domain;
    std::size_t cut = host.size() - domain.size();
    return host[cut - 1] == '.' && host.substr(cut) == domain;
}

}  // namespace lv2
