// SFTP against python3-asyncssh peers (tests/transfer/peers/ssh/): the old ciphers and
// pre-authentication zlib that sshd no longer offers, short replies, a growing file, a server
// that stops answering, STATUS 3 without a message, and hostile replies and packets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "sftp_client.h"

namespace sftp_asyncssh_test {

using sftptest::Client;
using sftptest::KeyStoreScope;
using sftptest::random_bytes;
using sftptest::read_file;

const char kPython[] = "/usr/bin/python3";

// The script's arguments are positional. A cipher of "-" names none but holds the place, so that a
// compression can follow it; an empty compression is left off altogether.
peers::PeerSpec sftp_peer(const std::string& root, const std::string& mode,
                          const std::string& cipher = "-", const std::string& comp = "") {
    peers::PeerSpec spec{.name = "asyncssh",
                         .argv = {kPython, "-W", "ignore", TVX_SSH_PEERS "/sftp_peer.py", "{port}",
                                  root, mode, cipher}};
    if (!comp.empty()) spec.argv.push_back(comp);
    return spec;
}

peers::PeerSpec fault_peer(const std::string& fault) {
    return {.name = "fault", .argv = {kPython, TVX_SSH_PEERS "/fault_peer.py", "{port}", fault}};
}

// Keeps the names of the listing messages in arrival order.
class ListingInformer : public nettest::RecordingInformer {
public:
    // A listing message is taken over here and freed on return, so its names have to be copied out
    // first. Every other message goes on to the base class, which keeps the lines that has_line()
    // looks up.
    void send(KT_Msg* msg) override {
        if (auto* scan = dynamic_cast<KT_MsgTreeScan*>(msg)) {
            std::unique_ptr<KT_MsgTreeScan> owned(scan);
            ++messages;
            // The message owns its nodes and deletes them with itself.
            for (unsigned i = 0; i < scan->list().list_count(); ++i) {
                names.push_back(u8(scan->list().at(i)->data().name()));
            }
            return;
        }
        RecordingInformer::send(msg);
    }
    std::vector<std::string> names;
    int messages = 0;
};

class SftpAsyncsshTest : public ::testing::Test {
protected:
    // A missing Python is a failure in CI, where the peers are expected, and a skip elsewhere.
    // Both macros return from SetUp, so the directories are made only when the test is going to
    // run.
    void SetUp() override {
        if (!peers::have_program(kPython)) {
            if (peers::in_ci()) FAIL() << "python3 is missing";
            GTEST_SKIP() << "python3 is missing";
        }
        root_ = peers::temp_dir("asyncssh-root");
        local_ = peers::temp_dir("asyncssh-local");
    }
    void TearDown() override {
        peers::remove_tree(root_);
        peers::remove_tree(local_);
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before a peer can read it. The returned path is the one the client uses, where root_ appears
    // as "/".
    std::string put_remote(const std::string& name, const std::string& content) {
        std::ofstream(root_ + "/" + name, std::ios::binary) << content;
        return "/" + name;
    }
    // The action gets a bare pointer to the journal, so the journal is declared first and outlives
    // it. The result is true only when the action completed; the reason for a failure is then in
    // c.error().
    bool download(Client& c, const std::string& remote, const std::string& local) {
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        KT_SftpActGet get(KT_TRANS_BINARY, ku(remote), 0, log.get(), nullptr);
        return c.run(get);
    }

    // As a member this is built before SetUp and destroyed after TearDown, so each test begins
    // with an empty store of known host keys and leaves none behind for the next.
    KeyStoreScope store_;
    std::string root_;
    std::string local_;
};

TEST_F(SftpAsyncsshTest, OldCiphersAndZlib) {
    struct Case {
        const char* cipher;
        const char* comp;
    };
    const Case cases[] = {
        {"blowfish-cbc", ""}, {"cast128-cbc", ""}, {"arcfour", ""}, {"-", "zlib"}};
    // The random half hardly compresses and the run of 'z' shrinks to almost nothing, so the zlib
    // case meets both kinds of data. The total is 600000 bytes, enough to need many packets.
    const std::string content = random_bytes(300000, 1) + std::string(300000, 'z');
    const std::string remote = put_remote("f.bin", content);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cipher) + " " + c.comp);
        PEER_START(peer, sftp_peer(root_, "normal", c.cipher, c.comp));
        Client client(peer->port(), "tvx", "pw");
        const std::string local = local_ + "/got";
        ASSERT_TRUE(download(client, remote, local)) << client.error() << peer->log();
        EXPECT_TRUE(read_file(local) == content);
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        // The file just downloaded is sent back through a new journal on the same connection, so
        // one login tests the cipher in both directions.
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, KT_String(), KT_String(u"/up.bin"), 0);
        ASSERT_TRUE(client.run(put)) << client.error();
        EXPECT_TRUE(read_file(root_ + "/up.bin") == content);
        // The algorithms are read while the session is still up; without one algs() returns an
        // empty record and the checks below would fail.
        const KT_SshAlgs a = client.algs();
        if (std::string(c.cipher) != "-") {
            EXPECT_EQ(a.enc_sc, c.cipher);
        } else {
            EXPECT_EQ(a.comp_sc, "zlib");
            EXPECT_EQ(a.comp_cs, "zlib");
        }
    }
}

