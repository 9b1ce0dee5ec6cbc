#include "engine/kt_file_man_std.h"

#include "engine/kt_grell_std.h"

KT_FileManStd::KT_FileManStd(const KT_FileManId& id) : KT_FileManOf<KT_FileManStdOpts>(id) {
    tree().set_root_scan(true);
    tree().set_drv_relevant(true);
    adopt_case();
}

KT_FileManStd::~KT_FileManStd() {
    close();
}

KT_Grell* KT_FileManStd::create_grell() { return new KT_GrellStd(&informer()); }

bool KT_FileManStd::push(KT_Grell* grell, const KT_FileManStdOpts& opts) {
    static_cast<KT_GrellStd*>(grell)->set_opts(opts);
    return true;
}

bool KT_FileManStd::settings_of(const KT_FileManParams& params, KT_FileManStdOpts& out) const {
    const auto* local = dynamic_cast<const KT_FileManParamsStd*>(&params);
    if (!local) return false;
    out = local->opts_std();
    return true;
}
