#include "requests/kt_file_req_trans_cp.h"

#include "core/kt_stat.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_tmp_file_man.h"

// ---- request ----

KT_FileReqTransCp::KT_FileReqTransCp(KT_FileReqMan* src, KT_FileReqMan* dst,
                                     const KT_TransFileSet& src_set, const KT_TransFileSet& dst_set,
                                     const KT_FileReqTransParamsCp& params)
    : KT_TransCpLogHolder(src_set, dst_set, params),
      KT_FileReq(log_),
      src_(src),
      dst_(dst),
      src_set_(src_set),
      dst_set_(dst_set) {
    log_.set_eh(nullptr);
}

KT_FileReqTransCp::~KT_FileReqTransCp() {
    set_term_status();
    (void)log_.del_log();
}

const char16_t* KT_FileReqTransCp::op_word() {
    switch (log_.params().op_mode()) {
        case kSync:
            return describe(src_set_.path(), u"Synchronize");
        case kMirror:
        case kMirrorSync:
            return describe(src_set_.path(), u"Mirror");
        default:
            return describe(src_set_.path(), u"Copy");
    }
}

bool KT_FileReqTransCp::req_preadd() {
    if (!log_.file_name().empty()) return true;
    const KT_String name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
    KT_Stat st(!name.empty(), KT_STAT_AT);
    if (st) {
        log_.set_file_name(name);
        st = log_.create();
    }
    if (st) log_.set_tm_started();
    return st;
}

void KT_FileReqTransCp::stop_done(KT_STOP_TYPE level, KT_STOP_TYPE own_type) {
    KT_FileReq::stop_done(level, own_type);
    change_.set();
}
