#include "ftp/kt_ftp_data.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "core/kt_log.h"
#include "core/kt_time.h"
#include "net/kt_tls.h"

KT_FtpDataUser::~KT_FtpDataUser() = default;
KT_FtpDataHost::~KT_FtpDataHost() = default;

// ---- the port table ----------------------------------------------------------------------------

namespace {

struct PortTable {
    std::mutex lock;
    std::array<std::uint32_t, 65536> stamps{};
    std::uint32_t counter = 0;
};

PortTable& port_table() {
    static PortTable table;
    return table;
}

}  // namespace

std::uint16_t KT_FtpPortTable::pick(const std::vector<KT_PortInt>& ranges) {
    PortTable& t = port_table();
    std::lock_guard guard(t.lock);
    if (t.counter++ == 0) t.stamps.fill(0);
    if (t.counter == 0) {  // wrapped: the order of old stamps is lost, start afresh
        t.stamps.fill(0);
        t.counter = 1;
    }
    std::uint32_t best = 0;
    bool found = false;
    std::uint32_t best_stamp = 0;
    for (const KT_PortInt& r : ranges) {
        for (std::uint32_t p = r.first; p != 0 && p <= r.last && p <= 0xFFFFu; ++p) {
            const std::uint32_t stamp = t.stamps[p];
            if (!found || stamp < best_stamp) {
                best = p;
                best_stamp = stamp;
                found = true;
            }
            if (best_stamp == 0) break;
        }
        if (found && best_stamp == 0) break;
    }
    if (!found) return 0;
    t.stamps[best] = t.counter;
    return static_cast<std::uint16_t>(best);
}

void KT_FtpPortTable::reset() {
    PortTable& t = port_table();
    std::lock_guard guard(t.lock);
    t.counter = 0;
    t.stamps.fill(0);
}

// ---- addresses ---------------------------------------------------------------------------------

KT_InetAddr kt_ftp_pasv_target(const KT_InetAddr& ctrl_peer, std::uint16_t port) {
    KT_InetAddr target = ctrl_peer;
    target.set_passive(false);
    if (!target.is_ip() || port == 0) return KT_InetAddr();
    target.set_port(port);
    return target;
}

KT_String kt_ftp_port_arg(const KT_InetAddr& addr, bool& eprt) {
    eprt = addr.family() == AF_INET6;
    if (!addr.valid() || !addr.is_ip()) return KT_String();
    if (!eprt) return addr.as_str(KT_IADDR_FTP);
    return KT_String::format_impl(u"|2|%s|%s|", addr.numeric(), addr.port().as_str());
}

// ---- listener and connector --------------------------------------------------------------------

std::unique_ptr<KT_Session> kt_ftp_data_session(KT_Socket& socket, KT_CommBase* owner,
                                                const KT_InetAddr& peer, KT_FtpDataHost* host) {
    return std::make_unique<KT_FtpDataSess>(socket, owner, peer, host);
}

KT_FtpDataListener::KT_FtpDataListener(KT_FtpDataHost& host) : KT_FtpDataChanOf(host) {
    opening_ = KT_COMM_LISTENING;
}

KT_FtpDataListener::~KT_FtpDataListener() {
    end();
}

// One data connection per transfer, and only from the server: anyone else who reaches the port
// first (a scan, another user of the host) would otherwise receive the upload or feed the
// download.
bool KT_FtpDataListener::admit(KT_Socket&, const KT_InetAddr& peer) {
    bool ok = sessions() == 0;
    if (ok && expected_.is_ip()) ok = peer.numeric() == expected_.numeric();
    if (!ok) {
        ++refused_;
        const KT_String line = KT_String::format_impl(u"%s: %s", u"Data connection refused from",
                                                      peer.as_str(KT_IADDR_NUMERIC));
        post_log(KT_SESS_LOG_STATUS, line, true);
        log_line(KT_LOG_WARN, line);
    }
    return ok;
}

KT_FtpDataConnector::KT_FtpDataConnector(KT_FtpDataHost& host, bool bind)
    : KT_FtpDataChanOf(host), bind_(bind) {}

KT_FtpDataConnector::~KT_FtpDataConnector() {
    close_all();
}

// ---- the data session --------------------------------------------------------------------------

KT_FtpDataSess::KT_FtpDataSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer,
                               KT_FtpDataHost* host)
    : KT_Session(socket, owner, peer), host_(host) {
    set_report(kReportRun | kReportSpeed);
}

KT_FtpDataSess::~KT_FtpDataSess() = default;

