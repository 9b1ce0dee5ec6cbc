// The log analyser's three commands (with the server's folder as an absolute path: the test
// servers do not confine their accounts to their home folders), each in a process of its own as
// the analyser starts the client, run through tvx-run against vsftpd and against OpenSSH's sshd:
// REG files the log set's data source below the group of its protocol, CP downloads every log of
// the set's folder and the request writes the result file, UNREG removes the data source again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/kt_file.h"
#include "core/kt_file_names.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "core/kt_utf8.h"
#include "peer_rig.h"
#include "ssh/kt_ssh_key.h"
#include "sshd_peer.h"
#include "sshd_trust.h"
#include "test_text.h"
#include "vsftpd_peer.h"

namespace {

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The server of a log set as the analyser's lines name it.
struct LogServer {
    std::string scheme;  // of the REG address
    std::string group;   // the tree's group of that protocol, as the source names it
    std::string user;
    std::string password;
    std::string work;  // a folder the account owns
    unsigned uid = 0;
    unsigned gid = 0;
    std::uint16_t port = 0;
};

class CmdRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = peers::temp_dir("e2e-tvx-run");
        out_ = data_ + "/logs-in";
        std::filesystem::create_directory(out_);
        result_ = data_ + "/BRN1.tmp";
    }
    void TearDown() override {
        if (!data_.empty()) peers::remove_tree(data_);
    }

    // One command line in a process of its own; its exit status.
    int tvx(const std::string& line) {
        output_.clear();
        return peers::run_program({TVX_RUN_EXE, "--data", user_dir(), "--timeout", "60", line},
                                  &output_);
    }
    std::string user_dir() const { return data_ + "/user"; }
    std::string result() {
        std::string text = file_text(result_);
        std::filesystem::remove(result_);
        return text;
    }
    std::string ds_file() { return lower(file_text(user_dir() + "/tarvex.ds")); }
    std::string source() const { return "tarvex://" + srv_.group + "|Logvane|Website3|LogSet1|"; }
    // The log set's folder on the server with its files.
    std::string make_logs() {
        const std::string logs = srv_.work + "/logs";
        std::filesystem::create_directory(logs);
        for (const auto& [name, content] : files_) std::ofstream(logs + "/" + name) << content;
        for (const auto& p : std::filesystem::recursive_directory_iterator(logs))
            EXPECT_EQ(::chown(p.path().c_str(), srv_.uid, srv_.gid), 0);
        EXPECT_EQ(::chown(logs.c_str(), srv_.uid, srv_.gid), 0);
        return logs;
    }
    // The analyser's registration of the log set.
    void reg(const std::string& logs) {
        ASSERT_EQ(tvx("reg \"/Result=" + result_ + "\" /NoInfo /RdOnly /UseNew \"" + srv_.scheme +
                      "://" + srv_.user + ":" + srv_.password + "@127.0.0.1:" +
                      std::to_string(srv_.port) + logs + "\" \"Logvane|Website3|LogSet1|\""),
                  0)
            << output_;
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        const std::string ds = ds_file();
        const std::string kind = lower(srv_.group);
        EXPECT_NE(ds.find("node: type = " + kind + " name = tarvex|" + kind +
                          "|logvane|website3|logset1"),
                  std::string::npos)
            << ds;
        EXPECT_NE(ds.find("set default_path " + lower(logs)), std::string::npos) << ds;
        EXPECT_EQ(ds.find(lower(srv_.password)), std::string::npos) << "stored enciphered";
    }
    // The analyser's download of every log of the set.
    int cp(const std::string& logs) {
        return tvx("CP \"/Result=" + result_ + "\" /Binary /SkipSz /Force \"" + source() + logs +
                   "/*\" \"" + out_ + "/\"");
    }
    void expect_logs_downloaded() {
        for (const auto& [name, content] : files_)
            EXPECT_TRUE(file_text(out_ + "/" + name) == content)
                << name << " differs or is missing";
    }
    void unreg() {
        ASSERT_EQ(tvx("Unreg \"/Result=" + result_ + "\" /NoInfo \"" + source() + "\""), 0)
            << output_;
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        EXPECT_EQ(ds_file().find("logset1"), std::string::npos);
    }

    const std::vector<std::pair<std::string, std::string>> files_ = {
        {"access.log", std::string(200000, 'a') + "\n"},
        {"access.log.1", "127.0.0.1 - - [13/Mar/2006:11:49:08 +0100] \"GET / HTTP/1.1\" 200 5\r\n"},
        {"error.log", ""},
    };
    LogServer srv_;
    std::string data_, out_, result_, output_;
};

