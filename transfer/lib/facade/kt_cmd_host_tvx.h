// KT_CmdHostTvx: the command processor's host over the library's top-level object: its main
// informer, its tree, its request factories of path texts, its transfer manager. The factories'
// reasons for making no request are taken from what they reported.
#pragma once

#include "core/kt_export.h"
#include "facade/kt_cmd_host.h"

class KT_Tvx;

class KT_API KT_CmdHostTvx : public KT_CmdHost {
public:
    explicit KT_CmdHostTvx(KT_Tvx& tvx) : tvx_(tvx) {}

    KT_Informer& informer() override;
    KT_DsTree& tree() override;
    std::uint32_t copy(const KT_FileManId& src, const KT_FileManId& dst, const KT_String& src_path,
                       const KT_String& dst_path, const KT_FileReqTransParamsCp& params,
                       KT_FILEOP fop, KT_String& why) override;
    std::uint32_t mkdir(const KT_FileManId& id, const KT_String& path,
                        const KT_FileReqTransParamsMkdir& params, KT_String& why) override;
    std::uint32_t rename(const KT_FileManId& id, const KT_String& path, const KT_String& new_name,
                         const KT_FileReqTransParamsRm& params, KT_String& why) override;
    std::uint32_t remove(const KT_FileManId& id, const KT_String& path,
                         const KT_FileReqTransParamsRm& params, KT_String& why) override;
    std::uint32_t watch(const KT_FileManId& id, const KT_FileReqTransParamsWatch& params,
                        KT_String& why) override;
    KT_String file_op_tmp(const KT_String& path) override;
    bool set_deltemp(bool on) override;
    bool upd_fman_param(KT_DsTreeNode* node) override;
    bool update_ds(KT_DsTreeNode* node, const KT_DsTreeNode* copy) override;
    bool add_task(const KT_FileReqTask& task) override;
    KT_FileReqInfoMan* man_info() override;

private:
    KT_Tvx& tvx_;
};
