/*
 * Parses one line of the DNS cache into an entry and decides which addresses and host names are
 * acceptable. ParseLine splits at the commas and passes the fields to the same checks that callers
 * can use directly, so one bad field rejects the whole line.
 */
#include "analyser/logs/dns_cache_file.h"

#include <arpa/inet.h>

#include "analyser/common/text_codec.h"
#include "analyser/logs/log_sets_xml.h"

namespace DnsCacheFile {

namespace {

constexpr std::size_t kMaxHostName = 253;
constexpr std::size_t kMaxLabel = 63;

bool IsLdh(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool IsValidLabel(std::string_view label) {
    if (label.empty() || label.size() > kMaxLabel) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!IsLdh(c)) return false;
    return true;
}

}  // namespace

bool IsIpv4Address(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    const std::string copy(text);
    in_addr address{};
    return inet_pton(AF_INET, copy.c_str(), &address) == 1;
}

bool IsValidHostName(std::string_view name) {
    if (name.ends_with('.')) name.remove_suffix(1);
    if (name.empty() || name.size() > kMaxHostName) return false;
    for (;;) {
        const std::size_t dot = name.find('.');
        // Without a dot the substr takes the whole rest, so the last label is checked too. An
        // empty label fails, which rejects "a..b".
        if (!IsValidLabel(name.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        name.remove_prefix(dot + 1);
    }
}

std::optional<Entry> ParseLine(std::string_view line) {
    line = TextCodec::TrimBlanks(line);
    if (line.empty() || line.front() == ';') return std::nullopt;
    const std::size_t first = line.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const std::size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos || line.find(',', second + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view address = line.substr(0, first);
    const std::string_view host = line.substr(second + 1);
    const auto expiry = LogSetsXml::ParseWhole(line.substr(first + 1, second - first - 1));
    if (!expiry || !IsIpv4Address(address)) return std::nullopt;
    if (host != "-" && !IsValidHostName(host)) return std::nullopt;
    return Entry{.address = std::string(address), .expiry = *expiry, .host = std::string(host)};
}

}  // namespace DnsCacheFile
