// KT_TransLogTransMkdir: the journal (type 5) of a make-directory request. After the common body
// (kt_trans_log_trans.h, which ends with the make-directory parameters for a top-level request)
// it holds, little-endian: the file manager (KT_FileManId), then the path of the directory to
// make (KT_PathDef); then the records: the file-operation record of the directory (operation 3)
// once it was attempted.
#pragma once

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans_one.h"

class KT_API KT_TransLogTransMkdir
    : public KT_TransLogTransOne<KT_FileReqTransParamsMkdir, KT_LOG_MKDIR> {
public:
    KT_TransLogTransMkdir(const KT_String& file_name, const KT_PathDef& path,
                          const KT_FileReqTransParamsMkdir& params);

    KT_PathDef path();
    bool crparent();
    // While the request neither runs nor is paused and the set's folder differs from the path:
    // the folder becomes the path.
    bool set_sets(const KT_TransFileSet& set);
    // Records the parent folder as a description message ("Location: ...").
    [[nodiscard]] bool add_info(const KT_PathMan& rules);

protected:
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;

private:
    KT_PathDef path_;
};
