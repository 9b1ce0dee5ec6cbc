#include "engine/kt_grell_ftp.h"

#include "ftp/kt_ftp_act.h"
#include "ftp/kt_ftp_login.h"
#include "requests/kt_file_req_ops.h"

KT_GrellFtp::KT_GrellFtp(KT_Informer* informer, KT_FileManBase* man, KT_SSLCtxImpl* tls)
    : KT_Grell(informer) {
    ftp_.set_informer(informer);
    ftp_.set_file_man(man);
    ftp_.set_tls_ctx(tls);
}

KT_GrellFtp::~KT_GrellFtp() {
    KT_Thread::wait_term();
    ftp_.close_all();
}

void KT_GrellFtp::set_id(std::uint32_t id) {
    KT_Grell::set_id(id);
    ftp_.set_id(id);
}

bool KT_GrellFtp::no_login() { return ftp_.conn_state() != KT_FTP_LOGGED_ON; }

bool KT_GrellFtp::exec(KT_FileReq* req, KT_FtpAct& act) {
    const bool ran = ftp_.exec(&req->eh(), &act, req, false);
    req->set_executed(ran && act.success());
    return ran;
}

bool KT_GrellFtp::do_uman(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_KEEP_ALIVE:
        case KT_MANAGE_CONNECT: {
            send_status(KT_String(req->cmd() == KT_MANAGE_CONNECT ? u"Connecting" : u"Keep alive"),
                        KT_String());
            KT_FtpActConnMan act(req->cmd());
            return exec(req, act);
        }
        case KT_MANAGE_DISCONNECT:
            ftp_.close_all();
            ftp_.close_data_conn();
            terminate_ = true;
            return true;
        case KT_MANAGE_USER_CMD: {
            send_status(KT_String(u"User defined command"), KT_String());
            KT_FtpActUsrDef act(req->text());
            return exec(req, act);
        }
        case KT_MANAGE_CHECK: {
            send_status(KT_String(u"Server check"), KT_String());
            KT_FtpActRest rest(100);
            const bool ran = exec(req, rest);
            result_code_ = no_login() ? 0 : 1;
            if (ran && rest.success()) {
                KT_FtpActRest back(0);
                (void)ftp_.exec(&req->eh(), &back, req, false);
            }
            return ran;
        }
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD: {
            send_status(KT_String(u"Server check"), KT_String());
            const bool had_session = !no_login();
            KT_FtpActConnMan act(req->cmd());
            const bool ran = exec(req, act);
            if (req->cmd() == KT_MANAGE_CHECK_NOOP && no_login()) req->set_executed(false);
            if (!had_session) {
                ftp_.close_all();
                ftp_.close_data_conn();
                terminate_ = true;
            }
            return ran;
        }
        default: return true;
    }
}

bool KT_GrellFtp::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) return false;
    bool ok = false;
    switch (req->type()) {
        case KT_REQ_TYPE_UMAN: ok = do_uman(static_cast<KT_FileReqUMan*>(req)); break;
        case KT_REQ_TYPE_LOCK:
        case KT_REQ_TYPE_UNLOCK: ok = true; break;
        default: ok = false; break;
    }
    report_end(req, ok, ftp_.last_reply());
    return ok;
}

void KT_GrellFtp::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    if (no_login()) proven_ = false;
}
