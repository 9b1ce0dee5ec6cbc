// The log analyser's three commands (with the server's folder as an absolute path: the test
// server does not confine its account to its home folder), each in a process of its own as the
// analyser starts the client, run through tvx-run against vsftpd: REG files the log set's data
// source below the FTP group, CP downloads every log of the set's folder and the request writes the
// result file, UNREG removes the data source again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "peer_rig.h"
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

class CmdRunTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { peers::VsftpdPeers::release(); }

    void SetUp() override {
        std::string why;
        server_ = peers::VsftpdPeers::get().plain(why);
        if (!server_) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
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
        return peers::run_program({TVX_RUN_EXE, "--data", data_ + "/user", "--timeout", "60", line},
                                  &output_);
    }
    std::string result() {
        std::string text = file_text(result_);
        std::filesystem::remove(result_);
        return text;
    }
    std::string ds_file() { return lower(file_text(data_ + "/user/tarvex.ds")); }
    // The log set's folder on the server with its files.
    std::string make_logs() {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        const std::string logs = setup.work + "/logs";
        std::filesystem::create_directory(logs);
        for (const auto& [name, content] : files_) std::ofstream(logs + "/" + name) << content;
        for (const auto& p : std::filesystem::recursive_directory_iterator(logs))
            EXPECT_EQ(::chown(p.path().c_str(), setup.uid, setup.gid), 0);
        EXPECT_EQ(::chown(logs.c_str(), setup.uid, setup.gid), 0);
        return logs;
    }
    // The analyser's registration of the log set.
    void reg(const std::string& logs) {
        const peers::VsftpdSetup& setup = peers::VsftpdPeers::get().setup();
        ASSERT_EQ(tvx("reg \"/Result=" + result_ + "\" /NoInfo /RdOnly /UseNew \"ftp://" +
                      setup.user + ":" + setup.password + "@127.0.0.1:" +
                      std::to_string(server_->port()) + logs + "\" \"Logvane|Website3|LogSet1|\""),
                  0)
            << output_;
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        const std::string ds = ds_file();
        EXPECT_NE(ds.find("node: type = ftp name = tarvex|ftp|logvane|website3|logset1"),
                  std::string::npos)
            << ds;
        EXPECT_NE(ds.find("set default_path " + lower(logs)), std::string::npos) << ds;
        EXPECT_EQ(ds.find(lower(setup.password)), std::string::npos) << "stored enciphered";
    }
    void unreg() {
        ASSERT_EQ(tvx("Unreg \"/Result=" + result_ + "\" /NoInfo \"" + kSource + "\""), 0)
            << output_;
        EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
        EXPECT_EQ(ds_file().find("logset1"), std::string::npos);
    }

    static constexpr const char* kSource = "tarvex://FTP|Logvane|Website3|LogSet1|";
    const std::vector<std::pair<std::string, std::string>> files_ = {
        {"access.log", std::string(200000, 'a') + "\n"},
        {"access.log.1", "127.0.0.1 - - [13/Mar/2006:11:49:08 +0100] \"GET / HTTP/1.1\" 200 5\r\n"},
        {"error.log", ""},
    };
    peers::Peer* server_ = nullptr;
    std::string data_, out_, result_, output_;
};

TEST_F(CmdRunTest, RegisterAndUnregister) {
    const std::string logs = make_logs();
    reg(logs);
    unreg();
    // Once gone, a download fails at once and says so in the result file.
    EXPECT_EQ(tvx("CP \"/Result=" + result_ + "\" /Binary \"" + kSource + logs + "/*\" \"" + out_ +
                  "/\""),
              1);
    EXPECT_EQ(result(), "1.0\r\n0\r\nError\r\nInvalid data source.");
}

// The source "<folder>/*" names every entry of the folder; they land in the local folder itself.
TEST_F(CmdRunTest, DownloadEveryLogOfTheSet) {
    const std::string logs = make_logs();
    reg(logs);
    ASSERT_EQ(tvx("CP \"/Result=" + result_ + "\" /Binary /SkipSz /Force \"" + kSource + logs +
                  "/*\" \"" + out_ + "/\""),
              0)
        << output_;
    EXPECT_EQ(result(), "1.0\r\n1\r\nReady\r\n");
    for (const auto& [name, content] : files_)
        EXPECT_TRUE(file_text(out_ + "/" + name) == content) << name << " differs or is missing";
    unreg();
}

}  // namespace
