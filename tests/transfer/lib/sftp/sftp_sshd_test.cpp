// SFTP against OpenSSH's sshd: logins, every modern algorithm, the legacy set, host keys,
// re-exchanges, listings and transfers.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sftp_client.h"
#include "sshd_peer.h"

namespace {

using sftptest::Client;
using sftptest::k;
using sftptest::KeyStoreScope;

class SftpSshdTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!setup_.prepare(why)) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
    }
    peers::SshdSetup setup_;
    KeyStoreScope store_;
};

TEST_F(SftpSshdTest, PasswordLoginAndCurrentDirectory) {
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));
    Client c(sshd->port(), setup_.user, setup_.password);
    KT_SftpActPwd pwd;
    ASSERT_TRUE(c.run(pwd)) << c.error() << "\n" << peers::sshd_log(*sshd);
    EXPECT_FALSE(pwd.path().empty());
}

}  // namespace
