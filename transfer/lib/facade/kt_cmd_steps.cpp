/*
 * Supplies the neutral answers for a host that overrides just some of the command steps, and
 * anchors both host interfaces of the command language. Each step here ignores its arguments, so
 * references such as the chosen node or the path come back as they were passed, and returns true,
 * which lets the command go on.
 */
#include "facade/kt_cmd_steps.h"

#include "facade/kt_cmd_verbs.h"

// Defined out of line although defaulted: under the Itanium C++ ABI this first non-inline virtual
// function decides where the vtable is emitted.
KT_CmdSteps::~KT_CmdSteps() = default;

// run_verb is pure, so this destructor is the one out-of-line function of the class and needs a
// source file to live in.
KT_CmdVerbs::~KT_CmdVerbs() = default;

bool KT_CmdSteps::adj_params_cp(KT_FileReqTransParamsCp&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                               KT_DS_NODE_TYPE, const KT_String&, KT_String&, KT_DsTreeInfo&,
                               KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE, const KT_String&, KT_String&,
                               bool, KT_FILEOP) {
    return true;
}

bool KT_CmdSteps::adj_params_dsedit(KT_DsTreeInfo&, KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE,
                                   const KT_String&, const KT_String&, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_mkdir(KT_FileReqTransParamsMkdir&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                                  KT_DS_NODE_TYPE, const KT_String&, KT_String&, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_reg(KT_DsTreeInfo&, KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE,
                                const KT_String&, KT_String&, bool, bool, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_ren(KT_FileReqTransParamsRen&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                                KT_DS_NODE_TYPE, const KT_String&, KT_String&, KT_String&, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_rm(KT_FileReqTransParamsRm&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                               KT_DS_NODE_TYPE, const KT_String&, KT_String&, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_unreg(KT_DsTreeInfo&, KT_DsTreeNodeInfo*&, KT_DS_NODE_TYPE,
                                  const KT_String&, bool) {
    return true;
}

bool KT_CmdSteps::adj_params_watch(KT_FileReqTransParamsWatch&, KT_DsTreeInfo&, KT_DsTreeNodeInfo*&,
                                  KT_DS_NODE_TYPE, const KT_String&, bool) {
    return true;
}
