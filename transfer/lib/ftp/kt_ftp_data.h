// The data side of the FTP engine: the connection that carries a transfer's bytes (a download, an
// upload, a listing), apart from the control connection.
//
// kt_ftp_data_open opens one data connection for the manager: passive (a connector to the port the
// server announced, always at the control connection's peer: the address inside a 227 reply only
// serves server-to-server hand-offs), active (a listener that admits only the control connection's
// peer), or active through a SOCKS proxy (the proxy listens). KT_FtpDataSess serves the connection
// on a pooled thread, or a plain passive one on the transfer's own thread once the transfer
// command is on the wire (kt_ftp_data_run), and hands every block to the running transfer
// (KT_FtpDataUser) and asks it for blocks to send. With a TLS-protected control connection the data
// connection negotiates TLS as a client, whichever side opened it, resuming the control
// connection's TLS session (servers that insist on session reuse refuse a fresh handshake).
//
// Every wait here ends at a time-out: the listener's start, the TLS handshake, the start of the
// transfer, and a data connection on which nothing moves for the stall time.
//
// Active-mode ports come from the process-wide port table (KT_FtpPortTable) when the port ranges
// are limited: never-used ports of the ranges first, in range order, then the one handed out
// longest ago by any manager of the process. A port that is taken passes on to the next one the
// table hands out, each port of the ranges tried at most once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kt_export.h"
#include "core/kt_storage.h"
#include "core/kt_string.h"
#include "model/kt_fman_opts.h"
#include "net/kt_comm.h"
#include "net/kt_proxy.h"
#include "net/kt_session.h"
#include "net/kt_socket.h"

// The transfer as the data connection sees it. Called on the data connection's thread.
class KT_API KT_FtpDataUser {
public:
    virtual ~KT_FtpDataUser();

    // The connection is open (before any byte moves); false ends it.
    virtual bool on_open() = 0;
    // Takes received bytes out of `in`; sets `done` when it needs no more.
    virtual bool on_data(KT_Stream& in, bool& done) = 0;
    // Appends at most `block` bytes to `out`; sets `done` after the last.
    virtual bool fill_data(KT_Stream& out, bool& done, std::uint32_t block) = 0;
    // The connection has ended.
    virtual bool on_close() = 0;
    // The connection counts only when this side closed it after its last byte (uploads).
    virtual bool needs_clean_close() const = 0;
    // The connection's verdict: false lowers the transfer's success.
    virtual void data_result(bool ok) = 0;
    // The bytes the transfer still takes (a range that ends before the file does); -1 for
    // everything the server sends.
    virtual std::int64_t data_left() { return -1; }
};

// The manager as the data connection sees it. Called on the data connection's thread.
class KT_API KT_FtpDataHost {
public:
    virtual ~KT_FtpDataHost();

    // The running transfer; null when there is none.
    virtual KT_FtpDataUser* data_user() = 0;
    // The control connection's network thread: TLS context, server name and certificate check,
    // informer, id and file manager are the data connection's too.
    virtual KT_CommBase& data_ctrl() = 0;
    virtual const KT_FtpManOpts& data_opts() const = 0;
    // The data connection has started.
    virtual void data_opened() = 0;
    // Waits at most `ms` for the transfer command to be on the wire; true when it is.
    virtual bool data_wait_go(unsigned ms) = 0;
    // The data connection has ended.
    virtual void data_closed() = 0;
    // The control connection is up and has not turned the transfer down.
    virtual bool data_ctrl_ok() = 0;
    // Records an error text (the first of a command wins).
    virtual void data_err(const KT_String& text) = 0;
    // The TLS session of a data connection that ended cleanly, for the next one to resume.
    virtual void data_tls_kept(std::shared_ptr<void> /*session*/) {}
    // A transfer that takes nothing more told the server so with ABOR: whether its data
    // connection may close now (the replies to ABOR came, or the short wait for them passed).
    // RFC 959 4.1.3: the server answers ABOR and closes the data connection itself; closed first
    // from this side, the transfer breaks before the server has heard of the abort. True when no
    // ABOR went out.
    virtual bool data_may_close() { return true; }
    // The data session that waits for the replies to ABOR, to be woken by each final reply; null
    // when it waits no more.
    virtual void data_hold(KT_Session* /*waiting*/) {}
};

