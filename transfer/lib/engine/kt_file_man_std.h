// KT_FileManStd: the local file system as a file manager: a request queue with a pool of local
// workers, its settings and the cached tree of the folders listed on it, which the user interface
// feeds with the tree messages of the manager's informer (`process_ntf`, on its own thread).
#pragma once

#include "core/kt_export.h"
#include "engine/kt_file_man_of.h"
#include "options/kt_fman_opts.h"

class KT_API KT_FileManStd : public KT_FileManOf<KT_FileManStdOpts> {
public:
    explicit KT_FileManStd(const KT_FileManId& id = KT_FileManId());
    ~KT_FileManStd() override;
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_STD; }

protected:
    KT_Grell* create_grell() override;
    const KT_FileReqManOpts& req_opts(const KT_FileManStdOpts& opts) const override {
        return opts;
    }
    bool push(KT_Grell* grell, const KT_FileManStdOpts& opts) override;
    bool settings_of(const KT_FileManParams& params, KT_FileManStdOpts& out) const override;
};
