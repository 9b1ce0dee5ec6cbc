// KT_HttpMan: the protocol manager of one HTTP or HTTPS server, owned by one connection worker.
// `exec` runs one action: it connects on demand (directly, through an HTTP proxy, an HTTP CONNECT
// tunnel or SOCKS, with or without TLS), sends the request, waits until the response is complete
// and keeps the connection for the next request when the response allows it.
//
// Within one `exec` the manager answers what a response asks of it: a 401 with the best scheme
// the server offered (Digest, NTLM with its three-step handshake on one connection, Basic), a 407
// of an HTTP proxy once with Basic, and redirections of the actions that follow them (at most
// kMaxRedirects, no loop). Credentials go only to the server they belong to: never to another host
// a redirection leads to (the manager connects there without them), never Basic over plain HTTP
// unless the options allow it, never a scheme the server did not offer.
//
// `exec_chain` runs several plain actions (GETs or PUTs of whole files) back to back on the kept
// connection: the session thread sends each next request (and its body) as soon as the response
// before it has ended complete and accepted, so the worker is woken once for them all instead of
// once or twice a request, and the requests follow each other without waiting for the worker.
// A pipelined chain (HEADs of a listing) sends its requests without a body ahead of the answers
// (RFC 9112 section 9.3.2): once an answer has shown that the connection stays open, never
// right after connecting, at most kPipelineDepth unanswered at a time. The answers
// come in the order of the requests; a chain that stops with answers still owed closes the
// connection, and the caller asks again for what was not answered.
//
// A body of kExpectFrom bytes or more (HTTP/1.1, not during an NTLM handshake) is announced with
// "Expect: 100-continue" and held until the server's "100 Continue": a refusal (a 401, a 413)
// then costs no body, and the body starts the server's side on a boundary of its own, not after
// whatever part of it came with the header. A server that says nothing for kExpectWaitMs gets
// the body anyway and is not asked again; one that answers 417 gets the request again without
// it. A final answer before the body went out leaves the connection unusable (the server may
// still wait for the body), and an accepted one is no upload.
//
// Threads: the worker thread calls `exec` and the settings; the session thread parses the response
// (KT_HttpResp) and calls the current action under the action lock. Lock order: the login lock and
// the action lock are never held together; the error text and the lock token hold their own
// locks (KT_Locked), taken innermost. Logs show every header line with credentials and cookies
// masked.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_locked.h"
#include "core/kt_login.h"
#include "http/kt_http_act.h"
#include "http/kt_http_auth.h"
#include "http/kt_http_cookie.h"
#include "http/kt_http_resp.h"
#include "http/kt_http_sess.h"
#include "model/kt_http_opts.h"
#include "model/kt_proxy_opts.h"
#include "net/kt_comm.h"

enum KT_HTTP_OUTCOME : std::uint32_t {
    KT_HTTP_OUT_ERROR = 0,
    KT_HTTP_OUT_OTHER = 1,  // another status below 400 (a redirection)
    KT_HTTP_OUT_NOT_FOUND = 2,
    KT_HTTP_OUT_UNAUTHORIZED = 3,
    KT_HTTP_OUT_BAD_LENGTH = 4,
};

enum KT_HTTP_RESULT : std::uint32_t {
    KT_HTTP_RES_NONE = 0,
    KT_HTTP_RES_ACCEPTED = 1,
    KT_HTTP_RES_REJECTED = 2,
};

class KT_API KT_HttpMan : public KT_Connector, public KT_HttpSessHost, private KT_HttpRespSink {
public:
    static constexpr unsigned kMaxRedirects = 5;
    // Bytes of a refused response's body read and dropped to keep the connection.
    static constexpr std::uint64_t kMaxDroppedBody = 1u << 20;
    // Requests of a pipelined chain sent and not answered yet, at most.
    static constexpr std::size_t kPipelineDepth = 32;
    // Bodies from this size on wait for the server's go-ahead (see above), at most this long.
    static constexpr std::int64_t kExpectFrom = 1 << 20;
    static constexpr std::int64_t kExpectWaitMs = 1000;

    KT_HttpMan();
    ~KT_HttpMan() override;

