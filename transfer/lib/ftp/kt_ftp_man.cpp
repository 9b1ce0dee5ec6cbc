/*
 * Runs FTP commands for a worker thread over one control connection. exec connects, logs in and
 * negotiates as far as the command needs, then runs it; commands go out through cmd_wait, which
 * clears the reply event, sends and waits. KT_FtpCtrlSess reads the lines, and its dispatch stores
 * what each reply says before setting the events that wake the worker. Events are reset and set
 * under l_signal_, so a waiter does not take an old signal for a new one. ctrl_gen_ numbers the
 * connections, which keeps a late session of an earlier one from disturbing its successor.
 */
#include "ftp/kt_ftp_man.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <utility>

#include "core/kt_informer.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_time.h"
#include "core/kt_uri.h"
#include "ftp/kt_ftp_login.h"
#include "model/kt_trans_opts.h"
#include "net/kt_file_man_base.h"
#include "net/kt_proxy.h"
#include "net/kt_session.h"
#include "net/kt_tls.h"

namespace {

std::int64_t now_s() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// ---- KT_FtpMan ---------------------------------------------------------------------------------

KT_FtpMan::KT_FtpMan() : keep_alive_int_(opts_.keep_alive_int()), last_activity_(now_s()) {}

// The control session goes before the server object, because dispatch asks that object about 250
// replies.
KT_FtpMan::~KT_FtpMan() {
    stop(KT_STOP_2);
    close_all();
    close_data_conn();
    server_obj_.reset();
}

// Only stores the values: a control connection that is already open stays as it is, and connect()
// uses them when it opens the next one.
void KT_FtpMan::set_conn_params(const KT_String& local, const KT_String& server,
                                const KT_ProxyOptsFtp& proxy) {
    local_ = local;
    server_ = server;
    proxy_ = proxy;
}

void KT_FtpMan::set_login_data(const KT_FtpLoginData& ldata) {
    ldata_ = ldata;
    ldata_.set_acct(ldata.acct().trim());
}

// Waits end by their events, so all of them are set; each wait then reads stopped() and reports
// the stop.
void KT_FtpMan::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_TelnetMan::stop_done(level, own_type);
    signal_all(true);
}

// Every event, the reply event last (see set_reply).
void KT_FtpMan::signal_all(bool with_login) {
    // set_reply comes here with l_signal_ already held, so the lock must allow the same thread to
    // take it again.
    std::lock_guard signal(l_signal_);
    ev_welcome_.set();
    ev_pwd_.set();
    ev_trans_go_.set();
    ev_data_open_.set();
    ev_data_closed_.set();
    ev_trans_ack_.set();
    ev_final_.set();
    // Only a stop sets the login event from here. Replies and the end of a connection go through
    // set_login_state, which sets it together with the state.
    if (with_login) ev_login_.set();
    ev_reply_.set();
}

// ---- exec --------------------------------------------------------------------------------------

bool KT_FtpMan::exec(KT_ErrHandler* eh, KT_FtpAct* act, KT_Stoppable* requester, bool no_connect) {
    // The old stop is cleared before the requester can pass on a new one; the other way round a
    // stop arriving in between would be lost.
    stop_reset();
    if (requester) requester->stop_reg(this);
    eh_ = eh;
    // Both flags belong to a single command and change how a 226 is handled, so none may be left
    // from the last run.
    reply_ends_data_ = false;
    direct_ = false;
    bool result = eh != nullptr && act != nullptr;
    bool started = false;
    if (result && !stopped()) {
        // set_reply_err keeps the first error, so the old one has to be cleared here or it would
        // hide that of this run.
        err_.set({});
        if (!no_connect) result = connect(act);
        if (result && ready_for(act)) {
            // Commands that need no login may run on a connection that is not logged in;
            // negotiation is left out for them.
            if (login_state() == KT_FTP_LOGGED_IN) result = negotiate(*act);
            if (result && act->success()) {
                act->reset();
                result = run_act(*act);
                started = true;
            }
        }
    }
    if (act) {
        // connect() also returns true after a stop, and ready_for may still refuse, so a command
        // that was not started counts as failed here.
        act->join_result(result && started && !stopped());
        // After a failure the remembered directory may no longer be the server's, so it is
        // forgotten.
        if (!act->success()) set_cur_dir(KT_String());
        if (eh && requester && !requester->stopped() && !act->success()) {
            const KT_String text = err().text;
            if (!text.empty()) eh->set_err(1, u"FTP: %s", text);
        }
    }
    eh_ = nullptr;
    if (requester) requester->stop_unreg(this);
    return result;
}

// Runs a helper command on behalf of act. A refusal of the helper leaves act successful; only a
// broken run or, with needs_conn, a lost connection or a stop makes it fail.
bool KT_FtpMan::step(KT_FtpAct& act, KT_FtpAct& sub, bool needs_conn) {
    const ExecErr before = err();
    const bool r = run_act(sub);
    act.join_result(r);
    if (needs_conn) act.join_result(has_ctrl() && !stopped());
    // A refusal the negotiation lives with (FEAT, CLNT, OPTS, SITE) is not the error of the
    // command the caller asked for.
    if (act.success()) restore_err(before);
    return r;
}

