/*
 * Runs file requests against one FTP server by wrapping each in action objects and handing them to
 * the shared engine. Two results travel side by side: a method's return value tells whether the
 * engine could run the work, while the request's executed flag tells whether the server accepted
 * it, so multi-command operations test both before going on. Folder-relative commands depend on
 * the folder remembered in the engine, and must follow the CWD on the same connection. In a
 * server-to-server copy, the source half publishes its address in the copy's log and holds its
 * worker; the destination half then drives that worker through queued requests until the closing
 * one frees it.
 */
#include "engine/kt_grell_ftp.h"

#include "core/kt_err_handler.h"
#include "core/kt_file_list_store.h"
#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "ftp/kt_ftp_act.h"
#include "ftp/kt_ftp_login.h"
#include "ftp/kt_ftp_trans.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_req_tasks.h"
#include "requests/kt_retry_rule.h"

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

// The destination half's way to start the source half: a request for the worker that holds the
// source server's passive port, queued on the source's manager.
class DirectStart : public KT_FtpDirectSource {
public:
    // Keeps only a reference to the copy request, so the object must not outlive it; do_fxp builds
    // it on the stack around the put.
    DirectStart(KT_FileReqCopy& req, std::uint32_t grell) : req_(req), grell_(grell) {}
    bool start_source(const KT_String& src_path, std::int64_t offset) override {
        KT_FileReqQueue* src = req_.man_src();
        if (!KT_Stat(src != nullptr && grell_ != 0, KT_STAT_AT)) return false;
        // The request carries two 32-bit values, so the offset is split here and joined again in
        // op_dtrans. Offset 4294967301 (2^32 + 5) becomes low 5 and high 1.
        const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset));
        const auto high = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) >> 32);
        // The queued request borrows the copy's error handler and id: errors of the source half
        // land in the copy request, and op_dtrans uses that id to cancel the copy when the source
        // half fails.
        return src->add(new KT_FileReqDTrans(req_.eh(), KT_FileReqDTrans::kRun, grell_, req_.id(),
                                             req_.man_resp(), src_path, low, high),
                        nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
    }

private:
    KT_FileReqCopy& req_;
    std::uint32_t grell_;
};

}  // namespace

KT_GrellFtp::KT_GrellFtp(KT_Informer* informer, KT_FileManBase* man, KT_SSLCtxImpl* tls)
    : KT_GrellRemoteOf(informer, man) {
    engine_.set_tls_ctx(tls);
}

// The thread runs the worker's own steps, and may hold the worker, until it ends.
KT_GrellFtp::~KT_GrellFtp() {
    // The wait has to happen in this destructor. Once its body ends, hold_lock_ and this class's
    // overrides are gone, and a base destructor would wait too late for a thread still using them.
    KT_Thread::wait_term();
}

// A held worker is also busy for a null request. Both the run and the end request pass, since each
// is a DTRANS that names this worker; were the end request turned away, the hold could not be
// lifted.
bool KT_GrellFtp::busy(KT_FileReq* req) {
    if (KT_Grell::busy(req)) return true;
    KT_LockGuard g(hold_lock_);
    return hold_ && !(req && req->type() == KT_REQ_TYPE_DTRANS && req->spec_grell() == id());
}

bool KT_GrellFtp::held() {
    KT_LockGuard g(hold_lock_);
    return hold_;
}

// Setting the state it already has does nothing, so no second notification goes out. Status and
// host calls come after the inner block has released hold_lock_, because busy and held take the
// same lock and a host looking for a free worker may call them.
void KT_GrellFtp::set_hold(bool on) {
    {
        KT_LockGuard g(hold_lock_);
        if (hold_ == on) return;
        hold_ = on;
    }
    if (on) {
        send_status(KT_String(u"Busy"), KT_String());
    } else if (host()) {
        host()->grell_freed();
    }
}

void KT_GrellFtp::drop_conns() {
    engine_.close_all();
    engine_.close_data_conn();
}

// Every state short of a completed login counts as lost, including a connection that is open but
// not logged in.
bool KT_GrellFtp::lost() {
    return engine_.conn_state() != KT_FTP_LOGGED_ON;
}

