#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "local_servers.h"
#include "log_capture.h"
#include "net/kt_session.h"
#include "net_test_util.h"

namespace session_test {

TEST(ConnectorTest, EchoRoundTripThroughOwnListener) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    ASSERT_NE(port, 0);
    nettest::TestConnector client;
    client.set_informer(&informer);
    ASSERT_TRUE(client.open(port));
    std::string big(300000, 'x');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
    ASSERT_TRUE(client.send_raw_all(big.data(), big.size()));
    ASSERT_TRUE(client.inbox.wait_size(big.size()));
    EXPECT_EQ(client.inbox.data(), big);
    EXPECT_TRUE(informer.has_line("Connecting ( 127.0.0.1 => ip: 127.0.0.1, port: "));
    EXPECT_TRUE(informer.has_line("Connected (127.0.0.1:" + std::to_string(port) + ")"));
    client.close_all();
    EXPECT_TRUE(informer.wait([&] { return informer.has_line("Connection closed"); }));
}

TEST(ConnectorTest, InvalidDestinationNamesItsText) {
    nettest::RecordingInformer informer;
    nettest::TestConnector client;
    client.set_informer(&informer);
    KT_InetAddr local;
    const KT_InetAddr bad(&client, KT_String(u"no-such-host.invalid"), KT_Port(21));
    EXPECT_FALSE(client.connect(local, bad, nullptr));
    EXPECT_TRUE(client.err());
    EXPECT_EQ(client.last_err(), "Invalid destination address no-such-host.invalid.");
    EXPECT_FALSE(client.connect(local, KT_InetAddr(), nullptr));
    EXPECT_TRUE(informer.has_line("Invalid address."));
}

TEST(ConnectorTest, RefusedConnectionFailsWithCode) {
    nettest::TestConnector client;
    const std::uint16_t closed_port = []() {
        nettest::EchoListener l;
        return l.start_local();
    }();
    EXPECT_FALSE(client.open(closed_port));
    EXPECT_NE(client.last_err().find("couldn't connect to"), std::string::npos)
        << client.last_err();
}

TEST(ConnectorTest, LocalAddressFilledWhenNotBound) {
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    nettest::TestConnector client;
    KT_InetAddr local;
    const KT_InetAddr dst(&client, KT_String(u"127.0.0.1"), KT_Port(port));
    ASSERT_TRUE(client.connect(local, dst, nullptr));
    EXPECT_TRUE(local.valid());
    EXPECT_NE(local.port(), 0);
    EXPECT_EQ(u8(local.numeric()), "127.0.0.1");
}

TEST(ListenerTest, SystemChosenPortKnownWhenListening) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    listener.set_informer(&informer);
    const std::uint16_t port = listener.start_local();
    EXPECT_NE(port, 0);
    EXPECT_TRUE(informer.has_line(
        "Listening (127.0.0.1 => ip: 127.0.0.1, port: " + std::to_string(port) + ")"));
}

// A listener without the multi-session flag ends on a second connection while one runs.
TEST(ListenerTest, SecondConnectionWithoutMultiSessionEndsListener) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    listener.set_multi_session(false);
    listener.set_informer(&informer);
    const std::uint16_t port = listener.start_local();
    nettest::TestConnector a;
    nettest::TestConnector b;
    ASSERT_TRUE(a.open(port));
    ASSERT_TRUE(a.send_raw_all("x", 1));
    ASSERT_TRUE(a.inbox.wait_size(1));
    KT_InetAddr local;
    (void)b.connect(local, KT_InetAddr(&b, KT_String(u"127.0.0.1"), KT_Port(port)), nullptr);
    EXPECT_TRUE(informer.wait([&] { return informer.has_line("Listener error"); }));
}

// The peer closes without sending: "FIN received", no error, the owner's count back to 0.
TEST(SessionTest, PeerCloseEndsWithoutError) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    nettest::TestConnector client;
    client.set_informer(&informer);
    ASSERT_TRUE(client.open(port));
    EXPECT_EQ(client.running_sessions(), 1u);
    // Closed before the listener took the connection, the peer would see a reset instead.
    ASSERT_TRUE(nettest::eventually([&] { return listener.running_sessions() == 1; }));
    listener.close_all();
    EXPECT_TRUE(informer.wait([&] { return informer.has_line("Connection closed"); }));
    EXPECT_TRUE(informer.has_line("FIN received"));
    EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
    EXPECT_FALSE(client.err());
}

