// The rules of the connection and network setup wizards without their pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/kt_string.h"
#include "transfer/client/dsprop/proxy_env.h"
#include "transfer/client/shell/wizard_uri.h"

namespace tarvex {

// ---- connection wizard (the protocols' words and default ports: wizard_uri.h)

// The server page's address and port after an edit of one of its fields.
struct WizardServer {
    KT_String address;
    WizardProtocol protocol = WizardProtocolAt(0);
    KT_String port;

    // The address was typed: a known scheme selects its protocol; the port shows the address's
    // own port or, without one, the default of the recognised scheme.
    void AddressEdited();
    // A protocol was chosen: an address with another scheme is rebuilt with the chosen word
    // (host, path and port kept, its login dropped); the port shows the address's own port or
    // the chosen protocol's default.
    void ProtocolChosen(WizardProtocol chosen);
    // The port was typed: an address with a port of its own takes the new port (without login).
    void PortEdited();
    // The data-source URI (WizardUri) with or without the address's login.
    [[nodiscard]] KT_String Uri(bool with_login) const;
};

// The name the name page offers for a data source on `host` (the host part of its URI): the
// host; empty when it names no server but a port alone (":2121" or "2121").
[[nodiscard]] KT_String WizardSuggestedName(const KT_String& host);

// The login page's Next: allowed with Anonymous, for HTTP and HTTPS, or with a user.
[[nodiscard]] bool WizardLoginComplete(const KT_String& scheme, const KT_String& user,
                                       bool anonymous);

// ---- network setup wizard
enum class ProxyKind { Http = 0, Socks4 = 1, Socks5 = 2 };

// The system's proxy as the proxy page proposes it.
struct SystemProxy {
    bool use_proxy = false;
    ProxyKind kind = ProxyKind::Http;
    KT_String address;
    KT_String port = KT_String(u"8080");
    KT_String user;
    KT_String pass;
};

// A proxy list of "host:port" entries, or "key=value" entries with the keys HTTP and SOCKS
// (an empty key: the default proxy), separated by blanks: the HTTP proxy (else the default)
// wins over the SOCKS proxy (proposed as SOCKS4). Nothing known leaves the proposal empty.
[[nodiscard]] SystemProxy ParseProxyList(const KT_String& list);
// The system's proxy from the environment as the proxy pages read it (ProxyFromEnvironment for
// plain connections: http_proxy, then all_proxy, upper-case names too, none when no_proxy is
// "*"): its kind, host, port and percent-decoded login. An address that does not parse, or a
// login that is not UTF-8, proposes nothing.
[[nodiscard]] SystemProxy SystemProxyFromEnv(const EnvReader& env = {});
// Default port of a proxy kind: 8080 for HTTP, 1080 for SOCKS.
[[nodiscard]] const char16_t* ProxyDefaultPort(ProxyKind kind);
// The proxy login page's Next: not a password without a user.
[[nodiscard]] bool ProxyLoginComplete(const KT_String& user, const KT_String& pass);

// Speed limits in KB/s, as the options page takes them.
inline constexpr std::uint32_t kMaxSpeedKBps = 32767;

}  // namespace tarvex
