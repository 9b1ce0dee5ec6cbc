// The remote-control channel: the system server on its Unix-domain socket, the user server on TCP
// with the challenge, framing, confirmations, log streaming, and refused peers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/kt_file.h"
#include "local_servers.h"
#include "net/kt_remote_ctrl.h"
#include "net_test_util.h"
#include "peer_rig.h"
#include "tests/support/machine_needs.h"

namespace remote_ctrl_test {

// Builds the bytes of one complete frame, for tests that write to the socket directly instead of
// through the client.
std::string frame(std::uint32_t type, const std::string& payload) {
    std::string out;
    EXPECT_TRUE(KT_RemoteCtrlFrames::build(type, payload, out));
    return out;
}

// A command's payload is its text in the string encoding of the channel, without the frame header.
std::string cmd_payload(const char16_t* text) {
    std::string p;
    KT_RemoteCtrlFrames::put_string(p, KT_String(text));
    return p;
}

// Returns a connected socket that the caller has to close, or -1. On a failed connect the socket
// is closed here.
int connect_unix(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// A complete Confirm frame: a little-endian length of 5, type 1, and one byte of result. The
// length counts the four type bytes and the payload but not itself, so the frame takes 4 + 5 = 9
// bytes. The explicit length keeps the zero bytes.
const std::string kConfirmOk = std::string("\x05\x00\x00\x00\x01\x00\x00\x00\x01", 9);
const std::string kConfirmNo = std::string("\x05\x00\x00\x00\x01\x00\x00\x00\x00", 9);

// Each test gets a runtime folder of its own: test processes run side by side, and the system
// server's socket lives there.
class RemoteCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved_runtime_ = old ? old : "";
        runtime_ = peers::temp_dir("runtime");
        // Set before a test starts its server or asks for the socket path.
        ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1), 0);
    }
    void TearDown() override {
        ::setenv("XDG_RUNTIME_DIR", saved_runtime_.c_str(), 1);
        // Runs after the environment has been put back, so the variable does not name a folder
        // that is gone.
        peers::remove_tree(runtime_);
    }
    std::string saved_runtime_;
    std::string runtime_;

    nettest::RecordingInformer app;  // the informer the facade hands over: commands arrive here
};

TEST_F(RemoteCtrlTest, SystemServerPostsCommandsAndConfirms) {
    KT_RemoteCtrlServer server(app);
    // A null address selects the system server on its Unix-domain socket; a pointer to a string
    // selects the user server on TCP.
    ASSERT_TRUE(server.start(nullptr));
    const std::string path = KT_File::native(KT_RemoteCtrlServer::sys_path());
    struct stat folder {};
    ASSERT_EQ(::stat(path.substr(0, path.rfind('/')).c_str(), &folder), 0);
    // The mask drops the file type bits. Only the owner may enter the folder, which keeps other
    // users away from the socket.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);

    KT_RemoteCtrlClient client(true);
    ASSERT_TRUE(client.init_local(nullptr));
    // send returns true once the server has confirmed, and by then the command has been posted.
    // The count can therefore be checked at once, without waiting.
    EXPECT_TRUE(client.send(KT_RemoteCtrlMsgCmd(KT_String(u"open ftp://example.com/logs/"))));
    ASSERT_EQ(app.cmds().size(), 1u);
    EXPECT_EQ(app.cmds()[0], "open ftp://example.com/logs/");
    // A frame the server does not take is refused (Confirm 0) and the connection ends.
    EXPECT_FALSE(client.send(KT_RemoteCtrlMsgLog(false, KT_LOG_INFO, KT_String(u"x"))));
    EXPECT_EQ(app.cmds().size(), 1u);
    // The next send connects again.
    EXPECT_TRUE(client.send(KT_RemoteCtrlMsgCmd(KT_String(u"second"))))
        << "connection failed: " << client.err()
        << ", server sessions: " << server.running_sessions()
        << ", server lines: " << ::testing::PrintToString(app.lines());
    EXPECT_EQ(app.cmds().size(), 2u);
    // This user's own lines keep the whole command language.
    EXPECT_EQ(app.origins(), (std::vector<KT_CMD_ORIGIN>{KT_CMD_LOCAL, KT_CMD_LOCAL}));
}

