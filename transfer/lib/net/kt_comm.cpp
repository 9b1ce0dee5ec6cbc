/*
 * Runs the owner side of TCP connections: it opens or accepts a socket, wraps it in a session, and
 * lets callers wait for that session, send through it and shut it down. A connector and a listener
 * both end in add_session, which puts the session in the shared list and resets the events that
 * wait_session waits on; the session then reports back through sess_started, tunnel_up, conn_done
 * and sess_ended. Three locks split the state: one for the list, one for the running count and its
 * ready event, one for the TLS request and its result. The list lock may be held while a session
 * is waited for, so the calls a session makes as it ends take only the other two. Sessions are
 * destroyed only after their threads have finished, by close_all or reap_one.
 */
#include "net/kt_comm.h"

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_sess_msg.h"
#include "core/kt_string_std.h"
#include "core/kt_time.h"
#include "net/kt_file_man_base.h"
#include "net/kt_proxy.h"
#include "net/kt_session.h"

// ---- KT_ThreadNet ----------------------------------------------------------------------------

void KT_ThreadNet::post_log(KT_SESS_LOG kind, const KT_String& text, bool err) {
    // Keep-alive entries go to the informer even when the connection log is off.
    if (kind != KT_SESS_LOG_KEEP_ALIVE && !conn_log()) return;
    KT_Informer* inf = informer();
    if (!inf) return;
    inf->send(std::make_unique<KT_MsgSessLog>(id(), KT_SessLogInfo(kind, text, err)).release());
}

bool KT_ThreadNet::line_wanted(KT_LOG_LEVEL level) {
    // A line has two possible takers, the informer and the log file. Callers ask here first and
    // skip the formatting when neither wants it.
    return (conn_log() && informer() != nullptr) || KT_LogMan::singleton().log(level);
}

void KT_ThreadNet::log_line(KT_LOG_LEVEL level, const KT_String& text) const {
    // Every protocol line passes here: nothing is formatted for a level not written.
    if (!KT_LogMan::singleton().log(level)) return;
    KT_LogMan::singleton().log_format(
        level, u"[%s] %s", KT_String::format_impl(u"%lu", static_cast<unsigned long>(id())), text);
}

// ---- KT_CommBase -----------------------------------------------------------------------------

KT_CommBase::KT_CommBase() = default;

KT_CommBase::~KT_CommBase() {
    close_all();
}

void KT_CommBase::conn_count(bool up) {
    if (file_man_) file_man_->conn_count(up);
}

bool KT_CommBase::use_ipv6() {
    return sess_opts().use_ipv6();
}

KT_String KT_CommBase::tls_host() {
    return KT_String();
}

KT_String KT_CommBase::state_text(KT_COMM_STATE state) {
    switch (state) {
        case KT_COMM_CONNECTING:
            return KT_String(u"Connecting");
        case KT_COMM_LISTENING:
            return KT_String(u"Listening");
        case KT_COMM_CLOSED:
            return KT_String(u"Connection closed");
    }
    return KT_String();
}

std::uint8_t KT_CommBase::tls_params(KT_String& host, KT_String& protocol) {
    host = tls_host();
    protocol = KT_String();
    return 0;
}

void KT_CommBase::set_last_err(const KT_String&) {}

// Releases every kind of waiter: wait_session through the ready and tunnel events, connected
// through a failed TLS result, and a poll loop through the wake descriptor. The waiters then check
// stopped() themselves, since a set event does not mean success.
void KT_CommBase::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {
    {
        std::lock_guard guard(l_count_);
        // Set under the count lock because add_session resets the event under the same lock.
        ready_.set();
    }
    tunnel_.set();
    conn_done(false);
    wake_.wake();
}

void KT_CommBase::close_all() {
    // The stop comes before the list lock, so the sessions are already on their way out when the
    // loop below waits for each one in turn.
    stop(KT_STOP_2);
    std::lock_guard guard(l_list_);
    while (!sessions_.empty()) {
        std::unique_ptr<KT_Session> first = std::move(sessions_.front());
        sessions_.erase(sessions_.begin());
        // The list lock is held during this wait. Whatever a session thread calls before it ends,
        // such as sess_ended, must therefore not take that lock, or both threads would block for
        // good.
        first->wait_term();
        stop_unreg(first.get());
    }
}

