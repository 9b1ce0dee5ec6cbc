// SFTP against OpenSSH's sshd: logins, every modern algorithm, the legacy set, host keys,
// re-exchanges, listings and transfers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "core/kt_path.h"
#include "log_capture.h"
#include "sftp_client.h"
#include "sshd_peer.h"

namespace sftp_sshd_test {

using sftptest::Client;
using sftptest::KeyStoreScope;
using sftptest::random_bytes;
using sftptest::read_file;
using sftptest::sha256;

class SftpSshdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!setup_.prepare(why)) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        local_ = peers::temp_dir("sftp-local");
    }
    void TearDown() override { peers::remove_tree(local_); }

    // A file of the work folder, owned by the test account.
    std::string remote_file(const std::string& name, const std::string& content) {
        const std::string path = setup_.work + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        setup_.give(path);
        return path;
    }
    // Downloads into a local file through a sub-journal that writes it directly.
    bool download(Client& c, const std::string& remote, const std::string& local,
                  std::int64_t offset = 0) {
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), offset, log.get(), nullptr);
        return c.run(get);
    }
    bool upload(Client& c, const std::string& local, const std::string& remote,
                std::int64_t offset = 0) {
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, ku(local), ku(remote), offset);
        return c.run(put);
    }
    bool round_trip(Client& c, std::size_t size, unsigned seed) {
        const std::string content = random_bytes(size, seed);
        const std::string remote = remote_file("rt" + std::to_string(seed), content);
        const std::string local = local_ + "/rt" + std::to_string(seed);
        if (!download(c, remote, local)) return false;
        const std::string back = setup_.work + "/back" + std::to_string(seed);
        if (!upload(c, local, back)) return false;
        return read_file(local) == content && read_file(back) == content;
    }

    peers::SshdSetup setup_;
    KeyStoreScope store_;
    std::string local_;
};

TEST_F(SftpSshdTest, PasswordLoginAndCurrentDirectory) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd pwd;
    ASSERT_TRUE(c.run(pwd)) << c.error() << "\n" << peers::sshd_log(*sshd);
    EXPECT_FALSE(pwd.path().empty());
    // Ids start at 1 (INIT has none): the limits request of sshd's extension, then REALPATH.
    EXPECT_EQ(c.man.last_id(), 2u);
}

// Each modern algorithm alone on the server's side logs in and moves a file both ways.
TEST_F(SftpSshdTest, ModernAlgorithmsRoundTrip) {
    struct Case {
        const char* line;  // the server's list narrowed to one algorithm
        const char* kex;
        const char* host_key;
        const char* enc;
        const char* mac;
    };
    const Case cases[] = {
        {"KexAlgorithms curve25519-sha256", "curve25519-sha256", "", "", ""},
        {"KexAlgorithms ecdh-sha2-nistp256", "ecdh-sha2-nistp256", "", "", ""},
        {"KexAlgorithms diffie-hellman-group14-sha256", "diffie-hellman-group14-sha256", "", "",
         ""},
        {"HostKeyAlgorithms ssh-ed25519", "", "ssh-ed25519", "", ""},
        {"HostKeyAlgorithms ecdsa-sha2-nistp256", "", "ecdsa-sha2-nistp256", "", ""},
        {"HostKeyAlgorithms rsa-sha2-512", "", "rsa-sha2-512", "", ""},
        {"HostKeyAlgorithms rsa-sha2-256", "", "rsa-sha2-256", "", ""},
        {"Ciphers aes128-ctr", "", "", "aes128-ctr", ""},
        {"Ciphers aes256-ctr", "", "", "aes256-ctr", ""},
        {"Ciphers aes128-gcm@openssh.com", "", "", "aes128-gcm@openssh.com", ""},
        {"Ciphers aes256-gcm@openssh.com", "", "", "aes256-gcm@openssh.com", ""},
        {"Ciphers aes128-ctr\nMACs hmac-sha2-256-etm@openssh.com", "", "", "",
         "hmac-sha2-256-etm@openssh.com"},
        {"Ciphers aes128-ctr\nMACs hmac-sha2-512-etm@openssh.com", "", "", "",
         "hmac-sha2-512-etm@openssh.com"},
        {"Ciphers aes128-ctr\nMACs hmac-sha2-256", "", "", "", "hmac-sha2-256"},
        {"Ciphers aes128-ctr\nMACs hmac-sha2-512", "", "", "", "hmac-sha2-512"},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults, c.line));
        Client client(sshd->port(), setup_.user, setup_.password);
        EXPECT_TRUE(round_trip(client, 100000 + seed * 777, seed)) << client.error() << "\n"
                                                                   << peers::sshd_log(*sshd);
        const KT_SshAlgs a = client.algs();
        if (*c.kex) {
            EXPECT_EQ(a.kex, c.kex);
        }
        if (*c.host_key) {
            EXPECT_EQ(a.host_key, c.host_key);
        }
        if (*c.enc) {
            EXPECT_EQ(a.enc_cs, c.enc);
        }
        if (*c.mac) {
            EXPECT_EQ(a.mac_cs, c.mac);
        }
        ++seed;
    }
}

// The legacy set of the second configuration, each alone; sshd's own log names what it agreed.
TEST_F(SftpSshdTest, LegacyAlgorithmsRoundTrip) {
    struct Case {
        const char* line;
        const char* in_log;
    };
    const Case cases[] = {
        {"Ciphers 3des-cbc\nMACs hmac-md5", "kex: client->server cipher: 3des-cbc MAC: hmac-md5"},
        {"KexAlgorithms diffie-hellman-group1-sha1", "kex: algorithm: diffie-hellman-group1-sha1"},
        {"HostKeyAlgorithms ssh-rsa", "kex: host key algorithm: ssh-rsa"},
        {"HostKeyAlgorithms ssh-dss", "kex: host key algorithm: ssh-dss"},
        {"Ciphers aes128-cbc\nMACs hmac-md5-96", "cipher: aes128-cbc MAC: hmac-md5-96"},
        {"Ciphers aes192-cbc\nMACs hmac-sha1-96", "cipher: aes192-cbc MAC: hmac-sha1-96"},
        {"Ciphers aes256-cbc\nMACs hmac-sha1", "cipher: aes256-cbc MAC: hmac-sha1"},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kLegacy, c.line));
        Client client(sshd->port(), setup_.user, setup_.password);
        EXPECT_TRUE(round_trip(client, 50000 + seed, seed)) << client.error() << "\n"
                                                            << peers::sshd_log(*sshd);
        EXPECT_NE(peers::sshd_log(*sshd).find(c.in_log), std::string::npos) << c.in_log;
        ++seed;
    }
}

