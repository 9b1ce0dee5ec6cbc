/*
 * Turns a parameter record into a modal sheet and hands back an edited copy. MakeRequestSheet
 * picks the sheet class from the record's type() and, where one type serves several operations,
 * from the file operation. RunRequestSheet shows that sheet and, on OK, clones the record found by
 * SheetRecord. EditRequestParams wraps this for a request message: it copies the message's file
 * sets, runs the sheet over them and passes record and sets on to the library. Null or false comes
 * back when there is no sheet for the record or the user cancels, and nothing is queued then.
 */
#include "transfer/client/reqparams/ui/request_sheets.h"

#include <QDialog>

#include "facade/kt_tvx.h"
#include "model/kt_msg_ext.h"
#include "model/kt_req_params.h"
#include "model/kt_trans_file_set.h"
#include "transfer/client/reqparams/ui/trans_par.h"
#include "transfer/client/shell/ui/client_services.h"

namespace tarvex {

namespace {

// The services record's runner (a copy: a runner may install another record).
SheetRunner Runner() {
    // Returned by value, so the runner that RunRequestSheet is executing stays alive even if it
    // replaces the services record.
    return ClientServices::Current().request_sheet_runner;
}

template <class Sheet>
KT_FileReqTransParams* RecordOf(CTransPar& sheet) {
    // qobject_cast gives null when the sheet is of another class, which lets SheetRecord try one
    // class after another.
    auto* typed = qobject_cast<Sheet*>(&sheet);
    return typed ? &typed->params() : nullptr;
}

}  // namespace

std::unique_ptr<CTransPar> MakeRequestSheet(QWidget* parent, KT_DsTree* tree,
                                            const KT_FileReqTransParams& params,
                                            const RequestSheetInput& in) {
    // Each sheet copies `params` into a member of its own, so editing leaves the caller's record
    // alone. The file sets are handed over as pointers and must outlive the sheet.
    switch (params.type()) {
        case KT_FileReqTransParamsCp::kType:
            return std::make_unique<CTransParCp>(parent, in.id_dst, in.status, in.fileop, in.id_src,
                                                 params, in.set_src, in.set_dst, tree);
        case KT_FileReqTransParamsRen::kType:
            return std::make_unique<CTransParRen>(parent, in.id_src,
                                                  in.fileop == KT_FILEOP_NAME_CONV, params,
                                                  in.status, in.set_src, in.set_dst, tree);
        case KT_FileReqTransParamsRm::kType:
            return std::make_unique<CTransParRm>(parent, in.status, in.id_src, params, in.set_src,
                                                 tree);
        case KT_FileReqTransParamsMkdir::kType:
            return std::make_unique<CTransParMkdir>(parent, in.id_src, params, in.status,
                                                    in.schedule_allowed, in.set_src, tree);
        case KT_FileReqTransParamsSetPerm::kType:
            // Lock and unlock share the SetPerm record type, so only the file operation tells them
            // apart; any other operation on such a record yields no sheet.
            if (in.fileop == KT_FILEOP_LOCK)
                return std::make_unique<CTransParLock>(parent, in.status, in.id_src, params,
                                                       in.set_src, tree);
            if (in.fileop == KT_FILEOP_UNLOCK)
                return std::make_unique<CTransParUnlock>(parent, in.status, in.id_src, params,
                                                         in.set_src, tree);
            return nullptr;
        case KT_FileReqTransParamsCrawl::kType:
            return std::make_unique<CTransParCrawl>(parent, in.status, in.id_src, params,
                                                    in.set_src, tree);
        case KT_FileReqTransParamsWatch::kType:
            return std::make_unique<CTransParWatch>(parent, in.id_src, params, in.status,
                                                    in.schedule_allowed, tree);
        default:
            return nullptr;
    }
}

KT_FileReqTransParams* SheetRecord(CTransPar& sheet) {
    // All the casts run before the loop starts, and the first non-null result wins. The pointer
    // leads into the sheet and dies with it.
    for (KT_FileReqTransParams* record :
         {RecordOf<CTransParCp>(sheet), RecordOf<CTransParRen>(sheet), RecordOf<CTransParRm>(sheet),
          RecordOf<CTransParMkdir>(sheet), RecordOf<CTransParLock>(sheet),
          RecordOf<CTransParUnlock>(sheet), RecordOf<CTransParCrawl>(sheet),
          RecordOf<CTransParWatch>(sheet)})
        if (record) return record;
    return nullptr;
}

std::unique_ptr<KT_FileReqTransParams> RunRequestSheet(QWidget* parent, KT_DsTree* tree,
                                                       const KT_FileReqTransParams& params,
                                                       const RequestSheetInput& input) {
    std::unique_ptr<CTransPar> sheet = MakeRequestSheet(parent, tree, params, input);
    if (!sheet) return nullptr;
    const SheetRunner runner = Runner();
    // An empty runner tests false, so the sheet then runs through DoModal.
    const bool ok = runner ? runner(*sheet) : sheet->DoModal() == QDialog::Accepted;
    KT_FileReqTransParams* record = ok ? SheetRecord(*sheet) : nullptr;
    // The record lives in `sheet`, which is destroyed on return, hence the clone.
    return record ? record->clone() : nullptr;
}

bool EditRequestParams(QWidget* parent, KT_Tvx& tvx, KT_MsgReqParams& msg) {
    const KT_FileReqTransParams* params = msg.params();
    if (!params) return false;
    // Working copies: the sheet edits these, so Cancel leaves the message's sets untouched.
    KT_TransFileSet set_src = msg.set_src();
    KT_TransFileSet set_dst = msg.set_dst();
    RequestSheetInput input{.status = msg.status(),
                            .fileop = msg.fileop(),
                            .id_src = msg.id_src(),
                            .id_dst = msg.id_dst(),
                            .set_src = &set_src,
                            .set_dst = nullptr,
                            .schedule_allowed = true};
    // A copy or compare always shows both sides; a rename shows new names when it has them.
    const std::uint32_t kind = params->type();
    // With set_dst left null the sheet shows one side only; a rename without new names takes this
    // path.
    if (kind == KT_FileReqTransParamsCp::kType ||
        (kind == KT_FileReqTransParamsRen::kType && !set_dst.empty()))
        input.set_dst = &set_dst;
    std::unique_ptr<KT_FileReqTransParams> edited =
        RunRequestSheet(parent, &tvx.tree(), *params, input);
    if (!edited) return false;
    // release() gives up ownership of the edited record here. Both sets are passed even when the
    // sheet never showed the destination; set_dst is then still the message's copy.
    return tvx.set_req_params(msg.id(), edited.release(), set_src, set_dst);
}

}  // namespace tarvex
