// The FTP transfer and listing actions against vsftpd (and pyftpdlib for the other end of a
// server-to-server transfer): every connection mode, IPv6 with EPSV and EPRT, FTPS whose data
// connections resume the control connection's TLS session, the automatic mode's retry, resumed
// downloads and uploads, the limited active ports.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "core/kt_time.h"
#include "ftp/kt_ftp_data.h"
#include "ftp_data_peers.h"
#include "ftp_trans_util.h"
#include "vsftpd_peer.h"

namespace ftp_trans_vsftpd_test {

using namespace ftptest;

class FtpTransVsftpd : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override { local_ = peers::temp_dir("ftp-local"); }
    void TearDown() override { peers::remove_tree(local_); }

    static peers::VsftpdPeers& vs() { return peers::VsftpdPeers::get(); }
    static const peers::VsftpdSetup& setup() { return vs().setup(); }
    static std::string user() { return setup().user; }
    static std::string pass() { return setup().password; }
    static std::string at(const peers::Peer& p, bool v6 = false) {
        return (v6 ? "[::1]:" : "127.0.0.1:") + std::to_string(p.port());
    }
    // A file of the work folder, owned by the test account.
    static std::string remote_file(const std::string& name, const std::string& content) {
        const std::string path = setup().work + "/" + name;
        write_file(path, content);
        (void)::chown(path.c_str(), setup().uid, setup().gid);
        return path;
    }
    static std::string remote(const std::string& name) {
        return read_file(setup().work + "/" + name);
    }

    std::string local_;
};