TEST_F(RemoteCtrlTest, SplitFramesAndTwoFramesInOneWrite) {
    KT_RemoteCtrlServer server(app);
    ASSERT_TRUE(server.start(nullptr));
    const int fd = connect_unix(KT_File::native(KT_RemoteCtrlServer::sys_path()));
    ASSERT_GE(fd, 0);
    const std::string one = frame(KT_RCTRL_CMD, cmd_payload(u"first"));
    // The first piece is just the length field, so the server has to keep it and wait for the
    // rest.
    ASSERT_TRUE(peers::write_all(fd, one.substr(0, 4)));
    // Gives the server time to read the first piece on its own, before the second can join it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(peers::write_all(fd, one.substr(4)));
    const std::string confirm = peers::read_n(fd, 9);
    EXPECT_EQ(confirm, kConfirmOk);
    ASSERT_TRUE(peers::write_all(
        fd, frame(KT_RCTRL_CMD, cmd_payload(u"a")) + frame(KT_RCTRL_CMD, cmd_payload(u"b"))));
    // Two frames in one write must both be handled from the same read, each with its own Confirm:
    // 2 times 9 bytes.
    EXPECT_EQ(peers::read_n(fd, 18), kConfirmOk + kConfirmOk);
    EXPECT_EQ(app.cmds(), (std::vector<std::string>{"first", "a", "b"}));
    // A frame over 1 MiB closes the connection without taking anything.
    ASSERT_TRUE(peers::write_all(fd, std::string("\x00\x00\x20\x00\x02\x00\x00\x00", 8)));
    // Not even a Confirm comes back.
    EXPECT_EQ(peers::read_n(fd, 1, 3000), "");
    ::close(fd);
    EXPECT_EQ(app.cmds().size(), 3u);
}

TEST_F(RemoteCtrlTest, LogClientGetsReplayThenLiveLines) {
    const std::string dir = peers::temp_dir("rclog");
    // The log folder is changed before anything is logged, so that the replay is taken from this
    // test's own file.
    ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_File::from_native(dir)));
    LogCapture capture(KT_LOG_DEBUG);
    // Logged before the server and the client exist, so it can reach the client only as part of
    // the replay.
    KT_LogMan::singleton().log(KT_LOG_INFO, u"written before the client came");
    KT_RemoteCtrlServer server(app);
    ASSERT_TRUE(server.start(nullptr));
    nettest::RecordingInformer logs;
    KT_RemoteCtrlClient client(true);
    // Passing an informer asks for the log stream; tests that only send commands pass null.
    ASSERT_TRUE(client.init_local(&logs));
    ASSERT_TRUE(logs.wait([&] { return !logs.logs().empty(); }));
    // The flag is the message's init() value, true for the replay and false for live lines.
    EXPECT_TRUE(logs.logs()[0].first) << "the first frame is the replay";
    EXPECT_NE(logs.logs()[0].second.find("written before the client came"), std::string::npos);
    KT_LogMan::singleton().log(KT_LOG_INFO, u"a live line");
    // Looks through all messages, since other log lines may arrive before or after the one
    // awaited.
    ASSERT_TRUE(logs.wait([&] {
        for (const auto& [replay, text] : logs.logs()) {
            if (!replay && text.find("a live line") != std::string::npos) return true;
        }
        return false;
    }));
    // The stream is ended before the log path is reset and the folder removed.
    client.disconnect();
    ASSERT_TRUE(KT_File::set_path(KT_PATH_LOG, KT_String()));
    peers::remove_tree(dir);
}

TEST_F(RemoteCtrlTest, ServerClosingWithoutConfirmEndsTheWait) {
    // A stand-in for the system server that reads one frame and hangs up.
    const std::string path = KT_File::native(KT_RemoteCtrlServer::sys_path());
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    ::unlink(path.c_str());
    const int lfd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ASSERT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The socket is listening before the client starts, so the client's connect succeeds even if
    // the stub thread has not reached accept yet.
    ASSERT_EQ(::listen(lfd, 4), 0);
    std::thread stub([lfd] {
        // Serves a single connection: it reads the 8 header bytes and closes without a Confirm.
        const int fd = ::accept(lfd, nullptr, nullptr);
        (void)peers::read_n(fd, 8, 3000);
        ::close(fd);
    });
    KT_RemoteCtrlClient client(true);
    ASSERT_TRUE(client.init_local(nullptr));
    const auto start = std::chrono::steady_clock::now();
    // The connection is up, so the client waits here for a Confirm that never comes. The close has
    // to end that wait with false.
    EXPECT_FALSE(client.send(KT_RemoteCtrlMsgCmd(KT_String(u"x"))));
    // Bounds the wait, so a client that missed the close and kept waiting would fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    stub.join();
    ::close(lfd);
    ::unlink(path.c_str());
}

TEST_F(RemoteCtrlTest, AnotherUserIsRefused) {
    LV_NEEDS(::geteuid() == 0, "this test needs root: its child connects as the user nobody");
    // The runtime folder lets the other user pass through.
    ASSERT_EQ(::chmod(runtime_.c_str(), 0711), 0);
    // Started after the folder mode was changed; 0711 lets others pass through the folder but not
    // list it.
    KT_RemoteCtrlServer server(app);
    ASSERT_TRUE(server.start(nullptr));
    const std::string path = KT_File::native(KT_RemoteCtrlServer::sys_path());
    const std::string folder = path.substr(0, path.rfind('/'));
    // Let the other user reach the socket file, so that the server's own check is what refuses.
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    // Connecting to a Unix-domain socket needs write permission on its file. Without this the
    // kernel would refuse the child, and the server's check would not be reached.
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    // Built before the fork, because building a string allocates memory, which the child must not
    // do.
    const std::string cmd = frame(KT_RCTRL_CMD, cmd_payload(u"from nobody"));
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls here.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        // The group was dropped before the user, since a process that has given up root can no
        // longer change its group. Exit code 2 marks a failure there, 3 a failed connect and 4 an
        // unexpected answer.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // Copies the path byte by byte instead of formatting it. The structure starts zeroed and
        // the loop stops one short of its size, so the path stays terminated.
        for (std::size_t i = 0; i < path.size() && i + 1 < sizeof a.sun_path; ++i)
            a.sun_path[i] = path[i];
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ::_exit(3);
        (void)!::send(fd, cmd.data(), cmd.size(), MSG_NOSIGNAL);
        char b = 0;
        // 0 means that the server closed and a negative value that it reset the connection. A
        // Confirm would deliver a byte, giving n = 1 and exit code 4.
        const ssize_t n = ::read(fd, &b, 1);
        ::_exit(n <= 0 ? 0 : 4);  // closed (or reset) without a Confirm
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status));
    // 0 is possible only after a successful connect, so the test cannot pass because the child
    // never reached the server.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(app.cmds().empty());
}

