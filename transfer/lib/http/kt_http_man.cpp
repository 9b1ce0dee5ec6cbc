#include "http/kt_http_man.h"
#include "http/kt_http_chars.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/kt_log.h"
#include "core/kt_time.h"
#include "core/kt_uri.h"
#include "http/kt_ntlm.h"
#include "model/kt_trans_opts.h"
#include "net/kt_file_man_base.h"
#include "net/kt_proxy.h"

namespace {

// Request bytes the session keeps queued ahead of the socket.
constexpr std::size_t kFill = 512 * 1024;
constexpr unsigned kMaxRounds = 8;

bool is_redirect(std::uint32_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The response line as logs show it: cookies and NTLM messages masked.
std::string masked_field(const KT_HttpField& f) {
    const std::string name = kt_http_lower(f.name);
    if (name == "set-cookie") return f.name + ": ******";
    if ((name == "www-authenticate" || name == "proxy-authenticate") &&
        kt_http_lower(f.value).rfind("ntlm ", 0) == 0)
        return f.name + ": NTLM ******";
    return f.name + ": " + f.value;
}

std::int64_t now_s() {
    return KT_Time::clock_ms() / 1000;
}

}  // namespace

KT_HttpMan::KT_HttpMan() {
    set_no_delay(true);
}

KT_HttpMan::~KT_HttpMan() {
    closing_ = true;
    close_all();
}

void KT_HttpMan::set_conn_params(const KT_String& local, const KT_String& server,
                                 const KT_ProxyOptsHttp& proxy) {
    local_ = local;
    server_ = server;
    login_server_ = server;
    proxy_ = proxy;
    proxy_login_ = proxy.ldata();
    proxy_basic_ = false;
    expect_off_ = false;
}

void KT_HttpMan::set_login_data(const KT_HttpLoginData& login) {
    std::lock_guard guard(l_login_);
    login_ = login;
}

KT_HttpLoginData KT_HttpMan::login_data() {
    std::lock_guard guard(l_login_);
    return login_;
}

KT_String KT_HttpMan::last_err() {
    return last_err_.get();
}

KT_String KT_HttpMan::location() {
    std::lock_guard guard(l_act_);
    return location_;
}

std::string KT_HttpMan::content_type() {
    std::lock_guard guard(l_act_);
    return ctype_;
}

KT_String KT_HttpMan::lock_token() {
    return lock_token_.get();
}

void KT_HttpMan::set_lock_token(const KT_String& token) {
    const std::uint32_t n = token.length();
    lock_token_.set(n > 2 && token.data(0) == u'<' && token.data(n - 1) == u'>'
                        ? token.part(1, n - 1)
                        : token);
}

void KT_HttpMan::set_err(const std::string& text) {
    if (text.empty()) return;
    last_err_.apply([&](KT_String& err) {
        if (err.empty()) err = kt_http_text(text);
    });
}

void KT_HttpMan::set_last_err(const KT_String& text) {
    set_err(kt_http_utf8(text));
}

std::string KT_HttpMan::host_only() const {
    KT_String host = server_;
    KT_String port;
    KT_String bare;
    if (KT_UriMan::cont_port(server_, &port, &bare)) host = bare;
    std::string h = kt_http_utf8(host);
    if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h;
}

std::string KT_HttpMan::origin() const {
    return (secured() ? "https://" : "http://") + kt_http_utf8(server_);
}

KT_String KT_HttpMan::abs_uri(const KT_String& path) const {
    if (!KT_UriMan::is_path(path)) return path;
    return kt_http_text(origin() + kt_http_encode_path(path, true));
}

KT_String KT_HttpMan::owner_href() {
    KT_String user;
    {
        std::lock_guard guard(l_login_);
        user = login_.user();
    }
    return abs_uri(KT_String(u"/") + user);
}

KT_String KT_HttpMan::tls_host() {
    return kt_http_text(host_only());
}

std::uint8_t KT_HttpMan::tls_params(KT_String& host, KT_String& protocol) {
    host = kt_http_text(host_only());
    protocol = KT_String(u"HTTPS");
    std::uint8_t mode = KT_TLS_CHECK_HOST;
    if (KT_FileTransManOpts::trexpl_https()) mode |= KT_TLS_CHECK_EXPLICIT;
    return mode;
}

std::unique_ptr<KT_Session> KT_HttpMan::create_session(KT_Socket& socket, const KT_InetAddr& peer) {
    {
        std::lock_guard guard(l_act_);
        kept_ = false;
    }
    return std::make_unique<KT_HttpSess>(socket, this, peer, this);
}

void KT_HttpMan::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_Connector::stop_done(level, own_type);
    if (closing_) return;
    // A stop from the caller ends every wait at once.
    sent_ev_.set();
    hdr_ev_.set();
    done_ev_.set();
}

void KT_HttpMan::log_out(const std::string& line) {
    const KT_String text = kt_http_text("<<< " + line);
    post_log(KT_SESS_LOG_SENT, text);
    log_line(KT_LOG_DEBUG, text);
}

void KT_HttpMan::sess_log(const KT_String& line, bool error) {
    post_log(KT_SESS_LOG_RECV, line, error);
    log_line(KT_LOG_DEBUG, line);
}

// ---- connections

bool KT_HttpMan::has_conn() {
    return running_sessions() > 0;
}

void KT_HttpMan::close_conn() {
    closing_ = true;
    close_all();
    stop_reset();
    closing_ = false;
}