    // The product version sent with the product name as the User-Agent ("Tarvex/<version>";
    // "Tarvex" alone without one). Only visible ASCII characters of the text are kept.
    static void set_agent_version(const KT_String& version);
    static std::string user_agent();

    // ---- settings (worker thread, between requests)
    // `server`: "host" or "host:port"; `local`: the address to bind to, empty for any.
    void set_conn_params(const KT_String& local, const KT_String& server,
                         const KT_ProxyOptsHttp& proxy);
    // The server login with its authentication state.
    void set_login_data(const KT_HttpLoginData& login);
    KT_HttpLoginData login_data();
    KT_HttpManOpts& opts() { return opts_; }
    // 0 plain HTTP, 1 HTTPS (needs a TLS context).
    void set_tls_mode(std::uint32_t mode) { tls_mode_ = mode; }
    bool secured() const { return tls_mode_ == 1 && tls_ctx(); }

    // Runs one action (with its authentication rounds and redirections). False when the error
    // handler is missing or the action's own steps failed (its header could not be built); a
    // refused request or a failed connection shows in the action's success flag, outcome(),
    // status() and last_err(). With `report`, a failure is reported as "HTTP: <error>" unless
    // the caller was stopped.
    bool exec(KT_ErrHandler* err, KT_HttpAct& act, KT_Stoppable* caller, bool report);
    // Runs actions one after the other on one connection (see above). The chain stops at the
    // first response that is not a complete accepted one (a refusal, a redirection, an
    // authentication round, a cookie or authentication value to take, a connection that cannot
    // be kept, a failed store or a body that could not be read), at a stop and at a header that
    // does not come in time (counted from the end of the request's body). Returns how many
    // actions, from the first, ended that way (each finished, its success flag set); the others
    // were finished unused or never sent, and nothing was reported: the caller runs them again
    // through `exec` with new actions. Only where `can_chain` allows.
    // A final refusal (a complete answer of 400 or more that exec would take as it is: no 401 or
    // 407 round, no request again without an expectation) is kept in `refused` when given: the
    // action it answered is finished, and the caller ends it with `refusal` instead of asking
    // the server again. An answer the action accepts (a HEAD of a listing takes every final
    // answer, KT_HttpActHeadEntry) ends it as a success does, and the chain goes on.
    // With `pipelined`, requests without a body are sent ahead of the answers (see above).
    struct Refusal {
        bool final = false;
        std::uint32_t status = 0;
        std::string reason;
    };
    std::size_t exec_chain(KT_ErrHandler* err, const std::vector<KT_HttpAct*>& acts,
                           KT_Stoppable* caller, Refusal* refused = nullptr,
                           bool pipelined = false);
    // Ends an action of a chain that was refused for good as exec ends a refused one: status()
    // and last_err() hold the answer, and with `report` it is reported as "HTTP: <status>
    // <reason>" unless the caller was stopped.
    void refusal(KT_ErrHandler* err, const Refusal& refused, KT_Stoppable* caller, bool report);
    // Whether requests can be built ahead of their turn: kept connections, no proxy in the
    // request line, and no credentials or Basic ones (nothing that changes from one request to
    // the next).
    bool can_chain();
    // Connects when there is no connection yet, without sending a request; whether a connection
    // is there. A failure leaves its text in last_err() and marks no_conn().
    bool open(KT_ErrHandler* err, KT_Stoppable* caller);

