// The retry rule of every protocol: which answers refuse for good, and the pause that grows
// between attempts.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "requests/kt_retry_rule.h"

namespace retry_rule_test {

// Both rules share one signature, so a single table can drive them through a function pointer.
// True means the answer is final and trying again is pointless.
TEST(RetryRule, OnlyARefusalForGoodIsFinal) {
    struct Case {
        const char* name;
        bool (*rule)(unsigned);
        unsigned code;
        bool final;
    };
    // A 4xx code is not enough to be final: 403, 404 and 410 are, while 408, 425 and 429 are left
    // open for another attempt, as are the 5xx codes here.
    const Case cases[] = {
        {"HTTP forbidden", kt_retry::http_final, 403, true},
        {"HTTP not found", kt_retry::http_final, 404, true},
        {"HTTP gone", kt_retry::http_final, 410, true},
        {"HTTP request time-out", kt_retry::http_final, 408, false},
        {"HTTP too early", kt_retry::http_final, 425, false},
        {"HTTP too many requests", kt_retry::http_final, 429, false},
        {"HTTP server error", kt_retry::http_final, 500, false},
        {"HTTP unavailable", kt_retry::http_final, 503, false},
        {"SFTP no such file", kt_retry::sftp_final, 2, true},
        {"SFTP permission denied", kt_retry::sftp_final, 3, true},
        {"SFTP failure", kt_retry::sftp_final, 4, true},
        {"SFTP no connection", kt_retry::sftp_final, 6, false},
        {"SFTP connection lost", kt_retry::sftp_final, 7, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rule(c.code), c.final) << c.name;
    // FTP needs its own table because its rule takes the reply text along with the code.
    struct Ftp {
        unsigned code;
        const char16_t* reply;
        bool final;
    };
    const Ftp replies[] = {
        {550, u"Failed to open file.", true},
        {553, u"Could not create file.", true},
        {450, u"File busy.", false},
        {425, u"Failed to establish connection.", false},
        {426, u"Failure writing network stream.", false},
        // vsftpd failing itself (a data port it could not bind) ends the session: no answer
        // about the file.
        {500, u"OOPS: vsf_sysutil_bind", false},
    };
    for (const Ftp& r : replies) EXPECT_EQ(kt_retry::ftp_final(r.code, r.reply), r.final) << r.code;
    EXPECT_TRUE(kt_retry::local_final(EACCES));
    EXPECT_TRUE(kt_retry::local_final(ENOTDIR));
    EXPECT_FALSE(kt_retry::local_final(ENOSPC)) << "room may come: the copy keeps its data";
    EXPECT_FALSE(kt_retry::local_final(EINTR));
}

TEST(RetryRule, ThePauseDoublesUpToItsCap) {
    struct Case {
        std::uint32_t base;
        std::uint32_t failures;
        std::uint32_t pause;
    };
    // The pause is base * 2^(failures - 1), held at 60: base 3 gives 48 after 5 failures, and the
    // sixth gives 60 instead of 96. The cap never cuts below the base, so 90 stays 90. With no
    // failures or a zero base the pause is 0. The rows with 1000 failures and with the largest
    // base guard against overflow: a doubling that wrapped in 32 bits would give a short pause.
    const Case cases[] = {
        {3, 1, 3},
        {3, 2, 6},
        {3, 5, 48},
        {3, 6, 60},
        {3, 1000, 60},
        {0, 5, 0},
        {3, 0, 0},
        {90, 1, 90},
        {90, 7, 90},
        {40, 2, 60},
        {0xFFFFFFFFu, 3, 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kt_retry::pause_s(c.base, c.failures), c.pause)
            << "base " << c.base << ", failures " << c.failures;
}

}  // namespace retry_rule_test
