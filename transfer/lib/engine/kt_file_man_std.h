// KT_FileManStd: the local file system as a file manager: a request queue with a pool of local
// workers, its settings (replaced as a whole; workers take a new generation before their next
// request) and the cached tree of the folders listed on it, which the user interface feeds with
// the tree messages of the manager's informer (`process_ntf`, on its own thread).
#pragma once

#include <cstdint>
#include <mutex>

#include "core/kt_export.h"
#include "engine/kt_file_tree.h"
#include "engine/kt_grell_pool.h"
#include "options/kt_fman_opts.h"

class KT_API KT_FileManStd : public KT_FileManGrell {
public:
    KT_FileManStd();
    ~KT_FileManStd() override;

    // Installs new settings; workers take them before their next request.
    void set_opts(const KT_FileManStdOpts& opts);
    KT_FileManStdOpts std_opts() const;
    std::uint32_t params_gen() const;

    KT_FileReqManOpts opts() const override;
    // Tree messages change the cached tree; every message is accepted.
    bool process_ntf(KT_Msg* msg) override;
    bool auto_rm(KT_FileReq* req, KT_REQ_STAT* status, bool at_start) override;
    KT_FileTree& tree() { return tree_; }

protected:
    KT_Grell* create_grell() override;
    bool req_prestart(KT_Grell* grell) override;

private:
    mutable std::mutex l_params_;
    KT_FileManStdOpts opts_;
    std::uint32_t params_gen_ = 1;
    KT_FileTree tree_;
};
