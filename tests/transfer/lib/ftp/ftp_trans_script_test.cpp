// The FTP transfer and listing actions against the scripted data peer (the faults no real server
// shows: odd 227 and 229 replies, PRET, stalled data, a late 226, listings of every dialect) and
// against pyftpdlib.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/kt_time.h"
#include "ftp_data_peers.h"
#include "ftp_script_peer.h"
#include "ftp_trans_util.h"

namespace ftp_trans_script_test {

using namespace ftptest;
using namespace std::chrono_literals;

// The pattern the scripted peer sends: byte i is i % 251.
std::string peer_pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 251);
    return s;
}

class FtpTransScript : public ::testing::Test {
protected:
    void SetUp() override { local_ = peers::temp_dir("ftp-local"); }
    void TearDown() override { peers::remove_tree(local_); }

    static std::string server(const peers::Peer& p) {
        return "127.0.0.1:" + std::to_string(p.port());
    }
    static std::string commands(const peers::Peer& p) {
        std::string all;
        for (const auto& l : peers::ftp_data_script_commands(p)) all += l + "\n";
        return all;
    }

    std::string local_;
};

// An upload's reads end at multiples of the block in the file, a resumed one's first read being
// the shorter one: the sends then end at page boundaries of the server's file, whose writes of
// each receive stay page-aligned. The bytes are the file's from the offset on.
TEST_F(FtpTransScript, AnUploadsBlocksEndAtBlockMultiplesOfTheFile) {
    constexpr std::uint32_t block = 64 * 1024;
    const std::string content = random_bytes(300000, 12);
    const std::string path = local_ + "/src.bin";
    write_file(path, content);
    for (const std::int64_t offset : {std::int64_t{0}, std::int64_t{5000}, std::int64_t{block},
                                      std::int64_t{299999}}) {
        SCOPED_TRACE(offset);
        auto log = KT_TransLogCp::local(ku(path), KT_FileDataExt());
        ASSERT_TRUE(log);
        KT_FtpActPut put(log.get(), KT_TRANS_BINARY, ku(path), ku("up.bin"), offset);
        ASSERT_TRUE(put.on_open());
        KT_Stream out(4096);
        std::int64_t at = offset;
        bool done = false;
        // Up to the file's end; the call after it (nothing read) ends the transfer and is the
        // data connection's.
        while (at < static_cast<std::int64_t>(content.size())) {
            const std::size_t before = out.length();
            ASSERT_TRUE(put.fill_data(out, done, block));
            ASSERT_FALSE(done);
            const std::size_t got = out.length() - before;
            ASSERT_GT(got, 0u);
            ASSERT_LE(got, block);
            at += static_cast<std::int64_t>(got);
            if (at < static_cast<std::int64_t>(content.size())) {
                EXPECT_EQ(at % block, 0) << got;
            }
        }
        EXPECT_EQ(at, static_cast<std::int64_t>(content.size()));
        ASSERT_EQ(out.length(), content.size() - static_cast<std::size_t>(offset));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.length()),
                  content.substr(static_cast<std::size_t>(offset)));
        EXPECT_TRUE(put.on_close());
    }
}