// A command the server refuses gives true with executed false; an engine that could not run gives
// false, also with executed false. With no_connect the action must use the connection already
// there, which matters when an earlier command prepared it.
bool KT_GrellFtp::exec(KT_FileReq* req, KT_FtpAct& act, bool no_connect) {
    const bool ran = engine_.exec(&req->eh(), &act, req, no_connect);
    req->set_executed(ran && act.success());
    return ran;
}

bool KT_GrellFtp::change_dir(KT_FileReq* req, const KT_PathMan& man, const KT_String& dir,
                             bool tolerate, bool log_link) {
    if (dir.empty()) return false;
    const KT_String target = man.compl_dir(dir);
    // The engine is made ready before the remembered folder is read. A new login forgets that
    // folder, so reading it first could match a folder of the former connection and skip a CWD
    // that is needed.
    KT_FtpActCd act(target);
    (void)engine_.ready_for(&act);
    const KT_String cur = engine_.cur_dir();
    // No command is sent here and the executed flag stays as it was, so callers must bring a
    // request whose flag is already meaningful.
    if (!cur.empty() && cur.compare(target, man.case_sens()) == 0) return true;
    send_status(KT_String::format_impl(u"%s %s", u"CWD", target), KT_String());
    if (log_link) engine_.post_log(KT_SESS_LOG_STATUS, KT_String(u"Resolving symbolic link ..."));
    const bool ran = engine_.exec(&req->eh(), &act, req, false);
    if (tolerate) {
        // A folder that is missing on a live connection is no failure here.
        if (lost()) req->set_executed(false);
    } else {
        req->set_executed(ran && act.success());
    }
    // Only an accepted CWD moves the remembered folder. After a refusal the server still stands in
    // the former one, so that entry stays valid.
    if (ran && act.success()) engine_.set_cur_dir(target);
    return ran;
}

// For the path /pub/a.txt with use_cwd and want_name, the folder is /pub, arg becomes a.txt and a
// CWD to /pub follows. Without use_cwd, arg is the whole path, no CWD is sent and dir is not
// filled.
bool KT_GrellFtp::path_arg(KT_FileReq* req, const KT_PathDef& path, bool use_cwd, bool want_name,
                           KT_String& arg, KT_String* dir) {
    const KT_PathMan man = req_path_man(req);
    if (!use_cwd) return path_text(man, path, arg);
    KT_String folder;
    if (want_name) {
        arg = path.last();
        // A path without a last name cannot be named inside a folder, so it fails before anything
        // is sent.
        if (!KT_Stat(!arg.empty() && path.valid(), KT_STAT_AT)) return false;
        KT_PathDef parent = path;
        parent.remove_last();
        if (!path_text(man, parent, folder)) return false;
    } else if (!path_text(man, path, folder)) {
        return false;
    }
    if (dir) *dir = folder;
    // A request that has already failed or been stopped still gets its texts but sends no CWD. The
    // result is true because nothing failed to run; callers look at the executed flag before the
    // next command.
    if (!req->executed() || req->stopped()) return true;
    return change_dir(req, man, folder, false, false);
}

bool KT_GrellFtp::arg_of(KT_FileReq* req, const KT_PathDef& path, bool bare, KT_String& arg) {
    return path_arg(req, path, bare && opts_.use_cwd(), true, arg);
}

bool KT_GrellFtp::run_step(KT_FileReq* req, const PathStep& step) {
    // This must be the same condition that arg_of uses. A bare name sent over a fresh connection
    // would be looked up in the login folder instead of the one changed into, so such a step may
    // not reconnect.
    const bool cwd = step.bare && opts_.use_cwd();
    switch (step.kind) {
        case PathStep::kMkdir: {
            KT_FtpActMkDir act(step.arg);
            return exec(req, act, cwd);
        }
        case PathStep::kRmdir: {
            KT_FtpActRmDir act(step.arg);
            return exec(req, act, cwd);
        }
        case PathStep::kDel: {
            KT_FtpActDel act(step.arg);
            return exec(req, act, cwd);
        }
        case PathStep::kChmod: {
            KT_FtpActChmod act(step.arg, step.mode);
            return exec(req, act, cwd);
        }
        case PathStep::kRename: {
            KT_FtpActRen act(step.arg, step.to);
            return exec(req, act, cwd);
        }
    }
    return false;
}

