// KT_CmdHost: what the command processor needs of the library: the informer its errors go to,
// the data-source tree, the request factories that take path texts, the transfer manager's task
// list and request information, and the switch that delays the deletion of temporary data
// sources. The top-level object answers it (KT_CmdHostTvx); a test may answer it itself.
#pragma once

#include <cstdint>

#include "core/kt_ds_id.h"
#include "core/kt_export.h"
#include "core/kt_string.h"
#include "facade/kt_lib_kinds.h"

class KT_DsTree;
class KT_DsTreeNode;
class KT_FileReqInfoMan;
class KT_FileReqTask;
class KT_FileReqTransParamsCp;
class KT_FileReqTransParamsMkdir;
class KT_FileReqTransParamsRm;
class KT_FileReqTransParamsWatch;
class KT_Informer;

class KT_API KT_CmdHost {
public:
    virtual ~KT_CmdHost();

    // The main informer: the processor's errors (priority 2) and notifications go there.
    virtual KT_Informer& informer() = 0;
    virtual KT_DsTree& tree() = 0;

    // The request factories: each returns the new request's id, or 0 when it made none; then it
    // has reported why on the informer and gives the same text through `why` (left empty when
    // the factory names no reason).
    virtual std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst,
                               const KT_String& src_path, const KT_String& dst_path,
                               const KT_FileReqTransParamsCp& params, KT_FILEOP fop,
                               KT_String& why) = 0;
    virtual std::uint32_t mkdir(const KT_FileManId& id, const KT_String& path,
                                const KT_FileReqTransParamsMkdir& params, KT_String& why) = 0;
    virtual std::uint32_t rename(const KT_FileManId& id, const KT_String& path,
                                 const KT_String& new_name, const KT_FileReqTransParamsRm& params,
                                 KT_String& why) = 0;
    virtual std::uint32_t remove(const KT_FileManId& id, const KT_String& path,
                                 const KT_FileReqTransParamsRm& params, KT_String& why) = 0;
    virtual std::uint32_t watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params,
                                KT_String& why) = 0;
    // The full path of a new temporary local file named after `path`'s last name; empty when
    // none could be made.
    virtual KT_String file_op_tmp(const KT_String& path) = 0;

    // Sets the deletion of unused temporary data sources on or off; the previous state.
    virtual bool set_deltemp(bool on) = 0;
    // Hands a data source's changed settings to its running file managers.
    virtual bool upd_fman_param(KT_DsTreeNode* node) = 0;
    // Applies an edited copy of a data source to its node.
    virtual bool update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy) = 0;

    // The transfer manager's task list and request information (null when there is none).
    virtual bool add_task(const KT_FileReqTask& task) = 0;
    virtual KT_FileReqInfoMan* man_info() = 0;
};
