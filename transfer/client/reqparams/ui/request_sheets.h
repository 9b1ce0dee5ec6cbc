// Running the request sheet of a parameter record: the sheet of the record's kind (and file
// operation) is shown modally; OK hands back the edited record. The main frame answers the
// library's request-parameters message with it and queues the new parameters and file sets of
// the request; the command-line request dialogs use it for "&Request Options".
#pragma once

#include <functional>
#include <memory>

#include "core/kt_ds_id.h"
#include "model/kt_req_params.h"
#include "model/kt_req_types.h"
#include "model/kt_trans_file_set.h"

class KT_DsTree;
class KT_FileReqTransParams;
class KT_MsgReqParams;
class KT_TransFileSet;
class KT_Tvx;
class QWidget;

namespace tarvex {

class CTransPar;

// What a request sheet is opened over.
struct RequestSheetInput {
    KT_REQ_STAT status = KT_REQ_STAT_QUEUED;
    KT_FILEOP fileop = KT_FILEOP_NONE;
    KT_FileManId id_src;
    KT_FileManId id_dst;
    KT_TransFileSet* set_src = nullptr;
    KT_TransFileSet* set_dst = nullptr;
    bool schedule_allowed = true;
};

// The sheet of the record's kind: copy 15, rename 16 (name conversion for the file operation 14),
// remove 17, make directory 18, lock or unlock 19 (by the file operation), site map 20, watch 21.
// Null for another kind (permissions are edited in the file properties).
[[nodiscard]] std::unique_ptr<CTransPar> MakeRequestSheet(QWidget* parent, KT_DsTree* tree,
                                                          const KT_FileReqTransParams& params,
                                                          const RequestSheetInput& input);
// The record a sheet made by MakeRequestSheet edits.
[[nodiscard]] KT_FileReqTransParams* SheetRecord(CTransPar& sheet);

// How a sheet is run: modally by default; tests answer it through the services record
// (ClientServices::request_sheet_runner).
using SheetRunner = std::function<bool(CTransPar& sheet)>;

// Shows the sheet; on OK the edited record (the caller's file sets then hold the edited names),
// else null.
[[nodiscard]] std::unique_ptr<KT_FileReqTransParams> RunRequestSheet(
    QWidget* parent, KT_DsTree* tree, const KT_FileReqTransParams& params,
    const RequestSheetInput& input);

// The main frame's answer to the request-parameters message: the sheet over the request's status,
// file operation, managers and copies of its file sets; on OK a task that sets the request's new
// parameters and file sets. False when nothing was queued.
bool EditRequestParams(QWidget* parent, KT_Tvx& tvx, KT_MsgReqParams& msg);

}  // namespace tarvex
