// A final refusal ends a request at once: downloads run through tvx-run, as users run them,
// against vsftpd and OpenSSH's sshd that refuse the login, show another host key, do not listen,
// lack the folder or die in the middle. Each request must end in error with the reason in the
// result file, within the retries of the data source's settings (a request's own retry and the
// restart wait: a few seconds with the defaults, far below the time limit given to tvx-run), and
// must not log in again and again: the servers' own logs count the logins and commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "core/kt_file.h"
#include "core/kt_utf8.h"
#include "peer_rig.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_text.h"
#include "tests/support/machine_needs.h"
#include "vsftpd_peer.h"

namespace {

// Far above what the retries of the defaults take: a request still running then was not ended.
constexpr const char* kLimit = "90";

std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// How a case's server is reached and what it logs.
struct Server {
    std::string scheme;  // "ftp" or "sftp"
    std::string group;   // the tree's group of that protocol
    std::string user;
    std::string work;  // the account's folder
    std::uint16_t port = 0;
};

class RefusalTest : public ::testing::Test {
protected:
    void SetUp() override { data_ = peers::temp_dir("e2e-refusal"); }
    void TearDown() override {
        if (!data_.empty()) peers::remove_tree(data_);
    }

    std::string user_dir() const { return data_ + "/user"; }
    // Registers the data source "R|S|" for the server with the password, then downloads the
    // remote source below it; tvx-run's exit status (0 ready, 1 error, 3 still running at the
    // limit). The result file's text lands in `result_`.
    int download(const Server& srv, const std::string& password, const std::string& source) {
        const std::string result = data_ + "/result.txt";
        std::string out;
        const int reg = peers::run_program(
            {TVX_RUN_EXE, "--data", user_dir(), "--timeout", "60",
             "REG \"/Result=" + result + "\" /NoInfo /RdOnly /UseNew \"" + srv.scheme + "://" +
                 srv.user + ":" + password + "@127.0.0.1:" + std::to_string(srv.port) + srv.work +
                 "\" \"R|S|\""},
            &out);
        EXPECT_EQ(reg, 0) << out;
        std::filesystem::remove(result);
        const int status =
            peers::run_program({TVX_RUN_EXE, "--data", user_dir(), "--timeout", kLimit,
                                "CP \"/Result=" + result + "\" /Binary /Force \"tarvex://" +
                                    srv.group + "|R|S|" + source + "\" \"" + data_ + "/in/\""},
                               &output_);
        result_ = whole_file(result);
        return status;
    }
    // The request ended in error (not at the limit) and its result file says why.
    void expect_error(int status, const std::string& reason) {
        EXPECT_EQ(status, 1) << "3: still running at the limit\n" << output_;
        EXPECT_EQ(result_.rfind("1.0\r\n0\r\nError\r\n", 0), 0u) << result_;
        EXPECT_NE(result_.find(reason), std::string::npos) << result_;
    }

    std::string data_, result_, output_;
};

// ---- FTP ----------------------------------------------------------------------------------------

class RefusalFtpTest : public RefusalTest {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }
    void SetUp() override {
        std::string why;
        server_ = peers::VsftpdPeers::get().plain(why);
        LV_NEEDS(server_, why);
        RefusalTest::SetUp();
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        srv_ = Server{.scheme = "ftp",
                      .group = "FTP",
                      .user = setup.user,
                      .work = setup.work,
                      .port = server_->port()};
        password_ = setup.password;
        std::ofstream(setup.work + "/there.log") << "x";
        EXPECT_EQ(::chown((setup.work + "/there.log").c_str(), setup.uid, setup.gid), 0);
    }
    // The server's protocol log from here on.
    std::string log_since(std::size_t from) const {
        return peers::vsftpd_log(*server_).substr(from);
    }
    std::size_t log_size() const { return peers::vsftpd_log(*server_).size(); }

    peers::Peer* server_ = nullptr;
    Server srv_;
    std::string password_;
};

TEST_F(RefusalFtpTest, AWrongPasswordEndsTheRequestAfterOneLogin) {
    const std::size_t from = log_size();
    expect_error(download(srv_, "not-the-password", srv_.work + "/*"), "Login incorrect");
    EXPECT_LE(occurrences(log_since(from), "\"PASS "), 2u) << log_since(from);
}

// A folder the server refuses to open is not asked for again: one CWD, not one per retry.
TEST_F(RefusalFtpTest, AMissingFolderIsAskedForOnce) {
    const std::size_t from = log_size();
    const std::string missing = srv_.work + "/not-here/deeper/";
    expect_error(download(srv_, password_, missing + "*"), "Failed to change directory");
    EXPECT_EQ(occurrences(log_since(from), "\"CWD " + missing + "\""), 1u) << log_since(from);
}

