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

KT_GrellSftp::KT_GrellSftp(KT_Informer* informer, KT_FileManBase* man) : KT_Grell(informer) {
    sftp_.set_informer(informer);
    sftp_.set_file_man(man);
}

KT_GrellSftp::~KT_GrellSftp() {
    KT_Thread::wait_term();
    sftp_.close_all();
}

void KT_GrellSftp::set_id(std::uint32_t id) {
    KT_Grell::set_id(id);
    sftp_.set_id(id);
}

void KT_GrellSftp::set_opts(const KT_FileManSftpOpts& opts) {
    opts_ = opts;
    sftp_.set_opts(opts.sftp());
}

bool KT_GrellSftp::no_conn() {
    return !sftp_.live();
}

void KT_GrellSftp::exec_act(KT_FileReq* req, KT_SftpAct& act) {
    (void)sftp_.exec(&req->eh(), act, req);
    req->set_executed(act.executed());
}

bool KT_GrellSftp::path(KT_FileReq* req, const KT_PathDef& def, KT_String& text) const {
    return path_text(req_path_man(req), def, text);
}

bool KT_GrellSftp::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) {
        set_result(nullptr, false);
        return false;
    }
    sftp_.clear_last_err();
    sftp_.clear_refusal();
    const bool ok = exec_op(req);
    end_req(req, ok, sftp_.last_err());
    return ok;
}

bool KT_GrellSftp::op_mkdir(KT_FileReqMkdir* req) {
    KT_String text;
    if (!path(req, req->path(), text)) return false;
    send_status(KT_String::format_impl(u"%s %s", u"MKDIR", text), KT_String());
    KT_SftpActMkDir act(text);
    exec_act(req, act);
    return true;
}

bool KT_GrellSftp::op_ren(KT_FileReqRen* req) {
    ren_clear_target(req);
    if (!req->executed() || req->stopped()) return true;
    KT_String from, to;
    if (!path(req, req->src().def(), from) || !path(req, req->dst().def(), to)) return false;
    send_status(KT_String::format_impl(u"%s %s -> %s", u"RENAME", from, to), KT_String());
    KT_SftpActRen act(from, to);
    exec_act(req, act);
    return true;
}

void KT_GrellSftp::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    // A listing the server refused on a live connection (no such folder, no access) is refused
    // again by every later try, and so is other work it refused for good (no such file,
    // permission denied, failure).
    const bool final =
        req && (req->type() == KT_REQ_TYPE_SCAN ||
                (kt_retry::kind_refusable(req->type()) && kt_retry::sftp_final(sftp_.refusal())));
    KT_FileManBase* fm = sftp_.file_man();
    conn_result(req, ok, no_conn(), fm && fm->refuses_work(), final);
}

bool KT_GrellSftp::op_rm(KT_FileReqRm* req) {
    KT_String text;
    if (!path(req, req->path().def(), text)) return false;
    const bool dir = req->path().is_dir();
    send_status(KT_String::format_impl(u"%s %s", dir ? u"RMDIR" : u"DEL", text), KT_String());
    if (dir) {
        KT_SftpActRmDir act(text);
        exec_act(req, act);
    } else {
        KT_SftpActDel act(text);
        exec_act(req, act);
    }
    return true;
}

bool KT_GrellSftp::op_chmod(KT_FileReqChmod* req) {
    KT_String text;
    if (!path(req, req->path(), text)) return false;
    send_status(KT_String::format_impl(u"%s %s", u"CHMOD", text), KT_String());
    const KT_FileData* entry = req->entry();
    // The listed mode, set-id and sticky bits included: a change of some bits keeps the others.
    const std::uint32_t current = entry ? KT_FileData::mode_bits(entry->accf()) : 0;
    const std::uint32_t mask = req->mask() & KT_SftpFileAttr::kModeBits;
    const std::uint32_t mode = (current & ~mask) | (mask & req->bits());
    if (mode == current) return true;
    KT_SftpFileAttr attr;
    attr.flags = KT_SftpFileAttr::kPerm;
    attr.perm = mode;
    KT_SftpActSetstat act(attr, text);
    exec_act(req, act);
    if (req->executed()) req->set_result(chmod_text(entry, mode));
    return true;
}

bool KT_GrellSftp::op_pwd(KT_FileReqPwd* req) {
    send_status(KT_String(u"PWD"), KT_String());
    const KT_PathMan man = req_path_man(req);
    KT_PathDef dir;
    if (!req->start().empty()) {
        if (!man.split_path(req->start(), dir)) return false;
    } else {
        KT_SftpActPwd act;
        exec_act(req, act);
        if (!req->executed()) return true;
        if (!man.split_path(act.path(), dir)) return false;
    }
    if (!dir.set_dir_pre(man)) return false;
    if (req->executed())
        if (KT_Informer* inf = informer()) inf->send(new KT_MsgTreePwd(dir));
    return true;
}

