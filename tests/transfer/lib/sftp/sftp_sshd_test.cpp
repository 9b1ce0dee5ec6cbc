// SFTP against OpenSSH's sshd: logins, every modern algorithm, the legacy set, host keys,
// re-exchanges, listings and transfers.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "core/kt_path.h"
#include "sftp_client.h"
#include "sshd_peer.h"

namespace {

using sftptest::Client;
using sftptest::k;
using sftptest::KeyStoreScope;
using sftptest::u8;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

std::string sha256(const std::string& bytes) {
    unsigned char md[32];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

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
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, k(remote), offset, log.get(), nullptr);
        return c.run(get);
    }
    bool upload(Client& c, const std::string& local, const std::string& remote,
                std::int64_t offset = 0) {
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, k(local), k(remote), offset);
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
    // The first request after construction has id 1 (INIT has none), REALPATH is it.
    EXPECT_EQ(c.man.last_id(), 1u);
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
        EXPECT_TRUE(round_trip(client, 100000 + seed * 777, seed))
            << client.error() << "\n" << peers::sshd_log(*sshd);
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
        EXPECT_TRUE(round_trip(client, 50000 + seed, seed))
            << client.error() << "\n" << peers::sshd_log(*sshd);
        EXPECT_NE(peers::sshd_log(*sshd).find(c.in_log), std::string::npos) << c.in_log;
        ++seed;
    }
}

TEST_F(SftpSshdTest, WrongPasswordFails) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, "wrong");
    KT_SftpActPwd pwd;
    EXPECT_FALSE(c.run(pwd));
    EXPECT_EQ(c.error(), "SFTP: User authentication failed");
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
        EXPECT_EQ(c.error(), "SFTP: Server key not accepted.");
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
    ASSERT_TRUE(second.prepare(why)) << why;
    peers::PeerSpec spec = peers::sshd_spec(second, peers::SshdConfig::kDefaults,
                                            "HostKeyAlgorithms ssh-ed25519");
    const std::uint16_t port = sshd->port();
    spec.argv.insert(spec.argv.end(), {"-o", "Port=" + std::to_string(port)});
    PEER_START(changed, spec);
    ASSERT_EQ(changed->port(), changed->port());
    Client c(port, setup_.user, setup_.password);
    KT_SftpActPwd pwd;
    EXPECT_FALSE(c.run(pwd));
    EXPECT_NE(c.error().find("has changed"), std::string::npos) << c.error();
    EXPECT_EQ(c.informer.questions(), 0) << "a changed key is not asked about";
}

}  // namespace
