/*
 * Checks the text forms of ports and addresses, how host text resolves, and what a connected
 * socket returns from shutdown and close. The address tests build a KT_InetAddr on a TestConnector
 * and compare its formats with fixed strings. Only the socket test needs a peer: it starts a local
 * listener, takes the port it got and connects to it over loopback.
 */
#include <gtest/gtest.h>

#include "net/kt_socket.h"
#include "net_test_util.h"

namespace socket_test {

struct Forms {
    const char16_t* host;
    std::uint16_t port;
    const char* ftp;
    const char* numeric;
};

TEST(PortTest, TextForms) {
    EXPECT_EQ(u8(KT_Port(21).as_ftp_def()), "0,21");
    // The FTP form is the high byte, then the low byte: 5001 = 19 * 256 + 137.
    EXPECT_EQ(u8(KT_Port(5001).as_ftp_def()), "19,137");
    EXPECT_EQ(u8(KT_Port(19, 137).as_str()), "5001");
}

TEST(InetAddrTest, ResolvesAndFormats) {
    nettest::TestConnector thread;
    const Forms rows[] = {
        {.host = u"10.0.0.1", .port = 20, .ftp = "10,0,0,1,0,20", .numeric = "10.0.0.1:20"},
        {.host = u"192.168.0.5",
         .port = 5001,
         .ftp = "192,168,0,5,19,137",
         .numeric = "192.168.0.5:5001"},
    };
    for (const Forms& row : rows) {
        const KT_InetAddr a(&thread, KT_String(row.host), KT_Port(row.port));
        ASSERT_TRUE(a.valid()) << u8(KT_String(row.host));
        EXPECT_EQ(u8(a.as_str(KT_IADDR_FTP)), row.ftp);
        EXPECT_EQ(u8(a.as_str(KT_IADDR_NUMERIC)), row.numeric);
    }
    // The blanks around the text must not spoil parsing, and 2121 from the text replaces the 21
    // passed beside it.
    const KT_InetAddr with_port(&thread, KT_String(u" 127.0.0.1:2121 "), KT_Port(21));
    EXPECT_EQ(with_port.port(), 2121) << "a port in the host text wins";
    EXPECT_EQ(u8(with_port.as_str(KT_IADDR_LOG)), "127.0.0.1:2121 => ip: 127.0.0.1, port: 2121");
}

TEST(InetAddrTest, EmptyHostIsWildcardWhenPassiveElseLoopback) {
    nettest::TestConnector thread;
    const KT_InetAddr passive(&thread, KT_String(), KT_Port(7), true);
    const KT_InetAddr active(&thread, KT_String(), KT_Port(7), false);
    EXPECT_EQ(u8(passive.numeric()), "0.0.0.0");
    EXPECT_EQ(u8(active.numeric()), "127.0.0.1");
}

TEST(InetAddrTest, UnresolvedSaysUnknownHost) {
    nettest::TestConnector thread;
    const KT_InetAddr a(&thread, KT_String(u"no-such-host.invalid"), KT_Port(21));
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(u8(a.as_str(KT_IADDR_LOG)), "no-such-host.invalid => unknown host");
    EXPECT_EQ(u8(a.as_str(KT_IADDR_NUMERIC)), "unknown host");
    EXPECT_EQ(u8(KT_InetAddr().as_str(KT_IADDR_LOG)), "unknown host");
}

TEST(InetAddrTest, EqualityIgnoresHostText) {
    nettest::TestConnector thread;
    const KT_InetAddr a(&thread, KT_String(u"127.0.0.1"), KT_Port(80));
    // The port in the text replaces KT_Port(1), so b ends up with port 80 like a, and only the
    // host text differs.
    const KT_InetAddr b(&thread, KT_String(u"localhost:80"), KT_Port(1));
    ASSERT_TRUE(b.valid());
    if (b.family() == AF_INET) {
        EXPECT_TRUE(a == b);
    }
    // The first octet is the highest byte: 127 is 0x7F and the final 1 is the lowest byte.
    EXPECT_EQ(a.as_num(), 0x7F000001u);
    EXPECT_EQ(u8(KT_InetAddr::num_as_ip(0x0A000001u)), "10.0.0.1");
}

TEST(SocketTest, ShutdownTwiceCallsOnce) {
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    ASSERT_NE(port, 0);
    nettest::TestConnector thread;
    const KT_InetAddr dst(&thread, KT_String(u"127.0.0.1"), KT_Port(port));
    KT_Socket s;
    ASSERT_TRUE(s.create(dst));
    ASSERT_TRUE(s.connect(dst));
    EXPECT_TRUE(s.shutdown(KT_Socket::kShutSend));
    EXPECT_TRUE(s.shutdown(KT_Socket::kShutSend)) << "the side is shut already: no call";
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.valid());
}

}  // namespace socket_test
