#include "engine/kt_file_man_std.h"

#include "engine/kt_grell_std.h"
#include "requests/kt_file_req.h"

KT_FileManStd::KT_FileManStd() {
    set_start_on_demand(true);
    tree_.set_root_scan(true);
    tree_.set_drv_relevant(true);
    tree_.set_case_sens(opts_.man_path().case_sens());
    update_case_sens();
}

KT_FileManStd::~KT_FileManStd() {
    shutdown();
    clear_grells();
}

void KT_FileManStd::set_opts(const KT_FileManStdOpts& opts) {
    {
        std::lock_guard<std::mutex> g(l_params_);
        opts_ = opts;
        ++params_gen_;
    }
    tree_.set_case_sens(opts.man_path().case_sens());
    update_case_sens();
    wake();
}

KT_FileManStdOpts KT_FileManStd::std_opts() const {
    std::lock_guard<std::mutex> g(l_params_);
    return opts_;
}

std::uint32_t KT_FileManStd::params_gen() const {
    std::lock_guard<std::mutex> g(l_params_);
    return params_gen_;
}

KT_FileReqManOpts KT_FileManStd::opts() const {
    std::lock_guard<std::mutex> g(l_params_);
    return opts_;
}

bool KT_FileManStd::process_ntf(KT_Msg* msg) { return tree_.process_ntf(msg); }

bool KT_FileManStd::auto_rm(KT_FileReq*, KT_REQ_STAT*, bool) { return true; }

KT_Grell* KT_FileManStd::create_grell() { return new KT_GrellStd(&informer()); }

bool KT_FileManStd::req_prestart(KT_Grell* grell) {
    auto* worker = static_cast<KT_GrellStd*>(grell);
    std::lock_guard<std::mutex> g(l_params_);
    if (worker->params_ver() != params_gen_) {
        worker->set_opts(opts_);
        worker->set_params_ver(params_gen_);
    }
    return true;
}