bool KT_GrellFtp::op_pwd(KT_FileReqPwd* req) {
    // The start folder is tolerated when refused: PWD then reports the folder the connection
    // stands in. Only a lost connection clears the executed flag here and ends the operation
    // before PWD.
    if (!req->start().empty() && !change_dir(req, req_path_man(req), req->start(), true, false))
        return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String(u"PWD"), KT_String());
    KT_FtpActPwd act;
    const bool ran = exec(req, act);
    if (!req->executed()) return ran;
    return tell_pwd(req, engine_.pwd_path()) && ran;
}

bool KT_GrellFtp::op_scan(KT_FileReqScan* req) {
    KT_PathMan man = req_path_man(req);
    bool ok = true;
    // True means the scan is already settled without a listing, with its result in ok.
    if (scan_begin(req, man, ok)) return ok;
    // LIST names no folder: the listing is always of the working directory.
    KT_String unused, dir;
    if (!path_arg(req, req->path(), true, false, unused, &dir)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s", u"LIST", dir), KT_String());
    KT_FtpListDest dest;
    dest.store = req->store();
    // Entries have one destination: the request's store if it has one, otherwise the informer.
    dest.receiver = req->store() ? nullptr : informer();
    dest.path_man = &man;
    dest.dir = req->path();
    KT_FtpActList act(&dest);
    // Reconnecting is ruled out, since a new connection would list its login folder under the name
    // of the requested one.
    return exec(req, act, true);
}

bool KT_GrellFtp::op_reslnk(KT_FileReqResLnk* req) {
    // With the option off the request succeeds, but link_resolved is not called.
    if (!opts_.res_lnks()) return true;
    if (req->lnk().empty()) return false;
    // The link is a folder when the server changes into it.
    SilentEh quiet;
    ProbeReq probe(quiet);
    // The flag is reset because change_dir leaves it alone when the target already is the working
    // directory; otherwise the CWD's outcome replaces it.
    probe.reset_executed();
    // False stands for a CWD that could not be run, so no verdict on the link is given. A refused
    // CWD returns true and reports the link as no folder.
    if (!change_dir(&probe, req_path_man(req), req->lnk(), false, true)) return false;
    link_resolved(req, req->lnk(), probe.executed());
    return true;
}

bool KT_GrellFtp::manage(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_KEEP_ALIVE:
        case KT_MANAGE_CONNECT: {
            send_status(KT_String(req->cmd() == KT_MANAGE_CONNECT ? u"Connecting" : u"Keep alive"),
                        KT_String());
            KT_FtpActConnMan act(req->cmd());
            return exec(req, act);
        }
        case KT_MANAGE_USER_CMD: {
            send_status(KT_String(u"User defined command"), KT_String());
            KT_FtpActUsrDef act(req->text());
            return exec(req, act);
        }
        case KT_MANAGE_CHECK:
            return check_rest(req);
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD: {
            KT_FtpActConnMan act(req->cmd());
            return exec(req, act);
        }
        // An unknown command counts as done and sends nothing.
        default:
            return true;
    }
}

bool KT_GrellFtp::check_rest(KT_FileReqUMan* req) {
    send_status(KT_String(u"Server check"), KT_String());
    // Connection and login failures are the request's errors; a refused REST only tells that the
    // server does not resume, so its refusal stays out of the request's errors and result file.
    // It is asked in binary mode, the mode resumed transfers run in: a server may refuse REST in
    // ASCII mode (pyftpdlib does) and resume binary files.
    KT_FtpActConnMan conn(KT_MANAGE_CONNECT);
    // The connection is made as a step of its own with the request's error handler, so that only
    // the commands after it run under the silent one.
    bool ran = exec(req, conn);
    if (ran && req->executed() && !req->stopped()) {
        SilentEh quiet;
        KT_FtpActType binary(KT_TRANS_BINARY);
        (void)engine_.exec(&quiet, &binary, req, false);
        KT_FtpActRest probe(100);
        ran = engine_.exec(&quiet, &probe, req, false);
        req->set_executed(ran && probe.success());
    }
    const bool rest_ok = req->executed();
    // The result code tells only whether the login still stands. Whether REST was accepted is in
    // the executed flag, so a refusal on a live connection gives code 1 with executed false.
    result_code_ = lost() ? 0 : 1;
    if (ran && rest_ok) {
        // An accepted REST 100 would otherwise apply to the next transfer, which would then start
        // at byte 100.
        KT_FtpActRest back(0);
        (void)engine_.exec(&req->eh(), &back, req, false);
    }
    return ran;
}