TEST_F(SftpAsyncsshTest, WeakCiphersAreOffByDefault) {
    PEER_START(peer, sftp_peer(root_, "normal", "arcfour"));
    Client client(peer->port(), "tvx", "pw");
    // Client allows every cipher by disabling just "none", so the default list has to be put back.
    // It contains arcfour, the one cipher this peer is started with, and the key exchange then
    // finds nothing in common.
    client.man.sftp_opts().set_ciphers(KT_String(KT_SshManOpts::kDefaultDisabled));
    KT_SftpActPwd pwd;
    EXPECT_FALSE(client.run(pwd));
    EXPECT_EQ(client.error(), "SFTP: No suitable cipher found.");
}

// A READ may be answered with fewer bytes than it asked for. The client has to fetch the rest of
// that range before it counts as done, or the following data would leave a hole in the local file.
TEST_F(SftpAsyncsshTest, ShortRepliesAndAGrowingFileStayExact) {
    const std::string content = random_bytes(1000000, 2);
    const std::string remote = put_remote("short.bin", content);
    {
        PEER_START(peer, sftp_peer(root_, "short"));
        Client client(peer->port(), "tvx", "pw");
        ASSERT_TRUE(download(client, remote, local_ + "/short")) << client.error();
        EXPECT_TRUE(read_file(local_ + "/short") == content);
    }
    // This file gets longer while it is being read, so the length that arrives is not known
    // beforehand. The test asks for at least the 500000 bytes present at the start.
    const std::string growing = put_remote("grow.bin", random_bytes(500000, 3));
    PEER_START(peer, sftp_peer(root_, "grow"));
    Client client(peer->port(), "tvx", "pw");
    ASSERT_TRUE(download(client, growing, local_ + "/grow")) << client.error();
    const std::string got = read_file(local_ + "/grow");
    const std::string final_file = read_file(root_ + "/grow.bin");
    ASSERT_GE(got.size(), 500000u);
    // Comparing the final file's first got.size() bytes with the download catches a hole, a
    // repeated block or swapped blocks, wherever the download happened to stop.
    EXPECT_TRUE(final_file.compare(0, got.size(), got) == 0) << "a prefix of the file, no gap";
}

