#include "requests/kt_file_req_trans_one.h"

#include <memory>

#include "requests/kt_tmp_file_man.h"
#include "requests/kt_trans_req_kinds.h"

KT_FileReqTransOne::KT_FileReqTransOne(KT_TransLogTrans& log, KT_FileReqMan* man)
    : KT_FileReq(log), jlog_(log), man_(man) {
    jlog_.set_eh(nullptr);
}

KT_FileReqTransOne::~KT_FileReqTransOne() {
    jlog_.close();
}

bool KT_FileReqTransOne::req_preadd() {
    if (!jlog_.file_name().empty()) return true;
    const KT_String name = KT_TmpFileMan::singleton().tmp_name(KT_PATH_REQUESTS, KT_String());
    KT_Stat st(!name.empty(), KT_STAT_AT);
    if (st) {
        jlog_.set_file_name(name);
        st = jlog_.create();
    }
    if (st) jlog_.set_tm_started();
    return st;
}

bool KT_FileReqTransOne::req_prerm() {
    return jlog_.del_log();
}

void KT_FileReqTransOne::journal_msg(const KT_String& text) {
    (void)jlog_.add_msg(text, KT_LOG_MSG_OTHER, false);
}

bool KT_FileReqTransOne::set_params(KT_FileReqTransParams* params, const KT_TransFileSet& src,
                                    const KT_TransFileSet&) {
    const std::unique_ptr<KT_FileReqTransParams> owned(params);
    if (owned && owned->type() == static_cast<std::uint32_t>(type()) &&
        !jlog_.set_trans_params(*owned))
        return false;
    return take_set(src);
}

bool KT_FileReqTransOne::ds_involved(const KT_DsId& ds) const {
    return static_cast<const KT_DsId&>(id_man()) == ds;
}

bool KT_FileReqTransOne::man_involved(const KT_FileManId& man) const {
    return id_man() == man;
}

bool KT_FileReqTransOne::bind_mans(KT_TransManLookup& lookup) {
    KT_FileReqMan* man = lookup.get_man(id_man());
    if (!man) return false;
    man_ = man;
    return true;
}
