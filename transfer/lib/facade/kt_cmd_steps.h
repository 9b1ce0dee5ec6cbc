// KT_CmdSteps: where a host takes part in the command processor's commands (KT_CmdProc): the
// HELP and QUIT verbs, and one step per command that the user may see before it takes effect.
// Each step may change what the command does (the parameters, the data source chosen among the
// candidates in `sel`, the paths, the new name); false cancels the command. The defaults run
// every command unchanged. A host implements this interface and hands it to the processor
// (KT_CmdProc::set_steps); it does not derive from the processor to take part.
#pragma once

#include "core/kt_export.h"
#include "core/kt_string.h"
#include "facade/kt_lib_kinds.h"

class KT_DsTreeInfo;
class KT_DsTreeNodeInfo;
class KT_FileReqTransParamsCp;
class KT_FileReqTransParamsMkdir;
class KT_FileReqTransParamsRen;
class KT_FileReqTransParamsRm;
class KT_FileReqTransParamsWatch;

class KT_API KT_CmdSteps {
public:
    KT_CmdSteps() = default;
    KT_CmdSteps(const KT_CmdSteps&) = default;
    KT_CmdSteps& operator=(const KT_CmdSteps&) = default;
    virtual ~KT_CmdSteps();

    virtual bool help() { return true; }
    virtual bool quit(bool /*force*/) { return true; }
    virtual bool adj_params_cp(KT_FileReqTransParamsCp& params, KT_DsTreeInfo& src_info,
                               KT_DsTreeNodeInfo*& src_sel, KT_DS_NODE_TYPE src_type,
                               const KT_String& src_addr, KT_String& src_path,
                               KT_DsTreeInfo& dst_info, KT_DsTreeNodeInfo*& dst_sel,
                               KT_DS_NODE_TYPE dst_type, const KT_String& dst_addr,
                               KT_String& dst_path, bool noerr, KT_FILEOP fop);
    virtual bool adj_params_dsedit(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel,
                                   KT_DS_NODE_TYPE type, const KT_String& addr,
                                   const KT_String& path, bool noerr);
    virtual bool adj_params_mkdir(KT_FileReqTransParamsMkdir& params, KT_DsTreeInfo& info,
                                  KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                  const KT_String& addr, KT_String& path, bool noerr);
    virtual bool adj_params_reg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                const KT_String& addr, KT_String& path, bool noerr, bool rdonly,
                                bool usenew);
    virtual bool adj_params_ren(KT_FileReqTransParamsRen& params, KT_DsTreeInfo& info,
                                KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                const KT_String& addr, KT_String& path, KT_String& new_name,
                                bool noerr);
    virtual bool adj_params_rm(KT_FileReqTransParamsRm& params, KT_DsTreeInfo& info,
                               KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type, const KT_String& addr,
                               KT_String& path, bool noerr);
    virtual bool adj_params_unreg(KT_DsTreeInfo& info, KT_DsTreeNodeInfo*& sel,
                                  KT_DS_NODE_TYPE type, const KT_String& addr, bool noerr);
    virtual bool adj_params_watch(KT_FileReqTransParamsWatch& params, KT_DsTreeInfo& info,
                                  KT_DsTreeNodeInfo*& sel, KT_DS_NODE_TYPE type,
                                  const KT_String& addr, bool noerr);
};
