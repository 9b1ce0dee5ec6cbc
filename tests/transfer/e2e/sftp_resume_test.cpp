// An SFTP download from OpenSSH's sshd, interrupted part-way and resumed, as the transfer client
// runs one: a data-source file manager answers the trust and login questions, the SFTP manager
// connects on demand, and the sub-journal writes the local file itself, so the resumed transfer
// starts at the local file's size. The result must equal the server's file byte for byte.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/kt_file.h"
#include "core/kt_file_data.h"
#include "core/kt_informer.h"
#include "core/kt_stoppable.h"
#include "core/kt_trans_log_cp.h"
#include "core/kt_utf8.h"
#include "datasources/kt_file_man.h"
#include "net/kt_session.h"
#include "peer_rig.h"
#include "sftp/kt_sftp_man.h"
#include "sftp/kt_sftp_trans.h"
#include "ssh/kt_ssh_sess.h"
#include "sshd_peer.h"

namespace {

KT_String k(const std::string& s) {
    return utf8_to_str(s.data(), static_cast<std::uint32_t>(s.size()));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string sha256(const std::string& bytes) {
    unsigned char md[32];
    unsigned n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(md), n);
}

std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

bool eventually(const std::function<bool()>& ready, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The user of the client: trusts the server's host key for good and drops the notifications.
class UserInformer : public KT_Informer {
public:
    UserInformer() : KT_Informer(false) {}
    void send(KT_Msg* msg) override { std::unique_ptr<KT_Msg> dropped(msg); }
    KT_ANS prompt(const KT_String&, KT_ANS, KT_ASK, void*) override { return KT_ANS_YES_ALL; }
};

class KeepErrors : public KT_ErrHandler {
public:
    std::string last;

protected:
    void process_err(unsigned char, const KT_String& text) override {
        last = kt_utf8_from_utf16(text.data(), text.length());
    }
};

// One data source of the client: its file manager and its SFTP manager.
struct DataSource {
    DataSource(std::uint16_t port, const peers::SshdSetup& setup) : fm(&informer, KT_FileManId{}) {
        man.set_informer(&informer);
        man.set_file_man(&fm);
        man.set_tmout(20000);
        man.set_conn_params(KT_String(), KT_ProxyOptsSsh(), k("127.0.0.1:" + std::to_string(port)));
        man.set_login_data(KT_SshLoginData(k(setup.user), k(setup.password)));
    }
    ~DataSource() { man.close_all(); }

    UserInformer informer;
    KT_FileMan fm;
    KT_SftpMan man;
};

// How a transfer is broken off once some of it has arrived.
struct Interruption {
    const char* name;
    // Stops the transfer that `parent` runs on `sshd`.
    std::function<void(KT_Stoppable& parent, const peers::Peer& sshd)> act;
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
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, k(local_ + "/trusted-pks.bin"));
        KT_SshSess::man_key().clear();
        KT_Informer::set_interactive(true);
    }
    void TearDown() override {
        KT_Session::set_bwt_speed_in(0);
        KT_Informer::set_interactive(false);
        KT_SshSess::man_key().clear();
        (void)KT_File::set_path(KT_PATH_TRUST_KEYS, KT_String());
        peers::remove_tree(local_);
    }

    // Downloads the remote file into the local one from the local file's size; true when the
    // download completed.
    static bool download(DataSource& ds, KT_Stoppable& parent, const std::string& remote,
                         const std::string& local, KeepErrors& eh,
                         const std::function<void(KT_TransLogCp&)>& watch = nullptr) {
        auto log = KT_TransLogCp::local(k(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, k(remote), log->size(), log.get(), nullptr);
        std::thread watcher;
        if (watch) watcher = std::thread([&] { watch(*log); });
        (void)ds.man.exec(&eh, get, &parent);
        if (watcher.joinable()) watcher.join();
        return get.executed();
    }

    peers::SshdSetup setup_;
    std::string local_;
};

TEST_F(SftpResumeTest, InterruptedDownloadResumesByteExact) {
    const std::string content = random_bytes(24 * 1000 * 1000, 7);
    const std::string remote = setup_.work + "/e2e.bin";
    std::ofstream(remote, std::ios::binary) << content;
    setup_.give(remote);
    PEER_START(sshd, peers::sshd_spec(setup_, peers::SshdConfig::kDefaults));

    const Interruption cases[] = {
        {.name = "the user stops the transfer",
         .act = [](KT_Stoppable& parent, const peers::Peer&) { parent.stop(KT_STOP_1); },
         .restart = false},
        {.name = "the connection drops",
         .act = [](KT_Stoppable&, const peers::Peer& peer) { peers::sshd_kill_connections(peer); },
         .restart = true},
    };
    for (const Interruption& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string local = local_ + "/" + std::to_string(&c - cases);
        auto ds = std::make_unique<DataSource>(sshd->port(), setup_);
        {
            // Slow enough that the interruption comes half-way.
            KT_Session::set_bwt_speed_in(8.0 * 1000 * 1000);
            KT_Stoppable parent;
            KeepErrors eh;
            const bool done = download(*ds, parent, remote, local, eh, [&](KT_TransLogCp& log) {
                ASSERT_TRUE(
                    eventually([&] { return log.progress_pos() > 2 * 1000 * 1000; }, 20000));
                c.act(parent, *sshd);
            });
            KT_Session::set_bwt_speed_in(0);
            EXPECT_FALSE(done);
        }
        const std::string part = read_file(local);
        ASSERT_GT(part.size(), 0u);
        ASSERT_LT(part.size(), content.size());
        EXPECT_TRUE(part == content.substr(0, part.size())) << "the kept part is exact";

        if (c.restart) ds = std::make_unique<DataSource>(sshd->port(), setup_);
        KT_Stoppable parent;
        KeepErrors eh;
        ASSERT_TRUE(download(*ds, parent, remote, local, eh)) << eh.last;
        EXPECT_EQ(sha256(read_file(local)), sha256(content));
    }
}

}  // namespace