bool KT_HttpMan::connect_now() {
    if (has_conn()) return true;
    if (sessions() > 0) close_conn();
    if (stopped()) return false;
    {
        std::lock_guard guard(l_login_);
        ntlm_done_ = false;
        login_.challenge().clear();
        login_.set_authenticating(login_.auth_type() == KT_HTTP_AUTH_NTLM);
    }
    KT_String host = server_;
    KT_String port_text;
    KT_String bare;
    std::uint16_t port = secured() ? 443 : 80;
    if (KT_UriMan::cont_port(server_, &port_text, &bare)) {
        host = bare;
        port = static_cast<std::uint16_t>(port_text.as_unsigned());
    }
    const KT_String target = host + u":" + KT_String::format_impl(u"%u", port);
    std::unique_ptr<KT_Proxy> tunnel;
    KT_String dst_host = host;
    std::uint16_t dst_port = port;
    const KT_PROXY_HTTP kind = proxy_.type();
    if (kind != KT_PROXY_HTTP_NONE) {
        dst_host = proxy_.addr();
        dst_port = proxy_.port();
        if (kind == KT_PROXY_HTTP_CONNECT || (kind == KT_PROXY_HTTP_HTTP && secured()))
            tunnel = std::make_unique<KT_ProxyHttp>(target, proxy_login_);
        else if (kind == KT_PROXY_HTTP_SOCKS4)
            tunnel = std::make_unique<KT_ProxySocks4>(false, target, proxy_login_);
        else if (kind == KT_PROXY_HTTP_SOCKS5)
            tunnel = std::make_unique<KT_ProxySocks5>(false, target, proxy_login_);
    }
    KT_InetAddr local;
    if (!local_.empty()) (void)local.set_addr(this, local_, KT_Port(0));
    const KT_InetAddr dst(this, dst_host, KT_Port(dst_port));
    if (!connect(local, dst, std::move(tunnel)) || !wait_session() || !has_conn()) {
        set_err("Connection attempt failed.");
        close_conn();
        return false;
    }
    if (secured()) {
        conn_begin();
        if (!connected(true)) {
            last_err_.apply([](KT_String& err) {
                err = err.empty() ? KT_String(u"SSL negotiation failed.")
                                  : KT_String::format_impl(u"%s ( %s )", u"SSL negotiation failed.",
                                                           err);
            });
            close_conn();
            return false;
        }
    }
    ++connects_;
    return true;
}

// ---- the request

bool KT_HttpMan::add_auth(KT_HttpAct& act, const std::string& target, KT_HttpHdr& hdr) {
    auth_sent_ = false;
    // Credentials belong to the server of the login, never to another host.
    if (server_ == login_server_ && login_.auth_type() != KT_HTTP_AUTH_NONE && !login_.empty()) {
        std::string creds;
        switch (login_.auth_type()) {
            case KT_HTTP_AUTH_BASIC:
                creds = kt_http_basic_credentials(login_);
                break;
            case KT_HTTP_AUTH_DIGEST: {
                KT_HttpBodyHash hash(login_);
                const std::string body =
                    login_.auth_qop() == u"auth-int" ? act.body_hash(hash) : std::string();
                creds = kt_http_digest_credentials(login_, act.method(), target, body);
                break;
            }
            case KT_HTTP_AUTH_NTLM:
                if (ntlm_done_) break;
                if (login_.challenge().empty()) {
                    creds = kt_ntlm_msg1();
                    login_.set_authenticating(true);
                } else {
                    KT_NtlmMsg2 msg2;
                    if (!msg2.read(login_.challenge().data(), login_.challenge().length())) break;
                    KT_NtlmCreds nc{.user = login_.user(),
                                    .pass = login_.pass(),
                                    .workstation = KT_String(),
                                    .v1 = opts_.ntlm_v1()};
                    creds = kt_ntlm_msg3(msg2, nc);
                    login_.challenge().clear();
                    login_.set_authenticating(false);
                    ntlm_done_ = true;
                }
                if (!creds.empty()) {
                    KT_Stream raw;
                    KT_String b64;
                    if (!raw.append(creds.data(), creds.size()) || !b64.encode_base64(raw))
                        return false;
                    creds = "NTLM " + kt_http_utf8(b64);
                }
                break;
            case KT_HTTP_AUTH_NONE:
                break;
        }
        if (!creds.empty()) {
            if (!hdr.add(std::make_unique<KT_HttpHdrField>("Authorization", creds, true)))
                return false;
            auth_sent_ = true;
            sent_type_ = login_.auth_type();
        }
    }
    proxy_auth_sent_ = false;
    if (!secured() && proxy_.type() == KT_PROXY_HTTP_HTTP && proxy_basic_ &&
        !proxy_login_.empty()) {
        if (!hdr.add(std::make_unique<KT_HttpHdrField>(
                "Proxy-Authorization", kt_http_basic_credentials(proxy_login_), true)))
            return false;
        proxy_auth_sent_ = true;
    }
    return true;
}

