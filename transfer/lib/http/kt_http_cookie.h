// Cookies of the HTTP client (RFC 6265): the Set-Cookie reader, and the store that a manager keeps
// for its server, with domain matching (host-only cookies stay with their host), path matching,
// Secure, expiry by Expires or Max-Age, and bounds (per cookie, per domain, in all) so a server
// cannot make the store grow without end. The store is safe to use from several threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_export.h"

struct KT_API KT_HttpCookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    std::string path;
    bool host_only = true;
    bool secure = false;
    bool http_only = false;
    // Seconds since 1970; -1: a session cookie.
    std::int64_t expires = -1;
    std::uint64_t created = 0;
};

// Reads a Set-Cookie value received for a request to `host` and `path` at time `now` (RFC 6265
// section 5.2 and 5.3). False when the cookie is to be ignored: no "=" in its first pair, an empty
// name, a Domain attribute the host does not domain-match, or a value over 4 KiB.
KT_API bool kt_http_parse_cookie(std::string_view header, const std::string& host,
                                 const std::string& path, std::int64_t now, KT_HttpCookie& out);
// RFC 6265 section 5.1.3: equal, or the host ends in "." and the domain and is not an IP address.
KT_API bool kt_http_domain_match(const std::string& host, const std::string& domain);
// RFC 6265 section 5.1.4.
KT_API bool kt_http_path_match(const std::string& request_path, const std::string& cookie_path);

class KT_API KT_HttpCookieMan {
public:
    static constexpr std::size_t kMaxPerDomain = 50;
    static constexpr std::size_t kMaxTotal = 500;

    // Stores the cookie, replacing one of the same name, domain and path; an expired cookie
    // removes that one instead. When a bound is reached the oldest cookie of the domain (or of
    // the whole store) goes.
    void set(const KT_HttpCookie& cookie, std::int64_t now);
    // The Cookie value for a request ("a=1; b=2"), longer paths first; empty when none matches.
    std::string header(const std::string& host, const std::string& path, bool secure,
                       std::int64_t now) const;
    std::size_t size() const;
    void clear();

private:
    mutable std::mutex l_;
    std::vector<KT_HttpCookie> all_;
    std::uint64_t seq_ = 0;
};
