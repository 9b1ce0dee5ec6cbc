#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../../../platform/temp_dir.h"
#include "core/kt_file.h"
#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "log_capture.h"

namespace log_test {

namespace fs = std::filesystem;
using platform_test::TempDir;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void touch(const fs::path& path) {
    std::ofstream(path) << "old\n";
}

// A log of its own over a temporary log folder; the sink keeps the test output quiet.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_File::from_native(dir.str())));
        log.set_sink([](void*, KT_LOG_LEVEL, const KT_String&) {}, nullptr);
    }
    void TearDown() override { ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_String())); }
    std::string file() { return KT_File::native(log.file_name()); }

    TempDir dir;
    KT_LogMan log;
};

TEST_F(LogTest, NumbersTheRunsFile) {
    touch(dir.path() / "tarvex.log.2");
    touch(dir.path() / "tarvex.log.7");
    touch(dir.path() / "tarvex.log.77x");
    fs::create_directory(dir.path() / "tarvex.log.9");
    log.log(KT_LOG_CORE, u"first");
    EXPECT_EQ(file(), dir.str("tarvex.log.8"));
    log.log(KT_LOG_CORE, u"second");
    const std::string text = read_bytes(file());
    EXPECT_NE(text.find("   [CORE] \tfirst\n"), std::string::npos);
    EXPECT_NE(text.find("   [CORE] \tsecond\n"), std::string::npos);
    EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LogTest, EmptyFolderStartsAtOne) {
    log.log(KT_LOG_CORE, u"x");
    EXPECT_EQ(file(), dir.str("tarvex.log.1"));
}

TEST_F(LogTest, LevelOffWritesOnlyCoreLines) {
    log.set_log_level(KT_LOG_OFF);
    EXPECT_TRUE(log.file_name().empty()) << "CORE to OFF writes nothing";
    log.log(KT_LOG_WARN, u"warn line");
    log.log(KT_LOG_ERROR, u"error line");
    log.log(KT_LOG_CORE, u"core line");
    log.set_log_level(KT_LOG_INFO);
    log.log(KT_LOG_WARN, u"warn at info");
    log.log(KT_LOG_INFO, u"info at info");
    const std::string text = read_bytes(file());
    EXPECT_EQ(text.find("warn"), std::string::npos);
    EXPECT_EQ(text.find("error line"), std::string::npos);
    EXPECT_NE(text.find("core line"), std::string::npos);
    EXPECT_NE(text.find("[CORE] \tSetting log level to: INFO."), std::string::npos);
    EXPECT_NE(text.find("[INFO] \tinfo at info"), std::string::npos);
}

TEST_F(LogTest, NoFolderNoLine) {
    ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_String()));
    KT_Informer informer(false);
    ASSERT_TRUE(log.add_log_target(KT_LogTargetStd(informer)));
    log.log(KT_LOG_CORE, u"nowhere");
    EXPECT_TRUE(log.file_name().empty());
    EXPECT_EQ(informer.pop(), nullptr);
}

