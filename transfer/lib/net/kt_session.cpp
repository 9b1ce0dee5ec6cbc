#include "net/kt_session.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <new>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_sess_msg.h"
#include "core/kt_time.h"
#include "net/kt_proxy.h"
#include "net/kt_tls.h"

void kt_sess_count(bool up);  // kt_bandwidth.cpp

// ---- KT_Session ------------------------------------------------------------------------------

KT_Session::KT_Session(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer)
    : owner_(owner), informer_(owner ? owner->informer() : nullptr), peer_(peer) {
    socket_.take(socket);
    // A busy connection fills and drains its streams in large blocks on every pass; their
    // buffers stay (a pass's input and what is left of the last packet, a few blocks of output)
    // instead of being freed and allocated again each time.
    in_.keep(2 * kRecvPerPass);
    out_.keep(16 * kSendBlock);
}

KT_Session::~KT_Session() {
    if (owner_) owner_->stop_unreg(this);
}

void KT_Session::conn_count(bool up) {
    if (owner_) owner_->conn_count(up);
}

std::uint32_t KT_Session::id() const {
    return owner_ ? owner_->id() : 0;
}

bool KT_Session::use_ipv6() {
    return owner_ && owner_->use_ipv6();
}

void KT_Session::stop_done(KT_STOP_TYPE, KT_STOP_TYPE) {
    wake_runner();
}

void KT_Session::wake_runner() {
    if (ended_.load(std::memory_order_acquire)) return;
    if (runner_.load(std::memory_order_relaxed) == std::this_thread::get_id()) return;
    wake_.wake();
}

void KT_Session::proxy_failed(const KT_String& text) {
    if (owner_) owner_->set_last_err(text);
}

void KT_Session::proxy_bound(const KT_InetAddr& announce) {
    if (!owner_) return;
    owner_->set_addr(announce);
    owner_->tunnel_up();
}

void KT_Session::set_proxy(std::unique_ptr<KT_Proxy> proxy) {
    proxy_ = std::move(proxy);
    proxy_started_ms_ = KT_Time::clock_ms();
}

