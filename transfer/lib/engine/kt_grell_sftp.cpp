/*
 * Carries out file requests over SFTP by building an action object for each step and running it on
 * the worker's engine. exec_act copies an action's outcome into the request's executed flag, and
 * later steps test that flag before they go on. The engine keeps its last error and refusal from
 * one action to the next, so begin_req clears them before a request, and failure and
 * refused_for_good read them at its end. A copy with further files takes another path: op_copy
 * prepares all the actions, runs them together and then settles each file by itself.
 */
#include "engine/kt_grell_sftp.h"

#include <memory>

#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"
#include "requests/kt_retry_rule.h"
#include "sftp/kt_sftp_trans.h"

KT_GrellSftp::KT_GrellSftp(KT_Informer* informer, KT_FileManBase* man)
    : KT_GrellRemoteOf(informer, man) {}

// The thread runs the worker's own steps until it ends.
KT_GrellSftp::~KT_GrellSftp() {
    // The base class waits as well, but by then virtual calls such as run_step no longer reach
    // this class, so a thread still working would find its steps gone.
    KT_Thread::wait_term();
}

bool KT_GrellSftp::lost() {
    return !engine_.live();
}

// The return value of exec is dropped on purpose: the action's own executed state is what counts,
// and callers test req->executed() right after this call.
void KT_GrellSftp::exec_act(KT_FileReq* req, KT_SftpAct& act) {
    (void)engine_.exec(&req->eh(), act, req);
    req->set_executed(act.executed());
}

bool KT_GrellSftp::arg_of(KT_FileReq* req, const KT_PathDef& path, bool, KT_String& arg) {
    return path_text(req_path_man(req), path, arg);
}

void KT_GrellSftp::begin_req() {
    engine_.clear_last_err();
    engine_.clear_refusal();
}

KT_String KT_GrellSftp::failure() {
    return engine_.last_err();
}

bool KT_GrellSftp::run_step(KT_FileReq* req, const PathStep& step) {
    switch (step.kind) {
        case PathStep::kMkdir: {
            KT_SftpActMkDir act(step.arg);
            exec_act(req, act);
            return true;
        }
        case PathStep::kRmdir: {
            KT_SftpActRmDir act(step.arg);
            exec_act(req, act);
            return true;
        }
        case PathStep::kDel: {
            KT_SftpActDel act(step.arg);
            exec_act(req, act);
            return true;
        }
        case PathStep::kChmod: {
            KT_SftpFileAttr attr;
            // With just the permission flag set, the SETSTAT leaves the size, owner and times of
            // the entry as they are.
            attr.flags = KT_SftpFileAttr::kPerm;
            attr.perm = step.mode;
            KT_SftpActSetstat act(attr, step.arg);
            exec_act(req, act);
            return true;
        }
        case PathStep::kRename: {
            KT_SftpActRen act(step.arg, step.to);
            exec_act(req, act);
            return true;
        }
    }
    return false;
}

bool KT_GrellSftp::refused_for_good(const KT_FileReq& req) {
    // A refused listing is final whatever the code. Other work needs both a kind that can be
    // refused and a final refusal code. Whether the connection still stood is not looked at here;
    // set_result passes lost() beside this answer.
    return req.type() == KT_REQ_TYPE_SCAN ||
           (kt_retry::kind_refusable(req.type()) && kt_retry::sftp_final(engine_.refusal()));
}

bool KT_GrellSftp::op_pwd(KT_FileReqPwd* req) {
    send_status(KT_String(u"PWD"), KT_String());
    KT_String path = req->start();
    // A start folder named by the request is reported as it stands, with no action sent; the
    // server is asked for its current folder when none was named.
    if (path.empty()) {
        KT_SftpActPwd act;
        exec_act(req, act);
        if (!req->executed()) return true;
        path = act.path();
    }
    return tell_pwd(req, path);
}

bool KT_GrellSftp::op_scan(KT_FileReqScan* req) {
    KT_PathMan man = req_path_man(req);
    bool ok = true;
    // scan_begin may settle the request by itself; `ok` is then the operation's result and no LIST
    // is announced.
    if (scan_begin(req, man, ok)) return ok;
    KT_String text;
    if (!path_text(man, req->path(), text)) return false;
    if (!req->executed() || req->stopped()) return true;
    send_status(KT_String::format_impl(u"%s %s", u"LIST", text), KT_String());
    KT_SftpListTarget target;
    target.path_man = &man;
    target.store = req->store();
    target.receiver = informer();
    target.dir = req->path();
    KT_SftpActList act(&target, false);
    exec_act(req, act);
    return true;
}