TEST_F(FtpTransScript, PassiveConnectsToTheControlPeerWhatever227Names) {
    // 5001 gives the reply "227 =192,168,1,2,19,137" when it is free.
    std::uint16_t port = 5001;
    if (!peers::port_bindable(port)) port = peers::free_port();
    PEER_START(peer,
               peers::ftp_data_script_spec(R"({"pasv": "fake", "size": 300000, "pasv_port": )" +
                                           std::to_string(port) + "}"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    const std::string file = local_ + "/f";
    ASSERT_TRUE(download(c, "f", file)) << commands(*peer);
    EXPECT_TRUE(read_file(file) == peer_pattern(300000));
    const std::string expected =
        "227 =192,168,1,2," + std::to_string(port / 256) + "," + std::to_string(port % 256);
    EXPECT_TRUE(c.informer.has(expected)) << expected;

    // For a server-to-server transfer the other server is told the address as announced.
    KT_FtpActPasv pasv;
    c.exec(pasv);
    ASSERT_TRUE(pasv.success());
    EXPECT_EQ(u8(c.man.server_addr().as_str(KT_IADDR_NUMERIC)),
              "192.168.1.2:" + std::to_string(port));
    c.man.clear_pasv_addr();
    EXPECT_EQ(u8(c.man.server_addr().numeric()), "127.0.0.1");
}

TEST_F(FtpTransScript, UnusablePassiveRepliesFailWithoutHanging) {
    for (const char* mode : {"over255", "refuse"}) {
        SCOPED_TRACE(mode);
        PEER_START(peer, peers::ftp_data_script_spec(std::string(R"({"pasv": ")") + mode +
                                                     R"(", "size": 1000})"));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(download(c, "f", local_ + "/f"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
        EXPECT_EQ(count_prefix(sent(c), "RETR"), 0u);
        ASSERT_FALSE(c.errors.texts().empty());
        if (std::string(mode) == "over255") {
            EXPECT_EQ(c.errors.texts().back(),
                      "FTP: The server's passive address could not be read.");
        }
        // The connection is still in step: the next command works.
        EXPECT_EQ(c.pwd(), "/");
    }
}

TEST_F(FtpTransScript, Ipv6EpsvWithJunkFailsAndAGoodOneWorks) {
    for (const char* mode : {"junk", "normal"}) {
        SCOPED_TRACE(mode);
        PEER_START(peer, peers::ftp_data_script_spec(
                             std::string(R"({"epsv": ")") + mode + R"(", "size": 70000})", "::1"));
        Client c("[::1]:" + std::to_string(peer->port()), "u", "p");
        c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
        const bool ok = download(c, "f", local_ + "/f");
        EXPECT_EQ(index_of(sent(c), "EPSV"), index_of(sent(c), "TYPE I") + 1);
        if (std::string(mode) == "junk") {
            EXPECT_FALSE(ok);
            EXPECT_EQ(count_prefix(sent(c), "RETR"), 0u);
            ASSERT_FALSE(c.errors.texts().empty());
            EXPECT_EQ(c.errors.texts().back(),
                      "FTP: The server's passive address could not be read.");
            EXPECT_EQ(c.pwd(), "/");
        } else {
            EXPECT_TRUE(ok) << commands(*peer) << dump(c);
            EXPECT_TRUE(read_file(local_ + "/f") == peer_pattern(70000));
        }
    }
}

TEST_F(FtpTransScript, PretAnnouncesTheTransferBeforePasv) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"feat": ["PRET"], "size": 5000})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    ASSERT_TRUE(download(c, "dir/f.bin", local_ + "/f"));
    ASSERT_TRUE(upload(c, local_ + "/f", "g.bin")) << commands(*peer) << dump(c);
    const auto lines = sent(c);
    const long pret = index_of(lines, "PRET RETR dir/f.bin");
    ASSERT_GE(pret, 0) << commands(*peer);
    EXPECT_LT(pret, index_of(lines, "PASV"));
    EXPECT_GE(index_of(lines, "PRET STOR g.bin"), 0);

    // Without the switch, no PRET.
    Client d(server(*peer), "u", "p");
    d.man.opts().set_use_pret(false);
    d.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    ASSERT_TRUE(download(d, "f", local_ + "/f2"));
    EXPECT_EQ(count_prefix(sent(d), "PRET"), 0u);
}

TEST_F(FtpTransScript, StalledDataConnectionFailsWithinItsTimeOut) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 100000, "stall_after": 1000})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    c.man.opts().set_tmout_trans_ack(2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(download(c, "f", local_ + "/f"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    ASSERT_FALSE(c.errors.texts().empty());
    EXPECT_EQ(c.errors.texts().back(), "FTP: The data connection stalled.") << dump(c);
    // What arrived is kept for a resume.
    EXPECT_EQ(read_file(local_ + "/f"), peer_pattern(1000));
}

// A stop of the request while the data connection is held open without data ends the transfer
// at once, whichever thread serves the data connection (the transfer's own for a passive one, a
// pooled one for an active one), not at the end of the stall time-out.
TEST_F(FtpTransScript, AStopDuringAStalledTransferEndsItAtOnce) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 100000, "stall_after": 1000})"));
    for (auto mode : {KT_FTP_PASSIVE, KT_FTP_ACTIVE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(mode);
        c.man.opts().set_tmout_trans_ack(60);
        StopWhen stopper(c, [&] { return count_prefix(sent(c), "RETR") != 0; });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(download(c, "f", local_ + "/f"));
        stopper.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
        EXPECT_EQ(count_prefix(sent(c), "RETR"), 1u);
        const std::string kept = read_file(local_ + "/f");
        EXPECT_EQ(kept, peer_pattern(kept.size())) << "what arrived is whole";
    }
}

TEST_F(FtpTransScript, NegativeReplyDuringTheTransferEndsItAtOnce) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 100000, "abort_after": 5000})"));
    for (auto mode : {KT_FTP_PASSIVE, KT_FTP_ACTIVE}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(mode);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(download(c, "f", local_ + "/f"));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        ASSERT_FALSE(c.errors.texts().empty());
        EXPECT_EQ(c.errors.texts().back(), "FTP: Local error in processing.");
        // A fixed mode: no second attempt.
        EXPECT_EQ(count_prefix(sent(c), "RETR"), 1u);
        EXPECT_EQ(c.pwd(), "/");
    }
}

TEST_F(FtpTransScript, LateAcknowledgmentClosesTheConnectionAndIsNeverTakenForAReply) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 2000, "late_226": 3})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    c.man.opts().set_tmout_trans_ack(1);
    EXPECT_FALSE(download(c, "f", local_ + "/f"));
    ASSERT_FALSE(c.errors.texts().empty());
    EXPECT_EQ(c.errors.texts().back(), "FTP: Transfer acknowledgment timed out.");
    EXPECT_EQ(read_file(local_ + "/f"), peer_pattern(2000));
    // The 226 comes while the next commands run: they get their own replies.
    EXPECT_EQ(c.pwd(), "/");
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(c.pwd(), "/");
}

