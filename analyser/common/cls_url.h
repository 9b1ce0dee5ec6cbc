// ClsUrl: the analyser's URL value. Parses a URL typed by the user, dropped from a browser or
// read from a setting into protocol, user name, password, host, port and path (with query),
// builds the text back, and answers the derived parts the analyser needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ClsUrl {
public:
    enum Protocol : std::int32_t { None = 0, Http = 1, Https = 2, Ftp = 3, File = 4 };

    ClsUrl() = default;
    explicit ClsUrl(std::string_view text) { SetFullUrl(text); }

    // Parse (the let of FullUrl): resets every field first; a text that cannot be parsed leaves
    // the value empty. FullUrl() builds the text back ("" for protocol 0).
    void SetFullUrl(std::string_view text);
    [[nodiscard]] std::string FullUrl() const;

    [[nodiscard]] std::int32_t GetProtocol() const { return protocol_; }
    [[nodiscard]] const std::string& Host() const { return host_; }
    void SetHost(std::string_view host);
    [[nodiscard]] std::int32_t Port() const { return port_; }
    // Ports outside 0-65535 are ignored.
    void SetPort(std::int32_t port);
    [[nodiscard]] std::int32_t DefaultPort() const { return default_port_; }
    // Path and query string, as parsed.
    [[nodiscard]] const std::string& Uri() const { return path_; }
    void SetUri(std::string_view uri) { path_ = uri; }
    [[nodiscard]] const std::string& UserName() const { return user_; }
    [[nodiscard]] const std::string& Password() const { return password_; }

    // "http://host[:port]" without the path.
    [[nodiscard]] std::string ProtocolHost() const;
    // ProtocolHost + the path without query, cut after its last "/".
    [[nodiscard]] std::string ProtocolHostPathSlash() const;
    // The path without query up to and including its last "/"; "" without a "/".
    [[nodiscard]] std::string SubdirWithSlash() const;
    // The file name: the path without query after its last "/"; "" when none.
    [[nodiscard]] std::string BaseExt() const;
    // The text after the first "?" of the path.
    [[nodiscard]] std::string QueryString() const;
    void TrimQueryString();
    // The registrable part of the host: two labels, or three under a two-letter top-level
    // domain; the whole host for IP addresses and short hosts. Computed once per host.
    [[nodiscard]] const std::string& SecondaryHost() const;
    // 7 to 15 characters of digits and dots with exactly three dots.
    [[nodiscard]] bool HostIsIpAddress() const;
    // -1, 0, 1: the host against another host name, both with a leading "www." supplied.
    [[nodiscard]] int CompareHost(std::string_view other) const;

private:
    [[nodiscard]] std::string PathWithoutQuery() const;

    std::int32_t protocol_ = None;
    std::string host_;
    mutable std::string secondary_host_;
    std::int32_t port_ = 0;
    std::int32_t default_port_ = 0;
    std::string path_;
    std::string user_;
    std::string password_;
};
