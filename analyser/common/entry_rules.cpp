/*
 * Checks values typed by the user and words the refusal. Each public rule runs its tests in a
 * fixed order and returns at the first failure, so a later test can rely on what the earlier ones
 * established and the user sees one problem at a time. The small predicates at the top decide on
 * syntax alone, and the address rules share one splitter for host and port. The reports folder
 * rule builds on the plain folder rule and then compares normalised paths.
 */
#include "analyser/common/entry_rules.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "analyser/common/text_codec.h"
#include "analyser/common/win_api.h"

namespace EntryRules {
namespace {

// The DNS limit for a whole name in text form; IsHostName applies it after dropping a final dot.
constexpr std::size_t kMaxHostName = 253;
// The DNS limit for one label, counted here in bytes, so a label with non-ASCII letters reaches it
// with fewer characters.
constexpr std::size_t kMaxLabel = 63;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

bool HoldsControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        // Without the unsigned conversion, bytes from 0x80 up would be negative where char is
        // signed, and non-ASCII letters would count as control characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool IsIpv4(std::string_view text) {
    if (text.empty() || text.size() > 15) return false;
    in_addr address{};
    return inet_pton(AF_INET, std::string(text).c_str(), &address) == 1;
}

bool IsIpv6(std::string_view text) {
    // 45 characters is the longest IPv6 text, six full groups followed by a dotted IPv4 part. The
    // brackets must already be gone.
    if (text.empty() || text.size() > 45) return false;
    in6_addr address{};
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

bool IsPort(std::string_view text) {
    // At most five digits means at most 99999, which fits an int, so the result of from_chars
    // needs no check. Leading zeros pass: "0080" is port 80.
    if (!IsDigits(text) || text.size() > 5) return false;
    int port = 0;
    (void)std::from_chars(text.data(), text.data() + text.size(), port);
    return port >= 1 && port <= 65535;
}

// Letters, digits, "-" and "_" (intranet names), and the bytes of non-ASCII letters (a name not
// yet in its ASCII form); a label neither starts nor ends with "-".
bool IsHostLabel(std::string_view label) {
    // Refusing an empty label is what rejects a leading dot or two dots in a row, as in "a..b".
    if (label.empty() || label.size() > kMaxLabel) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    return std::ranges::all_of(label, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

// A host name of dot-separated labels (one final dot allowed). Digits alone in every label make
// an IPv4 address, which must then be a valid one.
bool IsHostName(std::string_view name) {
    if (name.ends_with('.')) name.remove_suffix(1);
    if (name.empty() || name.size() > kMaxHostName) return false;
    bool all_digits = true;
    for (std::string_view rest = name;;) {
        const std::size_t dot = rest.find('.');
        const std::string_view label = rest.substr(0, dot);
        if (!IsHostLabel(label)) return false;
        all_digits = all_digits && IsDigits(label);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return !all_digits || IsIpv4(name);
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; false when the brackets do not close or a
// colon stands without a port after it.
bool SplitHostPort(std::string_view authority, std::string_view& host, std::string_view& port) {
    // Cleared first, so that after a true result an empty port means that none was given.
    port = {};
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // The host is handed back without its brackets, as inet_pton needs it: "[::1]:80" closes
        // at index 4 and gives "::1" and "80".
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (after.empty()) return true;
        if (!after.starts_with(':')) return false;
        port = after.substr(1);
        return !port.empty();
    }
    // The cut is at the first colon, so "a:b:c" gives the port "b:c", which IsPort refuses later.
    // A bare IPv6 address would be cut apart here too, so callers must handle it beforehand.
    const std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    if (colon == std::string_view::npos) return true;
    port = authority.substr(colon + 1);
    return !port.empty();
}

std::string Normalised(std::string_view folder) {
    // Works on the text alone: symbolic links are not followed and the folder need not exist.
    // "/home/me/../me/" becomes "/home/me/", and the loop below drops the final slash but keeps a
    // lone "/".
    std::string text = std::filesystem::path(std::string(folder)).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

Problem SiteName(std::string_view field, std::string_view name_text,
                 const std::vector<std::string>& other_names) {
    const std::string_view name = TextCodec::TrimBlanks(name_text);
    if (name.empty())
        return "Please enter a short descriptive name for your web site in the " + Quoted(field) +
               " field. This name will appear at the top of all generated reports and in "
               "various places in Logvane.";
    // Counted in code points rather than bytes, so accented letters do not use up the limit
    // faster.
    const std::size_t length = TextCodec::ToCodePoints(name).size();
    if (length > kMaxSiteNameLength)
        return "The " + Quoted(field) + " field holds " + std::to_string(length) +
               " characters; a web site name may have at most " +
               std::to_string(kMaxSiteNameLength) + ". Please shorten it.";
    if (HoldsControl(name))
        return "The " + Quoted(field) +
               " field holds a control character (such as a tab or a line break), which a web "
               "site name cannot hold. Please remove it.";
    if (name.find('/') != std::string_view::npos)
        return "The " + Quoted(field) +
               " field holds a slash (/). The name also names the web site's reports folder, "
               "so it cannot hold a slash. Please remove it.";
    const std::string folder = WinApi::StripFileNameChars(name);
    if (name == "." || name == ".." || folder.empty() || folder == "." || folder == "..")
        return "The name " + Quoted(name) + " in the " + Quoted(field) +
               " field cannot name the web site's reports folder: a folder name is not \".\" or "
               "\"..\", and the characters \\ / : * ? \" < > | are left out of it. Please enter "
               "a name with letters or digits.";
    // Both sides are trimmed and lowered before comparing. When an existing site is edited,
    // other_names must leave out its own name, or saving it unchanged would be refused.
    const std::string key = TextCodec::AsciiLower(name);
    for (const std::string& other : other_names)
        if (TextCodec::AsciiLower(TextCodec::TrimBlanks(other)) == key)
            return "You already have a web site named " + Quoted(TextCodec::TrimBlanks(other)) +
                   " (letter case is ignored). Please enter another name in the " + Quoted(field) +
                   " field.";
    return std::nullopt;
}

Problem WebAddress(std::string_view field, std::string_view url_text) {
    const std::string_view url = TextCodec::TrimBlanks(url_text);
    const std::string example = " such as http://www.example.com/";
    if (url.empty())
        return "Please enter the full URL of your web site's home page in the " + Quoted(field) +
               " field," + example + ".";
    const std::size_t separator = url.find("://");
    // A text without "://" gets an empty scheme and fails the next test, so separator is a real
    // position wherever it is used below.
    const std::string scheme =
        separator == std::string_view::npos ? "" : TextCodec::AsciiLower(url.substr(0, separator));
    if (scheme != "http" && scheme != "https")
        return "The " + Quoted(field) +
               " field must hold a full URL beginning with \"http://\" or \"https://\"," + example +
               ".\n\nIt holds: " + std::string(url);
    if (HoldsControl(url) || url.find(' ') != std::string_view::npos)
        return "The " + Quoted(field) +
               " field holds a blank or a control character, which a URL cannot hold. Please "
               "remove it (a blank in a path is written %20).";
    const std::string_view rest = url.substr(separator + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    std::string_view host;
    std::string_view port;
    if (authority.empty())
        return "The URL in the " + Quoted(field) + " field names no server after \"" + scheme +
               "://\"," + example + ".";
    // Brackets admit only IPv6. Without them IsHostName decides, which covers dotted IPv4 too.
    const bool bracketed = authority.starts_with('[');
    if (!SplitHostPort(authority, host, port) || (bracketed ? !IsIpv6(host) : !IsHostName(host)))
        return "The URL in the " + Quoted(field) + " field names the server " + Quoted(authority) +
               ", which is not a host name or an IP address.";
    // An empty port can only mean that no colon was typed, because SplitHostPort has already
    // refused a colon with nothing after it.
    if (!port.empty() && !IsPort(port))
        return "The URL in the " + Quoted(field) + " field has the port " + Quoted(port) +
               "; a port is a number from 1 to 65535.";
    return std::nullopt;
}

Problem FolderPath(std::string_view field, std::string_view folder_text) {
    const std::string_view folder = TextCodec::TrimBlanks(folder_text);
    if (folder.empty()) return "Please enter a folder in the " + Quoted(field) + " field.";
    if (HoldsControl(folder))
        return "The " + Quoted(field) +
               " field holds a control character (such as a tab or a line break), which a "
               "folder name cannot hold. Please remove it.";
    // A relative path or one beginning with "~" is refused; nothing here expands it.
    if (!folder.starts_with('/'))
        return "The " + Quoted(field) +
               " field must hold the full path of a folder, beginning with \"/\" (such as "
               "/home/me/logs).\n\nIt holds: " +
               std::string(folder);
    return std::nullopt;
}

Problem ReportsFolder(std::string_view field, std::string_view folder_text, std::string_view home,
                      std::string_view documents) {
    // Tested ahead of FolderPath so that an empty field gets the message that mentions
    // Auto-select.
    if (TextCodec::TrimBlanks(folder_text).empty())
        return "Please choose the folder for this web site's reports in the " + Quoted(field) +
               " field. You can click Auto-select to have Logvane suggest one.";
    if (Problem problem = FolderPath(field, folder_text)) return problem;
    const std::string folder = Normalised(TextCodec::TrimBlanks(folder_text));
    // Only an exact match after normalising counts, so "/home/me/." equals the home folder
    // "/home/me" while "/home/me/reports" is accepted. A blank home or documents path matches
    // nothing.
    const auto is = [&folder](std::string_view other) {
        return !TextCodec::TrimBlanks(other).empty() &&
               Normalised(TextCodec::TrimBlanks(other)) == folder;
    };
    // The first match names the folder in the message; a null pointer means that none matched and
    // the folder is accepted.
    const char* what = folder == "/"   ? "the root folder"
                       : is(home)      ? "your home folder"
                       : is(documents) ? "your documents folder"
                                       : nullptr;
    if (what == nullptr) return std::nullopt;
    return "The " + Quoted(field) + " field names " + what + ":\n\n" + folder +
           "\n\nReports go into a folder of their own, since deleting a web site may delete its "
           "reports folder. Please choose a folder for this web site's reports, or click "
           "Auto-select.";
}

Problem DnsServer(std::string_view field, std::string_view server_text) {
    const std::string_view server = TextCodec::TrimBlanks(server_text);
    const std::string example =
        "Please enter the IP address of a DNS server, such as 192.0.2.53 (a port may follow: "
        "192.0.2.53:53).";
    if (server.empty()) return "The " + Quoted(field) + " field is empty. " + example;
    // Must come before the split: "2001:db8::53" would otherwise be cut into the host "2001" and
    // the port "db8::53".
    if (IsIpv6(server)) return std::nullopt;
    std::string_view host;
    std::string_view port;
    const bool split = SplitHostPort(server, host, port);
    // Only literal addresses pass, so a host name such as "dns.example.com" is refused here
    // although WebAddress takes it.
    const bool address = server.starts_with('[') ? IsIpv6(host) : IsIpv4(host);
    if (split && address && (port.empty() || IsPort(port))) return std::nullopt;
    return "The " + Quoted(field) + " field holds " + Quoted(server) +
           ", which is not an IP address. " + example;
}

}  // namespace EntryRules