// The refused password reaches no line of the program log, even at DEBUG.
TEST_F(SftpSshdTest, WrongPasswordFails) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::string wrong = "Wrong-pass-7305";
    Client c(sshd->port(), setup_.user, wrong);
    LogCapture log(KT_LOG_DEBUG);
    KT_SftpActPwd pwd;
    EXPECT_FALSE(c.run(pwd));
    EXPECT_EQ(c.error(), "SFTP: User authentication failed");
    EXPECT_FALSE(log.lines().empty()) << "the DEBUG log was captured";
    EXPECT_EQ(log.count_containing(wrong), 0u) << "a password reached the log";
}

TEST_F(SftpSshdTest, PublicKeyLogins) {
    struct Case {
        const char* type;
        bool pem;
        const char* pass;
        const char* server;  // extra server lines
    };
    const Case cases[] = {
        {"rsa", true, "", ""},
        {"rsa", true, "secret phrase", ""},
        {"ecdsa", true, "", ""},
        {"ed25519", false, "", ""},
        {"ecdsa", false, "", ""},
        {"rsa", false, "", ""},
        {"ed25519", false, "open sesame", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.pem ? " PEM" : " OpenSSH") + (*c.pass ? " pw" : ""));
        const std::string key = setup_.user_key(c.type, c.pem, c.pass);
        ASSERT_FALSE(key.empty());
        PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults,
                                          "PasswordAuthentication no\n"));
        Client client(sshd->port(), setup_.user, "");
        client.use_key(key, c.pass);
        KT_SftpActPwd pwd;
        EXPECT_TRUE(client.run(pwd)) << client.error() << "\n" << peers::sshd_log(*sshd);
    }
}

TEST_F(SftpSshdTest, PublicKeyErrors) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::string key = setup_.user_key("rsa", true, "right");
    struct Case {
        std::string file;
        const char* pass;
        const char* error_start;
    };
    const Case cases[] = {
        {setup_.work + "/missing", "", "SFTP: Unable to open the private key file for reading."},
        {key, "wrong", "SFTP: Unable to read the private key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error_start);
        Client client(sshd->port(), setup_.user, "");
        client.use_key(c.file, c.pass);
        KT_SftpActPwd pwd;
        EXPECT_FALSE(client.run(pwd));
        EXPECT_EQ(client.error().rfind(c.error_start, 0), 0u) << client.error();
    }
}

TEST_F(SftpSshdTest, HostKeyTrust) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    {
        // Answer 2 stores the key; the question is asked once per file manager.
        Client c(sshd->port(), setup_.user, setup_.password);
        c.informer.answer = KT_ANS_YES_ALL;
        KT_SftpActPwd pwd;
        ASSERT_TRUE(c.run(pwd)) << c.error();
        c.man.close_all();
        KT_SftpActPwd again;
        ASSERT_TRUE(c.run(again)) << c.error();
        EXPECT_EQ(c.informer.questions(), 1);
        EXPECT_NE(c.informer.last_question().find("SHA256:"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(::stat(store_.file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    {
        // A new file manager finds the key in the store: no question.
        Client c(sshd->port(), setup_.user, setup_.password);
        KT_SftpActPwd pwd;
        ASSERT_TRUE(c.run(pwd)) << c.error();
        EXPECT_EQ(c.informer.questions(), 0);
    }
    {
        // Not interactive: an unknown key (another port is another server) is refused.
        PEER_START(other, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
        Client c(other->port(), setup_.user, setup_.password);
        KT_Informer::set_interactive(false);
        KT_SftpActPwd pwd;
        EXPECT_FALSE(c.run(pwd));
        KT_Informer::set_interactive(true);
        // The refusal names the key and how to trust it.
        const std::string error = c.error();
        EXPECT_EQ(error.rfind("SFTP: Server key not accepted.", 0), 0u) << error;
        EXPECT_NE(error.find("(fingerprint SHA256:"), std::string::npos) << error;
        EXPECT_NE(error.find("\"Always trust this server\""), std::string::npos) << error;
    }
}

TEST_F(SftpSshdTest, ChangedHostKeyFails) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults,
                                      "HostKeyAlgorithms ssh-ed25519"));
    {
        Client c(sshd->port(), setup_.user, setup_.password);
        KT_SftpActPwd pwd;
        ASSERT_TRUE(c.run(pwd)) << c.error();
    }
    sshd->stop();
    // The same address with other host keys.
    peers::SshdSetup second;
    std::string why;
    ASSERT_TRUE(second.prepare(why, /*own_keys=*/true)) << why;
    peers::PeerSpec spec =
        peers::sshd_spec(second, peers::SshdConfig::kDefaults, "HostKeyAlgorithms ssh-ed25519");
    // The same port, waited for until it takes connections: a loaded machine may still be
    // letting go of the first server's socket.
    const std::uint16_t port = sshd->port();
    spec.port = port;
    PEER_START(changed, spec);
    ASSERT_EQ(changed->port(), port);
    Client c(port, setup_.user, setup_.password);
    KT_SftpActPwd pwd;
    EXPECT_FALSE(c.run(pwd));
    EXPECT_NE(c.error().find("has changed"), std::string::npos) << c.error();
    EXPECT_EQ(c.informer.questions(), 0) << "a changed key is not asked about";
    // Once the user removed the stored key, the same manager connects again: the failed
    // session does not fail its later connections.
    KT_SshSess::man_key().clear();
    KT_SftpActPwd again;
    EXPECT_TRUE(c.run(again)) << c.error();
    EXPECT_EQ(c.informer.questions(), 1);
}

// RekeyLimit 1M: the server starts new key exchanges during the transfers, which go on.
TEST_F(SftpSshdTest, ServerReexchangesKeysDuringTransfers) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults, "RekeyLimit 1M"));
    Client c(sshd->port(), setup_.user, setup_.password);
    EXPECT_TRUE(round_trip(c, 5 * 1000 * 1000, 7)) << c.error() << "\n" << peers::sshd_log(*sshd);
    int exchanges = 0;
    for (const std::string& line : c.informer.lines())
        exchanges += line == "Key (re)exchange started";
    EXPECT_GE(exchanges, 3) << "the first exchange and at least two of the server's";
}