// The order matters: first the server type, then the protection of the data connections, then
// FEAT, whose list decides whether CLNT and UTF8 are sent. Each part remembers that it is done, so
// later commands pass through without traffic.
bool KT_FtpMan::negotiate(KT_FtpAct& act) {
    bool result = true;
    if (!server_obj_) {
        int type = srv_type_;
        if (type == KT_FTP_SRV_DETECT && act.success()) {
            KT_FtpActSyst syst(&type);
            result = step(act, syst, true);
        }
        if (result && !set_server_obj(type)) result = false;
    }
    if (result && act.success() &&
        (sec_mode() == KT_FTP_TLS_AUTH_SSL || sec_mode() == KT_FTP_TLS_AUTH_TLS)) {
        // Sends whatever connect() left out before the login. A step already accepted is skipped,
        // while a refused one is tried again with the next command.
        init_prot(true, 2);
        act.join_result(has_ctrl() && !stopped());
    }
    if (result && act.success() && !feat_done_) {
        KT_FtpActFeat feat_act;
        result = step(act, feat_act, true);
        // A refused FEAT also counts as done as long as the connection stands; only a lost
        // connection or a stop leaves it to be asked again.
        feat_done_ = has_ctrl() && !stopped();
    }
    // set_login_state clears this flag with every state other than logged in, so CLNT and UTF8 are
    // repeated after each new login.
    if (result && act.success() && !negotiated_) {
        if (feat(KT_String(u"CLNT"))) {
            KT_FtpActClnt clnt;
            result = step(act, clnt, true);
        }
        if (result && act.success() && feat(KT_String(u"UTF8")) && opts_.use_utf8()) {
            utf8_ = false;
            KT_FtpActOpts opts(KT_String(u"UTF8 ON"));
            result = step(act, opts, true);
            utf8_ = act.success() && opts.success();
            // Servers that refuse OPTS UTF8 ON get a second chance with SITE UTF8; if that fails
            // too, the session goes on without UTF-8.
            if (result && !utf8_ && act.success()) {
                KT_FtpActSite site(KT_String(u"UTF8"));
                result = step(act, site, true);
                utf8_ = act.success() && site.success();
            }
        }
        negotiated_ = act.success();
    }
    return result;
}

bool KT_FtpMan::run_act(KT_FtpAct& act) {
    // A negative status is sticky in set_reply. Without this reset, one refused command would turn
    // the replies of all later ones negative.
    replies_.set(&Replies::status, KT_FTP_REPLY_PENDING);
    return act.run(*this);
}

bool KT_FtpMan::set_server_obj(int type) {
    if (!server_obj_) {
        if (type == KT_FTP_SRV_VMS) {
            // For VMS the object is made only after a successful PWD; otherwise the method returns
            // false and negotiate gives up.
            KT_FtpActPwd pwd;
            if (run_act(pwd) && pwd.success()) server_obj_ = KT_FtpServer::create(KT_FTP_SRV_VMS);
        } else {
            server_obj_ = KT_FtpServer::create(static_cast<unsigned>(type));
        }
        if (server_obj_) {
            static const char16_t* const kNames[] = {
                u"Generic", u"Generic", u"UNIX", u"Netware", u"VM", u"VMS", u"Windows NT"};
            const unsigned t = server_obj_->type();
            if (t == KT_FTP_SRV_VMS) (void)pwd_path();
            // The names are indexed by type: 0 and 1 both read Generic, and a type above 6 is
            // shown as Generic as well.
            post_log(KT_SESS_LOG_STATUS,
                     KT_String::format_impl(u"Detected server type: %s.", kNames[t < 7 ? t : 1]));
        }
    }
    return server_obj_ != nullptr;
}

// ---- connecting --------------------------------------------------------------------------------

