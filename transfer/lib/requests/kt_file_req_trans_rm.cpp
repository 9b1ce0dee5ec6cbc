/*
 * Builds a delete request in one of two ways: from a manager, a folder set and parameters, or from
 * the name of a journal file. In the second case the set starts empty and the manager null, and
 * sets_from_log later copies the set out of the log. register_kind ties that second way to delete
 * journals by handing make to the registry.
 */
#include "requests/kt_file_req_trans_rm.h"

#include "requests/kt_trans_req_kinds.h"

KT_FileReqTransRm::KT_FileReqTransRm(KT_FileReqMan* man, const KT_TransFileSet& set,
                                     const KT_FileReqTransParamsRm& params, std::uint32_t id_master)
    : KT_TransOneLogHolder(KT_String(), set, params), KT_FileReqTransOne(log_, man), set_(set) {
    log_.set_id_master(id_master);
}

KT_FileReqTransRm::KT_FileReqTransRm(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_TransFileSet(), KT_FileReqTransParamsRm()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReq* KT_FileReqTransRm::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransRm(file_name);
}

void KT_FileReqTransRm::register_kind() {
    // A second registration (the kind is there already) changes nothing.
    (void)KT_TransReqKinds::singleton().add(KT_LOG_DEL, &KT_FileReqTransRm::make);
}

const char16_t* KT_FileReqTransRm::op_word() {
    return describe_on_man(descr_files(set_.list_files(), false, nullptr), set_.path(), u"Delete");
}

bool KT_FileReqTransRm::is_dupl(const KT_FileReq& added) const {
    const auto* o = dynamic_cast<const KT_FileReqTransRm*>(&added);
    if (!o || !same_man(*o)) return false;
    if (!set_.path().is_equal(o->set_.path(), names_case(), false)) return false;
    if (!same_names(set_.list_files(), o->set_.list_files())) return false;
    // The cast makes this a comparison of the base parameter records, not of the delete-specific
    // type.
    return static_cast<const KT_FileReqTransParams&>(log_.params()) == o->log_.params();
}

KT_FileReq* KT_FileReqTransRm::clone(const KTTL::KT_ListVal<KT_String>& path) {
    KT_PathDef dir;
    KTTL::KT_ListVal<KT_String> names;
    if (!clone_set(set_.path(), path, dir, names)) return nullptr;
    auto* made = new KT_FileReqTransRm(man(), KT_TransFileSet(dir, names), log_.params());
    made->set_man_id(man_id());
    // The suspend time is cleared on the new journal, so that the copy does not wait for a start
    // time.
    made->log().reset_tm_susp();
    return made;
}