// A peer that sends in pieces, the last one followed at once by its close: every byte is read
// (a read that got less than it asked for goes back to waiting, it does not drop the rest) and
// the end of the stream is seen after the last byte, without an error. The second set starts
// with a block larger than the small buffer an input without memory takes its first bytes into.
TEST(SessionTest, PiecesAndAnEndRightBehindTheLastAreAllRead) {
    std::string first_big(KT_Session::kProbeBlock * 3 + 17, '\0');
    for (std::size_t i = 0; i < first_big.size(); ++i)
        first_big[i] = static_cast<char>('a' + i % 26);
    const std::vector<std::vector<std::string>> sets = {
        {"first", std::string(300 * 1024, 'm'), "x", std::string(5000, 'n'), "the last piece"},
        {first_big, "then a small one"},
    };
    for (const std::vector<std::string>& pieces : sets) {
        std::string all;
        for (const std::string& p : pieces) all += p;
        SCOPED_TRACE(all.size());
        nettest::RecordingInformer informer;
        nettest::TestConnector client;
        client.set_informer(&informer);
        peers::LocalServer server([&](int fd) {
            std::size_t sent = 0;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (!peers::write_all(fd, pieces[i])) return;
                sent += pieces[i].size();
                // Each piece but the last is taken before the next leaves, so that the session
                // reads them apart; the last goes out with the close.
                if (i + 1 < pieces.size() && !client.inbox.wait_size(sent, 10000)) return;
            }
        });
        ASSERT_TRUE(server.ok());
        ASSERT_TRUE(client.open(server.port()));
        ASSERT_TRUE(client.inbox.wait_size(all.size(), 10000)) << client.inbox.data().size();
        EXPECT_TRUE(informer.wait([&] { return informer.has_line("FIN received"); }));
        EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
        EXPECT_EQ(client.inbox.data(), all);
        EXPECT_FALSE(client.err()) << client.last_err();
    }
}

// A session that answers and asks for its own shutdown from inside its pass (as an upload's data
// connection does after its last block): the answer goes out, the sending side is closed, and
// the session ends once the peer closes, without another thread waking it.
class AnswerAndShutSession : public nettest::CollectSession {
public:
    using nettest::CollectSession::CollectSession;

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override {
        const bool bye = in.length() >= 4 && std::memcmp(in.data(), "bye\n", 4) == 0;
        if (!nettest::CollectSession::process_in(in, out)) return false;
        if (bye) {
            if (!send("ok\n", 3)) return false;
            shutdown();
        }
        return true;
    }
};

class AnswerAndShutConnector : public nettest::TestConnector {
public:
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<AnswerAndShutSession>(s, this, peer, inbox);
    }
};

TEST(SessionTest, AShutdownAskedFromTheSessionsOwnPassEndsIt) {
    std::atomic<bool> peer_saw_end{false};
    std::string answer;
    std::mutex answer_lock;
    peers::LocalServer server([&](int fd) {
        if (!peers::write_all(fd, "bye\n")) return;
        const std::string got = peers::read_until(fd, "never sent", 10000);
        char c = 0;
        const bool ended = ::recv(fd, &c, 1, MSG_DONTWAIT) == 0;
        {
            std::lock_guard guard(answer_lock);
            answer = got;
        }
        peer_saw_end = ended;
    });
    ASSERT_TRUE(server.ok());
    nettest::RecordingInformer informer;
    AnswerAndShutConnector client;
    client.set_informer(&informer);
    ASSERT_TRUE(client.open(server.port()));
    ASSERT_TRUE(nettest::eventually([&] { return peer_saw_end.load(); }, 10000));
    {
        std::lock_guard guard(answer_lock);
        EXPECT_EQ(answer, "ok\n");
    }
    // The session's last words name the connection's state through the connector: the
    // connector outlives them.
    EXPECT_TRUE(informer.wait([&] { return informer.has_line("Connection closed"); }));
    EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }, 10000));
    EXPECT_FALSE(client.err()) << client.last_err();
}

// Bytes queued just before the shutdown request still reach the peer before the close.
TEST(SessionTest, ShutdownFlushesPendingOutput) {
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    nettest::TestConnector client;
    ASSERT_TRUE(client.open(port));
    const std::string data(2 * 1024 * 1024, 'q');
    KT_Session* s = client.first_session();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->send(data.data(), data.size()));
    s->shutdown();
    ASSERT_TRUE(client.inbox.wait_size(data.size(), 10000)) << client.inbox.data().size();
    EXPECT_EQ(client.inbox.data().size(), data.size());
}

