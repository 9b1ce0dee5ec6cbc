/*
 * Splits URL text into its parts, joins them again and derives smaller pieces from them. The
 * parser works on two copies of the text, one as typed and one in lower case, and cuts both in
 * step so that positions agree. The host comes from the lower-case copy; user name, password and
 * path keep their case. The derived host is cached until the host changes.
 */
#include "analyser/common/cls_url.h"

#include <cmath>
#include <cstdlib>

#include "analyser/common/text_codec.h"
#include "analyser/common/utils.h"

namespace {

// Marks a port not yet known; 0 would not do, as it is the default port of file URLs.
constexpr std::int32_t kNoPort = -3;

std::int32_t DefaultPortOf(std::int32_t protocol) {
    switch (protocol) {
        case ClsUrl::Http:
            return 80;
        case ClsUrl::Https:
            return 443;
        case ClsUrl::Ftp:
            return 21;
        default:
            return 0;
    }
}

std::string WithWww(std::string host) {
    if (host.rfind("www.", 0) != 0) host.insert(0, "www.");
    return host;
}

}  // namespace

void ClsUrl::SetFullUrl(std::string_view text) {
    *this = ClsUrl();
    port_ = kNoPort;
    std::string s(TextCodec::TrimBlanks(text));
    if (s.empty()) return;
    std::string lc = TextCodec::AsciiLower(s);

    const auto colon = s.find(':');
    if (colon != std::string::npos && colon + 1 > 10) return;
    if (colon != std::string::npos) {
        const std::string scheme = lc.substr(0, colon);
        if (scheme == "http")
            protocol_ = Http;
        else if (scheme == "https")
            protocol_ = Https;
        else if (scheme == "ftp")
            protocol_ = Ftp;
        else if (scheme == "file")
            protocol_ = File;
        else
            return;
        if (protocol_ != File) port_ = DefaultPortOf(protocol_);
        // The scheme's colon and the slashes after it; a colon past them starts the port of an
        // empty host ("http://:80/"), never the host itself.
        std::size_t cut = colon + 1;
        while (cut < lc.size() && (lc[cut] == '/' || lc[cut] == '\\')) ++cut;
        s.erase(0, cut);
        lc.erase(0, cut);
    } else {
        protocol_ = Http;
    }

    const auto first_at = s.find('@');
    if (first_at != std::string::npos) {
        const auto first_slash = s.find('/');
        // An "@" after the first slash belongs to the path, not to a user name.
        if (first_slash == std::string::npos || first_slash > first_at) {
            // The last "@" before the path ends the user part, so a password may contain one:
            // "joe:a@b@host/x" gives user "joe" and password "a@b".
            const auto info_end =
                (first_slash == std::string::npos) ? s.rfind('@') : s.rfind('@', first_slash);
            const std::string info = s.substr(0, info_end);
            const auto sep = info.find(':');
            if (sep != std::string::npos) {
                user_ = info.substr(0, sep);
                password_ = info.substr(sep + 1);
            } else {
                user_ = info;
            }
            s.erase(0, info_end + 1);
            lc.erase(0, info_end + 1);
        }
    }

    if (protocol_ >= Http && protocol_ <= Ftp) {
        auto slash = s.find('/');
        if (slash == std::string::npos) {
            if (s.empty()) return;
            // Guarantees a path of at least "/" and a slash to end the host at.
            s.push_back('/');
            lc.push_back('/');
            slash = s.size() - 1;
        }
        host_ = lc.substr(0, slash);
        const auto port_sep = host_.find(':');
        if (port_sep != std::string::npos) {
            const std::string port_text = host_.substr(port_sep + 1);
            if (!port_text.empty()) port_ = Utils::LeadingNumber(port_text);
            host_.resize(port_sep);
        }
        s.erase(0, slash);
    }

    default_port_ = DefaultPortOf(protocol_);
    // Still unset for text without a scheme, which gets 80, and for file URLs, which get 0.
    if (port_ == kNoPort) port_ = default_port_;
    path_ = s;
}

std::string ClsUrl::ProtocolHost() const {
    static constexpr const char* kPrefix[] = {"", "http://", "https://", "ftp://", "file://"};
    std::string out = (protocol_ >= Http && protocol_ <= File) ? kPrefix[protocol_] : "";
    if (protocol_ >= Http && protocol_ <= Ftp) {
        if (!user_.empty() && !password_.empty()) out += user_ + ":" + password_ + "@";
        out += host_;
    }
    // A parse that found no host leaves the port unset (negative): it is never written.
    if (port_ != default_port_ && port_ >= 0) out += ":" + std::to_string(port_);
    return out;
}

std::string ClsUrl::FullUrl() const {
    if (protocol_ < Http || protocol_ > File) return {};
    return ProtocolHost() + path_;
}

void ClsUrl::SetHost(std::string_view host) {
    host_ = TextCodec::TrimBlanks(host);
    // Otherwise SecondaryHost would go on returning the value of the old host.
    secondary_host_.clear();
}

void ClsUrl::SetPort(std::int32_t port) {
    if (port >= 0 && port <= 65535) port_ = port;
}

std::string ClsUrl::PathWithoutQuery() const {
    return path_.substr(0, path_.find('?'));
}

std::string ClsUrl::ProtocolHostPathSlash() const {
    // The query goes first so that a slash in it is not taken for the last one: "/a/b.htm?u=/x"
    // gives "/a/".
    std::string path = PathWithoutQuery();
    const auto slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash + 1);
    return ProtocolHost() + path;
}

std::string ClsUrl::SubdirWithSlash() const {
    const std::string path = PathWithoutQuery();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ClsUrl::BaseExt() const {
    const std::string path = PathWithoutQuery();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string ClsUrl::QueryString() const {
    const auto q = path_.find('?');
    return q == std::string::npos ? std::string() : path_.substr(q + 1);
}

void ClsUrl::TrimQueryString() {
    path_ = PathWithoutQuery();
}

const std::string& ClsUrl::SecondaryHost() const {
    if (!secondary_host_.empty()) return secondary_host_;
    const std::string& h = host_;
    secondary_host_ = h;
    if (h.empty() || HostIsIpAddress()) return secondary_host_;
    // Positions below are 0-based; "p1 below 2" of the 1-based rule is p1 < 1 here.
    const auto p1 = h.rfind('.');
    if (p1 == std::string::npos || p1 < 1) return secondary_host_;
    const auto p2 = h.rfind('.', p1 - 1);
    std::size_t p3 = std::string::npos;
    // At position 0 the subtraction would wrap around and rfind would search the whole host again.
    if (p2 != std::string::npos && p2 >= 1) p3 = h.rfind('.', p2 - 1);
    const auto from = [](std::size_t dot) { return dot == std::string::npos ? 0 : dot + 1; };
    secondary_host_ = (h.size() - p1 - 1 == 2) ? h.substr(from(p3)) : h.substr(from(p2));
    return secondary_host_;
}

bool ClsUrl::HostIsIpAddress() const {
    if (host_.size() < 7 || host_.size() > 15) return false;
    int dots = 0;
    for (char c : host_) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

int ClsUrl::CompareHost(std::string_view other) const {
    const std::string a = WithWww(host_);
    const std::string b = WithWww(TextCodec::AsciiLower(TextCodec::TrimBlanks(other)));
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
