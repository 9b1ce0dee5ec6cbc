// Names of an FTP server that refuses OPTS UTF8 ON, through tvx-run as a user runs it: the
// scripted data peer lists one name as UTF-8 bytes and one as an 8-bit byte that is no UTF-8. A
// download makes the local names as they read (UTF-8 on this platform) and asks for each file by
// the bytes it was listed with, on whichever connection; an upload of a local name sends its
// UTF-8 bytes. The peer's record of the commands shows the bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftp_data_peers.h"
#include "peer_rig.h"

namespace ftp_names_test {

namespace fs = std::filesystem;

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
    std::size_t n = 0;
    for (const std::string& l : lines) n += l == line;
    return n;
}

class FtpNamesTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = peers::temp_dir("e2e-ftp-names"); }
    void TearDown() override {
        if (!dir_.empty()) peers::remove_tree(dir_);
    }
    int tvx(const std::string& line) {
        output_.clear();
        return peers::run_program({TVX_RUN_EXE, "--data", dir_ + "/user", "--timeout", "60", line},
                                  &output_);
    }

    std::string dir_, output_;
};

TEST_F(FtpNamesTest, AServerWithoutUtf8GetsTheBytesItListedAndUtf8ForNewNames) {
    // "\udcfc" is the byte 0xFC in the peer's listing; the files it keeps from uploads are
    // listed after these lines.
    PEER_START(peer, peers::ftp_data_script_spec(R"({
        "feat": ["UTF8"], "opts_utf8": "504 Command not implemented for that parameter.",
        "size": 1000, "files": {},
        "listing": ["-rw-r--r-- 1 u g 1000 Mar 13 2005 z\u00fcrich access.log",
                    "-rw-r--r-- 1 u g 1000 Mar 13 2005 \udcfc y.log"]})"));
    const std::string server = "ftp://u:p@127.0.0.1:" + std::to_string(peer->port()) + "/";
    const std::string in = dir_ + "/in";
    fs::create_directories(in);
    ASSERT_EQ(tvx("CP /Binary \"" + server + "*.log\" \"" + in + "/\""), 0) << output_;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(in))
        if (e.is_regular_file() && e.file_size() == 1000) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"z\xc3\xbcrich access.log", "\xc3\xbc y.log"}));
    const std::string up = dir_ + "/up";
    fs::create_directories(up);
    std::ofstream(up + "/\xc3\xbc new.log") << "uploaded\n";
    ASSERT_EQ(tvx("CP /Binary \"" + up + "/\xc3\xbc new.log\" \"" + server + "\""), 0) << output_;
    const std::vector<std::string> lines = peers::ftp_data_script_commands(*peer);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    EXPECT_GE(count(lines, "OPTS UTF8 ON"), 1u) << all;
    EXPECT_EQ(count(lines, "RETR /z\xc3\xbcrich access.log"), 1u) << all;
    EXPECT_EQ(count(lines, "RETR /\xfc y.log"), 1u) << all;
    EXPECT_EQ(count(lines, "STOR /\xc3\xbc new.log"), 1u) << all;
}

}  // namespace ftp_names_test
