// The proxy of the environment (http_proxy, https_proxy, all_proxy and no_proxy, lower case first,
// then upper case): the values the proxy pages start from when a record holds no proxy yet, and
// the network setup wizard's proposal.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex {

struct EnvProxy {
    // The general kind: 1 HTTP, 2 SOCKS 4, 3 SOCKS 5 (KT_PROXY_STD).
    std::uint32_t kind = 1;
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string pass;
};

// "[scheme://][user[:password]@]host[:port][/...]": schemes http (and https, spoken to as HTTP),
// socks and socks4 (SOCKS 4), socks4a, socks5, socks5h; the port defaults to 8080 for HTTP and
// 1080 for SOCKS. User and password are percent-decoded. nullopt for another scheme, an empty
// host, a bad port, or control characters anywhere.
[[nodiscard]] std::optional<EnvProxy> ParseProxyUrl(std::string_view url);
// Reads a variable (null when unset); the default reads the process environment.
using EnvReader = std::function<const char*(const char* name)>;
// The proxy for connections of that kind (https_proxy for secure ones, then http_proxy, then
// all_proxy); nullopt when none is set or no_proxy is "*".
[[nodiscard]] std::optional<EnvProxy> ProxyFromEnvironment(bool secure, const EnvReader& env = {});

}  // namespace tarvex
