// Proxy replies: the first byte picks the tunnel (HTTP CONNECT with or without credentials,
// SOCKS4, SOCKS5 without and with user, and their BIND forms), the second where the reply is cut;
// the rest is the proxy's answer, fed in two parts after the request was written. A handshake
// either fails, waits for more, or is up with the bytes after the reply left for the protocol.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "net/kt_proxy.h"
#include "net/kt_session.h"

namespace {

std::unique_ptr<KT_Proxy> make(unsigned pick) {
    const KT_String dst(u"127.0.0.1:21");
    const KT_LoginData user(KT_String(u"user"), KT_String(u"pass"));
    const KT_LoginData none;
    switch (pick % 7) {
        case 0:
            return std::make_unique<KT_ProxyHttp>(dst, none);
        case 1:
            return std::make_unique<KT_ProxyHttp>(dst, user);
        case 2:
            return std::make_unique<KT_ProxySocks4>(false, dst, none);
        case 3:
            return std::make_unique<KT_ProxySocks4>(true, dst, none);
        case 4:
            return std::make_unique<KT_ProxySocks5>(false, dst, none);
        case 5:
            return std::make_unique<KT_ProxySocks5>(false, dst, user);
        default:
            return std::make_unique<KT_ProxySocks5>(true, dst, none);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    KT_Socket none;
    KT_Session session(none, nullptr, KT_InetAddr());
    std::unique_ptr<KT_Proxy> proxy = make(data[0]);
    const std::size_t cut = 2 + data[1] % (size - 1);
    KT_Stream in(256);
    KT_Stream out(256);
    bool done = false;
    bool failed = false;
    for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{2, cut}, {cut, size}}) {
        // A few rounds per part, as the session drives a tunnel pass by pass.
        if (to > from && !in.append(data + from, to - from)) return 0;
        for (int round = 0; round < 4 && !done && !failed; ++round) {
            failed = !proxy->process_out(session, out, done);
            if (!failed && !in.empty()) failed = !proxy->process_in(session, in, out, done);
        }
        if (done || failed) break;
    }
    if (out.length() > 64 * 1024) std::abort();
    return 0;
}