bool KT_FtpDataSess::init_secured() {
    const bool ok = KT_Session::init_secured();
    if (!ok && host_) {
        const KT_String why = tls() ? tls()->last_err() : KT_String();
        host_->data_err(
            why.empty() ? KT_String(u"SSL negotiation failed.")
                        : KT_String::format_impl(u"%s ( %s )", u"SSL negotiation failed.", why));
    }
    return ok;
}

// No byte moves before the transfer command is on the wire: the server would take an early
// upload byte as garbage, and a download could end before its REST was accepted.
bool KT_FtpDataSess::init() {
    done_ = false;
    if (!host_ || !host_->data_user()) return false;
    host_->data_opened();
    if (!host_->data_user()->on_open()) return false;
    const KT_FtpManOpts& opts = host_->data_opts();
    const std::int64_t limit =
        static_cast<std::int64_t>(opts.tmout_cmd_resp()) + opts.tmout_trans_beg() + 1000;
    const std::int64_t start = KT_Time::clock_ms();
    while (!host_->data_wait_go(100)) {
        if (stopped() || !host_->data_ctrl_ok()) return false;
        if (KT_Time::clock_ms() - start > limit)
            return fail(KT_String(u"The transfer command was not sent in time."));
    }
    last_move_ms_ = KT_Time::clock_ms();
    return !stopped();
}

void KT_FtpDataSess::request_shutdown() {
    if (shut_by_us_) return;
    shut_by_us_ = true;
    shutdown();
}

bool KT_FtpDataSess::process_in(KT_Stream& in, KT_Stream&) {
    if (!host_) return false;
    if (done_) {
        // The transfer needs nothing more (a fragment reached its end): the rest is dropped.
        (void)in.remove(in.length());
        return true;
    }
    KT_FtpDataUser* user = host_->data_user();
    if (!user || !user->on_data(in, done_)) return false;
    if (done_) end_done();
    return true;
}

void KT_FtpDataSess::end_done() {
    if (shut_by_us_ || holding_) return;
    if (host_->data_may_close()) {
        close_done();
        return;
    }
    holding_ = true;
    host_->data_hold(this);
}

void KT_FtpDataSess::close_done() {
    if (holding_) host_->data_hold(nullptr);
    holding_ = false;
    request_shutdown();
    stop(KT_STOP_2);
}

// Nothing past a range's end is read: it would only open the window for more of what is dropped.
// Once the transfer is done nothing is read at all: the server's sends fill the two socket
// buffers and stop there.
std::size_t KT_FtpDataSess::recv_wanted() {
    if (holding_) return 0;
    KT_FtpDataUser* user = host_ && !done_ ? host_->data_user() : nullptr;
    const std::int64_t left = user ? user->data_left() : -1;
    if (left < 0) return SIZE_MAX;
    return static_cast<std::size_t>(std::max<std::int64_t>(left, 1));
}

bool KT_FtpDataSess::process_out(KT_Stream& out) {
    return flush_out(out) && process_idle(out);
}

// A data connection on which nothing moved for the acknowledgment time-out has stalled: it ends
// with an error instead of keeping the transfer waiting for ever.
bool KT_FtpDataSess::stalled() {
    const std::int64_t moved = info().trans_in() + info().trans_out();
    const std::int64_t now = KT_Time::clock_ms();
    if (moved != moved_) {
        moved_ = moved;
        last_move_ms_ = now;
        return false;
    }
    const unsigned limit = host_->data_opts().tmout_trans_ack();
    return limit != 0 && now - last_move_ms_ > static_cast<std::int64_t>(limit);
}

bool KT_FtpDataSess::process_idle(KT_Stream& out) {
    if (!host_) return false;
    // The server's end of the connection (an abort that closed it) ends the wait too.
    if (holding_) {
        if (hung_up() || host_->data_may_close()) close_done();
        return true;
    }
    if (!host_->data_ctrl_ok()) return false;
    if (stalled()) return fail(KT_String(u"The data connection stalled."));
    if (done_) {
        if (out.empty()) request_shutdown();
        return true;
    }
    if (out.length() >= kBlock) return true;
    KT_FtpDataUser* user = host_->data_user();
    if (!user) return false;
    if (!user->fill_data(out, done_, kBlock)) return false;
    if (done_ && out.empty()) request_shutdown();
    return true;
}

bool KT_FtpDataSess::postcleanup(bool ok) {
    if (!host_) return ok;
    if (holding_) host_->data_hold(nullptr);
    holding_ = false;
    if (ok && tls_active() && tls()) host_->data_tls_kept(tls()->session());
    KT_FtpDataUser* user = host_->data_user();
    if (user) {
        bool verdict = ok;
        if (verdict && user->needs_clean_close()) verdict = shut_by_us_;
        user->data_result(verdict);
        if (!user->on_close()) ok = false;
    }
    host_->data_closed();
    return ok;
}

