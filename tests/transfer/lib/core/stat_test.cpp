/*
 * Checks the error reporting classes: KT_Stat, a success flag that logs its source location when
 * it turns false, the levels of KT_LogMan, and KT_ErrHandler, which formats messages and passes
 * them to process_err. LogCapture collects the lines written, at the log level it is given.
 * KT_LogMan is a singleton, so its level is state that the tests share. Recorder stands in for a
 * real handler and also notices when two reports overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "core/kt_err_handler.h"
#include "core/kt_stat.h"
#include "log_capture.h"

namespace stat_test {

// The first false writes the line and marks the status as reported. Going back to true does not
// clear that mark, so the last false is silent as well.
TEST(KtStat, LogsOnlyTheFirstFailure) {
    LogCapture log;
    KT_Stat st(KT_Stat::KT_StatInit{}, "dir/sub/unit.cpp", 17);
    EXPECT_TRUE(st);
    st = false;
    st = false;
    st = true;
    st = false;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "WARN Error indicator: unit.cpp, line: 17");
}

TEST(KtStat, FalseAtConstructionLogs) {
    LogCapture log;
    KT_Stat st(false, "a.cpp", 3);
    EXPECT_FALSE(st);
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST(KtStat, CopiesNeverLogAndAssignmentUsesReceiverLocation) {
    LogCapture log;
    KT_Stat failed(false, "first.cpp", 1);
    // Building failed has already logged its own line, which must not count against the copies.
    log.clear();
    KT_Stat copy(failed);
    EXPECT_FALSE(copy);
    copy = false;
    EXPECT_TRUE(log.lines().empty());
    KT_Stat fresh(KT_Stat::KT_StatInit{}, "second.cpp", 2);
    // fresh has not reported yet, so taking over a failure logs once, with the location of fresh
    // and not that of failed.
    fresh = failed;
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], "WARN Error indicator: second.cpp, line: 2");
}

TEST(KtStat, FileNameIsBaseNameCutTo31) {
    struct Row {
        const char* path;
        const char* file;
    };
    // Both kinds of slash end a folder name, and the name left is cut after 31 characters, without
    // its extension if need be.
    const Row rows[] = {
        {"C:\\src\\lib\\file.cpp", "file.cpp"},
        {"/work/src/file.cpp", "file.cpp"},
        {"a_very_long_source_file_name_that_goes_on.cpp", "a_very_long_source_file_name_th"},
        {"", ""},
    };
    for (const auto& r : rows) {
        KT_Stat st(KT_Stat::KT_StatInit{}, r.path, 1);
        EXPECT_STREQ(st.file(), r.file);
    }
}

// An empty file name or a negative line number gives no location to print. The status counts as
// reported, so a later false stays silent too.
TEST(KtStat, WithoutLocationMarksReportedSilently) {
    LogCapture log;
    KT_Stat st(false, "", 5);
    EXPECT_TRUE(st.reported());
    KT_Stat st2(false, "x.cpp", -1);
    EXPECT_TRUE(st2.reported());
    EXPECT_TRUE(log.lines().empty());
}

// The levels rise from OFF through CORE and INFO to WARN, and a line is written when its level is
// not above the current one. At INFO a warning is therefore dropped.
TEST(KtStat, BelowWarnLevelNothingIsWritten) {
    LogCapture log(KT_LOG_INFO);
    KT_Stat st(false, "x.cpp", 1);
    EXPECT_TRUE(log.lines().empty());
}

TEST(KtLog, Levels) {
    LogCapture log(KT_LOG_OFF);
    auto& man = KT_LogMan::singleton();
    man.log(KT_LOG_WARN, u"warn");
    man.log(KT_LOG_CORE, u"core");
    man.set_log_level(KT_LOG_INFO);
    man.log(KT_LOG_WARN, u"warn2");
    man.log(KT_LOG_INFO, u"info");
    man.set_log_level(KT_LOG_WARN);
    man.log(KT_LOG_INFO, u"info2");
    man.log(static_cast<KT_LOG_LEVEL>(9), u"bad level");
    man.log(KT_LOG_CORE, u"");
    // At OFF even the CORE line is dropped. Each later change of level announces itself as CORE,
    // warn2 is above INFO, and the unknown level 9 and the empty text write nothing.
    const std::vector<std::string> expected = {
        "CORE core",  "CORE Setting log level to: INFO.",
        "INFO info",  "CORE Setting log level to: WARN.",
        "INFO info2",
    };
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(KT_LogMan::log_level_str(static_cast<KT_LOG_LEVEL>(6)), nullptr);
}

TEST(KtLog, CoreToOffWritesNothing) {
    auto& man = KT_LogMan::singleton();
    LogCapture log(KT_LOG_CORE);
    // Drops anything captured while the level was being set, so that the next check sees the
    // change to OFF alone.
    log.clear();
    man.set_log_level(KT_LOG_OFF);
    EXPECT_TRUE(log.lines().empty());
    // Going from INFO to OFF is announced, while going from CORE to OFF was not, so exactly one
    // such line is found.
    man.set_log_level(KT_LOG_INFO);
    man.set_log_level(KT_LOG_OFF);
    EXPECT_EQ(log.count_containing("Setting log level to: OFF."), 1u);
}

// Keeps what it is given and has no lock of its own: got and overlapped are plain members that
// rely on the base class calling process_err for one report at a time.
class Recorder : public KT_ErrHandler {
public:
    std::vector<std::pair<int, std::string>> got;
    std::atomic<int> inside{0};
    bool overlapped = false;

protected:
    void process_err(unsigned char code, const KT_String& text) override {
        // fetch_add returns the count before the increment, so anything but 0 means another thread
        // is still inside.
        if (inside.fetch_add(1) != 0) overlapped = true;
        got.emplace_back(code, u8(text));
        inside.fetch_sub(1);
    }
};

TEST(KtErrHandler, FormatsAndForwards) {
    Recorder r;
    r.set_err(2, u"invalid name '%s' (%d)", u"x/y", 3);
    r.set_err(1, KT_String(u"plain"));
    ASSERT_EQ(r.got.size(), 2u);
    EXPECT_EQ(r.got[0], (std::pair<int, std::string>{2, "invalid name 'x/y' (3)"}));
    EXPECT_EQ(r.got[1], (std::pair<int, std::string>{1, "plain"}));
}

TEST(KtErrHandler, LongTextIsCut) {
    Recorder r;
    const std::u16string big(5000, u'a');
    r.set_err(1, u"%s", big);
    ASSERT_EQ(r.got.size(), 1u);
    // The text is cut at kMaxText and still delivered, so a message that is too long is not lost.
    EXPECT_EQ(r.got[0].second.size(), KT_ErrHandler::kMaxText);
}

TEST(KtErrHandler, SerialisesReportsFromThreads) {
    Recorder r;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&r, t] {
            for (int i = 0; i < 200; ++i) r.set_err(1, u"t%d i%d", t, i);
        });
    }
    for (auto& th : threads) th.join();
    // 4 threads with 200 reports each: none may be lost, and none may run inside another.
    EXPECT_EQ(r.got.size(), 800u);
    EXPECT_FALSE(r.overlapped);
}

TEST(KtErrHandler, LastErr) {
    // errno may still hold a value from earlier calls, so it is cleared before the case without an
    // error.
    errno = 0;
    EXPECT_TRUE(KT_ErrHandler::last_err().empty());
    errno = ENOENT;
    const KT_String text = KT_ErrHandler::last_err();
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text, text.trim());
    // last_err also resets errno, so a second call would not report the same error again.
    EXPECT_EQ(errno, 0);
}

}  // namespace stat_test