bool KT_Session::send(const void* bytes, std::size_t count) {
    if (count == 0) return true;
    if (!bytes) return false;
    {
        std::lock_guard guard(l_queue_);
        if (queue_.size() + count > kMaxQueued) return false;
        try {
            queue_.append(static_cast<const char*>(bytes), count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        queued_.store(true, std::memory_order_release);
    }
    wake_runner();
    return true;
}

bool KT_Session::send_now(const void* bytes, std::size_t count) {
    if (count == 0 || !bytes || has_queued() || shutdown_req_.load()) return false;
    std::unique_lock guard(l_sess_, std::try_to_lock);
    if (!guard.owns_lock()) return false;
    if (sock_closed_ || !initialised_ || proxy_ || tls_active_ || !out_.empty() || has_queued())
        return false;
    // The descriptor is used directly: the socket's error field belongs to the session's thread.
    ssize_t put = -1;
    do {
        put = ::send(socket_.handle(), bytes, count, MSG_NOSIGNAL);
    } while (put < 0 && errno == EINTR);
    if (put <= 0) return false;
    const auto sent = static_cast<std::size_t>(put);
    sent_now_.fetch_add(sent);
    // The rest waits in the output, before anything queued later. Without the memory for it the
    // line is cut: the connection cannot go on.
    if (sent < count &&
        !out_.append(static_cast<const unsigned char*>(bytes) + sent, count - sent)) {
        guard.unlock();
        (void)fail(KT_String(u"Error sending data."));
        stop(KT_STOP_2);
        return true;
    }
    guard.unlock();
    // The session's thread counts the bytes, and sends the rest.
    if (sent < count) wake_runner();
    return true;
}

bool KT_Session::send_urgent(std::string_view before, char urgent, std::string_view after) {
    std::unique_lock guard(l_sess_);
    if (sock_closed_ || !initialised_ || proxy_ || tls_active_ || !out_.empty() || has_queued() ||
        shutdown_req_.load())
        return false;
    const int fd = socket_.handle();
    // The part of `bytes` the socket took at once (all of it, or where it stopped).
    const auto put = [fd](const char* bytes, std::size_t n, int flags) {
        std::size_t done = 0;
        while (done < n) {
            const ssize_t r = ::send(fd, bytes + done, n - done, flags | MSG_NOSIGNAL);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            done += static_cast<std::size_t>(r);
        }
        return done;
    };
    std::string rest;
    std::size_t sent = put(before.data(), before.size(), 0);
    if (sent == before.size()) {
        const std::size_t mark = put(&urgent, 1, MSG_OOB);
        sent += mark;
        if (mark == 1) {
            const std::size_t tail = put(after.data(), after.size(), 0);
            sent += tail;
            rest.assign(after.substr(tail));
        } else {
            rest = std::string(1, urgent) + std::string(after);
        }
    } else {
        rest = std::string(before.substr(sent)) + urgent + std::string(after);
    }
    if (sent == 0) return false;
    sent_now_.fetch_add(sent);
    if (rest.empty()) return true;
    if (!out_.append(rest.data(), rest.size())) {
        guard.unlock();
        (void)fail(KT_String(u"Error sending data."));
        stop(KT_STOP_2);
        return true;
    }
    guard.unlock();
    wake_runner();
    return true;
}

bool KT_Session::lend_input(const KT_WakeFd* waker) {
    if (paused() || recv_allowance() == 0) return false;
    std::lock_guard guard(l_sess_);
    if (sock_closed_ || ending_ || !initialised_ || proxy_ || tls_active_ || lent_.load() ||
        lent_failed_.load()) {
        return false;
    }
    borrower_.store(waker);
    lent_.store(true, std::memory_order_release);
    return true;
}

void KT_Session::end_lend(bool wake) {
    {
        std::lock_guard guard(l_sess_);
        lent_.store(false, std::memory_order_release);
        borrower_.store(nullptr);
    }
    if (wake) wake_.wake();
}

KT_Session::LentRead KT_Session::serve_lent(int wake_fd, int timeout_ms, bool& woken) {
    woken = false;
    int fd = KT_Socket::kInvalid;
    {
        std::lock_guard guard(l_sess_);
        if (sock_closed_ || !lent_.load()) return LentRead::kBack;
        fd = socket_.handle();
    }
    // A pause holds the input back: the session's thread keeps to it.
    if (paused()) return LentRead::kBack;
    // The descriptors are polled directly: the socket's error and hang-up fields belong to the
    // session's thread. Should the session end meanwhile, its end wakes `wake_fd` (borrower_)
    // and the closed flag below keeps this thread off the descriptor.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int rc = 0;
    do {
        rc = ::poll(fds, wake_fd < 0 ? 1 : 2, timeout_ms);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) return LentRead::kBack;
    woken = rc > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN) != 0;
    if (rc == 0 || fds[0].revents == 0) return LentRead::kIdle;
    std::lock_guard guard(l_sess_);
    if (sock_closed_ || !lent_.load()) return LentRead::kBack;
    bool back = false;
    std::size_t got = 0;
    std::size_t budget = kRecvPerPass;
    while (budget > 0) {
        const std::size_t want = std::min<std::size_t>(budget, kRecvBlock);
        unsigned char* at = in_.extend(want);
        if (!at) {
            (void)fail(KT_String(u"Error receiving data."));
            lent_failed_.store(true);
            return LentRead::kBack;
        }
        ssize_t n = -1;
        do {
            n = ::recv(fd, at, want, 0);
        } while (n < 0 && errno == EINTR);
        const int code = n < 0 ? errno : 0;
        in_.shrink_tail(want - static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n == 0) {
            // The end of the stream stays to be read: the session's thread reads and ends it.
            back = true;
            break;
        }
        if (n < 0) {
            if (code == EAGAIN || code == EWOULDBLOCK) break;
            // The failed receive took the socket's pending error: the session fails with it.
            (void)fail(KT_String::format_impl(u"%s (%d).", u"Error receiving data", code));
            lent_failed_.store(true);
            back = true;
            break;
        }
        got += static_cast<std::size_t>(n);
        budget -= static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want) break;
    }
    if (got > 0) {
        recv_lent_.fetch_add(got);
        count_in(static_cast<std::int64_t>(got));
    }
    if (!in_.empty() && !process_in(in_, out_)) {
        lent_failed_.store(true);
        return LentRead::kBack;
    }
    // What process_in answered (a Telnet refusal) goes out from the session's thread.
    if (!out_.empty()) wake_.wake();
    if (back) return LentRead::kBack;
    return got > 0 ? LentRead::kRead : LentRead::kIdle;
}

