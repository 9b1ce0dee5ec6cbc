#include "ftp/kt_ftp_trans.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <new>

#include "core/kt_log.h"
#include "core/kt_time.h"
#include "core/kt_uri.h"
#include "net/kt_file_man_base.h"
#include "net/kt_proxy.h"

KT_FtpDirectSource::~KT_FtpDirectSource() = default;

// ---- the data-connection commands
// ----------------------------------------------------------------

bool KT_FtpActPasv::exec() {
    return send(KT_String(man()->ctrl_family() == AF_INET6 ? u"EPSV" : u"PASV"));
}

bool KT_FtpActPort::exec() {
    bool eprt = false;
    const KT_String arg = kt_ftp_port_arg(addr_, eprt);
    if (arg.empty()) return refuse(KT_String(u"No address for the data connection."));
    return send(KT_String::format_impl(u"%s %s", eprt ? u"EPRT" : u"PORT", arg));
}

bool KT_FtpActPret::exec() {
    if (path_.empty()) return send(KT_String::format_impl(u"%s %s", u"PRET", word_));
    return send(KT_String::format_impl(u"%s %s %s", u"PRET", word_, path_));
}

// ---- the transfer base
// ---------------------------------------------------------------------------

KT_FtpActTrans::~KT_FtpActTrans() = default;

KT_FtpMan* KT_FtpActTrans::ftp() const {
    return dynamic_cast<KT_FtpMan*>(man());
}

const KT_FtpManOpts& KT_FtpActTrans::data_opts() const {
    return ftp()->opts();
}

void KT_FtpActTrans::data_opened() {
    ftp()->ev_data_open().set();
}

bool KT_FtpActTrans::data_wait_go(unsigned ms) {
    return !ftp()->ev_trans_go().wait(ms);
}

void KT_FtpActTrans::data_closed() {
    KT_FtpMan* m = ftp();
    m->touch();
    m->ev_data_closed().set();
}

bool KT_FtpActTrans::data_ctrl_ok() {
    KT_FtpMan* m = ftp();
    return m->has_ctrl() && !m->halted() && m->reply_status() != KT_FTP_REPLY_NEGATIVE;
}

void KT_FtpActTrans::data_err(const KT_String& text) {
    ftp()->set_last_err(text);
}

void KT_FtpActTrans::data_tls_kept(std::shared_ptr<void> session) {
    ftp()->keep_data_tls_session(std::move(session));
}

bool KT_FtpActTrans::on_data(KT_Stream& in, bool&) {
    moved();
    return in.remove(in.length());
}

// Nothing to send (downloads and listings): the data connection's sending side stays open until
// the server closes the connection.
bool KT_FtpActTrans::fill_data(KT_Stream&, bool&, std::uint32_t) {
    return true;
}

KT_String KT_FtpActTrans::path_line(const char16_t* word, const KT_String& path, bool is_file) {
    KT_FtpMan* m = ftp();
    KT_String p = path;
    KT_FtpServer* srv = m ? m->server() : nullptr;
    if (!srv || !srv->path_to_srv(p, is_file)) {
        if (m) {
            m->set_last_err(
                KT_String::format_impl(u"The path %s has no form on this server.", path));
        }
        return KT_String();
    }
    return KT_String::format_impl(u"%s %s", word, p);
}

bool KT_FtpActTrans::run_transfer() {
    KT_FtpMan* m = ftp();
    if (!m) return false;
    if (retry_ == KT_FTP_RETRY_PASSIVE) return transfer(2);
    if (retry_ == KT_FTP_RETRY_ACTIVE) return transfer(1);
    const bool proxy_pasv = m->proxy().type() != KT_PROXY_FTP_NONE && m->proxy().pasv();
    const int configured = proxy_pasv ? 2 : static_cast<int>(m->opts().conn_mode());
    const int used = configured == KT_FTP_AUTO ? m->data_mode() : configured;
    bool result = transfer(used);
    if (result && !success() && !m->halted() && retry_ == KT_FTP_RETRY_FRESH &&
        configured == KT_FTP_AUTO && mode_retry()) {
        retry_ = used == 2 ? KT_FTP_RETRY_ACTIVE : KT_FTP_RETRY_PASSIVE;
        m->log_line(KT_LOG_INFO,
                    KT_String::format_impl(u"%s", used == 2 ? u"Retrying in active mode"
                                                            : u"Retrying in passive mode"));
        result = m->run_act(*this);
    }
    return result;
}

