/*
 * Finds the proxy named by the environment and parses its URL into an EnvProxy.
 * ProxyFromEnvironment picks one variable through Read, which treats an empty value as unset, and
 * hands its text to ParseProxyUrl. That function takes the text apart in a fixed order: scheme,
 * path, login, then host and port, each step relying on the earlier parts being gone. The result
 * owns copies of its strings, so nothing in it points into the environment.
 */
#include "transfer/client/dsprop/proxy_env.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace tarvex {

namespace {

// tolower is undefined for negative values other than EOF, so the lambda takes its character as
// unsigned char.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits behind it is copied as it stands: "a%20b" becomes "a b",
        // while "%zz" and a final "%4" stay.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexDigit(text[i + 1]);
            const int low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

struct SchemeRow {
    std::string_view scheme;
    std::uint32_t kind;
    std::uint16_t port;
};

// The schemes stand in lower case because ParseProxyUrl lowers the typed one before comparing.
constexpr std::array<SchemeRow, 7> kSchemes{{
    {.scheme = "http", .kind = 1, .port = 8080},
    {.scheme = "https", .kind = 1, .port = 8080},
    {.scheme = "socks", .kind = 2, .port = 1080},
    {.scheme = "socks4", .kind = 2, .port = 1080},
    {.scheme = "socks4a", .kind = 2, .port = 1080},
    {.scheme = "socks5", .kind = 3, .port = 1080},
    {.scheme = "socks5h", .kind = 3, .port = 1080},
}};

const char* Read(const EnvReader& env, const char* lower, const char* upper) {
    const auto get = [&env](const char* name) -> const char* {
        return env ? env(name) : std::getenv(name);
    };
    const char* value = get(lower);
    if (value == nullptr || *value == '\0') value = get(upper);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

std::optional<EnvProxy> ParseProxyUrl(std::string_view url) {
    url = Trim(url);
    if (url.empty()) return std::nullopt;
    // This runs before percent-decoding, so "%20" in a password still yields a blank, while a raw
    // one inside the URL is refused.
    if (std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c < 0x20 || c == 0x7F || c == ' '; })) {
        return std::nullopt;
    }
    std::string scheme = "http";
    if (const auto sep = url.find("://"); sep != std::string_view::npos) {
        scheme = Lower(url.substr(0, sep));
        url.remove_prefix(sep + 3);
    }
    const auto row = std::find_if(kSchemes.begin(), kSchemes.end(),
                                  [&scheme](const SchemeRow& r) { return r.scheme == scheme; });
    if (row == kSchemes.end()) return std::nullopt;
    url = url.substr(0, url.find('/'));
    EnvProxy proxy;
    proxy.kind = row->kind;
    proxy.port = row->port;
    // The last "@" ends the login, so a password may hold a raw one: "bob:p@ss@proxy:3128" gives
    // user "bob", password "p@ss" and host "proxy". A "/" in the login has to be written "%2F", as
    // the text was already cut at the first slash.
    if (const auto at = url.rfind('@'); at != std::string_view::npos) {
        const std::string_view login = url.substr(0, at);
        const auto colon = login.find(':');
        proxy.user = PercentDecode(login.substr(0, colon));
        if (colon != std::string_view::npos) proxy.pass = PercentDecode(login.substr(colon + 1));
        url.remove_prefix(at + 1);
    }
    std::string_view host = url;
    std::string_view port;
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:3128"
    // gives host "::1" and port 3128.
    if (!url.empty() && url.front() == '[') {
        const auto close = url.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = url.substr(1, close - 1);
        const std::string_view rest = url.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = url.rfind(':'); colon != std::string_view::npos) {
        host = url.substr(0, colon);
        port = url.substr(colon + 1);
    }
    if (host.empty()) return std::nullopt;
    proxy.host = std::string(host);
    // An empty port, as in "proxy:", keeps the default of the scheme's row.
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 ||
            value > 65535) {
            return std::nullopt;
        }
        proxy.port = static_cast<std::uint16_t>(value);
    }
    return proxy;
}

std::optional<EnvProxy> ProxyFromEnvironment(bool secure, const EnvReader& env) {
    if (const char* no_proxy = Read(env, "no_proxy", "NO_PROXY");
        no_proxy != nullptr && Trim(no_proxy) == "*") {
        return std::nullopt;
    }
    const char* value = secure ? Read(env, "https_proxy", "HTTPS_PROXY") : nullptr;
    if (value == nullptr) value = Read(env, "http_proxy", "HTTP_PROXY");
    if (value == nullptr) value = Read(env, "all_proxy", "ALL_PROXY");
    // A value that is set but does not parse ends the search with nullopt; the next variable is
    // not tried.
    return value ? ParseProxyUrl(value) : std::nullopt;
}

}  // namespace tarvex
