// KT_Session: one TCP connection and the pooled thread that serves it. The session thread alone
// reads and writes the socket: it moves bytes between the socket and two streams (input and
// output), drives a proxy handshake first when there is one, starts TLS on request, keeps to the
// process-wide bandwidth limits (kt_bandwidth.cpp), keeps the connection's statistics, and hands
// the streams to the protocol through virtual operations.
//
// A pass waits in poll on the socket and on the session's wake-up descriptor (20 ms while busy, up
// to 200 ms idle), reads everything the socket has (within the pass's receive allowance, in blocks
// of kRecvBlock), then, under the session lock, runs init once, process_idle when nothing was
// readable, process_in with all input not yet consumed, and process_out when output is pending or
// the socket was writable. Other threads hand bytes over with `send` (a queue of its own, moved
// into the output at the next pass), so they never wait for a pass and the program log's network
// target never meets the session lock. A plain connection's short lines (a command of a control
// connection) may instead go out from the caller's thread with `send_now`, when nothing is pending
// before them and no pass holds the lock: the session's thread then wakes only for the answer.
// That answer, too, may be read by the thread that waits for it: a plain connection lends its
// input to it (`lend_input`, `serve_lent`) while the session's thread keeps off the socket.
//
// KT_SessOpts, the per-connection socket options, is in core/kt_sess_opts.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "core/kt_export.h"
#include "core/kt_opts.h"
#include "core/kt_sess_opts.h"
#include "core/kt_sess_records.h"
#include "core/kt_speed.h"
#include "core/kt_storage.h"
#include "net/kt_comm.h"
#include "net/kt_proxy.h"
#include "net/kt_proxy_link.h"
#include "net/kt_socket.h"
#include "net/kt_thread_net.h"
#include "net/kt_tls.h"

class KT_API KT_Session : public KT_ThreadNet, public KT_ProxyLink {
public:
    // Bytes read from the socket per call, and the size in which derived sessions refill their
    // output: large enough that a gigabit transfer takes a few thousand passes per second.
    static constexpr std::uint32_t kRecvBlock = 256 * 1024;
    static constexpr std::uint32_t kSendBlock = 64 * 1024;
    // At most this much is read in one pass, so output and stops are looked at in between.
    static constexpr std::uint32_t kRecvPerPass = 4 * kRecvBlock;
    // The first receive of an input without a buffer (see read_all).
    static constexpr std::uint32_t kProbeBlock = 4096;
    // Reporting flags.
    enum : std::uint8_t { kReportRun = 1, kReportSpeed = 2 };

    // Takes the socket over; `owner` may be null (the session then fails at once).
    KT_Session(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer);
    ~KT_Session() override;

    // ---- KT_ThreadNet
    void conn_count(bool up) override;
    KT_Informer* informer() override { return informer_; }
    std::uint32_t id() const override;
    bool use_ipv6() override;

