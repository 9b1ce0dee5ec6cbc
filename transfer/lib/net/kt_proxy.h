// Proxy tunnels: a short handshake that a session runs with a proxy before its own protocol
// starts. KT_ProxyHttp (HTTP CONNECT, RFC 9110 section 9.3.6, with Basic proxy authentication),
// KT_ProxySocks4 (SOCKS 4, and 4a for names that do not resolve here) and KT_ProxySocks5 (RFC 1928,
// user name and password by RFC 1929). The session owns the tunnel, drives it every pass until it
// is up, then deletes it; bytes the proxy sends after its final reply stay in the session's input
// for the protocol. The SOCKS kinds also offer BIND (the FTP engine's active data connection).
//
// Replies are bounded: a reply (or header block) over 64 KiB fails the handshake, and the session
// fails it when it takes longer than its owner's time-out.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "net/kt_proxy_link.h"

class KT_API KT_Proxy {
public:
    static constexpr std::size_t kMaxReply = 64 * 1024;

    virtual ~KT_Proxy();
    // Consumes reply bytes; sets `done` when the tunnel is up; false when the handshake failed.
    virtual bool process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream& out, bool& done) = 0;
    // Appends the next request when one is due; false on failure.
    virtual bool process_out(KT_ProxyLink& session, KT_Stream& out, bool& done) = 0;
};

class KT_API KT_ProxyHttp : public KT_Proxy {
public:
    // `dst`: "host:port".
    KT_ProxyHttp(const KT_String& dst, const KT_LoginData& ldata);
    bool process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream& out, bool& done) override;
    bool process_out(KT_ProxyLink& session, KT_Stream& out, bool& done) override;

private:
    bool send_request(KT_ProxyLink& session, KT_Stream& out, bool with_auth);
    bool end_of_header(KT_ProxyLink& session, KT_Stream& out, bool& done);

    bool sent_ = false;
    bool auth_sent_ = false;
    bool retried_ = false;
    std::size_t reply_bytes_ = 0;
    KT_String dst_;
    std::string line_;
    KT_String status_;
    KT_HttpLoginData ldata_;
};

class KT_API KT_ProxySocks4 : public KT_Proxy {
public:
    KT_ProxySocks4(bool bind, const KT_String& dst, const KT_LoginData& ldata);
    bool process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream& out, bool& done) override;
    bool process_out(KT_ProxyLink& session, KT_Stream& out, bool& done) override;

private:
    bool sent_ = false;
    bool bind_;
    bool first_reply_ = false;
    KT_String dst_;
    KT_LoginData ldata_;
};

class KT_API KT_ProxySocks5 : public KT_Proxy {
public:
    KT_ProxySocks5(bool bind, const KT_String& dst, const KT_LoginData& ldata);
    bool process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream& out, bool& done) override;
    bool process_out(KT_ProxyLink& session, KT_Stream& out, bool& done) override;

private:
    bool read_reply(KT_ProxyLink& session, KT_Stream& in, bool& done);

    int method_ = -1;
    bool auth_done_;
    bool auth_sent_ = false;
    bool greeting_sent_ = false;
    bool sent_ = false;
    bool bind_;
    bool first_reply_ = false;
    KT_String dst_;
    KT_String user_;
    KT_String pass_;
};