bool KT_Session::has_queued() {
    return queued_.load(std::memory_order_acquire);
}

void KT_Session::take_queued() {
    if (!has_queued()) return;
    std::string bytes;
    // The session lock is held from the queue to the output: a line sent at once (send_now)
    // cannot slip between queued bytes taken and their place in the output.
    std::lock_guard guard(l_sess_);
    {
        std::lock_guard queue(l_queue_);
        bytes.swap(queue_);
        queued_.store(false, std::memory_order_release);
    }
    KT_Stat st(out_.append(bytes.data(), bytes.size()), KT_STAT_AT);
}

void KT_Session::shutdown() {
    post_log(KT_SESS_LOG_STATUS, KT_String(u"Shutdown requested"));
    shutdown_req_.store(true);
    wake_runner();
}

bool KT_Session::fail(const KT_String& text) {
    if (owner_) owner_->set_last_err(text);
    return false;
}

bool KT_Session::fail_io(const char16_t* what) {
    const int code = socket_.last_err();
    return fail(code ? KT_String::format_impl(u"%s (%d).", what, code)
                     : KT_String::format_impl(u"%s.", what));
}

bool KT_Session::init_secured() {
    if (!owner_) return false;
    KT_SSLCtxImpl* ctx = owner_->tls_ctx();
    if (!ctx) return fail(KT_String(u"TLS was requested without a TLS context."));
    KT_String host;
    KT_String protocol;
    const std::uint8_t mode = owner_->tls_params(host, protocol);
    tls_ = std::make_unique<KT_SSLSessImpl>();
    if (!tls_->init(owner_->file_man(), *ctx, socket_.handle(), informer_, id(), owner_->tls_host(),
                    mode, host, protocol, owner_->tls_resume())) {
        return fail(KT_String(u"TLS could not be set up."));
    }
    post_log(KT_SESS_LOG_STATUS, KT_String(u"SSL negotiation"));
    const KT_TlsWait wait{.stop = *this, .wake_fd = wake_fd(), .timeout_ms = owner_->tmout()};
    const bool ok = owner_->tls_client() ? tls_->connect(wait) : tls_->accept(wait);
    tls_active_ = ok;
    if (!ok) {
        return fail(tls_->last_err().empty() ? KT_String(u"TLS negotiation failed.")
                                             : tls_->last_err());
    }
    return true;
}

bool KT_Session::process_in(KT_Stream&, KT_Stream&) {
    return true;
}

bool KT_Session::process_out(KT_Stream& out) {
    return flush_out(out);
}

bool KT_Session::process_idle(KT_Stream&) {
    return true;
}

bool KT_Session::init() {
    return true;
}

bool KT_Session::precleanup(bool) {
    return true;
}

bool KT_Session::postcleanup(bool) {
    return true;
}

// The peer closed its side: nothing more is read; the session ends once what it still has to
// send has gone out (a peer that half-closes after its request still gets the whole answer).
void KT_Session::on_fin() {
    if (fin_seen_) return;
    fin_seen_ = true;
    fin_ms_ = KT_Time::clock_ms();
    if (informer_ && owner_) post_log(KT_SESS_LOG_STATUS, KT_String(u"FIN received"));
    log_line(KT_LOG_DEBUG, KT_String(u"FIN received"));
}

bool KT_Session::drained() {
    if (has_queued()) return false;
    std::lock_guard guard(l_sess_);
    return out_.empty();
}

void KT_Session::post_info() {
    if (!informer_ || !owner_) return;
    info_.set_type(type());
    if (info_posted_once_ && info_ == info_posted_) return;
    info_posted_ = info_;
    info_posted_once_ = true;
    informer_->send(std::make_unique<KT_MsgSessNtf>(id(), info_).release());
}