TEST_F(SftpAsyncsshTest, ListingKeepsTheServersOrder) {
    std::vector<std::string> expected;
    for (int i = 0; i < 250; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%03d", i);
        std::ofstream(root_ + "/" + name) << "x";
        expected.push_back(name);
    }
    std::ofstream(root_ + "/a.txt") << "hello";
    expected.push_back("a.txt");
    // An ascending sort through reverse iterators leaves the vector descending: e249 down to e000,
    // then a.txt. A client that sorted the names itself in ascending order would fail the
    // comparison.
    std::sort(expected.rbegin(), expected.rend());
    PEER_START(peer, sftp_peer(root_, "normal"));
    ListingInformer receiver;
    Client client(peer->port(), "tvx", "pw");
    // The raw lines are checked at the end of the test, so they have to be switched on before the
    // listing runs.
    client.man.set_raw_list(true);
    KT_PathMan syntax(u'/');
    KT_SftpListTarget target;
    // The target holds bare pointers to the path syntax and the receiver, and the action holds one
    // to the target. All three are declared before the action and so outlive it.
    target.path_man = &syntax;
    target.receiver = &receiver;
    ASSERT_TRUE(syntax.split_path(KT_String(u"/"), target.dir));
    KT_SftpActList list(&target, false);
    ASSERT_TRUE(client.run(list)) << client.error();
    EXPECT_EQ(receiver.names, expected);
    EXPECT_EQ(receiver.messages, 3) << "one listing message per NAME";
    EXPECT_TRUE(client.informer.has_line("a.txt\t\t5")) << "the raw line without a time";
}

TEST_F(SftpAsyncsshTest, MessageTimeOut) {
    PEER_START(peer, sftp_peer(root_, "delay"));
    Client client(peer->port(), "tvx", "pw");
    // The limit for one reply is set far below the connection's time-out of 20000 that Client
    // sets. An answer inside the 10 s checked below therefore comes from the message timer and not
    // from the connection's.
    client.man.sftp_opts().set_tmout_msg_resp(1);
    const auto start = std::chrono::steady_clock::now();
    KT_SftpActPwd pwd;
    EXPECT_FALSE(client.run(pwd));
    EXPECT_EQ(client.error(), "SFTP: Message acknowledgment timed out.");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(SftpAsyncsshTest, StatusWithoutMessage) {
    const std::string remote = put_remote("keep.txt", "x");
    PEER_START(peer, sftp_peer(root_, "deny"));
    Client client(peer->port(), "tvx", "pw");
    KT_SftpActDel del(ku(remote));
    EXPECT_FALSE(client.run(del));
    // The server sent only the code 3, so this text is the client's own wording for it.
    EXPECT_EQ(client.error(), "SFTP: Permission denied.");
    EXPECT_TRUE(client.man.live()) << "a refused request leaves the connection up";
}

// The server dies in the middle of a transfer (a reset while the client has requests or data on
// their way): the transfer fails with an error at once, well inside the connection's time-out.
TEST_F(SftpAsyncsshTest, ServerResetFailsTheTransferAtOnce) {
    // Four million bytes keep the transfer busy long enough for the reset to fall in the middle of
    // it. The same content is also written locally, as the source of the upload.
    const std::string content = random_bytes(4 * 1000 * 1000, 5);
    const std::string remote = put_remote("reset.bin", content);
    const std::string local = local_ + "/reset.bin";
    std::ofstream(local, std::ios::binary) << content;
    struct Case {
        const char* name;
        bool upload;
    };
    const Case cases[] = {{.name = "download", .upload = false},
                          {.name = "upload", .upload = true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEER_START(peer, sftp_peer(root_, "reset"));
        Client client(peer->port(), "tvx", "pw");
        // Both time-outs are raised above the 20 s allowed below. A client that missed the reset
        // and merely waited would then fail the time check, even though it did report an error in
        // the end.
        client.man.set_tmout(30000);
        client.man.sftp_opts().set_tmout_msg_resp(60);
        const auto start = std::chrono::steady_clock::now();
        if (c.upload) {
            auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
            KT_SftpActPut put(log.get(), KT_TRANS_BINARY, ku(local), KT_String(u"/up.bin"), 0);
            EXPECT_FALSE(client.run(put));
        } else {
            EXPECT_FALSE(download(client, remote, local_ + "/got"));
        }
        EXPECT_FALSE(client.error().empty());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20))
            << "the transfer waited for the time-out";
    }
}

