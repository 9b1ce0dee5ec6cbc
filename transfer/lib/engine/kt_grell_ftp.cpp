#include "engine/kt_grell_ftp.h"

#include "core/kt_err_handler.h"
#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "ftp/kt_ftp_act.h"
#include "ftp/kt_ftp_login.h"
#include "ftp/kt_ftp_trans.h"
#include "requests/kt_file_req_ops.h"

namespace {

// Keeps a refused CWD of a link probe out of the request's errors.
class SilentEh : public KT_ErrHandler {
protected:
    void process_err(unsigned char, const KT_String&) override {}
};

// A stand-in request that carries a link probe's CWD with an error handler of its own.
class ProbeReq : public KT_FileReq {
public:
    explicit ProbeReq(KT_ErrHandler& eh) : KT_FileReq(eh) {}
    ~ProbeReq() override { set_term_status(); }
    const char16_t* op_word() override { return u"Resolve link"; }
    KT_REQ_TYPE type() const override { return KT_REQ_TYPE_RES_LNK; }
};

}  // namespace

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

void KT_GrellFtp::set_opts(const KT_FileManFtpOpts& opts) {
    opts_ = opts;
    ftp_.opts() = opts.ftp();
}

bool KT_GrellFtp::no_login() {
    return ftp_.conn_state() != KT_FTP_LOGGED_ON;
}

bool KT_GrellFtp::exec(KT_FileReq* req, KT_FtpAct& act, bool no_connect) {
    const bool ran = ftp_.exec(&req->eh(), &act, req, no_connect);
    req->set_executed(ran && act.success());
    return ran;
}

bool KT_GrellFtp::change_dir(KT_FileReq* req, const KT_PathMan& man, const KT_String& dir,
                             bool tolerate, bool log_link) {
    if (dir.empty()) return false;
    const KT_String target = man.compl_dir(dir);
    KT_FtpActCd act(target);
    (void)ftp_.ready_for(&act);
    const KT_String cur = ftp_.cur_dir();
    if (!cur.empty() && cur.compare(target, man.case_sens()) == 0) return true;
    send_status(KT_String::format_impl(u"%s %s", u"CWD", target), KT_String());
    if (log_link) ftp_.post_log(KT_SESS_LOG_STATUS, KT_String(u"Resolving symbolic link ..."));
    const bool ran = ftp_.exec(&req->eh(), &act, req, false);
    if (tolerate) {
        // A folder that is missing on a live connection is no failure here.
        if (no_login()) req->set_executed(false);
    } else {
        req->set_executed(ran && act.success());
    }
    if (ran && act.success()) ftp_.set_cur_dir(target);
    return ran;
}

bool KT_GrellFtp::path_arg(KT_FileReq* req, const KT_PathDef& path, bool use_cwd, bool want_name,
                           KT_String& arg, KT_String* dir) {
    const KT_PathMan man = req_path_man(req);
    if (!use_cwd) return path_text(man, path, arg);
    KT_String folder;
    if (want_name) {
        arg = path.last();
        if (!KT_Stat(!arg.empty() && path.valid(), KT_STAT_AT)) return false;
        KT_PathDef parent = path;
        parent.remove_last();
        if (!path_text(man, parent, folder)) return false;
    } else if (!path_text(man, path, folder)) {
        return false;
    }
    if (dir) *dir = folder;
    if (!req->executed() || req->stopped()) return true;
    return change_dir(req, man, folder, false, false);
}