// Our own re-exchanges (here after each megabyte) while data flow both ways.
TEST_F(SftpSshdTest, ClientReexchangesKeysDuringTransfers) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    KT_SshSess::set_rekey_limit(1000 * 1000);
    Client c(sshd->port(), setup_.user, setup_.password);
    EXPECT_TRUE(round_trip(c, 5 * 1000 * 1000, 8)) << c.error() << "\n" << peers::sshd_log(*sshd);
    KT_SshSess::set_rekey_limit(0);
    int exchanges = 0;
    for (const std::string& line : c.informer.lines()) exchanges += line == "New keys in use";
    EXPECT_GE(exchanges, 5) << "the first exchange and ours";
}

// The server's keep-alive requests (want-reply) are answered; the connection stays up.
TEST_F(SftpSshdTest, KeepAliveRequestsAreAnswered) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults,
                                      "ClientAliveInterval 1\nClientAliveCountMax 2"));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    // sshd logs each answer it gets ("Got 100/7 for keepalive"). Three answered requests, one
    // more than the count after which it drops a client that does not answer.
    const auto answered = [&sshd] {
        const std::string log = peers::sshd_log(*sshd);
        int n = 0;
        for (std::size_t at = log.find(" for keepalive"); at != std::string::npos;
             at = log.find(" for keepalive", at + 1))
            ++n;
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (answered() < 3 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GE(answered(), 3) << peers::sshd_log(*sshd);
    EXPECT_TRUE(c.man.live()) << peers::sshd_log(*sshd);
    KT_SftpActPwd second;
    ASSERT_TRUE(c.run(second)) << c.error();
    int sessions = 0;
    for (const std::string& line : c.informer.lines())
        sessions += line == "Initializing the SSH session ...";
    EXPECT_EQ(sessions, 1) << "no reconnection";
}

TEST_F(SftpSshdTest, MissingSubsystemFailsAtOnce) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults, "", false));
    Client c(sshd->port(), setup_.user, setup_.password);
    const auto start = std::chrono::steady_clock::now();
    KT_SftpActPwd pwd;
    EXPECT_FALSE(c.run(pwd));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(c.error(), "SFTP: The server refused the subsystem sftp.");
}

TEST_F(SftpSshdTest, ListsADirectory) {
    const std::string dir = setup_.work + "/list";
    ::mkdir(dir.c_str(), 0755);
    setup_.give(dir);
    std::set<std::string> names;
    for (int i = 0; i < 250; ++i) {
        const std::string name = "f" + std::to_string(i) + ".log";
        std::ofstream(dir + "/" + name) << std::string(static_cast<std::size_t>(i), 'x');
        names.insert(name);
    }
    std::ofstream(dir + "/a.txt") << "hello";
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    for (const bool aggressive : {true, false}) {
        SCOPED_TRACE(aggressive ? "aggressive" : "one at a time");
        Client c(sshd->port(), setup_.user, setup_.password);
        c.man.sftp_opts().set_aggressive_read(aggressive);
        c.man.set_raw_list(true);
        KT_PathMan syntax(u'/');
        KT_SftpListTarget target;
        target.path_man = &syntax;
        KT_FileListStore store;
        store.add_mask(KT_String(u"*.log"));
        target.store = &store;
        ASSERT_TRUE(syntax.split_path(ku(dir), target.dir));
        KT_SftpActList list(&target, false);
        ASSERT_TRUE(c.run(list)) << c.error();
        std::set<std::string> got;
        for (const auto& node : store.nodes()) got.insert(u8(node->data().name()));
        EXPECT_EQ(got, names) << "the mask keeps the log files only";
        bool raw = false;
        for (const std::string& line : c.informer.lines())
            raw = raw || line.rfind("a.txt\t\t5\t", 0) == 0;
        EXPECT_TRUE(raw) << "the raw listing shows every entry";
        for (const auto& node : store.nodes()) {
            if (u8(node->data().name()) != "f7.log") continue;
            EXPECT_EQ(node->data().size(), 7);
            EXPECT_TRUE(node->data().flags() & KT_FD_SZ_EXACT);
            EXPECT_EQ(u8(node->data().accf()), "-rw-r--r--");
        }
    }
}

TEST_F(SftpSshdTest, DownloadsAreExactAndResume) {
    const std::string content = random_bytes(10 * 1000 * 1000, 99);
    const std::string remote = remote_file("big.bin", content);
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    for (const bool aggressive : {true, false}) {
        SCOPED_TRACE(aggressive ? "aggressive" : "one at a time");
        Client c(sshd->port(), setup_.user, setup_.password);
        c.man.sftp_opts().set_aggressive_read(aggressive);
        const std::string local = local_ + (aggressive ? "/a" : "/b");
        ASSERT_TRUE(download(c, remote, local)) << c.error();
        EXPECT_EQ(sha256(read_file(local)), sha256(content));
    }
    // Resumed at 5000 over a journal that already holds the first 5000 bytes (and junk after).
    Client c(sshd->port(), setup_.user, setup_.password);
    const std::string journal = local_ + "/journal";
    {
        auto log = KT_TransLogCp::kept(ku(journal), KT_FileDataExt());
        ASSERT_TRUE(log->store_data(0, content.data(), 6000));
        ASSERT_TRUE(log->set_size(6000));
    }
    auto log = KT_TransLogCp::kept(ku(journal), KT_FileDataExt());
    EXPECT_EQ(log->size(), 6000);
    KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), 5000, log.get(), nullptr);
    ASSERT_TRUE(c.run(get)) << c.error();
    EXPECT_EQ(log->size(), static_cast<std::int64_t>(content.size()));
    const std::string held =
        read_file(journal).substr(static_cast<std::size_t>(log->data_offset()));
    EXPECT_TRUE(held == content) << "resumed data byte-exact";
}

