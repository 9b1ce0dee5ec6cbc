// KT_SshSess: one SSH-2 connection, the client side of the transport (RFC 4253), user
// authentication (RFC 4252) and the connection protocol's channels (RFC 4254), run on the
// session thread of the network layer. KT_SshChannel is one session channel with its flow
// control; the SFTP channel derives from it.
//
// The transport is a state machine with named states; every transition is logged once
// (`enter`). Key exchange runs again whenever either side asks (the server's KEXINIT, or ours
// after kRekeyBytes in either direction); from our KEXINIT to our NEWKEYS nothing but transport
// messages is sent, so channel data and window adjustments wait.
//
// Every complete packet of the input is handled in one call; unknown messages are answered with
// SSH_MSG_UNIMPLEMENTED, requests that want a reply with a failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "net/kt_session.h"
#include "ssh/kt_ssh_kex.h"
#include "ssh/kt_ssh_key.h"
#include "ssh/kt_ssh_msg.h"
#include "ssh/kt_ssh_packet.h"

class KT_SshSessHost;

class KT_API KT_SshChannel {
public:
    enum State : std::uint8_t {
        kOpening,    // CHANNEL_OPEN sent
        kSubsystem,  // confirmed, the subsystem asked for
        kOpen,       // data flows
        kClosed,     // the server closed it
    };
    // Our window and largest packet: large enough for the bandwidth-delay product of a fast
    // link, so the server never waits for a window adjustment.
    static constexpr std::uint32_t kWindow = 16u << 20;
    static constexpr std::uint32_t kMaxPacket = 128u << 10;

    explicit KT_SshChannel(std::string subsystem) : subsystem_(std::move(subsystem)) {}
    virtual ~KT_SshChannel() = default;
    KT_SshChannel(const KT_SshChannel&) = delete;
    KT_SshChannel& operator=(const KT_SshChannel&) = delete;

    // The session ended (or the channel was closed by the server).
    virtual void closed() {}
    // Channel data arrived (already counted against the window).
    [[nodiscard]] virtual bool process_in(const unsigned char* data, std::size_t n) = 0;
    // The session has room to send: fill out().
    [[nodiscard]] virtual bool process_out() = 0;

    State state() const { return state_; }
    const std::string& subsystem() const { return subsystem_; }
    std::uint32_t remote_id() const { return remote_id_; }
    std::uint32_t remote_window() const { return remote_window_; }
    std::uint32_t remote_max_packet() const { return remote_max_packet_; }
    std::uint32_t local_window() const { return local_window_; }
    KT_Stream& out() { return out_; }

private:
    friend class KT_SshSess;
    State state_ = kOpening;
    std::string subsystem_;
    std::uint32_t remote_id_ = 0;
    std::uint32_t remote_window_ = 0;
    std::uint32_t remote_max_packet_ = 0;
    std::uint32_t local_window_ = kWindow;
    bool eof_ = false;
    bool close_sent_ = false;
    KT_Stream out_{256 * 1024};
};

// The channels of a session by local number, from 1 up.
class KT_API KT_SshChannelMan {
public:
    std::uint32_t free_id() const;
    [[nodiscard]] bool add(std::uint32_t id, std::unique_ptr<KT_SshChannel> channel);
    KT_SshChannel* find(std::uint32_t id) const;
    void remove(std::uint32_t id);
    std::map<std::uint32_t, std::unique_ptr<KT_SshChannel>>& all() { return channels_; }

private:
    std::map<std::uint32_t, std::unique_ptr<KT_SshChannel>> channels_;
};

// What was negotiated (for logs and tests).
struct KT_API KT_SshAlgs {
    std::string kex;
    std::string host_key;
    std::string enc_cs;
    std::string enc_sc;
    std::string mac_cs;
    std::string mac_sc;
    std::string comp_cs;
    std::string comp_sc;
    bool strict = false;
};

class KT_API KT_SshSess : public KT_Session {
public:
    // Our own key exchange starts after this many bytes in either direction (RFC 4253,
    // section 9: after a gigabyte). A process-wide setting; 0 restores the default.
    static constexpr std::uint64_t kRekeyBytes = 1ull << 30;
    static void set_rekey_limit(std::uint64_t bytes);
    static std::uint64_t rekey_limit();
    // The identification line and what may come before it (RFC 4253, section 4.2).
    static constexpr std::size_t kMaxIdentLine = 255;
    static constexpr unsigned kMaxPreIdentLines = 1024;
    // Pending output above which nothing more is produced.
    static constexpr std::size_t kOutHigh = 1024 * 1024;