TEST_F(RemoteCtrlTest, UserServerAdmitsOnlyAfterTheChallenge) {
    KT_RemoteCtrlServer server(app);
    KT_String none;
    // The pointer asks for the user server, and it will not start until a secret is set.
    EXPECT_FALSE(server.start(&none)) << "no shared secret, no user server";
    server.set_secret(KT_String(u"shared secret"));
    const std::uint16_t port = peers::free_port();
    const KT_String where = KT_String::format_impl(u"127.0.0.1:%u", static_cast<unsigned>(port));
    ASSERT_TRUE(server.start(&where));
    EXPECT_EQ(u8(server.addr().numeric()), "127.0.0.1");

    KT_RemoteCtrlClient good(true);
    good.set_secret(KT_String(u"shared secret"));
    // init includes the challenge, so it succeeds only with the server's secret.
    ASSERT_TRUE(good.init(nullptr, KT_String(), where));
    EXPECT_TRUE(good.send(KT_RemoteCtrlMsgCmd(KT_String(u"hello"))));

    KT_RemoteCtrlClient wrong(true);
    wrong.set_secret(KT_String(u"guess"));
    EXPECT_FALSE(wrong.init(nullptr, KT_String(), where));
    // Once the challenge has failed, the client cannot send commands either.
    EXPECT_FALSE(wrong.send(KT_RemoteCtrlMsgCmd(KT_String(u"sneaky"))));

    // A peer that sends a command before answering the challenge is closed, the command dropped.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_TRUE(peers::write_all(fd, frame(KT_RCTRL_CMD, cmd_payload(u"early"))));
    // Asks for far more than is expected, so anything sent beyond the challenge would show up in
    // the size.
    const std::string got = peers::read_n(fd, 1000, 3000);
    // The challenge frame is 4 bytes of length, 4 of type and the nonce.
    EXPECT_EQ(got.size(), 8u + KT_RemoteCtrlFrames::kNonceSize)
        << "only the challenge, then the close";
    ::close(fd);
    // Neither "sneaky" nor "early" got through.
    EXPECT_EQ(app.cmds(), (std::vector<std::string>{"hello"}));
    // Lines from the network may do less (the command processor checks them).
    EXPECT_EQ(app.origins(), (std::vector<KT_CMD_ORIGIN>{KT_CMD_NET}));
}

TEST_F(RemoteCtrlTest, EmptyAddressIsLoopbackOnDefaultPort) {
    KT_RemoteCtrlServer server(app);
    server.set_secret(KT_String(u"s"));
    // An empty string still selects the TCP server, unlike a null pointer, and leaves both address
    // and port to their defaults.
    const KT_String empty;
    LV_NEEDS(server.start(&empty), "port 7302 on 127.0.0.1 is taken on this machine");
    EXPECT_EQ(u8(server.addr().as_str(KT_IADDR_NUMERIC)), "127.0.0.1:7302");
}

TEST(RemoteCtrlFramesTest, Malformed) {
    KT_Stream in(64);
    std::uint32_t type = 0;
    KT_Stream payload;
    // The length says 2, but a body has to hold at least the four type bytes.
    ASSERT_TRUE(in.append("\x02\x00\x00\x00\x01\x00", 6));
    EXPECT_EQ(KT_RemoteCtrlFrames::next(in, type, payload), KT_RemoteCtrlFrames::kMalformed)
        << "a body shorter than its type";
    in.clear();
    // The largest 32-bit length, far over the limit. The four length bytes are enough to reject
    // it, with no type or payload present.
    ASSERT_TRUE(in.append("\xff\xff\xff\xff", 4));
    EXPECT_EQ(KT_RemoteCtrlFrames::next(in, type, payload), KT_RemoteCtrlFrames::kMalformed);
    in.clear();
    // A length of 8 is valid, and the frame would take 12 bytes in all. Only 6 are here, with the
    // type cut in half, so the result is to wait for more and not an error.
    ASSERT_TRUE(in.append("\x08\x00\x00\x00\x02\x00", 6));
    EXPECT_EQ(KT_RemoteCtrlFrames::next(in, type, payload), KT_RemoteCtrlFrames::kIncomplete);
}

}  // namespace remote_ctrl_test