// A worker hands the file manager's options to its engine on the queue thread while the session
// of a kept connection runs on its own, here re-exchanging keys each megabyte: the transfer goes
// on unharmed, and the options handed over count (the thread-sanitizer stage checks that the
// session's thread reads none of them while they are replaced).
TEST_F(SftpSshdTest, OptionsHandedOverDuringATransferCountWithoutDisturbingIt) {
    const std::string content = random_bytes(6 * 1000 * 1000, 41);
    const std::string remote = remote_file("handover.bin", content);
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    KT_SshSess::set_rekey_limit(1000 * 1000);
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    std::atomic<bool> done{false};
    KT_SftpManOpts last = c.man.sftp_opts();
    std::thread queue([&] {
        KT_SftpManOpts opts = c.man.sftp_opts();
        for (unsigned i = 0; !done.load() && i < 200000; ++i) {
            opts.set_aggressive_read(i % 2 == 0);
            opts.set_tmout_msg_resp(60 + i % 2);
            c.man.set_opts(opts);
            std::this_thread::yield();
        }
        last = opts;
    });
    const std::string local = local_ + "/handover";
    const bool ok = download(c, remote, local);
    done = true;
    queue.join();
    KT_SshSess::set_rekey_limit(0);
    ASSERT_TRUE(ok) << c.error();
    EXPECT_EQ(sha256(read_file(local)), sha256(content));
    EXPECT_EQ(c.man.aggressive_read(), last.aggressive_read());
    EXPECT_EQ(c.man.sftp_opts().tmout_msg_resp(), last.tmout_msg_resp());
}

TEST_F(SftpSshdTest, UploadsAndResumedUploads) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::string content = random_bytes(300 * 1000, 5);
    const std::string local = local_ + "/up.bin";
    std::ofstream(local, std::ios::binary) << content;
    for (const bool aggressive : {true, false}) {
        Client c(sshd->port(), setup_.user, setup_.password);
        c.man.sftp_opts().set_aggressive_write(aggressive);
        const std::string remote = setup_.work + (aggressive ? "/up-a.bin" : "/up-b.bin");
        ASSERT_TRUE(upload(c, local, remote)) << c.error();
        EXPECT_TRUE(read_file(remote) == content);
    }
    // A remote file holding the first 5000 bytes gets the rest appended.
    Client c(sshd->port(), setup_.user, setup_.password);
    const std::string remote = remote_file("part.bin", content.substr(0, 5000));
    ASSERT_TRUE(upload(c, local, remote, 5000)) << c.error();
    EXPECT_TRUE(read_file(remote) == content);
    // An empty source: OPEN, HANDLE, CLOSE.
    const std::string empty = local_ + "/empty";
    std::ofstream(empty).close();
    ASSERT_TRUE(upload(c, empty, setup_.work + "/empty")) << c.error();
    struct stat st {};
    ASSERT_EQ(::stat((setup_.work + "/empty").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
}

// Both ways byte-exact at the sizes where the pipeline changes step: the channel's 32 KiB
// packets, the 255 KiB requests sshd's limits allow, the requests in flight; with the ciphers
// whose packets are encrypted from where the data lie (GCM, CTR with an encrypt-then-MAC) and
// one whose data are copied first; an ASCII upload too.
TEST_F(SftpSshdTest, TransfersAreExactAcrossThePipelinesSteps) {
    const std::size_t block = 255 * 1024;
    const std::size_t sizes[] = {1,         32767, 32768,     32769,
                                 block - 1, block, block + 1, 16 * block + 1};
    const char* lines[] = {"Ciphers aes128-gcm@openssh.com",
                           "Ciphers aes128-ctr\nMACs hmac-sha2-256-etm@openssh.com",
                           "Ciphers aes128-ctr\nMACs hmac-sha2-256"};
    unsigned seed = 300;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults, line));
        Client c(sshd->port(), setup_.user, setup_.password);
        for (const std::size_t size : sizes) {
            SCOPED_TRACE(size);
            EXPECT_TRUE(round_trip(c, size, ++seed)) << c.error();
        }
        // Local files end their lines with LF here: ASCII mode sends them as they are.
        std::string text;
        for (int i = 0; text.size() < 2 * block + 100; ++i)
            text += "line " + std::to_string(i % 10000 + 10000) + "\n";
        const std::string local = local_ + "/text" + std::to_string(seed);
        std::ofstream(local, std::ios::binary) << text;
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        const std::string remote = setup_.work + "/text" + std::to_string(seed);
        KT_SftpActPut put(log.get(), KT_TRANS_ASCII, ku(local), ku(remote), 0);
        ASSERT_TRUE(c.run(put)) << c.error();
        EXPECT_TRUE(read_file(remote) == text);
    }
}

