// Network threads: KT_CommBase owns TCP connections, each running as a session (kt_session.h) on a
// pooled thread of its own; KT_Connector opens outgoing connections on the caller's thread;
// KT_Listener accepts incoming ones on a pooled thread. The owner deletes its sessions; a session
// never deletes itself.
//
// Events: the ready event is set when a session's loop runs, the tunnel event when its proxy
// tunnel is up (at once without a proxy) or when it ends, the TLS event when a requested TLS start
// finished. A stop of the owner reaches every session and releases every waiter.
//
// Lock order: the session-list lock before anything a session takes. Waits of the callers are
// bounded by the owner's time-out (`set_tmout`).
//
// Every concrete owner calls `close_all()` in its own destructor: sessions call the owner's
// virtual operations until they end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_locked.h"
#include "core/kt_log_level.h"
#include "core/kt_string.h"
#include "net/kt_socket.h"
#include "net/kt_thread_net.h"
#include "net/kt_wake.h"

class KT_Session;
class KT_SessOpts;
class KT_Proxy;
class KT_SSLCtxImpl;
class KT_FileManBase;

// State texts of state_text.
enum KT_COMM_STATE : std::uint32_t {
    KT_COMM_CONNECTING = 0,
    KT_COMM_LISTENING = 1,
    KT_COMM_CLOSED = 2,
};

// The check mode of a server certificate (tls_params).
enum KT_TLS_CHECK : std::uint8_t {
    KT_TLS_CHECK_EXPLICIT = 1,  // trust only what the user confirmed or the store holds
    KT_TLS_CHECK_HOST = 2,      // compare the certificate's names with the expected host
};

class KT_API KT_CommBase : public KT_ThreadNet {
public:
    static constexpr unsigned kDefaultTmoutMs = 90000;

    KT_CommBase();
    ~KT_CommBase() override;
    KT_CommBase(const KT_CommBase&) = delete;
    KT_CommBase& operator=(const KT_CommBase&) = delete;

    // ---- KT_ThreadNet
    void conn_count(bool up) override;
    KT_Informer* informer() override { return informer_; }
    std::uint32_t id() const override { return id_; }
    bool use_ipv6() override;

    // ---- what the protocol managers give their sessions
    // The server name handed to the TLS layer (trust-store key and SNI); empty here.
    virtual KT_String tls_host();
    // The session object for a connected socket; the session takes the handle over.
    virtual std::unique_ptr<KT_Session> create_session(KT_Socket& socket,
                                                       const KT_InetAddr& peer) = 0;
    // 0 "Connecting", 1 "Listening", 2 "Connection closed"; empty for others.
    virtual KT_String state_text(KT_COMM_STATE state);
    // The certificate check: fills the expected host and protocol name, answers KT_TLS_CHECK
    // bits. Host check is done whatever the bits say; 0 here.
    virtual std::uint8_t tls_params(KT_String& host, KT_String& protocol);
    virtual const KT_SessOpts& sess_opts() const = 0;
    // A session's error text; kept by the protocol managers (the first of an action).
    virtual void set_last_err(const KT_String& text);
    virtual bool is_listener() const { return false; }
    virtual bool is_network() const { return true; }
    // Sessions take the TLS client role.
    virtual bool tls_client() const { return true; }

    // ---- the sessions
    // Stops the thread (stop kind 2, which reaches every session), waits for each session and
    // deletes it.
    void close_all();
    // Deletes the first session whose thread has ended.
    void reap_one();
    // Waits for the new session's tunnel and loop (bounded by the time-out); false on time-out,
    // stop or when the session failed.
    bool wait_session();
    // Asks the session thread to start TLS, and the answer.
    void conn_begin();
    void conn_done(bool result);
    bool connected(bool wait);
    // Hands bytes to the output of every session (8-bit text of `text`).
    bool send_all(const KT_String& text);
    bool send_raw_all(const void* bytes, std::size_t count);
    // The same for a plain connection of one session, sent from the calling thread where the
    // session allows it (KT_Session::send_now), else queued.
    bool send_raw_now(const void* bytes, std::size_t count);
    bool case_sensitive() const;
    // Applies the socket options of sess_opts: buffer sizes and, on threads that allow it, the
    // no-delay option (TCP_NODELAY at IPPROTO_TCP).
    void set_sock_opts(KT_Socket& socket);
    unsigned sessions();
    // The first session that is still in the list (callers hold no list lock afterwards, so the
    // pointer is valid only while the owner does not reap or close).
    KT_Session* first_session();

