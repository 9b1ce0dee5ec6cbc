/*
 * Translates the general proxy kind into the numbering of HTTP, FTP or SSH when a protocol record
 * inherits the general one. The overloads differ only in the table column they read through
 * lookup(), and the tag pointer is never read.
 */
#include "model/kt_proxy_opts.h"

namespace {

// The general kind mapped onto each protocol's.
struct KindRow {
    KT_PROXY_STD general;
    KT_PROXY_HTTP http;
    KT_PROXY_FTP ftp;
    KT_PROXY_SSH ssh;
};

constexpr KindRow kKinds[] = {
    {.general = KT_PROXY_STD_HTTP,
     .http = KT_PROXY_HTTP_HTTP,
     .ftp = KT_PROXY_FTP_CONNECT,
     .ssh = KT_PROXY_SSH_CONNECT},
    {.general = KT_PROXY_STD_SOCKS4,
     .http = KT_PROXY_HTTP_SOCKS4,
     .ftp = KT_PROXY_FTP_SOCKS4,
     .ssh = KT_PROXY_SSH_SOCKS4},
    {.general = KT_PROXY_STD_SOCKS5,
     .http = KT_PROXY_HTTP_SOCKS5,
     .ftp = KT_PROXY_FTP_SOCKS5,
     .ssh = KT_PROXY_SSH_SOCKS5},
};

// A plain cast would not do: SOCKS4 is 2 in the general kinds and in FTP's, but 3 in HTTP's.
template <class K, K KindRow::*Field>
K lookup(KT_PROXY_STD general) {
    for (const KindRow& row : kKinds) {
        if (row.general == general) return row.*Field;
    }
    // KT_PROXY_STD_NONE has no row and ends here, as 0 is no proxy in each kind.
    return static_cast<K>(0);
}

}  // namespace

KT_PROXY_HTTP kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_HTTP*) {
    return lookup<KT_PROXY_HTTP, &KindRow::http>(general);
}

KT_PROXY_FTP kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_FTP*) {
    return lookup<KT_PROXY_FTP, &KindRow::ftp>(general);
}

KT_PROXY_SSH kt_proxy_kind(KT_PROXY_STD general, const KT_PROXY_SSH*) {
    return lookup<KT_PROXY_SSH, &KindRow::ssh>(general);
}