TEST_F(SftpSshdTest, SimpleActions) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    const std::string w = setup_.work;
    KT_SftpActMkDir mkdir(ku(w + "/d"));
    ASSERT_TRUE(c.run(mkdir)) << c.error();
    struct stat st {};
    EXPECT_EQ(::stat((w + "/d").c_str(), &st), 0);
    remote_file("x.txt", "x");
    KT_SftpActRen ren(ku(w + "/x.txt"), ku(w + "/d/y.txt"));
    ASSERT_TRUE(c.run(ren)) << c.error();
    KT_SftpFileAttr attr;
    attr.flags = KT_SftpFileAttr::kPerm;
    attr.perm = 0640;
    KT_SftpActSetstat setstat(attr, ku(w + "/d/y.txt"));
    ASSERT_TRUE(c.run(setstat)) << c.error();
    ASSERT_EQ(::stat((w + "/d/y.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::symlink("d/y.txt", (w + "/link").c_str()), 0);
    KT_SftpActRdLnk rdlnk(ku(w + "/link"));
    ASSERT_TRUE(c.run(rdlnk)) << c.error();
    EXPECT_EQ(u8(rdlnk.target()), "d/y.txt");
    KT_SftpActDel del(ku(w + "/d/y.txt"));
    ASSERT_TRUE(c.run(del)) << c.error();
    KT_SftpActRmDir rmdir(ku(w + "/d"));
    ASSERT_TRUE(c.run(rmdir)) << c.error();
    EXPECT_NE(::stat((w + "/d").c_str(), &st), 0);
    KT_SftpActPwd pwd;
    ASSERT_TRUE(c.run(pwd)) << c.error();
    EXPECT_EQ(u8(pwd.path()).front(), '/');
    // A file the account may not remove: the server's text behind the prefix.
    const std::string guarded = setup_.keys + "/ssh_host_rsa_key.pub";
    KT_SftpActDel refused(ku(guarded));
    EXPECT_FALSE(c.run(refused));
    EXPECT_EQ(c.error().rfind("SFTP: Permission denied", 0), 0u) << c.error();
    // A missing file.
    KT_SftpActDel missing(ku(w + "/nothing"));
    EXPECT_FALSE(c.run(missing));
    EXPECT_EQ(c.error().rfind("SFTP: No such file", 0), 0u) << c.error();
    // All actions ran on one connection.
    EXPECT_TRUE(c.man.live());
}

// The connection breaks in the middle of a download: the download fails soon after (well inside
// the connection's time-out), the journal's recorded size ends where the data are whole, and the
// transfer resumes there byte-exactly.
TEST_F(SftpSshdTest, BrokenDownloadResumes) {
    const std::string content = random_bytes(40 * 1000 * 1000, 3);
    const std::string remote = remote_file("long.bin", content);
    const std::string journal = local_ + "/journal";
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::uint16_t port = sshd->port();
    {
        // Slow enough that the server is stopped half-way.
        KT_Session::set_bwt_speed_in(8.0 * 1000 * 1000);
        Client c(port, setup_.user, setup_.password);
        c.man.set_tmout(60000);
        auto log = KT_TransLogCp::kept(ku(journal), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), 0, log.get(), nullptr);
        std::chrono::steady_clock::time_point killed;
        std::thread killer([&] {
            (void)nettest::eventually([&] { return log->progress_pos() > 2 * 1000 * 1000; }, 20000);
            killed = std::chrono::steady_clock::now();
            peers::sshd_kill_connections(*sshd);
        });
        EXPECT_FALSE(c.run(get));
        killer.join();
        EXPECT_FALSE(c.error().empty());
        EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(30))
            << "the download waited for the time-out";
        KT_Session::set_bwt_speed_in(0);
        EXPECT_GT(log->size(), 0);
        EXPECT_LT(log->size(), static_cast<std::int64_t>(content.size()));
    }
    Client c(port, setup_.user, setup_.password);
    auto log = KT_TransLogCp::kept(ku(journal), KT_FileDataExt());
    const std::int64_t resume = log->size();
    KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), resume, log.get(), nullptr);
    ASSERT_TRUE(c.run(get)) << c.error();
    EXPECT_TRUE(read_file(journal).substr(static_cast<std::size_t>(log->data_offset())) == content);
}