bool KT_HttpMan::build_request(KT_HttpAct& act, const std::string& target, std::string& bytes,
                               std::vector<std::string>* lines) {
    const bool via_proxy = !secured() && proxy_.type() == KT_PROXY_HTTP_HTTP;
    const bool absolute = target.find("://") != std::string::npos;
    const std::string line_target = via_proxy && !absolute ? origin() + target : target;
    // The engine speaks HTTP/1.0 and 1.1. The option keeps whatever it was given (a "VERSION"
    // without a full stop loads as 0.0, which would make the request line a bare HTTP/0.9 one):
    // anything but 1.0 goes out as 1.1.
    const KT_HttpVer asked(opts_.ver_major(), opts_.ver_minor());
    const KT_HttpVer version = asked == KT_HttpVer(1, 0) ? asked : KT_HttpVer(1, 1);
    const bool v11 = version >= KT_HttpVer(1, 1);
    KT_HttpHdr hdr;
    // A request has a dozen lines at most (the common ones, an action's few, credentials).
    hdr.reserve(12);
    bool ok = hdr.add(std::make_unique<KT_HttpHdrMethod>(act.method(), line_target, version));
    if (ok && v11) ok = hdr.add(std::make_unique<KT_HttpHdrHost>(kt_http_utf8(server_)));
    // A body whose length is not trusted ends with the connection: the server is asked to close
    // it after the response.
    if (ok && v11 && (!opts_.persistent() || via_proxy || opts_.sz_unrel()))
        ok = hdr.add(std::make_unique<KT_HttpHdrField>("Connection", "close"));
    if (ok) ok = hdr.add(std::make_unique<KT_HttpHdrField>("User-Agent", user_agent()));
    if (ok) ok = hdr.add(std::make_unique<KT_HttpHdrField>("Accept", "*/*"));
    if (ok) ok = hdr.add(std::make_unique<KT_HttpHdrField>("Pragma", "no-cache"));
    if (ok && v11) ok = hdr.add(std::make_unique<KT_HttpHdrField>("Cache-Control", "no-cache"));
    // The answer's cookies are taken for this host and path; without cookies neither is needed
    // (the answer's cookies are then not read either).
    if (opts_.cookies()) {
        cookie_host_ = host_only();
        cookie_path_ = target.substr(0, target.find('?'));
        if (ok) {
            const std::string c = cookies_.header(cookie_host_, cookie_path_, secured(), now_s());
            if (!c.empty()) ok = hdr.add(std::make_unique<KT_HttpHdrField>("Cookie", c, true));
        }
    } else {
        cookie_host_.clear();
        cookie_path_.clear();
    }
    KT_HttpActEnv env{.origin = origin(), .lock_token = kt_http_utf8(lock_token())};
    if (ok) ok = act.build_hdr(hdr, env);
    built_expect_ = false;
    if (ok) {
        std::lock_guard guard(l_login_);
        ok = add_auth(act, target, hdr);
        built_expect_ = wants_expect(act, v11);
    }
    if (ok && built_expect_)
        ok = hdr.add(std::make_unique<KT_HttpHdrField>("Expect", "100-continue"));
    if (!ok) return false;
    std::vector<std::string> log;
    // The header lines are gathered for the connection log only when it goes anywhere.
    bytes = hdr.as_str(line_wanted(KT_LOG_DEBUG) ? &log : nullptr);
    if (lines) {
        *lines = std::move(log);
        return true;
    }
    for (const std::string& l : log) log_out(l);
    return true;
}

bool KT_HttpMan::wants_expect(KT_HttpAct& act, bool v11) const {
    // An NTLM handshake needs its connection: a refusal of the held body would end it.
    return v11 && !expect_off_.load() && act.has_body() && act.body_length() >= kExpectFrom &&
           login_.auth_type() != KT_HTTP_AUTH_NTLM;
}

bool KT_HttpMan::wait_for(KT_Event& ev, unsigned ms) {
    if (stopped()) return true;
    const bool timed_out = ev.wait(ms);
    return timed_out || stopped();
}

bool KT_HttpMan::wait_answer() {
    // The whole answer is waited for in one wait; it wakes before that only when the header's
    // time limit has passed, to see whether it counts yet: not while the body is still being
    // sent (its end is then waited for), and from the body's end on.
    const unsigned limit = opts_.tmout_hdr_resp();
    unsigned slice = limit;
    for (;;) {
        if (stopped()) return true;
        if (!done_ev_.wait(slice)) return stopped();
        if (stopped()) return true;
        // The header came: the rest of the answer takes as long as it takes.
        if (!hdr_ev_.wait(0)) return wait_for(done_ev_, KT_INFINITE);
        if (sent_ev_.wait(0) && wait_for(sent_ev_, KT_INFINITE)) return true;
        const std::int64_t end = body_end_ms_.load();
        if (end == 0) {
            // The body did not end as sent: a failure or a close, whose answer is being ended.
            slice = std::max(limit, 1u);
            continue;
        }
        const std::int64_t waited = KT_Time::clock_ms() - end;
        if (waited >= static_cast<std::int64_t>(limit)) return true;
        slice = static_cast<unsigned>(static_cast<std::int64_t>(limit) - waited);
    }
}