// A fragment that ends before the file is cut off with ABOR, its bytes kept. A server that
// answers ABOR keeps the login for the next fragment; one that never answers loses its control
// connection after the command time-out (whatever it says later would be taken for the next
// command's reply), and the next fragment logs in anew.
TEST_F(FtpTransScript, AnUnansweredAborClosesTheControlConnectionAndKeepsTheFragment) {
    struct Case {
        const char* scenario;
        std::size_t logins;
    };
    const Case cases[] = {
        {.scenario = R"({"size": 3000000})", .logins = 1},
        {.scenario = R"({"size": 3000000, "abor_reply": ""})", .logins = 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scenario);
        PEER_START(peer, peers::ftp_data_script_spec(k.scenario));
        // A fragment of 1 MB, then the rest of the file.
        auto log = parts_journal(local_ + "/journal" + std::to_string(k.logins), "f", 3000000,
                                 1000000, 1000000);
        ASSERT_TRUE(log);
        ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 1000000, 3000000));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
        c.man.opts().set_tmout_cmd_resp(1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(fetch_parts(c, *log, "f", peer_pattern(3000000))) << dump(c);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);
        const std::vector<std::string> lines = sent(c);
        EXPECT_EQ(count_prefix(lines, "ABOR"), 1u) << dump(c);
        EXPECT_EQ(count_prefix(lines, "USER "), k.logins) << dump(c);
        EXPECT_EQ(c.pwd(), "/") << dump(c);
    }
}

// A fragment cut short goes as RFC 959 4.1.3 orders it: ABOR (after the Telnet IP and Synch),
// then the replies, and only then the close of the data connection, which the server, hearing
// ABOR while it sends, finds still open a moment later; it closes it itself and answers 426 and
// 226. Both ways of running the data connection: on the worker's thread (passive) and on a
// pooled one (active).
TEST_F(FtpTransScript, AFragmentCutShortKeepsItsDataConnectionUntilAborIsAnswered) {
    for (const KT_FTP_CONN_MODE mode : {KT_FTP_PASSIVE, KT_FTP_ACTIVE}) {
        SCOPED_TRACE(mode == KT_FTP_PASSIVE ? "passive" : "active");
        // Far more behind each fragment than the socket buffers hold: the server is still
        // sending when ABOR comes.
        PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 64000000, "abor_async": true})"));
        constexpr std::int64_t kPart = 2000000;
        auto log = parts_journal(local_ + "/journal" + std::to_string(mode), "f", 64000000, kPart,
                                 3 * kPart);
        ASSERT_TRUE(log);
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(mode);
        ASSERT_TRUE(fetch_parts(c, *log, "f")) << dump(c);
        EXPECT_EQ(c.pwd(), "/") << dump(c);
        const std::vector<std::string> lines = peers::ftp_data_script_commands(*peer);
        EXPECT_EQ(count_prefix(lines, "! ABOR with the data connection open"), 3u)
            << commands(*peer);
        EXPECT_EQ(count_prefix(lines, "! ABOR with the data connection closed"), 0u)
            << commands(*peer);
        EXPECT_EQ(count_prefix(lines, "RETR"), 3u) << commands(*peer);
        EXPECT_EQ(count_prefix(lines, "USER "), 1u) << commands(*peer);
    }
}

// A server that answers ABOR with a preliminary reply alone and never a final one: each piece cut
// short waits a short while for the replies, then drops its data connection, its bytes kept, and
// the control connection whose replies are out of step; the next piece logs in anew. No piece
// waits for the command time-out: the download takes the time of its pieces one after another.
TEST_F(FtpTransScript, AnAborAnsweredOnlyPreliminarilyCostsNoCommandTimeOut) {
    PEER_START(peer, peers::ftp_data_script_spec(
                         R"({"size": 8000000, "abor_reply": "150 Aborting the transfer."})"));
    auto log = parts_journal(local_ + "/journal", "f", 8000000, 2000000);
    ASSERT_TRUE(log);
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    constexpr std::uint32_t kCmdTimeOutS = 20;
    c.man.opts().set_tmout_cmd_resp(kCmdTimeOutS);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fetch_parts(c, *log, "f", peer_pattern(8000000))) << dump(c);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(kCmdTimeOutS)) << "a piece waited for the time-out";
    const std::vector<std::string> lines = peers::ftp_data_script_commands(*peer);
    EXPECT_EQ(count_prefix(lines, "RETR"), 4u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "ABOR"), 3u) << commands(*peer);
    // Each piece cut short left a control connection whose answer to ABOR never ended.
    EXPECT_EQ(count_prefix(lines, "USER "), 4u) << commands(*peer);
    EXPECT_EQ(c.pwd(), "/") << dump(c);
}

