/*
 * Drives the Telnet line splitting, option answers and command sending over real connections to a
 * local server whose handler each test supplies. LineMan opens the connection and creates a
 * LineSession for it; the session passes each line it is given to the manager's inbox, where the
 * test waits for it. What the client sends travels the other way, into a second inbox filled by
 * the server's handler.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "local_servers.h"
#include "net/kt_telnet.h"
#include "net_test_util.h"

namespace telnet_test {

// Records the lines it is given instead of acting on them. It keeps only a reference to the inbox,
// so the inbox must outlive the session.
class LineSession : public KT_TelnetSess {
public:
    LineSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer, nettest::Inbox& lines)
        : KT_TelnetSess(s, owner, peer), lines_(lines) {}

protected:
    bool process_line(bool& consumed) override {
        // The mark after each line lets one string comparison check both the text and where it was
        // split; an empty line would show up as a lone "|".
        const std::string text = kt_low_bytes(line()) + "|";
        lines_.add(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        consumed = true;
        return true;
    }

private:
    nettest::Inbox& lines_;
};

class LineMan : public KT_TelnetMan {
public:
    // Sessions refer to the lines member, which is destroyed right after this body, so they must
    // be closed here; the base class destructor would run too late.
    ~LineMan() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<LineSession>(s, this, peer, lines);
    }
    nettest::Inbox lines;
};

struct TelnetCase {
    const char* name;
    std::vector<std::string> chunks;  // sent with a pause between
    const char* lines;                // delivered lines, each followed by "|"
    std::string answer;               // what the client sends back
};

// A DO (0xfd) is answered with WONT (0xfc) and a WILL (0xfb) with DONT (0xfe), each repeating the
// option byte: IAC fd 01 comes back as IAC fc 01.
TEST(TelnetTest, SplitsLinesAndRefusesOptions) {
    const std::string iac = "\xff";
    // The literal "a\xff" is kept apart from "b|" because b is a hex digit and would otherwise be
    // read as part of the escape.
    const TelnetCase cases[] = {
        {"CR LF line", {"220 ready\r\n"}, "220 ready|", ""},
        {"lone LF gives nothing", {"\n", "x\r\n"}, "x|", ""},
        {"CR alone delivers at once", {"230 in\r"}, "230 in|", ""},
        {"DO 1 refused", {iac + "\xfd\x01" + "ok\r\n"}, "ok|", iac + "\xfc\x01"},
        {"WILL 3 refused", {iac + "\xfb\x03" + "ok\r\n"}, "ok|", iac + "\xfe\x03"},
        {"split option answered once",
         {iac + "\xfd",
          "\x18"
          "ok\r\n"},
         "ok|",
         iac + "\xfc\x18"},
        {"IAC IAC is 255",
         {"a" + iac + iac + "b\r\n"},
         "a\xff"
         "b|",
         ""},
        {"other commands consumed",
         {"a" + iac + "\xf1" + "b" + iac + "\xfa\x18\x01" + iac + "\xf0" + "c\r\n"},
         "abc|",
         ""},
    };
    for (const TelnetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the server, whose handler captures it by reference, so that it is
        // destroyed after the server.
        nettest::Inbox answers;
        std::promise<void> done;
        peers::LocalServer server([&](int fd) {
            for (const auto& chunk : c.chunks) {
                peers::write_all(fd, chunk);
                // Without the pause TCP could join the chunks into one read, and the split option
                // would no longer test that the parser keeps its state between reads.
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            const std::string got =
                peers::read_n(fd, c.answer.size(), c.answer.empty() ? 100 : 3000);
            answers.add(reinterpret_cast<const unsigned char*>(got.data()), got.size());
        });
        LineMan man;
        KT_InetAddr local;
        ASSERT_TRUE(man.open(
            local, KT_InetAddr(&man, KT_String(u"127.0.0.1"), KT_Port(server.port())), nullptr));
        ASSERT_TRUE(man.wait_session());
        const std::string want = c.lines;
        ASSERT_TRUE(man.lines.wait_size(want.size())) << man.lines.data();
        EXPECT_EQ(man.lines.data(), want);
        if (!c.answer.empty()) {
            ASSERT_TRUE(answers.wait_size(c.answer.size()));
            EXPECT_EQ(answers.data(), c.answer);
        }
        man.close_all();
    }
}

TEST(TelnetTest, OverlongLineEndsSession) {
    // Sends 70 * 1024 = 71,680 bytes without a line end, then waits on a read, so that the
    // connection is not closed at once and the error comes from the length.
    peers::LocalServer server([](int fd) {
        peers::write_all(fd, std::string(70 * 1024, 'a'));
        (void)peers::read_n(fd, 1, 3000);
    });
    LineMan man;
    KT_InetAddr local;
    ASSERT_TRUE(man.open(local, KT_InetAddr(&man, KT_String(u"127.0.0.1"), KT_Port(server.port())),
                         nullptr));
    (void)man.wait_session();
    // The error appears while the session reads, not when open returns, so it is polled for about
    // 200 * 10 ms = 2 s.
    for (int i = 0; i < 200 && !man.err(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(man.err());
}

TEST(TelnetTest, CmdLogsTheLogTextAndSendsTheCommand) {
    nettest::RecordingInformer informer;
    nettest::Inbox received;
    peers::LocalServer server([&](int fd) {
        const std::string got = peers::read_until(fd, "\r\n");
        received.add(reinterpret_cast<const unsigned char*>(got.data()), got.size());
    });
    LineMan man;
    man.set_informer(&informer);
    KT_InetAddr local;
    ASSERT_TRUE(man.open(local, KT_InetAddr(&man, KT_String(u"127.0.0.1"), KT_Port(server.port())),
                         nullptr));
    ASSERT_TRUE(man.wait_session());
    // Capturing starts before the command is sent, so a password written to the log by cmd would
    // be caught.
    LogCapture log;
    const KT_String shown(u"PASS ***");
    ASSERT_TRUE(man.cmd(KT_String(u"PASS secret"), &shown));
    // "PASS secret" is 11 bytes and the CR LF that cmd appends makes 13.
    ASSERT_TRUE(received.wait_size(13));
    EXPECT_EQ(received.data(), "PASS secret\r\n");
    EXPECT_TRUE(informer.has_line("<<< PASS ***"));
    EXPECT_EQ(log.count_containing("secret"), 0u);
}

TEST(TelnetTest, OpenWithoutPortUsesTelnetPort) {
    LineMan man;
    man.set_tmout(200);
    KT_InetAddr local;
    // Port 0 stands for no port given. The result of open is ignored because nothing needs to
    // listen on port 23; only the address it settled on counts.
    KT_InetAddr dst(&man, KT_String(u"127.0.0.1"), KT_Port(0));
    (void)man.open(local, dst, nullptr);
    EXPECT_EQ(man.addr().port(), 23);
}

}  // namespace telnet_test