bool KT_GrellFtp::do_mkdir(KT_FileReq* req, const KT_PathDef& path) {
    KT_String name;
    const bool cwd = opts_.ftp().use_cwd();
    if (!path_arg(req, path, cwd, true, name)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s", u"MKDIR", name), KT_String());
    KT_FtpActMkDir act(name);
    return exec(req, act, cwd);
}

bool KT_GrellFtp::do_ren(KT_FileReqRen* req) {
    if (req->overwrite()) {
        // An existing destination must go first; the rename fails when it cannot.
        KT_FileReqRm rm(*req->parent(), req->dst(), false);
        rm.reset_executed();
        if (!do_rm(&rm) || !rm.executed() || rm.stopped()) req->set_executed(false);
    }
    if (!req->executed() || req->stopped()) return true;
    const KT_PathMan man = req_path_man(req);
    // Bare names only when both lie in one folder.
    const bool cwd =
        opts_.ftp().use_cwd() && req->src().def().is_equal(req->dst().def(), man.case_sens(), true);
    KT_String from, to;
    if (!path_arg(req, req->src().def(), cwd, true, from)) return false;
    if (!path_arg(req, req->dst().def(), cwd, true, to)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s -> %s", u"RENAME", from, to), KT_String());
    KT_FtpActRen act(from, to);
    return exec(req, act, cwd);
}

bool KT_GrellFtp::do_chmod(KT_FileReqChmod* req) {
    KT_String name;
    const bool cwd = opts_.ftp().use_cwd();
    if (!path_arg(req, req->path(), cwd, true, name)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s", u"CHMOD", name), KT_String());
    const KT_FileData* entry = req->entry();
    // The listed mode, set-id and sticky bits included: a change of some bits keeps the others.
    const std::uint32_t current = entry ? KT_FileData::mode_bits(entry->accf()) : 0;
    const std::uint32_t mode = (current & ~req->mask()) | (req->mask() & req->bits() & 07777);
    if (mode == current) return true;
    KT_FtpActChmod act(name, mode);
    const bool ran = exec(req, act, cwd);
    if (req->executed()) req->set_result(chmod_text(entry, mode));
    return ran;
}

bool KT_GrellFtp::do_pwd(KT_FileReqPwd* req) {
    if (!req->start().empty() && !change_dir(req, req_path_man(req), req->start(), true, false))
        return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String(u"PWD"), KT_String());
    KT_FtpActPwd act;
    const bool ran = exec(req, act);
    if (!req->executed()) return ran;
    const KT_PathMan man = req_path_man(req);
    KT_PathDef dir;
    if (!man.split_path(ftp_.pwd_path(), dir) || !dir.set_dir_pre(man)) return false;
    if (KT_Informer* inf = informer()) inf->send(new KT_MsgTreePwd(dir));
    return ran;
}

bool KT_GrellFtp::do_rm(KT_FileReqRm* req) {
    KT_String name;
    const bool cwd = opts_.ftp().use_cwd();
    if (!path_arg(req, req->path().def(), cwd, true, name)) return false;
    if (!req->executed() || req->stopped()) return true;
    if (req->path().is_dir()) {
        send_status(KT_String::format_impl(u"%s %s", u"RMDIR", name), KT_String());
        KT_FtpActRmDir act(name);
        return exec(req, act, cwd);
    }
    send_status(KT_String::format_impl(u"%s %s", u"DEL", name), KT_String());
    KT_FtpActDel act(name);
    return exec(req, act, cwd);
}

bool KT_GrellFtp::do_scan(KT_FileReqScan* req) {
    KT_PathMan man = req_path_man(req);
    bool ok = true;
    if (scan_begin(req, man, ok)) return ok;
    // LIST names no folder: the listing is always of the working directory.
    KT_String unused, dir;
    if (!path_arg(req, req->path(), true, false, unused, &dir)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s", u"LIST", dir), KT_String());
    KT_FtpListDest dest;
    dest.store = req->store();
    dest.receiver = req->store() ? nullptr : informer();
    dest.path_man = &man;
    dest.dir = req->path();
    KT_FtpActList act(&dest);
    return exec(req, act, true);
}

bool KT_GrellFtp::do_reslnk(KT_FileReqResLnk* req) {
    if (!opts_.ftp().res_lnks()) return true;
    if (req->lnk().empty()) return false;
    // The link is a folder when the server changes into it.
    SilentEh quiet;
    ProbeReq probe(quiet);
    probe.reset_executed();
    if (!change_dir(&probe, req_path_man(req), req->lnk(), false, true)) return false;
    bool is_dir = probe.executed();
    if (!is_dir && no_login()) {
        req->set_executed(false);
        return true;
    }
    if (!req->executed() || req->stopped()) return true;
    req->set_lnk(req->lnk(), is_dir);
    if (KT_FileData* entry = req->entry()) {
        const std::uint16_t flags = entry->flags();
        entry->set_flags(
            static_cast<std::uint16_t>(is_dir ? flags | KT_FD_DIR : flags & ~KT_FD_DIR));
    }
    return true;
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
        default:
            return true;
    }
}

bool KT_GrellFtp::copy_get(KT_GrellCopy& copy) {
    if (copy.frag) {
        KT_FtpActGet act(copy.frag, copy.remote, copy.log);
        return exec(copy.req, act);
    }
    KT_FtpActGet act(copy.mode, copy.remote, copy.offset, copy.log, nullptr);
    const bool ran = exec(copy.req, act);
    if (copy.req->executed()) copy.moved = copy.log->size() - copy.offset;
    return ran;
}

bool KT_GrellFtp::copy_put(KT_GrellCopy& copy) {
    if (copy.cmp) {
        KT_FtpActGet act(copy.mode, copy.remote, copy.offset, copy.log, copy.cmp);
        return exec(copy.req, act);
    }
    KT_FtpActPut act(copy.log, copy.mode, copy.log->file(), copy.remote, copy.offset);
    act.set_eh(&copy.req->eh());
    act.set_srv_check_ok(host() && host()->server_check_ok());
    return exec(copy.req, act);
}

bool KT_GrellFtp::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) {
        set_result(nullptr, false);
        return false;
    }
    bool ok = false;
    switch (req->type()) {
        case KT_REQ_TYPE_MKDIR:
            ok = do_mkdir(req, static_cast<KT_FileReqMkdir*>(req)->path());
            break;
        case KT_REQ_TYPE_REN:
            ok = do_ren(static_cast<KT_FileReqRen*>(req));
            break;
        case KT_REQ_TYPE_CHMOD:
            ok = do_chmod(static_cast<KT_FileReqChmod*>(req));
            break;
        case KT_REQ_TYPE_PWD:
            ok = do_pwd(static_cast<KT_FileReqPwd*>(req));
            break;
        case KT_REQ_TYPE_RM:
            ok = do_rm(static_cast<KT_FileReqRm*>(req));
            break;
        case KT_REQ_TYPE_SCAN:
            ok = do_scan(static_cast<KT_FileReqScan*>(req));
            break;
        case KT_REQ_TYPE_COPY:
            ok = do_copy(static_cast<KT_FileReqCopy*>(req));
            break;
        case KT_REQ_TYPE_UMAN:
            ok = do_uman(static_cast<KT_FileReqUMan*>(req));
            break;
        case KT_REQ_TYPE_RES_LNK:
            ok = do_reslnk(static_cast<KT_FileReqResLnk*>(req));
            break;
        case KT_REQ_TYPE_LOCK:
        case KT_REQ_TYPE_UNLOCK:
            ok = true;
            break;
        default:
            ok = false;
            break;
    }
    set_result(req, ok);
    KT_String error;
    if (!req->executed() && !req->stopped()) error = ftp_.last_reply();
    if (KT_FileReq::processed(result_)) req->set_err_msg(error);
    send_status(KT_String(req->executed() ? u"Ready" : u"Error"), error);
    return ok;
}

void KT_GrellFtp::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    if (no_login()) proven_ = false;
}
