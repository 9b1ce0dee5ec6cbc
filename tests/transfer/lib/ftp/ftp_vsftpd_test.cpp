// The FTP manager against vsftpd (started once for the suite by the peers rig): login, the one-time
// negotiation, a refused password and the reconnection after it, the TLS modes and the host-name
// check, IPv6, and the connection through an FTP proxy, an HTTP CONNECT proxy and SOCKS4 and 5.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "ftp/kt_ftp_login.h"
#include "ftp_script_peer.h"
#include "ftp_test_client.h"
#include "log_capture.h"
#include "model/kt_trans_opts.h"
#include "net/kt_thread_net.h"
#include "vsftpd_peer.h"

namespace ftp_vsftpd_test {

using ftptest::ChainTrust;
using ftptest::Client;

class FtpVsftpdTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    // The server of `which` ("plain", "implicit", "ipv6"), or a failed (CI) or skipped test.
    peers::Peer* server(const std::string& which) {
        auto& all = peers::VsftpdPeers::get();
        std::string why;
        peers::Peer* p = which == "implicit" ? all.implicit(why)
                         : which == "ipv6"   ? all.ipv6(why)
                                             : all.plain(why);
        if (!p) why_ = why;
        return p;
    }
    std::string why_;
    const peers::VsftpdSetup& setup() { return peers::VsftpdPeers::get().setup(); }
    std::string ca() { return peers::VsftpdPeers::get().pki()->ca_cert; }
    std::unique_ptr<Client> client(const peers::Peer& p, const std::string& host = "127.0.0.1") {
        return std::make_unique<Client>(host + ":" + std::to_string(p.port()), setup().user,
                                        setup().password);
    }
    // Index of the first session-log line that starts with `prefix`; -1 when none does.
    static long line_at(Client& c, const std::string& prefix) {
        const auto lines = c.informer.lines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        }
        return -1;
    }
};

#define VSFTPD(var, which)                                    \
    peers::Peer* var = server(which);                         \
    if (!var) {                                               \
        if (peers::in_ci()) {                                 \
            FAIL() << "vsftpd did not start: " << why_;       \
        } else {                                              \
            GTEST_SKIP() << "vsftpd did not start: " << why_; \
        }                                                     \
    }

TEST_F(FtpVsftpdTest, LoginNegotiatesOnce) {
    VSFTPD(peer, "plain");
    auto c = client(*peer);
    EXPECT_EQ(c->pwd(), setup().work);
    EXPECT_EQ(c->pwd(), setup().work);
    const auto states = c->informer.states();
    EXPECT_NE(std::find(states.begin(), states.end(), KT_FTP_LOGGED_ON), states.end());
    EXPECT_EQ(c->man.conn_state(), KT_FTP_LOGGED_ON);
    EXPECT_EQ(c->informer.count("<<< FEAT"), 1u);
    EXPECT_EQ(c->informer.count("<<< SYST"), 1u);
    EXPECT_EQ(c->informer.count("<<< OPTS UTF8 ON"), 1u);
    EXPECT_TRUE(c->man.utf8_mode());
    EXPECT_TRUE(c->informer.has("Detected server type: UNIX."));
    EXPECT_LT(line_at(*c, ">>> 220"), line_at(*c, "<<< USER")) << "the welcome comes first";
    EXPECT_TRUE(c->errors.texts().empty());
}

// With the connection log not kept, the session works as before and no line reaches the
// informer; the program log at its finest still gets every command and reply.
TEST_F(FtpVsftpdTest, WithoutAConnectionLogNoLineIsPostedAndTheProgramLogStillHasThem) {
    VSFTPD(peer, "plain");
    struct NoConnLog {
        NoConnLog() { KT_ThreadNet::set_conn_log(false); }
        ~NoConnLog() { KT_ThreadNet::set_conn_log(true); }
    } off;
    LogCapture program(KT_LOG_DEBUG);
    auto c = client(*peer);
    EXPECT_EQ(c->pwd(), setup().work);
    EXPECT_EQ(c->man.conn_state(), KT_FTP_LOGGED_ON);
    EXPECT_TRUE(c->informer.lines().empty());
    EXPECT_GT(program.count_containing("] <<< PWD"), 0u);
    EXPECT_GT(program.count_containing("] >>> 257"), 0u);
    EXPECT_TRUE(c->errors.texts().empty());
}

TEST_F(FtpVsftpdTest, WrongPasswordIsReportedAndTheNextExecReconnects) {
    VSFTPD(peer, "plain");
    Client c("127.0.0.1:" + std::to_string(peer->port()), setup().user, "not-the-password");
    KT_FtpActPwd pwd;
    c.exec(pwd);
    EXPECT_FALSE(pwd.success());
    ASSERT_EQ(c.errors.texts().size(), 1u);
    EXPECT_EQ(c.errors.texts()[0], "FTP: Login incorrect.");
    const auto states = c.informer.states();
    EXPECT_NE(std::find(states.begin(), states.end(), KT_FTP_LOGON_FAILED), states.end());
    // After the failure the file manager asks, and the user gives the right password.
    c.informer.login_pass = setup().password;
    const long connects = static_cast<long>(c.informer.count(">>> 220"));
    EXPECT_EQ(c.pwd(), setup().work);
    EXPECT_EQ(static_cast<long>(c.informer.count(">>> 220")), connects + 1) << "a new connection";
    const int asked = c.informer.questions();
    EXPECT_GE(asked, 1);
    // Accepted: the next login takes the data without asking.
    c.man.close_all();
    EXPECT_EQ(c.pwd(), setup().work);
    EXPECT_EQ(c.informer.questions(), asked);
}