bool KT_FtpActTrans::open_data(int mode) {
    KT_FtpMan* m = ftp();
    m->close_data_conn();
    KT_FtpDataParams p;
    p.mode = mode == 2 ? KT_FTP_DATA_PASSIVE : KT_FTP_DATA_ACTIVE;
    p.local = m->local_addr();
    p.stop_parent = m;
    p.tls = m->ctrl_tls_active();
    if (p.tls) p.tls_resume = m->data_tls_session();
    const KT_ProxyOptsFtp& proxy = m->proxy();
    const KT_PROXY_FTP kind = proxy.type();
    const bool tunnel =
        kind == KT_PROXY_FTP_CONNECT || kind == KT_PROXY_FTP_SOCKS4 || kind == KT_PROXY_FTP_SOCKS5;
    KT_String target;
    if (tunnel) {
        KT_String host = m->srv_text();
        KT_String bare;
        if (KT_UriMan::cont_port(host, nullptr, &bare)) host = bare;
        p.target = KT_InetAddr(m, proxy.addr(), KT_Port(proxy.port()));
        if (mode == 2) {
            target = KT_String::format_impl(u"%s:%u", host,
                                            static_cast<unsigned>(m->pasv_addr().port()));
        } else {
            target = m->srv_text();
            KT_UriMan::set_def_port(target, m->sec_mode() == KT_FTP_TLS_IMPLICIT
                                                ? KT_FtpMan::kTlsPort
                                                : KT_FtpMan::kPort);
        }
    }
    if (mode == 2) {
        // The server's data port at the control connection's peer: the address a 227 reply
        // names is never connected to.
        if (!tunnel) p.target = kt_ftp_pasv_target(m->addr(), m->pasv_addr().port());
        if (kind == KT_PROXY_FTP_CONNECT) {
            p.proxy = std::make_unique<KT_ProxyHttp>(target, proxy.ldata());
        } else if (kind == KT_PROXY_FTP_SOCKS4) {
            p.proxy = std::make_unique<KT_ProxySocks4>(false, target, proxy.ldata());
        } else if (kind == KT_PROXY_FTP_SOCKS5) {
            p.proxy = std::make_unique<KT_ProxySocks5>(false, target, proxy.ldata());
        }
    } else if (kind == KT_PROXY_FTP_SOCKS4 || kind == KT_PROXY_FTP_SOCKS5) {
        p.proxy_bind = true;
        if (kind == KT_PROXY_FTP_SOCKS4) {
            p.proxy = std::make_unique<KT_ProxySocks4>(true, target, proxy.ldata());
        } else {
            p.proxy = std::make_unique<KT_ProxySocks5>(true, target, proxy.ldata());
        }
    } else if (kind == KT_PROXY_FTP_NONE) {
        // Only the server may connect (through a proxy its address is not known here).
        p.expected_peer = m->addr();
    }
    // A plain passive connection is served by this thread once the transfer command is on the
    // wire: a small file's bytes then cost no hand-over to a pooled thread and back.
    run_here_ = mode == 2 && !tunnel && !p.tls;
    p.run_here = run_here_;
    std::unique_ptr<KT_CommBase> chan;
    const bool ok = kt_ftp_data_open(*this, std::move(p), chan);
    m->set_data_chan(std::move(chan));
    m->set_trans_act(this);
    return ok;
}

void KT_FtpActTrans::end_early() {
    if (abor_sent_ || !cmd_ok_) return;
    KT_FtpMan* m = ftp();
    // The transfer's own final reply, unless it came already, then the one to ABOR.
    const unsigned now = m->final_replies();
    const unsigned until = now + (now > finals_before_ ? 1 : 2);
    // A server that answers only once the data connection is gone gets no wait for its answer.
    const bool late = m->abor_answer() == KT_FtpMan::AborAnswer::kLate;
    abor_close_at_ = KT_Time::clock_ms() + (late ? 0 : abor_wait_ms());
    if (!m->send_abort()) return;
    abor_until_ = until;
    abor_sent_ = true;
}

unsigned KT_FtpActTrans::abor_wait_ms() const {
    const std::int64_t rtts = cmd_reply_ms_ * kAborWaitRtts;
    const auto most = static_cast<std::int64_t>(ftp()->opts().tmout_cmd_resp());
    return static_cast<unsigned>(std::min(most, std::max<std::int64_t>(kAborWaitMinMs, rtts)));
}

bool KT_FtpActTrans::data_may_close() {
    if (!abor_sent_) return true;
    KT_FtpMan* m = ftp();
    if (m->final_replies_handled() >= abor_until_) {
        m->set_abor_answer(KT_FtpMan::AborAnswer::kInTime);
        return true;
    }
    if (!m->has_ctrl() || m->halted()) return true;
    if (KT_Time::clock_ms() < abor_close_at_) return false;
    m->set_abor_answer(KT_FtpMan::AborAnswer::kLate);
    return true;
}

void KT_FtpActTrans::data_hold(KT_Session* waiting) {
    ftp()->set_final_waiter(waiting);
}

void KT_FtpActTrans::wait_abort() {
    KT_FtpMan* m = ftp();
    const bool late = m->wait_final_replies(abor_until_, abor_wait_ms());
    if (m->halted()) return;
    acked_ = true;
    if (!late) return;
    // Whatever of its replies comes later would be taken for the next command's.
    m->log_line(KT_LOG_WARN, KT_String(u"No reply to ABOR: closing the connection"));
    m->drop_ctrl();
}

