/*
 * Runs the opening handshake with an HTTP, SOCKS 4 or SOCKS 5 proxy as a state machine over two
 * byte streams. process_out appends a request when one is due and process_in takes the replies;
 * flags such as sent_ and method_ record the step reached, so both can be called repeatedly while
 * data trickles in. A SOCKS reply that is still short stays in the input for the next call.
 * Refusals go through one helper that logs the text, hands it to the session and returns false.
 * For a BIND, the first reply is announced to the owner and the second ends the handshake.
 */
#include "net/kt_proxy.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/kt_log.h"
#include "core/kt_string_std.h"
#include "core/kt_uri.h"
#include "net/kt_http_hdr.h"
#include "net/kt_socket.h"
#include "net/kt_thread_net.h"

namespace {

constexpr unsigned char kSocks4 = 4;
constexpr unsigned char kSocks5 = 5;
constexpr unsigned char kCmdConnect = 1;
constexpr unsigned char kCmdBind = 2;
constexpr unsigned char kSocks4Granted = 90;
constexpr unsigned char kAtypIpv4 = 1;
constexpr unsigned char kAtypDomain = 3;
constexpr unsigned char kAtypIpv6 = 4;
constexpr unsigned char kMethodNone = 0;
constexpr unsigned char kMethodUserPass = 2;
constexpr unsigned char kMethodRefused = 0xFF;

// The destination text split into host (without brackets) and port.
void split_dst(const KT_String& dst, KT_String& host, std::uint16_t& port) {
    // The whole text is the host until a port is found; without one, port keeps the value the
    // caller gave it, which is 0 in both SOCKS handshakes.
    KT_String port_text;
    host = dst.trim();
    if (KT_UriMan::cont_port(dst.trim(), &port_text, &host)) {
        port = static_cast<std::uint16_t>(port_text.as_unsigned());
    }
    // An IPv6 host loses its brackets here because inet_pton does not accept them: "[::1]" of
    // length 5 becomes characters 1 to 3, "::1".
    if (host.length() >= 2 && host.data(0) == u'[' && host.data(host.length() - 1) == u']') {
        host = host.part(1, host.length() - 1);
    }
}

bool push(KT_Stream& out, std::initializer_list<unsigned char> bytes) {
    return out.append(bytes.begin(), bytes.size());
}

// High byte first, as SOCKS wants it: port 1080 goes out as 4, 56.
bool push_be16(KT_Stream& out, std::uint16_t v) {
    return push(out, {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v & 0xFF)});
}

// Adds neither a length nor a closing zero; SOCKS 4 callers push the zero themselves.
bool push_text(KT_Stream& out, const KT_String& text) {
    const KT_StringStd bytes(text.data());
    return out.append(bytes.data(), bytes.length());
}

// The text passes through mask_secrets before either log gets it, since the request lines logged
// by KT_ProxyHttp can include Proxy-Authorization.
void log_both(KT_ProxyLink& s, KT_SESS_LOG kind, const KT_String& text, bool err) {
    const KT_String masked = KT_LogMan::mask_secrets(text);
    s.proxy_thread().post_log(kind, masked, err);
    s.proxy_thread().log_line(err ? KT_LOG_ERROR : KT_LOG_DEBUG, masked);
}

// Fails the handshake with a message for the user and the logs.
bool refuse(KT_ProxyLink& s, const KT_String& text) {
    // The result is false in every case, so a handshake step can log, report and fail in a single
    // return statement.
    log_both(s, KT_SESS_LOG_RECV, text, true);
    s.proxy_failed(text);
    return false;
}

// The BIND's first reply: the address to announce (the proxy's own when the reply says 0.0.0.0).
void bind_first_reply(KT_ProxyLink& s, const KT_InetAddr& reply) {
    if (!s.proxy_has_owner()) return;
    KT_InetAddr announce = reply;
    if (reply.family() == AF_INET && reply.as_num() == 0) {
        announce = s.proxy_peer();
        announce.set_port(reply.port());
    }
    s.proxy_bound(announce);
}

