#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>

#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "log_capture.h"

namespace {

// The test environment has started the library once; a second start and stop pair is counted by
// Xerces-C, so the library stays usable afterwards.
TEST(KtInit, StartAndStopLines) {
    LogCapture log(KT_LOG_INFO);
    log.clear();
    ASSERT_TRUE(kt_init(u"C.UTF-8"));
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
    EXPECT_TRUE(kt_cleanup());
    const std::vector<std::string> expected = {"INFO Program started.", "INFO Program terminated."};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(KT_Thread::man().threads(), 0u) << "kt_cleanup ends the pooled threads";
}

TEST(KtInit, QuietBelowInfo) {
    LogCapture log(KT_LOG_ERROR);
    log.clear();
    ASSERT_TRUE(kt_init(u"C.UTF-8"));
    EXPECT_TRUE(kt_cleanup());
    EXPECT_TRUE(log.lines().empty());
}

TEST(KtInit, ThreadHelpersCanRunOnAnyThread) {
    std::thread t([] {
        kt_ssl_thr_init();
        kt_ssl_thr_cleanup();
    });
    t.join();
    SUCCEED();
}

}  // namespace