void KT_FtpActTrans::join_wait(bool late) {
    KT_FtpMan* m = ftp();
    if (late) mark_timeout(true);
    join_result(m->has_ctrl() && m->login_state() == KT_FTP_LOGGED_IN &&
                m->reply_status() == KT_FTP_REPLY_POSITIVE && !timed_out());
}

void KT_FtpActTrans::wait_start() {
    join_wait(ftp()->wait_data_open());
    if (timed_out()) ftp()->set_last_err(KT_String(u"Transfer start timed out."));
}

void KT_FtpActTrans::wait_data_end() {
    join_wait(ftp()->wait_data_closed());
}

void KT_FtpActTrans::wait_ack() {
    KT_FtpMan* m = ftp();
    const bool late = m->wait_trans_ack();
    acked_ = !late;
    if (late && all_sent()) return;
    join_wait(late);
    if (timed_out()) m->set_last_err(KT_String(u"Transfer acknowledgment timed out."));
}

// A REST the server accepted and no transfer command took (the command was refused) still stands
// at some servers, which apply it to the next transfer: a transfer from the start would land
// behind it. It is set back to 0 first, unless the transfer sends an offset of its own.
void KT_FtpActTrans::clear_rest_mark() {
    KT_FtpMan* m = ftp();
    if (m->rest_mark() == 0 || rests()) return;
    KT_FtpActRest zero(0);
    (void)run_step(zero);
    m->set_rest_mark(0);
}

bool KT_FtpActTrans::send_cmd(bool direct) {
    const KT_String line = cmd_line();
    if (line.empty()) {
        join_result(false);
        return false;
    }
    finals_before_ = ftp()->final_replies();
    const std::int64_t sent_at = KT_Time::clock_ms();
    (void)send(line);
    cmd_reply_ms_ = KT_Time::clock_ms() - sent_at;
    cmd_ok_ = success();
    if (!cmd_ok_ && !timed_out() && ftp()->reply_status() == KT_FTP_REPLY_NEGATIVE)
        cmd_refusal_ = ftp()->reply_code();
    // The server took the command, and with it any restart offset.
    if (cmd_ok_) ftp()->set_rest_mark(0);
    if (success() && !direct && !run_here_) wait_start();
    return success();
}

bool KT_FtpActTrans::transfer(int mode) {
    KT_FtpMan* m = ftp();
    if (!m) return false;
    mode_used_ = mode;
    cmd_ok_ = acked_ = run_here_ = false;
    abor_sent_ = false;
    cmd_refusal_ = 0;
    KT_InetAddr address;
    const bool direct = direct_addr(address);
    if (m->data_chan()) {
        join_result(false);
    } else {
        {
            std::lock_guard signal(m->signal_lock());
            m->ev_trans_go().reset();
            m->ev_data_open().reset();
            m->ev_data_closed().reset();
            m->ev_trans_ack().reset();
        }
        m->set_reply_ends_data(reply_ends_data());
        m->set_direct(direct);
        if (!m->has_pasv_addr() && mode == 2) {
            KT_String word;
            KT_String path;
            if (m->feat(KT_String(u"PRET")) && m->opts().use_pret() && pret_args(word, path)) {
                KT_FtpActPret pret(word, path);
                (void)run_step(pret);
                join_result(pret.success());
                mark_timeout(pret.timed_out());
            }
            if (success()) {
                KT_FtpActPasv pasv;
                (void)run_step(pasv);
                join_result(pasv.success());
                mark_timeout(pasv.timed_out());
                if (success() && !m->has_pasv_addr()) {
                    m->set_last_err(KT_String(u"The server's passive address could not be read."));
                    join_result(false);
                }
            }
        }
        if (success()) {
            bool open = direct;
            if (m->has_pasv_addr()) {
                if (!direct) open = open_data(2);
                if (success()) clear_rest_mark();
                if (success()) (void)restart();
                if (success() && open) (void)send_cmd(direct);
                m->clear_pasv_addr();
            } else {
                if (!direct) {
                    open = open_data(1);
                    if (open) address = m->data_chan()->addr();
                }
                if (open) {
                    KT_FtpActPort port(address);
                    (void)run_step(port);
                    join_result(port.success());
                    mark_timeout(port.timed_out());
                    if (success()) clear_rest_mark();
                    if (success()) (void)restart();
                    if (success()) (void)send_cmd(direct);
                }
            }
            if (success() && open && !direct && m->ctrl_tls_active()) {
                open = kt_ftp_data_secured(m->data_chan());
            }
            join_result(open);
        }
    }
    m->ev_trans_go().set();
    if (success()) {
        if (after_cmd() && success()) {
            // A session held for this thread runs now, until its connection ends. One that is
            // not run (the command failed) is closed with the channel below, unopened.
            if (run_here_) (void)kt_ftp_data_run(m->data_chan());
            wait_data_end();
            if (abor_sent_) {
                wait_abort();
            } else {
                wait_ack();
            }
        }
    } else {
        m->set_last_err(KT_String(u"Couldn't open the data connection."));
    }
    if (success() && !direct) m->set_data_mode(mode);
    m->close_data_conn();
    if (cmd_ok_ && !acked_ && m->reply_status() != KT_FTP_REPLY_NEGATIVE) {
        // The server's final reply to the transfer command is still to come: taken for the reply
        // of a later command it would put every reply after it one command out of step. A new
        // control connection starts clean.
        m->log_line(KT_LOG_WARN,
                    KT_String(u"No final reply to the transfer: closing the connection"));
        m->drop_ctrl();
    }
    return true;
}

