// The data connections of the FTP engine against in-process peers: passive connections, the
// listener's admission and port choice, the start gate, uploads' clean close, stalled
// connections, and the address helpers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "ftp/kt_ftp_data.h"
#include "ftp/kt_ftp_reply.h"
#include "ftp_data_peers.h"
#include "local_servers.h"
#include "log_capture.h"
#include "net/kt_telnet.h"

namespace ftp_data_test {

using namespace std::chrono_literals;

// Runs real data connections over loopback, with a fake host and a fake transfer side standing in
// for the engine. A test fills FakeHost and its FakeUser, opens a Chan on it, and the connection
// then calls back into both while the test thread waits on the opened and closed events. The go
// event is the gate between opening and moving data, so tests that don't study the gate set it
// before opening. KT_Event's wait gives false once the event is signalled and true on a time-out,
// which is why success reads as ASSERT_FALSE. Settings such as upload and to_send have no lock and
// must be in place before open.
std::string pattern(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    // The bytes depend only on n and seed, so a failing comparison can be repeated. Unsigned
    // arithmetic wraps modulo 2^32, which the generator relies on.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& c : s) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // cycles; the lowest bit merely alternates.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Polls every 5 ms and checks the condition before the clock, so it is tested at least once, and a
// condition that turns true during the last sleep still counts as success.
bool eventually(const std::function<bool()>& ready, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The transfer side: collects what arrives, or hands out `to_send`.
class FakeUser : public KT_FtpDataUser {
public:
    // The flag shows whether the connection was ever handed to the transfer side; the listener
    // test relies on it staying false for a refused peer.
    bool on_open() override {
        opened = true;
        return true;
    }
    // Takes the whole input buffer in one go, under the lock because the test thread may read
    // received meanwhile. The bytes must also be removed from the stream, or they would still be
    // there on the next call.
    bool on_data(KT_Stream& in, bool& done) override {
        std::lock_guard g(m);
        received.append(reinterpret_cast<const char*>(in.data()), in.length());
        if (!in.remove(in.length())) return false;
        // Zero switches the early stop off. The check follows the append, so received can end up
        // longer than stop_after, and tests may only expect "at least".
        if (stop_after && received.size() >= stop_after) done = true;
        return true;
    }
    bool fill_data(KT_Stream& out, bool& done, std::uint32_t block) override {
        ++fills;
        // A download has nothing to send and is never done from this side, as with the engine's
        // own transfers: an idle pass before the server's first byte must not end it.
        if (!upload) return true;
        min_block = std::min(min_block, block);
        // Hands out at most block - 1 bytes a call. With a block of 65536, an upload of 1060921
        // bytes takes 17 calls: 16 of 65535 and a last one of 12361.
        const std::size_t n = std::min<std::size_t>(block - 1, to_send.size() - sent);
        if (n && !out.append(to_send.data() + sent, n)) return false;
        // Advances only after the append succeeded, so sent never counts bytes the stream did not
        // accept.
        sent += n;
        // Set in the same call that hands over the last byte; an empty to_send is therefore done
        // on the first call.
        if (sent == to_send.size()) done = true;
        return true;
    }
    bool on_close() override {
        ++closes;
        return true;
    }
    // Only an upload asks for it: a download can check the bytes it received, while a sender needs
    // the close to tell whether the peer took them.
    bool needs_clean_close() const override { return upload; }
    // Latches: a later good result does not clear an earlier failure.
    void data_result(bool ok) override {
        if (!ok) failed = true;
    }
    std::string data() {
        std::lock_guard g(m);
        return received;
    }

    std::mutex m;
    std::string received;
    std::string to_send;
    std::size_t sent = 0;
    std::size_t stop_after = 0;
    // Starts at the largest value so that the first block size offered always replaces it.
    std::uint32_t min_block = 0xFFFFFFFFu;
    std::atomic<int> fills{0};
    std::atomic<int> closes{0};
    std::atomic<bool> opened{false};
    std::atomic<bool> failed{false};
    bool upload = false;
};

// Plays the engine's side of a data connection. It owns the user and the events that the
// connection refers to, so it has to outlive the channel; the tests get this by declaring the host
// before the Chan.
class FakeHost : public KT_FtpDataHost {
public:
    FakeHost() {
        opts.set_tmout_trans_ack(90);
        opts.set_tmout_trans_beg(5);
    }
    KT_FtpDataUser* data_user() override { return &user; }
    KT_CommBase& data_ctrl() override { return ctrl; }
    const KT_FtpManOpts& data_opts() const override { return opts; }
    void data_opened() override { opened.set(); }
    // The event's wait reports a time-out as true, so the result is turned round: true here means
    // the go has been given.
    bool data_wait_go(unsigned ms) override { return !go.wait(ms); }
    void data_closed() override {
        // Counted before the event is set, so a test woken by closed already sees this close in
        // the count.
        ++closed_count;
        closed.set();
    }
    bool data_ctrl_ok() override { return ctrl_ok.load(); }
    void data_err(const KT_String& text) override {
        std::lock_guard g(m);
        // Keeps the first message only, so errors that follow from the first one do not hide the
        // cause.
        if (err.empty()) err = u8(text);
    }
    std::string error() {
        std::lock_guard g(m);
        return err;
    }
    KT_InetAddr addr(const char16_t* host, std::uint16_t port) {
        return KT_InetAddr(&ctrl, KT_String(host), KT_Port(port));
    }
    KT_FtpDataParams passive(std::uint16_t port) {
        KT_FtpDataParams p;
        p.target = addr(u"127.0.0.1", port);
        return p;
    }
    // Local port 0 leaves the choice to the system or, with limited ports on, to the port table.
    // Port 21 in expected_peer is not what admission goes by: the listener test connects from an
    // arbitrary source port and is let in.
    KT_FtpDataParams active() {
        KT_FtpDataParams p;
        p.mode = KT_FTP_DATA_ACTIVE;
        p.local = addr(u"127.0.0.1", 0);
        p.expected_peer = addr(u"127.0.0.1", 21);
        return p;
    }

    KT_TelnetMan ctrl;
    KT_FtpManOpts opts;
    FakeUser user;
    KT_Event go{false, true};
    KT_Event opened{false, true};
    KT_Event closed{false, true};
    std::atomic<int> closed_count{0};
    std::atomic<bool> ctrl_ok{true};
    std::mutex m;
    std::string err;
};

// A data channel of the tests: made and opened with kt_ftp_data_open, deleted at the end.
class Chan {
public:
    explicit Chan(KT_FtpDataHost& host) : host_(host) {}
    bool open(KT_FtpDataParams params) { return kt_ftp_data_open(host_, std::move(params), chan_); }
    // Gives an empty address while no channel exists. After an active open it is the way to learn
    // which port was actually bound.
    KT_InetAddr listen_addr() { return chan_ ? chan_->addr() : KT_InetAddr(); }
    KT_CommBase* comm() { return chan_.get(); }

private:
    KT_FtpDataHost& host_;
    std::unique_ptr<KT_CommBase> chan_;
};

// Connects to 127.0.0.1:port from `source`; the socket, or -1.
int connect_from(const char* source, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &a.sin_addr);
    // sin_port is still 0 here, so the system picks the source port and only the address is fixed.
    // Binding has to come before connect, which would otherwise choose the source address itself.
    // The same struct is then refilled with the destination.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when the peer closed the socket within the time.
bool closed_by_peer(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    // A time-out means the socket is still open, so the answer is no.
    if (::poll(&p, 1, ms) <= 0) return false;
    char c;
    // Zero is an orderly close and a negative result a reset; both count. A byte of data gives
    // false, so this also proves that the peer sent nothing first.
    return ::recv(fd, &c, 1, 0) <= 0;
}

// Reads until the peer closes; what arrived.
std::string drain(int fd) {
    std::string all;
    char buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 10 s limit applies to each silence, not to the whole transfer. When it runs out,
        // what has arrived so far is returned, and the caller's comparison shows the shortfall.
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        all.append(buf, static_cast<std::size_t>(n));
    }
    return all;
}

TEST(FtpPortTable, NeverUsedPortsFirstThenTheOneUsedLongestAgo) {
    KT_FtpPortTable::reset();
    const std::vector<KT_PortInt> one{{5000, 5002}};
    std::vector<unsigned> got;
    for (int i = 0; i < 5; ++i) got.push_back(KT_FtpPortTable::pick(one));
    // Range ends are inclusive. The first three picks use up 5000 to 5002; after that the oldest
    // stamp wins, which is 5000 and then 5001.
    EXPECT_EQ(got, (std::vector<unsigned>{5000, 5001, 5002, 5000, 5001}));

    // The stamps are process-wide: another range list sees the ports the first one used.
    KT_FtpPortTable::reset();
    EXPECT_EQ(KT_FtpPortTable::pick({{10, 11}, {20, 20}}), 10u);
    EXPECT_EQ(KT_FtpPortTable::pick({{11, 11}}), 11u);
    // 10 and 11 carry stamps by now, 11 from the other list, so the unused 20 comes first. The
    // next pick falls back to 10, the oldest of the three.
    EXPECT_EQ(KT_FtpPortTable::pick({{10, 11}, {20, 20}}), 20u);
    EXPECT_EQ(KT_FtpPortTable::pick({{10, 11}, {20, 20}}), 10u);

    // No port in the ranges: the system chooses.
    EXPECT_EQ(KT_FtpPortTable::pick({}), 0u);
    EXPECT_EQ(KT_FtpPortTable::pick({{0, 0}}), 0u);
    // A range whose start lies above its end holds no ports.
    EXPECT_EQ(KT_FtpPortTable::pick({{7, 3}}), 0u);
    // The top of the port space ends the walk without wrapping.
    KT_FtpPortTable::reset();
    EXPECT_EQ(KT_FtpPortTable::pick({{65535, 65535}}), 65535u);
    EXPECT_EQ(KT_FtpPortTable::pick({{65535, 65535}}), 65535u);
}

TEST(FtpDataAddr, PassiveTargetIsTheControlPeerWithTheAnnouncedPort) {
    KT_TelnetMan thread;
    const KT_InetAddr peer(&thread, KT_String(u"127.0.0.1"), KT_Port(2121));
    KT_FtpPasvAddr pasv;
    ASSERT_TRUE(kt_ftp_pasv_addr(KT_String(u"=192,168,1,2,19,137"), pasv));
    EXPECT_EQ(u8(pasv.host), "192.168.1.2");
    const KT_InetAddr target = kt_ftp_pasv_target(peer, pasv.port);
    EXPECT_EQ(u8(target.as_str(KT_IADDR_NUMERIC)), "127.0.0.1:5001");

    std::uint16_t port = 0;
    ASSERT_TRUE(kt_ftp_epsv_port(KT_String(u"Entering Extended Passive Mode (|||6446|)"), port));
    EXPECT_EQ(u8(kt_ftp_pasv_target(peer, port).as_str(KT_IADDR_NUMERIC)), "127.0.0.1:6446");

    // Replies that give no usable address.
    for (const char16_t* bad :
         {u"Entering Passive Mode (1,2,3,4,300,1)", u"Entering Passive Mode (256,2,3,4,5,6)",
          u"=1,2,3,4,0,0", u"Entering Passive Mode"}) {
        EXPECT_FALSE(kt_ftp_pasv_addr(KT_String(bad), pasv)) << u8(KT_String(bad));
    }
    // The port must be a number from 1 to 65535, so text, 99999, a missing field and 0 are each
    // rejected.
    for (const char16_t* bad : {u"Entering Extended Passive Mode (|||junk|)", u"(|||99999|)",
                                u"no port here", u"(|||0|)"}) {
        EXPECT_FALSE(kt_ftp_epsv_port(KT_String(bad), port)) << u8(KT_String(bad));
    }
    EXPECT_FALSE(kt_ftp_pasv_target(peer, 0).valid());
    EXPECT_FALSE(kt_ftp_pasv_target(KT_InetAddr(), 21).valid());
}

TEST(FtpDataAddr, PortAndEprtArguments) {
    KT_TelnetMan thread;
    // Starts as true so that the IPv4 call has to write false itself.
    bool eprt = true;
    EXPECT_EQ(u8(kt_ftp_port_arg(KT_InetAddr(&thread, KT_String(u"192.168.1.2"), 5001), eprt)),
              "192,168,1,2,19,137");
    EXPECT_FALSE(eprt);
    // IPv6 does not fit the six-number form, so the argument takes the EPRT form with family 2,
    // and the brackets around the address are dropped.
    EXPECT_EQ(u8(kt_ftp_port_arg(KT_InetAddr(&thread, KT_String(u"[::1]"), 6446), eprt)),
              "|2|::1|6446|");
    EXPECT_TRUE(eprt);
    EXPECT_TRUE(kt_ftp_port_arg(KT_InetAddr(), eprt).empty());
}

TEST(FtpDataChan, PassiveDownloadWaitsForTheGoAndTakesEveryByte) {
    const std::string content = pattern(1 << 20, 1);
    peers::LocalServer server([&](int fd) { peers::write_all(fd, content); });
    ASSERT_TRUE(server.ok());
    FakeHost host;
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    // opened fires before the go is given: connecting does not depend on the gate, only the data
    // does.
    ASSERT_FALSE(host.opened.wait(5000));
    // The server sent at once, but nothing is taken before the transfer command went out.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(host.user.data().empty());
    host.go.set();
    ASSERT_FALSE(host.closed.wait(10000));
    EXPECT_EQ(host.user.data(), content);
    EXPECT_FALSE(host.user.failed.load());
    EXPECT_EQ(host.user.closes.load(), 1);
    EXPECT_EQ(host.closed_count.load(), 1);
}

TEST(FtpDataChan, DoneEndsTheConnectionEarlyAndDropsTheRest) {
    const std::string content = pattern(4 << 20, 2);
    peers::LocalServer server([&](int fd) { peers::write_all(fd, content); });
    FakeHost host;
    host.user.stop_after = 100000;
    host.go.set();
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    ASSERT_FALSE(host.closed.wait(10000));
    EXPECT_GE(host.user.data().size(), 100000u);
    // Proves the stop came from done: had the connection run on to the server's close, the full 4
    // MiB would be here.
    EXPECT_LT(host.user.data().size(), content.size());
    EXPECT_FALSE(host.user.failed.load());
}

// Idle passes before the server's first byte (a slow or loaded server) leave a download open.
TEST(FtpDataChan, DownloadWaitsForAServerSlowToStart) {
    const std::string content = pattern(200000, 6);
    peers::LocalServer server([&](int fd) {
        std::this_thread::sleep_for(300ms);
        peers::write_all(fd, content);
    });
    FakeHost host;
    host.go.set();
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    ASSERT_FALSE(host.closed.wait(10000));
    EXPECT_TRUE(host.user.data() == content) << host.user.data().size();
    EXPECT_FALSE(host.user.failed.load());
}

TEST(FtpDataChan, UploadSendsLargeBlocksAndCountsOnlyACleanClose) {
    const std::string content = pattern((1 << 20) + 12345, 3);
    std::string got;
    std::mutex m;
    peers::LocalServer server([&](int fd) {
        std::string all = drain(fd);
        std::lock_guard g(m);
        got = std::move(all);
    });
    FakeHost host;
    host.user.upload = true;
    host.user.to_send = content;
    host.go.set();
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    ASSERT_FALSE(host.closed.wait(10000));
    EXPECT_FALSE(host.user.failed.load());
    EXPECT_GE(host.user.min_block, 64u * 1024u);
    // closed tells only that this side has finished. The server's thread may still be draining or
    // storing its copy, so the test waits for got.
    ASSERT_TRUE(eventually([&] {
        std::lock_guard g(m);
        return got.size() == content.size();
    }));
    std::lock_guard g(m);
    // Compared as a bool so that a mismatch does not print a megabyte of binary data.
    EXPECT_TRUE(got == content);
}

// A server that ends an upload's connection early: the connection was opened (open succeeds,
// even when the session has already failed by then), and the upload fails once, through the
// connection's verdict.
TEST(FtpDataChan, UploadClosedByTheServerFirstFails) {
    const struct {
        const char* name;
        void (*serve)(int fd);
    } cases[] = {
        {"reads a little, then closes",
         [](int fd) {
             char buf[16];
             (void)!::recv(fd, buf, sizeof buf, 0);
         }},
        {"closes at once", [](int) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::LocalServer server(c.serve);
        FakeHost host;
        host.user.upload = true;
        // 64 MiB is far more than socket buffers normally hold, so the upload is still sending
        // when the server closes.
        host.user.to_send = pattern(64 << 20, 4);
        host.go.set();
        Chan chan(host);
        ASSERT_TRUE(chan.open(host.passive(server.port())));
        ASSERT_FALSE(host.closed.wait(20000));
        EXPECT_TRUE(host.user.failed.load());
        EXPECT_EQ(host.closed_count.load(), 1);
    }
}

TEST(FtpDataChan, StalledConnectionEndsWithAnError) {
    std::atomic<bool> release{false};
    peers::LocalServer server([&](int fd) {
        peers::write_all(fd, "0123456789");
        // Keeps the handler, and with it the silent connection, going until the test has its
        // result; 30 s is the fallback.
        eventually([&] { return release.load(); }, 30000);
    });
    FakeHost host;
    host.opts.set_tmout_trans_ack(1);
    host.go.set();
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    const auto start = std::chrono::steady_clock::now();
    // EXPECT rather than ASSERT, because a return at this point would skip the release below and
    // leave the handler waiting out its 30 s.
    EXPECT_FALSE(host.closed.wait(15000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_TRUE(host.user.failed.load());
    EXPECT_EQ(host.error(), "The data connection stalled.");
    release = true;
}

TEST(FtpDataChan, NegativeControlReplyEndsTheDataConnection) {
    std::atomic<bool> release{false};
    peers::LocalServer server([&](int) { eventually([&] { return release.load(); }, 30000); });
    FakeHost host;
    host.go.set();
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    ASSERT_FALSE(host.opened.wait(5000));
    // Changed only after opened, so the test covers a control failure during a live connection and
    // not a failed open.
    host.ctrl_ok = false;
    EXPECT_FALSE(host.closed.wait(5000));
    EXPECT_TRUE(host.user.failed.load());
    release = true;
}

TEST(FtpDataChan, NoGoWithinTheTimeOutEndsTheConnection) {
    std::atomic<bool> release{false};
    peers::LocalServer server([&](int) { eventually([&] { return release.load(); }, 30000); });
    FakeHost host;
    host.opts.set_tmout_cmd_resp(1);
    host.opts.set_tmout_trans_beg(1);
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.passive(server.port())));
    // go is never set, so the connection has to give up by itself; both time-outs are cut to 1 to
    // keep the wait short.
    EXPECT_FALSE(host.closed.wait(10000));
    EXPECT_EQ(host.user.data(), "");
    release = true;
}

TEST(FtpDataChan, PassiveConnectionRefusedFailsToOpen) {
    FakeHost host;
    // A port that was just found free has no listener, so the connect is refused. The failure must
    // show both in open's result and as an error text at the host.
    const std::uint16_t port = peers::free_port_range(1);
    ASSERT_NE(port, 0);
    Chan chan(host);
    EXPECT_FALSE(chan.open(host.passive(port)));
    EXPECT_FALSE(host.error().empty());
}

TEST(FtpDataChan, ListenerAdmitsOnlyTheControlPeer) {
    FakeHost host;
    const std::string content = pattern(300000, 5);
    host.user.upload = true;
    host.user.to_send = content;
    host.go.set();
    KT_FtpDataParams params = host.active();
    // Replaces the default peer with a second loopback address, so one machine can play both the
    // stranger and the server.
    params.expected_peer = host.addr(u"127.0.0.2", 21);
    Chan chan(host);
    ASSERT_TRUE(chan.open(std::move(params)));
    const std::uint16_t port = chan.listen_addr().port();
    ASSERT_NE(port, 0);

    // A stranger is turned away and gets nothing.
    const int stranger = connect_from("127.0.0.1", port);
    ASSERT_GE(stranger, 0);
    EXPECT_TRUE(closed_by_peer(stranger, 5000));
    ::close(stranger);
    EXPECT_FALSE(host.user.opened.load());

    // The server's address is let in.
    const int server = connect_from("127.0.0.2", port);
    ASSERT_GE(server, 0) << "no 127.0.0.2 on this host";
    EXPECT_TRUE(drain(server) == content);
    ::close(server);
    ASSERT_FALSE(host.closed.wait(10000));
    EXPECT_FALSE(host.user.failed.load());
    // The cast holds because an active open creates a listener. The count of 1 is the stranger;
    // the admitted server does not add to it.
    EXPECT_EQ(static_cast<KT_FtpDataListener*>(chan.comm())->refused(), 1u);
}

TEST(FtpDataChan, LimitedPortsRotateThroughTheRange) {
    const std::uint16_t base = peers::free_port_range(3);
    ASSERT_NE(base, 0);
    // The table is shared by the whole process, so stamps from earlier tests could change the
    // order expected below.
    KT_FtpPortTable::reset();
    FakeHost host;
    host.opts.set_limit_ports(true);
    ASSERT_TRUE(host.opts.set_port_ranges(KT_String::format_impl(
        u"%u-%u", static_cast<unsigned>(base), static_cast<unsigned>(base + 2))));
    std::vector<unsigned> ports;
    for (int i = 0; i < 4; ++i) {
        // Scoped to the loop body, so each listener is gone before the next opens. The fourth
        // round needs that, as it binds base again.
        Chan chan(host);
        ASSERT_TRUE(chan.open(host.active())) << i;
        ports.push_back(chan.listen_addr().port());
    }
    EXPECT_EQ(ports, (std::vector<unsigned>{base, base + 1u, base + 2u, base}));

    // Without the switch the system chooses.
    host.opts.set_limit_ports(false);
    Chan chan(host);
    ASSERT_TRUE(chan.open(host.active()));
    const unsigned p = chan.listen_addr().port();
    EXPECT_TRUE(p < base || p > base + 2u);
}

TEST(FtpDataChan, ListenerOnABusyPortFailsWithinItsTimeOut) {
    const std::uint16_t base = peers::free_port_range(1);
    const int busy = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(base);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(busy, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(busy, 1), 0);
    KT_FtpPortTable::reset();
    FakeHost host;
    host.opts.set_limit_ports(true);
    // The range holds just the busy port, so another pick from the table cannot find a way round
    // it and the open has to fail.
    ASSERT_TRUE(host.opts.set_port_ranges(KT_String::format_impl(
        u"%u-%u", static_cast<unsigned>(base), static_cast<unsigned>(base))));
    Chan chan(host);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(chan.open(host.active()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    ::close(busy);
}

}  // namespace ftp_data_test