void KT_CommBase::reap_one() {
    // The session is taken out under the lock but waited for and destroyed after it is released,
    // so other users of the list are not held up. At most one session goes per call.
    std::unique_ptr<KT_Session> done;
    {
        std::lock_guard guard(l_list_);
        for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
            if ((*it)->running()) continue;
            done = std::move(*it);
            sessions_.erase(it);
            break;
        }
    }
    if (!done) return;
    // A session counts as not running a moment before its thread signals its end, its last touch
    // of the object: it is destroyed only once that has happened.
    done->wait_term();
    stop_unreg(done.get());
}

KT_Session* KT_CommBase::add_session(std::unique_ptr<KT_Proxy> proxy, KT_Socket& socket,
                                     const KT_InetAddr& peer) {
    std::lock_guard guard(l_list_);
    // Without the multi-session flag a new session is refused while another one's loop runs; one
    // that has ended but is still in the list does not count. This takes the count lock inside the
    // list lock, so that order must hold everywhere.
    if (!multi_session_ && running_sessions() > 0) return nullptr;
    std::unique_ptr<KT_Session> session = create_session(socket, peer);
    if (!session) return nullptr;
    const bool tunnelled = proxy != nullptr;
    session->set_proxy(std::move(proxy));
    KT_Session* raw = session.get();
    try {
        sessions_.push_back(std::move(session));
    } catch (const std::bad_alloc&) {
        // When the vector cannot grow, the local pointer still owns the session and deletes it on
        // return.
        return nullptr;
    }
    stop_reg(raw);
    std::lock_guard count(l_count_);
    // The events are reset before the caller starts the session, so wait_session cannot take the
    // signal of an earlier session for this one, and no signal of the new one is lost.
    ready_.reset();
    if (tunnelled) {
        tunnel_.reset();
    } else {
        // No proxy means no tunnel to wait for, so that step of wait_session passes at once.
        tunnel_.set();
    }
    return raw;
}

bool KT_CommBase::wait_session() {
    // Both waits share one deadline: with a time-out of 90000 ms, a tunnel that takes 60000 leaves
    // 30000 for the loop to start.
    const std::int64_t deadline = KT_Time::clock_ms() + tmout_ms_;
    for (KT_Event* ev : {&tunnel_, &ready_}) {
        if (stopped()) return false;
        const std::int64_t left = std::max<std::int64_t>(0, deadline - KT_Time::clock_ms());
        if (ev->wait(static_cast<unsigned>(left))) return false;
    }
    // The events are also set by a stop and by the end of a session, so only these two checks tell
    // a working session from a failed one.
    return !stopped() && !err();
}

void KT_CommBase::conn_begin() {
    {
        std::lock_guard guard(l_tls_);
        // A request that is already pending is not queued twice. Setting the event lets a caller
        // of connected(true) return with the current result instead of sitting out the time-out.
        if (tls_req_ || stopped()) {
            tls_event_.set();
            return;
        }
        tls_res_ = false;
        tls_req_ = true;
        tls_event_.reset();
    }
    // The TLS lock is released before this one is taken. close_all holds the list lock while it
    // waits for a session, and that session's sess_ended needs the TLS lock; holding both here
    // could deadlock.
    std::lock_guard list(l_list_);
    for (const auto& s : sessions_) s->wake_up();
}

void KT_CommBase::conn_done(bool result) {
    std::lock_guard guard(l_tls_);
    tls_res_ = result;
    tls_req_ = false;
    tls_event_.set();
}

// The request stays pending until conn_done or sess_ended clears it, so a session may ask
// repeatedly and get the same answer.
bool KT_CommBase::tls_requested() {
    std::lock_guard guard(l_tls_);
    if (!tls_req_) return false;
    tls_res_ = false;
    return true;
}

bool KT_CommBase::connected(bool wait) {
    // The outcome of the wait is ignored: after a time-out the result is still the false that
    // conn_begin stored.
    if (wait) (void)tls_event_.wait(tmout_ms_);
    std::lock_guard guard(l_tls_);
    return tls_res_;
}

