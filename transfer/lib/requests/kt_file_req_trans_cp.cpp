#include "requests/kt_file_req_trans_cp.h"

#include "core/kt_stat.h"
#include "requests/kt_file_req_man.h"
#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_log_records.h"

// ---- journal ----

KT_TransLogCopy::~KT_TransLogCopy() = default;

KT_FileReqTransParamsCp KT_TransLogCopy::params_cp() {
    std::unique_ptr<KT_FileReqTransParams> p = clone_params();
    return p ? KT_FileReqTransParamsCp(*p) : KT_FileReqTransParamsCp();
}

void KT_TransLogCopy::init_params(const KT_FileReqTransParamsCp& params) {
    params_ = params;
}

KT_TransLogCopy::Rec KT_TransLogCopy::rec(const KT_PathDefDir& path) {
    std::lock_guard guard(l_recs_);
    const auto it = recs_.find(path);
    return it == recs_.end() ? Rec() : it->second;
}

bool KT_TransLogCopy::set_rec(const KT_PathDefDir& path, const Rec& rec) {
    KT_TransLogFileGrpFop fop;
    fop.path = path;
    fop.state = rec.state == kDone      ? KT_FOP_DONE
                : rec.state == kSkipped ? KT_FOP_SKIP_USER
                                        : KT_FOP_PENDING;
    KT_Stat st(set_status(fop, nullptr), KT_STAT_AT);
    if (!st) return false;
    std::lock_guard guard(l_recs_);
    recs_[path] = rec;
    return true;
}

std::vector<KT_PathDefDir> KT_TransLogCopy::done_files() {
    std::vector<KT_PathDefDir> out;
    std::lock_guard guard(l_recs_);
    for (const auto& [path, rec] : recs_)
        if (!path.is_dir() && rec.state == kDone) out.push_back(path);
    return out;
}

std::int64_t KT_TransLogCopy::tm_last_cp() {
    std::lock_guard guard(l_recs_);
    return tm_last_cp_;
}

void KT_TransLogCopy::set_tm_last_cp(std::int64_t seconds) {
    std::lock_guard guard(l_recs_);
    tm_last_cp_ = seconds;
}

// ---- request ----

KT_FileReqTransCp::KT_FileReqTransCp(KT_FileReqMan* src, KT_FileReqMan* dst,
                                     const KT_TransFileSet& src_set, const KT_TransFileSet& dst_set,
                                     const KT_FileReqTransParamsCp& params)
    : KT_TransCpLogHolder(KT_String()),
      KT_FileReq(log_),
      src_(src),
      dst_(dst),
      src_set_(src_set),
      dst_set_(dst_set) {
    log_.init_params(params);
    log_.set_eh(nullptr);
}

KT_FileReqTransCp::~KT_FileReqTransCp() {
    set_term_status();
    (void)log_.del_log();
}

const char16_t* KT_FileReqTransCp::op_word() {
    switch (log_.params_cp().op_mode()) {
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