// ---- download
// ------------------------------------------------------------------------------------

KT_FtpActGet::KT_FtpActGet(KT_FileFrag* frag, const KT_String& path, KT_TransLogCp* sublog)
    : path_(path),
      frag_(frag),
      sublog_(sublog),
      mode_(KT_TRANS_BINARY),
      offset_(frag ? frag->pos : 0),
      start_(offset_) {}

KT_FtpActGet::KT_FtpActGet(KT_TRANS_MODE mode, const KT_String& path, std::int64_t offset,
                           KT_TransLogCp* sublog, KT_FileComparator* cmp)
    : path_(path), sublog_(sublog), mode_(mode), offset_(offset), start_(offset), cmp_(cmp) {}

bool KT_FtpActGet::exec() {
    if (claim_) {
        frag_ = claim_();
        claim_ = nullptr;
        if (!frag_) {
            // Every fragment went to connections that were ready first: nothing was asked of
            // the server, and nothing is left to fetch.
            set_ignore_reply();
            return true;
        }
        offset_ = frag_->pos;
        start_ = offset_;
    }
    KT_FtpActType type(mode_);
    (void)run_step(type);
    join_result(type.success());
    if (!success()) return true;
    return run_transfer();
}

KT_String KT_FtpActGet::cmd_line() {
    return path_line(u"RETR", path_, true);
}

bool KT_FtpActGet::pret_args(KT_String& word, KT_String& path) {
    word = KT_String(u"RETR");
    path = path_;
    return true;
}

bool KT_FtpActGet::restart() {
    // The starting offset: the data session's thread moves offset_ once data flows.
    if (start_ <= 0) return true;
    KT_FtpActRest rest(start_);
    (void)run_step(rest);
    join_result(rest.success());
    return success();
}

bool KT_FtpActGet::on_open() {
    if (!sublog_) return false;
    held_cr_ = false;
    if (frag_) return frag_->valid();
    offset_ = start_;
    if (!cmp_ && !sublog_->set_size(offset_)) {
        data_err(KT_String(u"Couldn't write the temporary file."));
        return false;
    }
    return true;
}

// ASCII downloads: the server's CR LF line ends become LF, the line end of this system. A CR at
// the end of a block waits for the next block; a CR that no LF follows stays.
std::size_t KT_FtpActGet::to_local(const unsigned char* bytes, std::size_t n, std::string& out) {
    out.clear();
    std::size_t i = 0;
    if (held_cr_ && n > 0) {
        held_cr_ = false;
        if (bytes[0] != '\n') out += '\r';
    }
    for (; i < n; ++i) {
        const char c = static_cast<char>(bytes[i]);
        if (c == '\r') {
            if (i + 1 == n) {
                held_cr_ = true;
                break;
            }
            if (bytes[i + 1] == '\n') continue;
        }
        out += c;
    }
    return out.size();
}

bool KT_FtpActGet::on_data(KT_Stream& in, bool& done) {
    moved();
    if (!sublog_) return false;
    std::size_t n = in.length();
    const std::size_t received = n;
    const unsigned char* bytes = in.data();
    if (mode_ == KT_TRANS_ASCII && !frag_) {
        n = to_local(bytes, n, text_);
        bytes = reinterpret_cast<const unsigned char*>(text_.data());
    }
    if (frag_) {
        const std::int64_t room = frag_->end - frag_->pos;
        const std::size_t take = static_cast<std::size_t>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(room, static_cast<std::int64_t>(n))));
        if (take && !sublog_->write_frag_data(*frag_, bytes, take)) {
            data_err(KT_String(u"Couldn't write the temporary file."));
            return false;
        }
        if (frag_->pos >= frag_->end) {
            done = true;
            // The early close makes the server report an aborted transfer: not a failure.
            set_ignore_reply();
            // A range that ends before the file does: the server would send on.
            const std::int64_t whole = sublog_->size();
            if (whole <= 0 || frag_->end < whole) end_early();
        }
        sublog_->progress(0);
    } else if (cmp_) {
        (void)sublog_->feed_comparator(*cmp_, offset_, bytes, n);
        if (!cmp_->equal()) {
            done = true;
            end_early();
        }
        offset_ += static_cast<std::int64_t>(n);
        sublog_->progress(offset_);
    } else {
        if (!sublog_->store_data(offset_, bytes, n)) {
            data_err(KT_String(u"Couldn't write the temporary file."));
            return false;
        }
        offset_ += static_cast<std::int64_t>(n);
        sublog_->progress(offset_);
    }
    return in.remove(received);
}

