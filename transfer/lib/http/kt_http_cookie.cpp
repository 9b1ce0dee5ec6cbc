/*
 * Turns a Set-Cookie value into a KT_HttpCookie and later picks the stored cookies that go back
 * with a request. kt_http_parse_cookie settles the domain, path and expiry at receipt,
 * KT_HttpCookieMan::set files the result under name, domain and path, and header() matches host
 * and path again when sending. The time comes in as a parameter instead of being read from a
 * clock, so callers must use one scale, seconds since 1970, throughout. The store's vector and
 * sequence number are used under its mutex.
 */
#include "http/kt_http_cookie.h"
#include "http/kt_http_chars.h"

#include <algorithm>
#include <cctype>

#include "core/kt_string.h"
#include "core/kt_time.h"
#include "net/kt_http_hdr.h"

namespace {

constexpr std::size_t kMaxCookieBytes = 4096;

// A colon or an opening bracket counts as IPv6, and digits and dots alone as IPv4. An address has
// no parent domain, so kt_http_domain_match must not compare its tail.
bool is_ip(const std::string& host) {
    if (host.find(':') != std::string::npos || (!host.empty() && host.front() == '[')) return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

// RFC 6265 section 5.1.4: the directory of the request path.
std::string default_path(const std::string& path) {
    // The path /a/b gives /a, while /a gives /, as does a path that is empty or does not start
    // with a slash.
    if (path.empty() || path[0] != '/') return "/";
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::int64_t parse_expires(std::string_view value) {
    KT_Time t;
    const KT_String text = kt_http_text(std::string(value));
    if (t.from_str(text, KT_STR_TM_RFC1123) || t.from_str(text, KT_STR_TM_RFC850)) return t.impl();
    return -2;  // not a date: the attribute is ignored
}

}  // namespace

bool kt_http_domain_match(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    if (domain.empty() || host.size() <= domain.size() || is_ip(host)) return false;
    return host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

// The cookie path must not be empty, which the parser ensures by storing only paths that start
// with a slash. Cookie path /a covers /a/b but not /ab: the character at index 2 is a slash in the
// first and b in the second.
bool kt_http_path_match(const std::string& request_path, const std::string& cookie_path) {
    if (request_path == cookie_path) return true;
    if (request_path.rfind(cookie_path, 0) != 0) return false;
    return cookie_path.back() == '/' || request_path[cookie_path.size()] == '/';
}

bool kt_http_parse_cookie(std::string_view header, const std::string& host, const std::string& path,
                          std::int64_t now, KT_HttpCookie& out) {
    if (header.size() > kMaxCookieBytes) return false;
    const std::size_t semi = header.find(';');
    const std::string_view pair = header.substr(0, semi);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return false;
    // Filled on the side and moved to the output only at the end, so a refused cookie leaves the
    // output untouched.
    KT_HttpCookie c;
    c.name = std::string(kt_http_trim(pair.substr(0, eq)));
    c.value = std::string(kt_http_trim(pair.substr(eq + 1)));
    if (c.name.empty()) return false;
    // Control characters could break the Cookie line this value goes back in.
    const auto bad = [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f; };
    if (std::any_of(header.begin(), header.end(), bad)) return false;
    const std::string lhost = kt_http_lower(host);
    c.domain = lhost;
    c.path = default_path(path);
    bool have_max_age = false;
    std::string_view attrs =
        semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    while (!attrs.empty()) {
        const std::size_t next = attrs.find(';');
        const std::string_view av = attrs.substr(0, next);
        attrs = next == std::string_view::npos ? std::string_view() : attrs.substr(next + 1);
        const std::size_t aeq = av.find('=');
        const std::string name = kt_http_lower(kt_http_trim(av.substr(0, aeq)));
        const std::string_view value =
            aeq == std::string_view::npos ? std::string_view() : kt_http_trim(av.substr(aeq + 1));
        // Max-Age wins over Expires in either order: an earlier Expires is overwritten below, and
        // a later one is skipped by this test.
        if (name == "expires" && !have_max_age) {
            const std::int64_t t = parse_expires(value);
            if (t != -2) c.expires = t;
        } else if (name == "max-age") {
            std::string_view v = value;
            const bool neg = !v.empty() && v[0] == '-';
            if (neg) v.remove_prefix(1);
            if (v.empty() || !std::all_of(v.begin(), v.end(), [](char ch) {
                    return std::isdigit(static_cast<unsigned char>(ch));
                }))
                continue;
            // Clamped to 2^40 at each digit, so a long run of digits cannot overflow. Max-Age=60
            // at time 1000 gives 1060; zero or a negative number gives 0, which set() takes as
            // already expired.
            std::int64_t secs = 0;
            for (char ch : v)
                secs = std::min<std::int64_t>(secs * 10 + (ch - '0'), std::int64_t{1} << 40);
            c.expires = neg || secs == 0 ? 0 : now + secs;
            have_max_age = true;
        } else if (name == "domain") {
            std::string d = kt_http_lower(value);
            if (!d.empty() && d[0] == '.') d.erase(0, 1);
            if (d.empty()) continue;
            // A Domain the host does not belong to drops the whole cookie, not just the attribute.
            if (!kt_http_domain_match(lhost, d)) return false;
            // A bare top-level name would reach every site under it.
            if (d.find('.') == std::string::npos && d != lhost) return false;
            c.domain = d;
            c.host_only = false;
        } else if (name == "path") {
            if (!value.empty() && value[0] == '/') c.path = std::string(value);
        } else if (name == "secure") {
            c.secure = true;
        } else if (name == "httponly") {
            c.http_only = true;
        }
    }
    out = std::move(c);
    return true;
}

void KT_HttpCookieMan::set(const KT_HttpCookie& cookie, std::int64_t now) {
    std::lock_guard guard(l_);
    auto same = std::find_if(all_.begin(), all_.end(), [&](const KT_HttpCookie& c) {
        return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
    });
    const bool expired = cookie.expires >= 0 && cookie.expires <= now;
    if (same != all_.end()) {
        if (expired) {
            all_.erase(same);
            return;
        }
        // A replaced cookie keeps its place in the order, which header() sorts by and the bounds
        // use to find the oldest.
        const std::uint64_t created = same->created;
        *same = cookie;
        same->created = created;
        return;
    }
    if (expired) return;
    // Expired cookies go first; then the oldest of the domain or of the store.
    std::erase_if(all_, [&](const KT_HttpCookie& c) { return c.expires >= 0 && c.expires <= now; });
    auto oldest_of = [&](auto pred) {
        auto it = all_.end();
        for (auto i = all_.begin(); i != all_.end(); ++i) {
            if (pred(*i) && (it == all_.end() || i->created < it->created)) it = i;
        }
        if (it != all_.end()) all_.erase(it);
    };
    const auto in_domain = std::count_if(all_.begin(), all_.end(), [&](const KT_HttpCookie& c) {
        return c.domain == cookie.domain;
    });
    // The domain bound goes first: with 500 stored and 50 of them in this domain, removing one
    // leaves 499, so the total bound evicts nothing more.
    if (static_cast<std::size_t>(in_domain) >= kMaxPerDomain)
        oldest_of([&](const KT_HttpCookie& c) { return c.domain == cookie.domain; });
    if (all_.size() >= kMaxTotal) oldest_of([](const KT_HttpCookie&) { return true; });
    all_.push_back(cookie);
    all_.back().created = ++seq_;
}

std::string KT_HttpCookieMan::header(const std::string& host, const std::string& path, bool secure,
                                     std::int64_t now) const {
    const std::string lhost = kt_http_lower(host);
    std::vector<const KT_HttpCookie*> hits;
    // Held until the return, because the hits are pointers into the vector, which a concurrent
    // set() could reallocate.
    std::lock_guard guard(l_);
    for (const KT_HttpCookie& c : all_) {
        if (c.expires >= 0 && c.expires <= now) continue;
        if (c.secure && !secure) continue;
        if (c.host_only ? lhost != c.domain : !kt_http_domain_match(lhost, c.domain)) continue;
        if (!kt_http_path_match(path.empty() ? "/" : path, c.path)) continue;
        hits.push_back(&c);
    }
    // Equal path lengths fall back to age: a cookie created as number 3 comes before number 7.
    std::stable_sort(hits.begin(), hits.end(), [](const KT_HttpCookie* a, const KT_HttpCookie* b) {
        return a->path.size() != b->path.size() ? a->path.size() > b->path.size()
                                                : a->created < b->created;
    });
    std::string out;
    for (const KT_HttpCookie* c : hits) {
        if (!out.empty()) out += "; ";
        out += c->name + "=" + c->value;
    }
    return out;
}

std::size_t KT_HttpCookieMan::size() const {
    std::lock_guard guard(l_);
    return all_.size();
}

void KT_HttpCookieMan::clear() {
    std::lock_guard guard(l_);
    all_.clear();
}
