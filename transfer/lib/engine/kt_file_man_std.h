// KT_FileManStd: the local file system as a file manager: a request queue with a pool of local
// workers, its settings and the cached tree of the folders listed on it, which the user interface
// feeds with the tree messages of the manager's informer (`process_ntf`, on its own thread).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "core/kt_export.h"
#include "engine/kt_file_man_of.h"
#include "model/kt_fman_opts.h"

class KT_GrellStd;

class KT_API KT_FileManStd : public KT_FileManOf<KT_FileManStdOpts> {
public:
    explicit KT_FileManStd(const KT_FileManId& id = KT_FileManId());
    ~KT_FileManStd() override;

    // ---- KT_FileManCaps
    KT_FILE_MAN_TYPE type() const override { return KT_FILE_MAN_STD; }
    bool amode_opts(KT_AModeOpts& out) override;
    // Only within one drive (the first name of both paths).
    bool can_move(const KT_PathDef& src, const KT_PathDef& dst, bool flag) override;
    // Two characters, the second a colon.
    bool is_drv(const KT_String& name) override;
    bool log_incl_data() override { return false; }
    // The recycle-bin option.
    bool del_at_once() override;
    // A forward slash stands for the separator of local paths (already it on this system).
    KT_String path_valid(const KT_String& text) override;

    // Folders made and listed and links resolved for a request run on its thread
    // (KT_GrellStd::run_here): the local file system answers at once. So do the small files'
    // copy steps that a transfer hands over several at a time, while nobody reads this queue's
    // request list (tvx-run): a worker made for the request runs them (KT_Grell::run_inline).
    bool runs_here(KT_REQ_TYPE type) const override;
    void run_here(std::unique_ptr<KT_FileReq> req, KT_FileReq& parent, KT_FileReqObs& obs) override;

protected:
    KT_Grell* create_grell() override;
    const KT_FileReqManOpts& req_opts(const KT_FileManStdOpts& opts) const override { return opts; }
    const KT_FileManOpts* man_opts(const KT_FileManStdOpts& opts) const override { return &opts; }
    bool push(KT_Grell* grell, const KT_FileManStdOpts& opts) override;
    bool settings_of(const KT_FileManParams& params, KT_FileManStdOpts& out) const override;

private:
    // The copy steps' workers of run_here, kept between requests so that each takes the
    // settings only when they changed; a caller takes one that no other caller holds.
    std::mutex l_here_;
    std::vector<std::unique_ptr<KT_GrellStd>> here_;
};