bool KT_HttpMan::run_once(KT_HttpAct& act, const std::string& target) {
    act.set_success(true);
    retry_plain_ = false;
    status_ = 0;
    outcome_ = KT_HTTP_OUT_ERROR;
    result_ = KT_HTTP_RES_NONE;
    if (!connect_now()) {
        no_conn_ = true;
        act.set_success(false);
        return true;
    }
    sent_ev_.reset();
    hdr_ev_.reset();
    done_ev_.reset();
    std::string bytes;
    if (!act.prepare() || !build_request(act, target, bytes)) {
        set_err(act.error().empty() ? "The request could not be built." : act.error());
        act.set_success(false);
        act.finish(false);
        return false;
    }
    {
        std::lock_guard guard(l_act_);
        start_locked(act, std::move(bytes), built_expect_);
    }
    if (KT_Session* s = first_session()) s->wake_up();
    // A request without a body is sent at once: its answer is waited for from here, which spares
    // the worker a wake-up per request. A body may take long to send; the answer's time counts
    // from its end, and the worker waits for the whole answer at once (one wake-up a request).
    bool timed_out = act.has_body() ? wait_answer() : wait_for(hdr_ev_, opts_.tmout_hdr_resp());
    if (timed_out && !stopped()) {
        set_err("The server did not answer in time.");
        timed_out_ = true;
    }
    if (!timed_out && !act.has_body()) timed_out = wait_for(done_ev_, KT_INFINITE);
    bool reusable = false;
    const bool done = end_request(reusable) && !timed_out;
    if (!act.error().empty()) set_err(act.error());
    act.finish(done);
    if (!act.error().empty()) set_err(act.error());
    act.set_success(done && result_ == KT_HTTP_RES_ACCEPTED && act.error().empty());
    // A complete response leaves the connection usable (also a refused one: an NTLM handshake
    // goes on on it) unless the server or the framing ends it.
    if (!done || !reusable) close_conn();
    return true;
}

bool KT_HttpMan::end_request(bool& reusable) {
    std::lock_guard guard(l_act_);
    finished_ = true;
    cur_ = nullptr;
    chain_ = nullptr;
    body_pending_ = false;
    req_bytes_.clear();
    reusable = reusable_;
    return resp_.done();
}

// ---- the session's side

bool KT_HttpMan::sess_input(KT_Stream& in) {
    std::lock_guard guard(l_act_);
    if (!cur_ || finished_) {
        // Bytes outside a response: the connection is out of step and cannot be reused.
        const bool idle = in.empty();
        in.clear();
        return idle;
    }
    for (;;) {
        const std::size_t used = resp_.feed(in.data(), in.length(), *this);
        (void)in.remove(std::min(used, in.length()));
        if (resp_.failed()) {
            set_err(resp_.error());
            if (resp_.error().rfind("Invalid content-length", 0) == 0) {
                outcome_ = KT_HTTP_OUT_BAD_LENGTH;
                result_ = KT_HTTP_RES_REJECTED;
                post_log(KT_SESS_LOG_STATUS,
                         KT_String(u"Invalid content-length responded by the server."), true);
            }
            finished_ = true;
            in.clear();
            sent_ev_.set();
            hdr_ev_.set();
            done_ev_.set();
            return false;
        }
        if (!resp_.done()) break;
        if (!response_ended(in)) return true;
    }
    // Set once the input is taken, not from on_head: a response that ends in the same input (a
    // small file) wakes the worker once, not for its header and again for its end.
    if (head_seen_) hdr_ev_.set();
    return true;
}

bool KT_HttpMan::response_ended(KT_Stream& in) {
    // Bytes after the answer are the next answer only when its request went out ahead.
    const bool owed = answers_owed();
    reusable_ = resp_.reusable() && !body_pending_ && !body_cut_ && (in.empty() || owed);
    kept_ = reusable_;
    // The next request of a chain goes out with the session's next output (KT_HttpSess asks for
    // it right after the input); the worker sleeps on.
    if (chain_ && chain_next()) return !in.empty();
    // The answers still owed would reach the next request: the connection is not used again.
    if (owed) reusable_ = kept_ = false;
    in.clear();
    finished_ = true;
    sent_ev_.set();
    hdr_ev_.set();
    done_ev_.set();
    return false;
}

bool KT_HttpMan::answers_owed() const {
    return chain_ && chain_sent_ > chain_at_ + 1;
}

void KT_HttpMan::chain_start(std::size_t at) {
    ChainItem& item = (*chain_)[at];
    chain_at_ = at;
    for (const std::string& l : item.log) log_out(l);
    // A request sent ahead of its turn is not sent again.
    std::string bytes;
    if (at >= chain_sent_) bytes = std::move(item.bytes);
    start_locked(*item.act, std::move(bytes), item.expect);
}

bool KT_HttpMan::send_ahead(KT_Stream& out) {
    // Only on a connection an answer has kept open, of this chain or before it (RFC 9112
    // section 9.3.2: not right after connecting, where a first request that the server refuses
    // by closing would take the others with it), and only after the current request is all out.
    if (!chain_ || !chain_pipelined_ || (chain_ended_ == 0 && !chain_kept_) ||
        !req_bytes_.empty() || body_pending_ || chain_sent_ <= chain_at_)
        return true;
    while (chain_sent_ < chain_->size() && chain_sent_ - chain_at_ < kPipelineDepth &&
           out.length() < kFill) {
        ChainItem& item = (*chain_)[chain_sent_];
        if (item.act->has_body()) break;
        if (!out.append(item.bytes.data(), item.bytes.size())) return false;
        item.bytes.clear();
        ++chain_sent_;
    }
    return true;
}

void KT_HttpMan::start_locked(KT_HttpAct& act, std::string bytes, bool expect) {
    cur_ = &act;
    resp_.reset(act.method() == "HEAD");
    resp_.set_sizes_unreliable(opts_.sz_unrel());
    req_bytes_ = std::move(bytes);
    body_pending_ = act.has_body();
    expect_sent_ = expect && body_pending_;
    body_held_ = expect_sent_;
    held_since_ms_ = 0;
    body_cut_ = false;
    body_end_ms_.store(0);
    finished_ = false;
    reusable_ = false;
    body_refused_ = false;
    dropped_ = 0;
    status_ = 0;
    reason_.clear();
    outcome_ = KT_HTTP_OUT_ERROR;
    result_ = KT_HTTP_RES_NONE;
    location_ = KT_String();
    ctype_.clear();
    challenges_.clear();
    head_seen_ = false;
    cookie_taken_ = false;
}