// A fragment of a file into a sub-journal that keeps fragments, back up from the fragments; a
// download compared with the data held instead of stored.
TEST_F(SftpSshdTest, FragmentsAndComparisons) {
    const std::string content = random_bytes(300000, 11);
    const std::string remote = remote_file("frag.bin", content);
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_FileDataExt src(ku("frag.bin"), KT_String(), static_cast<std::int64_t>(content.size()),
                       KT_String(), KT_String(), KT_String(), KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT);
    auto log = KT_TransLogCp::kept(ku(local_ + "/frags"), src, true);
    log->frags().add({.start = 0, .end = 100000, .pos = 0});
    log->frags().add({.start = 100000, .end = 110000, .pos = 100000});
    log->frags().add({.start = 110000, .end = 300000, .pos = 110000});
    for (KT_FileFrag* frag : log->frags().frags()) {
        KT_SftpActGet get(frag, KT_TRANS_BINARY, ku(remote), log.get());
        ASSERT_TRUE(c.run(get)) << c.error();
        EXPECT_TRUE(frag->complete());
    }
    // The fragments' blocks, moved into a file of their own.
    const std::string joined = local_ + "/frags.out";
    const int out = ::open(joined.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    EXPECT_TRUE(log->extract_frags(out, 0, nullptr));
    ::close(out);
    EXPECT_TRUE(read_file(joined) == content);
    KT_SftpActPut put(log.get(), KT_TRANS_BINARY, KT_String(), ku(setup_.work + "/joined.bin"), 0);
    ASSERT_TRUE(c.run(put)) << c.error();
    EXPECT_TRUE(read_file(setup_.work + "/joined.bin") == content);

    // The same bytes compare equal; a changed byte is found and the download stops early.
    auto same = KT_TransLogCp::local(ku(local_ + "/copy"), KT_FileDataExt());
    std::ofstream(local_ + "/copy", std::ios::binary) << content;
    KT_FileComparator equal(KT_CMP_EXACT);
    KT_SftpActGet cmp1(KT_TRANS_BINARY, ku(remote), 0, same.get(), &equal);
    ASSERT_TRUE(c.run(cmp1)) << c.error();
    EXPECT_TRUE(equal.equal());
    std::string changed = content;
    changed[150000] ^= 1;
    std::ofstream(local_ + "/copy", std::ios::binary) << changed;
    KT_FileComparator differ(KT_CMP_EXACT);
    KT_SftpActGet cmp2(KT_TRANS_BINARY, ku(remote), 0, same.get(), &differ);
    ASSERT_TRUE(c.run(cmp2)) << c.error();
    EXPECT_FALSE(differ.equal());
    EXPECT_EQ(read_file(local_ + "/copy"), changed) << "a comparison writes nothing";
}

// Small files one after the other on one connection, as a copy request's worker runs them: a
// download whose listed size is right asks for the file and the end at once (OPEN, two READs and a
// CLOSE whose reply nobody waits for), and every file arrives byte-exact whatever the listing
// said: a file that grew or shrank since, an empty one, one of exactly a READ's size.
// The parts of one file arrive on two connections at once into one sub-journal. Their blocks are
// stored without the sub-journal's lock, which the engine's threads take around their own steps:
// while another thread holds it, every byte of both parts still arrives (only the end of each
// part, its flush before the CLOSE, waits for the lock), and the file comes back whole.
TEST_F(SftpSshdTest, PartsOnTwoConnectionsStoreWhileTheSubJournalIsLocked) {
    const std::string content = random_bytes(6 * 1000 * 1000 + 17, 29);
    const std::string remote = remote_file("parts.bin", content);
    const auto size = static_cast<std::int64_t>(content.size());
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    KT_FileDataExt src(ku("parts.bin"), KT_String(), size, KT_String(), KT_String(), KT_String(),
                       KT_Time(), KT_String(), KT_String());
    src.add_flags(KT_FD_SZ_EXACT);
    auto log = KT_TransLogCp::kept(ku(local_ + "/parts"), src, true);
    ASSERT_TRUE(log->set_state(KT_TransLogCp::kReceiving));
    // The bytes of all parts that reached the sub-journal, as its progress reports count them.
    struct Owner : KT_TransLogCpOwner {
        std::atomic<std::int64_t> count{0};
        void sub_progress(const KT_PathDefDir&, std::int32_t, std::int64_t n, std::int64_t) override {
            std::int64_t seen = count.load();
            while (n > seen && !count.compare_exchange_weak(seen, n)) {
            }
        }
    } owner;
    log->set_owner(&owner, KT_PathDefDir());
    const std::int64_t half = 3 * 1000 * 1000 + 4096;
    log->frags().add({.start = 0, .end = half, .pos = 0});
    log->frags().add({.start = half, .end = size, .pos = half});
    Client first(sshd->port(), setup_.user, setup_.password);
    Client second(sshd->port(), setup_.user, setup_.password);
    const std::vector<KT_FileFrag*> parts = log->frags().frags();
    ASSERT_EQ(parts.size(), 2u);
    log->lock().lock();
    const auto part = [&](Client& c, KT_FileFrag* frag, bool& ok, std::string& why) {
        KT_SftpActGet get(frag, KT_TRANS_BINARY, ku(remote), log.get());
        ok = c.run(get);
        why = c.error();
    };
    bool ok[2] = {false, false};
    std::string why[2];
    std::thread a([&] { part(first, parts[0], ok[0], why[0]); });
    std::thread b([&] { part(second, parts[1], ok[1], why[1]); });
    const bool arrived = nettest::eventually([&] { return owner.count.load() == size; }, 30000);
    log->lock().unlock();
    a.join();
    b.join();
    EXPECT_TRUE(arrived) << "the parts waited for the sub-journal's lock: " << owner.count.load()
                         << " of " << size << " bytes stored";
    ASSERT_TRUE(ok[0]) << why[0];
    ASSERT_TRUE(ok[1]) << why[1];
    EXPECT_TRUE(parts[0]->complete());
    EXPECT_TRUE(parts[1]->complete());
    const std::string joined = local_ + "/parts.out";
    const int out = ::open(joined.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out, 0);
    EXPECT_TRUE(log->extract_frags(out, 0, nullptr));
    ::close(out);
    EXPECT_TRUE(read_file(joined) == content);
}

TEST_F(SftpSshdTest, SmallFilesArriveExactWhateverTheirListedSize) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    const std::uint32_t block = c.man.read_size();
    struct Case {
        std::size_t size;
        std::int64_t listed;  // -1: no size known
    };
    std::vector<Case> cases;
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{block},
          std::size_t{block} + 1, std::size_t{3} * block + 17}) {
        const auto n = static_cast<std::int64_t>(size);
        for (const std::int64_t listed : {n, n + 500, n > 0 ? n - 1 : -1, std::int64_t{-1}})
            cases.push_back({size, listed});
    }
    // A size listed as a whole READ less than the file: it grew by more than one READ.
    cases.push_back({std::size_t{3} * block + 17, std::int64_t{block}});
    unsigned seed = 100;
    for (const Case& tc : cases) {
        SCOPED_TRACE("size " + std::to_string(tc.size) + ", listed " + std::to_string(tc.listed));
        const std::string content = random_bytes(tc.size, ++seed);
        const std::string name = "small" + std::to_string(seed);
        const std::string remote = remote_file(name, content);
        KT_FileDataExt src;
        if (tc.listed >= 0) {
            src = KT_FileDataExt(ku(name), KT_String(), tc.listed, KT_String(), KT_String(),
                                 KT_String(), KT_Time(), KT_String(), KT_String());
            src.add_flags(KT_FD_SZ_EXACT);
        }
        const std::string local = local_ + "/" + name;
        auto log = KT_TransLogCp::local(ku(local), src);
        const std::uint32_t before = c.man.last_id();
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), 0, log.get(), nullptr);
        ASSERT_TRUE(c.run(get)) << c.error();
        log->close_data();
        EXPECT_EQ(sha256(read_file(local)), sha256(content));
        EXPECT_EQ(get.pos(), static_cast<std::int64_t>(tc.size));
        if (tc.listed == static_cast<std::int64_t>(tc.size) && tc.size > 0 && tc.size < block) {
            EXPECT_EQ(c.man.last_id() - before, 4u) << "OPEN, READ, READ at the end, CLOSE";
        }
    }
}

