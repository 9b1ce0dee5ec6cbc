#include "caches/spam_cache.h"

#include <climits>
#include <cmath>

#include "caches/dns_cache.h"
#include "platform/atomic_file.h"
#include "text_util.h"
#include "wildcard.h"

namespace lv2::caches {

namespace {

// The longest path the kernel opens (PATH_MAX counts the terminating NUL).
constexpr std::size_t kMaxSpamPath = PATH_MAX - 1;
constexpr std::size_t kMinReferrer = 12;

bool has_control(std::string_view text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// "", "-", "/" and "*" (adding) or "" and "*" (deleting) mean any path.
std::optional<std::string> path_key(const char* path, bool adding) {
    std::string_view p = text_or_empty(path);
    if (p.empty() || p == "*" || (adding && (p == "-" || p == "/"))) return std::nullopt;
    return std::string(p);
}

}  // namespace

std::string secondary_domain_key(std::string_view h) {
    if (is_ip_address(h)) return std::string(h);
    std::size_t dots = 0;
    for (char c : h) dots += c == '.' ? 1 : 0;
    if (dots == 0) return std::string(h);
    std::size_t last = h.rfind('.');
    std::size_t t = h.size() - last - 1;
    if (dots == 1) return std::string(h);
    std::size_t second = h.rfind('.', last - 1);
    if (t == 2) {
        if (dots == 2) return std::string(h);
        std::size_t third = second == 0 ? std::string_view::npos : h.rfind('.', second - 1);
        return std::string(third == std::string_view::npos ? h : h.substr(third));
    }
    return std::string(h.substr(second));
}

std::optional<ParsedReferrer> parse_referrer(std::string_view referrer) {
    if (referrer.size() < kMinReferrer) return std::nullopt;
    std::string copy = lower_copy(referrer);
    std::size_t start = 0;
    if (copy.starts_with("http://"))
        start = 7;
    else if (copy.starts_with("https://"))
        start = 8;
    else
        return std::nullopt;
    std::size_t slash = copy.find('/', start);
    std::size_t host_end = slash == std::string::npos ? copy.size() : slash;
    std::size_t host_start = start;
    std::size_t colon = std::string::npos;
    bool seen_at = false;
    for (std::size_t i = start; i < host_end; ++i) {
        if (copy[i] == ':') colon = i;
        if (copy[i] == '@' && !seen_at) {
            seen_at = true;
            host_start = i + 1;
            colon = std::string::npos;
        }
    }
    ParsedReferrer out;
    out.path = slash == std::string::npos ? std::string("/") : copy.substr(slash);
    std::size_t end = colon != std::string::npos ? colon : host_end;
    out.host = copy.substr(host_start, end - host_start);
    std::string key = secondary_domain_key(out.host);
    out.registered_domain = !key.empty() && key.front() == '.' ? key.substr(1) : key;
    return out;
}

bool SpamCache::init_app() {
    if (!exists_) {
        exists_ = true;
        entries_.clear();
        answers_.clear();
        path_.clear();
        ratio_ = 0.0F;
        enum_done_ = true;
    }
    return true;
}

bool SpamCache::set_path(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    std::string_view p(path);
    if (p.size() > kMaxSpamPath) return false;
    path_.assign(p);
    return true;
}

bool SpamCache::set_black_min_ratio(float ratio) {
    if (!(ratio >= 0.0F) || std::isinf(ratio)) return false;
    ratio_ = ratio;
    return true;
}

void SpamCache::recompute(SpamEntry& e) const {
    answers_.clear();
    std::int64_t total = static_cast<std::int64_t>(e.black) + e.white;
    e.verdict =
        total == 0 ? 0
        : (static_cast<double>(e.black) / static_cast<double>(total) > static_cast<double>(ratio_))
            ? 1
            : 0;
    e.conclusion = e.mode == LV2_SPAM_AUTOMATIC ? e.verdict : (e.mode == LV2_SPAM_ALWAYS ? 1 : 0);
}

bool SpamCache::add(std::int32_t mode, std::int32_t black, std::int32_t white, const char* host,
                    const char* path) {
    if (!exists_) return false;
    if (mode < LV2_SPAM_AUTOMATIC || mode > LV2_SPAM_NEVER || black < -1 || white < -1) return false;
    std::string_view h = text_or_empty(host);
    if (h.empty()) return false;
    // Fields that would break SpamCache.CSV's lines or columns: a host with a comma (the path is
    // the last column and may hold commas), a control character or line end in either.
    if (h.find(',') != std::string_view::npos || has_control(h) || has_control(text_or_empty(path)))
        return false;
    SpamKey key{std::string(h), path_key(path, true)};
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        SpamEntry& e = it->second;
        e.mode = mode;
        if (black != -1) e.black = black;
        if (white != -1) e.white = white;
        recompute(e);
        return true;
    }
    SpamEntry e;
    e.mode = mode;
    e.black = black < 1 ? 0 : black;
    e.white = white < 1 ? 0 : white;
    recompute(e);
    entries_.emplace(std::move(key), e);
    return true;
}

bool SpamCache::remove(const char* host, const char* path) {
    answers_.clear();
    SpamKey key{std::string(text_or_empty(host)), path_key(path, false)};
    return entries_.erase(key) == 1;
}

void SpamCache::update_conclusions() {
    for (auto& [key, e] : entries_) recompute(e);
}

const SpamEntry* SpamCache::match(std::string_view referrer) const {
    if (entries_.empty()) return nullptr;
    std::optional<ParsedReferrer> r = parse_referrer(referrer);
    if (!r) return nullptr;
    for (const auto& [key, e] : entries_) {
        if (!wildcard_match(key.first, r->registered_domain)) continue;
        if (key.second && !wildcard_match(*key.second, r->path)) continue;
        return &e;
    }
    return nullptr;
}

bool SpamCache::is_spam(std::string_view referrer) const {
    if (entries_.empty()) return false;
    if (auto it = answers_.find(referrer); it != answers_.end()) return it->second;
    bool spam = decide(referrer);
    answers_.emplace(std::string(referrer), spam);
    return spam;
}

bool SpamCache::decide(std::string_view referrer) const {
    std::optional<ParsedReferrer> r = parse_referrer(referrer);
    if (!r) return false;
    for (const auto& [key, e] : entries_) {
        if (!cmp_hostnames(key.first, r->host)) continue;
        if (key.second && !wildcard_match(*key.second, r->path)) continue;
        return e.conclusion != 0;
    }
    return false;
}

std::string SpamCache::file_text() const {
    std::string text = "; Spam referrers file, auto-generated by Logvane 2005, do not edit!\r\n";
    for (const auto& [key, e] : entries_) {
        text += std::to_string(e.mode);
        text += ',';
        text += std::to_string(e.black);
        text += ',';
        text += std::to_string(e.white);
        text += ',';
        text += key.first;
        text += ',';
        text += key.second ? *key.second : std::string("-");
        text += "\r\n";
    }
    return text;
}

std::int32_t SpamCache::save() const {
    if (!exists_ || path_.empty()) return 0;
    if (!platform::write_file_atomic(path_, file_text())) return 0;
    return 2 + static_cast<std::int32_t>(entries_.size());
}

void SpamCache::uninit_app() {
    if (!exists_) return;
    (void)save();
    entries_.clear();
    answers_.clear();
    path_.clear();
    exists_ = false;
    enum_done_ = true;
}

bool SpamCache::enum_init() {
    if (entries_.empty()) {
        enum_done_ = true;
        return false;
    }
    enum_next_ = entries_.begin()->first;
    enum_done_ = false;
    return true;
}

const std::pair<const SpamKey, SpamEntry>* SpamCache::enum_next() {
    if (enum_done_ || !enum_next_) return nullptr;
    auto it = entries_.lower_bound(*enum_next_);
    if (it == entries_.end()) {
        enum_done_ = true;
        return nullptr;
    }
    auto after = std::next(it);
    if (after == entries_.end())
        enum_done_ = true;
    else
        enum_next_ = after->first;
    return &*it;
}

}  // namespace lv2::caches