bool KT_CommBase::send_all(const KT_String& text) {
    const KT_StringStd bytes(text.data());
    return send_raw_all(bytes.data(), bytes.length());
}

// One failed session does not keep the bytes from the others, but it makes the answer false. With
// no sessions, or after a stop before the first, the answer is true although nothing was sent.
bool KT_CommBase::send_raw_all(const void* bytes, std::size_t count) {
    std::lock_guard guard(l_list_);
    bool ok = true;
    for (const auto& s : sessions_) {
        if (stopped()) break;
        ok = s->send(bytes, count) && ok;
    }
    return ok;
}

bool KT_CommBase::send_raw_now(const void* bytes, std::size_t count) {
    std::lock_guard guard(l_list_);
    bool ok = true;
    for (const auto& s : sessions_) {
        if (stopped()) break;
        // Direct sending is tried only with exactly one session; when send_now declines, the bytes
        // are queued on the next line.
        if (sessions_.size() == 1 && s->send_now(bytes, count)) continue;
        ok = s->send(bytes, count) && ok;
    }
    return ok;
}

bool KT_CommBase::case_sensitive() const {
    return file_man_ && file_man_->case_sensitive();
}

namespace {

// The largest buffer the kernel's TCP tuning grows to by itself (the third field of
// /proc/sys/net/ipv4/tcp_rmem or tcp_wmem); 0 when unknown.
int tuned_max(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    long low = 0, def = 0, high = 0;
    const bool ok = std::fscanf(f, "%ld %ld %ld", &low, &def, &high) == 3;
    std::fclose(f);
    // For a file holding "4096 131072 6291456" the answer is 6291456. Values of 2^30 and above
    // count as unknown, which also keeps the cast to int in range.
    return ok && high > 0 && high < (1L << 30) ? static_cast<int>(high) : 0;
}

// A buffer size is set only when it asks for more than the kernel's tuning reaches: a fixed
// buffer switches that tuning off, and the options' 24 KB default (from slower networks) would
// cap a transfer at one small window per round trip.
bool raise_buffer(KT_Socket& socket, int option, std::uint32_t kilobytes) {
    // Each file is read once per process, so a later change of the system setting is not seen.
    static const int rcv_max = tuned_max("/proc/sys/net/ipv4/tcp_rmem");
    static const int snd_max = tuned_max("/proc/sys/net/ipv4/tcp_wmem");
    // The cap keeps the product in range: 2^20 KB gives 2^30 bytes, which fits an int, while an
    // uncapped 2^22 KB would wrap to 0 in 32 bits.
    const int wanted = static_cast<int>(std::min<std::uint32_t>(kilobytes, 1u << 20) * 1024);
    const int reach = option == SO_RCVBUF ? rcv_max : snd_max;
    // With a reach of 6291456, the 24 KB default (24576 bytes) is left to the kernel and 8192 KB
    // (8388608) is set. An unknown reach of 0 sets every size.
    if (reach > 0 && wanted <= reach) return true;
    return socket.set_opt(SOL_SOCKET, option, wanted);
}

}  // namespace

void KT_CommBase::set_sock_opts(KT_Socket& socket) {
    // The conditions run in order: a buffer that cannot be set skips the rest, and the no-delay
    // option needs both the owner's flag and the session option.
    if (raise_buffer(socket, SO_RCVBUF, sess_opts().buff_recv()) &&
        raise_buffer(socket, SO_SNDBUF, sess_opts().buff_send()) && no_delay_ &&
        sess_opts().no_delay()) {
        (void)socket.set_opt(IPPROTO_TCP, TCP_NODELAY, 1);
    }
}

unsigned KT_CommBase::sessions() {
    std::lock_guard guard(l_list_);
    return static_cast<unsigned>(sessions_.size());
}

KT_Session* KT_CommBase::first_session() {
    std::lock_guard guard(l_list_);
    return sessions_.empty() ? nullptr : sessions_.front().get();
}

unsigned KT_CommBase::running_sessions() {
    std::lock_guard guard(l_count_);
    return running_;
}

void KT_CommBase::sess_started() {
    std::lock_guard guard(l_count_);
    ++running_;
    ready_.set();
}