bool KT_HttpMan::chain_next() {
    // Only an answer the action accepts ends here (a plain success, or any final answer to a
    // HEAD of a listing): anything else is answered by exec, with its rounds and reports, when
    // the caller runs the action again.
    if (result_ != KT_HTTP_RES_ACCEPTED || status_ < 200 || body_refused_ ||
        !cur_->error().empty())
        return false;
    KT_HttpAct* act = cur_;
    cur_ = nullptr;
    act->finish(true);
    const bool ok = act->error().empty();
    act->set_success(ok);
    if (!ok) return false;
    ++chain_ended_;
    // The requests built ahead would go without a cookie or an authentication value that came
    // now: the chain ends, and the caller's next requests are built with them.
    if (!reusable_ || cookie_taken_ || !auth_info_.empty() || chain_ended_ >= chain_->size() ||
        stopped())
        return false;
    chain_start(chain_ended_);
    return true;
}

bool KT_HttpMan::sess_output(KT_Stream& out) {
    std::lock_guard guard(l_act_);
    if (!cur_ || finished_) return true;
    if (!req_bytes_.empty()) {
        if (!out.append(req_bytes_.data(), req_bytes_.size())) return false;
        req_bytes_.clear();
        if (chain_) chain_sent_ = chain_at_ + 1;
        if (!body_pending_) sent_ev_.set();
        if (body_held_) held_since_ms_ = KT_Time::clock_ms();
    }
    if (!send_ahead(out)) return false;
    if (body_held_) {
        // The session passes at least every 200 ms while it waits, so the wait ends in time.
        if (KT_Time::clock_ms() - held_since_ms_ < kExpectWaitMs) return true;
        body_held_ = false;
        expect_off_ = true;
        sess_log(KT_String(u"No 100 Continue from the server: the body follows without it."),
                 false);
    }
    while (body_pending_ && out.length() < kFill) {
        bool end = false;
        if (!cur_->make_body(out, kFill - out.length(), end)) {
            set_err(cur_->error());
            body_pending_ = false;
            finished_ = true;
            sent_ev_.set();
            hdr_ev_.set();
            done_ev_.set();
            return false;
        }
        if (end) {
            body_pending_ = false;
            body_end_ms_.store(KT_Time::clock_ms());
            sent_ev_.set();
        }
    }
    return true;
}

void KT_HttpMan::sess_closed() {
    std::lock_guard guard(l_act_);
    if (cur_ && !finished_) {
        if (!resp_.closed(*this)) set_err(resp_.error());
        finished_ = true;
    }
    reusable_ = false;
    kept_ = false;
    sent_ev_.set();
    hdr_ev_.set();
    done_ev_.set();
}

void KT_HttpMan::log_head(const KT_HttpRespHead& head) {
    sess_log(
        kt_http_text(">>> HTTP/" + std::to_string(head.major) + "." + std::to_string(head.minor) +
                     " " + std::to_string(head.status) + " " + head.reason),
        false);
    for (const KT_HttpField& f : head.fields)
        sess_log(kt_http_text(">>> " + masked_field(f)), false);
}

bool KT_HttpMan::on_head(const KT_HttpRespHead& head, bool& no_body) {
    if (line_wanted(KT_LOG_DEBUG)) log_head(head);
    status_ = head.status;
    reason_ = head.reason;
    head_seen_ = true;
    if (const std::string* loc = head.field("Location")) location_ = kt_http_text(*loc);
    if (const std::string* ct = head.field("Content-Type")) ctype_ = *ct;
    if (const std::string* tok = head.field("Lock-Token")) set_lock_token(kt_http_text(*tok));
    if (opts_.cookies() && !cookie_host_.empty()) {
        for (const std::string& v : head.fields_of("Set-Cookie")) {
            KT_HttpCookie c;
            if (kt_http_parse_cookie(v, cookie_host_, cookie_path_, now_s(), c)) {
                cookies_.set(c, now_s());
                cookie_taken_ = true;
            }
        }
    }
    const bool www = head.status == 401;
    for (const std::string& v : head.fields_of(www ? "WWW-Authenticate" : "Proxy-Authenticate"))
        (void)kt_http_parse_challenges(v, challenges_);
    if (const std::string* info = head.field("Authentication-Info")) auth_info_ = *info;

    const bool accepted =
        (head.status >= 200 && head.status < 300) || cur_->accept_status(head.status, head.reason);
    result_ = accepted ? KT_HTTP_RES_ACCEPTED : KT_HTTP_RES_REJECTED;
    outcome_ = head.status == 401   ? KT_HTTP_OUT_UNAUTHORIZED
               : head.status == 404 ? KT_HTTP_OUT_NOT_FOUND
               : head.status < 400  ? KT_HTTP_OUT_OTHER
                                    : KT_HTTP_OUT_ERROR;
    const bool held = body_held_;
    if (body_pending_ && (!accepted || held)) {
        // The server answered before the body was complete: stop sending it; the connection
        // cannot carry another request.
        body_pending_ = false;
        body_held_ = false;
        body_cut_ = true;
        sent_ev_.set();
    }
    if (head.status == 417 && expect_sent_) {
        // The server does not take the expectation: the request goes again without it.
        expect_off_ = true;
        retry_plain_ = true;
    }
    if (accepted && held) {
        // Accepted without the body: nothing was uploaded.
        set_err("The server answered before the request's body was sent.");
        result_ = KT_HTTP_RES_REJECTED;
        body_refused_ = true;
        return true;
    }
    if (!accepted) {
        body_refused_ = true;
        return true;
    }
    if (!cur_->on_head(head, no_body)) {
        set_err(cur_->error());
        return false;
    }
    return true;
}

