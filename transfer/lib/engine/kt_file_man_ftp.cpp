#include "engine/kt_file_man_ftp.h"

#include "engine/kt_grell_ftp.h"
#include "requests/kt_file_req_ops.h"

KT_FileManFtp::KT_FileManFtp(const KT_FileManId& id) : user_(&informer(), id) {
    set_start_on_demand(true);
    tree_.set_case_sens(conn_.opts.man_path().case_sens());
    update_case_sens();
}

KT_FileManFtp::~KT_FileManFtp() {
    shutdown();
    clear_grells();
}

void KT_FileManFtp::set_conn(const KT_FileManFtpConn& conn) {
    {
        std::lock_guard<std::mutex> g(l_params_);
        conn_ = conn;
        ++params_gen_;
    }
    tree_.set_case_sens(conn.opts.man_path().case_sens());
    update_case_sens();
    wake();
}

std::uint32_t KT_FileManFtp::params_gen() const {
    std::lock_guard<std::mutex> g(l_params_);
    return params_gen_;
}

KT_FileReqManOpts KT_FileManFtp::opts() const {
    std::lock_guard<std::mutex> g(l_params_);
    return conn_.opts;
}

bool KT_FileManFtp::process_ntf(KT_Msg* msg) { return tree_.process_ntf(msg); }

KT_Grell* KT_FileManFtp::create_grell() { return new KT_GrellFtp(&informer(), &user_, &tls_); }

bool KT_FileManFtp::req_prestart(KT_Grell* grell) {
    auto* worker = static_cast<KT_GrellFtp*>(grell);
    std::lock_guard<std::mutex> g(l_params_);
    if (worker->params_ver() == params_gen_) return true;
    KT_FtpMan& ftp = worker->ftp();
    ftp.set_conn_params(KT_String(), conn_.server, KT_ProxyOptsFtp());
    ftp.set_login_data(conn_.login);
    ftp.set_tls_mode(conn_.tls);
    ftp.opts() = conn_.opts.ftp();
    if (!tls_init_ && conn_.tls != KT_FTP_TLS_NONE) {
        // One attempt per manager: a context that failed is not tried again.
        tls_init_ = true;
        KT_String error;
        if (!tls_.init_from_table(&error)) {
            informer().set_err(2, u"SSL initialization failed (%s).",
                               error.empty() ? KT_String(u"unknown") : error);
        }
    }
    worker->set_params_ver(params_gen_);
    return true;
}

bool KT_FileManFtp::server_check(KT_FileReq& req) {
    std::lock_guard<std::mutex> g(l_check_);
    if (!req.executed() || req.stopped() || check_result_ != 0) return true;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    const bool added = add(new KT_FileReqUMan(req.eh(), 0, KT_MANAGE_CHECK, KT_String()), &req,
                           &obs, KT_REQ_STAT_QUEUED, &id);
    if (added) obs.wait();
    req.set_executed(added && obs.value() != 0);
    if (req.executed() && !req.stopped())
        check_result_ = obs.status() == KT_REQ_STAT_READY ? 1 : 2;
    return added;
}

bool KT_FileManFtp::server_check_ok() {
    std::lock_guard<std::mutex> g(l_check_);
    return check_result_ == 1;
}

bool KT_FileManFtp::can_resume_get() {
    bool option = false;
    {
        std::lock_guard<std::mutex> g(l_params_);
        option = conn_.opts.can_resume_get();
    }
    return option && server_check_ok();
}

bool KT_FileManFtp::can_resume_put() {
    bool option = false, restart = false, append = false;
    {
        std::lock_guard<std::mutex> g(l_params_);
        option = conn_.opts.can_resume_put();
        restart = conn_.opts.ftp().use_restart();
        append = conn_.opts.ftp().use_append();
    }
    return option && ((restart && server_check_ok()) || append);
}