// Hostile peers: each ends the connection with a clear error and allocates nothing large.
TEST_F(SftpAsyncsshTest, HostilePeersEndCleanly) {
    struct Case {
        peers::PeerSpec spec;
        const char* error;
    };
    // The texts are matched as beginnings. Those that stop at "(" leave the number open, while the
    // first one pins it to 2147483647, the largest signed 32-bit value. Type 104 is 0x68, the NAME
    // reply, here with a count its content does not bear out.
    const Case cases[] = {
        {fault_peer("huge-length"), "SFTP: Invalid packet length (2147483647)."},
        {fault_peer("big-namelist"), "SFTP: Invalid packet length ("},
        {fault_peer("big-mpint"), "SFTP: Key (re)exchange failed"},
        {sftp_peer(root_, "window"), "SFTP: Invalid window adjustment ("},
        {sftp_peer(root_, "name-count"), "SFTP: Invalid SFTP reply received (type 104)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        PEER_START(peer, c.spec);
        Client client(peer->port(), "tvx", "pw");
        KT_PathMan syntax(u'/');
        KT_SftpListTarget target;
        target.path_man = &syntax;
        KT_FileListStore store;
        target.store = &store;
        ASSERT_TRUE(syntax.split_path(KT_String(u"/"), target.dir));
        KT_SftpActList list(&target, false);
        EXPECT_FALSE(client.run(list));
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // test for a prefix; any other text gives npos.
        EXPECT_EQ(client.error().rfind(c.error, 0), 0u) << client.error();
    }
}

// A server that takes the connection and then falls silent, before its identification or after
// it: the action fails with a clear reason within the connection's time-out, and does not wait
// for ever (a watchdog stops it after 30 s so that the fault shows as a failure, not a hang).
TEST_F(SftpAsyncsshTest, ASilentServerEndsTheActionAtTheTimeOut) {
    for (const char* fault : {"silent", "stall-kex"}) {
        SCOPED_TRACE(fault);
        PEER_START(peer, fault_peer(fault));
        Client client(peer->port(), "tvx", "pw");
        client.man.set_tmout(1500);
        // The flag is shared by two threads, hence atomic. The watchdog looks at it every 20 ms,
        // so the join below returns soon after it is set.
        std::atomic<bool> done{false};
        // The lambda refers to done and client on this stack frame, so the thread must be joined
        // before they go. Up to the join only EXPECT checks are used: an ASSERT would return
        // early, and destroying a thread that is still joinable ends the whole program.
        std::thread watchdog([&] {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!done) client.parent.stop(KT_STOP_1);
        });
        const auto start = std::chrono::steady_clock::now();
        KT_SftpActPwd pwd;
        EXPECT_FALSE(client.run(pwd));
        done = true;
        watchdog.join();
        EXPECT_EQ(client.error(), "SFTP: The server did not answer in time.");
        // The bound lies below the watchdog's 30 s, so an action that ended only because it was
        // stopped fails here too.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
    }
}

// WRITEs refused in the middle of a pipelined upload (the CLOSE already behind them): the upload
// fails with the server's reason, the next one on the same connection goes through, and one
// small enough for the accepted part completes.
TEST_F(SftpAsyncsshTest, ARefusedWriteInThePipelineFailsTheUpload) {
    PEER_START(peer, sftp_peer(root_, "write-fail"));
    Client client(peer->port(), "tvx", "pw");
    const std::string big = local_ + "/big";
    std::ofstream(big, std::ios::binary) << random_bytes(600 * 1000, 8);
    const std::string small = local_ + "/small";
    const std::string small_data = random_bytes(40 * 1000, 9);
    std::ofstream(small, std::ios::binary) << small_data;
    // The second round repeats both uploads on the same connection. Late replies or an open handle
    // left over from the first failure would upset it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto log = KT_TransLogCp::local(ku(big), KT_FileDataExt());
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, ku(big), KT_String(u"/big"), 0);
        EXPECT_FALSE(client.run(put));
        // The server's reason is searched for inside the error, since the client may put its own
        // words around it.
        EXPECT_NE(client.error().find("No space left on device"), std::string::npos)
            << client.error();
        auto small_log = KT_TransLogCp::local(ku(small), KT_FileDataExt());
        KT_SftpActPut fits(small_log.get(), KT_TRANS_BINARY, ku(small), KT_String(u"/small"), 0);
        ASSERT_TRUE(client.run(fits)) << client.error();
        EXPECT_TRUE(read_file(root_ + "/small") == small_data);
    }
}

