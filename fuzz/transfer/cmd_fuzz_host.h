// What the command-language fuzz targets share: a host whose factories always succeed over an
// empty data-source tree, and a folder of their own where lines from the network may put result
// files.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/kt_informer.h"
#include "facade/kt_cmd_host.h"
#include "fuzz/fuzz_temp.h"
#include "model/kt_ds_tree.h"

namespace cmd_fuzz {

class Host : public KT_CmdHost {
public:
    Host() : inf_(false), tree_(&inf_) {}
    KT_Informer& informer() override { return inf_; }
    KT_DsTree& tree() override { return tree_; }
    std::uint32_t copy(const KT_FileManId&, const KT_FileManId&, const KT_String&, const KT_String&,
                       const KT_FileReqTransParamsCp&, KT_FILEOP, KT_String&) override {
        return 1;
    }
    std::uint32_t mkdir(const KT_FileManId&, const KT_String&, const KT_FileReqTransParamsMkdir&,
                        KT_String&) override {
        return 1;
    }
    std::uint32_t rename(const KT_FileManId&, const KT_String&, const KT_String&,
                         const KT_FileReqTransParamsRm&, KT_String&) override {
        return 1;
    }
    std::uint32_t remove(const KT_FileManId&, const KT_String&, const KT_FileReqTransParamsRm&,
                         KT_String&) override {
        return 1;
    }
    std::uint32_t watch(const KT_FileManId&, const KT_FileReqTransParamsWatch&,
                        KT_String&) override {
        return 1;
    }
    KT_String file_op_tmp(const KT_String&) override { return KT_String(u"/nonexistent/f"); }
    bool set_deltemp(bool) override { return true; }
    bool upd_fman_param(KT_DsTreeNode*) override { return true; }
    bool update_ds(KT_DsTreeNode*, const KT_DsTreeNode*) override { return true; }
    bool add_task(const KT_FileReqTask&) override { return true; }
    KT_FileReqInfoMan* man_info() override { return nullptr; }
    // The errors and notifications of the last line.
    void drain() {
        while (KT_Msg* msg = inf_.pop()) KT_Informer::destroy(msg);
    }

private:
    KT_Informer inf_;
    KT_DsTree tree_;
};

inline std::string& result_dir() {
    static std::string dir = fuzz_temp::folder("tvx-cmd-fuzz").string();
    return dir;
}

// The folder as the processor takes it.
inline KT_String result_dir_text() {
    const std::string& dir = result_dir();
    return KT_String(std::u16string(dir.begin(), dir.end()));
}

}  // namespace cmd_fuzz