// An address from the bytes of a reply (4 for IPv4, 16 for IPv6) and its port.
KT_InetAddr addr_of(int family, const unsigned char* bytes, std::uint16_t port) {
    // The address bytes are copied as they stand, already in network order, while the port comes
    // in host order and needs htons. Any family but AF_INET is read as IPv6, so the caller must
    // then supply 16 bytes.
    KT_InetAddr::KT_INET_ADDR raw{};
    socklen_t length = 0;
    if (family == AF_INET) {
        raw.in4.sin_family = AF_INET;
        std::memcpy(&raw.in4.sin_addr, bytes, 4);
        raw.in4.sin_port = htons(port);
        length = sizeof raw.in4;
    } else {
        raw.in6.sin6_family = AF_INET6;
        std::memcpy(&raw.in6.sin6_addr, bytes, 16);
        raw.in6.sin6_port = htons(port);
        length = sizeof raw.in6;
    }
    KT_InetAddr out;
    out.set_raw(&raw.sa, length);
    return out;
}

// Whether the host text is an IPv4 or IPv6 literal, and its bytes.
int literal_family(const KT_String& host, unsigned char* bytes) {
    // The buffer needs room for 16 bytes, whatever the text is. AF_UNSPEC means a name, and then
    // the buffer holds nothing usable.
    const std::string text = kt_low_bytes(host);
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return AF_INET;
    if (inet_pton(AF_INET6, text.c_str(), bytes) == 1) return AF_INET6;
    return AF_UNSPEC;
}

}  // namespace

KT_Proxy::~KT_Proxy() = default;

// ---- HTTP CONNECT ----------------------------------------------------------------------------

KT_ProxyHttp::KT_ProxyHttp(const KT_String& dst, const KT_LoginData& ldata) : dst_(dst.trim()) {
    ldata_ = ldata;
}

// Builds the complete header block before touching the output, so a refused target or field leaves
// no partial request behind. Both the first request and the repeat after a 407 come through here.
bool KT_ProxyHttp::send_request(KT_ProxyLink& session, KT_Stream& out, bool with_auth) {
    KT_HttpHdr hdr;
    // The target comes from the settings: the header list refuses one that would break the line.
    KT_Stat st(KT_HttpActConnect::build_hdr(KT_HttpVer(1, 0), hdr, kt_http_utf8(dst_)), KT_STAT_AT);
    if (!st) return refuse(session, KT_String(u"HTTP proxy - bad tunnel target"));
    if (with_auth) {
        st = hdr.add(std::make_unique<KT_HttpHdrField>(
            "Proxy-Authorization", kt_http_utf8(ldata_.basic_credentials()), true));
        auth_sent_ = true;
    }
    if (!st) return false;
    for (const auto& line : hdr.list())
        log_both(session, KT_SESS_LOG_SENT, KT_String(u"<<< ") + kt_http_text(line->as_str()),
                 false);
    const std::string block = hdr.as_str();
    return out.append(block.data(), block.size());
}

bool KT_ProxyHttp::process_out(KT_ProxyLink& session, KT_Stream& out, bool&) {
    // process_out is called on each pass, but the first request may go out only once; the repeat
    // after a 407 is sent from end_of_header instead.
    if (sent_) return true;
    sent_ = true;
    // Known credentials go with the first request already, without waiting for the proxy to ask.
    return send_request(session, out, !ldata_.empty());
}

// The header ended: 2xx brings the tunnel up; a 407 is answered once with Basic credentials
// (when the proxy keeps the connection); any other status fails at once.
bool KT_ProxyHttp::end_of_header(KT_ProxyLink& session, KT_Stream& out, bool& done) {
    const std::string status = kt_low_bytes(status_);
    unsigned major = 0, minor = 0, code = 0;
    // All three numbers must be found: "HTTP/1.1 200 OK" gives 1, 1 and 200. The version numbers
    // are only parsed, and just the code decides what follows.
    if (std::sscanf(status.c_str(), "HTTP/%u.%u %u", &major, &minor, &code) != 3) {
        return refuse(session,
                      KT_String::format_impl(u"HTTP proxy - bad status line (%s)", status_));
    }
    if (code >= 200 && code <= 299) {
        done = true;
        return true;
    }
    const KT_String failure = KT_String::format_impl(u"HTTP proxy - ERROR (status: %u)", code);
    // With retried_ set, a second 407 falls through to the refusal, which keeps the exchange from
    // going round for ever. Without credentials the first 407 is final.
    if (code == 407 && !retried_ && !ldata_.empty()) {
        // Remembered now: a proxy that closes after its 407 ends the session with this text.
        session.proxy_failed(failure);
        retried_ = true;
        // The next reply must supply its own status line. If the old one stayed, that reply would
        // be judged as another 407.
        status_ = KT_String();
        return send_request(session, out, true);
    }
    return refuse(session, failure);
}