void KT_CommBase::sess_ended() {
    {
        std::lock_guard guard(l_count_);
        // The test keeps the unsigned count from wrapping below zero.
        if (running_ > 0) --running_;
        // Set here too, so that a caller of wait_session wakes for a session that ended early
        // instead of waiting for the time-out.
        ready_.set();
    }
    tunnel_.set();
    std::lock_guard guard(l_tls_);
    // Only a pending request is failed. The result of a TLS start that already finished is kept,
    // which a plain conn_done(false) would overwrite.
    if (tls_req_) {
        tls_req_ = false;
        tls_res_ = false;
        tls_event_.set();
    }
}

void KT_CommBase::tunnel_up() {
    tunnel_.set();
}

// ---- KT_Connector ----------------------------------------------------------------------------

namespace {

KT_String err_text(const char16_t* format, int code) {
    return KT_String::format_impl(format, code);
}

// A bind or listen error that belongs to the port, not to the socket or the system.
bool taken_err(int code) {
    // EACCES is what Linux answers when a process without the privilege binds a port in the
    // reserved low range.
    return code == EADDRINUSE || code == EACCES;
}

KT_String err_text(const char16_t* format, const KT_String& what, int code) {
    return KT_String::format_impl(format, what, code);
}

}  // namespace

bool KT_Connector::connect(KT_InetAddr& local, const KT_InetAddr& dst,
                           std::unique_ptr<KT_Proxy> proxy) {
    // The error flag tells about this attempt and its session: a failure of an earlier
    // connection of this owner must not fail the new one (wait_session reads it).
    set_err(false);
    KT_String message;
    KT_Socket socket;
    // Each later step runs only while st holds, so the first failure skips the rest and its text
    // stays in message until the reporting below.
    KT_Stat st(dst.valid(), KT_STAT_AT);
    if (!st) {
        message = dst.addr_def().empty()
                      ? KT_String(u"Invalid address.")
                      : KT_String::format_impl(u"Invalid destination address %s.", dst.addr_def());
    }
    if (st) {
        st = socket.create(dst);
        if (!st) message = err_text(u"couldn't create socket; err. code: %d", socket.last_err());
    }
    if (st) {
        st = socket.set_nonblocking();
        if (!st) {
            message =
                err_text(u"couldn't setup non-blocking socket; err. code: %d", socket.last_err());
        }
    }
    if (st) {
        // The buffers are set before connecting because TCP agrees on its window scale in the
        // handshake. Addresses that are not IP have no use for TCP options.
        if (dst.is_ip()) set_sock_opts(socket);
        // The progress lines are formatted only for someone who keeps them: an FTP tree opens
        // a data connection a file.
        const KT_String state =
            line_wanted(conn_log_level()) ? state_text(KT_COMM_CONNECTING) : KT_String();
        // The text is also empty when an owner's state_text gives none, which turns this line off
        // for its connections.
        if (!state.empty()) {
            const KT_String line =
                KT_String::format_impl(u"%s ( %s )", state, dst.as_str(KT_IADDR_LOG));
            log_line(conn_log_level(), line);
            post_log(KT_SESS_LOG_STATUS, line);
        }
        set_addr(dst);
    }
    if (st && local.valid()) {
        st = socket.bind(local);
        if (!st) {
            message = err_text(u"couldn't bind socket to %s; err. code: %d",
                               local.as_str(KT_IADDR_LOG), socket.last_err());
        }
    }
    if (st) {
        // The socket does not block, so success here can mean that the attempt is still under way;
        // the loop below learns how it ended.
        st = socket.connect(dst);
        if (!st) {
            message = err_text(u"couldn't connect to %s; err. code: %d", dst.as_str(KT_IADDR_LOG),
                               socket.last_err());
        }
    }
    // Wait for the connection, 300 ms at a time so that a stop is seen; bounded by the time-out.
    const std::int64_t deadline = KT_Time::clock_ms() + tmout();
    bool done = false;
    while (st && !done && !stopped()) {
        bool rd = false;
        bool wr = true;
        bool ex = true;
        bool woken = false;
        st = socket.poll(rd, wr, ex, 300, wake().fd(), &woken);
        // An undrained wake descriptor would stay readable and make each further poll return at
        // once.
        if (woken) wake().drain();
        // A socket turns writable when the attempt fails as well as when it succeeds, so
        // connect_result has to tell the two apart.
        if (st && (wr || ex)) {
            st = socket.connect_result();
            done = st;
        } else if (st && KT_Time::clock_ms() >= deadline) {
            st = false;
            message = KT_String::format_impl(u"couldn't connect to %s; timed out",
                                             dst.as_str(KT_IADDR_LOG));
        }
        if (!st && message.empty()) {
            message = err_text(u"couldn't connect to %s; err. code: %d", dst.as_str(KT_IADDR_LOG),
                               socket.last_err());
        }
    }
    if (st && !done) return true;  // stopped: no session, not a failure
    if (st && !local.valid()) (void)socket.local_addr(local);
    if (st) {
        if (line_wanted(conn_log_level())) {
            message =
                KT_String::format_impl(u"%s (%s)", u"Connected", dst.as_str(KT_IADDR_NUMERIC));
            post_log(KT_SESS_LOG_STATUS, message);
            log_line(conn_log_level(), message);
        }
    } else {
        if (message.empty()) message = KT_String(u"Failed");
        post_log(KT_SESS_LOG_STATUS, message, true);
        log_line(KT_LOG_ERROR, message);
    }
    if (st && !stopped()) {
        // Clears away an ended session of an earlier connection, so that first_session() can find
        // the new one at the front.
        reap_one();
        KT_Session* session = add_session(std::move(proxy), socket, dst);
        st = session != nullptr;
        // A held session is in the list but has no thread yet. Its owner has to run it before
        // wait_session can see its loop start.
        if (st && !hold_session_) st = session->start();
    }
    if (!st) {
        if (message.empty()) message = KT_String(u"Failed");
        set_last_err(message);
        set_err(true);
    }
    (void)socket.close();
    return st;
}