bool KT_Session::read_block(unsigned char* buffer, std::size_t& count, bool& again, bool& fin) {
    fin = false;
    again = false;
    if (tls_active_) {
        bool want_write = false;
        const bool ok = tls_->recv(buffer, count, fin, want_write);
        if (want_write) tls_want_write_ = true;
        again = ok && !fin && count == 0;
        return ok;
    }
    if (!socket_.recv(buffer, count, again)) return false;
    fin = !again && count == 0;
    return true;
}

bool KT_Session::write_block(const unsigned char* bytes, std::size_t& count, bool& fin) {
    fin = false;
    if (tls_active_) {
        tls_want_write_ = false;
        return tls_->send(bytes, count, fin);
    }
    return socket_.send(bytes, count);
}

bool KT_Session::read_all(bool& fin) {
    std::size_t budget = std::min({static_cast<std::size_t>(allow_in_),
                                   static_cast<std::size_t>(kRecvPerPass), recv_wanted()});
    while (budget > 0) {
        // An input without a buffer yet takes its first bytes through a small one on the stack:
        // a connection that only ever receives its end (an upload's data connection) or a short
        // answer then never allocates a pass's worth of buffer.
        const bool probe = !tls_active_ && in_.capacity() == 0;
        unsigned char small[kProbeBlock];
        const std::size_t want = std::min<std::size_t>(budget, probe ? kProbeBlock : kRecvBlock);
        std::size_t n = want;
        bool again = false;
        bool ok = false;
        {
            // Received straight into the input's free space: no block is copied on its way to
            // the protocol. The socket is non-blocking, so the lock is held only for the copy out
            // of the kernel.
            std::lock_guard guard(l_sess_);
            unsigned char* at = probe ? small : in_.extend(want);
            if (!at) return fail(KT_String(u"Error receiving data."));
            ok = read_block(at, n, again, fin);
            if (!ok || fin || again) n = 0;
            if (!probe) {
                in_.shrink_tail(want - n);
            } else if (n > 0 && !in_.append(small, n)) {
                return fail(KT_String(u"Error receiving data."));
            }
        }
        if (!ok) return fail_io(u"Error receiving data");
        if (n == 0) break;
        info_.add_trans_in(static_cast<std::int64_t>(n));
        meter_in_ += static_cast<std::int64_t>(n);
        count_in(static_cast<std::int64_t>(n));
        budget -= n;
        // A plain socket that gave less than asked has nothing more queued: asking again would
        // only answer EAGAIN (a system call per response of a small file). What arrives later,
        // the end of the stream too, wakes the next poll. TLS reads a record at a time, so a
        // short read says nothing there.
        if (!tls_active_ && n < want) break;
    }
    return true;
}

bool KT_Session::flush_out(KT_Stream& out) {
    std::size_t n = std::min<std::size_t>(out.length(), allow_out_);
    while (n > 0) {
        std::size_t sent = n;
        bool fin = false;
        // The failed send has taken the socket's pending error (ECONNRESET), so later passes
        // would not see it: the session fails now.
        if (!write_block(out.data(), sent, fin)) return fail_io(u"Error sending data");
        if (fin) {  // the peer closed the TLS connection: nothing more can be sent
            on_fin();
            stop(KT_STOP_2);
            return true;
        }
        if (sent == 0) return true;
        if (!out.remove(sent)) return false;
        info_.add_trans_out(static_cast<std::int64_t>(sent));
        meter_out_ += static_cast<std::int64_t>(sent);
        count_out(static_cast<std::int64_t>(sent));
        allow_out_ -= static_cast<std::uint32_t>(std::min<std::size_t>(sent, allow_out_));
        n = std::min<std::size_t>(out.length(), allow_out_);
    }
    return true;
}

bool KT_Session::run_proxy() {
    bool done = false;
    if (!in_.empty() && !proxy_->process_in(*this, in_, out_, done)) return false;
    if (!done && !proxy_->process_out(*this, out_, done)) return false;
    if (done) {
        proxy_.reset();
        owner_->tunnel_up();
    } else if (KT_Time::clock_ms() - proxy_started_ms_ > owner_->tmout()) {
        return fail(KT_String(u"The proxy did not answer in time."));
    }
    return flush_out(out_);
}

