// The transfer-request operations that the test requests have no use for: no log, no parameters
// to clone, no data source involved.
#pragma once

#include <cstdint>

#include "requests/kt_file_req.h"
#include "requests/kt_req_trans_ops.h"

namespace engine_fixture {

class NullTransOps : public KT_FileReqTransOps {
public:
    bool check_hist() override { return true; }
    void journal_msg(const KT_String&) override {}
    bool get_log(KT_FileReq*, std::uint32_t, std::uint8_t, KT_PROC_CHECK,
                 KT_FileReqInfo*) override {
        return true;
    }
    bool log_cmd(std::uint32_t, KT_REQ_LOG_CTRL_CMD) override { return true; }
    bool req_skip_err() override { return true; }
    bool req_browse() override { return true; }
    bool set_params(KT_FileReqTransParams*, const KT_TransFileSet&,
                    const KT_TransFileSet&) override {
        return true;
    }
    KT_FileReqTransParams* clone_params() const override { return nullptr; }
    KT_FileReq* clone(const KTTL::KT_ListVal<KT_String>&) override { return nullptr; }
    bool ds_involved(const KT_DsId&) const override { return false; }
    bool man_involved(const KT_FileManId&) const override { return false; }
};

}  // namespace engine_fixture