    // Any thread: queues bytes for sending; false when memory ran out or more than kMaxQueued
    // bytes wait already (a peer that does not read loses what comes then, not the process's
    // memory).
    bool send(const void* bytes, std::size_t count);
    static constexpr std::size_t kMaxQueued = 64u << 20;
    // Any thread, for a connection that carries no TLS: sends the bytes on the socket from the
    // calling thread when the session has started (its proxy handshake done), nothing is queued
    // or waiting in the output before them, no shutdown was asked for and no pass holds the
    // session lock; what the socket does not take at once stays in the output for the session's
    // thread. False when nothing was sent this way (the caller queues the bytes with `send`).
    bool send_now(const void* bytes, std::size_t count);
    // ---- the input read by the thread that waits for it
    // A plain connection's input may be lent to another thread while that thread waits for an
    // answer (an FTP worker for the reply to its command): the session's thread then polls the
    // socket only for its output and reads nothing until the input is given back, and the
    // borrower reads and hands the bytes to process_in itself (`serve_lent`), so an answer costs
    // no hand-over between threads. Everything else stays with the session's thread: the end of
    // the stream, a failure, a pause, the output, its idle duties and its own end.
    enum class LentRead : std::uint8_t {
        kIdle,  // nothing read: the time ran out or `wake_fd` was woken
        kRead,  // bytes were read and handed to process_in
        kBack,  // the session's thread must look at the input: end the lending (waking it)
    };
    // Any thread: lends the input when the session runs without TLS or a proxy handshake, has
    // started, is not paused and has not lent it already; `waker` is woken when the session
    // ends meanwhile. False when it was not lent.
    bool lend_input(const KT_WakeFd* waker);
    // The borrower: waits up to `timeout_ms` (-1 without limit) for input or `wake_fd` (which
    // the caller drains when `woken` says so), reads what the socket holds and runs process_in
    // with it on the calling thread, under the session lock.
    LentRead serve_lent(int wake_fd, int timeout_ms, bool& woken);
    // The borrower gives the input back; `wake` wakes the session's thread to read at once.
    void end_lend(bool wake);
    // Any thread, for a plain connection that has started and has nothing waiting to go out:
    // sends `before`, then the byte `urgent` as TCP urgent data (the Telnet Synch of RFC 854,
    // an FTP ABOR's), then `after`, from the calling thread, in that order. What the socket does
    // not take at once goes out later as ordinary data. False when nothing was sent (the caller
    // sends its line the ordinary way).
    bool send_urgent(std::string_view before, char urgent, std::string_view after);
    // Any thread: an orderly close: pending output is sent, then the sending side is shut down
    // and the session ends when the peer closes.
    void shutdown();
    void set_proxy(std::unique_ptr<KT_Proxy> proxy);
    KT_CommBase* owner() const { return owner_; }
    const KT_InetAddr& peer() const { return peer_; }
    bool tls_active() const { return tls_active_; }
    KT_SSLSessImpl* tls() const { return tls_.get(); }
    const KT_SessInfo& info() const { return info_; }
    std::uint32_t send_block() const { return kSendBlock; }
    // Ends the session's current wait (any thread).
    void wake_up() { wake_.wake(); }
    int sock_fd() const { return socket_.handle(); }
    int wake_fd() const { return wake_.fd(); }

    // ---- KT_ProxyLink: the tunnel's view of this session
    KT_ThreadNet& proxy_thread() override { return *this; }
    const KT_InetAddr& proxy_peer() const override { return peer_; }
    void proxy_failed(const KT_String& text) override;
    void proxy_bound(const KT_InetAddr& announce) override;
    bool proxy_has_owner() const override { return owner_ != nullptr; }

    // ---- process-wide bandwidth limits and their daily windows (kt_bandwidth.cpp)
    // Bytes per second; 0.0001 or less is no limit. Restarts the direction's meter.
    static void set_bwt_speed_in(double bytes_per_second);
    static void set_bwt_speed_out(double bytes_per_second);
    static double bwt_speed_in();
    static double bwt_speed_out();
    // Comma-separated windows "h:m-h:m" (an end before the start runs across midnight, both ends
    // inside). False at the first item that does not scan; the windows before it stay.
    static bool set_bwt_tm(const KT_String& text);
    static KT_String bwt_tm();
    // True without windows, or when the local time of day lies in one.
    static bool in_bwt_window();
    // What the direction may move now (all bits set: unlimited).
    static std::uint32_t recv_allowance();
    static std::uint32_t send_allowance();
    static void count_in(std::int64_t bytes);
    static void count_out(std::int64_t bytes);

    // ---- process-wide totals (identifier 0)
    static void set_main_inf(KT_Informer* informer);
    static unsigned sess_count();

protected:
    bool run() override;
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

    virtual bool init_secured();
    virtual bool process_in(KT_Stream& in, KT_Stream& out);
    virtual bool process_out(KT_Stream& out);
    virtual bool process_idle(KT_Stream& out);
    virtual bool init();
    virtual bool precleanup(bool ok);
    virtual bool postcleanup(bool ok);
    virtual KT_SESS_TYPE type() const { return KT_SESS_PLAIN; }
    // The most the protocol takes of the input now (a transfer that ends at a known offset):
    // what lies behind it stays in the socket. Every byte by default. While it takes none, the
    // pass does not wait for input either: it waits its time (or a wake-up) and runs
    // process_idle.
    virtual std::size_t recv_wanted() { return SIZE_MAX; }
    // The last pass's wait found the connection hung up (closed or reset by the peer).
    bool hung_up() const { return socket_.hung_up(); }