// Lines sent at once from the caller's thread and lines queued for the session's thread, mixed:
// every byte arrives once and in the order sent, a line larger than the socket takes at once
// included (its rest goes out from the session's output); once the session has ended nothing is
// sent at once.
TEST(SessionTest, LinesSentAtOnceKeepTheirOrder) {
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    nettest::TestConnector client;
    ASSERT_TRUE(client.open(port));
    ASSERT_TRUE(client.send_raw_all("start\n", 6));
    ASSERT_TRUE(client.inbox.wait_size(6));
    std::string expected = "start\n";
    for (int i = 0; i < 300; ++i) {
        std::string line = "line " + std::to_string(i) + "\r\n";
        if (i == 150) line = std::string(8 * 1024 * 1024, 'b') + "\r\n";
        const bool queued = i % 3 == 0;
        ASSERT_TRUE(queued ? client.send_raw_all(line.data(), line.size())
                           : client.send_raw_now(line.data(), line.size()))
            << i;
        expected += line;
    }
    ASSERT_TRUE(client.inbox.wait_size(expected.size(), 20000)) << client.inbox.data().size();
    EXPECT_TRUE(client.inbox.data() == expected);
    KT_Session* s = client.first_session();
    ASSERT_NE(s, nullptr);
    s->stop(KT_STOP_2);
    ASSERT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
    EXPECT_FALSE(s->send_now("late\n", 5));
    EXPECT_FALSE(client.err());
}

// A session that collects what arrives and notes the thread each process_in call ran on.
class NotingSession : public nettest::CollectSession {
public:
    NotingSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer, nettest::Inbox& inbox,
                  std::mutex& m, std::vector<std::thread::id>& readers)
        : CollectSession(s, owner, peer, inbox), m_(m), readers_(readers) {}

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override {
        {
            std::lock_guard guard(m_);
            readers_.push_back(std::this_thread::get_id());
        }
        return CollectSession::process_in(in, out);
    }

private:
    std::mutex& m_;
    std::vector<std::thread::id>& readers_;
};

class NotingConnector : public nettest::TestConnector {
public:
    ~NotingConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<NotingSession>(s, this, peer, inbox, m_, readers_);
    }
    // The threads that handed input to process_in since the last call.
    std::vector<std::thread::id> take_readers() {
        std::lock_guard guard(m_);
        std::vector<std::thread::id> out;
        out.swap(readers_);
        return out;
    }
    // The session has started (its first pass ran init), so that its input can be lent.
    KT_Session* lend(const KT_WakeFd& waker) {
        KT_Session* s = first_session();
        return s && nettest::eventually([&] { return s->lend_input(&waker); }) ? s : nullptr;
    }

private:
    std::mutex m_;
    std::vector<std::thread::id> readers_;
};

// Serves lent input until `done` holds or the session hands the input back; the last answer.
KT_Session::LentRead serve_until(KT_Session& s, const KT_WakeFd& waker,
                                 const std::function<bool()>& done) {
    KT_Session::LentRead r = KT_Session::LentRead::kIdle;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && r != KT_Session::LentRead::kBack && std::chrono::steady_clock::now() < end) {
        bool woken = false;
        r = s.serve_lent(waker.fd(), 1000, woken);
        if (woken) waker.drain();
    }
    return r;
}

// A peer that resets the connection when told (SO_LINGER {1, 0} and the close that follows), and
// a client whose session has lent its input to the test's thread.
struct LentToAResettingPeer {
    std::atomic<bool> reset_now{false};
    peers::LocalServer server{[this](int fd) {
        (void)nettest::eventually([&] { return reset_now.load(); }, 20000);
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }};
    NotingConnector client;
    KT_WakeFd waker;
    KT_Session* s = nullptr;

    ~LentToAResettingPeer() { reset_now = true; }
    bool open() {
        s = server.ok() && client.open(server.port()) ? client.lend(waker) : nullptr;
        return s != nullptr;
    }
};

