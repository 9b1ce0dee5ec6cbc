// The remote-control channel: one process hands a command line to a running client and may follow
// its program log. Frames in each direction: u32 body length N (little-endian, 4 + payload, at
// most 1 MiB: a longer one closes the connection), u32 type, payload.
//
//   1 Confirm   server -> client  u8: 1 accepted and carried out, 0 refused
//   2 Cmd       client -> server  string: one command line
//   3 Log       server -> client  string: log line(s); u32 level; u8: 1 replay of earlier lines
//   4 Challenge server -> client  32 random bytes
//   5 Auth      client -> server  32 bytes: HMAC-SHA256 of the challenge under the shared secret
//
// Two servers: the system server (start with no address) listens on a Unix-domain socket in
// "$XDG_RUNTIME_DIR/tarvex/" (a folder of mode 0700) and admits only peers of its own user id
// (SO_PEERCRED); it is how a second instance hands its command line to the first. The user server
// listens on TCP, 127.0.0.1:7302 unless the address says otherwise (an empty host is the loopback
// address, never the wildcard), and admits a peer only after Challenge and Auth; before that it
// accepts nothing else. A server session posts each command as KT_MsgCmd to the facade's informer
// (the user server's marked as coming from the network, KT_CMD_NET) and streams the program log
// to its peer (KT_LogTargetNet): first this run's recent lines as replay frames, then each line
// as it is written.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_locked.h"
#include "core/kt_log.h"
#include "core/kt_msg.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "net/kt_comm.h"
#include "net/kt_session.h"

class KT_Informer;
class KT_RemoteCtrlClient;

enum KT_REMOTE_CTRL_MSG_TYPE : std::uint32_t {
    KT_RCTRL_CONFIRM = 1,
    KT_RCTRL_CMD = 2,
    KT_RCTRL_LOG = 3,
    KT_RCTRL_CHALLENGE = 4,
    KT_RCTRL_AUTH = 5,
};

// Taking frames off a byte stream.
class KT_API KT_RemoteCtrlFrames {
public:
    static constexpr std::uint32_t kMaxBody = 1u << 20;
    static constexpr std::uint32_t kNonceSize = 32;
    // Replay text is cut into frames of at most this many characters (whole lines where possible).
    static constexpr std::uint32_t kReplayChars = 256 * 1024;

    enum Result { kIncomplete, kFrame, kMalformed };
    // Takes one whole frame off the front of `in`: its type and its payload. kMalformed for a
    // body shorter than the type or longer than kMaxBody (nothing is taken then).
    static Result next(KT_Stream& in, std::uint32_t& type, KT_Stream& payload);
    // A whole frame as bytes, built without the program log (safe inside a log target).
    static bool build(std::uint32_t type, const std::string& payload, std::string& frame);
    static void put_u32(std::string& out, std::uint32_t v);
    static void put_string(std::string& out, const KT_String& text);
    // HMAC-SHA256 of the nonce under the secret's UTF-8.
    static bool mac(const KT_String& secret, const unsigned char* nonce, unsigned char* out);
};

class KT_API KT_RemoteCtrlMsg {
public:
    virtual ~KT_RemoteCtrlMsg() = default;
    // The type and the payload.
    [[nodiscard]] virtual bool write_bin(KT_Storage& storage) const;
    // The payload only.
    [[nodiscard]] virtual bool read_bin(KT_Storage& storage);
    virtual bool process() = 0;
    virtual KT_REMOTE_CTRL_MSG_TYPE type() const = 0;
    // Appends the whole frame.
    [[nodiscard]] bool format(KT_Stream& stream) const;
};