void KT_HttpMan::on_interim(const KT_HttpRespHead& head) {
    if (line_wanted(KT_LOG_DEBUG)) log_head(head);
    // The go-ahead for the held body: the session sends it right after this input.
    if (head.status == 100) body_held_ = false;
}

bool KT_HttpMan::on_body(const unsigned char* bytes, std::size_t count) {
    if (body_refused_) {
        dropped_ += count;
        return dropped_ <= kMaxDroppedBody;
    }
    if (cur_->consume(bytes, count)) return true;
    set_err(cur_->error());
    return false;
}

// ---- authentication rounds and redirections

bool KT_HttpMan::login_rejected() {
    KT_FileManBase* fm = file_man();
    if (!fm) return false;
    const KT_String why =
        kt_http_text(std::to_string(status_) + (reason_.empty() ? "" : " " + reason_));
    if (!login_.reset_pass(fm, false, why)) return false;
    const KT_String user = login_.user();
    const KT_String pass = login_.pass();
    if (!login_.set(fm, KT_LDATA_ASK_USER | KT_LDATA_ASK_PASS)) return false;
    // The same login again would only be refused again.
    return login_.user() != user || login_.pass() != pass;
}

bool KT_HttpMan::answer_digest(const KT_HttpChallenge& ch) {
    const std::string* stale = ch.param("stale");
    const bool is_stale = stale && kt_http_lower(*stale) == "true";
    // Sent credentials come back refused: rejected, unless the server only renewed its nonce
    // (stale, or a new nonce, answered once per request).
    if (auth_sent_ && sent_type_ == KT_HTTP_AUTH_DIGEST && !is_stale) {
        const std::string* nonce = ch.param("nonce");
        const bool renewed = nonce && kt_http_text(*nonce) != login_.auth_nonce();
        if (!renewed || digest_renewed_) {
            if (!login_rejected()) return false;
        } else {
            digest_renewed_ = true;
        }
    }
    if (!kt_http_digest_take(login_, ch)) return false;
    login_.set_auth_type(KT_HTTP_AUTH_DIGEST);
    return true;
}

bool KT_HttpMan::restart_ntlm() {
    login_.set_auth_type(KT_HTTP_AUTH_NTLM);
    login_.challenge().clear();
    login_.set_authenticating(false);
    ntlm_done_ = false;
    return true;
}

bool KT_HttpMan::answer_ntlm(const KT_HttpChallenge& ch) {
    if (ch.token68.empty()) {
        // The handshake starts (again): a bare "NTLM" after our last message refuses it.
        if (auth_sent_ && sent_type_ == KT_HTTP_AUTH_NTLM && !login_rejected()) return false;
        return restart_ntlm();
    }
    KT_Stream raw;
    KT_NtlmMsg2 msg2;
    if (!kt_http_text(ch.token68).decode_base64(raw) || !msg2.read(raw.data(), raw.length())) {
        set_err("The server's NTLM challenge is malformed.");
        return false;
    }
    if (!login_.authenticating()) return login_rejected() && restart_ntlm();
    login_.challenge().clear();
    if (!login_.challenge().append(raw)) return false;
    login_.set_flags(msg2.flags);
    return true;
}

bool KT_HttpMan::answer_basic() {
    if (auth_sent_ && sent_type_ == KT_HTTP_AUTH_BASIC) return login_rejected();
    login_.set_auth_type(KT_HTTP_AUTH_BASIC);
    return true;
}

bool KT_HttpMan::answer_401() {
    std::lock_guard guard(l_login_);
    if (server_ != login_server_) return false;
    if (login_.empty() && file_man())
        (void)login_.set(file_man(), KT_LDATA_ASK_USER | KT_LDATA_ASK_PASS);
    if (login_.empty()) return false;
    const bool basic_ok = secured() || opts_.basic_plain();
    const KT_HttpChallenge* pick = kt_http_pick_challenge(challenges_, basic_ok);
    if (pick) {
        switch (pick->type()) {
            case KT_HTTP_AUTH_BASIC:
                return answer_basic();
            case KT_HTTP_AUTH_DIGEST:
                return answer_digest(*pick);
            case KT_HTTP_AUTH_NTLM:
                return answer_ntlm(*pick);
            case KT_HTTP_AUTH_NONE:
                return false;
        }
    }
    // No challenge at all: Basic is what the server can mean.
    if (challenges_.empty() && basic_ok) return answer_basic();
    const bool offers_basic =
        challenges_.empty() ||
        std::any_of(challenges_.begin(), challenges_.end(),
                    [](const KT_HttpChallenge& c) { return c.type() == KT_HTTP_AUTH_BASIC; });
    set_err(!basic_ok && offers_basic
                ? "The server asks for Basic credentials over plain HTTP; they are not sent "
                  "unless the data source allows it."
                : "The server asks for a login in a way this client does not speak.");
    return false;
}

