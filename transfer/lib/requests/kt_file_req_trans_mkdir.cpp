/*
 * Builds the make-directory request from a manager and path or from a journal file name, and tells
 * whether two requests are duplicates. The path is held both in the journal and in path_; the
 * label and the duplicate test read path_.
 */
#include "requests/kt_file_req_trans_mkdir.h"

#include "requests/kt_trans_req_kinds.h"

KT_FileReqTransMkdir::KT_FileReqTransMkdir(KT_FileReqMan* man, const KT_PathDef& path,
                                           const KT_FileReqTransParamsMkdir& params)
    : KT_TransOneLogHolder(KT_String(), path, params), KT_FileReqTransOne(log_, man), path_(path) {}

// The manager is null and path_ empty at first; sets_from_log copies the path from the journal.
KT_FileReqTransMkdir::KT_FileReqTransMkdir(const KT_String& file_name)
    : KT_TransOneLogHolder(file_name, KT_PathDef(), KT_FileReqTransParamsMkdir()),
      KT_FileReqTransOne(log_, nullptr) {}

KT_FileReq* KT_FileReqTransMkdir::make(const KT_String& file_name) {
    if (file_name.empty()) return nullptr;
    return new KT_FileReqTransMkdir(file_name);
}

void KT_FileReqTransMkdir::register_kind() {
    (void)KT_TransReqKinds::singleton().add(KT_LOG_MKDIR, &KT_FileReqTransMkdir::make);
}

const char16_t* KT_FileReqTransMkdir::op_word() {
    return describe_on_man(last_name(path_), path_, u"Create Dir.");
}

bool KT_FileReqTransMkdir::is_dupl(const KT_FileReq& added) const {
    const auto* o = dynamic_cast<const KT_FileReqTransMkdir*>(&added);
    // A request of another kind fails the cast, so it is no duplicate even for the same path.
    if (!o || !same_man(*o)) return false;
    if (!path_.is_equal(o->path_, names_case(), false)) return false;
    return static_cast<const KT_FileReqTransParams&>(log_.params()) == o->log_.params();
}