class CmdRunFtpTest : public CmdRunTest {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override {
        std::string why;
        peers::Peer* server = peers::VsftpdPeers::get().plain(why);
        if (!server) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        CmdRunTest::SetUp();
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        srv_ = LogServer{.scheme = "ftp",
                         .group = "FTP",
                         .user = setup.user,
                         .password = setup.password,
                         .work = setup.work,
                         .uid = setup.uid,
                         .gid = setup.gid,
                         .port = server->port()};
    }
};

TEST_F(CmdRunFtpTest, RegisterAndUnregister) {
    const std::string logs = make_logs();
    reg(logs);
    unreg();
    // Once gone, a download fails at once and says so in the result file.
    EXPECT_EQ(tvx("CP \"/Result=" + result_ + "\" /Binary \"" + source() + logs + "/*\" \"" + out_ +
                  "/\""),
              1);
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nInvalid data source.");
}

// The source "<folder>/*" names every entry of the folder; they land in the local folder itself.
TEST_F(CmdRunFtpTest, DownloadEveryLogOfTheSet) {
    const std::string logs = make_logs();
    reg(logs);
    ASSERT_EQ(cp(logs), 0) << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    expect_logs_downloaded();
    unreg();
}

class CmdRunSftpTest : public CmdRunTest {
protected:
    void SetUp() override {
        std::string why;
        if (!setup_.prepare(why)) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        sshd_ = peers::Peer::start(peers::sshd_spec(setup_, peers::SshdConfig::kDefaults), why);
        if (!sshd_) {
            if (peers::in_ci()) FAIL() << "peer did not start: " << why;
            GTEST_SKIP() << "peer did not start: " << why;
        }
        CmdRunTest::SetUp();
        srv_ = LogServer{.scheme = "sftp",
                         .group = "SFtp",
                         .user = setup_.user,
                         .password = setup_.password,
                         .work = setup_.work,
                         .uid = setup_.uid,
                         .gid = setup_.gid,
                         .port = sshd_->port()};
    }

    // The server's host keys in the data folder's store of trusted keys, as a user who once
    // answered "always trust this server" has them.
    void trust_server() {
        const std::string store_file = user_dir() + "/trusted-pks.bin";
        ASSERT_TRUE(KT_File::set_path(KT_PATH_TRUST_KEYS, ku(store_file)));
        std::string why;
        EXPECT_TRUE(peers::trust_sshd_keys(setup_, srv_.port, why)) << why;
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        ASSERT_TRUE(std::filesystem::exists(store_file));
    }

    // The connections the server has accepted so far (its log's lines "Connection from <address>
    // port <port> on <address> port <port> ...").
    std::size_t connections() const {
        std::istringstream log(peers::sshd_log(*sshd_));
        std::size_t n = 0;
        for (std::string line; std::getline(log, line);)
            n += line.rfind("Connection from ", 0) == 0 && line.find(" on ") != std::string::npos;
        return n;
    }

    // The connections so far once every one of them has been logged as closed, waited for up to
    // 10 s: the peer's start made one (its readiness probe), which a child of sshd logs, possibly
    // after the test has begun.
    std::size_t settled_connections() const {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            std::istringstream log(peers::sshd_log(*sshd_));
            std::size_t opened = 0, closed = 0;
            for (std::string line; std::getline(log, line);) {
                opened += line.rfind("Connection from ", 0) == 0 &&
                          line.find(" on ") != std::string::npos;
                closed += line.rfind("Connection closed by ", 0) == 0;
            }
            if ((opened > 0 && opened == closed) || std::chrono::steady_clock::now() > limit)
                return opened;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    peers::SshdSetup setup_;
    std::unique_ptr<peers::Peer> sshd_;
};

// A program that cannot ask refuses a server whose key it does not know, at the first
// connection (every later one would be refused too); once the key is among the trusted ones the
// same download goes through.
TEST_F(CmdRunSftpTest, DownloadEveryLogOfTheSetFromATrustedServer) {
    const std::string logs = make_logs();
    reg(logs);
    const std::size_t before = settled_connections();
    EXPECT_EQ(cp(logs), 1) << output_;
    EXPECT_EQ(connections() - before, 1u) << "the refused server was connected to again";
    const std::string refused = result();
    EXPECT_EQ(refused.rfind("1.0\r\n0\r\nError\r\n", 0), 0u) << refused;
    EXPECT_FALSE(std::filesystem::exists(out_ + "/access.log"));

    trust_server();
    ASSERT_EQ(cp(logs), 0) << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    expect_logs_downloaded();
    unreg();
}

}  // namespace
