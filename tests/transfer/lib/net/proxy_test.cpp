// Proxy tunnels against real proxies (tinyproxy, dante, microsocks) started by the peers rig,
// with an in-process echo server behind them, and against scripted stubs for the replies real
// proxies do not give.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <openssl/rand.h>

#include "local_servers.h"
#include "log_capture.h"
#include "net/kt_proxy.h"
#include "net_test_util.h"
#include "peer_rig.h"

namespace proxy_test {

// Makes a fresh password for each call, built from characters that need no quoting in a proxy
// configuration line.
std::string random_password() {
    unsigned char bytes[9];
    // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(RAND_bytes(bytes, sizeof bytes), 1);
    static const char digits[] = "abcdefghijkmnpqrstuvwxyz23456789";
    std::string out;
    // The alphabet has 32 characters and 256 is a multiple of 32, so each is equally likely. A
    // byte of 70 gives index 6, which is 'g'.
    for (unsigned char b : bytes) out.push_back(digits[b % 32]);
    return out;
}

KT_String dst_of(std::uint16_t port) {
    return KT_String::format_impl(u"127.0.0.1:%u", static_cast<unsigned>(port));
}

// Through the proxy at `proxy_port` to the echo server; what comes back.
void expect_echo(std::uint16_t proxy_port, std::unique_ptr<KT_Proxy> tunnel) {
    // Declared before the client, which keeps a pointer to it, so that it is destroyed after the
    // client.
    nettest::RecordingInformer informer;
    nettest::TestConnector client;
    client.set_informer(&informer);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(client.open(proxy_port, std::move(tunnel))) << client.last_err();
    const std::string text = "hello through the tunnel\r\n";
    ASSERT_TRUE(client.send_raw_all(text.data(), text.size()));
    // Waits for the full length first, since the echo may come back in several pieces.
    ASSERT_TRUE(client.inbox.wait_size(text.size())) << client.inbox.data();
    EXPECT_EQ(client.inbox.data(), text);
    client.close_all();
}

TEST(ProxyPeerTest, TinyproxyConnectWithBasicAuth) {
    peers::LocalServer echo(peers::echo);
    ASSERT_TRUE(echo.ok());
    const std::string pass = random_password();
    PEER_START(proxy, peers::tinyproxy_spec("BasicAuth alice " + pass + "\n"));
    KT_LoginData login(KT_String(u"alice"), KT_String());
    // The password is converted from UTF-8 and set separately, so it matches the bytes written
    // into the proxy's configuration.
    login.set_pass(utf8_to_str(pass.data(), static_cast<std::uint32_t>(pass.size())));
    expect_echo(proxy->port(), std::make_unique<KT_ProxyHttp>(dst_of(echo.port()), login));
}

TEST(ProxyPeerTest, TinyproxyWrongPasswordFailsAtOnce) {
    peers::LocalServer echo(peers::echo);
    PEER_START(proxy, peers::tinyproxy_spec("BasicAuth alice " + random_password() + "\n"));
    nettest::RecordingInformer informer;
    nettest::TestConnector client;
    client.set_informer(&informer);
    // Capturing has to begin before the connection is opened, or the lines of the handshake would
    // be missed.
    LogCapture log;
    EXPECT_FALSE(client.open(
        proxy->port(),
        std::make_unique<KT_ProxyHttp>(dst_of(echo.port()),
                                       KT_LoginData(KT_String(u"alice"), KT_String(u"wrong")))));
    // tinyproxy answers wrong credentials with 401 (a missing header with 407).
    EXPECT_EQ(client.last_err(), "HTTP proxy - ERROR (status: 401)");
    // The session log shows the header with its value masked.
    EXPECT_TRUE(informer.has_line("<<< Proxy-Authorization: ***"));
    EXPECT_EQ(log.count_containing("YWxpY2U6d3Jvbmc"), 0u) << "credentials never reach a log";
    // The absence check above would also pass if nothing had been logged. Requiring the masked
    // header proves that the line did reach the log.
    EXPECT_GE(log.count_containing("Proxy-Authorization: ***"), 1u);
}

TEST(ProxyPeerTest, DanteSocks4AndSocks5WithUser) {
    peers::LocalServer echo(peers::echo);
    const std::string pass = random_password();
    std::string why;
    // The proxy checks the name and password against a system account. Where that cannot be set
    // up, the test is skipped on a developer's machine but fails in CI, so missing coverage does
    // not go unnoticed there.
    if (!peers::ensure_account("tarvexpeer", pass, why)) {
        if (peers::in_ci()) FAIL() << why;
        GTEST_SKIP() << why;
    }
    PEER_START(proxy, peers::dante_spec());
    // SOCKS4 carries a user name and no password, so the password stays empty.
    expect_echo(proxy->port(),
                std::make_unique<KT_ProxySocks4>(false, dst_of(echo.port()),
                                                 KT_LoginData(KT_String(u"bob"), KT_String())));
    const KT_LoginData user(KT_String(u"tarvexpeer"),
                            utf8_to_str(pass.data(), static_cast<std::uint32_t>(pass.size())));
    {
        // The user's password reaches no line of the program log, even at DEBUG.
        LogCapture log(KT_LOG_DEBUG);
        expect_echo(proxy->port(),
                    std::make_unique<KT_ProxySocks5>(false, dst_of(echo.port()), user));
        // Guards the next check, which would pass trivially on an empty capture.
        EXPECT_FALSE(log.lines().empty()) << "the DEBUG log was captured";
        EXPECT_EQ(log.count_containing(pass), 0u) << "the SOCKS5 password reached the log";
    }
    // A name the proxy resolves (SOCKS 4a, SOCKS5 domain address).
    expect_echo(
        proxy->port(),
        std::make_unique<KT_ProxySocks5>(
            false, KT_String::format_impl(u"localhost:%u", static_cast<unsigned>(echo.port())),
            KT_LoginData()));
}

TEST(ProxyPeerTest, MicrosocksSocks5) {
    peers::LocalServer echo(peers::echo);
    PEER_START(proxy, (peers::PeerSpec{
                          .name = "microsocks",
                          .argv = {"/usr/bin/microsocks", "-i", "127.0.0.1", "-p", "{port}"}}));
    expect_echo(proxy->port(),
                std::make_unique<KT_ProxySocks5>(false, dst_of(echo.port()), KT_LoginData()));
}

// ---- scripted stubs ----

struct StubCase {
    const char* name;
    // Plays the proxy's side of the conversation on the accepted connection.
    std::function<void(int)> script;
    // A factory, because the tunnel is handed over as a unique_ptr and cannot be moved out of the
    // const table.
    std::function<std::unique_ptr<KT_Proxy>()> tunnel;
    const char* error;  // expected last error; empty: the tunnel comes up
};

// Bytes right after the proxy's reply reach the protocol, in the same read as the reply.
void reply_then_greeting(int fd, std::size_t request_size, const std::string& reply) {
    (void)peers::read_n(fd, request_size);
    // Reply and greeting go out in one write, so the tunnel is likely to read past the end of its
    // own reply. Those extra bytes must be passed on as session data, not dropped.
    peers::write_all(fd, reply + "220 greeting\r\n");
    peers::echo(fd);
}

TEST(ProxyStubTest, Replies) {
    const KT_LoginData none;
    const KT_LoginData user(KT_String(u"u"), KT_String(u"p"));
    const std::string v4_ok("\x05\x00\x00\x01\x7f\x00\x00\x01\x00\x50", 10);
    // Each script first reads a request of the size it expects: 9 bytes for SOCKS4 with an empty
    // user (8 fixed bytes and a terminator), 3 for the SOCKS5 greeting, and 10 for a SOCKS5
    // request with an IPv4 address (4 + 4 + 2).
    const StubCase cases[] = {
        {.name = "SOCKS4 refusal 91",
         .script =
             [](int fd) {
                 (void)peers::read_n(fd, 9);
                 // The second byte is the result code: 0x5b is 91, the number the error text has
                 // to show. The first byte is zero, hence the explicit length.
                 peers::write_all(fd, std::string("\x00\x5b\x00\x00\x00\x00\x00\x00", 8));
             },
         .tunnel = [&] { return std::make_unique<KT_ProxySocks4>(false, dst_of(21), none); },
         .error = "SOCKS4 - ERROR (code: 91)"},
        {.name = "SOCKS5 no acceptable method",
         .script =
             [](int fd) {
                 (void)peers::read_n(fd, 3);
                 // 0xff in the method field means that the server accepts none of the offered
                 // methods.
                 peers::write_all(fd, "\x05\xff");
             },
         .tunnel = [&] { return std::make_unique<KT_ProxySocks5>(false, dst_of(21), user); },
         .error = "SOCKS5 - ERROR (no acceptable authentication method)"},
        {.name = "SOCKS5 IPv6 reply",
         .script =
             [](int fd) {
                 (void)peers::read_n(fd, 3);
                 // Selects method 0, no authentication, so the connect request follows directly.
                 peers::write_all(fd, std::string("\x05\x00", 2));
                 (void)peers::read_n(fd, 10);
                 // Address type 4 makes the reply 4 + 16 + 2 = 22 bytes: the header, ::1 as
                 // fifteen zeros and a one, and port 0x0015, which is 21. A tunnel that assumed
                 // the 10 bytes of an IPv4 reply would leave 12 bytes in front of the greeting.
                 peers::write_all(fd, std::string("\x05\x00\x00\x04", 4) + std::string(15, '\0') +
                                          "\x01" + std::string("\x00\x15", 2) + "220 greeting\r\n");
                 peers::echo(fd);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxySocks5>(false, dst_of(21), none); },
         .error = ""},
        {.name = "SOCKS5 bytes after the reply",
         .script =
             [&](int fd) {
                 (void)peers::read_n(fd, 3);
                 peers::write_all(fd, std::string("\x05\x00", 2));
                 // The request is 10 bytes because the target is a numeric IPv4 address.
                 reply_then_greeting(fd, 10, v4_ok);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxySocks5>(false, dst_of(21), none); },
         .error = ""},
        {.name = "HTTP 407 answered once with Basic",
         .script =
             [](int fd) {
                 // Reads the whole request up to its blank line, so nothing of it is left over to
                 // be taken for the second request.
                 const std::string first = peers::read_until(fd, "\r\n\r\n");
                 peers::write_all(fd,
                                  "HTTP/1.1 407 Proxy Authentication "
                                  "Required\r\nProxy-Authenticate: Basic\r\n\r\n");
                 // The retry is read from the same socket, so the client has to repeat its request
                 // on the open connection.
                 const std::string second = peers::read_until(fd, "\r\n\r\n");
                 // Without the expected credentials the script ends with no reply, and the tunnel
                 // does not come up.
                 if (second.find("Proxy-Authorization: Basic dTpw") == std::string::npos) return;
                 // The additional header has to be skipped. Only what follows the blank line
                 // belongs to the session.
                 peers::write_all(
                     fd, "HTTP/1.1 200 Connection established\r\nX-A: b\r\n\r\n220 greeting\r\n");
                 peers::echo(fd);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxyHttp>(dst_of(21), user); },
         .error = ""},
        {.name = "HTTP 403 fails at once",
         .script =
             [](int fd) {
                 (void)peers::read_until(fd, "\r\n\r\n");
                 peers::write_all(fd, "HTTP/1.0 403 Forbidden\r\n\r\n");
                 // Keeps the connection open for up to three seconds, so the client has to fail
                 // because of the status and not because the peer hung up.
                 peers::read_n(fd, 1, 3000);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxyHttp>(dst_of(21), none); },
         .error = "HTTP proxy - ERROR (status: 403)"},
        {.name = "HTTP endless header",
         .script =
             [](int fd) {
                 (void)peers::read_until(fd, "\r\n\r\n");
                 // The header never ends: 17 bytes of status line and then 70000 characters with
                 // no line break. The client has to give up at a limit of its own below that size.
                 peers::write_all(fd, "HTTP/1.0 200 OK\r\n" + std::string(70000, 'h'));
                 peers::read_n(fd, 1, 3000);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxyHttp>(dst_of(21), none); },
         .error = "HTTP proxy - reply header too long"},
        {.name = "HTTP garbage status",
         .script =
             [](int fd) {
                 (void)peers::read_until(fd, "\r\n\r\n");
                 // Ends with a blank line like a proper header, so it is the content of the first
                 // line that gets rejected, and the error quotes that line.
                 peers::write_all(fd, "SSH-2.0-x\r\n\r\n");
                 peers::read_n(fd, 1, 3000);
             },
         .tunnel = [&] { return std::make_unique<KT_ProxyHttp>(dst_of(21), none); },
         .error = "HTTP proxy - bad status line (SSH-2.0-x)"},
        {.name = "HTTP tunnel target with a line break is never sent",
         .script = [](int fd) { (void)peers::read_n(fd, 1, 3000); },
         .tunnel =
             [&] { return std::make_unique<KT_ProxyHttp>(KT_String(u"h:21\r\nX-Evil: 1"), none); },
         .error = "HTTP proxy - bad tunnel target"},
    };
    for (const StubCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the client, so the client and its connection go away first.
        peers::LocalServer stub(c.script);
        ASSERT_TRUE(stub.ok());
        nettest::TestConnector client;
        const bool up = client.open(stub.port(), c.tunnel());
        // A non-empty expected error means that the open has to fail with exactly that text.
        if (*c.error) {
            EXPECT_FALSE(up);
            EXPECT_EQ(client.last_err(), c.error);
            continue;
        }
        ASSERT_TRUE(up) << client.last_err();
        // "220 greeting\r\n" is 14 bytes. Nothing is sent by the test, so they can only be the
        // bytes the stub attached to its reply.
        ASSERT_TRUE(client.inbox.wait_size(14)) << client.inbox.data();
        EXPECT_EQ(client.inbox.data().substr(0, 14), "220 greeting\r\n");
        client.close_all();
    }
}

TEST(ProxyStubTest, SilentProxyTimesOut) {
    // The stub accepts and reads but never answers, and holds the connection for up to three
    // seconds.
    peers::LocalServer stub([](int fd) { (void)peers::read_n(fd, 100, 3000); });
    nettest::TestConnector client;
    // Far shorter than the stub's three seconds, so the client's own timeout comes before the
    // stub's close.
    client.set_tmout(300);
    EXPECT_FALSE(client.open(stub.port(),
                             std::make_unique<KT_ProxySocks5>(false, dst_of(21), KT_LoginData())));
}

TEST(ProxyStubTest, Socks4BindAnnouncesProxyAddress) {
    peers::LocalServer stub([](int fd) {
        (void)peers::read_n(fd, 9);
        // First of the two replies to a bind request: 0x5a grants it, and 0x0fa0 is port 4000 on
        // which the proxy now listens.
        peers::write_all(fd,
                         std::string("\x00\x5a\x0f\xa0\x00\x00\x00\x00", 8));  // port 4000, 0.0.0.0
        (void)peers::read_n(fd, 1, 500);
        // The second reply reports that the expected peer has connected. From here on the bytes
        // belong to the session.
        peers::write_all(fd,
                         std::string("\x00\x5a\x00\x00\x00\x00\x00\x00", 8) + "220 greeting\r\n");
        peers::echo(fd);
    });
    nettest::TestConnector client;
    // The first argument, true, selects the bind request; the other tests pass false to connect.
    ASSERT_TRUE(client.open(stub.port(),
                            std::make_unique<KT_ProxySocks4>(true, dst_of(21), KT_LoginData())));
    const KT_InetAddr announced = client.addr();
    EXPECT_EQ(u8(announced.as_str(KT_IADDR_NUMERIC)), "127.0.0.1:4000");
    // The greeting follows the second reply in the same write and still has to reach the inbox.
    ASSERT_TRUE(client.inbox.wait_size(14));
}

}  // namespace proxy_test
