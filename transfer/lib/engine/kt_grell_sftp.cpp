#include "engine/kt_grell_sftp.h"

#include <memory>

#include "core/kt_msg.h"
#include "core/kt_stat.h"
#include "core/kt_trans_log_cp.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_ops.h"
#include "requests/kt_req_queue.h"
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
    // again by every later try.
    KT_FileManBase* fm = sftp_.file_man();
    conn_result(req, ok, no_conn(), fm && fm->refuses_work(),
                req && req->type() == KT_REQ_TYPE_SCAN);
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

bool KT_GrellSftp::copy_put(KT_GrellCopy& copy) {
    KT_FileReq* req = copy.req;
    if (copy.cmp) {
        KT_SftpActGet act(copy.mode, copy.remote, copy.offset, copy.log, copy.cmp);
        exec_act(req, act);
        return true;
    }
    KT_SftpActPut act(copy.log, copy.mode, copy.log->file(), copy.remote, copy.offset);
    act.set_eh(&req->eh());
    // The source's time goes with the file, when the protocol's field can hold it: its SETSTAT
    // travels beside the upload's CLOSE.
    const KT_FileData& src = copy.log->src();
    KT_SftpFileAttr attr;
    const bool times =
        opts_.sftp().preserve_tm() && src.valid_time() && attr.set_times(src.time());
    if (times) act.set_attr(attr);
    exec_act(req, act);
    if (times && req->executed() && !req->stopped())
        send_status(KT_String::format_impl(u"%s %s", u"CHMOD", copy.remote), KT_String());
    return true;
}