class KT_API KT_RemoteCtrlMsgConfirm : public KT_RemoteCtrlMsg {
public:
    explicit KT_RemoteCtrlMsgConfirm(bool ok) : ok_(ok) {}
    explicit KT_RemoteCtrlMsgConfirm(KT_RemoteCtrlClient* client) : client_(client) {}
    bool write_bin(KT_Storage& storage) const override;
    bool read_bin(KT_Storage& storage) override;
    bool process() override;
    KT_REMOTE_CTRL_MSG_TYPE type() const override { return KT_RCTRL_CONFIRM; }
    bool ok() const { return ok_; }

private:
    KT_RemoteCtrlClient* client_ = nullptr;
    bool ok_ = true;
};

class KT_API KT_RemoteCtrlMsgCmd : public KT_RemoteCtrlMsg {
public:
    explicit KT_RemoteCtrlMsgCmd(const KT_String& cmd) : cmd_(cmd) {}
    // Posts the command it reads to the informer as coming from `origin`.
    explicit KT_RemoteCtrlMsgCmd(KT_Informer* informer, KT_CMD_ORIGIN origin = KT_CMD_LOCAL)
        : informer_(informer), origin_(origin) {}
    bool write_bin(KT_Storage& storage) const override;
    bool read_bin(KT_Storage& storage) override;
    bool process() override;
    KT_REMOTE_CTRL_MSG_TYPE type() const override { return KT_RCTRL_CMD; }
    const KT_String& cmd() const { return cmd_; }

private:
    KT_String cmd_;
    KT_Informer* informer_ = nullptr;
    KT_CMD_ORIGIN origin_ = KT_CMD_LOCAL;
};

class KT_API KT_RemoteCtrlMsgLog : public KT_RemoteCtrlMsg {
public:
    KT_RemoteCtrlMsgLog(bool replay, KT_LOG_LEVEL level, const KT_String& msg)
        : msg_(msg), level_(level), replay_(replay) {}
    explicit KT_RemoteCtrlMsgLog(KT_Informer* informer) : informer_(informer) {}
    bool write_bin(KT_Storage& storage) const override;
    bool read_bin(KT_Storage& storage) override;
    bool process() override;
    KT_REMOTE_CTRL_MSG_TYPE type() const override { return KT_RCTRL_LOG; }
    const KT_String& msg() const { return msg_; }
    KT_LOG_LEVEL level() const { return level_; }
    bool replay() const { return replay_; }

private:
    KT_String msg_;
    KT_LOG_LEVEL level_ = KT_LOG_OFF;
    bool replay_ = false;
    KT_Informer* informer_ = nullptr;
};

// Streams the program log to a remote-control session as Log frames. Only queues bytes on the
// session (never the session lock, never the program log).
class KT_API KT_LogTargetNet : public KT_LogTarget {
public:
    explicit KT_LogTargetNet(KT_Session& session) : session_(&session) {}
    bool operator==(const KT_LogTarget* other) const override;
    bool process(bool replay, KT_LOG_LEVEL level, const KT_String& line) override;
    std::unique_ptr<KT_LogTarget> clone() const override;
    KT_LOG_TARGET_TYPE type() const override { return KT_LOG_TARGET_NET; }

private:
    KT_Session* session_;
};

class KT_API KT_RemoteCtrlServer : public KT_Listener {
public:
    static constexpr std::uint16_t kDefaultPort = 7302;

    // `commands` receives the commands (KT_MsgCmd) and the server's errors: the transfer
    // manager's informer, which the facade hands over.
    explicit KT_RemoteCtrlServer(KT_Informer& commands);
    ~KT_RemoteCtrlServer() override;

    // The shared secret of the user server (without one it does not start).
    void set_secret(const KT_String& secret) { secret_.set(secret); }
    KT_String secret() const { return secret_.get(); }
    // Null: the system server on the Unix-domain socket; otherwise the user server on the
    // address text ("host", "host:port", "" for 127.0.0.1:7302). True once listening.
    bool start(const KT_String* address);
    KT_Informer& commands() { return commands_; }
    // The system server's socket file: "$XDG_RUNTIME_DIR/tarvex/remote-control".
    static KT_String sys_path();
    bool is_local() const { return local_; }

    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    const KT_SessOpts& sess_opts() const override { return opts_; }

protected:
    void postlisten(bool ok, const KT_String& error) override;
    bool admit(KT_Socket& socket, const KT_InetAddr& peer) override;

private:
    bool prepare_sys_socket(KT_InetAddr& address);