bool KT_ProxyHttp::process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream& out, bool& done) {
    // Takes one byte at a time and stops as soon as done is set, so the bytes behind the blank
    // line are never removed from the input.
    while (!in.empty() && !done) {
        const unsigned char c = in.get();
        // Counts carriage returns and line ends as well, and is not reset for the repeat after a
        // 407, so the 64 KiB limit covers all replies of the handshake together.
        if (++reply_bytes_ > kMaxReply) {
            return refuse(session, KT_String(u"HTTP proxy - reply header too long"));
        }
        // Dropping the carriage return lets CRLF and a bare line feed end a line alike.
        if (c == '\r') continue;
        if (c != '\n') {
            // line_ is a member because a line may be split over several calls.
            line_.push_back(static_cast<char>(c));
            continue;
        }
        KT_String text;
        if (!text.append(line_.data(), static_cast<std::uint32_t>(line_.size()), false)) {
            return false;
        }
        line_.clear();
        if (!text.empty()) {
            // Only the first line with text is the status line; later header lines are logged and
            // otherwise ignored.
            if (status_.empty()) status_ = text;
            log_both(session, KT_SESS_LOG_RECV, text, false);
            continue;
        }
        if (status_.empty()) continue;  // blank lines before the status line
        // After a 407 that is answered, done is still false and the loop goes on with whatever
        // input remains.
        if (!end_of_header(session, out, done)) return false;
    }
    return true;
}

// ---- SOCKS4 ----------------------------------------------------------------------------------

KT_ProxySocks4::KT_ProxySocks4(bool bind, const KT_String& dst, const KT_LoginData& ldata)
    : bind_(bind), dst_(dst.trim()), ldata_(ldata) {}

bool KT_ProxySocks4::process_out(KT_ProxyLink& session, KT_Stream& out, bool&) {
    // One request is all SOCKS 4 needs, so later passes have nothing to add.
    if (sent_) return true;
    sent_ = true;
    first_reply_ = false;
    KT_String host;
    std::uint16_t port = 0;
    split_dst(dst_, host, port);
    // The name is looked up here first. Anything that does not come out as IPv4, an IPv6 address
    // included, takes the 4a route below.
    const KT_InetAddr resolved(&session.proxy_thread(), dst_, KT_Port(port));
    const bool v4 = resolved.family() == AF_INET;
    // SOCKS 4a: the address 0.0.0.1 and the name after the user id let the proxy resolve it.
    const std::uint32_t ip = v4 ? resolved.as_num() : 1u;
    // Layout: version, command, port, four address bytes, user id and a zero that ends it. The 4a
    // marker value 1 leaves the shifts as 0, 0, 0, 1.
    KT_Stat st(
        push(out, {kSocks4, bind_ ? kCmdBind : kCmdConnect}) && push_be16(out, port) &&
            push(out, {static_cast<unsigned char>(ip >> 24), static_cast<unsigned char>(ip >> 16),
                       static_cast<unsigned char>(ip >> 8), static_cast<unsigned char>(ip)}) &&
            push_text(out, ldata_.user()) && push(out, {0}),
        KT_STAT_AT);
    // The 4a host name follows the zero of the user id and needs a zero of its own.
    if (st && !v4) st = push_text(out, host) && push(out, {0});
    const KT_String where = v4 ? resolved.as_str(KT_IADDR_LOG) : host;
    log_both(
        session, KT_SESS_LOG_SENT,
        KT_String::format_impl(bind_ ? u"SOCKS4 - BIND (%s)" : u"SOCKS4 - CONNECT (%s)", where),
        false);
    return st;
}

