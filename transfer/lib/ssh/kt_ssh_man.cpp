#include "ssh/kt_ssh_man.h"

#include "core/kt_uri.h"
#include "net/kt_proxy.h"
#include "net/kt_session.h"
#include "net/kt_socket.h"
#include "ssh/kt_ssh_sess.h"

// ---- KT_SshAct ---------------------------------------------------------------------------------

bool KT_SshAct::exec(KT_SshMan& man) {
    man_ = &man;
    {
        std::lock_guard guard(lock_);
        executed_ = true;
    }
    if (!man.live()) set_executed(false);
    if (!executed()) return true;
    return run();
}

bool KT_SshAct::exec(KT_SshAct& other) {
    return other.man_ ? exec(*other.man_) : false;
}

void KT_SshAct::bind(const KT_SshAct& other) {
    man_ = other.man_;
    std::lock_guard guard(lock_);
    executed_ = true;
}

void KT_SshAct::set_executed(bool ok) {
    std::lock_guard guard(lock_);
    executed_ = executed_ && ok;
}

bool KT_SshAct::executed() {
    std::lock_guard guard(lock_);
    return executed_;
}

// ---- KT_SshMan ---------------------------------------------------------------------------------

KT_SshMan::KT_SshMan() = default;

KT_SshMan::~KT_SshMan() {
    stop(KT_STOP_2);
    close_all();
}

void KT_SshMan::forget_password(const KT_String& why) {
    // The file manager records the rejected login; a repeated failure asks the user again. It is
    // told without this manager's lock held: it takes its own, which it holds while it hands this
    // manager new login data.
    KT_SshLoginData tried = login_data();
    if (!tried.reset_pass(file_man(), false, why)) return;
    // Only the password that was refused goes; one handed over meanwhile stays.
    login_.apply([&tried](KT_SshLoginData& l) {
        if (l.pass() == tried.pass()) l.set_pass(KT_String());
    });
}

void KT_SshMan::set_conn_params(const KT_String& local, const KT_ProxyOptsSsh& proxy,
                                const KT_String& server) {
    local_ = local;
    proxy_ = proxy;
    server_ = server;
}

void KT_SshMan::set_last_err(const KT_String& text) {
    err_.apply([&text](KT_String& err) {
        if (err.empty()) err = text;
    });
}

bool KT_SshMan::add_channels(KT_SshChannelMan&) {
    return true;
}

std::unique_ptr<KT_Session> KT_SshMan::create_session(KT_Socket& socket, const KT_InetAddr& peer) {
    return std::make_unique<KT_SshSess>(socket, peer, this, this);
}

KT_SshSess* KT_SshMan::session() {
    return dynamic_cast<KT_SshSess*>(first_session());
}

bool KT_SshMan::live() {
    return running_sessions() > 0;
}

bool KT_SshMan::run_act(KT_SshAct& act) {
    connect_failed_ = false;
    return act.exec(*this);
}

bool KT_SshMan::connect_to(KT_InetAddr& local, KT_InetAddr& remote,
                           std::unique_ptr<KT_Proxy> proxy) {
    if (remote.is_ip() && remote.port() == 0) remote.set_port(kDefaultPort);
    const bool ok = KT_Connector::connect(local, remote, std::move(proxy)) && wait_session();
    if (!ok) set_last_err(KT_String(u"Connection attempt failed."));
    return ok;
}

void KT_SshMan::connect() {
    if (stopped()) return;
    // A connection a stop is ending still runs for a moment: an action must not go out on it.
    // Its end is waited for, and a new connection made.
    if (KT_SshSess* s = session(); s != nullptr && s->stopped())
        (void)s->wait_term_for(tmout());
    reap_one();
    if (live()) return;
    initialised_ = false;
    KT_InetAddr local;
    if (!local_.empty() && !local.set_addr(this, local_, 0)) {
        set_last_err(KT_String(u"Connection attempt failed."));
        return;
    }
    KT_InetAddr remote;
    std::unique_ptr<KT_Proxy> tunnel;
    bool resolved = false;
    if (proxy_.type() >= KT_PROXY_SSH_CONNECT && proxy_.type() <= KT_PROXY_SSH_SOCKS5) {
        KT_String target = server_;
        KT_UriMan::set_def_port(target, kDefaultPort);
        resolved = remote.set_addr(this, proxy_.addr(), proxy_.port());
        if (proxy_.type() == KT_PROXY_SSH_CONNECT) {
            tunnel = std::make_unique<KT_ProxyHttp>(target, proxy_.ldata());
        } else if (proxy_.type() == KT_PROXY_SSH_SOCKS4) {
            tunnel = std::make_unique<KT_ProxySocks4>(false, target, proxy_.ldata());
        } else {
            tunnel = std::make_unique<KT_ProxySocks5>(false, target, proxy_.ldata());
        }
    } else {
        resolved = remote.set_addr(this, server_, kDefaultPort);
    }
    if (!resolved || !connect_to(local, remote, std::move(tunnel)) || !live()) {
        if (resolved) set_last_err(KT_String(u"Connection attempt failed."));
        close_all();
    }
}

bool KT_SshMan::exec(KT_ErrHandler* eh, KT_SshAct& act, KT_Stoppable* parent) {
    stop_reset();
    if (!eh) return false;
    if (parent) parent->stop_reg(this);
    eh_ = eh;
    connect_failed_ = false;
    bool ok = true;
    if (!stopped()) {
        clear_last_err();
        connect();
    }
    if (live()) {
        if (!initialised_) {
            std::unique_ptr<KT_SshAct> init = new_init_act();
            if (init) {
                ok = run_act(*init) && init->executed();
                initialised_ = ok;
                if (!ok || !live() || stopped()) act.set_executed(false);
            } else {
                initialised_ = true;
            }
        }
        if (ok && act.executed()) ok = run_act(act);
    } else {
        connect_failed_ = true;
        ok = false;
        act.set_executed(false);
    }
    if (!ok) act.set_executed(false);
    if (parent && !parent->stopped() && !act.executed()) {
        KT_String text = last_err();
        if (text.empty() && !live()) text = KT_String(u"Connection error.");
        if (!text.empty()) eh->set_err(1, err_fmt(), text);
    }
    eh_ = nullptr;
    if (parent) parent->stop_unreg(this);
    return ok;
}
