// An SFTP download from OpenSSH's sshd, interrupted part-way and resumed, as the transfer client
// runs one: a data-source file manager answers the trust and login questions, the SFTP manager
// connects on demand, and the sub-journal writes the local file itself, so the resumed transfer
// starts at the local file's size. The result must equal the server's file byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/kt_file_data.h"
#include "core/kt_stoppable.h"
#include "core/kt_trans_log_cp.h"
#include "net/kt_session.h"
#include "sftp_client.h"
#include "sshd_peer.h"

namespace {

using sftptest::Client;
using sftptest::read_file;

// How a transfer is broken off once some of it has arrived.
struct Interruption {
    const char* name;
    // Breaks off the transfer that the client runs on `sshd`.
    std::function<void(Client& client, const peers::Peer& sshd)> act;
    // The program starts again before resuming (a new file manager and connection).
    bool restart;
};

class SftpResumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!setup_.prepare(why)) {
            if (peers::in_ci()) FAIL() << why;
            GTEST_SKIP() << why;
        }
        local_ = peers::temp_dir("e2e-local");
    }
    void TearDown() override {
        KT_Session::set_bwt_speed_in(0);
        peers::remove_tree(local_);
    }

    // Downloads the remote file into the local one from the local file's size, with `watch`
    // running beside the transfer; true when the download completed.
    static bool download(Client& c, const std::string& remote, const std::string& local,
                         const std::function<void(KT_TransLogCp&)>& watch = nullptr) {
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), log->size(), log.get(), nullptr);
        std::thread watcher;
        if (watch) watcher = std::thread([&] { watch(*log); });
        const bool done = c.run(get);
        if (watcher.joinable()) watcher.join();
        return done;
    }

    peers::SshdSetup setup_;
    sftptest::KeyStoreScope store_;
    std::string local_;
};

TEST_F(SftpResumeTest, InterruptedDownloadResumesByteExact) {
    const std::string content = sftptest::random_bytes(24 * 1000 * 1000, 7);
    const std::string remote = setup_.work + "/e2e.bin";
    std::ofstream(remote, std::ios::binary) << content;
    setup_.give(remote);
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));

    const Interruption cases[] = {
        {.name = "the user stops the transfer",
         .act = [](Client& c, const peers::Peer&) { c.parent.stop(KT_STOP_1); },
         .restart = false},
        {.name = "the connection drops",
         .act = [](Client&, const peers::Peer& peer) { peers::sshd_kill_connections(peer); },
         .restart = true},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = local_ + "/" + std::to_string(&c - cases);
        auto client = std::make_unique<Client>(sshd->port(), setup_.user, setup_.password);
        // Slow enough that the interruption comes half-way.
        KT_Session::set_bwt_speed_in(8.0 * 1000 * 1000);
        const bool done = download(*client, remote, local, [&](KT_TransLogCp& log) {
            ASSERT_TRUE(
                nettest::eventually([&] { return log.progress_pos() > 2 * 1000 * 1000; }, 20000));
            c.act(*client, *sshd);
        });
        KT_Session::set_bwt_speed_in(0);
        EXPECT_FALSE(done);
        const std::string part = read_file(local);
        ASSERT_GT(part.size(), 0u);
        ASSERT_LT(part.size(), content.size());
        EXPECT_TRUE(part == content.substr(0, part.size())) << "the kept part is exact";

        if (c.restart) {
            client = std::make_unique<Client>(sshd->port(), setup_.user, setup_.password);
        } else {
            client->parent.stop_reset();
        }
        ASSERT_TRUE(download(*client, remote, local)) << client->error();
        EXPECT_EQ(sftptest::sha256(read_file(local)), sftptest::sha256(content));
    }
}

}  // namespace