bool KT_ProxySocks4::process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream&, bool& done) {
    // A SOCKS 4 reply has a fixed size of 8 bytes; until all are there, nothing is consumed.
    if (in.length() < 8) return true;
    unsigned char reply[8];
    if (in.read(reply, 8, KT_TRANS_BINARY) != 8) return false;
    // A CONNECT gets one reply. A BIND gets two: the listening address first, then word that the
    // peer has connected.
    const bool final_reply = !bind_ || first_reply_;
    const unsigned code = reply[1];
    // High byte first: 4, 56 gives 1080.
    const std::uint16_t port = static_cast<std::uint16_t>(reply[2] << 8 | reply[3]);
    const KT_InetAddr address = addr_of(AF_INET, reply + 4, port);
    const bool good = code == kSocks4Granted || (bind_ && first_reply_);
    if (!good) return refuse(session, KT_String::format_impl(u"SOCKS4 - ERROR (code: %u)", code));
    log_both(session, KT_SESS_LOG_RECV,
             KT_String::format_impl(u"SOCKS4 - OK (code: %u, address: %s)", code,
                                    address.as_str(KT_IADDR_NUMERIC)),
             false);
    // done stays false, so the session keeps the handshake running until the second reply. One
    // call handles at most one reply.
    if (!final_reply) {
        bind_first_reply(session, address);
        first_reply_ = true;
        return true;
    }
    done = true;
    return true;
}

// ---- SOCKS5 ----------------------------------------------------------------------------------

KT_ProxySocks5::KT_ProxySocks5(bool bind, const KT_String& dst, const KT_LoginData& ldata)
    : auth_done_(ldata.empty()),
      bind_(bind),
      dst_(dst.trim()),
      user_(ldata.user()),
      pass_(ldata.pass()) {}

bool KT_ProxySocks5::process_out(KT_ProxyLink& session, KT_Stream& out, bool&) {
    // The steps are greeting, optional login, then request. Each has its own flag, and each call
    // sends at most one of them.
    if (!greeting_sent_) {
        greeting_sent_ = true;
        method_ = -1;
        // Offers exactly one method, chosen by whether there is login data, so the proxy can only
        // take it or refuse.
        return push(out, {kSocks5, 1, auth_done_ ? kMethodNone : kMethodUserPass});
    }
    // -1 means that the proxy has not yet named a method; process_in sets it.
    if (method_ < 0) return true;
    if (!auth_done_) {
        if (auth_sent_) return true;
        // The login goes out only if the proxy picked the method that calls for it.
        if (method_ != kMethodUserPass) {
            return refuse(session, KT_String::format_impl(u"SOCKS5 - ERROR (method: %u)",
                                                          static_cast<unsigned>(method_)));
        }
        const KT_StringStd user(user_.data());
        const KT_StringStd pass(pass_.data());
        // Each length travels in a single byte. The converted bytes are counted, not the
        // characters of the original text.
        if (user.length() > 255 || pass.length() > 255) {
            return refuse(session,
                          KT_String(u"SOCKS5 - user name or password longer than 255 bytes"));
        }
        auth_sent_ = true;
        // The 1 is the version of the login exchange, not of SOCKS. User "bob" with password "xy"
        // goes out as 1, 3, bob, 2, xy.
        return push(out, {1, static_cast<unsigned char>(user.length())}) &&
               out.append(user.data(), user.length()) &&
               push(out, {static_cast<unsigned char>(pass.length())}) &&
               out.append(pass.data(), pass.length());
    }
    if (sent_) return true;
    sent_ = true;
    first_reply_ = false;
    KT_String host;
    std::uint16_t port = 0;
    split_dst(dst_, host, port);
    unsigned char literal[16];
    // A literal address is sent as raw bytes and a name as text for the proxy to resolve; unlike
    // in SOCKS 4, no lookup is made here.
    const int fam = literal_family(host, literal);
    KT_Stat st(push(out, {kSocks5, bind_ ? kCmdBind : kCmdConnect, 0}), KT_STAT_AT);
    if (st && fam == AF_INET) {
        st = push(out, {kAtypIpv4}) && out.append(literal, 4);
    } else if (st && fam == AF_INET6) {
        st = push(out, {kAtypIpv6}) && out.append(literal, 16);
    } else if (st) {
        const KT_StringStd name(host.data());
        // The name's length must fit one byte; a longer name makes the handshake fail.
        st = name.length() <= 255;
        if (st) {
            st = push(out, {kAtypDomain, static_cast<unsigned char>(name.length())}) &&
                 out.append(name.data(), name.length());
        }
    }
    if (st) st = push_be16(out, port);
    log_both(session, KT_SESS_LOG_SENT,
             KT_String::format_impl(bind_ ? u"SOCKS5 - BIND (%s)" : u"SOCKS5 - CONNECT (%s)", dst_),
             false);
    return st;
}