// The transfer's 226, read by the worker while it waits for it: a late one within the
// acknowledgment time-out completes the transfer; a stop while it is awaited ends the wait at
// once (the 226 would come after 30 s), and the connection, whose reply is still to come, goes.
TEST_F(FtpTransScript, TheAcknowledgmentIsAwaitedOnTheWorkerAndAStopEndsTheWait) {
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop);
        PEER_START(peer, peers::ftp_data_script_spec(stop ? R"({"size": 3000, "late_226": 30})"
                                                          : R"({"size": 3000, "late_226": 0.5})"));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
        c.man.opts().set_tmout_trans_ack(60);
        const std::string file = local_ + "/f" + (stop ? "s" : "");
        StopWhen stopper(
            c, [&] { return read_file(file).size() >= 3000; }, stop);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = download(c, "f", file);
        const auto took = std::chrono::steady_clock::now() - start;
        stopper.join();
        EXPECT_EQ(ok, !stop) << dump(c);
        EXPECT_LT(took, 20s);
        if (!stop) {
            EXPECT_GE(took, 400ms) << "the 226 came late";
        }
        EXPECT_EQ(read_file(file), peer_pattern(3000));
        EXPECT_EQ(c.man.has_ctrl(), !stop);
    }
}

TEST_F(FtpTransScript, ActiveModeAndTheServerConnecting) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 700000})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_ACTIVE);
    ASSERT_TRUE(download(c, "f", local_ + "/f")) << commands(*peer);
    EXPECT_TRUE(read_file(local_ + "/f") == peer_pattern(700000));
    EXPECT_EQ(count_prefix(sent(c), "PORT 127,0,0,1,"), 1u);
    EXPECT_EQ(count_prefix(sent(c), "PASV"), 0u);
}

TEST_F(FtpTransScript, AutomaticModeRetriesActiveOnceAfterARefusedPasv) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"pasv": "refuse", "size": 4000})"));
    Client c(server(*peer), "u", "p");
    ASSERT_EQ(c.man.opts().conn_mode(), KT_FTP_AUTO);
    ASSERT_TRUE(download(c, "f", local_ + "/f")) << commands(*peer) << dump(c);
    EXPECT_EQ(count_prefix(sent(c), "PASV"), 1u);
    EXPECT_EQ(count_prefix(sent(c), "PORT"), 1u);
    // The whole action ran again, on a connection already in binary mode.
    EXPECT_EQ(count_prefix(sent(c), "TYPE I"), 1u);
    EXPECT_EQ(c.man.data_mode(), 1);
    // The mode that worked is where the next transfer starts.
    ASSERT_TRUE(download(c, "f", local_ + "/g"));
    EXPECT_EQ(count_prefix(sent(c), "PASV"), 1u);
    EXPECT_EQ(count_prefix(sent(c), "PORT"), 2u);
    EXPECT_TRUE(c.errors.texts().empty());
    // The type is kept by the connection: sent again only after a command of the user's, which
    // may have changed it.
    EXPECT_EQ(count_prefix(sent(c), "TYPE I"), 1u);
    KT_FtpActUsrDef own(ku("NOOP"));
    c.exec(own);
    EXPECT_TRUE(own.success()) << dump(c);
    ASSERT_TRUE(download(c, "f", local_ + "/h"));
    EXPECT_EQ(count_prefix(sent(c), "TYPE I"), 2u) << commands(*peer) << dump(c);
}