// Runs once for each side of the copy. The destination half reads the address that the source half
// stored in the log, so the source half has to be finished first.
bool KT_GrellFtp::do_fxp(KT_FileReqCopy* req) {
    KT_TransLogCp* log = req->log();
    if (!KT_Stat(log != nullptr, KT_STAT_AT)) return false;
    bool ok = true;
    if (req->side() == KT_FileReqCopy::kSrc) {
        send_status(KT_String(u"FXP: init"), KT_String());
        KT_FtpActType type(KT_TRANS_BINARY);
        ok = exec(req, type);
        if (ok && req->executed() && !req->stopped()) {
            KT_FtpActPasv pasv;
            // PASV must follow on the connection that was switched to binary, so it may not open
            // another.
            ok = exec(req, pasv, true);
        }
        if (ok && req->executed() && !req->stopped()) {
            const KT_InetAddr addr = engine_.server_addr();
            KT_TransLogCp::Addr direct;
            direct.conn = id();
            direct.flag = host() && host()->can_resume_get();
            direct.host = addr.numeric();
            direct.port = addr.port();
            direct.family = addr.family();
            log->set_addr(direct);
            // The hold starts once the address is stored, and the return skips drop_conns below:
            // closing the connection would give up the port the destination is about to use.
            set_hold(true);
            return true;
        }
    } else if (req->side() == KT_FileReqCopy::kDst) {
        const KT_TransLogCp::Addr direct = log->addr();
        KT_String dst, src;
        if (!path_text(req->dst().man(), req->dst().path(), dst) ||
            !path_text(req->src().man(), req->src().path(), src))
            return false;
        send_status(KT_String(u"FXP: put"), KT_String());
        KT_InetAddr partner;
        if (!partner.set_addr(&engine_, direct.host, direct.port)) {
            req->set_executed(false);
        } else {
            DirectStart start(*req, direct.conn);
            KT_FtpActPutDirect put(partner, src, dst, &start, 0);
            put.set_srv_check_ok(host() && host()->server_check_ok());
            ok = exec(req, put);
        }
        // The source's worker is held until it is told the transfer is over.
        if (KT_FileReqQueue* src_man = req->man_src(); src_man && direct.conn != 0) {
            // Queued after a failed put as well as a good one, and also when the partner address
            // could not be set.
            src_man->add(new KT_FileReqDTrans(req->eh(), KT_FileReqDTrans::kEnd, direct.conn,
                                              req->id(), nullptr, KT_String(), 0, 0),
                         nullptr, nullptr, KT_REQ_STAT_QUEUED, nullptr);
        }
    } else {
        return true;
    }
    // A failed side starts its next request on a fresh connection.
    if (!req->executed()) drop_conns();
    return ok;
}

// Runs on the held source worker. The end request only lifts the hold and sends no command.
bool KT_GrellFtp::op_dtrans(KT_FileReqDTrans* req) {
    if (req->kind() == KT_FileReqDTrans::kEnd) {
        set_hold(false);
        return true;
    }
    send_status(KT_String(u"FXP: get"), KT_String());
    if (!req->remote().empty()) {
        // Joins the halves made by DirectStart: 5 and 1 give 5 + 2^32 = 4294967301. The high half
        // is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined.
        const auto offset = static_cast<std::int64_t>(std::uint64_t{req->value1()} |
                                                      std::uint64_t{req->value2()} << 32);
        // The passive port belongs to this very connection, so a reconnect would leave the partner
        // talking to a port nobody serves.
        KT_FtpActGetDirect get(req->remote(), offset);
        (void)exec(req, get, true);
    } else {
        req->set_executed(false);
    }
    if (req->executed() && !req->stopped()) return true;
    // The destination side waits for data that will not come.
    auto* man = dynamic_cast<KT_FileReqMan*>(req->man());
    // The id is that of the destination's copy request, not of this one. The result is false when
    // the manager is of another type or does not take the task.
    return man && man->add_task(KT_FileReqTaskCancel(req->req_id(), false, false));
}