std::int64_t KT_FtpActGet::data_left() {
    return frag_ ? std::max<std::int64_t>(frag_->end - frag_->pos, 0) : -1;
}

bool KT_FtpActGet::on_close() {
    if (!sublog_) return false;
    if (held_cr_) {
        // The text ended with a CR of its own.
        held_cr_ = false;
        const unsigned char cr = '\r';
        if (cmp_) {
            (void)sublog_->feed_comparator(*cmp_, offset_, &cr, 1);
        } else if (!sublog_->store_data(offset_, &cr, 1)) {
            data_err(KT_String(u"Couldn't write the temporary file."));
            join_result(false);
            return false;
        }
        ++offset_;
    }
    if (cmp_) (void)sublog_->feed_comparator(*cmp_, offset_, nullptr, 0);
    KT_LockGuard guard(sublog_->lock());
    const bool written = sublog_->flush();
    sublog_->close_data();
    if (!written) {
        data_err(KT_String(u"Couldn't write the temporary file."));
        join_result(false);
    }
    return written;
}

// ---- upload
// --------------------------------------------------------------------------------------

KT_FtpActPut::KT_FtpActPut(KT_TransLogCp* sublog, KT_TRANS_MODE mode, const KT_String& local,
                           const KT_String& path, std::int64_t offset)
    : file_(sublog ? sublog->file() : local, KT_String(u"rb")),
      path_(path),
      sublog_(sublog),
      mode_(mode),
      offset_(offset),
      start_(offset) {}

namespace {

const char16_t* form_name(KT_FTP_RESUME form) {
    switch (form) {
        case KT_FTP_RESUME_REST_APPE:
            return u"REST and APPE";
        case KT_FTP_RESUME_APPE:
            return u"APPE alone";
        case KT_FTP_RESUME_REST_STOR:
            return u"REST and STOR";
        default:
            return u"STOR";
    }
}

}  // namespace

const char16_t* KT_FtpActPut::word() const {
    return start_ > 0 && (form_ == KT_FTP_RESUME_REST_APPE || form_ == KT_FTP_RESUME_APPE)
               ? u"APPE"
               : u"STOR";
}

void KT_FtpActPut::reset() {
    KT_FtpActTrans::reset();
    form_ = KT_FTP_RESUME_NONE;
    tried_ = 0;
    next_form_ = false;
}

int KT_FtpActPut::resume_forms(KT_FTP_RESUME (&order)[3]) const {
    const KT_FtpMan* m = ftp();
    if (start_ <= 0 || !m) return 0;
    const bool rest = m->opts().use_restart() && srv_check_ok_;
    const bool appe = m->opts().use_append();
    const auto allowed = [&](KT_FTP_RESUME form) {
        switch (form) {
            case KT_FTP_RESUME_REST_APPE:
                return rest && appe;
            case KT_FTP_RESUME_APPE:
                return appe;
            case KT_FTP_RESUME_REST_STOR:
                return rest;
            default:
                return false;
        }
    };
    // REST and APPE first (most servers take it, and APPE never writes anywhere but behind what
    // the server holds); then APPE alone, for the same reason; REST and STOR last, as a server
    // that ignores the REST writes from the start. The form the server took last goes first.
    int n = 0;
    if (allowed(hint_)) order[n++] = hint_;
    for (const KT_FTP_RESUME form :
         {KT_FTP_RESUME_REST_APPE, KT_FTP_RESUME_APPE, KT_FTP_RESUME_REST_STOR}) {
        if (form != hint_ && allowed(form)) order[n++] = form;
    }
    return n;
}

bool KT_FtpActPut::form_refused() const {
    // 450 (pyftpdlib: "Can't APPE while REST request is pending"), 451 (proftpd: "Append/Restart
    // not permitted") and the command errors 500 to 504. A missing right (550, 553), a full disk
    // (452, 552) or a data connection that failed (425, 426) are the server's word on the upload
    // itself, whatever the form.
    const unsigned code = cmd_refusal();
    return form_ != KT_FTP_RESUME_NONE &&
           (code == 450 || code == 451 || (code >= 500 && code <= 504));
}

