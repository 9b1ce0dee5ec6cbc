// KT_FtpMan: the FTP engine of one server connection. The FTP connection worker owns one manager
// and runs every command as an action (kt_ftp_act.h) through `exec`, which opens the control
// connection (directly, through an HTTP or SOCKS tunnel, or through an FTP proxy), protects it
// with TLS, logs in, negotiates what is negotiated once (server type with SYST, PBSZ and PROT,
// FEAT, CLNT, UTF-8), runs the action and reports a failure as "FTP: %s".
//
// Threads: `exec` and the actions run on the worker's thread and wait on the manager's events; the
// control session (KT_FtpCtrlSess) judges every reply and signals them: on its own session thread,
// or, on a control connection without TLS, on the worker's thread while it waits for the reply to
// its command or the transfer's acknowledgment (the session lends its input to the worker, whose
// wait then polls the socket and the manager's wake-up descriptor, which a stop wakes);
// the data channel's session (the data side; on the worker's thread itself for a plain passive
// connection) moves a transfer's bytes and keeps step with the transfer-go, data-open,
// data-closed and transfer-acknowledged events. A command goes out from the worker's thread on a
// control connection without TLS, else through the control session's queue. Every wait looks at the
// stop state first, and a stop signals every event.
//
// The data side plugs in through the data channel (a listener or connector the manager owns,
// `set_data_chan`), the passive address the reply handler stores, the control connection's TLS
// session (`ctrl_tls_session`, for resumption on data connections) and the events below.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "core/kt_err_handler.h"
#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_locked.h"
#include "core/kt_login.h"
#include "core/kt_stoppable.h"
#include "core/kt_string.h"
#include "ftp/kt_ftp_act.h"
#include "ftp/kt_ftp_ctl.h"
#include "ftp/kt_ftp_names.h"
#include "ftp/kt_ftp_reply.h"
#include "ftp/kt_ftp_server.h"
#include "model/kt_fman_opts.h"
#include "model/kt_proxy_opts.h"
#include "net/kt_comm.h"
#include "net/kt_socket.h"
#include "net/kt_telnet.h"

class KT_FtpActTrans;

// Connection states posted with KT_MsgLoginStatNtf.
enum KT_FTP_CONN_STATE : std::uint32_t {
    KT_FTP_DISCONNECTED = 0,
    KT_FTP_CONNECTED = 1,
    KT_FTP_LOGGED_ON = 2,
    KT_FTP_LOGON_FAILED = 3,
};

class KT_API KT_FtpMan : public KT_TelnetMan, public KT_FtpCtl {
public:
    static constexpr std::uint16_t kPort = 21;
    static constexpr std::uint16_t kTlsPort = 990;

    KT_FtpMan();
    ~KT_FtpMan() override;

    // ---- set by the file manager before a request
    // The local interface ("" any), the server ("host" or "host:port") and the proxy.
    void set_conn_params(const KT_String& local, const KT_String& server,
                         const KT_ProxyOptsFtp& proxy);
    void set_login_data(const KT_FtpLoginData& ldata);
    void set_tls_mode(KT_FTP_TLS mode) { tls_mode_ = mode; }
    KT_FTP_TLS tls_mode() const { return tls_mode_; }
    // 0 detects the type with SYST.
    void set_server_type(int type) { srv_type_ = type; }
    int server_type() const { return srv_type_; }
    KT_FtpManOpts& opts() { return opts_; }
    const KT_FtpManOpts& opts() const { return opts_; }
    // Hands new options over while the control session of a kept connection may be running on
    // its own thread: that thread reads only the keep-alive interval, and reads it from a copy of
    // its own (keep_alive_int()), never from opts().
    void set_opts(const KT_FtpManOpts& opts);
    // The keep-alive interval in seconds (0 none) as of the last set_opts() or connection.
    std::uint16_t keep_alive_int() const { return keep_alive_int_.load(); }