// Errors among the files of one connection: a missing file and one the account may not read fail
// with the server's reason while the detached CLOSEs of the files before are still on the way;
// the files after them arrive on the same connection.
TEST_F(SftpSshdTest, AFailedFileAmongOthersFailsAloneWithItsReason) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::string locked = remote_file("locked.bin", "secret");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    Client c(sshd->port(), setup_.user, setup_.password);
    struct Case {
        std::string name;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {"a", true, ""},           {"b", true, ""},
        {"missing.bin", false, "No such file"},
        {"c", true, ""},           {"locked.bin", false, "Permission denied"},
        {"d", true, ""},
    };
    unsigned seed = 300;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        const std::string content = random_bytes(20000, ++seed);
        const std::string remote =
            tc.ok ? remote_file(tc.name, content) : setup_.work + "/" + tc.name;
        KT_FileDataExt src(ku(tc.name), KT_String(), 20000, KT_String(), KT_String(), KT_String(),
                           KT_Time(), KT_String(), KT_String());
        src.add_flags(KT_FD_SZ_EXACT);
        const std::string local = local_ + "/" + tc.name;
        auto log = KT_TransLogCp::local(ku(local), src);
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), 0, log.get(), nullptr);
        EXPECT_EQ(c.run(get), tc.ok) << c.error();
        log->close_data();
        if (tc.ok) {
            EXPECT_TRUE(read_file(local) == content);
        } else {
            EXPECT_NE(c.error().find(tc.reason), std::string::npos) << c.error();
            EXPECT_EQ(get.pos(), 0);
        }
        EXPECT_TRUE(c.man.live()) << "the connection is kept";
    }
}

// The server drops a kept connection between two files (an idle time-out, a restart): the next
// file connects again and arrives.
TEST_F(SftpSshdTest, AKeptConnectionThatTheServerClosedIsMadeAgain) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    const std::string one = random_bytes(5000, 401);
    ASSERT_TRUE(download(c, remote_file("one", one), local_ + "/one")) << c.error();
    ASSERT_TRUE(c.man.live());
    peers::sshd_kill_connections(*sshd);
    ASSERT_TRUE(nettest::eventually([&] { return !c.man.live(); }, 20000));
    const std::string two = random_bytes(5000, 402);
    ASSERT_TRUE(download(c, remote_file("two", two), local_ + "/two")) << c.error();
    EXPECT_TRUE(read_file(local_ + "/two") == two);
    EXPECT_TRUE(read_file(local_ + "/one") == one);
}

// An upload's time travels with its CLOSE: OPEN, WRITE, CLOSE and SETSTAT, nothing waited for in
// between but the WRITE; a SETSTAT the server refuses fails the upload with its reason.
TEST_F(SftpSshdTest, AnUploadsTimeIsSetInTheSameExchange) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    const std::string local = local_ + "/timed";
    std::ofstream(local, std::ios::binary) << "timed data";
    constexpr std::int64_t kWhen = 1500000000;
    KT_SftpFileAttr attr;
    ASSERT_TRUE(attr.set_times(KT_Time(kWhen)));
    auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
    const std::string remote = setup_.work + "/timed";
    const std::uint32_t before = c.man.last_id();
    KT_SftpActPut put(log.get(), KT_TRANS_BINARY, ku(local), ku(remote), 0);
    put.set_attr(attr);
    ASSERT_TRUE(c.run(put)) << c.error();
    EXPECT_EQ(c.man.last_id() - before, 4u);
    EXPECT_EQ(read_file(remote), "timed data");
    struct stat st {};
    ASSERT_EQ(::stat(remote.c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::int64_t>(st.st_mtime), kWhen);

    // Set-user-id on a file of another owner is refused: the upload reports it.
    const std::string foreign = setup_.work + "/foreign";
    std::ofstream(foreign) << "x";
    ASSERT_EQ(::chmod(foreign.c_str(), 0666), 0);
    KT_SftpFileAttr perm;
    perm.flags = KT_SftpFileAttr::kPerm;
    perm.perm = 04755;
    auto log2 = KT_TransLogCp::local(ku(local), KT_FileDataExt());
    KT_SftpActPut refused(log2.get(), KT_TRANS_BINARY, ku(local), ku(foreign), 0);
    refused.set_attr(perm);
    EXPECT_FALSE(c.run(refused));
    EXPECT_NE(c.error().find("Permission denied"), std::string::npos) << c.error();
}

