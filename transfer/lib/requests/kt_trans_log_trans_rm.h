// KT_TransLogTransRm: the journal (type 3) of a delete request. After the common body
// (kt_trans_log_trans.h, which ends with the delete parameters for a top-level request) it holds,
// little-endian: the file manager (KT_FileManId), then the file set (KT_TransFileSet: the folder
// and the names chosen in it); then the records, one file-operation record per entry handled
// (operation 2 delete).
//
// A top-level journal names at least one entry; one without names is not read back.
#pragma once

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kttl_list.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans_one.h"

class KT_API KT_TransLogTransRm : public KT_TransLogTransOne<KT_FileReqTransParamsRm, KT_LOG_DEL> {
public:
    KT_TransLogTransRm(const KT_String& file_name, const KT_TransFileSet& set,
                       const KT_FileReqTransParamsRm& params);

    KT_TransFileSet set();
    bool del_at_once();
    bool del_check();
    // The names to delete in the set's folder: the set's names for a top-level journal; for a
    // journal of a subfolder only when it has any (false: every entry of the folder).
    bool files_rm(KTTL::KT_ListVal<KT_String>& out);
    // While the request neither runs nor is paused and the set differs: it is taken.
    bool set_sets(const KT_TransFileSet& set);
    // Records the folder as a description message ("Location: ...") built with the rules.
    [[nodiscard]] bool add_info(const KT_PathMan& rules);

protected:
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;

private:
    KT_TransFileSet set_;
};