    // The error of an exec: its first error text, and the code of the server's reply it came
    // with (0 when it came from elsewhere, and when there is no error).
    struct ExecErr {
        KT_String text;
        unsigned code = 0;
    };

    // ---- used by the FTP connection worker
    // Connects and logs in unless `no_connect`, negotiates, runs the action. False only for an
    // internal failure (and without a handler); the command's outcome is the action's success.
    bool exec(KT_ErrHandler* eh, KT_FtpAct* act, KT_Stoppable* requester, bool no_connect);
    // The directory of the last 257 reply in the generic form.
    KT_String pwd_path();
    // A control session runs and the action's login need is met; otherwise the current
    // directory is forgotten.
    bool ready_for(const KT_FtpAct* act);
    // The directory the worker last changed into ("" when the connection may have lost it; the
    // transfer type is then forgotten too).
    KT_String cur_dir() { return data_.get(&DataSide::cur_dir); }
    void set_cur_dir(const KT_String& dir);
    char16_t cur_type() override { return data_.get(&DataSide::cur_type); }
    void set_cur_type(char16_t type) override { data_.set(&DataSide::cur_type, type); }
    std::int64_t rest_mark() override { return data_.get(&DataSide::rest_mark); }
    void set_rest_mark(std::int64_t offset) override { data_.set(&DataSide::rest_mark, offset); }
    // The data channel goes; the transfer action is forgotten.
    void close_data_conn();
    // Ends the control connection (the next exec connects anew) without stopping the manager;
    // waits at most the thread's time-out for its session to end.
    void drop_ctrl();
    // The notified connection state (KT_FTP_CONN_STATE).
    std::uint32_t conn_state() { return login_.get(&Login::notified); }
    // The features of the last FEAT reply.
    std::vector<KT_String> features();
    // True when a feature line's first word is `name` (ignoring case).
    bool feat(const KT_String& name);

    // ---- used by the actions and the data side
    // Makes the server object for `type` once (a VMS server is asked PWD first, to learn its
    // paths); false when none exists.
    bool set_server_obj(int type);
    // The error text of this exec, first one kept.
    void set_last_err(const KT_String& text) override;
    // The same for a negative server reply, whose code is kept with it.
    void set_reply_err(unsigned code, const KT_String& text);
    // The error of this exec so far.
    ExecErr err();
    // Puts the error of this exec back as it was (read before): a refusal that a later step of
    // the same action made good is not the exec's error.
    void restore_err(const ExecErr& err) { err_.set(err); }
    // The code of the last final reply on the control connection (0 none yet).
    unsigned reply_code() override { return replies_.get(&Replies::code); }

