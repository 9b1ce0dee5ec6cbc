/*
 * Passes the command processor's calls on to the library's top-level object. The calls that create
 * a request run inside made(), which listens for errors during the call and hands the last one
 * back as the reason when the id is 0; the processor then writes that text to its result file. The
 * other calls go straight through. The object holds only a reference, so the KT_Tvx must outlive
 * it.
 */
#include "facade/kt_cmd_host_tvx.h"

#include "core/kt_err_handler.h"
#include "engine/kt_file_trans_man.h"
#include "facade/kt_tvx.h"
#include "model/kt_bookmark.h"
#include "model/kt_ds_tree.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"

namespace {

// Runs a factory and, when it made no request, gives what it reported.
template <class F>
std::uint32_t made(KT_String& why, F factory) {
    // Must exist before the factory runs, to see what is reported during the call. On success
    // `why` is left as it was.
    KT_ErrSeen seen;
    const std::uint32_t id = factory();
    if (id == 0) why = seen.last();
    return id;
}

}  // namespace

KT_Informer& KT_CmdHostTvx::informer() {
    return tvx_.informer();
}

KT_DsTree& KT_CmdHostTvx::tree() {
    return tvx_.tree();
}

std::uint32_t KT_CmdHostTvx::copy(const KT_FileManId& src, const KT_FileManId& dst,
                                  const KT_String& src_path, const KT_String& dst_path,
                                  const KT_FileReqTransParamsCp& params, KT_FILEOP fop,
                                  KT_String& why) {
    // The lambda captures by reference, which is fine because made() runs it before it returns.
    return made(why, [&] { return tvx_.copy(src, dst, src_path, dst_path, params, fop); });
}

std::uint32_t KT_CmdHostTvx::mkdir(const KT_FileManId& id, const KT_String& path,
                                   const KT_FileReqTransParamsMkdir& params, KT_String& why) {
    return made(why, [&] { return tvx_.mkdir(id, path, params); });
}

std::uint32_t KT_CmdHostTvx::rename(const KT_FileManId& id, const KT_String& path,
                                    const KT_String& new_name,
                                    const KT_FileReqTransParamsRm& params, KT_String& why) {
    return made(why, [&] { return tvx_.rename(id, path, new_name, params); });
}

std::uint32_t KT_CmdHostTvx::remove(const KT_FileManId& id, const KT_String& path,
                                    const KT_FileReqTransParamsRm& params, KT_String& why) {
    return made(why, [&] { return tvx_.remove(id, path, params); });
}

std::uint32_t KT_CmdHostTvx::watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params,
                                   KT_String& why) {
    return made(why, [&] { return tvx_.watch(id, params); });
}

KT_String KT_CmdHostTvx::file_op_tmp(const KT_String& path) {
    return tvx_.file_op_tmp(path);
}

bool KT_CmdHostTvx::set_deltemp(bool on) {
    return tvx_.set_deltemp(on);
}

bool KT_CmdHostTvx::upd_fman_param(KT_DsTreeNode* node) {
    return tvx_.upd_fman_param(node, nullptr);
}

bool KT_CmdHostTvx::update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy) {
    return tvx_.update_ds(node, copy, 0, nullptr);
}

bool KT_CmdHostTvx::add_task(const KT_FileReqTask& task) {
    return tvx_.add_task(task);
}

KT_FileReqInfoMan* KT_CmdHostTvx::man_info() {
    // The address of a reference, so never null here, although the interface allows null and the
    // processor checks for it.
    return &tvx_.man_info();
}