bool KT_FtpActPut::exec() {
    all_sent_ = false;
    offset_ = start_;
    KT_FtpActType type(mode_);
    (void)run_step(type);
    join_result(type.success());
    if (!success()) return true;
    KT_FtpMan* m = ftp();
    KT_FTP_RESUME order[3];
    const int n = resume_forms(order);
    if (n > 0 && tried_ == 0) {
        err_before_ = m->err();
    }
    // The first form not tried yet in this exec; a run again in the other connection mode keeps
    // its form.
    if (form_ == KT_FTP_RESUME_NONE || next_form_) {
        next_form_ = false;
        form_ = KT_FTP_RESUME_NONE;
        for (int i = 0; i < n && form_ == KT_FTP_RESUME_NONE; ++i) {
            if (!(tried_ & (1u << order[i]))) form_ = order[i];
        }
        if (form_ != KT_FTP_RESUME_NONE) tried_ |= 1u << form_;
    }
    const bool result = run_transfer();
    if (!result || success() || !form_refused() || !ftp()->has_ctrl() || m->halted()) return result;
    bool untried = false;
    for (int i = 0; i < n; ++i) untried = untried || !(tried_ & (1u << order[i]));
    if (!untried) return result;
    m->log_line(KT_LOG_INFO, KT_String::format_impl(u"The server refused the resumed upload as %s",
                                                    form_name(form_)));
    // The refusal is no error of the upload once a later form is taken.
    m->restore_err(err_before_);
    next_form_ = true;
    return m->run_act(*this);
}

KT_String KT_FtpActPut::cmd_line() {
    return path_line(word(), path_, true);
}

bool KT_FtpActPut::pret_args(KT_String& word_out, KT_String& path) {
    word_out = KT_String(word());
    path = path_;
    return true;
}

bool KT_FtpActPut::rests() const {
    return start_ > 0 && (form_ == KT_FTP_RESUME_REST_APPE || form_ == KT_FTP_RESUME_REST_STOR);
}

bool KT_FtpActPut::restart() {
    if (!rests()) return true;
    KT_FtpActRest rest(start_);
    (void)run_step(rest);
    join_result(rest.success());
    return success();
}

bool KT_FtpActPut::on_open() {
    if (!sublog_) return false;
    last_cr_ = false;
    if (sublog_->multi_frag()) return true;
    (void)file_.close();
    if (!file_.open()) {
        if (eh_) {
            eh_->set_err(2, u"Couldn't open the file %s for reading (%s).", sublog_->file(),
                         KT_ErrHandler::last_err());
        }
        data_err(
            KT_String::format_impl(u"Couldn't open the file %s for reading.", sublog_->file()));
        return false;
    }
    // A source read where it is must still be the file whose transfer began.
    if (!src_fault(sublog_->send_begins(::fileno(file_.stream())))) return false;
    // A binary send reads each block at its place (pread): the stream's position and its buffer
    // (a seek, a status call and an allocation a file) serve only the text form's reads.
    if (mode_ != KT_TRANS_ASCII) return true;
    return file_.set_pos(offset_ + sublog_->data_offset());
}

bool KT_FtpActPut::src_fault(const KT_String& why) {
    if (why.empty()) return true;
    if (eh_) eh_->set_err(1, why);
    data_err(why);
    return false;
}

bool KT_FtpActPut::fill_frags(KT_Stream& out, bool& done, std::uint32_t block) {
    const std::int64_t expected = sublog_->src().valid_size() ? sublog_->src().size() : 0;
    KT_FileFrag* frag = nullptr;
    if (!sublog_->frags().find_at(offset_, frag) || !frag) {
        if (offset_ >= expected) {
            done = true;
            return true;
        }
        return false;
    }
    if (!frag->complete()) return false;
    const std::int64_t left = frag->end - offset_;
    std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(left, block - 1));
    if (!sublog_->read_frag_data(*frag, buf_.get(), offset_ - frag->start, n)) return false;
    if (n == 0) return false;
    if (!out.append(buf_.get(), n)) return false;
    offset_ += static_cast<std::int64_t>(n);
    if (offset_ >= expected) done = true;
    return true;
}

