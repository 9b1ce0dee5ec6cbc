/*
 * Keeps the address, protocol and port of a server page in step after an edit of any one of them,
 * and turns proxy settings into a proposal for a proxy page. Each edit splits the address text
 * again rather than caching its parts, so a scheme or port written there takes part in the
 * decision. The two proxy readers are independent of that and return a SystemProxy with use_proxy
 * false when they find nothing usable.
 */
#include "transfer/client/dstree/wiz_rules.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core/kt_uri.h"
#include "core/kt_utf8.h"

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

// Runs of blanks act as one separator and yield no empty words, so an empty or all-blank text
// gives an empty vector.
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

KT_String WizardSuggestedName(const KT_String& host) {
    std::u16string_view text = host.trim().view();
    if (!text.empty() && text.front() == u':') text.remove_prefix(1);
    // all_of is true on an empty range, so an empty host or a lone colon yields no name either.
    const bool port_alone =
        std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
    return port_alone ? KT_String() : host.trim();
}

void WizardServer::AddressEdited() {
    const wiz_rules::Parts p = wiz_rules::SplitAddress(address);
    // With an unknown or missing scheme the protocol stays, and the port changes only if the
    // address carries one.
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
    // The rebuild passes no login, so an unchanged port returns early and leaves the address, with
    // any user and password in it, as it is.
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
    // Only a recognised protocol can waive the login; an unknown scheme needs a user.
    if (known && WizardLoginOptional(*known)) return true;
    return !user.empty();
}

SystemProxy ParseProxyList(const KT_String& list) {
    KT_String http;
    KT_String socks;
    KT_String fallback;
    for (const KT_String& entry : wiz_rules::SplitAtBlanks(list)) {
        const std::u16string_view e = entry.view();
        const std::size_t eq = e.find(u'=');
        // Repeated defaults overwrite each other, so the last one counts.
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
    // In "socks=s:1080 p:3128" the entry without a key fills http here, so p:3128 is proposed as
    // an HTTP proxy and the SOCKS entry is ignored.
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
    // Without a colon the port keeps SystemProxy's initial value.
    if (colon == std::u16string_view::npos) {
        proxy.address = chosen;
    } else {
        proxy.address = KT_String(c.substr(0, colon));
        proxy.port = KT_String(c.substr(colon + 1));
    }
    return proxy;
}

SystemProxy SystemProxyFromEnv(const EnvReader& env) {
    const std::optional<EnvProxy> found = ProxyFromEnvironment(false, env);
    if (!found) return {};
    const auto wide = [](const std::string& text, KT_String& out) {
        std::u16string units;
        if (!kt_utf8_decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                            units)) {
            return false;
        }
        out = KT_String(std::u16string_view(units));
        return true;
    };
    SystemProxy proxy;
    // use_proxy is set only after all three parts decode, and a failure returns a fresh object, so
    // a half-filled proposal never gets out.
    if (!wide(found->host, proxy.address) || !wide(found->user, proxy.user) ||
        !wide(found->pass, proxy.pass)) {
        return {};
    }
    proxy.use_proxy = true;
    // The environment's kinds (KT_PROXY_STD): 1 HTTP, 2 SOCKS 4, 3 SOCKS 5.
    proxy.kind = found->kind == 3 ? ProxyKind::Socks5
                                  : (found->kind == 2 ? ProxyKind::Socks4 : ProxyKind::Http);
    proxy.port.init_unsigned(found->port);
    return proxy;
}

const char16_t* ProxyDefaultPort(ProxyKind kind) {
    return kind == ProxyKind::Http ? u"8080" : u"1080";
}

// A password of blanks still counts as given, while a user of blanks counts as none. Both empty
// passes, as does a user without a password.
bool ProxyLoginComplete(const KT_String& user, const KT_String& pass) {
    return !(user.trim().empty() && !pass.empty());
}

}  // namespace tarvex