    // Sends what the output holds, within the pass's send allowance; false on a broken
    // connection (a send that fails other than by blocking; the error is recorded at the owner).
    bool flush_out(KT_Stream& out);
    // The peer closed its side: the session ends without failure once its output is sent, and
    // fails when the connection closes completely before.
    void on_fin();
    void post_info();
    // Records an error text at the owner and fails.
    bool fail(const KT_String& text);
    // `fail` with "<what> (<code>)." after a failed socket call, "<what>." when the socket has no
    // error code (a TLS failure).
    bool fail_io(const char16_t* what);
    void set_report(std::uint8_t flags) { report_ = flags; }

private:
    bool pass(bool& active);
    bool start_tls_if_requested();
    bool read_all(bool& fin);
    bool read_block(unsigned char* buffer, std::size_t& count, bool& again, bool& fin);
    bool write_block(const unsigned char* bytes, std::size_t& count, bool& fin);
    bool handle_streams(bool readable, bool writable);
    bool run_proxy();
    bool close_step();
    void take_queued();
    // Ends the runner's wait when called from any other thread.
    void wake_runner();
    bool has_queued();
    bool drained();
    void update_speeds();
    void finish(bool ok);
    static void post_totals(bool idle);

    std::mutex l_sess_;
    KT_Socket socket_;
    KT_WakeFd wake_;
    // The thread running the session's passes (none before run and after it): a stop, a queued
    // line or a shutdown asked from that thread itself needs no wake-up, since it is not inside
    // a poll and the next pass looks at all of them before it waits.
    std::atomic<std::thread::id> runner_{};
    // Set once the passes have ended: nothing waits on the wake-up descriptor any more.
    std::atomic<bool> ended_{false};
    // Large growth steps: a stream shrinks only when it holds more than its step, so a pass that
    // consumes most of it does not give the memory back just to take it again.
    KT_Stream in_{kRecvPerPass};
    KT_Stream out_{4 * kSendBlock};
    std::mutex l_queue_;
    std::string queue_;
    std::atomic<bool> queued_{false};
    // Bytes that `send_now` sent from another thread, counted by the session's thread at its next
    // pass (its statistics and meters are its own).
    std::atomic<std::uint64_t> sent_now_{0};
    bool sock_closed_ = false;  // under l_sess_: the socket is closed (send_now keeps off it)
    bool ending_ = false;       // under l_sess_: the session ends (its input is lent no more)
    // The input lent to another thread (set and cleared under l_sess_), whom to wake at the
    // session's end, bytes it read (counted by the session's thread like sent_now_), and a
    // failure it met (the session's thread then ends the session as failed).
    std::atomic<bool> lent_{false};
    std::atomic<const KT_WakeFd*> borrower_{nullptr};
    std::atomic<std::uint64_t> recv_lent_{0};
    std::atomic<bool> lent_failed_{false};
    KT_TransSpeedMan meter_in_;
    KT_TransSpeedMan meter_out_;
    bool initialised_ = false;
    std::atomic<bool> shutdown_req_{false};
    bool tls_active_ = false;
    bool tls_want_write_ = false;
    bool tls_closed_ = false;
    bool send_shut_ = false;
    bool fin_seen_ = false;
    std::int64_t fin_ms_ = 0;
    std::int64_t send_shut_ms_ = 0;
    std::uint32_t allow_in_ = 0xFFFFFFFFu;
    std::uint32_t allow_out_ = 0xFFFFFFFFu;
    KT_CommBase* owner_;
    KT_Informer* informer_;
    std::unique_ptr<KT_Proxy> proxy_;
    std::int64_t proxy_started_ms_ = 0;
    KT_InetAddr peer_;
    KT_SessInfo info_;
    KT_SessInfo info_posted_;
    bool info_posted_once_ = false;
    std::unique_ptr<KT_SSLSessImpl> tls_;
    std::uint8_t report_ = 0;
    unsigned idle_passes_ = 0;
    std::uint16_t activity_ = 0x3FF;  // the last 10 passes, 1 = active
};