bool KT_FtpActPut::fill_data(KT_Stream& out, bool& done, std::uint32_t block) {
    moved();
    if (!sublog_ || block <= 1) return false;
    // The bounce buffer of the fragment and text forms; a binary send reads into the output.
    const bool bounce = sublog_->multi_frag() || mode_ == KT_TRANS_ASCII;
    if (bounce && (!buf_ || buf_len_ < block)) {
        buf_.reset(new (std::nothrow) unsigned char[block]);
        buf_len_ = buf_ ? block : 0;
        if (!buf_) return false;
    }
    if (sublog_->multi_frag()) {
        if (!fill_frags(out, done, block)) return false;
    } else if (mode_ == KT_TRANS_ASCII) {
        // Every byte may become two: read at most half a block.
        const std::size_t want =
            sublog_->send_room(offset_, std::max<std::size_t>(1, (block - 1) / 2));
        const std::size_t n = want ? file_.read(buf_.get(), want, mode_) : 0;
        if (n == 0) {
            if (!src_fault(sublog_->send_ends(offset_, ::fileno(file_.stream())))) return false;
            done = true;
        } else {
            text_.clear();
            for (std::size_t i = 0; i < n; ++i) {
                const char c = static_cast<char>(buf_[i]);
                if (c == '\n' && !last_cr_) text_ += '\r';
                text_ += c;
                last_cr_ = c == '\r';
            }
            if (!out.append(text_.data(), text_.size())) return false;
            offset_ += static_cast<std::int64_t>(n);
        }
    } else {
        // A source read where it is ends at the size recorded when its transfer began. The
        // bytes are read at their place in the file straight into the output's free space: no
        // copy on their way to the socket, and one read call a block.
        //
        // Every read ends at a multiple of the block in the file (a resumed upload's first read
        // is the shorter one), so the stream's sends end at page boundaries of the destination
        // too. A server that writes each receive as it comes then writes whole pages: one read
        // that ended off a page boundary put all its later writes off them, and on Linux such a
        // file's writeback (the server's close) took about twice as long.
        const std::size_t asked = block - static_cast<std::size_t>(offset_ % block);
        const std::size_t want = sublog_->send_room(offset_, asked);
        const int fd = ::fileno(file_.stream());
        std::size_t n = 0;
        if (want) {
            // A small file's whole rest fits one block: its output is sized to it rather than
            // to the session's growth step (a quarter MiB taken and given back a file).
            if (out.capacity() == 0 && want < asked && !out.reserve(want)) return false;
            unsigned char* at = out.extend(want);
            if (!at) return false;
            ssize_t got = -1;
            do {
                got = ::pread(fd, at, want, offset_ + sublog_->data_offset());
            } while (got < 0 && errno == EINTR);
            n = got > 0 ? static_cast<std::size_t>(got) : 0;
            out.shrink_tail(want - n);
        }
        if (n == 0) {
            if (!src_fault(sublog_->send_ends(offset_, fd))) return false;
            done = true;
        } else {
            offset_ += static_cast<std::int64_t>(n);
        }
    }
    sublog_->progress(offset_);
    if (done && mode_ == KT_TRANS_BINARY && !ftp()->opts().ack_upload()) all_sent_ = true;
    return true;
}

bool KT_FtpActPut::on_close() {
    (void)file_.close();
    if (sublog_) {
        KT_LockGuard guard(sublog_->lock());
        sublog_->close_data();
    }
    return true;
}

// ---- listing
// -------------------------------------------------------------------------------------

KT_String KT_FtpActList::cmd_line() {
    KT_FtpMan* m = ftp();
    KT_FtpServer* srv = m ? m->server() : nullptr;
    if (!srv || !srv->list_opts()) return KT_String(u"LIST");
    const unsigned f = m->opts().list_flags();
    const bool unix = srv->type() == KT_FTP_SRV_UNIX;
    std::u16string letters;
    if ((f & 1) || ((f & 4) && unix)) letters += u'a';
    if ((f & 2) || ((f & 8) && unix)) letters += u'L';
    if (letters.empty()) return KT_String(u"LIST");
    return KT_String::format_impl(u"%s -%s", u"LIST", KT_String(letters));
}

bool KT_FtpActList::pret_args(KT_String& word, KT_String& path) {
    word = KT_String(u"LIST");
    path = KT_String();
    return true;
}

bool KT_FtpActList::on_open() {
    KT_FtpMan* m = ftp();
    KT_FtpServer* srv = m ? m->server() : nullptr;
    if (!srv || !dest_) return false;
    log_raw_ = dest_->log_raw || (m->file_man() && m->file_man()->raw_list());
    reader_ = std::make_unique<KT_FtpListReader>(*srv, &m->names());
    buffer_.clear();
    if (dest_->store) dest_->store->clear();
    unparsed_ = dropped_ = entries_ = 0;
    warnings_.clear();
    return true;
}

bool KT_FtpActList::on_data(KT_Stream& in, bool&) {
    moved();
    if (!buffer_.append(in) || !in.remove(in.length())) return false;
    return process_lines();
}

bool KT_FtpActList::on_close() {
    if (!reader_) return false;
    if (!buffer_.empty() && buffer_.at(buffer_.length() - 1) != '\n') {
        const char lf = '\n';
        if (!buffer_.append(&lf, 1)) return false;
    }
    bool ok = process_lines();
    KT_FtpListing rest = reader_->finish();
    if (ok && !deliver(rest.entries)) ok = false;
    unparsed_ = rest.unparsed;
    dropped_ = rest.dropped;
    warnings_ = std::move(rest.warnings);
    // The store counts the lines that were no entry (a block count aside), so that whoever acts
    // on the listing can tell it may be incomplete.
    if (dest_->store)
        for (std::uint32_t i = 0; i < rest.unread(); ++i) dest_->store->note_unparsed();
    KT_FtpMan* m = ftp();
    if (unparsed_ || dropped_) {
        const KT_String text = KT_String::format_impl(
            u"Listing: %u lines not understood, %u entries skipped", unparsed_, dropped_);
        m->post_log(KT_SESS_LOG_STATUS, text, unparsed_ != 0);
        m->log_line(KT_LOG_WARN, text);
    }
    for (const KT_String& w : warnings_) m->log_line(KT_LOG_WARN, w);
    reader_.reset();
    if (!ok) join_result(false);
    return ok;
}