// Input lent to the thread that waits for it: every byte reaches process_in on that thread and
// none on the session's own; a wait without input ends at its time or at the borrower's wake-up;
// given back, the session's thread reads again; the end of the stream met by the borrower is
// handed back and ends the session without an error.
TEST(SessionTest, LentInputIsReadByTheBorrowerAloneAndGivenBack) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    NotingConnector client;
    client.set_informer(&informer);
    ASSERT_TRUE(client.open(port));
    KT_WakeFd waker;
    KT_Session* s = client.lend(waker);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->lend_input(&waker)) << "lent once";
    (void)client.take_readers();
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        const std::string line = "line " + std::to_string(i) + "\r\n";
        ASSERT_TRUE(client.send_raw_now(line.data(), line.size()));
        expected += line;
        EXPECT_NE(
            serve_until(*s, waker, [&] { return client.inbox.data().size() >= expected.size(); }),
            KT_Session::LentRead::kBack);
    }
    EXPECT_EQ(client.inbox.data(), expected);
    const auto readers = client.take_readers();
    ASSERT_FALSE(readers.empty());
    for (const auto& id : readers) EXPECT_EQ(id, std::this_thread::get_id());

    bool woken = true;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(s->serve_lent(waker.fd(), 100, woken), KT_Session::LentRead::kIdle);
    EXPECT_FALSE(woken);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(90));
    std::thread other([&] { waker.wake(); });
    EXPECT_EQ(s->serve_lent(waker.fd(), 10000, woken), KT_Session::LentRead::kIdle);
    EXPECT_TRUE(woken);
    other.join();
    waker.drain();

    s->end_lend(false);
    ASSERT_TRUE(client.send_raw_now("after\r\n", 7));
    ASSERT_TRUE(client.inbox.wait_size(expected.size() + 7));
    for (const auto& id : client.take_readers()) EXPECT_NE(id, std::this_thread::get_id());

    ASSERT_TRUE(s->lend_input(&waker));
    listener.close_all();
    EXPECT_EQ(serve_until(*s, waker, [] { return false; }), KT_Session::LentRead::kBack);
    s->end_lend(true);
    EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
    EXPECT_TRUE(informer.has_line("FIN received"));
    EXPECT_FALSE(client.err()) << client.last_err();
}

// The session's end while its input is lent wakes the borrower, whatever ends it: a stop from
// another thread, or a reset (the session then fails with the error; no reset passes for a
// clean end).
TEST(SessionTest, AnEndWhileTheInputIsLentReachesTheBorrower) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        LentToAResettingPeer lent;
        ASSERT_TRUE(lent.open());
        NotingConnector& client = lent.client;
        KT_WakeFd& waker = lent.waker;
        KT_Session* s = lent.s;
        std::thread ender([&] {
            if (reset) {
                lent.reset_now = true;
            } else {
                s->stop(KT_STOP_2);
            }
        });
        const auto before = std::chrono::steady_clock::now();
        EXPECT_EQ(serve_until(*s, waker, [] { return false; }), KT_Session::LentRead::kBack);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
        ender.join();
        s->end_lend(true);
        EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
        EXPECT_EQ(client.err(), reset);
        if (reset) {
            // The borrower's receive meets the reset, or the session's own poll, when it still
            // watched the socket as the input was lent.
            const std::string why = client.last_err();
            EXPECT_TRUE(why == "Error receiving data (104)." || why == "Socket error.") << why;
        }
    }
}

// A reset that the borrower met fails the session whatever ends the session's loop next: the
// input given back (the session's thread then finds only the end of the stream, the reset's
// error taken by the borrower's receive) or a stop from another thread before that. Rounds,
// since the session's thread may be anywhere in its pass when the borrower meets the reset.
TEST(SessionTest, AResetTheBorrowerMetFailsTheSessionHoweverItEnds) {
    for (const bool stop_first : {false, true}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(stop_first ? "stopped" : "given back") + ", round " +
                         std::to_string(round));
            LentToAResettingPeer lent;
            ASSERT_TRUE(lent.open());
            KT_Session* s = lent.s;
            lent.reset_now = true;
            EXPECT_EQ(serve_until(*s, lent.waker, [] { return false; }),
                      KT_Session::LentRead::kBack);
            if (stop_first) s->stop(KT_STOP_2);
            s->end_lend(true);
            EXPECT_TRUE(nettest::eventually([&] { return lent.client.running_sessions() == 0; }));
            EXPECT_TRUE(lent.client.err()) << "a reset ended the session as if cleanly";
            const std::string why = lent.client.last_err();
            EXPECT_TRUE(why == "Error receiving data (104)." || why == "Socket error.") << why;
        }
    }
}

class FailingInitSession : public nettest::CollectSession {
public:
    using CollectSession::CollectSession;
    static inline std::atomic<int> processed{0};

protected:
    bool init() override { return false; }
    bool process_in(KT_Stream& in, KT_Stream& out) override {
        ++processed;
        return CollectSession::process_in(in, out);
    }
};