    // ---- settings and state
    void set_addr(const KT_InetAddr& address) { addr_.set(address); }
    KT_InetAddr addr() const { return addr_.get(); }
    void set_informer(KT_Informer* informer) { informer_ = informer; }
    void set_tls_ctx(KT_SSLCtxImpl* ctx) { tls_ctx_ = ctx; }
    KT_SSLCtxImpl* tls_ctx() const { return tls_ctx_; }
    void set_file_man(KT_FileManBase* man) { file_man_ = man; }
    KT_FileManBase* file_man() const { return file_man_; }
    void set_id(std::uint32_t id) { id_ = id; }
    void set_multi_session(bool on) { multi_session_ = on; }
    void set_no_delay(bool on) { no_delay_ = on; }
    void set_log_level(KT_LOG_LEVEL level) { log_level_ = level; }
    KT_LOG_LEVEL conn_log_level() const { return log_level_; }
    // The bound of connection attempts, proxy handshakes, TLS handshakes and the callers' waits.
    void set_tmout(unsigned milliseconds) { tmout_ms_ = milliseconds; }
    unsigned tmout() const { return tmout_ms_; }
    // Whether the latest connection attempt or its session failed; each attempt of a connector
    // starts with it cleared.
    bool err() const { return err_.load(); }
    void set_err(bool on) { err_.store(on); }
    // Sessions whose loop runs.
    unsigned running_sessions();

    // ---- called by the sessions
    void sess_started();
    void sess_ended();
    bool tls_requested();
    void tunnel_up();
    KT_WakeFd& wake() { return wake_; }
    // The TLS session that the next sessions resume (FTPS data connections resume the control
    // connection's); empty: a full handshake.
    void set_tls_resume(std::shared_ptr<void> session) { tls_resume_ = std::move(session); }
    std::shared_ptr<void> tls_resume() const { return tls_resume_; }

protected:
    bool run() override { return false; }
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;
    // Under the list lock, when the multi-session flag is set or no session runs: makes the
    // session, gives it the proxy, registers it. Null when none was made.
    KT_Session* add_session(std::unique_ptr<KT_Proxy> proxy, KT_Socket& socket,
                            const KT_InetAddr& peer);

private:
    KT_Event ready_{false, true};
    KT_Event tunnel_{false, true};
    KT_Event tls_event_{false, true};
    std::mutex l_list_;
    std::mutex l_count_;
    std::mutex l_tls_;
    std::vector<std::unique_ptr<KT_Session>> sessions_;
    KT_Locked<KT_InetAddr> addr_;
    KT_Informer* informer_ = nullptr;
    KT_SSLCtxImpl* tls_ctx_ = nullptr;
    KT_FileManBase* file_man_ = nullptr;
    std::uint32_t id_ = 0;
    unsigned running_ = 0;
    std::atomic<bool> err_{false};
    bool multi_session_ = false;
    bool tls_req_ = false;
    bool tls_res_ = false;
    bool no_delay_ = false;
    KT_LOG_LEVEL log_level_ = KT_LOG_DEBUG;
    unsigned tmout_ms_ = kDefaultTmoutMs;
    KT_WakeFd wake_;
    std::shared_ptr<void> tls_resume_;
};

class KT_API KT_Connector : public KT_CommBase {
public:
    // Connects to `dst` (a proxy's address when `proxy` is given), binds first when `local` is
    // valid (otherwise fills it with the local name), and starts the session, which takes the
    // proxy. True without a session when the thread was stopped meanwhile.
    bool connect(KT_InetAddr& local, const KT_InetAddr& dst, std::unique_ptr<KT_Proxy> proxy);
    // The session of the next connect is made but not started: its owner runs it on a thread of
    // its own choice (first_session()->run_here()).
    void set_hold_session(bool on) { hold_session_ = on; }

private:
    bool hold_session_ = false;
};

class KT_API KT_Listener : public KT_CommBase {
public:
    KT_Listener();
    ~KT_Listener() override;

    // Starts the accept thread on `local`; callers wait with wait_listen and then read addr()
    // (which holds the port the system chose when `local` had none).
    bool listen(const KT_InetAddr& local);
    // Waits for the listening to begin (or fail); true when it listens.
    bool wait_listen(unsigned milliseconds = KT_INFINITE);
    // After a start that failed: the address was in use or not this process's to take, so
    // another port may serve where this one did not.
    bool port_taken() const { return port_taken_.load(); }
    // The caller passes over a port that is taken for another one and reports itself when none
    // is free: such a failed start then goes to the debug log only, not to the connection log.
    void set_taken_quiet(bool on) { taken_quiet_ = on; }
    // Stops accepting, waits for the accept thread and closes every session; concrete listeners
    // call it in their destructors.
    void end();
    bool is_listener() const override { return true; }

protected:
    bool run() override;
    // Asked before the socket is made.
    virtual bool can_listen() { return true; }
    // The outcome of starting to listen, with the error text.
    virtual void postlisten(bool ok, const KT_String& error);
    // Asked for each accepted connection before a session is made; false closes it at once.
    virtual bool admit(KT_Socket& socket, const KT_InetAddr& peer);

private:
    bool open_listener(KT_String& message);
    void accept_loop(KT_String& message, bool& ok);

    KT_Socket listen_sock_;
    std::atomic<bool> port_taken_{false};
    std::atomic<bool> taken_quiet_{false};
    KT_Event listen_done_{false, false};
    std::mutex l_state_;
    bool listening_ = false;
};