bool KT_FtpActList::process_lines() {
    KT_FtpMan* m = ftp();
    std::size_t lf = 0;
    while (buffer_.find(static_cast<unsigned char>('\n'), lf)) {
        std::size_t len = lf;
        if (len > 0 && buffer_.at(len - 1) == '\r') --len;
        const std::string_view bytes(reinterpret_cast<const char*>(buffer_.data()), len);
        if (log_raw_ && !bytes.empty()) {
            const KT_String text = kt_ftp_line_text(bytes).trim();
            if (!text.empty()) m->post_log(KT_SESS_LOG_LIST, text);
        }
        reader_->line(bytes);
        if (!buffer_.remove(lf + 1)) return false;
    }
    std::vector<KT_FileDataExt> got = reader_->take();
    return deliver(got);
}

bool KT_FtpActList::deliver(std::vector<KT_FileDataExt>& entries) {
    if (entries.empty()) return true;
    KT_FtpMan* m = ftp();
    const KT_FtpManOpts& opts = m->opts();
    const bool cs = m->case_sensitive();
    std::unique_ptr<KT_MsgTreeScan> msg;
    if (!dest_->store) {
        if (!dest_->receiver) return false;
        msg = std::make_unique<KT_MsgTreeScan>(dest_->dir);
    }
    for (KT_FileDataExt& e : entries) {
        std::uint16_t flags = e.flags();
        if (e.is_lnk()) {
            if (opts.res_lnks()) {
                flags = static_cast<std::uint16_t>(flags & ~KT_FD_SZ_EXACT);
                if (e.flags() & KT_FD_SZ_EXACT) flags |= KT_FD_SZ_ESTIMATED;
                KT_String target = e.lnk();
                if (dest_->path_man && !target.empty() && !dest_->path_man->is_abs(target)) {
                    KT_String full;
                    if (dest_->path_man->build_path(full, dest_->dir, target, false, 0))
                        target = full;
                }
                e = KT_FileDataExt(e.name(), e.tm_text(), e.size(), e.accf(), e.owner(), e.group(),
                                   e.time(), target, e.tag());
            } else {
                // Without link resolution the target is not kept.
                flags = static_cast<std::uint16_t>(flags & ~KT_FD_LNK);
                e = KT_FileDataExt(e.name(), e.tm_text(), e.size(), e.accf(), e.owner(), e.group(),
                                   e.time(), KT_String(), e.tag());
            }
        }
        if (opts.sz_unrel() && (flags & KT_FD_SZ_EXACT)) {
            flags = static_cast<std::uint16_t>((flags & ~KT_FD_SZ_EXACT) | KT_FD_SZ_ESTIMATED);
        }
        e.set_flags(flags);
        if (dest_->store && !dest_->store->matches(e.name())) continue;
        auto node = std::make_unique<KT_FileTreeNode>(cs, e, KT_TREE_NODE_NEW);
        if (dest_->store) {
            if (!dest_->store->append(std::move(node))) return false;
        } else {
            if (!msg->insert(node.get())) return false;
            (void)node.release();
        }
        ++entries_;
    }
    if (msg && msg->list().entries() > 0) dest_->receiver->send(msg.release());
    return true;
}

// ---- server to server
// ----------------------------------------------------------------------------

bool KT_FtpActGetDirect::exec() {
    if (offset_ > 0) {
        KT_FtpActRest rest(offset_);
        (void)run_step(rest);
        join_result(rest.success());
    }
    if (!success()) return true;
    return transfer(2);
}

KT_String KT_FtpActGetDirect::cmd_line() {
    return path_line(u"RETR", path_, true);
}

KT_FtpActPutDirect::KT_FtpActPutDirect(const KT_InetAddr& partner, const KT_String& src_path,
                                       const KT_String& dst_path, KT_FtpDirectSource* source,
                                       std::int64_t offset)
    : addr_(partner), src_path_(src_path), dst_path_(dst_path), source_(source), offset_(offset) {}

bool KT_FtpActPutDirect::exec() {
    KT_FtpActType type(KT_TRANS_BINARY);
    (void)run_step(type);
    join_result(type.success());
    if (success() && offset_ > 0 && ftp()->opts().use_restart() && srv_check_ok_) {
        KT_FtpActRest rest(offset_);
        (void)run_step(rest);
        join_result(rest.success());
    }
    if (!success()) return true;
    return transfer(1);
}

KT_String KT_FtpActPutDirect::cmd_line() {
    const bool append = offset_ > 0 && ftp()->opts().use_append();
    return path_line(append ? u"APPE" : u"STOR", dst_path_, true);
}

bool KT_FtpActPutDirect::direct_addr(KT_InetAddr& address) {
    address = addr_;
    return true;
}

bool KT_FtpActPutDirect::after_cmd() {
    if (!source_ || !source_->start_source(src_path_, offset_)) {
        ftp()->set_last_err(KT_String(u"The source side of the transfer could not be started."));
        join_result(false);
        return false;
    }
    return true;
}