// The process-wide table of active-mode ports: a stamp per port and a use counter.
class KT_API KT_FtpPortTable {
public:
    // The port to listen on for the ranges (in their order), stamped as used now; 0 when the
    // ranges hold no port.
    static std::uint16_t pick(const std::vector<KT_PortInt>& ranges);
    // Forgets every stamp (tests).
    static void reset();
};

// The passive data address: the control connection's peer with the announced port. An address
// inside a 227 reply is not used for the connection (a server behind NAT announces its private
// address, a hostile one any address); only the port is taken.
KT_API KT_InetAddr kt_ftp_pasv_target(const KT_InetAddr& ctrl_peer, std::uint16_t port);
// The argument of PORT ("h1,h2,h3,h4,p1,p2") for IPv4, of EPRT ("|2|addr|port|", "|1|...") for
// IPv6; empty for an address without a port or of another family.
KT_API KT_String kt_ftp_port_arg(const KT_InetAddr& addr, bool& eprt);

// A data session for a connection of `owner` (kt_ftp_data.cpp).
KT_API std::unique_ptr<KT_Session> kt_ftp_data_session(KT_Socket& socket, KT_CommBase* owner,
                                                       const KT_InetAddr& peer,
                                                       KT_FtpDataHost* host);

// What the listener and the connector share: the control connection's TLS server name and check,
// the transfer's session options, errors recorded at the manager, and the stop parent (a stop of
// the manager stops the channel; the channel leaves it when it is deleted).
template <class Base>
class KT_FtpDataChanOf : public Base {
public:
    explicit KT_FtpDataChanOf(KT_FtpDataHost& host) : host_(host) {}
    ~KT_FtpDataChanOf() override {
        if (stop_parent_) stop_parent_->stop_unreg(this);
    }

    void set_stop_parent(KT_Stoppable* parent) {
        stop_parent_ = parent;
        if (parent) parent->stop_reg(this);
    }

    KT_String tls_host() override { return host_.data_ctrl().tls_host(); }
    std::uint8_t tls_params(KT_String& host, KT_String& protocol) override {
        return host_.data_ctrl().tls_params(host, protocol);
    }
    std::unique_ptr<KT_Session> create_session(KT_Socket& socket,
                                               const KT_InetAddr& peer) override {
        return kt_ftp_data_session(socket, this, peer, &host_);
    }
    // The opening state ("Opening data connection") and 2 ("Data connection closed").
    KT_String state_text(KT_COMM_STATE state) override {
        if (state == opening_) return KT_String(u"Opening data connection");
        if (state == KT_COMM_CLOSED) return KT_String(u"Data connection closed");
        return KT_CommBase::state_text(state);
    }
    const KT_SessOpts& sess_opts() const override { return host_.data_opts(); }
    void set_last_err(const KT_String& text) override { host_.data_err(text); }

protected:
    KT_FtpDataHost& host_;
    KT_COMM_STATE opening_ = KT_COMM_CONNECTING;

private:
    KT_Stoppable* stop_parent_ = nullptr;
};

class KT_API KT_FtpDataListener : public KT_FtpDataChanOf<KT_Listener> {
public:
    explicit KT_FtpDataListener(KT_FtpDataHost& host);
    ~KT_FtpDataListener() override;

    // The only peer admitted (its address, the port not compared); invalid: any peer.
    void set_expected_peer(const KT_InetAddr& peer) { expected_ = peer; }
    std::uint32_t refused() const { return refused_; }

protected:
    bool admit(KT_Socket& socket, const KT_InetAddr& peer) override;

private:
    KT_InetAddr expected_;
    std::uint32_t refused_ = 0;
};