    // ---- the data side's view
    KT_FtpActTrans* trans_act() const { return trans_act_; }
    void set_trans_act(KT_FtpActTrans* act) { trans_act_ = act; }
    KT_CommBase* data_chan() {
        return data_.apply([](const DataSide& d) { return d.chan.get(); });
    }
    // Any thread: a data channel exists.
    bool has_data_chan();
    // The manager owns the channel from now (the previous one is closed first).
    void set_data_chan(std::unique_ptr<KT_CommBase> chan);
    // The last 227 or 229 reply's address (empty without one), which the transfer clears after
    // use.
    bool has_pasv_addr() { return data_.get(&DataSide::pasv).has_value(); }
    KT_InetAddr pasv_addr() { return data_.get(&DataSide::pasv).value_or(KT_InetAddr()); }
    void clear_pasv_addr() { data_.set(&DataSide::pasv, std::nullopt); }
    void set_pasv_addr(const KT_InetAddr& address) { data_.set(&DataSide::pasv, address); }
    // The control connection's peer address with `port`.
    void set_epsv_port(std::uint16_t port);
    // The address the control connection left from (port 0), set whenever a control connection
    // opens.
    KT_InetAddr local_addr() { return data_.get(&DataSide::local); }
    // The address another server is told for a server-to-server transfer: the held passive
    // address as the 227 or 229 reply named it; without one the listen address (the control
    // connection's local address, port 0, made on first use).
    KT_InetAddr server_addr();
    // The control connection runs over TLS, and its TLS session for data connections to resume
    // (servers may insist on it, as vsftpd does by default).
    bool ctrl_tls_active();
    std::shared_ptr<void> ctrl_tls_session();
    // The session the next data connection resumes: the last data connection's on this control
    // connection (a server may take each TLS session for one resumption only), else the control
    // connection's.
    std::shared_ptr<void> data_tls_session();
    void keep_data_tls_session(std::shared_ptr<void> session);
    int data_mode() const { return data_mode_; }
    void set_data_mode(int mode) { data_mode_ = mode; }
    // Copied from the running transfer action; read by the reply handler at 226.
    void set_reply_ends_data(bool on) { reply_ends_data_ = on; }
    bool reply_ends_data() const { return reply_ends_data_; }
    void set_direct(bool on) { direct_ = on; }
    bool direct() const { return direct_; }
    // Events of a transfer (manual reset); each wait is true when it ended by time-out or stop.
    KT_Event& ev_trans_go() { return ev_trans_go_; }
    KT_Event& ev_data_open() { return ev_data_open_; }
    KT_Event& ev_data_closed() { return ev_data_closed_; }
    KT_Event& ev_trans_ack() { return ev_trans_ack_; }
    // Held while the events of one reply are signalled, and while a command or transfer resets
    // the events it is about to wait for: a thread woken by one event of a reply cannot reset
    // and reuse another before the whole reply is signalled.
    std::recursive_mutex& signal_lock() { return l_signal_; }
    bool wait_data_open();
    bool wait_data_closed();
    bool wait_trans_ack();
    // Aborting a transfer in progress (RFC 959, 4.1.3 ABOR): the Telnet IP, the Synch (IAC as
    // urgent data, then DM) and "ABOR" on a plain control connection; the command alone over
    // TLS, whose records urgent bytes would break. Any thread; false when it could not go out.
    bool send_abort();
    // The final replies (2xx-5xx) the control connections have brought so far, those handled,
    // and the wait until `count` of them have been handled: true when it ended by time-out or
    // stop.
    unsigned final_replies() const { return finals_.load(); }
    unsigned final_replies_handled() const { return finals_handled_.load(); }
    bool wait_final_replies(unsigned count, unsigned timeout_ms);
    // The data session woken by each final reply handled (null: none), while it waits for the
    // replies to ABOR.
    void set_final_waiter(KT_Session* session);
    // What the server did with the last ABOR in the middle of a transfer: answered it while the
    // data connection was still open, or only once this side had dropped it (a server that does
    // not read its control connection while it sends, such as vsftpd without
    // async_abor_enable). Kept across logins: it is the server's way.
    enum class AborAnswer : std::uint8_t { kUnknown, kInTime, kLate };
    AborAnswer abor_answer() const { return abor_answer_.load(); }
    void set_abor_answer(AborAnswer answer) { abor_answer_.store(answer); }
    // Last activity (seconds since 1970): replies while keep-alive is on, the keep-alive notice,
    // a data channel's end.
    void touch();
    std::int64_t last_activity() const { return last_activity_.load(); }

