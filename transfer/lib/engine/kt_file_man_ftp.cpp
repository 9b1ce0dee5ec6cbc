/*
 * Supplies the FTP side of a managed request queue. Settings read from the data source's record by
 * settings_of reach a worker's engine through push, while create_grell ties each new worker to the
 * manager's one TLS context, user object and name table. The resume answers combine those settings
 * with the result of server_check, so REST counts as usable only after that check has passed.
 */
#include "engine/kt_file_man_ftp.h"

#include "engine/kt_grell_ftp.h"
#include "requests/kt_file_req_ops.h"

KT_FileManFtp::KT_FileManFtp(const KT_FileManId& id)
    : KT_FileManOf<KT_FileManFtpConn>(id), user_(&informer(), id) {
    // An open question is a user of the manager.
    user_.set_holder([this](bool on) { on ? use(false) : release(false); });
    user_.set_login_source([this] { return this->id(); },
                           [this] { return KT_LoginData(params().login); });
    user_.set_idle_note([this] { conns_idle(); });
    adopt_case();
}

KT_FileManFtp::~KT_FileManFtp() {
    // Workers hold pointers to user_ and tls_, which are destroyed once this body ends, so closing
    // has to come first.
    close();
}

KT_Grell* KT_FileManFtp::create_grell() {
    auto* grell = new KT_GrellFtp(&informer(), &user_, &tls_);
    grell->set_host(this);
    grell->engine().set_names(names_);
    return grell;
}

bool KT_FileManFtp::push(KT_Grell* grell, const KT_FileManFtpConn& conn) {
    KT_FtpMan& ftp = static_cast<KT_GrellFtp*>(grell)->engine();
    ftp.set_conn_params(KT_String(), conn.server, conn.proxy);
    ftp.set_login_data(conn.login);
    ftp.set_tls_mode(conn.tls);
    static_cast<KT_GrellFtp*>(grell)->set_opts(conn.opts.ftp());
    if (!tls_init_ && conn.tls != KT_FTP_TLS_NONE) {
        // One attempt per manager: a context that failed is not tried again.
        tls_init_ = true;
        KT_String error;
        if (!tls_.init_from_table(&error)) {
            informer().set_err(2, u"SSL initialization failed (%s).",
                               error.empty() ? KT_String(u"unknown") : error);
        }
    }
    return true;
}

bool KT_FileManFtp::server_check(KT_FileReq& req) {
    // The lock stays held through the wait, so concurrent requests queue here and then find the
    // result; the check itself must not call server_check_ok, which takes the same lock.
    std::lock_guard<std::mutex> g(l_check_);
    if (!req.executed() || req.stopped() || check_result_ != 0) return true;
    KT_FileReqObs obs;
    std::uint32_t id = 0;
    const bool added = add(new KT_FileReqUMan(req.eh(), 0, KT_MANAGE_CHECK, KT_String()), &req,
                           &obs, KT_REQ_STAT_QUEUED, &id);
    if (added) obs.wait();
    req.set_executed(added && obs.value() != 0);
    // A check that could not run leaves 0, so a later request tries again; 1 and 2 are final.
    if (req.executed() && !req.stopped()) check_result_ = obs.status() == KT_REQ_STAT_READY ? 1 : 2;
    return added;
}

bool KT_FileManFtp::server_check_ok() {
    std::lock_guard<std::mutex> g(l_check_);
    return check_result_ == 1;
}

bool KT_FileManFtp::can_resume_get() {
    return KT_FileManOf::can_resume_get() && server_check_ok();
}

bool KT_FileManFtp::can_resume_put() {
    return params().opts.can_resume_put() && can_resume_own_put();
}

bool KT_FileManFtp::can_resume_own_put() {
    const KT_FileManFtpConn conn = params();
    // With REST enabled but check_result_ still 0, only APPE can make this true.
    return (conn.opts.ftp().use_restart() && server_check_ok()) || conn.opts.ftp().use_append();
}

bool KT_FileManFtp::settings_of(const KT_FileManParams& params, KT_FileManFtpConn& out) const {
    const auto* ftp = dynamic_cast<const KT_FileManParamsFtp*>(&params);
    if (!ftp) return false;
    out.server = ftp->addr();
    out.login = ftp->ldata_ftp();
    out.tls = static_cast<KT_FTP_TLS>(ftp->security());
    out.opts = ftp->opts_ftp();
    out.proxy = ftp->proxy();
    return true;
}