    enum class State : std::uint8_t {
        kConnected,   // waiting for the server's identification
        kIdentified,  // the server's line arrived; ours and the offer go out next
        kKex,         // the first key exchange
        kAuth,        // service request and authentication
        kChannels,    // authenticated, channels opened
    };

    // `owner` is the manager as a connection owner, `host` the same manager as the session's host.
    KT_SshSess(KT_Socket& socket, const KT_InetAddr& peer, KT_CommBase* owner,
               KT_SshSessHost* host);
    ~KT_SshSess() override;

    // The process-wide store of trusted host keys.
    static KT_SshKeyMan& man_key();

    State state() const { return state_; }
    const KT_SshAlgs& algs() const { return algs_; }
    const KT_String& server_version() const { return server_version_; }
    KT_SshChannelMan& channels() { return channels_; }

protected:
    bool init() override;
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool process_out(KT_Stream& out) override;
    bool process_idle(KT_Stream& out) override;
    bool postcleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_SSH; }

private:
    // ---- identification and transport
    bool read_in(KT_Stream& in, KT_Stream& out);
    bool read_ident(KT_Stream& in, KT_Stream& out);
    bool send_ident(KT_Stream& out);
    bool send_kexinit(KT_Stream& out);
    bool dispatch(std::uint8_t n, const unsigned char* p, std::size_t len, KT_Stream& out);
    bool on_kexinit(std::string_view payload, KT_Stream& out);
    bool on_kex_reply(std::string_view body, KT_Stream& out);
    bool on_newkeys();
    bool negotiate();
    bool check_host_key(const KT_SshKeyImpl& key);
    bool on_disconnect(std::string_view body);
    bool on_ext_info(std::string_view body);
    // ---- authentication
    bool on_service_accept(std::string_view body, KT_Stream& out);
    bool send_auth(KT_Stream& out);
    bool on_auth_failure(std::uint8_t n, std::string_view body);
    bool on_auth_success(KT_Stream& out);
    // ---- channels
    bool on_channel(std::uint8_t n, std::string_view body, KT_Stream& out);
    bool on_global_request(std::string_view body, KT_Stream& out);
    bool fill(KT_Stream& out);
    bool send_channel_data(KT_SshChannel& ch, KT_Stream& out);
    bool send_window_adjust(KT_SshChannel& ch, KT_Stream& out);
    bool close_channel(std::uint32_t id, KT_SshChannel& ch, KT_Stream& out);

    // Encrypts one payload with the active outgoing keys.
    bool send(KT_Stream& payload, KT_Stream& out);
    bool send_unimplemented(std::uint32_t seq, KT_Stream& out);
    // The manager's error (first one kept) and an error line of the connection log.
    bool fail_with(const KT_String& text);
    void note(const KT_String& text, bool err = false);
    void enter(State next);

    KT_SshSessHost* man_;
    // The manager's algorithm choices as the session was made: the disabled ciphers and the
    // compression switch, offered at every key exchange of the connection.
    const std::string ciphers_off_;
    const bool compress_;
    State state_ = State::kConnected;
    std::string v_c_;
    std::string v_s_;
    KT_String server_version_;
    unsigned pre_ident_lines_ = 0;
    // When the server's bytes were last handled: the bound of the handshake's waits.
    std::int64_t heard_ms_ = 0;
    std::string i_c_;
    std::string i_s_;
    KT_SshAlgs algs_;
    std::unique_ptr<KT_SshKex> kex_;
    std::size_t need_ = 0;
    std::string session_id_;
    bool kex_running_ = false;  // our KEXINIT is out, our NEWKEYS not yet
    bool kexinit_sent_ = false;
    bool kexinit_received_ = false;
    bool newkeys_sent_ = false;
    bool first_kex_done_ = false;
    bool ident_sent_ = false;
    bool pending_service_ = false;
    bool ignore_guess_ = false;
    std::uint8_t expect_ = 0;
    std::uint64_t packets_in_ = 0;
    std::string server_sig_algs_;
    KT_SshDirParams in_pending_;
    KT_SshDirParams out_pending_;
    KT_SshDirParams in_active_;
    KT_SshDirParams out_active_;
    KT_SshPacket packet_;
    KT_SshChannelMan channels_;
    KT_Stream scratch_{256 * 1024};
};