TEST_F(FtpTransScript, FixedModeDoesNotRetry) {
    PEER_START(peer, peers::ftp_data_script_spec(R"({"pasv": "refuse", "size": 4000})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    EXPECT_FALSE(download(c, "f", local_ + "/f"));
    EXPECT_EQ(count_prefix(sent(c), "PORT"), 0u);
    ASSERT_FALSE(c.errors.texts().empty());
    EXPECT_EQ(c.errors.texts().back(), "FTP: PASV not allowed.");
}

// In the automatic mode a transfer is tried once more in the other connection mode only when its
// data connection failed (425). A refusal of the file itself (450: busy) is the server's word on
// the file in any mode: one RETR an attempt, the retry rule of the request decides the next.
TEST_F(FtpTransScript, AutomaticModeRetriesOnlyWhatTheDataConnectionFailed) {
    struct Case {
        const char* reply;
        std::size_t retrs;
        std::size_t ports;
    };
    const Case cases[] = {
        {.reply = "450 File busy.", .retrs = 1, .ports = 0},
        {.reply = "451 Local error.", .retrs = 1, .ports = 0},
        {.reply = "425 Can't open data connection.", .retrs = 2, .ports = 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reply);
        PEER_START(peer, peers::ftp_data_script_spec(R"({"size": 4000, "retr_refuse": )" +
                                                     peers::json_text(k.reply) + "}"));
        Client c(server(*peer), "u", "p");
        ASSERT_EQ(c.man.opts().conn_mode(), KT_FTP_AUTO);
        EXPECT_FALSE(download(c, "f", local_ + "/f"));
        EXPECT_EQ(count_prefix(peers::ftp_data_script_commands(*peer), "RETR"), k.retrs)
            << commands(*peer);
        EXPECT_EQ(count_prefix(sent(c), "PORT"), k.ports) << dump(c);
        ASSERT_FALSE(c.errors.texts().empty());
        EXPECT_EQ(c.errors.texts().back(), "FTP: " + std::string(k.reply).substr(4));
    }
}

// A server that refuses OPTS UTF8 ON (504), and SITE UTF8 after it, and lists its names as the
// bytes they are on its disk:
// a name that is valid UTF-8 is read as UTF-8 and goes back as such, one that is not is read as
// 8-bit text and goes back as its bytes, and a name never listed (an upload's) goes as UTF-8, the
// file-name encoding of this platform.
TEST_F(FtpTransScript, NamesOfAServerWithoutUtf8GoBackAsTheyWereListed) {
    // "\udcfc" is the byte 0xFC in the peer's listing.
    PEER_START(peer, peers::ftp_data_script_spec(R"({
        "feat": ["UTF8"], "opts_utf8": "504 Command not implemented for that parameter.",
        "size": 1000, "files": {},
        "listing": ["-rw-r--r-- 1 u g 1000 Mar 13 2005 z\u00fcrich access.log",
                    "-rw-r--r-- 1 u g 1000 Mar 13 2005 \udcfc y.log"]})"));
    Client c(server(*peer), "u", "p");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    const Listed l = list(c);
    ASSERT_TRUE(l.ok) << dump(c);
    EXPECT_FALSE(c.man.utf8_mode());
    ASSERT_EQ(l.names.size(), 2u) << dump(c);
    EXPECT_EQ(l.names[0], "z\xc3\xbcrich access.log");
    EXPECT_EQ(l.names[1], "\xc3\xbc y.log");
    ASSERT_TRUE(download(c, l.names[0], local_ + "/" + l.names[0])) << dump(c);
    ASSERT_TRUE(download(c, l.names[1], local_ + "/" + l.names[1])) << dump(c);
    EXPECT_EQ(read_file(local_ + "/z\xc3\xbcrich access.log"), peer_pattern(1000));
    EXPECT_EQ(read_file(local_ + "/\xc3\xbc y.log"), peer_pattern(1000));
    const std::string up = local_ + "/\xc3\xbc new.log";
    write_file(up, "uploaded\n");
    ASSERT_TRUE(upload(c, up, "\xc3\xbc new.log")) << dump(c);
    const std::vector<std::string> lines = peers::ftp_data_script_commands(*peer);
    EXPECT_EQ(count_prefix(lines, "OPTS UTF8 ON"), 1u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "SITE UTF8"), 1u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "RETR z\xc3\xbcrich access.log"), 1u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "RETR \xfc y.log"), 1u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "STOR \xc3\xbc new.log"), 1u) << commands(*peer);
    EXPECT_EQ(count_prefix(lines, "RETR"), 2u) << commands(*peer);
}

struct DialectCase {
    const char* name;
    int type;
    std::vector<std::string> lines;
    std::vector<std::string> names;
    std::uint32_t unparsed;
    std::uint32_t dropped;
};

std::string json_lines(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (const auto& l : lines) {
        if (out.size() > 1) out += ",";
        out += peers::json_text(l);
    }
    return out + "]";
}

TEST_F(FtpTransScript, ListingOfEachDialectThroughTheListingAction) {
    const DialectCase cases[] = {
        {"unix",
         2,
         {"total 12", "drwxr-xr-x 2 user group 4096 Mar 13 11:49 .",
          "drwxr-xr-x 2 user group 4096 Mar 13 11:49 ..",
          "drwxr-xr-x 2 user group 4096 Mar 13 11:49 docs",
          "-rw-r--r-- 1 user group 1234 Mar 13 2005 a.txt",
          "lrwxrwxrwx 1 user group 11 Mar 13 2005 l -> /etc/x", "this line means nothing",
          "-rw-r--r-- 1 user group 1 Mar 13 2005 a/b"},
         {"docs", "a.txt", "l"},
         2,
         3},
        {"netware",
         3,
         {"d [RWCEAFMS] admin 512 Mar 13 11:49 public", "- [R----F--] jrd 1234 Mar 13 2005 a b.txt",
          "garbage"},
         {"public", "a b.txt"},
         1,
         0},
        {"vm", 4, {"PROFILE EXEC V 80 23 1 2006-03-13 11:49:08 -"}, {"PROFILE.EXEC"}, 0, 0},
        {"vms",
         5,
         {"FILE.TXT;1 2/3 13-MAR-2006 11:49:08 [G,O] (RWED,RWED,RE,)",
          "SUB.DIR;1 1 13-MAR-2006 11:49:08 [G,O] (RWE,RWE,RE,E)"},
         {"FILE.TXT;1", "SUB"},
         0,
         0},
        {"windows nt",
         6,
         {"03-13-06  11:49AM  <DIR>  docs", "03-13-06  11:49AM  1234 a.txt", "nonsense here"},
         {"docs", "a.txt"},
         1,
         0},
    };
    for (const DialectCase& dc : cases) {
        SCOPED_TRACE(dc.name);
        PEER_START(peer,
                   peers::ftp_data_script_spec(R"({"listing": )" + json_lines(dc.lines) + "}"));
        Client c(server(*peer), "u", "p");
        c.man.set_server_type(dc.type);
        const Listed l = list(c);
        ASSERT_TRUE(l.ok) << commands(*peer);
        EXPECT_EQ(l.names, dc.names);
        EXPECT_EQ(l.unparsed, dc.unparsed);
        EXPECT_EQ(l.dropped, dc.dropped);
        if (dc.unparsed) {
            EXPECT_TRUE(c.informer.has("lines not understood"));
        }
    }
}