TEST_F(LogTest, LateTargetGetsTheTailThenLiveLines) {
    log.set_log_level(KT_LOG_DEBUG);
    const std::u16string filler(200, u'x');
    for (int i = 0; i < 13000; ++i) log.log_format(KT_LOG_DEBUG, u"line %05d %s", i, filler);
    ASSERT_GT(fs::file_size(file()), 3u << 20) << "a file of over 3 MB";
    KT_Informer informer(false);
    ASSERT_TRUE(log.add_log_target(KT_LogTargetStd(informer)));
    ASSERT_TRUE(log.add_log_target(KT_LogTargetStd(informer))) << "replaces the first copy";
    KT_Informer::destroy(informer.pop());
    KT_Msg* replay = informer.pop();
    ASSERT_NE(replay, nullptr);
    const auto* r = static_cast<const KT_MsgLog*>(replay);
    EXPECT_TRUE(r->init());
    const std::string text = u8(r->msg());
    EXPECT_LE(text.size(), (1u << 20) + (1u << 20) / 200);
    EXPECT_GT(text.size(), 1000000u);
    EXPECT_NE(text.find("[DEBUG] \tline "), std::string::npos);
    EXPECT_EQ(text.find("line 00000"), std::string::npos) << "only the tail";
    const std::size_t first_end = text.find("\r\n");
    EXPECT_NE(text.substr(0, first_end).find("   [DEBUG] \tline "), std::string::npos)
        << "starts at a line start";
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_NE(text.find("line 12999"), std::string::npos);
    KT_Informer::destroy(replay);

    log.log(KT_LOG_INFO, u"live");
    KT_Msg* live = informer.pop();
    ASSERT_NE(live, nullptr);
    const auto* l = static_cast<const KT_MsgLog*>(live);
    EXPECT_FALSE(l->init());
    EXPECT_EQ(l->level(), KT_LOG_INFO);
    EXPECT_EQ(u8(l->msg()).substr(u8(l->msg()).size() - 14), "[INFO] \tlive\r\n");
    KT_Informer::destroy(live);
    EXPECT_EQ(informer.pop(), nullptr) << "one copy registered";
    ASSERT_TRUE(log.rm_log_target(KT_LogTargetStd(informer)));
    log.log(KT_LOG_INFO, u"after removal");
    EXPECT_EQ(informer.pop(), nullptr);
}

TEST_F(LogTest, DeletesOldFilesButNeverThisRunsOrOthers) {
    touch(dir.path() / "tarvex.log.3");
    touch(dir.path() / "tarvex.log.4");
    touch(dir.path() / "notes.txt");
    fs::last_write_time(dir.path() / "tarvex.log.3",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 40));
    log.log(KT_LOG_CORE, u"this run");
    log.set_log_del(30);
    EXPECT_FALSE(fs::exists(dir.path() / "tarvex.log.3"));
    EXPECT_TRUE(fs::exists(dir.path() / "tarvex.log.4")) << "newer than 30 days";
    fs::last_write_time(dir.path() / "tarvex.log.4",
                        fs::file_time_type::clock::now() - std::chrono::seconds(5));
    fs::last_write_time(file(), fs::file_time_type::clock::now() - std::chrono::seconds(5));
    log.set_log_del(0);
    EXPECT_FALSE(fs::exists(dir.path() / "tarvex.log.4"));
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_TRUE(fs::exists(dir.path() / "notes.txt"));
}

TEST(KtLogMask, Secrets) {
    struct Row {
        const char16_t* in;
        const char* out;
    };
    const Row rows[] = {
        {u"[12] <<< PASS hunter2", "[12] <<< PASS ***"},
        {u"pass  hunter2\r\nNOOP", "pass  ***\r\nNOOP"},
        {u"PASV", "PASV"},
        {u"<<< Authorization: Basic dXNlcjpwYXNz", "<<< Authorization: ***"},
        {u"Proxy-Authorization: Digest x=1", "Proxy-Authorization: ***"},
        {u"get ftp://anna:s3cret@host/a.log", "get ftp://anna:***@host/a.log"},
        {u"http://host:8080/x?a=b@c", "http://host:8080/x?a=b@c"},
        {u"sftp://anna@host/", "sftp://anna@host/"},
        {u"COMPASS heading", "COMPASS heading"},
    };
    for (const auto& r : rows) EXPECT_EQ(u8(KT_LogMan::mask_secrets(KT_String(r.in))), r.out);
}

TEST(KtLogMask, AppliedToEveryLine) {
    LogCapture capture(KT_LOG_DEBUG);
    KT_LogMan::singleton().log_format(KT_LOG_DEBUG, u"[%lu] %s", 7ul, u"<<< PASS topsecret");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "DEBUG [7] <<< PASS ***");
}

}  // namespace log_test
