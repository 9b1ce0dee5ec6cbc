// Proxy options: through which proxy a data source connects. The root group holds the general
// record (KT_ProxyOptsStd); the FTP, HTTP and SFTP groups each hold their protocol's record,
// which can inherit the general one (option group KT_OPT_PROXY), mapping its kind onto its own.
// The records have no save or load: the data-source nodes store them under their own keys.
#pragma once

#include <cstdint>

#include "core/kt_export.h"
#include "core/kt_login.h"
#include "core/kt_opts.h"
#include "core/kt_string.h"

// Kinds; 0 is always no proxy.
enum KT_PROXY_STD : std::uint32_t {
    KT_PROXY_STD_NONE = 0,
    KT_PROXY_STD_HTTP = 1,
    KT_PROXY_STD_SOCKS4 = 2,
    KT_PROXY_STD_SOCKS5 = 3,
};
enum KT_PROXY_HTTP : std::uint32_t {
    KT_PROXY_HTTP_NONE = 0,
    KT_PROXY_HTTP_HTTP = 1,     // plain requests to the proxy, TLS tunnelled with CONNECT
    KT_PROXY_HTTP_CONNECT = 2,  // CONNECT for every connection
    KT_PROXY_HTTP_SOCKS4 = 3,
    KT_PROXY_HTTP_SOCKS5 = 4,
};
enum KT_PROXY_SSH : std::uint32_t {
    KT_PROXY_SSH_NONE = 0,
    KT_PROXY_SSH_CONNECT = 1,
    KT_PROXY_SSH_SOCKS4 = 2,
    KT_PROXY_SSH_SOCKS5 = 3,
};
enum KT_PROXY_FTP : std::uint32_t {
    KT_PROXY_FTP_NONE = 0,
    KT_PROXY_FTP_CONNECT = 1,
    KT_PROXY_FTP_SOCKS4 = 2,
    KT_PROXY_FTP_SOCKS5 = 3,
    // 4 to 7: the FTP-proxy login styles of the FTP engine.
};

class KT_API KT_ProxyOpts {
public:
    explicit KT_ProxyOpts(std::uint16_t port) : port_(port) {}
    const KT_String& addr() const { return addr_; }
    void set_addr(const KT_String& addr) { addr_ = addr; }
    std::uint16_t port() const { return port_; }
    void set_port(std::uint16_t port) { port_ = port; }

protected:
    KT_String addr_;
    std::uint16_t port_;
};

// A record of kind K with login data L.
template <class K, class L>
class KT_ProxyOptsOf : public KT_ProxyOpts {
public:
    explicit KT_ProxyOptsOf(std::uint16_t port) : KT_ProxyOpts(port) {}
    K type() const { return type_; }
    void set_type(K type) { type_ = type; }
    const L& ldata() const { return ldata_; }
    L& ldata() { return ldata_; }
    void set_ldata(const L& ldata) { ldata_ = ldata; }
    // With KT_OPT_PROXY every field.
    void set_params(const KT_ProxyOptsOf& source, std::uint16_t mask) {
        if (mask & KT_OPT_PROXY) *this = source;
    }

protected:
    K type_ = static_cast<K>(0);
    L ldata_;
};

class KT_API KT_ProxyOptsStd : public KT_ProxyOptsOf<KT_PROXY_STD, KT_LoginData> {
public:
    KT_ProxyOptsStd() : KT_ProxyOptsOf(8080) {}
};

// The general kind mapped onto a protocol's (the tag pointer picks the protocol).
KT_API KT_PROXY_HTTP kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_HTTP*);
KT_API KT_PROXY_FTP kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_FTP*);
KT_API KT_PROXY_SSH kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_SSH*);

// The protocol records also inherit the general one: address, port, the mapped kind, user and
// password.
template <class K, class L>
class KT_ProxyOptsProt : public KT_ProxyOptsOf<K, L> {
public:
    explicit KT_ProxyOptsProt(std::uint16_t port) : KT_ProxyOptsOf<K, L>(port) {}
    using KT_ProxyOptsOf<K, L>::set_params;
    void set_params(const KT_ProxyOptsStd& general, std::uint16_t mask) {
        if (!(mask & KT_OPT_PROXY)) return;
        this->addr_ = general.addr();
        this->port_ = general.port();
        this->type_ = kt_proxy_kind(general.type(), static_cast<const K*>(nullptr));
        this->ldata_ = general.ldata();
    }
};

class KT_API KT_ProxyOptsHttp : public KT_ProxyOptsProt<KT_PROXY_HTTP, KT_LoginData> {
public:
    KT_ProxyOptsHttp() : KT_ProxyOptsProt(8080) {}
};

class KT_API KT_ProxyOptsSsh : public KT_ProxyOptsProt<KT_PROXY_SSH, KT_LoginData> {
public:
    KT_ProxyOptsSsh() : KT_ProxyOptsProt(8080) {}
};

class KT_API KT_ProxyOptsFtp : public KT_ProxyOptsProt<KT_PROXY_FTP, KT_FtpLoginData> {
public:
    KT_ProxyOptsFtp() : KT_ProxyOptsProt(21) {}
    bool pasv() const { return pasv_; }
    void set_pasv(bool on) { pasv_ = on; }
    // Inheriting the general record keeps the passive switch.

private:
    bool pasv_ = true;
};