class KT_API KT_FtpDataConnector : public KT_FtpDataChanOf<KT_Connector> {
public:
    KT_FtpDataConnector(KT_FtpDataHost& host, bool bind);
    ~KT_FtpDataConnector() override;

    bool bind() const { return bind_; }

private:
    bool bind_;
};

class KT_API KT_FtpDataSess : public KT_Session {
public:
    // Bytes asked of the transfer per refill (it appends at most that many). 64 KiB: the server
    // takes a stream sent in such blocks faster than one sent in 128 or 256 KiB blocks (a 1 GiB
    // upload to vsftpd over loopback: 0.89-1.06 s against 1.18-1.27 s).
    static constexpr std::uint32_t kBlock = 64 * 1024;

    KT_FtpDataSess(KT_Socket& socket, KT_CommBase* owner, const KT_InetAddr& peer,
                   KT_FtpDataHost* host);
    ~KT_FtpDataSess() override;

protected:
    bool init_secured() override;
    bool process_in(KT_Stream& in, KT_Stream& out) override;
    bool process_out(KT_Stream& out) override;
    bool process_idle(KT_Stream& out) override;
    bool init() override;
    bool postcleanup(bool ok) override;
    KT_SESS_TYPE type() const override { return KT_SESS_FTP_DATA; }
    std::size_t recv_wanted() override;

private:
    bool stalled();
    void request_shutdown();
    // The transfer takes nothing more: the connection closes, once the host lets it (see
    // data_may_close); until then nothing is read.
    void end_done();
    void close_done();

    KT_FtpDataHost* host_;
    bool done_ = false;
    bool shut_by_us_ = false;
    bool holding_ = false;  // done, waiting for the host to let the connection close
    std::int64_t last_move_ms_ = 0;
    std::int64_t moved_ = -1;
};

// How a data connection is opened.
enum KT_FTP_DATA_MODE : std::uint8_t {
    KT_FTP_DATA_PASSIVE = 0,  // connect to the server
    KT_FTP_DATA_ACTIVE = 1,   // the server connects (to a local listener or a SOCKS proxy)
};

struct KT_API KT_FtpDataParams {
    KT_FTP_DATA_MODE mode = KT_FTP_DATA_PASSIVE;
    // Passive: the destination. Active: ignored.
    KT_InetAddr target;
    // The local end: the control connection's local address (port 0).
    KT_InetAddr local;
    // Active: the only peer the listener admits; invalid: any.
    KT_InetAddr expected_peer;
    // Protect the data connection with TLS (the control connection is protected), resuming
    // `tls_resume` when given.
    bool tls = false;
    std::shared_ptr<void> tls_resume;
    // A tunnel for the connector (passive through a proxy, or active through SOCKS with BIND).
    std::unique_ptr<KT_Proxy> proxy;
    // Active through a SOCKS proxy: the proxy listens; no local listener.
    bool proxy_bind = false;
    // Stop parent of the channel (the manager); may be null.
    KT_Stoppable* stop_parent = nullptr;
    // Passive without a proxy: the connection's session is made but not started; the transfer
    // runs it on its own thread (kt_ftp_data_run) once the transfer command is on the wire.
    bool run_here = false;
};

// Makes the channel for the parameters (a listener for active mode without a SOCKS proxy, else a
// connector) and opens it: true when the connection is established or being established, or the
// listener listens. `chan` receives the channel even when it failed (its owner deletes it). The
// listener's port comes from the port table when the options limit the ports; when every port of
// the ranges is taken, the error recorded at the host names the ranges.
KT_API bool kt_ftp_data_open(KT_FtpDataHost& host, KT_FtpDataParams params,
                             std::unique_ptr<KT_CommBase>& chan);
// Runs the held session of the channel (KT_FtpDataParams::run_here) on the calling thread until
// the connection ends; false when there was none to run or it failed.
KT_API bool kt_ftp_data_run(KT_CommBase* chan);
// The TLS negotiation of the channel's connection ended well (waits at most the channel's
// time-out); false without a channel.
KT_API bool kt_ftp_data_secured(KT_CommBase* chan);