// A refused CWD returns true with nothing listed, so the caller must check the executed flag
// before relying on the store.
bool KT_GrellFtp::list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                            KT_FileListStore& store) {
    KT_String text;
    if (!path_text(man, dir, text)) return false;
    if (!change_dir(req, man, text, false, false)) return false;
    if (!req->executed() || req->stopped()) return true;
    // The listing works on a copy, so nothing it does to the path rules reaches the caller's
    // object.
    KT_PathMan syntax = man;
    KT_FtpListDest dest;
    dest.store = &store;
    dest.path_man = &syntax;
    dest.dir = dir;
    KT_FtpActList act(&dest);
    return exec(req, act, true);
}

bool KT_GrellFtp::copy_get(KT_GrellCopy& copy) {
    if (copy.frag) {
        KT_FtpActGet act(copy.frag, copy.remote, copy.log);
        if (copy.claim) {
            KT_FileReqCopy* req = copy.req;
            // The part is claimed when the action calls back, not when it is built. A null result
            // means begin_frag gave no part to fetch.
            act.set_claim([req] { return req->begin_frag() ? req->frag() : nullptr; });
        }
        return exec(copy.req, act);
    }
    KT_FtpActGet act(copy.mode, copy.remote, copy.offset, copy.log, nullptr);
    const bool ran = exec(copy.req, act);
    // Counts only the bytes of this run: an offset of 1000 and a final size of 5000 give 4000. A
    // failed download and the part branch above leave the field untouched.
    if (copy.req->executed()) copy.moved = copy.log->size() - copy.offset;
    return ran;
}

bool KT_GrellFtp::copy_put(KT_GrellCopy& copy) {
    // With a compare object nothing is uploaded: the remote file is read through a get action that
    // receives the object, where copy_get passes null.
    if (copy.cmp) {
        KT_FtpActGet act(copy.mode, copy.remote, copy.offset, copy.log, copy.cmp);
        return exec(copy.req, act);
    }
    KT_FtpActPut act(copy.log, copy.mode, copy.log->file(), copy.remote, copy.offset);
    act.set_eh(&copy.req->eh());
    act.set_srv_check_ok(host() && host()->server_check_ok());
    if (host()) act.set_resume_form(static_cast<KT_FTP_RESUME>(host()->put_resume_form()));
    const bool ran = exec(copy.req, act);
    // The host keeps the resume form between uploads, so a later put can start from it. It is
    // stored even if this put failed, but NONE is not, so a form found earlier is not wiped out.
    if (host() && act.resume_form() != KT_FTP_RESUME_NONE)
        host()->set_put_resume_form(act.resume_form());
    return ran;
}

KT_String KT_GrellFtp::failure() {
    const KT_FtpMan::ExecErr err = engine_.err();
    // Code 0 means there is no reply number to show, so the text stands alone.
    return err.code != 0 ? KT_String::format_impl(u"%u %s", err.code, err.text) : err.text;
}

bool KT_GrellFtp::op_copy(KT_FileReqCopy* req) {
    return req->direct() ? do_fxp(req) : KT_Grell::op_copy(req);
}

bool KT_GrellFtp::refused_for_good(const KT_FileReq& req) {
    // Work the server refused for good on a live connection (no such file or folder, no access)
    // is refused again by every later try.
    const KT_FtpMan::ExecErr err = engine_.err();
    // Both tests must pass: a final reply does not count for a kind of request that is not
    // refusable.
    return kt_retry::kind_refusable(req.type()) && kt_retry::ftp_final(err.code, err.text.view());
}