// vsftpd answers a wrong password only after delay_failed_login (here 6 s): the worker reads that
// slow reply itself while it waits; a stop of the request ends the wait at once; a command
// time-out shorter than the delay fails with its message; each time the next command logs in on
// a new connection.
TEST_F(FtpVsftpdTest, ASlowReplyIsAwaitedOnTheWorkerAndAStopOrTheTimeOutEndsTheWait) {
    VSFTPD(plain, "plain");  // prepares the account
    peers::VsftpdOptions options;
    options.extra = "delay_failed_login=6\n";
    PEER_START(peer, peers::vsftpd_spec(setup(), options));
    const std::string at = "127.0.0.1:" + std::to_string(peer->port());
    enum class End { kReply, kStop, kTimeOut };
    for (const End end : {End::kReply, End::kStop, End::kTimeOut}) {
        SCOPED_TRACE(static_cast<int>(end));
        Client c(at, setup().user, "not-the-password");
        c.man.opts().set_tmout_cmd_resp(end == End::kTimeOut ? 1 : 30);
        ftptest::StopWhen stopper(
            c, [&] { return c.informer.has("<<< PASS"); }, end == End::kStop);
        const auto before = std::chrono::steady_clock::now();
        KT_FtpActPwd pwd;
        c.exec(pwd);
        const auto took = std::chrono::steady_clock::now() - before;
        stopper.join();
        EXPECT_FALSE(pwd.success());
        const auto errors = c.errors.texts();
        switch (end) {
            case End::kReply:
                EXPECT_GE(took, std::chrono::milliseconds(5500)) << "the refusal came late";
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_EQ(errors[0], "FTP: Login incorrect.");
                break;
            case End::kStop:
                EXPECT_LT(took, std::chrono::milliseconds(5000)) << "not held until the reply";
                EXPECT_TRUE(errors.empty()) << errors[0];
                break;
            case End::kTimeOut:
                EXPECT_LT(took, std::chrono::milliseconds(5000));
                ASSERT_EQ(errors.size(), 1u);
                EXPECT_EQ(errors[0], "FTP: The server did not answer in time.");
                break;
        }
        c.request.stop_reset();
        c.informer.login_pass = setup().password;
        c.man.set_login_data(KT_FtpLoginData(ku(setup().user), ku(setup().password), KT_String()));
        c.man.opts().set_tmout_cmd_resp(30);
        EXPECT_EQ(c.pwd(), setup().work) << "logged in anew";
    }
}

TEST_F(FtpVsftpdTest, Ipv6ControlConnection) {
    VSFTPD(peer, "ipv6");
    auto c = client(*peer, "[::1]");
    EXPECT_EQ(c->pwd(), setup().work);
    EXPECT_EQ(c->man.ctrl_family(), AF_INET6);
}

struct TlsCase {
    const char* name;
    const char* server;
    KT_FTP_TLS mode;
    std::uint8_t init;
    std::vector<const char*> before_user;  // commands sent before USER
    std::vector<const char*> after_user;   // and after it
    std::vector<const char*> never;
};

TEST_F(FtpVsftpdTest, TlsModes) {
    const std::vector<TlsCase> cases = {
        {"AUTH TLS with PBSZ and PROT first",
         "plain",
         KT_FTP_TLS_AUTH_TLS,
         2,
         {"<<< AUTH TLS", "<<< PBSZ 0", "<<< PROT P"},
         {},
         {"<<< AUTH SSL"}},
        {"AUTH TLS, protection after the login",
         "plain",
         KT_FTP_TLS_AUTH_TLS,
         0,
         {"<<< AUTH TLS"},
         {"<<< PBSZ 0", "<<< PROT P"},
         {}},
        {"AUTH SSL",
         "plain",
         KT_FTP_TLS_AUTH_SSL,
         1,
         {"<<< AUTH SSL", "<<< PBSZ 0"},
         {"<<< PROT P"},
         {"<<< AUTH TLS"}},
        {"implicit", "implicit", KT_FTP_TLS_IMPLICIT, 2, {}, {}, {"<<< AUTH", "<<< PBSZ"}},
    };
    ChainTrust trust;
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        VSFTPD(peer, tc.server);
        auto c = client(*peer, "localhost");
        ASSERT_TRUE(c->use_tls(tc.mode, ca()));
        c->man.opts().set_expl_ssl_init(tc.init);
        EXPECT_EQ(c->pwd(), setup().work);
        EXPECT_TRUE(c->man.ctrl_tls_active());
        EXPECT_NE(c->man.ctrl_tls_session(), nullptr) << "data connections can resume it";
        const long user = line_at(*c, "<<< USER");
        EXPECT_GE(user, 0);
        for (const char* cmd : tc.before_user) {
            const long at = line_at(*c, cmd);
            EXPECT_TRUE(at >= 0 && at < user) << cmd;
        }
        for (const char* cmd : tc.after_user) EXPECT_GT(line_at(*c, cmd), user) << cmd;
        for (const char* cmd : tc.never) EXPECT_EQ(line_at(*c, cmd), -1) << cmd;
        EXPECT_TRUE(c->informer.has("SSL negotiation"));
    }
    VSFTPD(plain, "plain");
    EXPECT_NE(peers::vsftpd_log(*plain).find("AUTH TLS"), std::string::npos);
}