// ---- KT_Listener -----------------------------------------------------------------------------

KT_Listener::KT_Listener() = default;

KT_Listener::~KT_Listener() {
    end();
    (void)listen_sock_.close();
}

void KT_Listener::end() {
    // The accept thread must be gone before close_all empties the list; otherwise it could still
    // add a session afterwards.
    stop(KT_STOP_2);
    wait_term();
    close_all();
}

bool KT_Listener::listen(const KT_InetAddr& local) {
    if (running()) return false;
    {
        std::lock_guard guard(l_state_);
        listening_ = false;
    }
    set_addr(local);
    port_taken_ = false;
    // Reset before the thread starts. Done after start(), it could wipe out the signal of a thread
    // that had already opened the socket, and wait_listen would miss it.
    listen_done_.reset();
    KT_Stat st(start(), KT_STAT_AT);
    if (!st) {
        // No thread will signal after a failed start, so waiters are released here and find
        // listening_ still false.
        listen_done_.set();
        set_err(true);
    }
    return st;
}

bool KT_Listener::wait_listen(unsigned milliseconds) {
    // A time-out and a failed start both answer false.
    if (listen_done_.wait(milliseconds)) return false;
    listen_done_.set();  // later waiters pass too
    std::lock_guard guard(l_state_);
    return listening_;
}

void KT_Listener::postlisten(bool, const KT_String&) {}

bool KT_Listener::admit(KT_Socket&, const KT_InetAddr&) {
    return true;
}

bool KT_Listener::open_listener(KT_String& message) {
    KT_InetAddr address = addr();
    // A refusal by can_listen leaves the message empty, and run then reports its general text.
    KT_Stat st(can_listen(), KT_STAT_AT);
    if (st) {
        st = listen_sock_.create(address);
        if (!st)
            message = err_text(u"couldn't create socket; err. code: %d", listen_sock_.last_err());
    }
    if (st) {
        st = listen_sock_.set_nonblocking();
        if (!st) {
            message = err_text(u"couldn't setup non-blocking socket; err. code: %d",
                               listen_sock_.last_err());
        }
    }
    if (st && address.is_ip()) {
        (void)listen_sock_.set_opt(SOL_SOCKET, SO_REUSEADDR, 1);
        // Accepted sockets take their buffer sizes from the listening one, and the window scale is
        // settled in the handshake, so the sizes have to be set before listen().
        set_sock_opts(listen_sock_);
    }
    if (st) {
        st = listen_sock_.bind(address);
        if (!st) {
            port_taken_ = taken_err(listen_sock_.last_err());
            message = err_text(u"couldn't bind socket to %s; err. code: %d",
                               address.as_str(KT_IADDR_LOG), listen_sock_.last_err());
        }
    }
    if (st) {
        st = listen_sock_.listen();
        if (!st) {
            // Another socket that began to listen on the port since the bind takes it here.
            port_taken_ = taken_err(listen_sock_.last_err());
            message = err_text(u"couldn't start listening; err. code: %d", listen_sock_.last_err());
        }
    }
    if (st && address.is_ip() && address.port() == 0) {
        KT_InetAddr real;
        if (listen_sock_.local_addr(real)) {
            address.set_port(real.port());
            set_addr(address);
        }
    }
    return st;
}