    KT_Informer& commands_;
    KT_SessOpts opts_;
    KT_Locked<KT_String> secret_;
    bool local_ = false;
    KT_String sock_path_;
};

class KT_API KT_RemoteCtrlServerSess : public KT_Session {
public:
    KT_RemoteCtrlServerSess(KT_Socket& socket, KT_RemoteCtrlServer* server, const KT_InetAddr& peer,
                            bool admitted);

protected:
    bool init() override;
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool precleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_PLAIN; }

private:
    // Queues a refusing Confirm and closes in order (the peer sees the refusal, then the close).
    bool refuse(KT_Stream& out);
    // Closes in order without an answer (what is queued still goes out).
    bool hang_up(const char16_t* why);
    bool authenticate(const KT_Stream& payload, KT_Stream& out);
    bool admit_log();

    KT_RemoteCtrlServer* server_;
    bool admitted_;
    bool closing_ = false;
    bool logging_ = false;
    unsigned char nonce_[KT_RemoteCtrlFrames::kNonceSize] = {};
};

class KT_API KT_RemoteCtrlClient : public KT_Connector {
public:
    static constexpr unsigned kConfirmWaitMs = 10000;

    explicit KT_RemoteCtrlClient(bool wait);
    ~KT_RemoteCtrlClient() override;

    // The informer that receives Log frames as KT_MsgLog, and the destination; then connects.
    bool init(KT_Informer* informer, const KT_InetAddr& dst);
    bool init(KT_Informer* informer, const KT_String& local, const KT_String& dst);
    // The system server of this user (a Unix-domain socket).
    bool init_local(KT_Informer* informer);
    void set_addr_dst(const KT_String& dst) { dst_text_ = dst; }
    void set_secret(const KT_String& secret) { secret_ = secret; }
    KT_Informer* log_informer() const { return log_inf_; }
    static void set_main_inf(KT_Informer* informer) { KT_Session::set_main_inf(informer); }

    bool connect();
    void disconnect() { close_all(); }
    bool connected() { return running_sessions() > 0; }
    // Frames and sends; with the wait flag, waits up to 10 s for the Confirm and answers its
    // byte. False when connecting or sending failed, on time-out, or when the connection closed
    // without a Confirm.
    bool send(const KT_RemoteCtrlMsg& msg);

    // ---- called by the client session
    void set_confirmed(bool ok);
    void set_closed();
    // Appends the answer to a challenge; false without a secret.
    bool challenge(const unsigned char* nonce, KT_Stream& out);
    const KT_String& secret() const { return secret_; }

    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    const KT_SessOpts& sess_opts() const override { return opts_; }

private:
    enum Confirm { kNone, kOk, kRefused, kClosed };
    // Waits for a Confirm; its outcome.
    Confirm wait_confirm();

    KT_Event confirm_event_{false, true};
    std::mutex l_confirm_;
    Confirm confirm_ = kNone;
    bool wait_;
    KT_Informer* log_inf_ = nullptr;
    KT_SessOpts opts_;
    KT_String local_text_;
    KT_String dst_text_;
    KT_InetAddr dst_;
    bool local_sys_ = false;
    bool authed_ = false;
    KT_String secret_;
};

class KT_API KT_RemoteCtrlClientSess : public KT_Session {
public:
    KT_RemoteCtrlClientSess(KT_Socket& socket, KT_RemoteCtrlClient* client,
                            const KT_InetAddr& peer);

protected:
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool postcleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_PLAIN; }

private:
    KT_RemoteCtrlClient* client_;
};