// Against a server that allows 255 KiB requests the WRITEs cover whole pages of the remote file:
// each is 252 KiB and ends at a multiple of it, but a resumed upload's first (which ends at the
// next one) and the last; they follow each other without a gap and the file arrives exact, from
// the start and resumed.
TEST_F(SftpAsyncsshTest, UploadsWriteWholePagesOfTheRemoteFile) {
    PEER_START(peer, sftp_peer(root_, "limits"));
    Client client(peer->port(), "tvx", "pw");
    // 252 KiB is 258048 bytes, or 63 pages of 4096: the largest multiple of 4 KiB below 255 KiB.
    constexpr std::int64_t kBlock = 252 * 1024;
    struct Case {
        std::size_t size;
        std::int64_t offset;
    };
    // From 0, 600000 bytes go out as 258048, 258048 and 83904. From 5000 the first WRITE is 253048
    // long and so ends at 258048. A size of 3 * kBlock ends exactly on a boundary, with no short
    // WRITE at the end, and an offset of kBlock + 1 starts just past one, so its first WRITE has
    // 258047 bytes.
    const Case cases[] = {{600000, 0},      {600000, 5000},    {3 * kBlock, 0},
                          {1500000, 0},     {1500000, 70000},  {1500000, kBlock + 1}};
    unsigned seed = 40;
    for (const Case& tc : cases) {
        SCOPED_TRACE(::testing::Message() << tc.size << " from " << tc.offset);
        // Raising the seed gives each case its own data and its own file name, so nothing left by
        // an earlier case can pass for its result.
        const std::string content = random_bytes(tc.size, ++seed);
        const std::string name = "up" + std::to_string(seed);
        const std::string local = local_ + "/" + name;
        std::ofstream(local, std::ios::binary) << content;
        // The remote file starts out with the bytes before the offset, as an interrupted upload
        // would leave it. The comparison with the whole content then also shows that resuming did
        // not disturb them.
        std::ofstream(root_ + "/" + name, std::ios::binary)
            << content.substr(0, static_cast<std::size_t>(tc.offset));
        // The peer's record of WRITEs, pairs of offset and length, is removed so that the pairs
        // read below belong to this upload alone.
        std::remove((root_ + "/.writes").c_str());
        auto log = KT_TransLogCp::local(ku(local), KT_FileDataExt());
        KT_SftpActPut put(log.get(), KT_TRANS_BINARY, ku(local), ku("/" + name), tc.offset);
        ASSERT_TRUE(client.run(put)) << client.error();
        EXPECT_TRUE(read_file(root_ + "/" + name) == content);
        std::ifstream writes(root_ + "/.writes");
        // This is the offset where the next WRITE has to begin. It moves on by each length, so a
        // gap, an overlap or a change of order shows at the first WRITE that is out of place.
        std::int64_t at = tc.offset;
        std::int64_t off = 0;
        std::int64_t len = 0;
        std::vector<std::pair<std::int64_t, std::int64_t>> seen;
        while (writes >> off >> len) seen.emplace_back(off, len);
        ASSERT_FALSE(seen.empty());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(seen[i].first, at);
            at += seen[i].second;
            EXPECT_LE(seen[i].second, kBlock);
            // Each WRITE but the last must end on a multiple of kBlock. As none may be longer than
            // kBlock, those between the first and the last are exactly one block each.
            if (i + 1 < seen.size()) {
                EXPECT_EQ(at % kBlock, 0);
            }
        }
        EXPECT_EQ(at, static_cast<std::int64_t>(tc.size));
    }
}

}  // namespace sftp_asyncssh_test