bool KT_Listener::run() {
    KT_String message;
    bool ok = open_listener(message);
    const KT_InetAddr address = addr();
    if (ok) {
        const KT_String line = KT_String::format_impl(u"%s (%s)", state_text(KT_COMM_LISTENING),
                                                      address.as_str(KT_IADDR_LOG));
        post_log(KT_SESS_LOG_STATUS, line);
        log_line(KT_LOG_DEBUG, line);
    } else {
        set_err(true);
    }
    {
        std::lock_guard guard(l_state_);
        // The result and the final address are both stored before the event is set, since callers
        // of wait_listen read them as soon as it returns.
        listening_ = ok;
    }
    listen_done_.set();
    postlisten(ok, message);
    // The loop may turn ok to false and fill the message, so the reporting below covers failures
    // to open and failures while serving alike.
    if (ok) accept_loop(message, ok);
    // Quiet applies only when the port was the cause and the caller asked for it. The error flag
    // is set even then, so the caller can still tell that the start failed.
    const bool quiet = !ok && port_taken_ && taken_quiet_;
    if (ok) {
        post_log(KT_SESS_LOG_STATUS, KT_String::format_impl(u"%s (%s)", u"Closing listener",
                                                            address.as_str(KT_IADDR_NUMERIC)));
    } else {
        if (!quiet) {
            const KT_String text =
                message.empty() ? KT_String(u"Listener error")
                                : KT_String::format_impl(u"%s (%s)", u"Listener error", message);
            post_log(KT_SESS_LOG_STATUS, text, true);
        }
        set_err(true);
    }
    if (!message.empty())
        log_line(ok ? conn_log_level() : quiet ? KT_LOG_DEBUG : KT_LOG_ERROR, message);
    (void)listen_sock_.close();
    return ok;
}

void KT_Listener::accept_loop(KT_String& message, bool& ok) {
    while (ok && !stopped()) {
        bool rd = true;
        bool wr = false;
        bool ex = false;
        // The 300 ms bound gives the loop regular idle rounds for reaping; a stop ends the wait
        // sooner through the wake descriptor.
        ok = listen_sock_.poll(rd, wr, ex, 300, wake().fd());
        wake().drain();
        if (!ok || stopped()) break;
        if (!rd) {
            // Ended sessions are collected in rounds without a new connection, one a round, so
            // reaping does not delay an accept.
            if (KT_Thread::zombies()) reap_one();
            continue;
        }
        KT_Socket accepted;
        KT_InetAddr peer;
        if (!listen_sock_.accept(accepted, peer)) continue;  // the peer gave up meanwhile
        if (stopped() || !accepted.valid() || !admit(accepted, peer)) continue;
        if (!accepted.set_nonblocking()) continue;
        if (peer.is_ip()) set_sock_opts(accepted);
        KT_Session* session = add_session(nullptr, accepted, peer);
        // A connection that gets no running session ends the whole loop, and run reports it as a
        // listener error.
        ok = session != nullptr && session->start();
        if (!ok) {
            message = KT_String(u"the connection could not be served");
            break;
        }
        const KT_String line = KT_String::format_impl(u"%s: %s", u"Connection accepted from",
                                                      peer.as_str(KT_IADDR_NUMERIC));
        post_log(KT_SESS_LOG_STATUS, line);
        log_line(KT_LOG_DEBUG, line);
    }
}