// ---- the channel -------------------------------------------------------------------------------

namespace {

bool listen_on(KT_FtpDataListener& listener, const KT_InetAddr& local) {
    if (!listener.listen(local)) return false;
    return listener.wait_listen(listener.tmout()) && !listener.err();
}

// The ports the ranges hold (a port in two ranges counts twice).
std::size_t port_count(const std::vector<KT_PortInt>& ranges) {
    std::size_t n = 0;
    for (const KT_PortInt& r : ranges)
        if (r.first != 0 && r.first <= r.last) n += static_cast<std::size_t>(r.last - r.first) + 1;
    return n;
}

// With limited ports, a port that is taken (by another program, or by a connection of ours
// that has not let go of it yet) passes on to the next one the table hands out, each port of
// the ranges tried at most once, and only the debug log tells of it; when none is free the
// error, in the connection log too, names the ranges.
bool open_listener(KT_FtpDataHost& host, KT_FtpDataListener& listener, KT_FtpDataParams& params) {
    const KT_FtpManOpts& opts = host.data_opts();
    const std::vector<KT_PortInt>& ranges = opts.list_port_ranges();
    const std::size_t count = opts.limit_ports() ? port_count(ranges) : 0;
    KT_InetAddr local = params.local;
    local.set_passive(true);
    local.set_port(0);
    if (count == 0) return listen_on(listener, local);
    listener.set_taken_quiet(true);
    std::vector<bool> tried(0x10000);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t port = KT_FtpPortTable::pick(ranges);
        if (tried[port]) continue;  // another manager took the ones between meanwhile
        tried[port] = true;
        local.set_port(port);
        if (listen_on(listener, local)) return true;
        if (!listener.port_taken() || listener.stopped()) return false;
        listener.wait_term();
        listener.set_err(false);
    }
    const KT_String why = KT_String::format_impl(u"%s %s", u"no port is free in", opts.port_ranges());
    listener.post_log(KT_SESS_LOG_STATUS,
                      KT_String::format_impl(u"%s (%s)", u"Listener error", why), true);
    host.data_err(KT_String::format_impl(u"%s: %s", u"Couldn't open the data connection", why));
    return false;
}

}  // namespace

bool kt_ftp_data_open(KT_FtpDataHost& host, KT_FtpDataParams params,
                      std::unique_ptr<KT_CommBase>& chan) {
    chan.reset();
    const bool use_listener = params.mode == KT_FTP_DATA_ACTIVE && !params.proxy_bind;
    KT_FtpDataListener* listener = nullptr;
    KT_FtpDataConnector* conn = nullptr;
    if (use_listener) {
        auto made = std::make_unique<KT_FtpDataListener>(host);
        listener = made.get();
        listener->set_expected_peer(params.expected_peer);
        chan = std::move(made);
    } else {
        auto made = std::make_unique<KT_FtpDataConnector>(host, params.proxy_bind);
        conn = made.get();
        chan = std::move(made);
    }
    KT_CommBase& ctrl = host.data_ctrl();
    chan->set_id(ctrl.id());
    chan->set_informer(ctrl.informer());
    chan->set_file_man(ctrl.file_man());
    chan->set_tls_ctx(ctrl.tls_ctx());
    chan->set_tmout(std::max(1000u, host.data_opts().tmout_trans_beg()));
    chan->set_stop_type(KT_STOP_1);
    if (listener) listener->set_stop_parent(params.stop_parent);
    if (conn) {
        conn->set_stop_parent(params.stop_parent);
        conn->set_hold_session(params.run_here && !params.proxy && !params.proxy_bind);
    }
    chan->set_err(false);
    if (params.tls && ctrl.tls_ctx()) {
        chan->set_tls_resume(params.tls_resume);
        chan->conn_begin();
    }
    if (listener) return open_listener(host, *listener, params);
    KT_InetAddr local = params.local;
    local.set_port(0);
    // Open means connected and its session started: the session may already have ended (a
    // server that closes the connection at once), which its transfer reports through the
    // connection's verdict and error text, not as a connection that could not be opened.
    if (!conn->connect(local, params.target, std::move(params.proxy))) return false;
    return !params.proxy_bind || conn->wait_session();
}

bool kt_ftp_data_run(KT_CommBase* chan) {
    KT_Session* session = chan ? chan->first_session() : nullptr;
    return session && session->run_here();
}

bool kt_ftp_data_secured(KT_CommBase* chan) {
    return chan && chan->connected(true);
}