TEST_F(FtpVsftpdTest, CertificateOfAnotherHostIsRefused) {
    // The IPv6 server's certificate names other.example; the data source names ::1.
    VSFTPD(peer, "ipv6");
    ChainTrust trust;
    auto c = client(*peer, "[::1]");
    ASSERT_TRUE(c->use_tls(KT_FTP_TLS_AUTH_TLS, ca()));
    KT_FtpActPwd pwd;
    c->exec(pwd);
    EXPECT_FALSE(pwd.success());
    ASSERT_EQ(c->errors.texts().size(), 1u);
    EXPECT_EQ(c->errors.texts()[0].rfind("FTP: SSL negotiation failed. (", 0), 0u)
        << c->errors.texts()[0];
    EXPECT_NE(c->errors.texts()[0].find("host name"), std::string::npos) << c->errors.texts()[0];
    EXPECT_EQ(line_at(*c, "<<< USER"), -1) << "no login over an untrusted connection";
}

TEST_F(FtpVsftpdTest, UnregisteredCertificateNeedsTheUsersWord) {
    // With explicit trust on, a certificate the CA vouches for is still put to the user; the
    // test's user says no.
    VSFTPD(peer, "plain");
    const bool was = KT_FileTransManOpts::trexpl_ftps();
    KT_FileTransManOpts::set_trexpl_ftps(true);
    auto c = client(*peer, "localhost");
    ASSERT_TRUE(c->use_tls(KT_FTP_TLS_AUTH_TLS, ca()));
    KT_FtpActPwd pwd;
    c->exec(pwd);
    KT_FileTransManOpts::set_trexpl_ftps(was);
    EXPECT_FALSE(pwd.success());
    EXPECT_TRUE(c->fman.refused());
    EXPECT_EQ(line_at(*c, "<<< USER"), -1);
}

TEST_F(FtpVsftpdTest, ThroughFtpProxyWithUserAtHost) {
    VSFTPD(peer, "plain");
    PEER_START(proxy, peers::ftp_proxy_spec());
    auto c = client(*peer);
    KT_ProxyOptsFtp po;
    po.set_type(static_cast<KT_PROXY_FTP>(KT_FTP_PROXY_USER_AT));
    po.set_addr(KT_String(u"127.0.0.1"));
    po.set_port(proxy->port());
    c->man.set_conn_params(KT_String(), ku("127.0.0.1:" + std::to_string(peer->port())), po);
    EXPECT_EQ(c->pwd(), setup().work);
    const std::string expected =
        "USER " + setup().user + "@127.0.0.1:" + std::to_string(peer->port());
    const auto cmds = peers::ftp_script_commands(*proxy);
    EXPECT_NE(std::find(cmds.begin(), cmds.end(), expected), cmds.end());
    EXPECT_GT(line_at(*c, "<<< PASS"), line_at(*c, "<<< USER")) << "the proxy's 331 asks for it";
}

struct TunnelCase {
    const char* name;
    KT_PROXY_FTP kind;
    peers::PeerSpec spec;
};

TEST_F(FtpVsftpdTest, ThroughHttpAndSocksProxies) {
    VSFTPD(peer, "plain");
    const std::vector<TunnelCase> cases = {
        {"tinyproxy CONNECT", KT_PROXY_FTP_CONNECT, peers::tinyproxy_spec()},
        {"dante SOCKS4", KT_PROXY_FTP_SOCKS4, peers::dante_spec()},
        {"dante SOCKS5", KT_PROXY_FTP_SOCKS5, peers::dante_spec()},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        PEER_START(proxy, tc.spec);
        auto c = client(*peer);
        KT_ProxyOptsFtp po;
        po.set_type(tc.kind);
        po.set_addr(KT_String(u"127.0.0.1"));
        po.set_port(proxy->port());
        c->man.set_conn_params(KT_String(), ku("127.0.0.1:" + std::to_string(peer->port())), po);
        EXPECT_EQ(c->pwd(), setup().work);
        // The welcome is awaited through the tunnel as on a direct connection.
        EXPECT_LT(line_at(*c, ">>> 220"), line_at(*c, "<<< USER"));
        EXPECT_TRUE(c->errors.texts().empty());
    }
}

#undef VSFTPD

}  // namespace ftp_vsftpd_test