#define VSFTPD(var, kind)                                               \
    std::string var##_why;                                              \
    peers::Peer* var = vs().kind(var##_why);                            \
    if (!var) {                                                         \
        if (peers::in_ci()) FAIL() << "vsftpd did not start: " << var##_why; \
        GTEST_SKIP() << "vsftpd did not start: " << var##_why;          \
    }

TEST_F(FtpTransVsftpd, MiBDownAndUpInEveryConnectionMode) {
    VSFTPD(peer, plain);
    const std::string content = random_bytes(1 << 20, 11);
    remote_file("modes.bin", content);
    for (auto mode : {KT_FTP_ACTIVE, KT_FTP_PASSIVE, KT_FTP_AUTO}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(at(*peer), user(), pass());
        c.man.opts().set_conn_mode(mode);
        const std::string file = local_ + "/down" + std::to_string(mode);
        ASSERT_TRUE(download(c, "modes.bin", file)) << dump(c) << peers::vsftpd_log(*peer);
        EXPECT_EQ(sha256(read_file(file)), sha256(content));
        const std::string up = "up" + std::to_string(mode) + ".bin";
        ASSERT_TRUE(upload(c, file, up)) << dump(c);
        EXPECT_EQ(sha256(remote(up)), sha256(content));
        const auto lines = sent(c);
        EXPECT_EQ(count_prefix(lines, "PORT "), mode == KT_FTP_ACTIVE ? 2u : 0u);
        EXPECT_EQ(count_prefix(lines, "PASV"), mode == KT_FTP_ACTIVE ? 0u : 2u);
    }
}

TEST_F(FtpTransVsftpd, Ipv6UsesEpsvAndEprt) {
    VSFTPD(peer, ipv6);
    const std::string content = random_bytes(1 << 20, 12);
    remote_file("v6.bin", content);
    for (auto mode : {KT_FTP_ACTIVE, KT_FTP_PASSIVE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(at(*peer, true), user(), pass());
        c.man.opts().set_conn_mode(mode);
        const std::string file = local_ + "/v6-" + std::to_string(mode);
        ASSERT_TRUE(download(c, "v6.bin", file)) << dump(c) << peers::vsftpd_log(*peer);
        EXPECT_EQ(sha256(read_file(file)), sha256(content));
        const std::string up = "v6up" + std::to_string(mode) + ".bin";
        ASSERT_TRUE(upload(c, file, up)) << dump(c);
        EXPECT_EQ(sha256(remote(up)), sha256(content));
        const auto lines = sent(c);
        if (mode == KT_FTP_ACTIVE) {
            EXPECT_EQ(count_prefix(lines, "EPRT |2|::1|"), 2u);
        } else {
            EXPECT_EQ(count_prefix(lines, "EPSV"), 2u);
        }
        EXPECT_EQ(count_prefix(lines, "PASV"), 0u);
        EXPECT_EQ(count_prefix(lines, "PORT"), 0u);
    }
}

// vsftpd keeps its default require_ssl_reuse=YES: a data connection that does not resume the
// control connection's TLS session is refused.
TEST_F(FtpTransVsftpd, FtpsDataConnectionsResumeTheControlSession) {
    VSFTPD(peer, plain);
    // The test CA vouches for the server: no question to the user.
    const ChainTrust trust;
    const std::string content = random_bytes(1 << 20, 13);
    remote_file("tls.bin", content);
    for (auto mode : {KT_FTP_ACTIVE, KT_FTP_PASSIVE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(at(*peer), user(), pass());
        ASSERT_TRUE(c.use_tls(KT_FTP_TLS_AUTH_TLS, vs().pki()->ca_cert));
        c.man.opts().set_conn_mode(mode);
        const std::string file = local_ + "/tls" + std::to_string(mode);
        ASSERT_TRUE(download(c, "tls.bin", file)) << dump(c) << peers::vsftpd_log(*peer);
        EXPECT_EQ(sha256(read_file(file)), sha256(content));
        const std::string up = "tlsup" + std::to_string(mode) + ".bin";
        ASSERT_TRUE(upload(c, file, up)) << dump(c) << peers::vsftpd_log(*peer);
        EXPECT_EQ(sha256(remote(up)), sha256(content));
        EXPECT_TRUE(c.man.ctrl_tls_active());
        const Listed l = list(c);
        ASSERT_TRUE(l.ok) << dump(c);
        EXPECT_NE(std::find(l.names.begin(), l.names.end(), "tls.bin"), l.names.end());
    }
}

TEST_F(FtpTransVsftpd, AutomaticModeRetriesOnceWhenPasvIsRefused) {
    std::string why;
    ASSERT_TRUE(vs().plain(why)) << why;  // prepares the account
    peers::VsftpdOptions options;
    options.extra = "pasv_enable=NO\n";
    PEER_START(peer, peers::vsftpd_spec(setup(), options));
    const std::string content = random_bytes(200000, 14);
    remote_file("auto.bin", content);
    Client c(at(*peer), user(), pass());
    ASSERT_EQ(c.man.data_mode(), 2);
    ASSERT_TRUE(download(c, "auto.bin", local_ + "/a")) << dump(c) << peers::vsftpd_log(*peer);
    EXPECT_EQ(read_file(local_ + "/a"), content);
    EXPECT_EQ(count_prefix(sent(c), "PASV"), 1u);
    EXPECT_EQ(count_prefix(sent(c), "PORT "), 1u);
    EXPECT_EQ(c.man.data_mode(), 1);
    ASSERT_TRUE(download(c, "auto.bin", local_ + "/b"));
    EXPECT_EQ(count_prefix(sent(c), "PASV"), 1u);

    // In passive mode alone the refusal is final.
    Client d(at(*peer), user(), pass());
    d.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    EXPECT_FALSE(download(d, "auto.bin", local_ + "/c"));
    EXPECT_EQ(count_prefix(sent(d), "PORT "), 0u);
}

TEST_F(FtpTransVsftpd, BrokenDownloadResumesWithRestByteExactly) {
    VSFTPD(peer, plain);
    const std::string content = random_bytes(6 << 20, 15);
    remote_file("resume.bin", content);
    const std::string file = local_ + "/resume.bin";
    Client c(at(*peer), user(), pass());
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    {
        // Slow enough to break in the middle: the request is stopped after 1 MiB.
        KT_Session::set_bwt_speed_in(4e6);
        auto log = KT_TransLogCp::local(ku(file), KT_FileDataExt());
        KT_FtpActGet get(KT_TRANS_BINARY, ku("resume.bin"), 0, log.get(), nullptr);
        std::atomic<bool> done{false};
        std::thread breaker([&] {
            while (!done && log->progress_pos() < (1 << 20))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c.request.stop(KT_STOP_1);
        });
        c.exec(get);
        done = true;
        breaker.join();
        KT_Session::set_bwt_speed_in(0);
        EXPECT_FALSE(get.success());
    }
    const std::int64_t have = static_cast<std::int64_t>(read_file(file).size());
    ASSERT_GT(have, 0);
    ASSERT_LT(have, static_cast<std::int64_t>(content.size()));
    EXPECT_TRUE(read_file(file) == content.substr(0, static_cast<std::size_t>(have)));
    c.request.stop_reset();
    ASSERT_TRUE(download(c, "resume.bin", file, have)) << dump(c);
    EXPECT_GE(index_of(sent(c), "REST " + std::to_string(have)), 0);
    EXPECT_EQ(sha256(read_file(file)), sha256(content));
}

// The downloads vsftpd's log shows: where each RETR began (its REST offset, 0 without one) and
// the bytes vsftpd wrote into the data connection for it; the lines of every ABOR's reply; the
// logins.
struct Retrieved {
    std::vector<std::pair<std::int64_t, std::int64_t>> retr;  // offset, bytes sent
    std::vector<std::string> abor_replies;
    unsigned logins = 0;
};

Retrieved retrieved(const std::string& log) {
    // vsftpd shows the Telnet bytes before ABOR as "?".
    static const std::regex command(
        R"rx(FTP command: Client "[^"]*", "(REST (\d+)|RETR |\?*ABOR"))rx");
    static const std::regex response(R"rx(FTP response: Client "[^"]*", "(\d{3}[ -].*)"$)rx");
    static const std::regex sent(R"rx((OK|FAIL) DOWNLOAD: Client .*, (\d+) bytes)rx");
    Retrieved r;
    std::int64_t rest = 0;
    bool abor = false;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (line.find("OK LOGIN") != std::string::npos) {
            ++r.logins;
        } else if (std::regex_search(line, m, command)) {
            if (m[2].matched) {
                rest = std::stoll(m[2]);
            } else if (m[1].str().find("ABOR") != std::string::npos) {
                abor = true;
            } else {
                r.retr.emplace_back(rest, -1);
                rest = 0;
            }
        } else if (std::regex_search(line, m, sent) && !r.retr.empty()) {
            r.retr.back().second = std::stoll(m[2]);
        } else if (abor && std::regex_search(line, m, response) && m[1].str().rfind("426", 0)) {
            // The reply to ABOR; a 426 before it is the broken transfer's.
            r.abor_replies.push_back(m[1]);
            abor = false;
        }
    }
    return r;
}

// Fragments read one after the other on one login, through a reader slower than the loopback (so
// that the server's buffers are full when a fragment ends): a fragment that ends before the file
// is cut off with ABOR (Telnet IP, Synch, ABOR), the server's replies to it are read, and the next
// fragment goes on the same login. What the server sent beyond a fragment (its own send buffer,
// up to the third field of tcp_wmem, and what was on its way: 3-8 MB measured on the loopback)
// is shown, not bounded: the resumed download of the end-to-end tests bounds it. vsftpd acts on
// ABOR in the middle of a transfer only with async_abor_enable (426, then 226); without it, or
// when the transfer had ended first, ABOR finds none to abort (the transfer's 426 or 226, then
// 225). In active mode the data connection's own thread sends ABOR; over TLS it goes as a
// command alone (urgent bytes would break into the TLS records).
TEST_F(FtpTransVsftpd, FragmentsThatEndBeforeTheFileAreAbortedOnOneLogin) {
    struct Case {
        const char* name;
        const char* conf;
        KT_FTP_CONN_MODE mode;
        bool tls;
    };
    const char* const async = "async_abor_enable=YES\n";
    const Case cases[] = {
        {.name = "synchronous ABOR", .conf = "", .mode = KT_FTP_PASSIVE, .tls = false},
        {.name = "asynchronous ABOR", .conf = async, .mode = KT_FTP_PASSIVE, .tls = false},
        {.name = "active mode", .conf = async, .mode = KT_FTP_ACTIVE, .tls = false},
        {.name = "TLS", .conf = async, .mode = KT_FTP_PASSIVE, .tls = true},
    };
    std::string why;
    ASSERT_TRUE(vs().plain(why)) << why;  // prepares the account and the certificates
    const ChainTrust trust;
    const std::int64_t size = 16000000, part = 4000000;
    const std::string content = random_bytes(static_cast<std::size_t>(size), 41);
    remote_file("parts.bin", content);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const peers::VsftpdOptions options{.tls = peers::VsftpdTls::kExplicit,
                                           .cert = vs().pki()->leaf_cert,
                                           .key = vs().pki()->leaf_key,
                                           .extra = k.conf};
        PEER_START(peer, peers::vsftpd_spec(setup(), options));
        auto log = parts_journal(local_ + "/journal-" + std::to_string(&k - cases), "parts.bin",
                                 size, part);
        ASSERT_TRUE(log);
        Client c(at(*peer), user(), pass());
        if (k.tls) {
            ASSERT_TRUE(c.use_tls(KT_FTP_TLS_AUTH_TLS, vs().pki()->ca_cert));
        }
        c.man.opts().set_conn_mode(k.mode);
        std::optional<InLimit> limit(std::in_place, 8e6);
        ASSERT_TRUE(fetch_parts(c, *log, "parts.bin", content)) << dump(c);
        limit.reset();
        EXPECT_FALSE(c.pwd().empty()) << "the replies are out of step\n" << dump(c);
        const std::string text = peers::vsftpd_log(*peer);
        const Retrieved r = retrieved(text);
        EXPECT_EQ(r.logins, 1u) << text;
        ASSERT_EQ(r.retr.size(), 4u) << text;
        for (std::size_t i = 0; i < r.retr.size(); ++i) {
            const auto [offset, bytes] = r.retr[i];
            EXPECT_EQ(offset, static_cast<std::int64_t>(i) * part);
            std::fprintf(stderr, "%s: RETR at %lld: %lld bytes sent\n", k.name,
                         static_cast<long long>(offset), static_cast<long long>(bytes));
            if (offset + part == size) {
                EXPECT_EQ(bytes, part);
            }
        }
        EXPECT_EQ(r.abor_replies.size(), 3u) << text;
        for (const std::string& reply : r.abor_replies)
            EXPECT_TRUE(reply.rfind("225 ", 0) == 0 || reply.rfind("226 ", 0) == 0) << reply;
    }
}

// A fragment cut short against a server that acts on ABOR in the middle of a transfer (vsftpd
// with async_abor_enable, which the urgent byte signals): ABOR ends the transfer while the data
// connection is still open (426, then "226 ABOR successful."), the replies are read and the
// next fragment goes on the same login; what vsftpd wrote past the fragment's end (its transfer
// log) stays within the two socket buffers, however fast the fragment was read, though this side
// holds the data connection open until the replies came. Over TLS, where no urgent byte goes,
// vsftpd hears ABOR only once the data connection is dropped after the short wait: "225 No
// transfer to ABOR.". (The scripted peer's test shows the order from the server's side.)
TEST_F(FtpTransVsftpd, AFragmentCutShortIsAbortedBeforeItsDataConnectionCloses) {
    struct Case {
        const char* name;
        KT_FTP_CONN_MODE mode;
        bool tls;
        double limit;  // bytes per second read, 0: none
        const char* reply;
    };
    const Case cases[] = {
        {.name = "passive", .mode = KT_FTP_PASSIVE, .tls = false, .limit = 0, .reply = "226 "},
        {.name = "passive, slow reader",
         .mode = KT_FTP_PASSIVE,
         .tls = false,
         .limit = 8e6,
         .reply = "226 "},
        {.name = "active", .mode = KT_FTP_ACTIVE, .tls = false, .limit = 0, .reply = "226 "},
        {.name = "TLS", .mode = KT_FTP_PASSIVE, .tls = true, .limit = 0, .reply = "225 "},
    };
    std::string why;
    ASSERT_TRUE(vs().plain(why)) << why;  // prepares the account and the certificates
    const ChainTrust trust;
    const std::int64_t size = 64 << 20, part = 8 << 20;
    const std::string content = random_bytes(static_cast<std::size_t>(size), 43);
    remote_file("cut.bin", content);
    // What the server may write past a fragment's end: its send buffer and this side's receive
    // buffer, each at most what the kernel lets them grow to.
    const auto third = [](const char* file) {
        std::ifstream in(file);
        std::int64_t low = 0, def = 0, high = 0;
        return in >> low >> def >> high ? high : std::int64_t{6} << 20;
    };
    const std::int64_t buffers =
        third("/proc/sys/net/ipv4/tcp_wmem") + third("/proc/sys/net/ipv4/tcp_rmem");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const peers::VsftpdOptions options{.tls = peers::VsftpdTls::kExplicit,
                                           .cert = vs().pki()->leaf_cert,
                                           .key = vs().pki()->leaf_key,
                                           .extra = "async_abor_enable=YES\n"};
        PEER_START(peer, peers::vsftpd_spec(setup(), options));
        // Three fragments that end before the file does, each on the same login.
        auto log = parts_journal(local_ + "/cut-" + std::to_string(&k - cases), "cut.bin", size,
                                 part, 3 * part);
        ASSERT_TRUE(log);
        Client c(at(*peer), user(), pass());
        if (k.tls) {
            ASSERT_TRUE(c.use_tls(KT_FTP_TLS_AUTH_TLS, vs().pki()->ca_cert));
        }
        c.man.opts().set_conn_mode(k.mode);
        const InLimit limit(k.limit);
        ASSERT_TRUE(fetch_parts(c, *log, "cut.bin", content)) << dump(c);
        EXPECT_FALSE(c.pwd().empty()) << "the replies are out of step\n" << dump(c);
        const std::string text = peers::vsftpd_log(*peer);
        const Retrieved r = retrieved(text);
        EXPECT_EQ(r.logins, 1u) << text;
        ASSERT_EQ(r.retr.size(), 3u) << text;
        for (const auto& [offset, bytes] : r.retr) {
            std::fprintf(stderr, "%s: RETR at %lld: %lld bytes past the fragment\n", k.name,
                         static_cast<long long>(offset), static_cast<long long>(bytes - part));
            EXPECT_GE(bytes, part);
            EXPECT_LE(bytes - part, buffers) << offset;
        }
        ASSERT_EQ(r.abor_replies.size(), 3u) << text;
        for (const std::string& reply : r.abor_replies)
            EXPECT_EQ(reply.rfind(k.reply, 0), 0u) << reply << "\n" << text;
    }
}

TEST_F(FtpTransVsftpd, RestBeforeAppeOnlyAfterTheServerCheckPassed) {
    VSFTPD(peer, plain);
    const std::string content = random_bytes(1 << 20, 16);
    const std::string file = local_ + "/full.bin";
    write_file(file, content);
    const std::size_t part = 100000;
    Client c(at(*peer), user(), pass());
    c.man.opts().set_use_append(true);
    c.man.opts().set_use_restart(true);

    // Without the check: APPE alone.
    remote_file("part1.bin", content.substr(0, part));
    ASSERT_TRUE(upload(c, file, "part1.bin", part, false)) << dump(c);
    EXPECT_EQ(count_prefix(sent(c), "REST"), 0u);
    EXPECT_GE(index_of(sent(c), "APPE part1.bin"), 0);
    EXPECT_EQ(sha256(remote("part1.bin")), sha256(content));

    // The check: REST 100, then REST 0.
    KT_FtpActRest r100(100);
    c.exec(r100);
    KT_FtpActRest r0(0);
    c.exec(r0);
    ASSERT_TRUE(r100.success() && r0.success()) << dump(c);

    remote_file("part2.bin", content.substr(0, part));
    ASSERT_TRUE(upload(c, file, "part2.bin", part, true)) << dump(c);
    const auto lines = sent(c);
    const long rest = index_of(lines, "REST " + std::to_string(part));
    ASSERT_GE(rest, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(rest) + 1], "APPE part2.bin");
    EXPECT_EQ(sha256(remote("part2.bin")), sha256(content));
}