bool KT_FtpMan::connect(KT_FtpAct* act) {
    // Stays true for the whole run unless a logged-in connection is found below; KT_FtpActConnMan
    // reads it to decide whether a keep-alive line is needed.
    connecting_ = true;
    bool good = true;
    if (stopped()) {
        set_cur_dir(KT_String());
        good = false;
    } else if (has_ctrl()) {
        if (login_state() != KT_FTP_LOGGED_IN) {
            // A login that stopped halfway, such as after 331, starts over with USER.
            set_login_state(KT_FTP_NEED_USER);
        } else {
            connecting_ = false;
        }
    } else {
        set_cur_dir(KT_String());
        // The last connection's session may still be finishing (after 530 or 421).
        const std::int64_t reap_end = KT_Time::clock_ms() + tmout();
        // Polls at one-millisecond steps, for at most tmout(), until the old session has been
        // reaped.
        while (sessions() > 0 && KT_Time::clock_ms() < reap_end) {
            reap_one();
            if (sessions() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        KT_InetAddr local;
        KT_InetAddr dst;
        const std::uint32_t kind = static_cast<std::uint32_t>(proxy_.type());
        // FTP proxies speak FTP themselves and learn the server by a command after their own
        // login. Tunnels are told the server while the connection opens. Both are reached at the
        // proxy's address.
        const bool ftp_proxy = kind >= KT_FTP_PROXY_SITE && kind <= KT_FTP_PROXY_USER_PORT;
        const bool tunnel = kind >= KT_PROXY_FTP_CONNECT && kind <= KT_PROXY_FTP_SOCKS5;
        if (!local_.empty() && !local.set_addr(this, local_, 0)) good = false;
        if (good) {
            good = ftp_proxy || tunnel ? dst.set_addr(this, proxy_.addr(), proxy_.port())
                                       : dst.set_addr(this, server_, 0);
        }
        if (!good) set_last_err(KT_String(u"Couldn't open the control connection."));
        {
            std::lock_guard guard(l_ctrl_);
            // From here on the old session's calls to ctrl_closing and ctrl_ended carry a stale
            // number and do nothing.
            ++ctrl_gen_;
            ctrl_closing_ = false;
        }
        // A negative reply of the last connection must not turn its welcome negative.
        replies_.set(&Replies::status, KT_FTP_REPLY_PENDING);
        set_login_state(KT_FTP_NEED_USER);
        // Reset before opening, since a quick server may send its 220 before this thread starts to
        // wait.
        ev_welcome_.reset();
        const KT_FTP_TLS mode = sec_mode();
        // Any TLS mode clears this, even while an explicit one has not started TLS yet. Direct
        // sending and lending the input to the worker depend on it.
        ctrl_plain_ = mode == KT_FTP_TLS_NONE;
        if (good && ftp_proxy) {
            open_ctrl(local, dst, nullptr);
            wait_welcome();
            if (has_ctrl() && !stopped() && !proxy_.ldata().empty()) {
                // The login works on a copy because it may change the data in place.
                KT_FtpLoginData pl = proxy_.ldata();
                KT_FtpActLogin login(&pl, true);
                run_act(login);
                good = login.success() && login_state() == KT_FTP_LOGGED_IN;
            }
            // The 230 seen so far came from the proxy; the login to the server itself is still to
            // do.
            set_login_state(KT_FTP_NEED_USER);
            if (good && has_ctrl() && !stopped()) {
                KT_FtpActProxyConn pc;
                run_act(pc);
                good = pc.success();
            }
            good = good && has_ctrl() && !stopped();
            // The proxy has to read its own commands unprotected, so TLS starts only once it has
            // been told the server.
            if (good && mode == KT_FTP_TLS_IMPLICIT) good = start_tls();
        } else if (good) {
            std::unique_ptr<KT_Proxy> via;
            if (tunnel) {
                KT_String target = server_;
                KT_UriMan::set_def_port(target, mode == KT_FTP_TLS_IMPLICIT ? kTlsPort : kPort);
                if (kind == KT_PROXY_FTP_CONNECT) {
                    via = std::make_unique<KT_ProxyHttp>(target, proxy_.ldata());
                } else if (kind == KT_PROXY_FTP_SOCKS4) {
                    via = std::make_unique<KT_ProxySocks4>(false, target, proxy_.ldata());
                } else {
                    via = std::make_unique<KT_ProxySocks5>(false, target, proxy_.ldata());
                }
            }
            // Implicit TLS starts before the first byte; the welcome comes protected.
            if (mode == KT_FTP_TLS_IMPLICIT) conn_begin();
            open_ctrl(local, dst, std::move(via));
            // The welcome is awaited on every path, tunnels included, so that it never counts as
            // the reply to the first command.
            wait_welcome();
            if (mode == KT_FTP_TLS_IMPLICIT) good = has_ctrl() && connected(true);
        }
        good = good && has_ctrl() && !stopped();
        if (good && (mode == KT_FTP_TLS_AUTH_SSL || mode == KT_FTP_TLS_AUTH_TLS)) {
            // TLS may start only after the server has accepted AUTH. The option then sets how much
            // of PBSZ and PROT is sent before the login; negotiate sends the rest after it.
            KT_FtpActAuth auth;
            run_act(auth);
            good = auth.success();
            if (good && !stopped()) good = start_tls();
            good = init_prot(good, opts_.expl_ssl_init());
        }
        good = good && has_ctrl() && !stopped();
        // A half-open connection is not kept: the next exec starts again from nothing.
        if (!good) {
            close_all();
            close_data_conn();
        }
    }
    // A stop is not reported as a connection failure here; exec marks the command as failed
    // because of it.
    bool result = good || stopped();
    // Without a command the login is done as well; only a command whose needs_login() is false
    // skips it.
    if (good && has_ctrl() && !stopped() && (!act || act->needs_login()) &&
        login_state() != KT_FTP_LOGGED_IN) {
        set_cur_dir(KT_String());
        KT_FtpActLogin login(&ldata_, false);
        result = run_act(login);
    }
    return result;
}

void KT_FtpMan::open_ctrl(KT_InetAddr local, KT_InetAddr dst, std::unique_ptr<KT_Proxy> tunnel) {
    // A port that came with the address is kept; only a zero port gets the default for the TLS
    // mode.
    if (dst.is_ip() && dst.port() == 0) {
        dst.set_port(tls_ctx() && tls_mode_ == KT_FTP_TLS_IMPLICIT ? kTlsPort : kPort);
    }
    const bool ok = open(local, dst, std::move(tunnel)) && wait_session();
    if (ok) {
        // PBSZ and PROT hold for one control connection, so a new one starts with both unsent.
        pbsz_done_ = false;
        prot_done_ = false;
        // Data connections use the same local address but not the control connection's port. The
        // old listening address is dropped so that server_addr builds a new one.
        local.set_port(0);
        data_.apply([&local](DataSide& d) {
            d.local = local;
            d.listen = KT_InetAddr();
        });
    } else {
        set_last_err(KT_String(u"Couldn't open the control connection."));
    }
}

void KT_FtpMan::wait_welcome() {
    // A time-out of 0 turns the wait off.
    if (opts_.tmout_welcome() == 0 || !has_ctrl() || stopped()) return;
    set_login_state(KT_FTP_NEED_USER);
    // Running out of time is no error: the login simply starts.
    (void)wait_ev(ev_welcome_, opts_.tmout_welcome());
}

// For a connection that is already up. With implicit TLS, connect() makes the same two calls but
// opens the connection between them.
bool KT_FtpMan::start_tls() {
    conn_begin();
    return connected(true);
}

// Level 1 sends PBSZ, level 2 also PROT, and 0 neither. The value of good is handed back unchanged
// whatever the server answers.
bool KT_FtpMan::init_prot(bool good, int level) {
    if (!good || !has_ctrl()) return good;
    // A refused PBSZ or PROT is lived with; its text is not the error of the command.
    const ExecErr before = err();
    if (!stopped() && !pbsz_done_ && level > 0) {
        KT_FtpActPbSz pbsz;
        pbsz_done_ = run_act(pbsz) && pbsz.success();
    }
    if (has_ctrl() && !stopped() && !prot_done_ && level > 1) {
        KT_FtpActProt prot;
        prot_done_ = run_act(prot) && prot.success();
    }
    restore_err(before);
    return good;
}

bool KT_FtpMan::ready_for(const KT_FtpAct* act) {
    if (has_ctrl() && (!act || !act->needs_login() || login_state() == KT_FTP_LOGGED_IN)) {
        return true;
    }
    set_cur_dir(KT_String());
    return false;
}

// ---- commands and replies ----------------------------------------------------------------------

bool KT_FtpMan::has_ctrl() {
    // A session that stopped itself (after 530 or 421) is on its way out. (No list lock here: the
    // session thread asks too, while close_all may hold that lock waiting for it.)
    return running_sessions() > 0 && !ctrl_closing_;
}

void KT_FtpMan::ctrl_closing(unsigned gen) {
    std::lock_guard guard(l_ctrl_);
    // Compared under the lock that connect() holds while raising the number, so a late session
    // cannot mark the new connection as closing.
    if (gen == ctrl_gen_) ctrl_closing_ = true;
}

// Sends one line without waiting for its reply. With log_text the logs show that text, while the
// real command still goes to the server.
bool KT_FtpMan::cmd(const KT_String& command, const KT_String* log_text) {
    if (line_wanted(KT_LOG_DEBUG)) {
        const KT_String shown = KT_String(u"<<< ") + (log_text ? *log_text : command);
        log_line(KT_LOG_DEBUG, shown);
        post_log(KT_SESS_LOG_SENT, KT_LogMan::mask_secrets(shown));
    }
    const std::string bytes = names_->line_bytes(command) + "\r\n";
    // A control connection without TLS takes the line from this thread: its session's thread
    // then wakes only for the reply.
    if (ctrl_plain_) return send_raw_now(bytes.data(), bytes.size());
    return send_raw_all(bytes.data(), bytes.size());
}

KT_FtpSent KT_FtpMan::cmd_wait(const KT_String& line, const KT_String* log_text) {
    {
        // The lock lets a signalling in progress finish first; a reset in the middle of it could
        // leave the event set for the new command.
        std::lock_guard signal(l_signal_);
        ev_reply_.reset();
    }
    KT_FtpSent out;
    if (!has_ctrl() || stopped()) return out;
    if (kt_ftp_breaks_line(line)) {
        // A CR, LF or NUL would end the command early and smuggle in another.
        set_last_err(kt_ftp_breaks_line_err());
        return out;
    }
    // The reply is read on this thread where the connection lends its input, from before the
    // line goes out: the session's thread does not wake for it.
    KT_Session* lent = lend_ctrl();
    const bool sent = cmd(line, log_text);
    if (sent && has_ctrl()) out.timed_out = wait_lent(ev_reply_, opts_.tmout_cmd_resp(), lent);
    // Matters when the line could not be sent: wait_lent has otherwise handed the input back and
    // cleared the pointer.
    end_lend(lent, false);
    // A reply alone is not enough: a connection lost meanwhile also wakes the wait, and then
    // either has_ctrl() or the status that is still pending makes this false.
    out.ok = sent && !out.timed_out && has_ctrl() && reply_status() == KT_FTP_REPLY_POSITIVE;
    if (out.timed_out) {
        if (!stopped()) set_last_err(KT_String(u"The server did not answer in time."));
        // A reply that came later would be taken for the answer to the next command, so the
        // connection cannot be kept. A stop ends the wait the same way, and drops it too, but
        // without an error text.
        drop_conn();
    }
    return out;
}

// Returns once the command is sent; the replies to it are counted by note_final and awaited with
// wait_final_replies.
bool KT_FtpMan::send_abort() {
    static const KT_String kAbor(u"ABOR");
    if (!has_ctrl() || stopped()) return false;
    KT_Session* s = ctrl_plain_ ? first_session() : nullptr;
    // IAC IP, then IAC as the urgent byte and DM behind it (RFC 854's Synch), then the command.
    static constexpr char kIp[] = {'\xFF', '\xF4'};
    // The literal is split because the hex escape would otherwise take the A and B of ABOR as
    // further digits.
    static constexpr char kDmAbor[] = "\xF2" "ABOR\r\n";
    // The size less one leaves out the terminating zero, which must not reach the server.
    if (s && s->send_urgent(std::string_view(kIp, sizeof kIp), '\xFF',
                            std::string_view(kDmAbor, sizeof kDmAbor - 1))) {
        if (line_wanted(KT_LOG_DEBUG)) {
            const KT_String shown = KT_String(u"<<< ") + kAbor;
            log_line(KT_LOG_DEBUG, shown);
            post_log(KT_SESS_LOG_SENT, shown);
        }
        return true;
    }
    // TLS connections, and plain ones where the urgent send did not work, get ABOR as an ordinary
    // line.
    return cmd(kAbor);
}

void KT_FtpMan::note_final(bool handled) {
    if (!handled) {
        finals_.fetch_add(1);
        return;
    }
    {
        // Count and event change together under the lock, so wait_final_replies either sees the
        // new count or finds the event set after its reset.
        std::lock_guard signal(l_signal_);
        finals_handled_.fetch_add(1);
        ev_final_.set();
    }
    // Held during the wake-up: once set_final_waiter has returned, no thread is still using the
    // session that was registered before.
    std::lock_guard waiter(l_waiter_);
    if (final_waiter_) final_waiter_->wake_up();
}

void KT_FtpMan::set_final_waiter(KT_Session* session) {
    std::lock_guard waiter(l_waiter_);
    final_waiter_ = session;
}

// The count is a running total, not a number of further replies: with 4 handled and a count of 5
// it waits for one more. False means reached; true means time-out, stop or lost connection.
bool KT_FtpMan::wait_final_replies(unsigned count, unsigned timeout_ms) {
    const std::int64_t end = KT_Time::clock_ms() + timeout_ms;
    for (;;) {
        {
            std::lock_guard signal(l_signal_);
            // Reset before the count is read; a reply handled between the two then leaves the
            // event set and the wait ends at once.
            ev_final_.reset();
        }
        if (finals_handled_.load() >= count) return false;
        if (stopped() || !has_ctrl()) return true;
        const std::int64_t left = end - KT_Time::clock_ms();
        if (left <= 0) return true;
        KT_Session* lent = lend_ctrl();
        const bool late = wait_lent(ev_final_, static_cast<unsigned>(left), lent);
        end_lend(lent, false);
        // The last reply may be handled just as the time runs out, so the count has the final
        // word. An early wake-up goes round again with the time that is left.
        if (late && finals_handled_.load() < count) return true;
    }
}

void KT_FtpMan::drop_ctrl() {
    close_data_conn();
    KT_Session* s = first_session();
    if (!s) return;
    // Marked first, so that has_ctrl() is false at once and no further command goes into the
    // ending session.
    ctrl_closing(ctrl_gen_);
    s->stop(KT_STOP_2);
    const std::int64_t end = KT_Time::clock_ms() + tmout();
    while (running_sessions() > 0 && KT_Time::clock_ms() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void KT_FtpMan::drop_conn() {
    close_all();
    close_data_conn();
}

void KT_FtpMan::set_reply(const KT_String& text, bool positive) {
    std::lock_guard signal(l_signal_);
    const bool negative = replies_.apply([&](Replies& r) {
        r.text = text;
        // Once negative, the status stays so until run_act resets it: a 550 followed by a 226
        // leaves the text of the 226 but still counts as refused.
        if (r.status != KT_FTP_REPLY_NEGATIVE) {
            r.status = positive ? KT_FTP_REPLY_POSITIVE : KT_FTP_REPLY_NEGATIVE;
        }
        return r.status == KT_FTP_REPLY_NEGATIVE;
    });
    // The waiter of the reply wakes last: once it runs on, nothing of this reply is still being
    // signalled that its next command could take for its own.
    if (negative) {
        // A refusal ends the waits for the data connection too: after a 550 to RETR,
        // wait_data_open need not run into its time-out.
        signal_all(false);
    } else {
        ev_reply_.set();
    }
}

void KT_FtpMan::ctrl_ended(unsigned gen) {
    // A session of an earlier connection may end while the next one already opens: its end
    // must not wake the waits of the new one.
    std::lock_guard ctrl_guard(l_ctrl_);
    if (gen != ctrl_gen_) return;
    set_login_state(KT_FTP_NEED_USER);
    // Only the text is cleared. The status stays, and since has_ctrl() is on its way to false, a
    // waiting command does not count as answered.
    replies_.set(&Replies::text, KT_String());
    // Takes l_signal_ while l_ctrl_ is held; code that needs both locks has to keep this order.
    signal_all(false);
}

void KT_FtpMan::set_last_err(const KT_String& text) {
    set_reply_err(0, text);
}

void KT_FtpMan::set_reply_err(unsigned code, const KT_String& text) {
    err_.apply([&](ExecErr& e) {
        // The first error of a run is kept, since those that follow are often only its
        // consequences.
        if (e.text.empty()) e = {text, code};
    });
}

KT_FtpMan::ExecErr KT_FtpMan::err() {
    return err_.apply([](const ExecErr& e) { return e.text.empty() ? ExecErr() : e; });
}

void KT_FtpMan::set_reply_code(unsigned code) {
    replies_.set(&Replies::code, code);
}

void KT_FtpMan::tls_failed(const KT_String& text, bool had_err) {
    const KT_String full =
        text.empty() ? KT_String(u"SSL negotiation failed.")
                     : KT_String::format_impl(u"%s ( %s )", u"SSL negotiation failed.", text);
    err_.apply([&](ExecErr& e) {
        // An error from before the handshake is kept as the real cause. One that arose during it
        // is replaced by this fuller text.
        if (!had_err) e.text = full;
    });
}

// ---- login state -------------------------------------------------------------------------------

KT_String KT_FtpMan::take_login_refusal() {
    // Taking clears it, so a refusal is shown once and does not turn up in a later login.
    return login_.apply([](Login& l) { return std::exchange(l.refusal, KT_String()); });
}

void KT_FtpMan::set_login_state(KT_FTP_LOGIN state) {
    const bool ctrl = has_ctrl();
    std::uint32_t conn = KT_FTP_DISCONNECTED;
    if (state == KT_FTP_LOGGED_IN) {
        conn = ctrl ? KT_FTP_LOGGED_ON : KT_FTP_DISCONNECTED;
    } else if (state == KT_FTP_LOGIN_FAILED) {
        conn = KT_FTP_LOGON_FAILED;
    } else {
        conn = ctrl ? KT_FTP_CONNECTED : KT_FTP_DISCONNECTED;
    }
    login_.apply([&](Login& l) {
        l.state = state;
        if (state != KT_FTP_LOGGED_IN) negotiated_ = false;
        // The informer hears only of changes it can see: going from KT_FTP_NEED_USER to
        // KT_FTP_NEED_PASS is KT_FTP_CONNECTED both times and sends one message.
        if (conn != l.notified && informer()) {
            informer()->send(new KT_MsgLoginStatNtf(id(), static_cast<KT_LOGIN_STATUS>(conn)));
            l.notified = conn;
        }
        // Set under the same lock that wait_login_state holds for its check and reset, so no
        // change falls between the two.
        ev_login_.set();
    });
}

// Returns false once the state is no longer the given one, whatever it became, and true on stop or
// time-out.
bool KT_FtpMan::wait_login_state(KT_FTP_LOGIN state, unsigned timeout_ms) {
    const std::int64_t end = KT_Time::clock_ms() + timeout_ms;
    for (;;) {
        // Whether the wait is over (true: stopped), read with the event's reset.
        const std::optional<bool> over = login_.apply([&](const Login& l) -> std::optional<bool> {
            if (stopped()) return true;
            if (l.state != state) return false;
            ev_login_.reset();
            return std::nullopt;
        });
        if (over) return *over;
        const std::int64_t left = end - KT_Time::clock_ms();
        if (left <= 0) return true;
        (void)ev_login_.wait(static_cast<unsigned>(left));
    }
}

// ---- paths, features, UTF-8 --------------------------------------------------------------------

KT_FTP_TLS KT_FtpMan::sec_mode() const {
    // A TLS mode without a TLS context counts as none, so callers should ask this method and not
    // read tls_mode_.
    return tls_ctx() ? tls_mode_ : KT_FTP_TLS_NONE;
}

bool KT_FtpMan::utf8_mode() {
    // False until the whole negotiation is over, even if the server has already accepted UTF8.
    return negotiated_ && utf8_;
}

void KT_FtpMan::pwd_begin() {
    // Belongs before the PWD command is sent; otherwise wait_pwd could return for an earlier
    // answer.
    ev_pwd_.reset();
}

bool KT_FtpMan::wait_pwd() {
    return wait_ev(ev_pwd_, opts_.tmout_cmd_resp());
}

void KT_FtpMan::set_pwd(const KT_String& path) {
    replies_.set(&Replies::pwd, path);
    ev_pwd_.set();
}

KT_String KT_FtpMan::pwd_path() {
    KT_String path = replies_.get(&Replies::pwd);
    // Until the server type is known the path is returned just as the server wrote it.
    if (server_obj_) (void)server_obj_->path_from_srv(path);
    return path;
}

void KT_FtpMan::set_cur_dir(const KT_String& dir) {
    data_.apply([&dir](DataSide& d) {
        d.cur_dir = dir;
        // An empty directory stands for unknown, and the remembered transfer type is then dropped
        // with it.
        if (dir.empty()) d.cur_type = 0;
    });
}

void KT_FtpMan::feat_begin() {
    // Collecting starts with an empty list; outside of feat_begin and feat_end, add_feat ignores
    // the lines passed to it by every reply.
    replies_.apply([](Replies& r) { r.features.clear(); });
    feat_collect_ = true;
}

void KT_FtpMan::feat_end() {
    feat_collect_ = false;
}

void KT_FtpMan::add_feat(const KT_String& line) {
    if (!feat_collect_) return;
    const KT_String text = line.trim(3, u" \t\r\n");
    if (text.empty() || text.begins_with(KT_String(u"211-"), false)) return;
    replies_.apply([&text](Replies& r) {
        for (const KT_String& f : r.features) {
            // The same line can arrive twice, from process_line and again among the further lines
            // of the finished reply.
            if (f == text) return;
        }
        r.features.push_back(text);
    });
}

std::vector<KT_String> KT_FtpMan::features() {
    return replies_.get(&Replies::features);
}

bool KT_FtpMan::feat(const KT_String& name) {
    for (const KT_String& f : features()) {
        const std::u16string_view v = f.view();
        std::size_t end = 0;
        while (end < v.size() && v[end] != u' ' && v[end] != u'\t') ++end;
        // Only the first word of the feature line counts: "REST STREAM" is found as REST, but not
        // as "REST STREAM".
        if (KT_String(v.substr(0, end)).compare(name, false) == 0) return true;
    }
    return false;
}

int KT_FtpMan::ctrl_family() {
    return addr().family();
}

// ---- events ------------------------------------------------------------------------------------

bool KT_FtpMan::wait_ev(KT_Event& ev, unsigned timeout_ms) {
    if (stopped()) return true;
    // True means that the wait failed. A stop sets the event as well, so stopped() is asked again
    // even when the event came in time.
    return ev.wait(timeout_ms) || stopped();
}

KT_Session* KT_FtpMan::lend_ctrl() {
    if (!ctrl_plain_ || !has_ctrl()) return nullptr;
    // The worker alone closes or reaps the control session, so the pointer stays valid while
    // this thread uses it.
    KT_Session* s = first_session();
    // Null is a normal result, for TLS connections or when the session does not lend; wait_lent
    // then waits on the event alone.
    return s && s->lend_input(&wake()) ? s : nullptr;
}

void KT_FtpMan::end_lend(KT_Session*& lent, bool wake) {
    if (lent) lent->end_lend(wake);
    // The caller's pointer is cleared, so a second call does nothing.
    lent = nullptr;
}

// Reads the control connection on the calling thread until the event is set. The result is that of
// wait_ev, and on return the input has been handed back and lent is null on every path.
bool KT_FtpMan::wait_lent(KT_Event& ev, unsigned timeout_ms, KT_Session*& lent) {
    if (!lent) return wait_ev(ev, timeout_ms);
    const std::int64_t end = timeout_ms == KT_INFINITE
                                 ? -1
                                 : KT_Time::clock_ms() + static_cast<std::int64_t>(timeout_ms);
    for (;;) {
        // A stop wakes the manager's descriptor after setting its state; the state is read after
        // every wake-up, and after the drain.
        if (stopped()) {
            end_lend(lent, false);
            return true;
        }
        // Only a look at the event: the replies that set it are read by serve_lent on this very
        // thread.
        if (!ev.wait(0)) {
            end_lend(lent, false);
            return false;
        }
        int left = -1;
        if (end >= 0) {
            const std::int64_t ms = end - KT_Time::clock_ms();
            if (ms <= 0) {
                end_lend(lent, false);
                return true;
            }
            // The cap of 2^30 ms, about 12 days, keeps the value within an int; the loop works out
            // the rest anew on each pass.
            left = static_cast<int>(std::min<std::int64_t>(ms, 1 << 30));
        }
        bool woken = false;
        const KT_Session::LentRead r = lent->serve_lent(wake().fd(), left, woken);
        if (woken) wake().drain();
        if (r == KT_Session::LentRead::kBack) break;
    }
    // The session's thread takes the input over (the end of the stream, a failure, a pause): the
    // rest of the wait is the usual one.
    end_lend(lent, true);
    // Only the remainder is waited: if the input goes back after 12 of 30 seconds, 18 are left.
    // Without a limit it stays unlimited.
    const std::int64_t left_ms =
        end < 0 ? KT_INFINITE : std::max<std::int64_t>(0, end - KT_Time::clock_ms());
    return wait_ev(ev, static_cast<unsigned>(left_ms));
}

bool KT_FtpMan::wait_data_open() {
    return wait_ev(ev_data_open_, opts_.tmout_trans_beg());
}

bool KT_FtpMan::wait_data_closed() {
    // No time limit, as a transfer may take any time. A 226 that ends the data, a negative reply,
    // the end of the control connection or a stop wakes it.
    return wait_ev(ev_data_closed_, KT_INFINITE);
}

bool KT_FtpMan::wait_trans_ack() {
    KT_Session* lent = lend_ctrl();
    return wait_lent(ev_trans_ack_, opts_.tmout_trans_ack(), lent);
}

void KT_FtpMan::set_opts(const KT_FtpManOpts& opts) {
    opts_ = opts;
    keep_alive_int_ = opts_.keep_alive_int();
}

void KT_FtpMan::touch() {
    last_activity_ = now_s();
}

// ---- the data side's view ----------------------------------------------------------------------

void KT_FtpMan::set_data_chan(std::unique_ptr<KT_CommBase> chan) {
    // This also clears trans_act_, so a command has to register itself after setting its channel.
    close_data_conn();
    data_.apply([&chan](DataSide& d) { d.chan = std::move(chan); });
}

bool KT_FtpMan::has_data_chan() {
    return data_.apply([](const DataSide& d) { return d.chan != nullptr; });
}

void KT_FtpMan::close_data_conn() {
    // Taken out under the lock but destroyed after it, so whatever the channel does while closing
    // may use the data side again.
    std::unique_ptr<KT_CommBase> old = data_.apply([](DataSide& d) { return std::move(d.chan); });
    if (old) {
        // Unregistered before its end, so that a stop no longer reaches it.
        stop_unreg(old.get());
        old.reset();
        // The keep-alive interval counts from the end of the transfer, not from the last command
        // before it.
        touch();
    }
    trans_act_ = nullptr;
}

void KT_FtpMan::set_epsv_port(std::uint16_t port) {
    // The EPSV reply names only a port; the address is that of the control connection.
    KT_InetAddr a = addr();
    if (a.is_ip()) a.set_port(port);
    set_pasv_addr(a);
}

bool KT_FtpMan::ctrl_tls_active() {
    const KT_Session* s = has_ctrl() ? first_session() : nullptr;
    return s && s->tls_active();
}

std::shared_ptr<void> KT_FtpMan::ctrl_tls_session() {
    const KT_Session* s = has_ctrl() ? first_session() : nullptr;
    if (!s || !s->tls_active() || !s->tls()) return nullptr;
    return s->tls()->session();
}

KT_InetAddr KT_FtpMan::server_addr() {
    return data_.apply([](DataSide& d) {
        // With an address from PASV or EPSV the data connection goes there. Otherwise it is the
        // local address to listen on, with port 0 so that the system picks one; it is kept for
        // later calls.
        if (d.pasv) return *d.pasv;
        if (!d.listen.valid(true)) {
            d.listen = d.local;
            d.listen.set_port(0);
            d.listen.set_passive(true);
        }
        return d.listen;
    });
}

std::shared_ptr<void> KT_FtpMan::data_tls_session() {
    {
        std::lock_guard guard(l_data_tls_);
        // A session kept from a data connection serves only as long as the control connection it
        // belonged to; after that the control connection's own session is offered.
        if (data_tls_ && data_tls_gen_ == ctrl_gen_.load()) return data_tls_;
    }
    return ctrl_tls_session();
}

void KT_FtpMan::keep_data_tls_session(std::shared_ptr<void> session) {
    if (!session) return;
    std::lock_guard guard(l_data_tls_);
    data_tls_ = std::move(session);
    // The number ties the session to the present control connection; data_tls_session compares it.
    data_tls_gen_ = ctrl_gen_.load();
}

// ---- KT_CommBase -------------------------------------------------------------------------------

KT_String KT_FtpMan::tls_host() {
    return server_;
}

std::unique_ptr<KT_Session> KT_FtpMan::create_session(KT_Socket& socket, const KT_InetAddr& peer) {
    // Options changed in place through opts() count from the next connection on.
    keep_alive_int_ = opts_.keep_alive_int();
    return std::make_unique<KT_FtpCtrlSess>(socket, this, peer, ctrl_gen_);
}

KT_String KT_FtpMan::state_text(KT_COMM_STATE state) {
    if (state == KT_COMM_CONNECTING) return KT_String(u"Opening control connection");
    if (state == KT_COMM_CLOSED) return KT_String(u"Control connection closed");
    return KT_TelnetMan::state_text(state);
}

std::uint8_t KT_FtpMan::tls_params(KT_String& host, KT_String& protocol) {
    // The certificate must always name the server the data source names.
    KT_String bare;
    host = KT_UriMan::cont_port(server_, nullptr, &bare) ? bare : server_;
    // "[::1]" becomes "::1", since the brackets belong to the address notation and not to the host
    // name that is checked.
    if (host.length() > 2 && host.data(0) == u'[' && host.data(host.length() - 1) == u']') {
        host = host.part(1, host.length() - 1);
    }
    protocol = KT_String(u"FTPS");
    std::uint8_t mode = KT_TLS_CHECK_HOST;
    if (KT_FileTransManOpts::trexpl_ftps()) mode |= KT_TLS_CHECK_EXPLICIT;
    return mode;
}

// ---- KT_FtpCtrlSess ----------------------------------------------------------------------------

KT_FtpCtrlSess::KT_FtpCtrlSess(KT_Socket& socket, KT_FtpMan* man, const KT_InetAddr& peer,
                               unsigned gen)
    : KT_TelnetSess(socket, man, peer), man_(man), gen_(gen) {
    if (man_ && man_->keep_alive_int() != 0) man_->touch();
}

KT_FtpCtrlSess::~KT_FtpCtrlSess() = default;

bool KT_FtpCtrlSess::process_line(bool&) {
    if (!man_) return true;
    std::string bytes;
    bytes.reserve(line().length());
    // Each character of the line holds one received byte. They are packed together again so that
    // kt_ftp_line_text can decode the bytes as a whole.
    for (char16_t c : line().view()) bytes += static_cast<char>(c & 0xFF);
    const KT_String text = kt_ftp_line_text(bytes);
    if (line_wanted(KT_LOG_DEBUG)) {
        const KT_String shown = KT_String(u">>> ") + text;
        log_line(KT_LOG_DEBUG, shown);
        post_log(KT_SESS_LOG_RECV, shown);
    }
    switch (reader_.feed_text(text)) {
        case KT_FtpLine::kReply:
            handle(reader_.reply());
            break;
        case KT_FtpLine::kError:
            // A line that fits no reply may still be a feature; add_feat drops it unless FEAT is
            // running.
            man_->add_feat(text);
            break;
        case KT_FtpLine::kMore:
            break;
    }
    if (man_->keep_alive_int() != 0) man_->touch();
    return true;
}

// A final reply is counted twice: as come before anything of it is signalled (a thread it wakes
// counts it among those before its next command), and as handled once it has done all it does
// (a thread that waits for the replies to ABOR cannot go on to its next command while this one
// still signals its own).
void KT_FtpCtrlSess::handle(const KT_FtpReply& reply) {
    // Preliminary replies do not count: a transfer answered with 150 and then 226 adds one.
    const bool final = reply.code >= 200;
    if (final) man_->note_final(false);
    dispatch(reply);
    if (final) man_->note_final(true);
}

// State, addresses and errors are stored before set_reply in every case, because the waiting
// worker may go on as soon as that call signals.
void KT_FtpCtrlSess::dispatch(const KT_FtpReply& reply) {
    for (const KT_String& l : reply.more) man_->add_feat(l);
    const unsigned code = reply.code;
    const KT_String& text = reply.text;
    // Before any waiter wakes for the reply.
    if (code >= 200) man_->set_reply_code(code);
    switch (code) {
        // Although a 2xx code, 202 says that the command was not carried out, so it is handled as
        // a refusal.
        case 202:
            man_->set_last_err(text);
            man_->set_reply(text, false);
            return;
        case 220:
            man_->set_reply(text, true);
            man_->ev_welcome().set();
            return;
        case 226: {
            // A 226 with no transfer to belong to is dropped, so it cannot pass for the reply to
            // the next command. handle still counts it for the wait after ABOR.
            if (!man_->has_data_chan() && !man_->direct()) return;
            // Held over all three signals, so that the reset in cmd_wait cannot fall between them.
            std::lock_guard signal(man_->signal_lock());
            if (man_->reply_ends_data()) man_->ev_data_closed().set();
            man_->ev_trans_ack().set();
            man_->set_reply(text, true);
            return;
        }
        case 227: {
            KT_FtpPasvAddr pa;
            // If no address can be read from the text, the reply stays positive and no new address
            // is set. In the standard form, the last two numbers 4,1 mean port 4 * 256 + 1 = 1025.
            if (kt_ftp_pasv_addr(text, pa)) {
                // Numbers already: made into the address as they stand, not through the
                // resolver (a file's PASV is answered on the way of every transfer).
                sockaddr_in in{};
                in.sin_family = AF_INET;
                in.sin_addr.s_addr = htonl(pa.ip4);
                in.sin_port = htons(pa.port);
                KT_InetAddr a;
                a.set_raw(reinterpret_cast<const sockaddr*>(&in), sizeof in);
                man_->set_pasv_addr(a);
            }
            man_->set_reply(text, true);
            return;
        }
        case 229: {
            std::uint16_t port = 0;
            if (kt_ftp_epsv_port(text, port)) man_->set_epsv_port(port);
            man_->set_reply(text, true);
            return;
        }
        case 230:
            man_->set_login_state(KT_FTP_LOGGED_IN);
            man_->set_reply(text, true);
            return;
        case 250: {
            std::lock_guard signal(man_->signal_lock());
            // Some servers end a transfer with 250 instead of 226. During a transfer it then
            // acknowledges the data, and without a data channel it is dropped like a late 226.
            if (man_->trans_act() && man_->server() && man_->server()->is_ack(code)) {
                if (!man_->has_data_chan()) return;
                man_->ev_trans_ack().set();
            }
            man_->set_reply(text, true);
            return;
        }
        case 257: {
            KT_String path;
            if (kt_ftp_pwd_path(text, path)) man_->set_pwd(path);
            man_->set_reply(text, true);
            return;
        }
        case 331:
            man_->set_login_state(KT_FTP_NEED_PASS);
            man_->set_reply(text, true);
            return;
        case 332:
            man_->set_login_state(KT_FTP_NEED_ACCT);
            man_->set_reply(text, true);
            return;
        case 530:
            // Kept apart from the reply, which the connection's end below may clear before the
            // login reads it.
            man_->set_login_refusal(KT_String::format_impl(u"%u %s", code, text));
            man_->ctrl_closing(gen_);
            man_->set_login_state(KT_FTP_LOGIN_FAILED);
            // The connection goes: the next command logs in anew.
            stop(KT_STOP_2);
            man_->set_last_err(text);
            man_->set_reply(text, false);
            return;
        case 421:
            // The server closes the connection: it goes now, so the next command connects anew
            // instead of being sent into the closing one.
            man_->ctrl_closing(gen_);
            stop(KT_STOP_2);
            man_->set_last_err(text);
            man_->set_reply(text, false);
            return;
        default:
            // Codes from 400 on are errors and keep their number; a 350 is positive and lets the
            // command sequence go on.
            if (code >= 400) man_->set_reply_err(code, text);
            man_->set_reply(text, code < 400);
            return;
    }
}

bool KT_FtpCtrlSess::process_idle(KT_Stream&) {
    if (!man_) return true;
    const std::uint16_t interval = man_->keep_alive_int();
    KT_Informer* inf = man_->informer();
    // No keep-alive is due while a transfer has its data channel, with an interval of 0, or when
    // the informer is missing or not visible.
    if (interval == 0 || !inf || !inf->visible() || man_->has_data_chan()) return true;
    if (std::time(nullptr) - man_->last_activity() <= interval) return true;
    // Restarts the interval: with 60 seconds the message comes after more than 60 idle seconds,
    // then again only after as many more. Nothing is sent to the server from here.
    man_->touch();
    post_log(KT_SESS_LOG_KEEP_ALIVE, KT_String(u"\"Keep alive\" interval elapsed."));
    return true;
}

bool KT_FtpCtrlSess::init_secured() {
    // Read before the handshake, which may itself set an error; tls_failed needs to know which
    // came first.
    const bool had_err = man_ && !man_->err().text.empty();
    const bool ok = KT_TelnetSess::init_secured();
    if (!ok && man_) man_->tls_failed(tls() ? tls()->last_err() : KT_String(), had_err);
    return ok;
}

bool KT_FtpCtrlSess::postcleanup(bool ok) {
    // Wakes a worker that still waits for a reply on this connection; the number makes the call
    // harmless if a newer one is already opening.
    if (man_) man_->ctrl_ended(gen_);
    return KT_TelnetSess::postcleanup(ok);
}