// Several small files on one connection at once, as a worker runs the files handed to it
// together: four open at a time, their requests interleaved, and each file ends on its own. The
// downloads arrive byte-exact whatever their size (empty, one READ, several READs, a listed size
// that is wrong), a missing file and one the account may not read fail alone with the server's
// reason, and so does an upload into a folder that does not exist; the connection goes on.
TEST_F(SftpSshdTest, SeveralFilesOpenAtOnceArriveExactAndFailAlone) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    const std::string locked = remote_file("locked.bin", "secret");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    const std::size_t block = c.man.read_size();
    struct Case {
        std::string name;
        std::size_t size;
        std::int64_t listed;   // -1: no size known
        const char* reason;    // null: arrives
    };
    const std::vector<Case> cases = {
        {"empty", 0, 0, nullptr},
        {"one", 1, 1, nullptr},
        {"small", 1000, 1000, nullptr},
        {"missing.bin", 0, 10, "No such file"},
        {"block", block, static_cast<std::int64_t>(block), nullptr},
        {"grew", 3 * block + 17, static_cast<std::int64_t>(block), nullptr},
        {"locked.bin", 0, 6, "Permission denied"},
        {"unlisted", 70000, -1, nullptr},
        {"shrank", 5000, 6000, nullptr},
        {"last", 200000, 200000, nullptr},
    };
    std::vector<std::string> contents;
    std::vector<std::unique_ptr<KT_TransLogCp>> logs;
    std::vector<std::unique_ptr<KT_SftpActGet>> gets;
    std::vector<KT_SftpAct*> steps;
    unsigned seed = 500;
    for (const Case& tc : cases) {
        contents.push_back(random_bytes(tc.size, ++seed));
        const std::string remote = tc.reason ? setup_.work + "/" + tc.name
                                             : remote_file(tc.name, contents.back());
        KT_FileDataExt src;
        if (tc.listed >= 0) {
            src = KT_FileDataExt(ku(tc.name), KT_String(), tc.listed, KT_String(), KT_String(),
                                 KT_String(), KT_Time(), KT_String(), KT_String());
            src.add_flags(KT_FD_SZ_EXACT);
        }
        logs.push_back(KT_TransLogCp::local(ku(local_ + "/" + tc.name), src));
        gets.push_back(
            std::make_unique<KT_SftpActGet>(KT_TRANS_BINARY, ku(remote), 0, logs.back().get(), nullptr));
        steps.push_back(gets.back().get());
    }
    KT_SftpActMany many(steps, kSftpFilesInFlight);
    ASSERT_TRUE(c.run(many)) << c.error();
    EXPECT_EQ(many.most_open(), std::size_t{kSftpFilesInFlight});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& tc = cases[i];
        SCOPED_TRACE(tc.name);
        logs[i]->close_data();
        EXPECT_TRUE(many.ended(i));
        if (tc.reason) {
            EXPECT_FALSE(gets[i]->executed());
            EXPECT_NE(u8(gets[i]->error()).find(tc.reason), std::string::npos)
                << u8(gets[i]->error());
        } else {
            EXPECT_TRUE(gets[i]->executed()) << u8(gets[i]->error());
            EXPECT_EQ(sha256(read_file(local_ + "/" + tc.name)), sha256(contents[i]));
            EXPECT_EQ(gets[i]->pos(), static_cast<std::int64_t>(tc.size));
        }
    }
    EXPECT_TRUE(c.man.live()) << "the connection is kept";

    // Back up together into a new folder; one goes where no folder is.
    const std::string up = setup_.work + "/up";
    ASSERT_EQ(::mkdir(up.c_str(), 0777), 0);
    setup_.give(up);
    std::vector<std::unique_ptr<KT_TransLogCp>> up_logs;
    std::vector<std::unique_ptr<KT_SftpActPut>> puts;
    std::vector<KT_SftpAct*> up_steps;
    std::vector<std::size_t> sent;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].reason) continue;
        const std::string local = local_ + "/" + cases[i].name;
        const std::string remote =
            (cases[i].name == "small" ? setup_.work + "/nowhere/" : up + "/") + cases[i].name;
        up_logs.push_back(KT_TransLogCp::local(ku(local), KT_FileDataExt()));
        puts.push_back(std::make_unique<KT_SftpActPut>(up_logs.back().get(), KT_TRANS_BINARY,
                                                       ku(local), ku(remote), 0));
        up_steps.push_back(puts.back().get());
        sent.push_back(i);
    }
    KT_SftpActMany back(up_steps, kSftpFilesInFlight);
    ASSERT_TRUE(c.run(back)) << c.error();
    EXPECT_GT(back.most_open(), std::size_t{1});
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const Case& tc = cases[sent[k]];
        SCOPED_TRACE("up " + tc.name);
        EXPECT_TRUE(back.ended(k));
        if (tc.name == "small") {
            EXPECT_FALSE(puts[k]->executed());
            EXPECT_NE(u8(puts[k]->error()).find("No such file"), std::string::npos)
                << u8(puts[k]->error());
        } else {
            EXPECT_TRUE(puts[k]->executed()) << u8(puts[k]->error());
            EXPECT_EQ(sha256(read_file(up + "/" + tc.name)), sha256(contents[sent[k]]));
        }
    }
}

// A stop in the middle of several files open at once ends the action at once: the files in
// flight stop, those not begun never begin, and the files that had ended keep their data.
TEST_F(SftpSshdTest, AStopAmongSeveralOpenFilesEndsThemAll) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd first;
    ASSERT_TRUE(c.run(first)) << c.error();
    constexpr std::size_t kFiles = 100;
    constexpr std::size_t kSize = 1 << 20;
    const std::string content = random_bytes(kSize, 600);
    std::vector<std::unique_ptr<KT_TransLogCp>> logs;
    std::vector<std::unique_ptr<KT_SftpActGet>> gets;
    std::vector<KT_SftpAct*> steps;
    for (std::size_t i = 0; i < kFiles; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::string remote = remote_file(name, content);
        logs.push_back(KT_TransLogCp::local(ku(local_ + "/" + name), KT_FileDataExt()));
        gets.push_back(
            std::make_unique<KT_SftpActGet>(KT_TRANS_BINARY, ku(remote), 0, logs.back().get(), nullptr));
        steps.push_back(gets.back().get());
    }
    KT_SftpActMany many(steps, kSftpFilesInFlight);
    std::atomic<bool> ran{false};
    std::thread runner([&] { ran = c.run(many); });
    // Stopped once the first data arrived.
    const bool began =
        nettest::eventually([&] { return logs[0]->progress_pos() > 0; }, 30000);
    c.parent.stop(KT_STOP_2);
    runner.join();
    ASSERT_TRUE(began);
    EXPECT_FALSE(ran.load());
    std::size_t ended = 0;
    for (std::size_t i = 0; i < kFiles; ++i) {
        logs[i]->close_data();
        if (!many.ended(i)) continue;
        ++ended;
        if (gets[i]->executed()) {
            EXPECT_TRUE(read_file(local_ + "/s" + std::to_string(i)) == content);
        }
    }
    EXPECT_LT(ended, kFiles) << "the stop came before the last files";
    // The connection goes on: the replies still due to the stopped reads reach no later action.
    c.parent.stop_reset();
    for (int i = 0; i < 3; ++i) {
        KT_SftpActPwd pwd;
        EXPECT_TRUE(c.run(pwd)) << i << " " << c.error();
        const std::string path = local_ + "/again" + std::to_string(i);
        logs.push_back(KT_TransLogCp::local(ku(path), KT_FileDataExt()));
        KT_SftpActGet again(KT_TRANS_BINARY, ku(remote_file("s0", content)), 0, logs.back().get(),
                            nullptr);
        EXPECT_TRUE(c.run(again)) << i << " " << c.error();
        logs.back()->close_data();
        EXPECT_TRUE(read_file(path) == content) << i;
    }
}

}  // namespace sftp_sshd_test