    // ---- KT_FtpCtl
    bool has_ctrl() override;
    bool run_act(KT_FtpAct& act) override;
    bool halted() const override { return stopped(); }
    KT_FtpSent cmd_wait(const KT_String& line, const KT_String* log_text = nullptr) override;
    KT_FTP_REPLY_STAT reply_status() override { return replies_.get(&Replies::status); }
    KT_String reply() override { return replies_.get(&Replies::text); }
    KT_FTP_LOGIN login_state() override { return login_.get(&Login::state); }
    KT_String take_login_refusal() override;
    bool wait_login_state(KT_FTP_LOGIN state, unsigned timeout_ms) override;
    const KT_FtpLoginData& login_data() const override { return ldata_; }
    KT_String srv_text() override { return server_; }
    const KT_ProxyOptsFtp& proxy() const override { return proxy_; }
    KT_FileManBase* login_man() override { return file_man(); }
    bool connecting() const override { return connecting_; }
    const KT_FtpManOpts& ftp_opts() const override { return opts_; }
    KT_FTP_TLS sec_mode() const override;
    KT_FtpServer* server() override { return server_obj_.get(); }
    bool utf8_mode() override;
    void feat_begin() override;
    void feat_end() override;
    void pwd_begin() override;
    bool wait_pwd() override;
    int ctrl_family() override;

    // The names its listings gave in 8-bit text: the manager's own, or the one the connections
    // of its data source share (set before the first command).
    KT_FtpNames& names() { return *names_; }
    void set_names(std::shared_ptr<KT_FtpNames> names) {
        if (names) names_ = std::move(names);
    }

    // ---- used by the control session
    void set_reply(const KT_String& text, bool positive);
    void set_reply_code(unsigned code);
    // A final reply came (before anything of it is signalled), or has been `handled`.
    void note_final(bool handled);
    void set_login_state(KT_FTP_LOGIN state);
    void set_login_refusal(const KT_String& why) { login_.set(&Login::refusal, why); }
    void set_pwd(const KT_String& path);
    void add_feat(const KT_String& line);
    // The session of connection `gen` closes the connection (530, 421): it counts as gone.
    void ctrl_closing(unsigned gen);
    // The end of the control session of connection `gen` (see create_session).
    void ctrl_ended(unsigned gen);
    // A failed TLS start on the control connection: its text replaces what the session recorded
    // when no earlier error of this exec was kept.
    void tls_failed(const KT_String& text, bool had_err);
    KT_Event& ev_welcome() { return ev_welcome_; }

    // ---- KT_CommBase
    KT_String tls_host() override;
    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    KT_String state_text(KT_COMM_STATE state) override;
    std::uint8_t tls_params(KT_String& host, KT_String& protocol) override;
    const KT_SessOpts& sess_opts() const override { return opts_; }
    // The line goes out as the names' bytes say (kt_ftp_names.h); the logs show `log_text`.
    bool cmd(const KT_String& command, const KT_String* log_text = nullptr) override;

protected:
    void stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) override;