TEST_F(FtpTransScript, ListingLineEndsLinksAndOptions) {
    // CR LF and LF alone give the same entries; a last line without a line end is kept.
    const std::string lines =
        R"("-rw-r--r-- 1 u g 1 Mar 13 2005 one\r\nlrwxrwxrwx 1 u g 9 Mar 13 2005 docs -> ../x\n)"
        R"(\n-rw-r--r-- 1 u g 3 Mar 13 2005 last")";
    PEER_START(peer, peers::ftp_data_script_spec(R"({"listing_raw": )" + lines + "}"));
    Client c(server(*peer), "u", "p");
    c.man.set_server_type(2);
    c.man.opts().set_list_flags(3);
    Listed l = list(c);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.names, (std::vector<std::string>{"one", "docs", "last"}));
    EXPECT_EQ(l.links[1], "../x");
    EXPECT_TRUE(l.flags[1] & KT_FD_SZ_ESTIMATED);
    EXPECT_FALSE(l.flags[1] & KT_FD_SZ_EXACT);
    EXPECT_GE(index_of(sent(c), "LIST -aL"), 0);

    c.man.opts().set_res_lnks(false);
    c.man.opts().set_sz_unrel(true);
    c.man.opts().set_list_flags(0);
    l = list(c);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.links[1], "");
    for (auto f : l.flags) {
        EXPECT_FALSE(f & KT_FD_SZ_EXACT);
        EXPECT_TRUE(f & KT_FD_SZ_ESTIMATED);
    }
    EXPECT_EQ(sent(c).back(), "LIST");
}

TEST_F(FtpTransScript, ListingWithoutStoreGoesOutAsMessages) {
    PEER_START(peer,
               peers::ftp_data_script_spec(R"({"listing": ["-rw-r--r-- 1 u g 1 Mar 13 2005 x"]})"));
    Client c(server(*peer), "u", "p");
    c.man.set_server_type(2);
    struct Receiver : KT_Informer {
        Receiver() : KT_Informer(false) {}
        void send(KT_Msg* msg) override {
            std::unique_ptr<KT_Msg> owned(msg);
            if (auto* scan = dynamic_cast<KT_MsgTreeScan*>(msg)) nodes += scan->list().entries();
        }
        std::atomic<unsigned> nodes{0};
    } receiver;
    KT_FtpListDest dest;
    dest.receiver = &receiver;
    dest.log_raw = true;
    KT_FtpActList act(&dest);
    c.exec(act);
    EXPECT_TRUE(act.success());
    EXPECT_EQ(receiver.nodes.load(), 1u);
    // The raw listing goes to the session log as it arrives.
    EXPECT_TRUE(c.informer.has("-rw-r--r-- 1 u g 1 Mar 13 2005 x"));

    // Neither a store nor a receiver: the listing fails.
    KT_FtpListDest none;
    KT_FtpActList bad(&none);
    c.exec(bad);
    EXPECT_FALSE(bad.success());
}

// The REST, APPE and STOR lines the scripted peer received and what arrived on the data side.
std::vector<std::string> upload_lines(const peers::Peer& p) {
    std::vector<std::string> out;
    for (const auto& l : peers::ftp_data_script_commands(p)) {
        for (const char* w : {"REST", "APPE", "STOR", "! received"})
            if (l.rfind(w, 0) == 0) out.push_back(l);
    }
    return out;
}

