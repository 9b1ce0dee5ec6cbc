#include "transfer/client/dstree/wiz_rules.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/kt_uri.h"

namespace tarvex {
namespace wiz_rules {

struct Parts {
    KT_String scheme, host, path, port, user, pass;
};

Parts SplitAddress(const KT_String& address) {
    Parts p;
    KT_UriMan::split_uri(address, p.scheme, p.host, p.path, &p.port, &p.user, &p.pass);
    return p;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::vector<KT_String> SplitAtBlanks(const KT_String& text) {
    std::vector<KT_String> words;
    const std::u16string_view all = text.view();
    std::size_t i = 0;
    while (i < all.size()) {
        while (i < all.size() && IsBlank(all[i])) ++i;
        std::size_t end = i;
        while (end < all.size() && !IsBlank(all[end])) ++end;
        if (end > i) words.emplace_back(all.substr(i, end - i));
        i = end;
    }
    return words;
}

}  // namespace wiz_rules

std::optional<WizardProtocol> WizardProtocolOf(const KT_String& scheme) {
    for (int i = 0; i <= static_cast<int>(WizardProtocol::Sftp); ++i) {
        const auto protocol = static_cast<WizardProtocol>(i);
        if (scheme.compare(KT_String(WizardScheme(protocol)), false) == 0) return protocol;
    }
    return std::nullopt;
}

void WizardServer::AddressEdited() {
    const wiz_rules::Parts p = wiz_rules::SplitAddress(address);
    const std::optional<WizardProtocol> known = WizardProtocolOf(p.scheme);
    if (known) protocol = *known;
    if (!p.port.empty())
        port = p.port;
    else if (known)
        port = KT_String(WizardDefaultPort(*known));
}

void WizardServer::ProtocolChosen(WizardProtocol chosen) {
    protocol = chosen;
    wiz_rules::Parts p = wiz_rules::SplitAddress(address);
    if (p.scheme.compare(KT_String(WizardScheme(chosen)), false) == 0) return;
    if (!p.scheme.empty())
        address = KT_UriMan::build_uri(KT_String(WizardScheme(chosen)), p.host, p.path, &p.port);
    port = p.port.empty() ? KT_String(WizardDefaultPort(chosen)) : p.port;
}

void WizardServer::PortEdited() {
    const wiz_rules::Parts p = wiz_rules::SplitAddress(address);
    const KT_String typed = port.trim();
    if (p.port.empty() || p.port == typed) return;
    address = KT_UriMan::build_uri(p.scheme, p.host, p.path, &typed);
}

KT_String WizardServer::Uri(bool with_login) const {
    return KT_String(
        std::u16string_view(WizardUri(address.view(), protocol, port.view(), with_login)));
}

bool WizardLoginComplete(const KT_String& scheme, const KT_String& user, bool anonymous) {
    if (anonymous) return true;
    const std::optional<WizardProtocol> known = WizardProtocolOf(scheme);
    if (known == WizardProtocol::Http || known == WizardProtocol::Https) return true;
    return !user.empty();
}

SystemProxy ParseProxyList(const KT_String& list) {
    KT_String http;
    KT_String socks;
    KT_String fallback;
    for (const KT_String& entry : wiz_rules::SplitAtBlanks(list)) {
        const std::u16string_view e = entry.view();
        const std::size_t eq = e.find(u'=');
        if (eq == std::u16string_view::npos) {
            fallback = entry;
            continue;
        }
        const KT_String key = KT_String(e.substr(0, eq)).trim().upper();
        const KT_String value(e.substr(eq + 1));
        if (key == KT_String(u"HTTP"))
            http = value;
        else if (key == KT_String(u"SOCKS"))
            socks = value;
        else if (key.empty())
            fallback = value;
    }
    if (http.empty()) http = fallback;
    SystemProxy proxy;
    KT_String chosen;
    if (!http.empty()) {
        proxy.kind = ProxyKind::Http;
        chosen = http;
    } else if (!socks.empty()) {
        proxy.kind = ProxyKind::Socks4;
        chosen = socks;
    } else {
        return proxy;
    }
    proxy.use_proxy = true;
    const std::u16string_view c = chosen.view();
    const std::size_t colon = c.find(u':');
    if (colon == std::u16string_view::npos) {
        proxy.address = chosen;
    } else {
        proxy.address = KT_String(c.substr(0, colon));
        proxy.port = KT_String(c.substr(colon + 1));
    }
    return proxy;
}

SystemProxy SystemProxyFromEnv() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string_view text(value);
        // Proxy variables are plain ASCII addresses; anything else is not a proxy we can use.
        std::u16string wide;
        for (const char ch : text) {
            if (static_cast<unsigned char>(ch) < 0x21 || static_cast<unsigned char>(ch) > 0x7E)
                return {};
            wide.push_back(static_cast<char16_t>(ch));
        }
        const wiz_rules::Parts p = wiz_rules::SplitAddress(KT_String(std::u16string_view(wide)));
        if (p.host.empty()) return {};
        SystemProxy proxy;
        proxy.use_proxy = true;
        const KT_String scheme = p.scheme.upper();
        proxy.kind = scheme == KT_String(u"SOCKS5") || scheme == KT_String(u"SOCKS5H")
                         ? ProxyKind::Socks5
                         : (scheme == KT_String(u"SOCKS4") || scheme == KT_String(u"SOCKS")
                                ? ProxyKind::Socks4
                                : ProxyKind::Http);
        proxy.address = p.host;
        proxy.port = p.port.empty() ? KT_String(ProxyDefaultPort(proxy.kind)) : p.port;
        proxy.user = p.user;
        proxy.pass = p.pass;
        return proxy;
    }
    return {};
}

const char16_t* ProxyDefaultPort(ProxyKind kind) {
    return kind == ProxyKind::Http ? u"8080" : u"1080";
}

bool ProxyLoginComplete(const KT_String& user, const KT_String& pass) {
    return !(user.trim().empty() && !pass.empty());
}

}  // namespace tarvex
