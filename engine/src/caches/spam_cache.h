// The referrer-spam cache: host and path patterns with votes, kept for the whole program and
// written to SpamCache.CSV. A visit with a referrer the cache concludes is spam is not reported
// when the run's spam check is on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "lv2dll.h"

namespace lv2::caches {

struct SpamEntry {
    std::int32_t black = 0;
    std::int32_t white = 0;
    std::int32_t verdict = 0;
    std::int32_t mode = LV2_SPAM_AUTOMATIC;
    std::int32_t conclusion = 0;
};

struct ParsedReferrer {
    std::string host;               // lower case, without user information and port
    std::string path;               // lower case, from the first "/" after the host; "/" if none
    std::string registered_domain;  // the host's secondary domain key without its leading dot
};

// Splits an http or https referrer of at least 12 characters; nullopt for anything else.
[[nodiscard]] std::optional<ParsedReferrer> parse_referrer(std::string_view referrer);
// The secondary domain key of a host (a leading dot included when the key is a suffix).
[[nodiscard]] std::string secondary_domain_key(std::string_view host);

// Host pattern, then path pattern (nullopt: any path, which sorts first).
using SpamKey = std::pair<std::string, std::optional<std::string>>;

class SpamCache {
public:
    bool init_app();
    [[nodiscard]] bool exists() const { return exists_; }
    bool set_path(const char* path);
    bool set_black_min_ratio(float ratio);
    [[nodiscard]] float black_min_ratio() const { return ratio_; }
    // 0 for a bad mode or count, an empty host, or a field that cannot be written to the file.
    bool add(std::int32_t mode, std::int32_t black, std::int32_t white, const char* host,
             const char* path);
    bool remove(const char* host, const char* path);
    void update_conclusions();
    // The first entry in cache order whose patterns match the referrer's registered domain and
    // path (wildcard matcher, case-sensitive).
    [[nodiscard]] const SpamEntry* match(std::string_view referrer) const;
    // The engine's own check: the entry's host pattern as a domain of the referrer's host.
    // Answers are remembered per distinct referrer text until the cache changes.
    [[nodiscard]] bool is_spam(std::string_view referrer) const;
    // Drops the remembered answers (at the end of a run; they stay right, this frees them).
    void forget_answers() { answers_.clear(); }
    std::int32_t save() const;
    [[nodiscard]] std::string file_text() const;
    void uninit_app();

    // Enumeration in cache order.
    bool enum_init();
    const std::pair<const SpamKey, SpamEntry>* enum_next();

    [[nodiscard]] const std::map<SpamKey, SpamEntry>& entries() const { return entries_; }

private:
    void recompute(SpamEntry& e) const;
    [[nodiscard]] bool decide(std::string_view referrer) const;
    bool exists_ = false;
    float ratio_ = 0.0F;
    std::string path_;
    std::map<SpamKey, SpamEntry> entries_;
    std::optional<SpamKey> enum_next_;  // the key the enumeration reads next
    bool enum_done_ = true;
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    mutable std::unordered_map<std::string, bool, TextHash, std::equal_to<>> answers_;
};

}  // namespace lv2::caches