private:
    bool connect(KT_FtpAct* act);
    void open_ctrl(KT_InetAddr local, KT_InetAddr dst, std::unique_ptr<KT_Proxy> tunnel);
    void wait_welcome();
    bool start_tls();
    bool init_prot(bool good, int level);
    // The steps once per manager or login; false for an internal failure.
    bool negotiate(KT_FtpAct& act);
    bool step(KT_FtpAct& act, KT_FtpAct& sub, bool needs_conn);
    bool wait_ev(KT_Event& ev, unsigned timeout_ms);
    // The control session when it lent its input to this thread (a plain connection, see
    // KT_Session::lend_input), else null; `wait_lent` waits for `ev` reading the replies on this
    // thread meanwhile (the wait's answer as wait_ev's), and gives the input back.
    KT_Session* lend_ctrl();
    bool wait_lent(KT_Event& ev, unsigned timeout_ms, KT_Session*& lent);
    void end_lend(KT_Session*& lent, bool wake);
    void signal_all(bool with_login);
    void drop_conn();

    // The state the worker, the data side and the control session share, a record under a lock
    // each.
    struct Replies {
        KT_FTP_REPLY_STAT status = KT_FTP_REPLY_PENDING;
        unsigned code = 0;
        KT_String text;  // of the last final reply
        KT_String pwd;   // of the last 257 reply
        std::vector<KT_String> features;
    };
    struct DataSide {
        std::unique_ptr<KT_CommBase> chan;
        KT_InetAddr local;
        KT_InetAddr listen;
        std::optional<KT_InetAddr> pasv;
        KT_String cur_dir;
        char16_t cur_type = 0;
        std::int64_t rest_mark = 0;
    };
    struct Login {
        KT_FTP_LOGIN state = KT_FTP_NEED_USER;
        KT_String refusal;
        std::uint32_t notified = KT_FTP_DISCONNECTED;
    };

    KT_Locked<ExecErr> err_;
    KT_Locked<Replies> replies_;
    KT_Locked<DataSide> data_;
    KT_Locked<Login> login_;
    std::recursive_mutex l_signal_;
    KT_Event ev_welcome_{false, true};
    KT_Event ev_pwd_{false, true};
    KT_Event ev_reply_{false, true};
    KT_Event ev_trans_go_{false, true};
    KT_Event ev_data_open_{false, true};
    KT_Event ev_data_closed_{false, true};
    KT_Event ev_trans_ack_{false, true};
    KT_Event ev_login_{false, true};
    KT_Event ev_final_{false, true};
    std::atomic<unsigned> finals_{0};
    std::atomic<unsigned> finals_handled_{0};
    std::mutex l_waiter_;
    KT_Session* final_waiter_ = nullptr;
    std::atomic<AborAnswer> abor_answer_{AborAnswer::kUnknown};
    std::atomic<KT_FtpActTrans*> trans_act_{nullptr};
    KT_String local_;
    KT_String server_;
    std::unique_ptr<KT_FtpServer> server_obj_;
    KT_FtpLoginData ldata_;
    KT_ProxyOptsFtp proxy_;
    KT_FtpManOpts opts_;
    std::atomic<std::uint16_t> keep_alive_int_{0};  // opts_'s, for the control session's thread
    std::atomic<std::int64_t> last_activity_;
    KT_FTP_TLS tls_mode_ = KT_FTP_TLS_NONE;
    int srv_type_ = KT_FTP_SRV_DETECT;
    int data_mode_ = 2;
    bool connecting_ = false;
    std::atomic<bool> reply_ends_data_{false};
    std::atomic<bool> direct_{false};
    std::atomic<bool> feat_collect_{false};
    bool feat_done_ = false;
    bool pbsz_done_ = false;
    bool prot_done_ = false;
    std::atomic<bool> negotiated_{false};
    std::atomic<bool> utf8_{false};
    std::shared_ptr<KT_FtpNames> names_ = std::make_shared<KT_FtpNames>();
    KT_ErrHandler* eh_ = nullptr;
    std::mutex l_ctrl_;                  // an ended session's signals against a new connection
    std::atomic<unsigned> ctrl_gen_{0};  // counts the control connections opened
    std::mutex l_data_tls_;
    std::shared_ptr<void> data_tls_;  // kept by the last data connection
    unsigned data_tls_gen_ = 0;       // of this control connection
    std::atomic<bool> ctrl_closing_{false};
    std::atomic<bool> ctrl_plain_{false};  // the control connection opened without TLS
};

// The session of a control connection: reads replies line by line (multi-line replies joined),
// judges each final reply and moves the manager's state; notices an elapsed keep-alive interval;
// wakes every waiter when the connection ends.
class KT_API KT_FtpCtrlSess : public KT_TelnetSess {
public:
    // `gen`: the manager's count of control connections when this one opened.
    KT_FtpCtrlSess(KT_Socket& socket, KT_FtpMan* man, const KT_InetAddr& peer, unsigned gen);
    ~KT_FtpCtrlSess() override;

protected:
    bool process_line(bool& consumed) override;
    bool process_idle(KT_Stream& out) override;
    bool init_secured() override;
    bool postcleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_FTP_CTRL; }

private:
    void handle(const KT_FtpReply& reply);
    // What the reply's code does.
    void dispatch(const KT_FtpReply& reply);

    KT_FtpMan* man_;
    unsigned gen_;
    KT_FtpReplyReader reader_;
};