bool KT_HttpMan::answer_407() {
    // An HTTP proxy asks for a login: answered once, with Basic.
    if (proxy_.type() != KT_PROXY_HTTP_HTTP || secured() || proxy_login_.empty() ||
        proxy_auth_sent_)
        return false;
    proxy_basic_ = true;
    return true;
}

bool KT_HttpMan::follow(std::string& target, std::vector<std::string>& seen, unsigned& count) {
    std::string loc = kt_http_utf8(location());
    if (loc.empty()) return false;
    if (++count > kMaxRedirects) {
        set_err("Too many redirections.");
        return false;
    }
    std::string scheme = secured() ? "https" : "http";
    std::string authority = kt_http_utf8(server_);
    std::string path;
    if (loc.rfind("//", 0) == 0) loc = scheme + ":" + loc;
    const std::size_t sep = loc.find("://");
    if (sep != std::string::npos) {
        scheme = kt_http_lower(loc.substr(0, sep));
        const std::size_t slash = loc.find('/', sep + 3);
        authority =
            loc.substr(sep + 3, slash == std::string::npos ? std::string::npos : slash - sep - 3);
        path = slash == std::string::npos ? "/" : loc.substr(slash);
        if (authority.find('@') != std::string::npos || authority.empty()) {
            set_err("The redirection names an address this client does not follow.");
            return false;
        }
    } else if (!loc.empty() && loc[0] == '/') {
        path = loc;
    } else {
        const std::string base = target.substr(0, target.rfind('/') + 1);
        path = (base.empty() ? "/" : base) + loc;
    }
    path = path.substr(0, path.find('#'));
    if (scheme != "http" && scheme != "https") {
        set_err("The redirection leads to another protocol.");
        return false;
    }
    if (scheme == "http" && secured()) {
        set_err("A redirection from HTTPS to plain HTTP is not followed.");
        return false;
    }
    if (scheme == "https" && !secured()) {
        if (!tls_ctx()) {
            set_err("The redirection leads to HTTPS, which this data source cannot speak.");
            return false;
        }
        close_conn();
        tls_mode_ = 1;
    }
    const std::string key = scheme + "://" + kt_http_lower(authority) + path;
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
        set_err("The redirections run in a loop.");
        return false;
    }
    seen.push_back(key);
    const KT_String new_server = kt_http_text(authority);
    if (new_server.compare(server_, false) != 0) {
        // Another host: a connection of its own, and no credentials.
        close_conn();
        server_ = new_server;
    }
    target = path;
    return true;
}

void KT_HttpMan::begin_call(KT_ErrHandler* err, KT_Stoppable* caller) {
    stop_reset();
    if (caller) caller->stop_reg(this);
    err_ = err;
    no_conn_ = false;
    timed_out_ = false;
    last_err_.set(KT_String());
}

bool KT_HttpMan::exec(KT_ErrHandler* err, KT_HttpAct& act, KT_Stoppable* caller, bool report) {
    if (!err) return false;
    begin_call(err, caller);
    const KT_String saved_server = server_;
    const std::uint32_t saved_tls = tls_mode_;
    std::string target = act.target();
    std::vector<std::string> seen{(secured() ? "https://" : "http://") +
                                  kt_http_lower(kt_http_utf8(server_)) + target};
    unsigned redirects = 0;
    bool ok = true;
    digest_renewed_ = false;
    act.set_success(false);
    for (unsigned round = 0; round < kMaxRounds && !stopped(); ++round) {
        ok = run_once(act, target);
        if (!auth_info_.empty()) {
            std::lock_guard guard(l_login_);
            kt_http_digest_info(login_, auth_info_);
            auth_info_.clear();
        }
        if (!ok || act.success() || stopped()) break;
        if (retry_plain_) continue;
        if (status_ == 401 && answer_401()) continue;
        if (status_ == 407 && answer_407()) continue;
        if (is_redirect(status_)) act.note_redirect();
        if (is_redirect(status_) && act.follows_redirects() && follow(target, seen, redirects))
            continue;
        break;
    }
    if (server_ != saved_server || tls_mode_ != saved_tls) {
        close_conn();
        server_ = saved_server;
        tls_mode_ = saved_tls;
    }
    if (!act.success() && status_ >= 300)
        set_err(std::to_string(status_) + (reason_.empty() ? "" : " " + reason_));
    const bool caller_stopped = caller && caller->stopped();
    const KT_String error = last_err();
    if (!act.success() && report && !caller_stopped && !error.empty())
        err->set_err(1, u"HTTP: %s", error);
    if (caller) caller->stop_unreg(this);
    err_ = nullptr;
    return ok;
}

void KT_HttpMan::refusal(KT_ErrHandler* err, const Refusal& refused, KT_Stoppable* caller,
                         bool report) {
    if (!err) return;
    begin_call(err, caller);
    status_ = refused.status;
    set_err(std::to_string(refused.status) + (refused.reason.empty() ? "" : " " + refused.reason));
    const KT_String error = last_err();
    if (report && !(caller && caller->stopped()) && !error.empty())
        err->set_err(1, u"HTTP: %s", error);
    if (caller) caller->stop_unreg(this);
    err_ = nullptr;
}

bool KT_HttpMan::can_chain() {
    // A chain's waits are counted in header time-outs: none without one.
    if (!opts_.persistent() || opts_.sz_unrel() || opts_.tmout_hdr_resp() == 0 ||
        (!secured() && proxy_.type() == KT_PROXY_HTTP_HTTP))
        return false;
    std::lock_guard guard(l_login_);
    return login_.auth_type() == KT_HTTP_AUTH_NONE || login_.auth_type() == KT_HTTP_AUTH_BASIC;
}