bool KT_GrellSftp::op_reslnk(KT_FileReqResLnk* req) {
    // With link resolution switched off the request succeeds and its link data stays untouched.
    if (!opts_.res_lnks()) return true;
    KT_PathMan man = req_path_man(req);
    KT_String text;
    if (!path_text(man, req->path(), text)) return false;
    engine_.post_log(KT_SESS_LOG_STATUS, KT_String(u"Resolving symbolic link ..."));
    KT_SftpActRdLnk read(text);
    exec_act(req, read);
    if (!req->executed()) return true;
    KT_String target = read.target();
    if (!man.is_abs(target)) {
        // A relative target lies beside the link.
        KT_PathDef dir = req->path();
        // Taking off the link's own name leaves its folder: for a link /srv/www/cur with target
        // rel/7, the folder is /srv/www and the target becomes /srv/www/rel/7.
        dir.remove_last();
        KT_String base;
        if (!man.build_path(base, dir, target, false, 0)) return false;
        target = base;
    }
    // The target is a folder when it opens as one.
    KT_PathDef target_def;
    if (!man.split_path(target, target_def)) return false;
    KT_SftpListTarget probe;
    probe.path_man = &man;
    probe.dir = target_def;
    // Run without exec_act, because a target that does not open is an answer (not a folder) and
    // must not clear the request's executed flag. The probe has no store and no receiver, so it
    // delivers no entries.
    KT_SftpActList list(&probe, true);
    (void)engine_.exec(&req->eh(), list, req);
    link_resolved(req, target, list.executed());
    return true;
}

bool KT_GrellSftp::manage(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_CONNECT: {
            send_status(KT_String(u"Connecting"), KT_String());
            KT_SftpActConnMan act;
            exec_act(req, act);
            return true;
        }
        // Sends no status line, since op_uman has shown "Server check" already; op_uman also fails
        // the request when the connection is lost afterwards.
        case KT_MANAGE_CHECK_NOOP: {
            KT_SftpActConnMan act;
            exec_act(req, act);
            return true;
        }
        case KT_MANAGE_CHECK_PWD: {
            KT_SftpActPwd act;
            exec_act(req, act);
            return true;
        }
        default:
            return true;
    }
}

bool KT_GrellSftp::list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                             KT_FileListStore& store) {
    // The target points at this copy, which therefore has to live until exec_act returns.
    KT_PathMan syntax = man;
    KT_SftpListTarget target;
    target.path_man = &syntax;
    target.store = &store;
    target.dir = dir;
    KT_SftpActList act(&target, false);
    exec_act(req, act);
    return true;
}

bool KT_GrellSftp::copy_get(KT_GrellCopy& copy) {
    std::unique_ptr<KT_SftpActGet> act =
        copy.frag ? std::make_unique<KT_SftpActGet>(copy.frag, copy.mode, copy.remote, copy.log)
                  : std::make_unique<KT_SftpActGet>(copy.mode, copy.remote, copy.offset, copy.log,
                                                    nullptr);
    exec_act(copy.req, *act);
    // A failed download leaves copy.moved as it was.
    if (copy.req->executed()) copy.moved = act->pos();
    return true;
}

std::unique_ptr<KT_SftpActPut> KT_GrellSftp::put_act(KT_GrellCopy& copy, bool& times) const {
    auto act = std::make_unique<KT_SftpActPut>(copy.log, copy.mode, copy.log->file(), copy.remote,
                                               copy.offset);
    act->set_eh(&copy.req->eh());
    // The source's time goes with the file, when the protocol's field can hold it: its SETSTAT
    // travels beside the upload's CLOSE.
    const KT_FileData& src = copy.log->src();
    KT_SftpFileAttr attr;
    // The tests run from left to right, so set_times is reached with a valid source time. A time
    // of 4294967296 seconds, one past the unsigned 32-bit range, makes it fail: `times` is false
    // and the file goes up without attributes.
    times = opts_.preserve_tm() && src.valid_time() && attr.set_times(src.time());
    if (times) act->set_attr(attr);
    return act;
}

bool KT_GrellSftp::copy_put(KT_GrellCopy& copy) {
    KT_FileReq* req = copy.req;
    // A comparison reads the remote file against copy.cmp and uploads nothing.
    if (copy.cmp) {
        KT_SftpActGet act(copy.mode, copy.remote, copy.offset, copy.log, copy.cmp);
        exec_act(req, act);
        return true;
    }
    bool times = false;
    std::unique_ptr<KT_SftpActPut> act = put_act(copy, times);
    exec_act(req, *act);
    if (times && req->executed() && !req->stopped())
        send_status(KT_String::format_impl(u"%s %s", u"CHMOD", copy.remote), KT_String());
    return true;
}