bool KT_GrellSftp::op_scan(KT_FileReqScan* req) {
    KT_PathMan man = req_path_man(req);
    bool ok = true;
    if (scan_begin(req, man, ok)) return ok;
    KT_String text;
    if (!path(req, req->path(), text)) return false;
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
    if (!opts_.sftp().res_lnks()) return true;
    KT_PathMan man = req_path_man(req);
    KT_String text;
    if (!path(req, req->path(), text)) return false;
    sftp_.post_log(KT_SESS_LOG_STATUS, KT_String(u"Resolving symbolic link ..."));
    KT_SftpActRdLnk read(text);
    exec_act(req, read);
    if (!req->executed()) return true;
    KT_String target = read.target();
    if (!man.is_abs(target)) {
        // A relative target lies beside the link.
        KT_PathDef dir = req->path();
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
    KT_SftpActList list(&probe, true);
    (void)sftp_.exec(&req->eh(), list, req);
    bool is_dir = list.executed();
    if (!is_dir && no_conn()) {
        req->set_executed(false);
        return true;
    }
    set_lnk_result(req, target, is_dir);
    return true;
}

bool KT_GrellSftp::op_uman(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_CONNECT: {
            send_status(KT_String(u"Connecting"), KT_String());
            KT_SftpActConnMan act;
            exec_act(req, act);
            return true;
        }
        case KT_MANAGE_DISCONNECT:
            sftp_.close_all();
            terminate_ = true;
            return true;
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD: {
            send_status(KT_String(u"Server check"), KT_String());
            const bool had_session = !no_conn();
            if (req->cmd() == KT_MANAGE_CHECK_PWD) {
                KT_SftpActPwd act;
                exec_act(req, act);
            } else {
                KT_SftpActConnMan act;
                exec_act(req, act);
                if (no_conn()) req->set_executed(false);
            }
            // A check leaves no connection behind that it had to open.
            if (!had_session) {
                sftp_.close_all();
                terminate_ = true;
            }
            return true;
        }
        default:
            return true;
    }
}

bool KT_GrellSftp::list_into(KT_FileReq* req, const KT_PathDef& dir, const KT_PathMan& man,
                             KT_FileListStore& store) {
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
    times = opts_.sftp().preserve_tm() && src.valid_time() && attr.set_times(src.time());
    if (times) act->set_attr(attr);
    return act;
}

bool KT_GrellSftp::copy_put(KT_GrellCopy& copy) {
    KT_FileReq* req = copy.req;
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
    std::vector<std::size_t> at(steps.size(), SIZE_MAX);
    bool get = false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (step.req->stopped() || req->stopped()) {
            step.req->set_executed(false);
            continue;
        }
        const int go = copy_begin(step.req, step.copy);
        step.carried = go >= 0;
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
    const bool aggressive = get ? sftp_.aggressive_read() : sftp_.aggressive_write();
    KT_SftpActMany many(acts, aggressive ? kSftpFilesInFlight : 1);
    if (!acts.empty()) (void)sftp_.exec(&req->eh(), many, req);
    const bool live = many.executed();
    KT_String lead_err;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        if (at[i] != SIZE_MAX) {
            KT_FileReqCopy* r = step.req;
            const bool ok = many.ended(at[i]) && step.act->executed();
            if (!ok) {
                r->set_executed(false);
                // Each file's refusal is reported on its own, with the server's reason.
                const KT_String& why = step.act->error();
                if (live && !why.empty() && !r->stopped()) r->eh().set_err(1, sftp_.err_fmt(), why);
                if (live && kt_retry::sftp_final(step.act->code())) r->set_final_fail();
                if (i == 0) lead_err = why;
            }
            if (ok && step.copy.get)
                step.copy.moved = static_cast<KT_SftpActGet*>(step.act.get())->pos();
            if (step.times && ok && !r->stopped())
                send_status(KT_String::format_impl(u"%s %s", u"CHMOD", step.copy.remote),
                            KT_String());
            if (!copy_end(step.copy)) step.carried = false;
        }
        if (i == 0) continue;
        // The files handed over end here, each with its own result; the first ends as the
        // request does.
        const KT_String why =
            step.act && !step.act->error().empty() ? step.act->error() : sftp_.last_err();
        end_req(step.req, step.carried, why);
        end_more(step.req);
    }
    if (!lead_err.empty() && sftp_.last_err().empty()) sftp_.set_last_err(lead_err);
    return steps[0].carried;
}