class FailingInitConnector : public nettest::TestConnector {
public:
    ~FailingInitConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<FailingInitSession>(s, this, peer, inbox);
    }
};

TEST(SessionTest, FailedInitEndsBeforeAnyInput) {
    nettest::RecordingInformer informer;
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    FailingInitConnector client;
    client.set_informer(&informer);
    KT_InetAddr local;
    ASSERT_TRUE(client.connect(local, KT_InetAddr(&client, KT_String(u"127.0.0.1"), KT_Port(port)),
                               nullptr));
    EXPECT_TRUE(informer.wait([&] { return informer.has_line("Connection closed"); }));
    EXPECT_TRUE(client.err());
    EXPECT_EQ(FailingInitSession::processed.load(), 0);
    EXPECT_EQ(client.running_sessions(), 0u);
}

TEST(SessionTest, CloseAllWithoutSessionsOnlyStops) {
    nettest::TestConnector client;
    client.close_all();
    EXPECT_TRUE(client.stopped());
    EXPECT_FALSE(client.wait_session()) << "a stopped thread does not wait";
}

TEST(SessOptsTest, SaveLoadAndParams) {
    KT_SessOpts a;
    KT_SessOpts ref;
    a.set_buff_send(64);
    a.set_no_delay(true);
    KT_Stream out(64);
    ASSERT_TRUE(a.save(out, ref));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), out.length()),
              "SET BUFF_SEND 64\nSET NO_DELAY YES\n");
    KT_SessOpts b;
    bool known = false;
    EXPECT_TRUE(b.load(KT_String(u"BUFF_RECV"), KT_String(u"48"), known));
    EXPECT_TRUE(known);
    EXPECT_EQ(b.buff_recv(), 48u);
    EXPECT_FALSE(b.load(KT_String(u"USE_IPV6"), KT_String(u"maybe"), known));
    KT_SessOpts c;
    c.set_params(a, KT_OPT_ASCII);
    EXPECT_EQ(c.buff_send(), 24u) << "low-level values only with their bit";
    c.set_params(a, KT_OPT_LOW_LEVEL);
    EXPECT_EQ(c.buff_send(), 64u);
    EXPECT_TRUE(c.no_delay());
}

class ReportingSession : public nettest::CollectSession {
public:
    ReportingSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer,
                     nettest::Inbox& inbox)
        : CollectSession(s, owner, peer, inbox) {
        set_report(kReportRun | kReportSpeed);
    }

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override {
        (void)CollectSession::process_in(in, out);
        return false;  // the first input fails the session
    }
};

class ReportingConnector : public nettest::TestConnector {
public:
    ~ReportingConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<ReportingSession>(s, this, peer, inbox);
    }
};

// Statistics: running at the start, flags 2 and zero counts after a failure; the totals of the
// process (identifier 0) come back to the empty record when the last session ended.
TEST(SessionTest, InformationAndTotals) {
    nettest::RecordingInformer informer;
    KT_Session::set_main_inf(&informer);
    nettest::EchoListener listener;
    const std::uint16_t port = listener.start_local();
    {
        ReportingConnector client;
        client.set_informer(&informer);
        client.set_id(42);
        ASSERT_TRUE(client.open(port));
        ASSERT_TRUE(client.send_raw_all("x", 1));
        ASSERT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }));
        EXPECT_TRUE(client.err());
        listener.close_all();
    }
    EXPECT_TRUE(nettest::eventually([] { return KT_Session::sess_count() == 0; }));
    KT_Session::set_main_inf(nullptr);
    std::vector<KT_SessInfo> own;
    bool zero_totals = false;
    for (const auto& [id, info] : informer.infos()) {
        if (id == 42) own.push_back(info);
        if (id == 0 && info == KT_SessInfo()) zero_totals = true;
    }
    ASSERT_GE(own.size(), 2u);
    EXPECT_TRUE(own.front().running());
    EXPECT_EQ(own.back().flags(), KT_SessInfo::kError);
    EXPECT_EQ(own.back().trans_in(), 0);
    EXPECT_TRUE(zero_totals);
}

// A peer that dies with output still on its way to it: the session fails with an error at once,
// not when the time-out (30 s here) ends a session that spins on a dead socket.
struct DeadPeerScript {
    std::atomic<bool> request_read{false};
    std::atomic<bool> fin_now{false};
    std::atomic<bool> reset_now{false};
    bool fin_first = false;  // half-closes after the request and resets later