bool KT_GrellSftp::op_copy(KT_FileReqCopy* req) {
    // Single files, fragments and comparisons take the base class's way, which works on one file
    // through copy_get and copy_put.
    if (req->more().empty() || req->frag() || req->cmp_type() != 0) return KT_Grell::op_copy(req);
    // One file a step: the first is this request's own, then the files handed over with it.
    struct Step {
        KT_FileReqCopy* req = nullptr;
        KT_GrellCopy copy;
        std::unique_ptr<KT_SftpAct> act;
        bool times = false;
        bool carried = true;  // copy_begin could carry it out
    };
    std::vector<Step> steps;
    const std::vector<KT_FileReqCopy*> files = files_to_carry(req);
    steps.reserve(files.size());
    for (KT_FileReqCopy* file : files) steps.emplace_back().req = file;
    std::vector<KT_SftpAct*> acts;
    // Maps a step to its place in `acts`, SIZE_MAX for a step without an action. If the second of
    // three files is stopped, this holds 0, SIZE_MAX, 1, and the third file's outcome is asked for
    // with index 1.
    std::vector<std::size_t> at(steps.size(), SIZE_MAX);
    bool get = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        // Stopping the leading request stops the files it carries too.
        if (step.req->stopped() || req->stopped()) {
            step.req->set_executed(false);
            continue;
        }
        const int go = copy_begin(step.req, step.copy);
        step.carried = go >= 0;
        // Zero means the file needs no transfer and is no failure; a negative value means it could
        // not be carried out, which `carried` keeps for the end.
        if (go <= 0) {
            if (go < 0) step.req->set_executed(false);
            continue;
        }
        get = step.copy.get;
        if (step.copy.get)
            step.act = std::make_unique<KT_SftpActGet>(step.copy.mode, step.copy.remote,
                                                       step.copy.offset, step.copy.log, nullptr);
        else
            step.act = put_act(step.copy, step.times);
        at[i] = acts.size();
        acts.push_back(step.act.get());
    }
    // A few files open at once; one at a time where the options keep one request in flight.
    const bool aggressive = get ? engine_.aggressive_read() : engine_.aggressive_write();
    KT_SftpActMany many(acts, aggressive ? kSftpFilesInFlight : 1);
    if (!acts.empty()) (void)engine_.exec(&req->eh(), many, req);
    // When the batch as a whole did not get through, the connection is the likelier cause, so no
    // file is given a refusal or marked as failed for good below.
    const bool live = many.executed();
    KT_String lead_err;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (at[i] != SIZE_MAX) {
            KT_FileReqCopy* r = step.req;
            // Both are needed: an action the batch did not bring to its end does not count,
            // whatever its own state says.
            const bool ok = many.ended(at[i]) && step.act->executed();
            if (!ok) {
                r->set_executed(false);
                // Each file's refusal is reported on its own, with the server's reason.
                const KT_String& why = step.act->error();
                if (live && !why.empty() && !r->stopped())
                    r->eh().set_err(1, engine_.err_fmt(), why);
                if (live && kt_retry::sftp_final(step.act->code())) r->set_final_fail();
                if (i == 0) lead_err = why;
            }
            if (ok && step.copy.get)
                step.copy.moved = static_cast<KT_SftpActGet*>(step.act.get())->pos();
            if (step.times && ok && !r->stopped())
                send_status(KT_String::format_impl(u"%s %s", u"CHMOD", step.copy.remote),
                            KT_String());
            // Reached for failed files as well, so that each copy_begin that led to an action is
            // matched by its copy_end.
            if (!copy_end(step.copy)) step.carried = false;
        }
        // The leading request is ended by exec_req; ending it here too would end it twice.
        if (i == 0) continue;
        // The files handed over end here, each with its own result; the first ends as the
        // request does.
        const KT_String why =
            step.act && !step.act->error().empty() ? step.act->error() : engine_.last_err();
        end_req(step.req, step.carried, why);
        end_more(step.req);
    }
    // exec_req takes the leading request's error text from failure(), which reads the engine's
    // last error. A refusal of just that file may have left it empty, so it is filled in here; an
    // error already there is kept.
    if (!lead_err.empty() && engine_.last_err().empty()) engine_.set_last_err(lead_err);
    return steps[0].carried;
}
