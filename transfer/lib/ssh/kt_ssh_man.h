// KT_SshMan owns the connection to one SSH server: a connector network thread that opens the TCP
// connection (directly or through a proxy) and runs a KT_SshSess on it. Work is done by actions
// (KT_SshAct): `exec` connects on demand, runs the manager's initial action once per connection,
// runs the caller's action and reports a failure through the caller's error handler as
// "SSH: %s" (the SFTP manager: "SFTP: %s"). The first error text of an `exec` is the one kept.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "core/kt_err_handler.h"
#include "core/kt_event.h"
#include "core/kt_export.h"
#include "core/kt_locked.h"
#include "core/kt_login.h"
#include "core/kt_stoppable.h"
#include "core/kt_string.h"
#include "model/kt_proxy_opts.h"
#include "model/kt_sftp_opts.h"
#include "net/kt_comm.h"
#include "ssh/kt_ssh_sess_host.h"

class KT_SshMan;
class KT_SshSess;
class KT_SshChannelMan;

class KT_API KT_SshAct {
public:
    KT_SshAct() = default;
    virtual ~KT_SshAct() = default;
    KT_SshAct(const KT_SshAct&) = delete;
    KT_SshAct& operator=(const KT_SshAct&) = delete;

    // Runs this action on the other action's manager (sub-actions).
    bool exec(KT_SshAct& other);
    // Binds this action to the other action's manager without running it: a step that the other
    // action drives itself. Its result starts as executed.
    void bind(const KT_SshAct& other);
    // The result can only go from true to false.
    void set_executed(bool ok);
    bool executed();
    KT_SshMan* ssh() const { return man_; }

protected:
    virtual bool run() = 0;

private:
    friend class KT_SshMan;
    bool exec(KT_SshMan& man);

    std::mutex lock_;
    KT_SshMan* man_ = nullptr;
    bool executed_ = true;
};

class KT_API KT_SshActTrans : public KT_SshAct {
public:
    virtual bool init() { return true; }
    virtual bool cleanup() { return true; }
};

class KT_API KT_SshMan : public KT_Connector, public KT_SshSessHost {
public:
    static constexpr std::uint16_t kDefaultPort = 22;

    KT_SshMan();
    ~KT_SshMan() override;

    // The login data of the next connections.
    void set_login_data(const KT_SshLoginData& data) override { login_.set(data); }
    KT_SshLoginData login_data() override { return login_.get(); }
    // A rejected password: the login record forgets it at the file manager, so the next
    // connection asks again, with the server's answer `why`.
    void forget_password(const KT_String& why) override;
    // The local address text, the proxy and the server address text ("host", "host:port").
    void set_conn_params(const KT_String& local, const KT_ProxyOptsSsh& proxy,
                         const KT_String& server);
    const KT_String& server() const { return server_; }

    // Runs one action (see the top of the file). True when connecting and the action's steps
    // succeeded; the action's `executed` tells whether it completed.
    bool exec(KT_ErrHandler* eh, KT_SshAct& act, KT_Stoppable* parent);

    // ---- KT_CommBase
    KT_String tls_host() override { return server_; }
    std::unique_ptr<KT_Session> create_session(KT_Socket& socket, const KT_InetAddr& peer) override;
    const KT_SessOpts& sess_opts() const override { return opts(); }
    // Keeps the first text since the last clear.
    void set_last_err(const KT_String& text) override;
    KT_String last_err() const { return err_.get(); }
    void clear_last_err() { err_.set(KT_String()); }

    // ---- what the protocol on top supplies
    bool add_channels(KT_SshChannelMan& channels) override;
    virtual std::unique_ptr<KT_SshAct> new_init_act() { return nullptr; }
    virtual const char16_t* err_fmt() const { return u"SSH: %s"; }
    virtual int kind() const { return 0; }
    const KT_SshManOpts& opts() const override = 0;

    // The live session, when one runs (valid while the manager neither reconnects nor closes).
    KT_SshSess* session();
    bool live();

protected:
    // Binds an action to this manager without running it (the SFTP manager's own tools).
    static void bind(KT_SshAct& act, KT_SshMan& man) { act.man_ = &man; }

private:
    void connect();
    bool connect_to(KT_InetAddr& local, KT_InetAddr& remote, std::unique_ptr<KT_Proxy> proxy);
    bool run_act(KT_SshAct& act);

    bool initialised_ = false;
    KT_String local_;
    KT_String server_;
    KT_Locked<KT_String> err_;
    KT_ErrHandler* eh_ = nullptr;
    KT_Locked<KT_SshLoginData> login_;
    KT_ProxyOptsSsh proxy_;
    bool connect_failed_ = false;
};