// vsftpd takes every form of a resumed upload. Each form begun with goes out as it is, and the
// file grows from the offset to the whole source with only the rest sent (vsftpd's own count):
// REST and STOR writes behind the offset and keeps what lies before it.
TEST_F(FtpTransVsftpd, EveryResumeFormGrowsTheFileFromTheOffset) {
    VSFTPD(peer, plain);
    const std::string content = random_bytes(1 << 20, 17);
    const std::string file = local_ + "/full.bin";
    write_file(file, content);
    const std::size_t part = 300000;
    Client c(at(*peer), user(), pass());
    c.man.opts().set_use_append(true);
    c.man.opts().set_use_restart(true);
    struct Case {
        KT_FTP_RESUME form;
        const char* name;
        std::vector<std::string> lines;  // the REST, APPE and STOR lines sent
    };
    const Case cases[] = {
        {KT_FTP_RESUME_REST_APPE, "form1.bin", {"REST 300000", "APPE form1.bin"}},
        {KT_FTP_RESUME_APPE, "form2.bin", {"APPE form2.bin"}},
        {KT_FTP_RESUME_REST_STOR, "form3.bin", {"REST 300000", "STOR form3.bin"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        remote_file(k.name, content.substr(0, part));
        const std::size_t before = sent(c).size();
        KT_FTP_RESUME taken = KT_FTP_RESUME_NONE;
        ASSERT_TRUE(upload(c, file, k.name, part, true, k.form, &taken)) << dump(c);
        EXPECT_EQ(taken, k.form);
        EXPECT_EQ(sha256(remote(k.name)), sha256(content));
        std::vector<std::string> lines;
        const std::vector<std::string> all = sent(c);
        for (std::size_t i = before; i < all.size(); ++i) {
            for (const char* w : {"REST", "APPE", "STOR"})
                if (all[i].rfind(w, 0) == 0) lines.push_back(all[i]);
        }
        EXPECT_EQ(lines, k.lines);
        const std::string log = peers::vsftpd_log(*peer);
        const std::string key = std::string(k.name) + "\", ";
        const std::size_t at = log.rfind(key);
        ASSERT_NE(at, std::string::npos) << log;
        EXPECT_EQ(std::atoll(log.c_str() + at + key.size()),
                  static_cast<long long>(content.size() - part))
            << log.substr(at);
    }
}

// A port on 127.0.0.1 taken by another socket: one listening on it, or the local end of a
// connection (as the kernel hands out to outgoing connections; the connection goes to a listener
// of the holder's own).
class PortHolder {
public:
    PortHolder(std::uint16_t port, bool listening) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (!listening) {
            peer_ = ::socket(AF_INET, SOCK_STREAM, 0);
            if (peer_ < 0 || ::bind(peer_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
                ::listen(peer_, 1) != 0 ||
                ::getsockname(peer_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
                return;
        }
        const sockaddr_in to = a;
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        a.sin_port = htons(port);
        ok_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              (listening ? ::listen(fd_, 1) == 0
                         : ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0);
    }
    ~PortHolder() {
        for (int fd : {fd_, peer_})
            if (fd >= 0) ::close(fd);
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    bool ok() const { return ok_; }

private:
    int fd_ = -1;
    int peer_ = -1;
    bool ok_ = false;
};

// The ports of the PORT commands the client sent.
std::vector<unsigned> port_cmd_ports(Client& c) {
    std::vector<unsigned> ports;
    for (const auto& l : sent(c)) {
        unsigned h1, h2, h3, h4, p1, p2;
        if (std::sscanf(l.c_str(), "PORT %u,%u,%u,%u,%u,%u", &h1, &h2, &h3, &h4, &p1, &p2) == 6)
            ports.push_back(p1 * 256 + p2);
    }
    return ports;
}

TEST_F(FtpTransVsftpd, LimitedPortsRotateOverActiveTransfers) {
    VSFTPD(peer, plain);
    remote_file("small.bin", "tiny");
    const std::uint16_t base = peers::free_port_range(3);
    ASSERT_NE(base, 0);
    KT_FtpPortTable::reset();
    Client c(at(*peer), user(), pass());
    c.man.opts().set_conn_mode(KT_FTP_ACTIVE);
    c.man.opts().set_limit_ports(true);
    ASSERT_TRUE(c.man.opts().set_port_ranges(
        ku(std::to_string(base) + "-" + std::to_string(base + 2))));
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(download(c, "small.bin", local_ + "/s")) << dump(c);
    EXPECT_EQ(port_cmd_ports(c), (std::vector<unsigned>{base, base + 1u, base + 2u, base}));
}

// Taken ports of the range are passed over for a free one, with no error in the connection log;
// with every port taken the transfer fails naming the range, in one connection-log error, and no
// PORT command goes out.
TEST_F(FtpTransVsftpd, ActiveModePassesOverTakenPortsOfTheRange) {
    VSFTPD(peer, plain);
    remote_file("busy.bin", "over a free port");
    for (const bool listening : {true, false}) {
        SCOPED_TRACE(listening ? "taken by a listener" : "taken by a connection");
        const std::uint16_t base = peers::free_port_range(3);
        ASSERT_NE(base, 0);
        const std::string range = std::to_string(base) + "-" + std::to_string(base + 2);
        PortHolder first(base, listening);
        PortHolder second(base + 1, listening);
        ASSERT_TRUE(first.ok() && second.ok());
        KT_FtpPortTable::reset();
        Client c(at(*peer), user(), pass());
        c.man.opts().set_conn_mode(KT_FTP_ACTIVE);
        c.man.opts().set_limit_ports(true);
        ASSERT_TRUE(c.man.opts().set_port_ranges(ku(range)));
        const std::string file = local_ + "/busy";
        ASSERT_TRUE(download(c, "busy.bin", file)) << dump(c);
        EXPECT_EQ(read_file(file), "over a free port");
        EXPECT_EQ(port_cmd_ports(c), (std::vector<unsigned>{base + 2u}));
        EXPECT_EQ(c.informer.count("Listener error"), 0u) << dump(c);
        EXPECT_EQ(c.informer.count("couldn't bind"), 0u) << dump(c);

        PortHolder third(base + 2, listening);
        ASSERT_TRUE(third.ok());
        Client full(at(*peer), user(), pass());
        full.man.opts().set_conn_mode(KT_FTP_ACTIVE);
        full.man.opts().set_limit_ports(true);
        ASSERT_TRUE(full.man.opts().set_port_ranges(ku(range)));
        EXPECT_FALSE(download(full, "busy.bin", local_ + "/none"));
        const auto errors = full.errors.texts();
        ASSERT_FALSE(errors.empty()) << dump(full);
        EXPECT_NE(errors.back().find("no port is free in " + range), std::string::npos)
            << errors.back();
        EXPECT_TRUE(port_cmd_ports(full).empty());
        EXPECT_EQ(full.informer.count("Listener error"), 1u) << dump(full);
        EXPECT_TRUE(full.informer.has("Listener error (no port is free in " + range + ")"))
            << dump(full);
    }
}

TEST_F(FtpTransVsftpd, DataConnectionsThroughHttpAndSocksProxies) {
    VSFTPD(peer, plain);
    const std::string content = random_bytes(300000, 18);
    remote_file("proxied.bin", content);
    struct Case {
        const char* name;
        KT_PROXY_FTP kind;
        KT_FTP_CONN_MODE mode;
        peers::PeerSpec spec;
    };
    const std::vector<Case> cases = {
        {"tinyproxy CONNECT, passive", KT_PROXY_FTP_CONNECT, KT_FTP_PASSIVE,
         peers::tinyproxy_spec()},
        {"dante SOCKS5, passive", KT_PROXY_FTP_SOCKS5, KT_FTP_PASSIVE, peers::dante_spec()},
        {"dante SOCKS5, active by BIND", KT_PROXY_FTP_SOCKS5, KT_FTP_ACTIVE, peers::dante_spec()},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        PEER_START(proxy, tc.spec);
        Client c(at(*peer), user(), pass());
        KT_ProxyOptsFtp po;
        po.set_type(tc.kind);
        po.set_pasv(false);
        po.set_addr(KT_String(u"127.0.0.1"));
        po.set_port(proxy->port());
        c.man.set_conn_params(KT_String(), ku(at(*peer)), po);
        c.man.opts().set_conn_mode(tc.mode);
        const std::string file = local_ + "/proxied";
        ASSERT_TRUE(download(c, "proxied.bin", file)) << dump(c) << proxy->log();
        EXPECT_TRUE(read_file(file) == content);
        // Active through SOCKS: the proxy listens and PORT names its address.
        EXPECT_EQ(count_prefix(sent(c), "PORT "), tc.mode == KT_FTP_ACTIVE ? 1u : 0u);
    }
}

TEST_F(FtpTransVsftpd, ListingOfARealServer) {
    VSFTPD(peer, plain);
    std::filesystem::create_directories(setup().work + "/lsdir/sub");
    remote_file("lsdir/a.txt", "abc");
    Client c(at(*peer), user(), pass());
    KT_FtpActCd cd(ku("lsdir"));
    c.exec(cd);
    ASSERT_TRUE(cd.success()) << dump(c);
    const Listed l = list(c);
    ASSERT_TRUE(l.ok) << dump(c);
    std::vector<std::string> names = l.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(l.unparsed, 0u);
}

// The source half runs on its own thread, as the source server's worker would run it.
class ThreadSource : public KT_FtpDirectSource {
public:
    explicit ThreadSource(Client& src) : src_(src) {}
    ~ThreadSource() override { join(); }
    bool start_source(const KT_String& path, std::int64_t offset) override {
        thread_ = std::thread([this, path, offset] {
            KT_FtpActGetDirect get(path, offset);
            src_.exec(get);
            ok_ = get.success();
        });
        return true;
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return ok_; }

private:
    Client& src_;
    std::thread thread_;
    std::atomic<bool> ok_{false};
};

TEST_F(FtpTransVsftpd, ServerToServerFromVsftpdToPyftpdlib) {
    VSFTPD(peer, plain);
    const std::string home = peers::temp_dir("fxp-home");
    peers::PyftpdConfig config;
    config.home = home;
    PEER_START(dst_peer, peers::pyftpd_spec(config));
    const std::string content = random_bytes(3 << 20, 17);
    remote_file("fxp.bin", content);

    Client src(at(*peer), user(), pass());
    KT_FtpActType type(KT_TRANS_BINARY);
    src.exec(type);
    KT_FtpActPasv pasv;
    src.exec(pasv);
    ASSERT_TRUE(type.success() && pasv.success()) << dump(src);
    ASSERT_TRUE(src.man.has_pasv_addr());
    const KT_InetAddr partner = src.man.pasv_addr();

    Client dst("127.0.0.1:" + std::to_string(dst_peer->port()), config.user, config.password);
    ThreadSource source(src);
    KT_FtpActPutDirect put(partner, ku("fxp.bin"), ku("fxp-copy.bin"), &source, 0);
    dst.exec(put);
    source.join();
    EXPECT_TRUE(put.success()) << dump(dst) << dst_peer->log();
    EXPECT_TRUE(source.ok()) << dump(src);
    EXPECT_EQ(sha256(read_file(home + "/fxp-copy.bin")), sha256(content));
    EXPECT_GE(index_of(sent(dst), "PORT 127,0,0,1,"), 0);
    EXPECT_EQ(count_prefix(sent(src), "RETR fxp.bin"), 1u);
    peers::remove_tree(home);
}

#undef VSFTPD

}  // namespace ftp_trans_vsftpd_test
