/*
 * Runs a request on a remote connection and settles its result, leaving the protocol's part to
 * virtual calls. A command on a path travels as a PathStep: begin_step fills in its arguments and
 * announces it, then run_step sends it. Two outcomes run side by side: the return value tells
 * whether the step could be carried out, the request's executed flag whether it succeeded, so an
 * operation may return true for a command the server refused.
 */
#include "engine/kt_grell_remote.h"

#include "core/kt_file_data.h"
#include "core/kt_msg.h"
#include "core/kt_path.h"
#include "net/kt_file_man_base.h"
#include "requests/kt_file_req_ops.h"

bool KT_GrellRemote::exec_req(KT_FileReq* req) {
    if (!KT_Grell::exec_req(req)) {
        set_result(nullptr, false);
        return false;
    }
    // The engine's errors must be cleared before the operation, because failure() and
    // refused_for_good() read them afterwards and would otherwise blame this request for the one
    // before.
    begin_req();
    const bool ok = exec_op(req);
    end_req(req, ok, failure(), quiet_end());
    return ok;
}

void KT_GrellRemote::set_result(KT_FileReq* req, bool ok) {
    KT_Grell::set_result(req, ok);
    KT_FileManBase* fm = conn_man();
    // exec_req passes no request when the base class turned it down; such a result does not count
    // as final.
    const bool final = req && refused_for_good(*req);
    conn_result(req, ok, lost(), fm && fm->refuses_work(), final);
}

int KT_GrellRemote::begin_step(KT_FileReq* req, const KT_PathDef& path, PathStep& step,
                               const KT_PathDef* to) {
    if (!arg_of(req, path, step.bare, step.arg)) return -1;
    if (to && !arg_of(req, *to, step.bare, step.to)) return -1;
    // Checked after the arguments, since arg_of may clear the executed flag, and before the status
    // line, so that a request stopped or failed by now announces nothing.
    if (!req->executed() || req->stopped()) return 0;
    // Indexed by PathStep::Kind, so the words must keep that enum's order: kDel is 2 and picks
    // DEL.
    static constexpr const char16_t* kWords[] = {u"MKDIR", u"RMDIR", u"DEL", u"CHMOD", u"RENAME"};
    const char16_t* word = kWords[step.kind];
    send_status(step.kind == PathStep::kRename
                    ? KT_String::format_impl(u"%s %s -> %s", word, step.arg, step.to)
                    : KT_String::format_impl(u"%s %s", word, step.arg),
                KT_String());
    return 1;
}

bool KT_GrellRemote::step_on(KT_FileReq* req, const KT_PathDef& path, PathStep& step,
                             const KT_PathDef* to) {
    const int go = begin_step(req, path, step, to);
    return go > 0 ? run_step(req, step) : go == 0;
}

bool KT_GrellRemote::op_mkdir(KT_FileReqMkdir* req) {
    PathStep step{.kind = PathStep::kMkdir};
    return step_on(req, req->path(), step);
}

bool KT_GrellRemote::op_rm(KT_FileReqRm* req) {
    PathStep step{.kind = req->path().is_dir() ? PathStep::kRmdir : PathStep::kDel};
    return step_on(req, req->path().def(), step);
}

bool KT_GrellRemote::op_ren(KT_FileReqRen* req) {
    ren_clear_target(req);
    if (!req->executed() || req->stopped()) return true;
    const KT_PathMan man = req_path_man(req);
    // Names within a folder only when both lie in one folder.
    PathStep step{.kind = PathStep::kRename,
                  .bare = req->src().def().is_equal(req->dst().def(), man.case_sens(), true)};
    return step_on(req, req->src().def(), step, &req->dst().def());
}

bool KT_GrellRemote::op_chmod(KT_FileReqChmod* req) {
    const KT_FileData* entry = req->entry();
    const std::uint32_t current = entry ? KT_FileData::mode_bits(entry->accf()) : 0;
    // Bits outside the mask stay: 04755 with mask 0022 and bits 0020 keeps 04755 and adds 0020,
    // giving 04775.
    PathStep step{.kind = PathStep::kChmod,
                  .mode = (current & ~req->mask()) | (req->mask() & req->bits() & 07777)};
    const int go = begin_step(req, req->path(), step);
    if (go <= 0) return go == 0;
    if (step.mode == current) return true;
    const bool ran = run_step(req, step);
    if (req->executed()) req->set_result(chmod_text(entry, step.mode));
    return ran;
}

bool KT_GrellRemote::op_uman(KT_FileReqUMan* req) {
    switch (req->cmd()) {
        case KT_MANAGE_DISCONNECT:
            disconnect();
            return true;
        case KT_MANAGE_CHECK_NOOP:
        case KT_MANAGE_CHECK_PWD: {
            send_status(KT_String(u"Server check"), KT_String());
            // Read before manage, which may connect on its own: afterwards a worker that had no
            // session would look as if it had one.
            const bool had_session = !lost();
            const bool ran = manage(req);
            if (req->cmd() == KT_MANAGE_CHECK_NOOP && lost()) req->set_executed(false);
            // A check leaves no connection behind that it had to open.
            if (!had_session) disconnect();
            return ran;
        }
        default:
            return manage(req);
    }
}

bool KT_GrellRemote::tell_pwd(KT_FileReq* req, const KT_String& path) {
    const KT_PathMan man = req_path_man(req);
    KT_PathDef dir;
    if (!man.split_path(path, dir) || !dir.set_dir_pre(man)) return false;
    if (req->executed())
        if (KT_Informer* inf = informer()) inf->send(new KT_MsgTreePwd(dir));
    return true;
}

void KT_GrellRemote::link_resolved(KT_FileReqResLnk* req, const KT_String& target, bool is_dir) {
    // A lost connection makes the folder probe fail too, so without this check a link to a folder
    // would be recorded as one to a file.
    if (!is_dir && lost()) {
        req->set_executed(false);
        return;
    }
    if (!req->executed() || req->stopped()) return;
    set_lnk_result(req, target, is_dir);
}

void KT_GrellRemote::disconnect() {
    drop_conns();
    terminate_ = true;
}