    // Reads the request, then (told to) drops the connection with a reset: SO_LINGER {1, 0}
    // and the close that follows.
    void serve(int fd, std::size_t request_size) {
        (void)peers::read_n(fd, request_size);
        request_read = true;
        if (fin_first) {
            (void)nettest::eventually([&] { return fin_now.load(); }, 20000);
            ::shutdown(fd, SHUT_WR);
        }
        (void)nettest::eventually([&] { return reset_now.load(); }, 20000);
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
};

// With `hold_flush` set, the next flush of output waits until the peer's reset has arrived
// (poll shows it without taking the socket's error), so the send is what meets the reset.
class DeadPeerSession : public nettest::CollectSession {
public:
    DeadPeerSession(KT_Socket& s, KT_CommBase* owner, const KT_InetAddr& peer,
                    nettest::Inbox& inbox, DeadPeerScript& script, std::atomic<bool>& hold)
        : CollectSession(s, owner, peer, inbox), script_(script), hold_(hold) {}

protected:
    bool process_out(KT_Stream& out) override {
        if (!out.empty() && hold_.exchange(false)) {
            script_.reset_now = true;
            (void)nettest::eventually([&] {
                pollfd p{sock_fd(), 0, 0};
                return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
            });
        }
        return KT_Session::process_out(out);
    }

private:
    DeadPeerScript& script_;
    std::atomic<bool>& hold_;
};

class DeadPeerConnector : public nettest::TestConnector {
public:
    explicit DeadPeerConnector(DeadPeerScript& script) : script_(script) { set_tmout(30000); }
    ~DeadPeerConnector() override { close_all(); }
    std::unique_ptr<KT_Session> create_session(KT_Socket& s, const KT_InetAddr& peer) override {
        return std::make_unique<DeadPeerSession>(s, this, peer, inbox, script_, hold_flush);
    }

    std::atomic<bool> hold_flush{false};

private:
    DeadPeerScript& script_;
};

TEST(SessionTest, DeadPeerFailsAtOnce) {
    enum class Way { kResetDuringSend, kResetWithOutputQueued, kResetAfterFinWhilePaused };
    struct Case {
        const char* name;
        Way way;
        const char* error;  // the start of the recorded error; empty: any error
    };
    const Case cases[] = {
        {.name = "reset meets a send",
         .way = Way::kResetDuringSend,
         .error = "Error sending data ("},
        {.name = "reset with output queued", .way = Way::kResetWithOutputQueued, .error = ""},
        {.name = "reset after FIN while paused",
         .way = Way::kResetAfterFinWhilePaused,
         .error = "The connection was closed before all data were sent."},
    };
    const std::string request = "GET /big\r\n";
    // More than the socket buffers of both ends hold, so output is still queued at the reset.
    const std::string big(16 * 1024 * 1024, 'b');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeadPeerScript script;
        script.fin_first = c.way == Way::kResetAfterFinWhilePaused;
        peers::LocalServer server([&](int fd) { script.serve(fd, request.size()); });
        ASSERT_TRUE(server.ok());
        nettest::RecordingInformer informer;
        DeadPeerConnector client(script);
        client.set_informer(&informer);
        ASSERT_TRUE(client.open(server.port()));
        KT_Session* s = client.first_session();
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(s->send(request.data(), request.size()));
        ASSERT_TRUE(nettest::eventually([&] { return script.request_read.load(); }));
        client.hold_flush = c.way == Way::kResetDuringSend;
        ASSERT_TRUE(s->send(big.data(), big.size()));
        if (c.way == Way::kResetWithOutputQueued) script.reset_now = true;
        if (c.way == Way::kResetAfterFinWhilePaused) {
            script.fin_now = true;
            ASSERT_TRUE(informer.wait([&] { return informer.has_line("FIN received"); }));
            s->set_paused(true);
            // The pass under way when the pause came ends within its longest wait (200 ms).
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            script.reset_now = true;
        }
        EXPECT_TRUE(nettest::eventually([&] { return client.running_sessions() == 0; }, 20000))
            << "still running long after the reset";
        EXPECT_TRUE(client.err());
        EXPECT_FALSE(client.last_err().empty());
        EXPECT_EQ(client.last_err().rfind(c.error, 0), 0u) << client.last_err();
    }
}

}  // namespace session_test