bool KT_Session::handle_streams(bool readable, bool writable) {
    std::lock_guard guard(l_sess_);
    if (proxy_) {
        if (!run_proxy()) return false;
        if (proxy_) return true;
    }
    if (!initialised_) {
        if (!init()) return false;
        initialised_ = true;
    }
    if (!readable && !process_idle(out_)) return false;
    if (!in_.empty() && !process_in(in_, out_)) return false;
    if ((writable || !out_.empty()) && !process_out(out_)) return false;
    return true;
}

bool KT_Session::start_tls_if_requested() {
    if (tls_active_ || proxy_ || !owner_->tls_requested()) return true;
    const bool ok = init_secured();
    owner_->conn_done(ok);
    meter_in_.reset();
    meter_out_.reset();
    return ok;
}

// An orderly close once everything queued is sent: TLS close notification first, then the
// sending side; the loop then waits for the peer's end of stream.
bool KT_Session::close_step() {
    if (send_shut_ && KT_Time::clock_ms() - send_shut_ms_ > owner_->tmout()) {
        stop(KT_STOP_2);  // the peer never closed its side
        return true;
    }
    if (!shutdown_req_.load() || send_shut_) return true;
    if (has_queued()) return true;
    {
        std::lock_guard guard(l_sess_);
        if (!out_.empty()) return true;
    }
    if (tls_active_ && !tls_closed_) {
        bool peer_pending = false;
        if (!tls_->shutdown(peer_pending)) return fail(KT_String(u"TLS close failed."));
        tls_closed_ = true;
    }
    if (!socket_.shutdown(KT_Socket::kShutSend)) return fail(KT_String(u"Socket error."));
    send_shut_ = true;
    send_shut_ms_ = KT_Time::clock_ms();
    return true;
}

void KT_Session::update_speeds() {
    if (!(report_ & kReportSpeed)) return;
    bool changed = false;
    const double in = meter_in_.speed(1000);
    if (in >= 0 && in != info_.speed_in()) {
        info_.set_speed_in(in);
        changed = true;
    }
    const double out = meter_out_.speed(1000);
    if (out >= 0 && out != info_.speed_out()) {
        info_.set_speed_out(out);
        changed = true;
    }
    if (changed) post_info();
}

bool KT_Session::pass(bool& active) {
    // What the borrower of the input met (its text is recorded) ends the session as failed.
    if (lent_failed_.load()) return false;
    if (!start_tls_if_requested()) return false;
    take_queued();
    allow_in_ = recv_allowance();
    allow_out_ = send_allowance();
    const bool paused_now = paused();
    bool pending_out = false;
    bool starts_now = false;
    {
        std::lock_guard guard(l_sess_);
        pending_out = !out_.empty();
        // This pass starts the session (no proxy handshake before it, not paused).
        starts_now = !initialised_ && !proxy_ && !paused_now;
    }
    // Lent input is read by its borrower: this thread keeps off it, also after a wake-up.
    const bool takes_in = recv_wanted() != 0;
    bool rd = !paused_now && allow_in_ != 0 && !fin_seen_ && !lent_.load() && takes_in;
    bool wr = !paused_now && allow_out_ != 0 && (pending_out || tls_want_write_);
    bool ex = rd || wr;
    const unsigned idle = 10 - static_cast<unsigned>(std::popcount(activity_));
    int wait_ms = static_cast<int>(20 + 18 * idle);
    if (tls_active_ && tls_->pending() && takes_in) wait_ms = 0;
    // What a session sends first (an upload's data, a request) is made by its start, after this
    // poll: on a connection where the peer says nothing first, a waiting poll would only hold
    // the start back by its whole time (about 20 ms a connection).
    if (starts_now) wait_ms = 0;
    // The wake-up is drained only when it was set: most passes of a busy connection end their
    // wait on the socket, and a wake set after the poll stays for the next one.
    bool woken = false;
    if (!socket_.poll(rd, wr, ex, wait_ms, wake_.fd(), &woken))
        return fail(KT_String(u"Socket error."));
    if (woken) wake_.drain();
    if (const std::uint64_t now = sent_now_.exchange(0); now != 0) {
        const auto n = static_cast<std::int64_t>(now);
        info_.add_trans_out(n);
        meter_out_ += n;
        count_out(n);
    }
    if (const std::uint64_t lent_in = recv_lent_.exchange(0); lent_in != 0) {
        const auto n = static_cast<std::int64_t>(lent_in);
        info_.add_trans_in(n);
        meter_in_ += n;
    }
    // The input was lent while this thread polled the socket for it.
    if (rd && lent_.load(std::memory_order_acquire)) rd = false;
    if (tls_active_ && tls_->pending() && allow_in_ != 0 && !paused_now && !fin_seen_ && takes_in)
        rd = true;
    if (!rd && !wr) post_totals(true);
    if (ex) return fail(KT_String(u"Socket error."));
    bool fin = false;
    if (rd && !read_all(fin)) return false;
    // The borrower may have met a failure and given the input back since the check at the top of
    // this pass: its receive took the socket's pending error (a reset), so the end of the stream
    // this read found after it is no clean end. The session lock orders the two receives.
    if (lent_failed_.load()) return false;
    if (!paused_now && !handle_streams(rd, wr)) return false;
    // Input lent after the check above may have been read and handled here: its borrower, who
    // polls for it, is told to look at what it waits for.
    if (rd && lent_.load(std::memory_order_acquire)) {
        if (const KT_WakeFd* borrower = borrower_.load()) borrower->wake();
    }
    if (fin && proxy_) return fail(KT_String(u"The proxy closed the connection."));
    if (fin) on_fin();
    // After the peer's FIN a hang-up means the connection is closed in both directions (a
    // reset): what is still to be sent can never go out.
    if (fin_seen_ && socket_.hung_up() && !drained())
        return fail(KT_String(u"The connection was closed before all data were sent."));
    if (fin_seen_ && (drained() || KT_Time::clock_ms() - fin_ms_ > owner_->tmout()))
        stop(KT_STOP_2);
    if (!close_step()) return false;
    active = rd || wr;
    activity_ = static_cast<std::uint16_t>(((activity_ << 1) | (active ? 1 : 0)) & 0x3FF);
    update_speeds();
    return true;
}