std::size_t KT_HttpMan::exec_chain(KT_ErrHandler* err, const std::vector<KT_HttpAct*>& acts,
                                   KT_Stoppable* caller, Refusal* refused, bool pipelined) {
    if (refused) *refused = Refusal();
    if (!err || acts.empty() || !can_chain()) return 0;
    begin_call(err, caller);
    std::vector<ChainItem> items;
    items.reserve(acts.size());
    // An action the chain does not end, sent or not, has not succeeded.
    for (KT_HttpAct* act : acts) act->set_success(false);
    if (connect_now()) {
        for (KT_HttpAct* act : acts) {
            ChainItem item;
            item.act = act;
            if (!act->prepare()) break;
            // Built here in the order they are sent, each as exec would build it.
            if (!build_request(*act, act->target(), item.bytes, &item.log)) break;
            item.expect = built_expect_;
            items.push_back(std::move(item));
        }
    } else {
        no_conn_ = true;
    }
    std::size_t ended = 0;
    if (!items.empty()) {
        sent_ev_.reset();
        hdr_ev_.reset();
        done_ev_.reset();
        {
            std::lock_guard guard(l_act_);
            chain_ = &items;
            chain_ended_ = 0;
            chain_sent_ = 0;
            chain_pipelined_ = pipelined;
            chain_kept_ = kept_;
            chain_start(0);
        }
        if (KT_Session* s = first_session()) s->wake_up();
        // Each response's header is bounded as exec bounds it: a wait that ends without the
        // chain having moved and without the header of the request in flight times out; for a
        // request with a body, once the limit has passed since the body's end.
        const unsigned limit = opts_.tmout_hdr_resp();
        unsigned slice = limit;
        std::size_t seen_at = SIZE_MAX;
        bool timed_out = false;
        while (!stopped()) {
            if (!done_ev_.wait(slice)) break;
            std::lock_guard guard(l_act_);
            if (finished_) break;
            slice = limit;
            const bool head = resp_.state() != KT_HttpResp::State::status &&
                              resp_.state() != KT_HttpResp::State::fields;
            const std::int64_t body_end = body_end_ms_.load();
            if (!head && (body_pending_ || body_end != 0)) {
                seen_at = SIZE_MAX;
                if (body_pending_) continue;
                const std::int64_t waited = KT_Time::clock_ms() - body_end;
                if (waited >= static_cast<std::int64_t>(limit)) {
                    timed_out = true;
                    break;
                }
                slice = static_cast<unsigned>(static_cast<std::int64_t>(limit) - waited);
                continue;
            }
            if (!head && chain_at_ == seen_at) {
                timed_out = true;
                break;
            }
            seen_at = head ? SIZE_MAX : chain_at_;
        }
        ended = chain_end(timed_out, refused);
    }
    if (caller) caller->stop_unreg(this);
    err_ = nullptr;
    return ended;
}

std::size_t KT_HttpMan::chain_end(bool timed_out, Refusal* refused) {
    if (timed_out && !stopped()) {
        // As exec says it: the caller tells a server that did not answer from a refusal.
        set_err("The server did not answer in time.");
        timed_out_ = true;
    }
    KT_HttpAct* open = nullptr;
    bool reusable = false;
    bool done = false;
    std::size_t ended = 0;
    {
        std::lock_guard guard(l_act_);
        open = cur_;
        ended = chain_ended_;
        done = resp_.done() && !timed_out && !stopped();
        // An answer exec would not ask again: the caller ends its action with it.
        if (refused && open && done && status_ >= 400 && status_ != 401 && status_ != 407 &&
            !retry_plain_ && open->error().empty()) {
            refused->final = true;
            refused->status = status_;
            refused->reason = reason_;
        }
        finished_ = true;
        cur_ = nullptr;
        chain_ = nullptr;
        chain_pipelined_ = false;
        body_pending_ = false;
        req_bytes_.clear();
        reusable = reusable_;
    }
    // The action the chain stopped at is run again by the caller with a new one, unless it
    // was refused for good.
    if (open) open->finish(false);
    if (!done || !reusable) close_conn();
    if (!auth_info_.empty()) {
        std::lock_guard guard(l_login_);
        kt_http_digest_info(login_, auth_info_);
        auth_info_.clear();
    }
    return ended;
}

bool KT_HttpMan::open(KT_ErrHandler* err, KT_Stoppable* caller) {
    if (!err) return false;
    begin_call(err, caller);
    const bool ok = connect_now();
    no_conn_ = !ok;
    if (caller) caller->stop_unreg(this);
    err_ = nullptr;
    return ok;
}

namespace {

std::mutex g_agent_lock;
std::string g_agent_version;

}  // namespace

void KT_HttpMan::set_agent_version(const KT_String& version) {
    // Nothing that could end the header line or add another one.
    std::string kept;
    for (const char16_t c : version.view())
        if (c > 0x20 && c < 0x7F) kept.push_back(static_cast<char>(c));
    std::lock_guard<std::mutex> g(g_agent_lock);
    g_agent_version = kept;
}

std::string KT_HttpMan::user_agent() {
    std::lock_guard<std::mutex> g(g_agent_lock);
    return g_agent_version.empty() ? std::string("Tarvex") : "Tarvex/" + g_agent_version;
}