bool KT_ProxySocks5::process_in(KT_ProxyLink& session, KT_Stream& in, KT_Stream&, bool& done) {
    if (method_ < 0) {
        // The answer to the greeting is two bytes, the second being the method. It is removed at
        // once, so what follows can be read from position 0.
        if (in.length() < 2) return true;
        method_ = in.at(1);
        if (!in.remove(2)) return false;
        if (method_ == kMethodRefused) {
            return refuse(session,
                          KT_String(u"SOCKS5 - ERROR (no acceptable authentication method)"));
        }
        // Covers the case without login data; with login data, process_out compares the method
        // before it sends the password.
        if (auth_done_ && method_ != kMethodNone) {
            return refuse(session, KT_String::format_impl(u"SOCKS5 - ERROR (method: %u)",
                                                          static_cast<unsigned>(method_)));
        }
    }
    if (!auth_done_) {
        // Waits for the two-byte login answer, and takes it only after the login has been sent.
        if (!auth_sent_ || in.length() < 2) return true;
        const unsigned status = in.at(1);
        if (!in.remove(2)) return false;
        if (status != 0) {
            return refuse(session, KT_String::format_impl(
                                       u"SOCKS5 - AUTHENTICATION ERROR (code: %u)", status));
        }
        // Lets process_out go on to the request on its next call.
        auth_done_ = true;
    }
    if (!sent_) return true;
    return read_reply(session, in, done);
}

bool KT_ProxySocks5::read_reply(KT_ProxyLink& session, KT_Stream& in, bool& done) {
    // Five bytes are needed before the size can be worked out, as the fifth is the length when the
    // address is a name.
    if (in.length() <= 4) return true;
    const unsigned code = in.at(1);
    const unsigned atyp = in.at(3);
    std::size_t need = 0;
    if (atyp == kAtypIpv4) {
        // Four leading bytes, the address and two for the port: 4 + 4 + 2 = 10 for IPv4 and 4 + 16
        // + 2 = 22 for IPv6. A name adds its length byte, so 11 characters need 11 + 7 = 18.
        need = 10;
    } else if (atyp == kAtypDomain) {
        need = static_cast<std::size_t>(in.at(4)) + 7;
    } else if (atyp == kAtypIpv6) {
        need = 22;
    } else {
        return refuse(session, KT_String::format_impl(u"SOCKS5 - ERROR (address type: %u)", atyp));
    }
    // Checked before the rest has arrived, so an error is reported without waiting for an address
    // that no longer matters.
    if (code != 0 && !(bind_ && first_reply_)) {
        return refuse(session, KT_String::format_impl(u"SOCKS5 - ERROR (code: %u)", code));
    }
    if (in.length() < need) return true;
    // Room for the longest reply, a name of 255 bytes: 255 + 7 = 262.
    unsigned char reply[262];
    if (in.read(reply, need, KT_TRANS_BINARY) != need) return false;
    const std::uint16_t port = static_cast<std::uint16_t>(reply[need - 2] << 8 | reply[need - 1]);
    KT_InetAddr address;
    KT_String shown;
    if (atyp == kAtypIpv4) {
        address = addr_of(AF_INET, reply + 4, port);
    } else if (atyp == kAtypIpv6) {
        address = addr_of(AF_INET6, reply + 4, port);
    } else {
        KT_String name;
        if (!name.append(reinterpret_cast<const char*>(reply + 5), reply[4], false)) return false;
        shown = KT_String::format_impl(u"%s:%u", name, static_cast<unsigned>(port));
    }
    // Only the name branch has filled this in; the other two show their numeric address.
    if (shown.empty()) shown = address.as_str(KT_IADDR_NUMERIC);
    log_both(session, KT_SESS_LOG_RECV,
             KT_String::format_impl(u"SOCKS5 - OK (code: %u, address: %s)", code, shown), false);
    if (bind_ && !first_reply_) {
        // The owner is told a KT_InetAddr, which a name does not provide, so such a first reply
        // cannot be announced.
        if (atyp == kAtypDomain) {
            return refuse(session, KT_String(u"SOCKS5 - ERROR (BIND reply without an address)"));
        }
        bind_first_reply(session, address);
        first_reply_ = true;
        return true;
    }
    done = true;
    return true;
}