// A resumed upload whose form the server refuses goes on in the forms left, REST and APPE first,
// then APPE alone (the standing REST set back first), then REST and STOR; only the rest of the
// file is sent. A refusal of the upload itself (no space, no right) is final: no other form is
// tried. When every form is refused the upload fails, and an upload from the start that follows
// sets the REST the server may still hold back to 0 first.
TEST_F(FtpTransScript, AResumedUploadGoesOnInTheFormTheServerTakes) {
    struct Case {
        const char* what;
        const char* scenario;
        const char* error;               // in the error; nullptr: done
        std::vector<std::string> lines;  // upload_lines
    };
    const std::vector<std::string> all_forms = {"REST 1000", "APPE up.bin", "REST 0",
                                                "APPE up.bin", "REST 1000", "STOR up.bin"};
    auto with = [](std::vector<std::string> v, std::initializer_list<std::string> more) {
        v.insert(v.end(), more);
        return v;
    };
    const Case cases[] = {
        {"APPE refused while a REST is pending",
         R"({"appe_rest_refuse": "450 Can't APPE while REST request is pending."})", nullptr,
         {"REST 1000", "APPE up.bin", "REST 0", "APPE up.bin", "! received 2000"}},
        {"APPE refused in both forms",
         R"({"appe_rest_refuse": "503 Bad sequence of commands.",
             "appe_refuse": "502 Command not implemented."})",
         nullptr, with(all_forms, {"! received 2000"})},
        {"every form refused",
         R"({"appe_rest_refuse": "451 Append/Restart not permitted, try again",
             "appe_refuse": "451 Append/Restart not permitted, try again",
             "stor_rest_refuse": "451 Store restart not permitted"})",
         "Store restart not permitted", all_forms},
        {"no space", R"({"upload_refuse": "552 Insufficient storage space."})",
         "Insufficient storage space", {"REST 1000", "APPE up.bin"}},
        {"no right", R"({"upload_refuse": "550 Permission denied."})", "Permission denied",
         {"REST 1000", "APPE up.bin"}},
        {"data connection refused", R"({"upload_refuse": "425 Can't open data connection."})",
         "Can't open data connection", {"REST 1000", "APPE up.bin"}},
    };
    const std::string path = local_ + "/up.bin";
    write_file(path, random_bytes(3000, 14));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PEER_START(peer, peers::ftp_data_script_spec(k.scenario));
        Client c(server(*peer), "u", "p");
        c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
        KT_FTP_RESUME taken = KT_FTP_RESUME_NONE;
        EXPECT_EQ(upload(c, path, "up.bin", 1000, true, KT_FTP_RESUME_NONE, &taken), !k.error)
            << dump(c);
        EXPECT_EQ(upload_lines(*peer), k.lines) << commands(*peer);
        if (!k.error) {
            EXPECT_NE(taken, KT_FTP_RESUME_NONE);
            EXPECT_TRUE(c.errors.texts().empty()) << dump(c);
            continue;
        }
        EXPECT_EQ(taken, KT_FTP_RESUME_NONE);
        // The server's last refusal is the error.
        ASSERT_FALSE(c.errors.texts().empty());
        EXPECT_NE(c.errors.texts().back().find(k.error), std::string::npos)
            << c.errors.texts().back();
        if (std::string(k.scenario).find("upload_refuse") != std::string::npos) continue;
        ASSERT_TRUE(upload(c, path, "up.bin")) << dump(c);
        const auto lines = upload_lines(*peer);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
                  (std::vector<std::string>{"REST 0", "STOR up.bin", "! received 3000"}));
    }
}

// ---- pyftpdlib ---------------------------------------------------------------------------------

class FtpTransPyftpd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = new std::string(peers::temp_dir("pyftpd-home"));
        peers::PyftpdConfig config;
        config.home = *home_;
        peer_ = peers::Peer::start(peers::pyftpd_spec(config), why_).release();
    }
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
        peers::remove_tree(*home_);
        delete home_;
    }
    void SetUp() override {
        if (!peer_) {
            if (peers::in_ci()) FAIL() << why_;
            GTEST_SKIP() << why_;
        }
        local_ = peers::temp_dir("ftp-local");
    }
    void TearDown() override { peers::remove_tree(local_); }
    static std::string server() { return "127.0.0.1:" + std::to_string(peer_->port()); }

    static inline peers::Peer* peer_ = nullptr;
    static inline std::string* home_ = nullptr;
    static inline std::string why_;
    std::string local_;
};

TEST_F(FtpTransPyftpd, MiBDownAndUpInEveryMode) {
    const std::string content = random_bytes(1 << 20, 7);
    write_file(*home_ + "/src.bin", content);
    for (auto mode : {KT_FTP_ACTIVE, KT_FTP_PASSIVE, KT_FTP_AUTO}) {
        SCOPED_TRACE(static_cast<int>(mode));
        Client c(server(), "tvxftp", "Tvx-ftp-4711");
        c.man.opts().set_conn_mode(mode);
        const std::string file = local_ + "/down" + std::to_string(mode);
        ASSERT_TRUE(download(c, "src.bin", file)) << peer_->log() << dump(c);
        EXPECT_EQ(sha256(read_file(file)), sha256(content));
        const std::string remote = "up" + std::to_string(mode);
        ASSERT_TRUE(upload(c, file, remote));
        EXPECT_EQ(sha256(read_file(*home_ + "/" + remote)), sha256(content));
    }
}