    // ---- the last request
    std::uint32_t status() const { return status_; }
    // Forgets the last status: a caller that reads status() after several calls knows that it
    // came from one of them.
    void clear_status() { status_ = 0; }
    // Puts back a status read before: a caller that ran several requests in a row and ends each
    // with its own status.
    void restore_status(std::uint32_t status) { status_ = status; }
    KT_HTTP_OUTCOME outcome() const { return outcome_; }
    KT_HTTP_RESULT result() const { return result_; }
    KT_String last_err();
    KT_String location();
    std::string content_type();
    KT_String lock_token();
    // Stores a token without its angle brackets.
    void set_lock_token(const KT_String& token);
    KT_HttpCookieMan& cookies() { return cookies_; }
    // Connections opened so far.
    unsigned connects() const { return connects_.load(); }
    // The last exec had no connection: it could not connect (or was stopped before it did).
    bool no_conn() const { return no_conn_.load(); }
    // The last exec had no connection, or the server did not answer it in time.
    bool conn_failed() const { return no_conn_.load() || timed_out_.load(); }
    // "host" or "host:port", as set.
    const KT_String& server() const { return server_; }
    // "http://host[:port]" or "https://host[:port]" of the server.
    std::string origin() const;
    // A path made an absolute URI on the server; a URI unchanged.
    KT_String abs_uri(const KT_String& path) const;
    // The owner reference of a WebDAV lock: the absolute URI of "/" and the login's user name.
    KT_String owner_href();

    // ---- KT_CommBase
    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    const KT_SessOpts& sess_opts() const override { return opts_; }
    KT_String tls_host() override;
    std::uint8_t tls_params(KT_String& host, KT_String& protocol) override;
    void set_last_err(const KT_String& text) override;

    // ---- KT_HttpSessHost
    bool sess_input(KT_Stream& in) override;
    bool sess_output(KT_Stream& out) override;
    void sess_closed() override;
    void sess_log(const KT_String& line, bool error) override;

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    bool on_head(const KT_HttpRespHead& head, bool& no_body) override;
    // The answer's status line and fields to the connection log.
    void log_head(const KT_HttpRespHead& head);
    bool on_body(const unsigned char* bytes, std::size_t count) override;
    void on_interim(const KT_HttpRespHead& head) override;

    bool connect_now();
    // The start of a call from a worker (exec, exec_chain, open): its stop, its error handler,
    // no error yet.
    void begin_call(KT_ErrHandler* err, KT_Stoppable* caller);
    void close_conn();
    bool has_conn();
    // One request and its response; false when the action's header could not be built.
    bool run_once(KT_HttpAct& act, const std::string& target);
    // The request's bytes and, in `log`, its header lines as the connection log shows them (null:
    // logged at once).
    bool build_request(KT_HttpAct& act, const std::string& target, std::string& bytes,
                       std::vector<std::string>* log = nullptr);
    bool add_auth(KT_HttpAct& act, const std::string& target, KT_HttpHdr& hdr);
    bool wait_for(KT_Event& ev, unsigned ms);
    // The answer to a request with a body, the header's time limit counted from the body's end;
    // true when it ran out or the caller was stopped.
    bool wait_answer();
    // Ends the request's part of the session: whether the response is complete, and whether
    // the connection can carry the next request.
    bool end_request(bool& reusable);
    // Whether the request is to be sent again with (new) credentials after a 401.
    bool answer_401();
    bool answer_basic();
    bool answer_digest(const KT_HttpChallenge& ch);
    bool answer_ntlm(const KT_HttpChallenge& ch);
    // The NTLM handshake from its first message; true.
    bool restart_ntlm();
    // Reports refused credentials to the file manager with the server's status line ("401
    // Unauthorized"). When that asks for the user (the stored login was refused), the question
    // says the server's words and offers no password; true when the user answered with a login
    // other than the refused one, which the request is sent again with. False otherwise.
    bool login_rejected();
    bool answer_407();
    // Follows a redirection; false (with the error) when it may not be followed.
    bool follow(std::string& target, std::vector<std::string>& seen, unsigned& count);
    void set_err(const std::string& text);
    void log_out(const std::string& line);
    // Whether the request of this action is to announce its body (under the login lock).
    bool wants_expect(KT_HttpAct& act, bool v11) const;
    // Under the action lock: makes the action with its request's bytes the current request;
    // `expect`: the request announces its body, which waits for the go-ahead.
    void start_locked(KT_HttpAct& act, std::string bytes, bool expect);
    // Under the action lock: makes the chain's item `at` the current request.
    void chain_start(std::size_t at);
    // Under the action lock, at the end of a response of a chain: whether the next request may
    // follow; the ended action is finished when it was accepted.
    bool chain_next();
    // Under the action lock: the requests of a pipelined chain that go out ahead of their turn,
    // appended to the output; false when the output took no more.
    bool send_ahead(KT_Stream& out);
    // Under the action lock: requests of the chain were sent whose answers have not begun.
    bool answers_owed() const;
    // Under the action lock: the end of the current response, in `in` what came after it.
    // Whether the session takes the rest of `in` as the next answer of the chain.
    bool response_ended(KT_Stream& in);
    // exec_chain's end: what the chain stopped at, the connection closed unless it can be kept;
    // how many actions the chain ended.
    std::size_t chain_end(bool timed_out, Refusal* refused);
    std::string host_only() const;

