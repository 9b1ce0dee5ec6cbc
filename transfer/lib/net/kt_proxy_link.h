// KT_ProxyLink: what a proxy tunnel's handshake (kt_proxy.h) asks of the session that runs it: the
// session's network thread (for its log lines and for resolving names), the peer it is connected
// to, and telling the connection's owner about a refusal and about the address a BIND announces.
// The session implements it, so the tunnels do not depend on the session's unit.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"

class KT_InetAddr;
class KT_ThreadNet;

class KT_API KT_ProxyLink {
public:
    KT_ProxyLink() = default;
    KT_ProxyLink(const KT_ProxyLink&) = delete;
    KT_ProxyLink& operator=(const KT_ProxyLink&) = delete;
    virtual ~KT_ProxyLink() = default;

    // The session's network thread: its connection log, program log and name resolution.
    virtual KT_ThreadNet& proxy_thread() = 0;
    // The address the session is connected to (the proxy's).
    virtual const KT_InetAddr& proxy_peer() const = 0;
    // Records the failure text at the connection's owner (nothing without an owner).
    virtual void proxy_failed(const KT_String& text) = 0;
    // The BIND's first reply: the owner announces the address and learns that the tunnel is up
    // (nothing without an owner).
    virtual void proxy_bound(const KT_InetAddr& announce) = 0;
    // Whether the connection has an owner to tell.
    virtual bool proxy_has_owner() const = 0;
};