bool KT_Session::run() {
    if (!owner_) return false;
    kt_sess_count(true);
    post_totals(false);
    owner_->sess_started();
    if (report_ & kReportRun) {
        info_.set_run(true);
        post_info();
    }
    meter_in_.reset();
    meter_out_.reset();
    runner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    bool ok = true;
    while (ok && !stopped()) {
        bool active = false;
        ok = pass(active);
    }
    finish(ok);
    ended_.store(true, std::memory_order_release);
    runner_.store(std::thread::id(), std::memory_order_relaxed);
    return ok;
}

void KT_Session::finish(bool ok) {
    {
        // The session takes its input back: a borrower keeps off the socket from here, and a
        // failure it met before ends the session as failed, whatever ended the loop (a stop
        // from another thread, or the end of the stream after the error was taken).
        std::lock_guard guard(l_sess_);
        ending_ = true;
        lent_.store(false, std::memory_order_release);
        if (lent_failed_.load()) ok = false;
    }
    if (!ok) owner_->set_err(true);
    bool result = ok;
    if (!precleanup(result)) result = false;
    if (tls_active_ && !tls_closed_) {
        // A TLS connection that ends without its close notification cannot be resumed.
        bool pending = false;
        (void)tls_->shutdown(pending);
        tls_closed_ = true;
    }
    {
        std::lock_guard guard(l_sess_);
        sock_closed_ = true;
        (void)socket_.close();
        // A thread waiting on lent input learns of the end at once.
        if (const KT_WakeFd* borrower = borrower_.load()) borrower->wake();
    }
    owner_->sess_ended();
    if (!postcleanup(result)) result = false;
    if (report_ & kReportRun) {
        info_.set_trans_in(0);
        info_.set_trans_out(0);
        info_.set_speed_in(0);
        info_.set_speed_out(0);
        info_.set_flags(result ? 0 : KT_SessInfo::kError);
        post_info();
    }
    const KT_String closed = owner_->state_text(KT_COMM_CLOSED);
    if (!closed.empty()) {
        post_log(KT_SESS_LOG_STATUS, closed);
        log_line(KT_LOG_DEBUG, closed);
    }
    kt_sess_count(false);
}
