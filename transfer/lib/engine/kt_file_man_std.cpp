#include "engine/kt_file_man_std.h"

#include "engine/kt_grell_std.h"

KT_FileManStd::KT_FileManStd() {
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
