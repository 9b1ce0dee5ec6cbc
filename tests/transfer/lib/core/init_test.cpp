#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <string>
#include <thread>

#include <openssl/err.h>
#include <openssl/rand.h>

#include "core/kt_init.h"
#include "core/kt_thread.h"
#include "log_capture.h"

namespace init_test {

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

// On a thread the library did not create: after kt_ssl_thr_init the random generator serves
// bytes, and kt_ssl_thr_cleanup frees the thread's OpenSSL state, its error queue included.
TEST(KtInit, ThreadHelpersCanRunOnAnyThread) {
    bool random_ok = false;
    bool error_queued = false;
    bool queue_freed = false;
    std::thread t([&] {
        kt_ssl_thr_init();
        unsigned char bytes[16] = {};
        random_ok = RAND_status() == 1 && RAND_bytes(bytes, sizeof bytes) == 1;
        ERR_raise(ERR_LIB_USER, 1);
        error_queued = ERR_peek_error() != 0;
        kt_ssl_thr_cleanup();
        queue_freed = ERR_peek_error() == 0;
    });
    t.join();
    EXPECT_TRUE(random_ok);
    EXPECT_TRUE(error_queued);
    EXPECT_TRUE(queue_freed);
}

// The programs' start-up helper sets SIGPIPE to ignored (so a write to a closed pipe answers
// EPIPE); the test puts the previous disposition back.
TEST(KtInit, IgnoreSigpipe) {
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &before), 0);
    ASSERT_TRUE(kt_ignore_sigpipe());
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGPIPE, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    errno = 0;
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    ASSERT_EQ(sigaction(SIGPIPE, &before, nullptr), 0);
}

}  // namespace init_test