// pyftpdlib refuses APPE after REST ("450 Can't APPE while REST request is pending.") and keeps
// the offset for the next transfer: the resumed upload goes on with APPE alone once the REST is
// set back to 0, the server's file growing from the offset to the whole source with only the
// rest sent. The next resumed upload given the form that worked pays no refusal.
TEST_F(FtpTransPyftpd, AResumedUploadGoesOnWithAppeAloneAfterARefusedRest) {
    const std::string content = random_bytes(300000, 13);
    write_file(local_ + "/src.bin", content);
    Client c(server(), "tvxftp", "Tvx-ftp-4711");
    c.man.opts().set_conn_mode(KT_FTP_PASSIVE);
    KT_FTP_RESUME hint = KT_FTP_RESUME_NONE;
    struct Step {
        const char* name;
        std::vector<std::string> lines;  // the REST, APPE and STOR lines sent
    };
    const Step steps[] = {
        {"resumed.bin", {"REST 100000", "APPE resumed.bin", "REST 0", "APPE resumed.bin"}},
        {"again.bin", {"APPE again.bin"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::string remote = *home_ + "/" + step.name;
        write_file(remote, content.substr(0, 100000));
        const std::size_t before = sent(c).size();
        KT_FTP_RESUME taken = KT_FTP_RESUME_NONE;
        ASSERT_TRUE(upload(c, local_ + "/src.bin", step.name, 100000, true, hint, &taken))
            << dump(c);
        EXPECT_EQ(taken, KT_FTP_RESUME_APPE);
        EXPECT_EQ(sha256(read_file(remote)), sha256(content));
        std::vector<std::string> lines;
        const std::vector<std::string> all = sent(c);
        for (std::size_t i = before; i < all.size(); ++i) {
            for (const char* w : {"REST", "APPE", "STOR"})
                if (all[i].rfind(w, 0) == 0) lines.push_back(all[i]);
        }
        EXPECT_EQ(lines, step.lines) << dump(c);
        // pyftpdlib counted the rest only, once (its line may follow the 226 reply).
        const std::string done = remote + " completed=1 bytes=";
        std::string log;
        for (int i = 0; i < 500 && log.find(done) == std::string::npos; ++i) {
            if (i > 0) std::this_thread::sleep_for(10ms);
            log = read_file(peer_->dir() + "/pyftpd.log");
        }
        EXPECT_NE(log.find(done + "200000 "), std::string::npos) << log;
        EXPECT_EQ(log.find(done), log.rfind(done)) << log;
        hint = taken;
    }
}

TEST_F(FtpTransPyftpd, ListingOfARealServer) {
    std::filesystem::create_directories(*home_ + "/listed/sub");
    write_file(*home_ + "/listed/a.txt", "abc");
    Client c(server(), "tvxftp", "Tvx-ftp-4711");
    KT_FtpActCd cd(ku("/listed"));
    c.exec(cd);
    ASSERT_TRUE(cd.success()) << dump(c);
    const Listed l = list(c);
    ASSERT_TRUE(l.ok);
    std::vector<std::string> names = l.names;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(l.unparsed, 0u);
}

TEST_F(FtpTransPyftpd, FragmentsDownloadIntoTheJournalAndUploadFromIt) {
    const std::string content = random_bytes(1000000, 8);
    write_file(*home_ + "/frag.bin", content);
    KT_FileDataExt src(ku("frag.bin"), KT_String(), static_cast<std::int64_t>(content.size()),
                       KT_String(), KT_String(), KT_String(), KT_Time(), KT_String(), KT_String());
    src.set_flags(KT_FD_SZ_EXACT);
    auto log = KT_TransLogCp::kept(ku(local_ + "/journal"), src, true);
    ASSERT_TRUE(log);
    // Added out of order: the list keeps them by start.
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 600000, 1000000));
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 0, 250000));
    ASSERT_TRUE(log->frags().add(KT_FRAG_PENDING, 250000, 600000));
    Client c(server(), "tvxftp", "Tvx-ftp-4711");
    for (KT_FileFrag* frag : log->frags().frags()) {
        KT_FtpActGet get(frag, ku("frag.bin"), log.get());
        c.exec(get);
        ASSERT_TRUE(get.success()) << frag->start << "\n" << dump(c);
        EXPECT_TRUE(frag->complete());
    }
    // The middle fragments ended before the file's end: the connection closed early, and the
    // next commands still get their own replies.
    EXPECT_GE(index_of(sent(c), "REST 250000"), 0);
    EXPECT_GE(index_of(sent(c), "REST 600000"), 0);
    EXPECT_EQ(c.pwd(), "/");

    KT_FtpActPut put(log.get(), KT_TRANS_BINARY, KT_String(), ku("frag-back.bin"), 0);
    c.exec(put);
    ASSERT_TRUE(put.success()) << dump(c);
    EXPECT_EQ(sha256(read_file(*home_ + "/frag-back.bin")), sha256(content));
}

TEST_F(FtpTransPyftpd, ComparedDownloadStopsAtTheFirstDifference) {
    const std::string content = random_bytes(2 << 20, 9);
    write_file(*home_ + "/cmp.bin", content);
    std::string other = content;
    other[123456] = static_cast<char>(other[123456] ^ 1);
    for (const std::string* held : {&content, static_cast<const std::string*>(&other)}) {
        write_file(local_ + "/held.bin", *held);
        auto log = KT_TransLogCp::local(ku(local_ + "/held.bin"), KT_FileDataExt());
        KT_FileComparator cmp(KT_CMP_EXACT);
        KT_FtpActGet get(KT_TRANS_BINARY, ku("cmp.bin"), 0, log.get(), &cmp);
        Client c(server(), "tvxftp", "Tvx-ftp-4711");
        c.exec(get);
        EXPECT_EQ(cmp.equal(), held == &content) << dump(c);
        // Comparing keeps the held data as they were.
        EXPECT_TRUE(read_file(local_ + "/held.bin") == *held);
        EXPECT_EQ(c.pwd(), "/");
    }
}

}  // namespace ftp_trans_script_test