TEST_F(RefusalFtpTest, AServerThatDoesNotListenEndsTheRequestAfterTheRetries) {
    Server gone = srv_;
    gone.port = peers::free_port();
    expect_error(download(gone, password_, srv_.work + "/*"), "couldn't connect");
}

// ---- SFTP ---------------------------------------------------------------------------------------

class RefusalSftpTest : public RefusalTest {
protected:
    void SetUp() override {
        std::string why;
        LV_NEEDS(setup_.prepare(why), why);
        RefusalTest::SetUp();
        std::ofstream(setup_.work + "/there.log") << "x";
        setup_.give(setup_.work + "/there.log");
    }
    // Starts sshd (with the host keys of `keys`) on the port, or a free one.
    void start(peers::SshdSetup& keys, std::uint16_t port = 0) {
        peers::PeerSpec spec = peers::sshd_spec(keys, peers::SshdConfig::kDefaults);
        spec.port = port;
        std::string why;
        sshd_ = peers::Peer::start(spec, why);
        ASSERT_TRUE(sshd_) << why;
        srv_ = Server{.scheme = "sftp",
                      .group = "SFtp",
                      .user = setup_.user,
                      .work = setup_.work,
                      .port = sshd_->port()};
    }
    // The keys of `keys` among the trusted keys of tvx-run's data folder for the server's port.
    void trust(const peers::SshdSetup& keys) {
        std::filesystem::create_directories(user_dir());
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(user_dir() + "/trusted-pks.bin")));
        std::string why;
        EXPECT_TRUE(peers::trust_sshd_keys(keys, srv_.port, why)) << why;
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
    }
    std::string log() const { return peers::sshd_log(*sshd_); }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> sshd_;
    Server srv_;
};

TEST_F(RefusalSftpTest, AWrongPasswordEndsTheRequestAfterOneLogin) {
    ASSERT_NO_FATAL_FAILURE(start(setup_));
    trust(setup_);
    expect_error(download(srv_, "not-the-password", setup_.work + "/*"),
                 "User authentication failed");
    EXPECT_LE(occurrences(log(), "Failed password for"), 2u) << log();
}

TEST_F(RefusalSftpTest, AChangedHostKeyIsNotConnectedToAgain) {
    // The server now shows keys of its own, not the ones the user trusted for it.
    peers::SshdSetup other;
    std::string why;
    ASSERT_TRUE(other.prepare(why, true)) << why;
    ASSERT_NO_FATAL_FAILURE(start(other));
    trust(setup_);
    expect_error(download(srv_, setup_.password, setup_.work + "/*"), "has changed");
    EXPECT_LE(occurrences(log(), "Connection from "), 2u) << log();
}

TEST_F(RefusalSftpTest, AServerThatDoesNotListenEndsTheRequestAfterTheRetries) {
    srv_ = Server{.scheme = "sftp",
                  .group = "SFtp",
                  .user = setup_.user,
                  .work = setup_.work,
                  .port = peers::free_port()};
    expect_error(download(srv_, setup_.password, setup_.work + "/*"), "couldn't connect");
}

TEST_F(RefusalSftpTest, AMissingFolderEndsTheRequest) {
    ASSERT_NO_FATAL_FAILURE(start(setup_));
    trust(setup_);
    expect_error(download(srv_, setup_.password, setup_.work + "/not-here/deeper/*"),
                 "No such file");
}

// The whole server dies while a file comes: the request fails once the server cannot be
// reached again, not at the end of the time limit.
TEST_F(RefusalSftpTest, AServerKilledMidTransferEndsTheRequest) {
    ASSERT_NO_FATAL_FAILURE(start(setup_));
    trust(setup_);
    const std::string big = setup_.work + "/big.bin";
    std::ofstream(big).flush();
    std::filesystem::resize_file(big, std::uint64_t{4} << 30);
    setup_.give(big);
    // Killed once the download's data area grows.
    std::atomic<bool> running{true};
    std::thread killer([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (running && std::chrono::steady_clock::now() < end) {
            std::error_code ec;
            std::uintmax_t seen = 0;
            for (auto it = std::filesystem::recursive_directory_iterator(user_dir(), ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec)) seen = std::max(seen, it->file_size(ec));
            if (seen > (std::uintmax_t{16} << 20)) {
                peers::sshd_kill_connections(*sshd_);
                sshd_->stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const int status = download(srv_, setup_.password, big);
    running = false;
    killer.join();
    expect_error(status, "SFTP:");
}

}  // namespace
