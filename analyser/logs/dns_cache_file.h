// DnsCache.CSV as the analyser reads it (the engine writes it): comment lines beginning ";",
// then one line per entry: address, expiry (UTC seconds) and host name joined by ",". And the
// rules a name must pass before it is cached, whether it comes from the file or from a lookup.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DnsCacheFile {

struct Entry {
    std::string address;
    std::int64_t expiry = 0;
    std::string host;  // "-" for an address without a name
};

// The entry of one line (trimmed of blanks); nullopt for an empty line, a comment, a line
// without exactly three fields, an expiry that is not a whole number, an address that is not a
// dotted IPv4 address, or a host that is neither "-" nor a valid host name.
[[nodiscard]] std::optional<Entry> ParseLine(std::string_view line);

// A dotted IPv4 address ("10.1.2.3").
[[nodiscard]] bool IsIpv4Address(std::string_view text);
// A host name that may be cached: labels of letters, digits and inner hyphens of 1 to 63
// characters, at most 253 characters in all (one trailing dot allowed), so never a comma, CR or
// LF that would break the cache file's lines.
[[nodiscard]] bool IsValidHostName(std::string_view name);

}  // namespace DnsCacheFile
