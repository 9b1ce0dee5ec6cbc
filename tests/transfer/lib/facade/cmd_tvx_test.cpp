// The command processor over the real top-level object: local requests made from command lines
// run to their end and write the result file, and a factory that makes no request has its
// reason written into the result file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "facade/kt_cmd_proc.h"
#include "tvx_fixture.h"

namespace cmd_tvx_test {

namespace fs = std::filesystem;
using tvx_test::eventually;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CmdTvx : public tvx_test::TvxTest {
protected:
    bool run(const std::string& line) { return proc_->run(ku(line)); }
    // Stops request processing (polled, as the host does).
    void stop() {
        for (int i = 0; i < 200 && !tvx_->stop(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drain();
    }
    void SetUp() override {
        TvxTest::SetUp();
        proc_ = std::make_unique<KT_CmdProc>(*tvx_);
        result_ = root_ + "/result.txt";
    }
    void TearDown() override {
        proc_.reset();
        TvxTest::TearDown();
    }

    std::unique_ptr<KT_CmdProc> proc_;
    std::string result_;
};

TEST_F(CmdTvx, LocalCopyAndFolderCommandsRunToTheirEnd) {
    ASSERT_TRUE(tvx_->start());
    const std::string src = root_ + "/src";
    const std::string dst = root_ + "/dst";
    fs::create_directories(src);
    fs::create_directories(dst);
    std::ofstream(src + "/a.log") << "first";
    std::ofstream(src + "/b.log") << "second";

    ASSERT_TRUE(run("CP \"/Result=" + result_ + "\" /Binary /Force \"" + src + "/*\" " + dst));
    EXPECT_NE(proc_->id_new(), 0u);
    EXPECT_TRUE(eventually([&] {
        pump();
        return file_text(result_) == "1.0\r\n1\r\nReady\r\n";
    })) << file_text(result_);
    EXPECT_EQ(file_text(dst + "/a.log"), "first");
    EXPECT_EQ(file_text(dst + "/b.log"), "second");

    ASSERT_TRUE(run("MKDIR /NOINFO " + dst + "/made/deep"));
    EXPECT_TRUE(eventually([&] {
        pump();
        return fs::is_directory(dst + "/made/deep");
    }));
    ASSERT_TRUE(run("RM /NOINFO /FORCE " + dst + "/made"));
    EXPECT_TRUE(eventually([&] {
        pump();
        return !fs::exists(dst + "/made");
    }));
    stop();
}

TEST_F(CmdTvx, AFactoryThatMakesNoRequestWritesItsReason) {
    // A server path that climbs above its root is no source (nothing connects for it).
    EXPECT_FALSE(run("CP \"/Result=" + result_ + "\" ftp://h/../a " + root_));
    EXPECT_EQ(proc_->id_new(), 0u);
    EXPECT_EQ(file_text(result_), "1.0\r\n0\r\nError\r\nInvalid source file name /../a.");
    drain();
}

}  // namespace cmd_tvx_test