    // settings
    KT_String local_;
    KT_String server_;
    KT_String login_server_;  // the server the login belongs to
    KT_ProxyOptsHttp proxy_;
    KT_HttpLoginData login_;
    KT_LoginData proxy_login_;
    KT_HttpManOpts opts_;
    std::uint32_t tls_mode_ = 0;

    // per request
    std::mutex l_act_;
    std::mutex l_login_;
    KT_Event sent_ev_{false, true};
    KT_Event hdr_ev_{false, true};
    KT_Event done_ev_{false, true};
    KT_HttpAct* cur_ = nullptr;
    KT_HttpResp resp_;
    // A chain of requests built ahead (exec_chain): each with its bytes and logged lines.
    struct ChainItem {
        KT_HttpAct* act = nullptr;
        std::string bytes;
        std::vector<std::string> log;
        bool expect = false;
    };
    std::vector<ChainItem>* chain_ = nullptr;
    std::size_t chain_at_ = 0;     // the item being run
    std::size_t chain_ended_ = 0;  // items ended complete, accepted and finished
    std::size_t chain_sent_ = 0;   // items whose requests went out, from the first
    bool chain_pipelined_ = false;
    // The connection had carried an answer that kept it open when the chain began.
    bool chain_kept_ = false;
    // The present connection has carried an answer that kept it open, the last it ended.
    bool kept_ = false;
    bool head_seen_ = false;       // the current response's header arrived (hdr_ev_ is due)
    bool cookie_taken_ = false;    // the current response set a cookie
    std::string req_bytes_;
    bool body_pending_ = false;
    // The request announced its body (Expect: 100-continue); the body waits for the go-ahead
    // from when the header went out, at most kExpectWaitMs.
    bool expect_sent_ = false;
    bool body_held_ = false;
    std::int64_t held_since_ms_ = 0;
    // A final answer came before the body was all sent: the connection is out of step.
    bool body_cut_ = false;
    // The last request's 417 asks for the request again without the expectation.
    bool retry_plain_ = false;
    // This server ignored or refused the expectation: bodies go without it from now on.
    std::atomic<bool> expect_off_{false};
    // What build_request chose for the request it built.
    bool built_expect_ = false;
    // When the last body bytes were handed to the session (KT_Time::clock_ms).
    std::atomic<std::int64_t> body_end_ms_{0};
    bool finished_ = true;
    bool reusable_ = false;
    bool body_refused_ = false;
    std::uint64_t dropped_ = 0;
    std::uint32_t status_ = 0;
    std::string reason_;
    KT_HTTP_OUTCOME outcome_ = KT_HTTP_OUT_ERROR;
    KT_HTTP_RESULT result_ = KT_HTTP_RES_NONE;
    KT_Locked<KT_String> last_err_;
    KT_String location_;
    std::string ctype_;
    KT_Locked<KT_String> lock_token_;
    std::vector<KT_HttpChallenge> challenges_;
    bool auth_sent_ = false;
    KT_HTTP_AUTH_TYPE sent_type_ = KT_HTTP_AUTH_NONE;
    bool ntlm_done_ = false;
    bool digest_renewed_ = false;
    bool proxy_basic_ = false;
    bool proxy_auth_sent_ = false;
    std::string auth_info_;
    std::string cookie_host_;
    std::string cookie_path_;
    KT_HttpCookieMan cookies_;
    std::atomic<unsigned> connects_{0};
    std::atomic<bool> no_conn_{false};
    std::atomic<bool> timed_out_{false};
    std::atomic<bool> closing_{false};
    KT_ErrHandler* err_ = nullptr;
};
