// KT_TransLogTransRen: the journal (type 4) of a rename request: rename, move and name
// conversion (file operation 14). After the common body (kt_trans_log_trans.h, which ends with the
// rename parameters for a top-level request) it holds, little-endian: u32 file operation, the
// file manager (KT_FileManId), the source set and the destination set (KT_TransFileSet); then the
// records, one file-operation record per entry handled (operation 1 rename), kept under the
// entry's source path.
//
// A top-level journal names at least one source entry; one without names is not read back.
#pragma once

#include "core/kt_export.h"
#include "core/kt_path.h"
#include "core/kttl_list.h"
#include "model/kt_dst_rules.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "requests/kt_trans_log_trans_one.h"

class KT_API KT_TransLogTransRen
    : public KT_TransLogTransOne<KT_FileReqTransParamsRen, KT_LOG_REN> {
public:
    KT_TransLogTransRen(const KT_String& file_name, const KT_TransFileSet& src,
                        const KT_TransFileSet& dst, const KT_FileReqTransParamsRen& params);

    KT_TransFileSet set_src();
    KT_TransFileSet set_dst();
    // The name rules (conversion command with its texts).
    KT_DstFileNameMan dfnm();
    // Whether the request converts names in place.
    bool conv();
    // The source names: the set's for a top-level journal; for a journal of a subfolder only
    // when it has any (false: every entry of the folder). The destination names when there are
    // any.
    bool files_ren_src(KTTL::KT_ListVal<KT_String>& out);
    bool files_ren_dst(KTTL::KT_ListVal<KT_String>& out);
    // While the request neither runs nor is paused and either set differs: both are taken.
    bool set_sets(const KT_TransFileSet& src, const KT_TransFileSet& dst);
    // Records both folders as description messages ("Source: ...", "Destination: ...").
    [[nodiscard]] bool add_info(const KT_PathMan& rules);

protected:
    bool write_kind(KT_Stream& out) override;
    bool read_kind(KT_TransLogIn& in) override;

private:
    KT_TransFileSet set_src_;
    KT_TransFileSet set_dst_;
};
